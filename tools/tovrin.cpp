// tovrin: command-line host of the scaler module, a thin layer over the
// host API (tovrin/host.hpp): lists the table, scales pictures and frame
// sequences, and writes a gallery of every scaler.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common.h"
#include "files.h"
#include "gallery.h"
#include "picture.h"
#include "tovrin/host.hpp"

namespace {

using tool::Picture;

constexpr const char* kUsage =
    "usage: tovrin [--module PATH] COMMAND ...\n"
    "  list                                  the scalers and their scales\n"
    "  scale IN.png OUT.png --scaler NAME [--scale N]\n"
    "  scale FRAME.png... --out-dir DIR --scaler NAME [--scale N]\n"
    "                                        frames in order as one moving picture\n"
    "  gallery [IN.png] [--out-dir DIR] [--region X,Y,W,H]\n"
    "                                        every scaler applied to a picture (the built-in\n"
    "                                        one by default; DIR: gallery), compared on a region\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string module;
    std::string command;
    std::vector<std::string> positional;
    std::string scaler;
    int scale = 0;
    std::optional<std::string> outDir;
    std::optional<tovrin::Rect> region;
};

// "x,y,w,h": four whole numbers, the size positive.
tovrin::Rect ParseRegion(const std::string& v) {
    int n[4];
    const char* p = v.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        errno = 0;
        const long x = std::strtol(p, &end, 10);
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p)) || errno || x > 99999 || (i < 3 ? *end != ',' : *end != 0))
            throw UsageError("--region takes x,y,w,h in pixels, not \"" + v + "\"");
        n[i] = int(x);
        p = end + 1;
    }
    if (n[2] < 1 || n[3] < 1) throw UsageError("--region needs a width and height of at least 1, not \"" + v + "\"");
    return {n[0], n[1], n[2], n[3]};
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--module") {
            o.module = value();
        } else if (arg == "--scaler") {
            o.scaler = value();
        } else if (arg == "--scale") {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1 || n > 99) throw UsageError("--scale takes a whole number, not \"" + v + "\"");
            o.scale = int(n);
        } else if (arg == "--out-dir") {
            o.outDir = value();
        } else if (arg == "--region") {
            o.region = ParseRegion(value());
        } else if (arg == "-h" || arg == "--help") {
            o.command = "help";
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.positional.push_back(arg);
        }
    }
    return o;
}

using tool::Run;
using tool::Progress;
using tool::BaseName;
using tool::PrepareDir;

tovrin::Library Load(const Options& o) { return o.module.empty() ? tovrin::Library() : tovrin::Library(o.module); }

int List(const Options& o) {
    if (!o.positional.empty()) throw UsageError("list takes no arguments");
    const tovrin::Library lib = Load(o);
    std::printf("%zu entries in %s; vector routines %s\n", lib.entries().size(), lib.path().c_str(),
                lib.vectorUnit() ? "in use where the table has them (the processor has the vector unit)"
                                 : "not in use (no vector unit)");
    std::printf("%4s  %-18s %s\n", "row", "name", "scales");
    for (const std::string& name : lib.names()) {
        std::string scales;
        for (int s : lib.scales(name)) {
            if (!scales.empty()) scales += ' ';
            scales += std::to_string(s) + "x";
        }
        std::printf("%4d  %-18s %s\n", lib.find(name, lib.scales(name).front()).row, name.c_str(), scales.c_str());
    }
    return 0;
}

int Scale(const Options& o) {
    if (o.scaler.empty()) throw UsageError("scale needs --scaler NAME");
    std::vector<std::string> outputs;
    if (o.outDir) {
        if (o.positional.empty()) throw UsageError("scale needs at least one input frame");
        std::set<std::string> seen;
        for (const auto& in : o.positional) {
            if (!seen.insert(BaseName(in)).second)
                throw tovrin::Error("two input frames are named " + BaseName(in) + "; their outputs would collide");
            outputs.push_back(*o.outDir + "/" + BaseName(in));
        }
    } else {
        if (o.positional.size() != 2) throw UsageError("scale takes IN.png OUT.png, or frames with --out-dir DIR");
        outputs.push_back(o.positional[1]);
    }
    const std::vector<std::string> inputs(o.positional.begin(), o.positional.begin() + long(outputs.size()));

    const tovrin::Library lib = Load(o);
    const tovrin::Entry entry = lib.find(o.scaler, o.scale);
    // Every input is read before anything is written, so a bad frame leaves
    // no outputs behind.
    std::vector<Picture> frames;
    for (const auto& in : inputs) frames.push_back(tool::ReadPng(in));
    if (o.outDir) PrepareDir(*o.outDir);

    // One Scaler for the whole sequence: its cache carries over from frame
    // to frame as in a real host, so each frame redraws what changed.
    tovrin::Scaler scaler(entry, frames[0].width, frames[0].height);
    const bool sequence = o.outDir.has_value();
    Progress progress("scaling", int(frames.size()));
    uint64_t written = 0, total = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        progress.Show(int(i));
        tovrin::FrameReport report;
        const Picture out = Run(scaler, frames[i], &report);
        tool::WritePng(outputs[i], out);
        written += report.pixelsWritten;
        total += report.pixelsTotal;
        if (sequence) {
            progress.Clear();
            std::printf("frame %zu %s: %llu of %llu pixels rewritten (%.1f%%)", i + 1, inputs[i].c_str(),
                        (unsigned long long)report.pixelsWritten, (unsigned long long)report.pixelsTotal,
                        100.0 * report.share());
            if (report.firstRow >= 0) std::printf(", rows %d-%d", report.firstRow, report.lastRow);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    progress.Show(int(frames.size()));
    progress.Clear();
    if (sequence)
        std::printf("%zu frames: %llu of %llu pixels rewritten (%.1f%%)\n", frames.size(), (unsigned long long)written,
                    (unsigned long long)total, total ? 100.0 * double(written) / double(total) : 0.0);
    std::printf("%s %dx: wrote %s\n", entry.name.c_str(), entry.scale,
                sequence ? (std::to_string(frames.size()) + " frames to " + *o.outDir).c_str() : outputs[0].c_str());
    return 0;
}

int Gallery(const Options& o) {
    if (o.positional.size() > 1) throw UsageError("gallery takes at most one input picture");
    const tovrin::Library lib = Load(o);
    tool::GalleryRequest request;
    if (!o.positional.empty()) request.input = o.positional[0];
    if (o.outDir) request.outDir = *o.outDir;
    request.region = o.region;
    const std::string page = tool::WriteGallery(lib, request);
    std::printf("gallery of %zu scalers written to %s\n", lib.entries().size(), page.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = Parse(argc, argv);
        if (o.region && o.command != "gallery") throw UsageError("--region is an option of gallery");
        if (o.command == "list") return List(o);
        if (o.command == "scale") return Scale(o);
        if (o.command == "gallery") return Gallery(o);
        if (o.command == "help" || o.command.empty()) {
            std::fputs(kUsage, o.command.empty() ? stderr : stdout);
            return o.command.empty() ? 2 : 0;
        }
        throw UsageError("unknown command \"" + o.command + "\"");
    } catch (const UsageError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tovrin: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "tovrin: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tovrin: %s\n", e.what());
        return 1;
    }
}
