// The RetroArch software-filter plug-in: each filter instance is one
// tovrin::Scaler, so the change cache carries over from frame to frame.
//
// A frame: get_work_packets takes the core's frame (begin), packet i draws
// band i on RetroArch's worker thread i, and the packet that finishes last
// ends the frame, which writes what changed to RetroArch's output buffer,
// so the output is complete when the frontend's wait for the packets returns.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "retroarch/filter_files.h"
#include "retroarch/filter_interface.h"
#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;

void Log(const std::string& message) { std::fprintf(stderr, "[Tovrin]: %s\n", message.c_str()); }

// The plug-in is installed in <libdir>/retroarch/filters/video and the
// module in <libdir>, the same layout as the build tree; a plug-in linked
// into another filter directory still finds the module through its real
// path. Otherwise the host library's own search.
std::string ModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&softfilter_get_implementation), &info) && info.dli_fname) {
        if (char* real = realpath(info.dli_fname, nullptr)) {
            std::string libdir = real;
            std::free(real);
            libdir = libdir.substr(0, libdir.rfind('/') + 1) + "../../..";
            if (char* up = realpath(libdir.c_str(), nullptr)) {
                const std::string path = std::string(up) + "/libtovrin.so";
                std::free(up);
                if (access(path.c_str(), R_OK) == 0) return path;
            }
        }
    }
    return tovrin::Library::DefaultModulePath();
}

struct Filter;

// What one packet draws: bands index, index + packets, ... of the frame.
struct Packet {
    Filter* filter = nullptr;
    int index = 0;
};

struct Filter {
    tovrin::Scaler scaler;
    PixelFormat format;
    unsigned packets;
    std::vector<Packet> work;
    int bands = 0;  // of the frame in flight
    // Packets of the frame in flight still drawing; the last one to finish
    // ends the frame.
    std::atomic<int> packetsLeft{0};
    // A step failed: the next frame is drawn whole. Told once per filter.
    std::atomic<bool> redraw{false};
    std::atomic<bool> told{false};

    Filter(tovrin::Scaler s, PixelFormat f, unsigned n) : scaler(std::move(s)), format(f), packets(n), work(n) {
        for (unsigned i = 0; i < n; ++i) work[i] = Packet{this, int(i)};
    }

    void Fail(const char* what, const std::exception& e) {
        if (!told.exchange(true)) Log(std::string(what) + ": " + e.what());
        redraw = true;
    }
};

PixelFormat FormatOf(unsigned softfilterFormat) {
    return softfilterFormat == kSoftfilterRgb565 ? PixelFormat::Rgb565 : PixelFormat::Xrgb8888;
}

unsigned QueryInputFormats() { return kSoftfilterRgb565 | kSoftfilterXrgb8888; }

unsigned QueryOutputFormats(unsigned inputFormat) {
    return inputFormat == kSoftfilterRgb565 || inputFormat == kSoftfilterXrgb8888 ? inputFormat : 0;
}

std::string GetString(const SoftfilterConfig* config, void* userdata, const char* key) {
    char* value = nullptr;
    std::string out;
    if (config->getString(userdata, key, &value, "") && value) out = value;
    if (value) config->release(value);
    return out;
}

int GetInt(const SoftfilterConfig* config, void* userdata, const char* key) {
    int value = 0;
    return config->getInt(userdata, key, &value, 0) ? value : 0;
}

void* Create(const SoftfilterConfig* config, unsigned inputFormat, unsigned outputFormat, unsigned maxWidth,
             unsigned maxHeight, unsigned threads, unsigned /*simd*/, void* userdata) {
    try {
        if (!config) throw tovrin::Error("no configuration given");
        if (!QueryOutputFormats(inputFormat) || outputFormat != inputFormat)
            throw tovrin::Error("pixel formats " + std::to_string(inputFormat) + " to " +
                                std::to_string(outputFormat) + " are not offered");
        // The frontend looks the keys up as tovrin_<key> (or filter_<key>).
        const std::string name = GetString(config, userdata, "name");
        if (name.empty())
            throw tovrin::Error(std::string("the filter file names no scaler (") + tovrin::retroarch::kShortIdent +
                                "_name = \"...\")");
        const int scale = GetInt(config, userdata, "scale");
        const int most = GetInt(config, userdata, "threads");
        const unsigned offered = std::max(threads, 1u);
        const unsigned usable = most > 0 ? std::min(offered, unsigned(most)) : offered;
        if (maxWidth > INT_MAX || maxHeight > INT_MAX) throw tovrin::Error("frame size out of range");

        const tovrin::Library library(ModulePath());
        const tovrin::Entry entry = library.find(name, scale);
        tovrin::Scaler scaler(entry, int(maxWidth), int(maxHeight), tovrin::ScalerOptions{.threads = int(usable)});
        // As many packets as the largest frame has bands: more would only
        // wake worker threads with nothing to do.
        const unsigned packets = unsigned(std::clamp(scaler.bands(), 1, int(usable)));
        auto filter = std::make_unique<Filter>(std::move(scaler), FormatOf(inputFormat), packets);
        Log("\"" + entry.name + "\" " + std::to_string(entry.scale) + "x from " + library.path() + ", " +
            std::to_string(packets) + (packets == 1 ? " thread" : " threads"));
        return filter.release();
    } catch (const std::exception& e) {
        Log(e.what());
        return nullptr;
    }
}

void Destroy(void* data) { delete static_cast<Filter*>(data); }

unsigned QueryNumThreads(void* data) { return static_cast<Filter*>(data)->packets; }

void QueryOutputSize(void* data, unsigned* outputWidth, unsigned* outputHeight, unsigned width, unsigned height) {
    const unsigned scale = unsigned(static_cast<Filter*>(data)->scaler.scale());
    *outputWidth = width * scale;
    *outputHeight = height * scale;
}

void DrawBands(void* /*filter*/, void* threadData) {
    const Packet& packet = *static_cast<const Packet*>(threadData);
    Filter& f = *packet.filter;
    try {
        for (int band = packet.index; band < f.bands; band += int(f.packets)) f.scaler.drawBand(band);
    } catch (const std::exception& e) {
        f.Fail("drawing a band", e);
    }
    if (f.packetsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    try {
        f.scaler.end();
    } catch (const std::exception& e) {
        f.Fail("ending a frame", e);
    }
}

void Idle(void*, void*) {}

void GetWorkPackets(void* data, SoftfilterPacket* packets, void* output, size_t outputStride, const void* input,
                    unsigned width, unsigned height, size_t inputStride) {
    Filter& f = *static_cast<Filter*>(data);
    f.bands = 0;
    try {
        if (width > INT_MAX || height > INT_MAX || outputStride > PTRDIFF_MAX || inputStride > PTRDIFF_MAX)
            throw tovrin::Error("frame size out of range");
        f.scaler.resize(int(width), int(height));
        if (f.redraw.exchange(false)) f.scaler.invalidate();
        // Only what changed is written into the output buffer; the Scaler
        // writes all of it when the buffer is another than last frame's.
        f.scaler.begin(input, std::ptrdiff_t(inputStride), f.format,
                       tovrin::Output{output, std::ptrdiff_t(outputStride), f.format, false});
        f.bands = f.scaler.bands();
    } catch (const std::exception& e) {
        // Nothing to draw this frame: show black rather than a stale picture.
        f.Fail("taking a frame", e);
        const size_t rows = size_t(height) * unsigned(f.scaler.scale());
        if (output) std::memset(output, 0, rows * outputStride);
    }
    // Packets beyond the bands have nothing to do (small pictures have
    // fewer bands than threads).
    const int busy = std::min(f.bands, int(f.packets));
    f.packetsLeft.store(busy, std::memory_order_relaxed);
    for (unsigned i = 0; i < f.packets; ++i)
        packets[i] = SoftfilterPacket{int(i) < busy ? DrawBands : Idle, &f.work[i]};
}

const SoftfilterImplementation kImplementation = {
    QueryInputFormats,
    QueryOutputFormats,
    Create,
    Destroy,
    QueryNumThreads,
    QueryOutputSize,
    GetWorkPackets,
    kSoftfilterApiVersion,
    "Tovrin pixel-art scalers",
    tovrin::retroarch::kShortIdent,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const SoftfilterImplementation* softfilter_get_implementation(
    unsigned /*simdMask*/) {
    return &kImplementation;
}
