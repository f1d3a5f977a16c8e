// What the subcommands of the tovrin command share.
#include "common.h"

#include <unistd.h>

#include <cstdio>

#include "output.h"

namespace tool {

// Returns everything after the last '/', or the whole path when it has none; a path ending in '/'
// gives an empty string.
std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrepareDir(const std::string& dir) { CreatedDirs().Make(dir); }

namespace {
// Read only when a Progress is constructed, so Silence must be called before a bar is made; a bar
// built earlier stays on.
bool silenced = false;
}  // namespace

void Progress::Silence() { silenced = true; }

// on_ is fixed here for the bar's whole life: it draws only when standard error is a terminal and
// Silence has not been called.
Progress::Progress(std::string what, int total) : what_(std::move(what)), total_(total), on_(!silenced && isatty(STDERR_FILENO)) {}

Progress::~Progress() { Clear(); }

void Progress::Show(int done) {
    if (!on_) return;
    constexpr int kWidth = 30;
    // Filled cells out of 30: for done 3 of total 8, 3 × 30 / 8 = 11. A total of zero fills the
    // whole bar rather than dividing by zero.
    const int filled = total_ ? done * kWidth / total_ : kWidth;
    // "\r\033[K" returns to column 0 and erases the line, so each call overwrites the last bar;
    // the precision takes `filled` characters from the run of 30 '#', and the empty string padded
    // to the rest gives the spaces.
    std::fprintf(stderr, "\r\033[K%s [%.*s%*s] %d/%d", what_.c_str(), filled, "##############################",
                 kWidth - filled, "", done, total_);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Clear() {
    if (on_ && shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
}

// Resizes the Scaler to the input first, draws with a stride of width × 4 bytes, then reads into a
// buffer sized from outputWidth and outputHeight.
Picture Run(tovrin::Scaler& scaler, const Picture& in, tovrin::FrameReport* report) {
    scaler.resize(in.width, in.height);
    const tovrin::FrameReport r = scaler.draw(in.rgba.data(), std::ptrdiff_t(in.width) * 4, tovrin::PixelFormat::Rgba8888);
    if (report) *report = r;
    Picture out;
    out.width = scaler.outputWidth();
    out.height = scaler.outputHeight();
    out.hasAlpha = in.hasAlpha;
    out.rgba.resize(size_t(out.width) * out.height * 4);
    scaler.read(out.rgba.data(), std::ptrdiff_t(out.width) * 4, tovrin::PixelFormat::Rgba8888);
    return out;
}

}  // namespace tool
