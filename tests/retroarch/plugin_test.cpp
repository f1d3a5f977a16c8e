// The plug-in through its C interface, driven the way RetroArch drives it
// (packets on worker threads of their own), without RetroArch: what create
// accepts and refuses, and every output frame against the host API while the
// frame size and the output buffer change under it, with nothing written
// outside the frame's own part of the buffer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "retroarch/filter_interface.h"
#include "test_picture.h"
#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;
using tovrin::test::CoreFormat;

// Loads the plug-in once, on the first call, and keeps returning that result, null if the library
// or its softfilter_get_implementation symbol cannot be found. The handle stays open so the
// returned table remains usable for the whole run. The entry point is asked with argument 0.
const SoftfilterImplementation* Plugin() {
    static const SoftfilterImplementation* impl = [] {
        void* handle = dlopen(TOVRIN_RETROARCH_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return static_cast<const SoftfilterImplementation*>(nullptr);
        auto get = reinterpret_cast<const SoftfilterImplementation* (*)(unsigned)>(
            dlsym(handle, "softfilter_get_implementation"));
        return get ? get(0) : nullptr;
    }();
    return impl;
}

// The module loaded straight through the host API, shared by every test as the reference the
// plug-in's output is compared against.
const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

// A .filt file's parameters, looked up as the frontend does: tovrin_<key>.
struct FiltFile {
    std::map<std::string, std::string> values;

    // Adds the tovrin_ prefix the way the frontend does, so a request for "scale" reads the
    // "tovrin_scale" entry. Returns a pointer into the map, or null when the key is absent.
    static const std::string* Find(void* self, const char* key) {
        const auto& values = static_cast<FiltFile*>(self)->values;
        const auto it = values.find(std::string("tovrin_") + key);
        return it == values.end() ? nullptr : &it->second;
    }
    // Writes the fallback when the key is absent and returns 1 only when it was found. A value
    // that is not a number makes std::stoi throw.
    static int GetInt(void* self, const char* key, int* value, int fallback) {
        const std::string* v = Find(self, key);
        *value = v ? std::stoi(*v) : fallback;
        return v != nullptr;
    }
    // Copies with strdup, even for the fallback, because the plug-in hands every returned string
    // back through Release, which frees it with std::free.
    static int GetString(void* self, const char* key, char** value, const char* fallback) {
        const std::string* v = Find(self, key);
        *value = strdup(v ? v->c_str() : fallback);
        return v != nullptr;
    }
    static void Release(void* p) { std::free(p); }
    // Holds only the callbacks. The FiltFile itself reaches them separately, as the userdata
    // argument of create.
    SoftfilterConfig config() const {
        SoftfilterConfig c{};
        c.getInt = GetInt;
        c.getString = GetString;
        c.release = Release;
        return c;
    }
};

// Destroys the filter when the test scope ends. When create refused the parameters, filter stays
// null and nothing is destroyed.
struct Instance {
    void* filter = nullptr;
    ~Instance() {
        if (filter) Plugin()->destroy(filter);
    }
};

// The file copy and the config live only until create returns, so the plug-in has to read its
// parameters during create. Input and output formats are the same, and the largest frame is the
// full test picture.
void* Create(FiltFile file, unsigned format, unsigned threads = 2) {
    const SoftfilterConfig config = file.config();
    return Plugin()->create(&config, format, format, tovrin::test::kPictureWidth, tovrin::test::kPictureHeight,
                            threads, 0, &file);
}

TEST(RetroArchPlugin, DescribesItselfAndTakesRgb565AndXrgb8888AsTheyCome) {
    const SoftfilterImplementation* impl = Plugin();
    ASSERT_NE(impl, nullptr) << dlerror();
    EXPECT_EQ(impl->apiVersion, 2u);
    EXPECT_STREQ(impl->shortIdent, "tovrin");
    EXPECT_EQ(impl->queryInputFormats(), kSoftfilterRgb565 | kSoftfilterXrgb8888);
    EXPECT_EQ(impl->queryOutputFormats(kSoftfilterRgb565), kSoftfilterRgb565);
    EXPECT_EQ(impl->queryOutputFormats(kSoftfilterXrgb8888), kSoftfilterXrgb8888);
    // 4 is neither of the two formats, so it gets no output format.
    EXPECT_EQ(impl->queryOutputFormats(4), 0u);
}

TEST(RetroArchPlugin, CreateRefusesWhatItCannotDrawAndUsesTheThreadsAsked) {
    ASSERT_NE(Plugin(), nullptr);
    struct Refused {
        FiltFile file;
        unsigned format;
    };
    const Refused refused[] = {
        {{{}}, kSoftfilterRgb565},                                              // no name
        {{{{"tovrin_name", "Bicubic"}}}, kSoftfilterRgb565},                    // unknown name
        {{{{"tovrin_name", "HQ3X"}, {"tovrin_scale", "2"}}}, kSoftfilterRgb565},  // scale not offered
        {{{{"tovrin_name", "Plain"}, {"tovrin_scale", "2"}}}, 4},                // RGB4444
    };
    // Each case above must make create return null.
    for (const Refused& r : refused) EXPECT_EQ(Create(r.file, r.format), nullptr);

    struct Threads {
        const char* most;  // tovrin_threads, or none
        unsigned offered, packets;
    };
    // Each entry gives the tovrin_threads limit, the threads the frontend offers and the packets
    // expected. With no limit all 3 offered are used; "8" with 2 offered gives 2; 0 offered still
    // gives 1.
    for (const Threads t : {Threads{nullptr, 3, 3}, Threads{"1", 3, 1}, Threads{"2", 3, 2}, Threads{"8", 2, 2},
                            Threads{nullptr, 0, 1}}) {
        FiltFile file{{{"tovrin_name", "super eagle"}}};
        if (t.most) file.values["tovrin_threads"] = t.most;
        Instance i{Create(file, kSoftfilterXrgb8888, t.offered)};
        ASSERT_NE(i.filter, nullptr);
        // As many as the frame has bands, up to the threads asked for.
        const int bands = tovrin::Scaler(Lib().find("Super Eagle", 2), tovrin::test::kPictureWidth,
                                         tovrin::test::kPictureHeight, {.threads = int(t.packets)})
                              .bands();
        // The count is also capped by the bands of a Super Eagle 2x scaler of the picture size,
        // counted as at least 1. For example, a frame with a single band gets one packet even when
        // 3 are asked for.
        EXPECT_EQ(Plugin()->queryNumThreads(i.filter), std::min(t.packets, unsigned(std::max(bands, 1))))
            << (t.most ? t.most : "-") << " of " << t.offered;
        unsigned w = 0, h = 0;
        Plugin()->queryOutputSize(i.filter, &w, &h, 100, 75);  // the scale defaults to 2
        EXPECT_EQ(w, 200u);
        EXPECT_EQ(h, 150u);
    }
}

// One frame as the frontend runs it: the packets on worker threads of their
// own, all joined before the output is read.
void RunFrame(void* filter, unsigned packets, void* output, size_t outputStride, const void* input, int width,
              int height, std::ptrdiff_t inputStride) {
    // getWorkPackets fills each of the packets slots with a work function and its thread data.
    std::vector<SoftfilterPacket> work(packets);
    Plugin()->getWorkPackets(filter, work.data(), output, outputStride, input, unsigned(width), unsigned(height),
                             size_t(inputStride));
    std::vector<std::thread> threads;
    // Every packet runs on a thread of its own, and all of them are joined before the caller reads
    // the output.
    for (const SoftfilterPacket& p : work) threads.emplace_back(p.work, filter, p.threadData);
    for (auto& t : threads) t.join();
}

struct Case {
    const char* name;
    int scale;
    CoreFormat format;
};

TEST(RetroArchPlugin, EveryFrameIsTheHostApisWhileTheSizeAndTheBufferChange) {
    ASSERT_NE(Plugin(), nullptr);
    // Frame sizes in turn (a part of the core's picture), and the frames at
    // which the frontend hands in another output buffer.
    const int sizes[][2] = {{100, 75}, {100, 75}, {100, 75}, {64, 40}, {64, 40}, {100, 75}, {100, 75},
                            {100, 75}, {100, 75}, {31, 9},   {100, 75}, {100, 75}};
    // The bool index sends frames 0 to 6 to buffers[0] and frames 7 to 11 to buffers[1].
    const int kSwapAt = 7;
    // The cases cover both pixel formats and the scales 2, 3 and 4.
    for (const Case c : {Case{"HQ3X", 3, CoreFormat::Rgb565}, Case{"Interleaved", 2, CoreFormat::Xrgb8888},
                         Case{"Simple Smoothing", 2, CoreFormat::Rgb565}, Case{"2xSaI", 4, CoreFormat::Xrgb8888}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.scale) + "x");
        const unsigned format = c.format == CoreFormat::Rgb565 ? kSoftfilterRgb565 : kSoftfilterXrgb8888;
        const PixelFormat pixels = c.format == CoreFormat::Rgb565 ? PixelFormat::Rgb565 : PixelFormat::Xrgb8888;
        const int bytes = tovrin::BytesPerPixel(pixels);
        Instance i{Create(FiltFile{{{"tovrin_name", c.name}, {"tovrin_scale", std::to_string(c.scale)}}}, format)};
        ASSERT_NE(i.filter, nullptr);
        const unsigned packets = Plugin()->queryNumThreads(i.filter);
        unsigned maxW = 0, maxH = 0;
        Plugin()->queryOutputSize(i.filter, &maxW, &maxH, tovrin::test::kPictureWidth, tovrin::test::kPictureHeight);
        // Two buffers of the largest output and a guard after each.
        const size_t bufferBytes = size_t(maxW) * maxH * bytes, guard = 4096;
        std::vector<uint8_t> buffers[2];
        for (auto& b : buffers) b.assign(bufferBytes + guard, 0xA7);

        tovrin::Scaler reference(Lib().find(c.name, c.scale), 100, 75);
        // Sized for the whole picture at the core's pitch. Each frame uses only its top-left w by
        // h part.
        std::vector<uint8_t> input(size_t(tovrin::test::CorePitch(c.format)) * tovrin::test::kPictureHeight);
        for (int frame = 0; frame < int(std::size(sizes)); ++frame) {
            const int w = sizes[frame][0], h = sizes[frame][1];
            std::vector<uint8_t>& out = buffers[frame >= kSwapAt];
            // The stride is exactly one output row. For HQ3X RGB565 at 100x75 it is 100*3*2 = 600
            // bytes, and 600*225 = 135000 bytes are written.
            const size_t stride = size_t(w) * c.scale * bytes, written = stride * h * c.scale;
            // Snapshot taken before the frame, so the tail check below also catches changes to
            // what earlier, larger frames left behind.
            const std::vector<uint8_t> before = out;
            tovrin::test::DrawPicture(frame, c.format, input.data(), tovrin::test::CorePitch(c.format));
            RunFrame(i.filter, packets, out.data(), stride, input.data(), w, h, tovrin::test::CorePitch(c.format));

            // The reference follows each size change and reads out at the same tight stride as the
            // plug-in's output.
            reference.resize(w, h);
            reference.draw(input.data(), tovrin::test::CorePitch(c.format), pixels);
            std::vector<uint8_t> want(written);
            reference.read(want.data(), std::ptrdiff_t(stride), pixels);
            EXPECT_EQ(std::memcmp(out.data(), want.data(), written), 0) << "frame " << frame << ", " << w << "x" << h;
            // Every byte after the frame's own part, leftovers and guard included, must match the
            // snapshot.
            EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(written), out.end(),
                                   before.begin() + std::ptrdiff_t(written)))
                << "frame " << frame << " wrote past its " << w * c.scale << "x" << h * c.scale << " pixels";
        }
    }
}

}  // namespace
