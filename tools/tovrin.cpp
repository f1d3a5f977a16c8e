// tovrin: command-line host of the scaler module, a thin layer over the
// host API (tovrin/host.hpp): lists the table, scales pictures, animated
// GIFs, batches and frame sequences, and writes a gallery of every scaler.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common.h"
#include "gallery.h"
#include "module.h"
#include "options.h"
#include "output.h"
#include "scale.h"
#include "signals.h"
#include "tovrin/host.hpp"

#ifndef TOVRIN_VERSION
// The version printed when the build gives none.
#define TOVRIN_VERSION "unknown"
#endif

namespace {

using tool::Options;
using tool::UsageError;

int List(const Options& o) {
    if (!o.positional.empty()) throw UsageError("list takes no arguments", "list");
    const tovrin::Library lib = tool::LoadLibrary(o.module, o.verbose);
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
        // Each name's row is looked up through the first scale it lists.
        std::printf("%4d  %-18s %s\n", lib.find(name, lib.scales(name).front()).row, name.c_str(), scales.c_str());
    }
    return 0;
}

int Gallery(const Options& o) {
    if (o.positional.size() > 1) throw UsageError("gallery takes at most one input picture", "gallery");
    const tovrin::Library lib = tool::LoadLibrary(o.module, o.verbose);
    tool::GalleryRequest request;
    if (!o.positional.empty()) request.input = o.positional[0];
    if (o.outDir) request.outDir = *o.outDir;
    request.region = o.region;
    // Returns the path of the page written, used in the message below.
    const std::string page = tool::WriteGallery(lib, request);
    if (!o.quiet) std::fprintf(stderr, "gallery of %zu scalers written to %s\n", lib.entries().size(), page.c_str());
    return 0;
}

int Help(const Options& o) {
    if (o.positional.size() > 1) throw UsageError("help takes one command", "help");
    std::fputs(tool::Usage(o.positional.empty() ? "" : o.positional[0]).c_str(), stdout);
    return 0;
}

int Run(const Options& o) {
    // --version and --help come before every other check, so they work alongside any options.
    if (o.version) {
        std::printf("tovrin %s\n", TOVRIN_VERSION);
        return 0;
    }
    if (o.help) {
        std::fputs(tool::Usage(o.command).c_str(), stdout);
        return 0;
    }
    // Silenced before any command runs, so no bar is ever drawn under --quiet.
    if (o.quiet) tool::Progress::Silence();
    if (o.region && o.command != "gallery") throw UsageError("--region is an option of gallery", o.command);
    if (o.command == "list") return List(o);
    if (o.command == "scale") return tool::Scale(o);
    if (o.command == "gallery") return Gallery(o);
    if (o.command == "help") return Help(o);
    if (o.command.empty()) throw UsageError("no command given");
    throw UsageError("unknown command \"" + o.command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    // Must run first, before ParseOptions or any command starts a thread, so every thread inherits
    // the blocked signals.
    tool::HandleSignals();
    int status;
    try {
        status = Run(tool::ParseOptions(argc, argv));
    } catch (const UsageError& e) {
        std::string usage;
        try {
            // Usage is tried for the command named in the error; if it rejects that name, the
            // general usage is shown instead.
            usage = tool::Usage(e.command);
        } catch (const UsageError&) {
            usage = tool::Usage();
        }
        std::fprintf(stderr, "tovrin: %s\n%s", e.what(), usage.c_str());
        // Usage errors exit with 2, every other failure with 1.
        return 2;
    } catch (const tool::BrokenPipe&) {
        // A write that hit a closed pipe exits like SIGPIPE itself, with 128 + SIGPIPE.
        tool::ExitOnBrokenPipe();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tovrin: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovrin: %s\n", e.what());
        return 1;
    }
    // Data on standard output that did not get through.
    if (std::fflush(stdout) != 0) {
        if (errno == EPIPE) tool::ExitOnBrokenPipe();
        std::fprintf(stderr, "tovrin: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
