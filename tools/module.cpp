// The module loaded with its banner caught.
#include "module.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tool {
namespace {

// Standard output sent to an anonymous file while it lives.
class CaughtOutput {
public:
    CaughtOutput() {
        std::fflush(stdout);
        sink_ = memfd_create("tovrin-banner", MFD_CLOEXEC);
        if (sink_ < 0) return;  // nothing to catch it in: it goes where it goes
        saved_ = dup(STDOUT_FILENO);
        dup2(sink_, STDOUT_FILENO);
    }
    ~CaughtOutput() { Release(); }
    // Puts standard output back and returns what was written to it.
    std::string Release() {
        std::string text;
        if (sink_ < 0) return text;
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        } else {
            close(STDOUT_FILENO);  // it was closed before
        }
        char buffer[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(sink_, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, size_t(n));
            at += n;
        }
        close(sink_);
        sink_ = saved_ = -1;
        return text;
    }

private:
    int sink_ = -1, saved_ = -1;
};

}  // namespace

tovrin::Library LoadLibrary(const std::string& path, bool verbose) {
    std::string module = path;
    if (!module.empty()) {
        // The file named, and only it: dlopen would search the loader's
        // folders for a name without a slash.
        char resolved[PATH_MAX];
        if (!realpath(module.c_str(), resolved))
            throw tovrin::Error("cannot load the scaler module " + path + ": " + std::strerror(errno));
        module = resolved;
    }
    std::optional<tovrin::Library> lib;
    CaughtOutput caught;
    lib.emplace(module.empty() ? tovrin::Library() : tovrin::Library(module));
    const std::string banner = caught.Release();
    if (verbose) {
        std::fprintf(stderr, "tovrin: module %s\n", lib->path().c_str());
        std::fputs(banner.c_str(), stderr);
    }
    return std::move(*lib);
}

}  // namespace tool
