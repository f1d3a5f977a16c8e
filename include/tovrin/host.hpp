// Tovrin host API: load the scaler module, pick an entry, scale frames.
//
// The raw routines of tovrin.h trust their caller with alignment, source
// margins, cache sizes, cache invalidation and sizes they accept (width a
// multiple of 8, even height). A Scaler owns every buffer a routine needs and
// keeps all of that itself, so a host only hands in frames and reads results.
//
// Errors are reported by throwing tovrin::Error (a std::runtime_error whose
// message is one line fit for a user); nothing throws through the module's C
// interface, which never reports errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin.h"

namespace tovrin {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pixel layouts a frame may come in or go out as.
//   Rgb555   16-bit native: red 14-10, green 9-5, blue 4-0; bit 15 ignored
//            on input and 0 on output.
//   Rgb565   16-bit native: red 15-11, green 10-5, blue 4-0.
//   Xrgb8888 32-bit native 0xXXRRGGBB; X ignored on input, 0xFF on output.
//   Rgba8888 four bytes in memory order R, G, B, A.
// Wider channels become 5-bit ones rounded to nearest; 5-bit channels widen
// by bit replication, so every RGB555 colour survives a round trip.
enum class PixelFormat { Rgb555, Rgb565, Xrgb8888, Rgba8888 };

// Both throw an Error for a value outside the enumeration.
int BytesPerPixel(PixelFormat format);
bool HasAlpha(PixelFormat format);

// One row of `count` pixels to RGB555 (bit 15 clear) and, when `alpha` is
// not null, to 8-bit alpha (255 for formats without alpha).
void ToRgb555(PixelFormat format, const void* row, int count, uint16_t* rgb555, uint8_t* alpha);
// One row of RGB555 pixels (bit 15 ignored) to `format`; `alpha` may be null
// for fully opaque. Both throw an Error for a negative count or an unknown
// format.
void FromRgb555(PixelFormat format, const uint16_t* rgb555, const uint8_t* alpha, int count, void* row);

// Channel conversions the row functions are built from.
constexpr uint8_t Widen5(unsigned v5) { return static_cast<uint8_t>((v5 << 3) | (v5 >> 2)); }
constexpr unsigned Narrow8(unsigned v8) { return (v8 * 31 + 127) / 255; }

namespace detail {
struct Module;
}

// One row of the module's table. Valid as long as a copy of it, its
// Library or a Scaler using it lives: each holds the module loaded.
struct Entry {
    std::string name;  // display name, e.g. "Super Eagle"
    int scale = 0;     // magnification
    int row = 0;       // index in the module's table
    BlitProc routine = nullptr;
    std::shared_ptr<const detail::Module> module;
};

// Size limits a Scaler accepts: pictures larger than this are refused with
// an Error before anything is allocated.
inline constexpr int kMaxSide = 16384;                       // pixels on a side
inline constexpr uint64_t kMaxSourcePixels = 1ull << 24;     // width × height
inline constexpr uint64_t kMaxOutputPixels = 1ull << 28;     // destination pixels

class Library {
public:
    // Loads libtovrin.so from DefaultModulePath(), or the given file. The
    // module's load entry runs once per loaded module in the process, however
    // many Libraries load it, from however many threads; it prints the
    // module's banner on standard output that one time.
    Library();
    explicit Library(const std::string& modulePath);

    const std::string& path() const;
    // Every row of the table, in table order.
    const std::vector<Entry>& entries() const;
    // Display names in table order, each once, and the scales one offers.
    std::vector<std::string> names() const;
    std::vector<int> scales(std::string_view name) const;
    // The row named `name` at `scale`. Names match ignoring case, spaces,
    // dashes, underscores and a "%" or "pct" after a number ("super-eagle",
    // "horizontal-50pct"). With scale 0: the name's only scale, else its
    // smallest scale above 1. Throws an Error that names the nearest names
    // ("did you mean ...") or the scales there are.
    Entry find(std::string_view name, int scale = 0) const;
    // Whether the processor has the vector unit, so that the module's vector
    // routines stand in the table in place of their scalar twins.
    bool vectorUnit() const;

    // Where Library() looks: the absolute path in the environment variable
    // TOVRIN_MODULE; else libtovrin.so beside the running executable (as
    // /proc/self/exe names it), in ../lib or ../lib/<multiarch> from there;
    // else beside the shared host library itself (when it is one, loaded by
    // an absolute path); else the directory it was installed to. Never the
    // working folder or a relative path. Throws an Error for a relative
    // TOVRIN_MODULE.
    static std::string DefaultModulePath();

private:
    std::shared_ptr<const detail::Module> module_;
    std::vector<Entry> entries_;
};

// A rectangle of the output picture, in output pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// What one frame rewrote in the destination, in output coordinates.
struct FrameReport {
    int firstRow = -1;            // first destination row written, -1 if none
    int lastRow = -1;             // last destination row written, -1 if none
    uint64_t pixelsWritten = 0;   // destination pixels the routine wrote
    uint64_t pixelsTotal = 0;     // outputWidth() × outputHeight()
    // Where the pixels written lie: for every strip of 16 source rows
    // (16 × scale output rows) that holds some, the tight bounding box of
    // those in it; boxes of adjacent strips with the same columns are
    // merged. Top to bottom. A host that presents the output need present
    // only these.
    std::vector<Rect> rects;
    double share() const { return pixelsTotal ? double(pixelsWritten) / double(pixelsTotal) : 0.0; }
};

// How a Scaler treats the alpha of frames that have some (Rgba8888 with a
// pixel that is not opaque).
//   Filter     the colours hidden under fully transparent pixels are
//              replaced by those of the nearest visible pixels, so no
//              filter blends them into a visible edge, and the alpha is
//              scaled by the entry's own routine as a grey picture (5-bit
//              levels, widened back): outlines are as smooth as the colours.
//   Replicate  the colours are scaled as they are, the alpha by pixel
//              replication.
// Frames without alpha are drawn the same either way.
enum class AlphaMode { Filter, Replicate };

struct ScalerOptions {
    // Horizontal bands a frame is split into, drawn in parallel by draw() on
    // threads the Scaler owns (started on the first draw that needs them).
    // The pictures and reports are those of one thread, bit for bit. 1 to
    // 64; 0 is one per processor core.
    int threads = 1;
    AlphaMode alpha = AlphaMode::Filter;
};

// The host's own picture of outputWidth() × outputHeight() pixels that a
// frame is drawn into as it is drawn. Only the parts of it that changed are
// written (groups of pixels around every pixel a routine wrote), so it must
// keep the last frame's output, unless `everyRow` asks for all of it.
struct Output {
    void* pixels = nullptr;         // output row 0
    std::ptrdiff_t rowBytes = 0;    // may be negative for bottom-up pictures
    PixelFormat format = PixelFormat::Xrgb8888;
    bool everyRow = false;          // write the whole picture every frame
};

// Scales frames of one size with one entry. A sequence of frames through one
// Scaler is a moving picture: the routine's change cache persists, so only
// what changed is redrawn, yet every frame reads back as the full picture.
//
// A frame is one full picture. For "Interleaved" entries, whose routine draws
// one field (every second row) per call, a frame is two calls, one per field,
// so the picture read back is always complete; their cache halves still make
// each field redraw only what changed. Two Scalers of one such entry may
// draw in parallel threads: the two calls of a frame hold the routine's lock.
//
// Rewrite reports come from the routine's own change tracking: between
// frames every destination pixel carries bit 15 set (outside the colour and
// never produced by a routine fed with bit-15-clear sources); after the call
// the pixels with bit 15 clear are exactly those written. Only the rows a
// routine can have written (those near source rows that changed, or every
// row for routines without a change cache) are scanned; in the same pass the
// pixels written are counted, marked again and copied to the Output.
//
// A Scaler is used from one thread at a time, apart from drawBand(), which
// the host may run for the bands of one frame on threads of its own.
// Every member function throws an Error on a moved-from Scaler.
//
// The constructor, setEntry(), resize() and setThreads() give the strong
// guarantee: when they throw, the Scaler is as it was.
class Scaler {
public:
    Scaler(const Entry& entry, int width, int height, ScalerOptions options = {});
    ~Scaler();
    Scaler(Scaler&&) noexcept;
    Scaler& operator=(Scaler&&) noexcept;

    const Entry& entry() const;
    int width() const;
    int height() const;
    int scale() const;
    int outputWidth() const;
    int outputHeight() const;
    int threads() const;
    AlphaMode alphaMode() const;

    // These invalidate (the next frame draws everything) when they change
    // anything; resize() throws an Error for sizes beyond the limits.
    void setEntry(const Entry& entry);
    void resize(int width, int height);
    void setThreads(int threads);
    void setAlphaMode(AlphaMode mode);
    // Makes the next frame draw everything, e.g. after the host lost the
    // output it read back.
    void invalidate();

    // Scales one frame of width() × height() pixels. rowBytes may be
    // negative for bottom-up pictures; |rowBytes| must hold a row.
    FrameReport draw(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format);
    // The same, and writes what changed to `out` in the same pass.
    FrameReport draw(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output& out);

    // One frame in steps, for hosts with worker threads of their own:
    // begin() takes the frame; then drawBand(i) for every i below bands(),
    // in any order and in parallel from any threads; then end(). draw() is
    // these steps on the Scaler's own threads.
    void begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format);
    void begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output& out);
    // Bands of the present size: threads() or fewer for small pictures.
    int bands() const;
    void drawBand(int band);
    FrameReport end();

    // Copies the output (outputWidth() × outputHeight()) to `pixels`, which
    // points at output row 0, or only its rows first..last (e.g. those a
    // FrameReport names).
    void read(void* pixels, std::ptrdiff_t rowBytes, PixelFormat format) const;
    void read(void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, int firstRow, int lastRow) const;
    // One output pixel as RGB555.
    uint16_t at(int x, int y) const;

private:
    struct State;
    State& state() const;  // throws on a moved-from Scaler
    std::unique_ptr<State> s_;
};

}  // namespace tovrin
