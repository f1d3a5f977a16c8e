// The host API: pixel formats, the host's side of the routine contract
// (checked by a probe routine), and every row of the module's table driven
// through a Scaler like a host would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;

// Loaded once through a function-local static and shared by every test here; if the module fails
// to load, the first test that calls this throws.
const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

// An RGB555 picture of the host's own, with a deliberately odd stride.
struct Frame {
    // Sizes are in pixels. Each row holds width + 3 pixels, so a 16-pixel row takes 38 bytes,
    // which is no multiple of 16. A Scaler cannot hand this buffer straight to a routine that
    // requires 16-byte strides.
    int width, height;
    std::vector<uint16_t> pixels;  // stride width + 3
    // The three extra pixels per row are zeroed here. Random later overwrites them like any other
    // pixel.
    Frame(int w, int h) : width(w), height(h), pixels(size_t(w + 3) * h, 0) {}
    uint16_t& at(int x, int y) { return pixels[size_t(y) * (width + 3) + x]; }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * (width + 3) + x]; }
    std::ptrdiff_t rowBytes() const { return std::ptrdiff_t(width + 3) * 2; }
    // With colours 0, every pixel, padding included, is an independent 15-bit value. Otherwise a
    // palette of that many random colours is drawn first and pixels are picked from it, so equal
    // neighbours become common. The 0x7FFF mask keeps bit 15 clear in both cases.
    static Frame Random(int w, int h, uint32_t seed, int colours = 0) {
        Frame f(w, h);
        std::mt19937 rng(seed);
        std::vector<uint16_t> palette;
        for (int i = 0; i < colours; ++i) palette.push_back(uint16_t(rng() & 0x7FFF));
        for (auto& p : f.pixels) p = colours ? palette[rng() % colours] : uint16_t(rng() & 0x7FFF);
        return f;
    }
};

// Reads the whole output tightly packed, with a stride of outputWidth × 2 bytes, so two results
// compare as plain vectors.
std::vector<uint16_t> Output(const tovrin::Scaler& s) {
    std::vector<uint16_t> out(size_t(s.outputWidth()) * s.outputHeight());
    s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 2, PixelFormat::Rgb555);
    return out;
}

// A new Scaler per call draws the frame as its first frame, with no state from earlier draws.
// Tests use it as the reference for incremental draws.
std::vector<uint16_t> FreshDraw(const tovrin::Entry& e, const Frame& f) {
    tovrin::Scaler s(e, f.width, f.height);
    s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
    return Output(s);
}

std::string Label(const tovrin::Entry& e) { return "\"" + e.name + "\" " + std::to_string(e.scale) + "x"; }

// ---------------------------------------------------------------- formats

TEST(HostPixels, ChannelConversionsRoundToNearestAndReplicate) {
    // Expects 8-bit to 5-bit narrowing to round to nearest: v = 4 gives 0.486, so 0; v = 5 gives
    // 0.608, so 1.
    for (unsigned v = 0; v < 256; ++v) EXPECT_EQ(tovrin::Narrow8(v), unsigned(std::lround(v * 31.0 / 255.0))) << v;
    for (unsigned v = 0; v < 32; ++v) {
        // Widening copies the top three bits into the low three. For example, 16 becomes 128 | 4 =
        // 132 (0x84), and 31 becomes 255.
        EXPECT_EQ(tovrin::Widen5(v), (v << 3) | (v >> 2));
        // Narrowing a widened value must give back the same 5 bits, which is what makes the later
        // format round trips lossless.
        EXPECT_EQ(tovrin::Narrow8(tovrin::Widen5(v)), v);
    }
}

// Covers all 32768 RGB555 colours at once. The alpha pattern i × 7 wraps modulo 256, so every
// alpha value occurs.
TEST(HostPixels, EveryColourSurvivesEveryFormat) {
    std::vector<uint16_t> all(32768), back(32768);
    std::vector<uint8_t> alpha(32768), alphaBack(32768);
    for (int i = 0; i < 32768; ++i) {
        all[size_t(i)] = uint16_t(i);
        alpha[size_t(i)] = uint8_t(i * 7);
    }
    for (PixelFormat f : {PixelFormat::Rgb555, PixelFormat::Rgb565, PixelFormat::Xrgb8888, PixelFormat::Rgba8888}) {
        std::vector<uint8_t> row(all.size() * size_t(tovrin::BytesPerPixel(f)));
        tovrin::FromRgb555(f, all.data(), alpha.data(), 32768, row.data());
        tovrin::ToRgb555(f, row.data(), 32768, back.data(), alphaBack.data());
        EXPECT_EQ(back, all) << "format " << int(f);
        // Formats without alpha must report every alpha as 255 on the way back, whatever alpha
        // went in.
        if (tovrin::HasAlpha(f)) EXPECT_EQ(alphaBack, alpha);
        else EXPECT_EQ(alphaBack, std::vector<uint8_t>(32768, 255));
    }
}

TEST(HostPixels, LayoutsOfTheWideFormats) {
    // mid has red 16, green 8 and blue 1, which widen to 0x84, 0x42 and 0x08. bit15 is pure blue
    // 31 with the top bit set.
    const uint16_t red = 0x7C00, mid = (16 << 10) | (8 << 5) | 1, bit15 = 0x8000 | 0x001F;
    uint16_t in[3] = {red, mid, bit15};
    uint32_t xrgb[3];
    tovrin::FromRgb555(PixelFormat::Xrgb8888, in, nullptr, 3, xrgb);
    // Xrgb8888 is one 32-bit word laid out as X, R, G, B from the high byte down. The X byte reads
    // 0xFF even with no alpha array.
    EXPECT_EQ(xrgb[0], 0xFFFF0000u);
    EXPECT_EQ(xrgb[1], 0xFF844208u);
    // The set bit 15 of the input does not leak into any channel: only blue 31 (0xFF) remains.
    EXPECT_EQ(xrgb[2], 0xFF0000FFu);
    uint8_t rgba[12];
    const uint8_t a[3] = {0, 128, 255};
    tovrin::FromRgb555(PixelFormat::Rgba8888, in, a, 3, rgba);
    // Rgba8888 is byte-ordered R, G, B, A, and each alpha comes from the array passed in.
    const uint8_t expected[12] = {255, 0, 0, 0, 0x84, 0x42, 0x08, 128, 0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(rgba, expected, 12));
    uint16_t rgb565[3];
    tovrin::FromRgb555(PixelFormat::Rgb565, in, nullptr, 3, rgb565);
    EXPECT_EQ(rgb565[0], 0xF800);
    // Green goes from 5 to 6 bits by doubling, so 8 becomes 16; red and blue keep their 5 bits in
    // 565 positions.
    EXPECT_EQ(rgb565[1], (16 << 11) | (16 << 5) | 1);
    // Bit 15 is not colour: dropped on the way in and out.
    uint16_t back[3];
    tovrin::ToRgb555(PixelFormat::Rgb555, in, 3, back, nullptr);
    EXPECT_EQ(back[2], 0x001F);
}

// ------------------------------------------------- the host's guarantees

// A routine that checks every guarantee it is called under, then draws
// "Plain" by pixel replication, so the probe's picture can be checked too.
struct ProbeLog {
    // Counts routine calls since the last reset; the interleaving test expects 2 for one draw.
    int calls = 0;
    bool cacheInvalid = false;  // the cache was all 0xFF on the last call
    std::string fault;          // first broken guarantee
    int width = 0, height = 0;
};
// A global, because the routine is a bare function pointer with no user argument. Each test resets
// it with g_probe = {} before drawing.
ProbeLog g_probe;

// Only the first broken guarantee is kept, so the test reports the root failure rather than its
// follow-ons.
void Fault(const std::string& what) {
    if (g_probe.fault.empty()) g_probe.fault = what;
}

// The scale is a template argument so the probe still matches the plain routine signature that
// Entry::routine takes.
template <int Scale>
void Probe(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes, int32_t width,
           int32_t height) {
    ++g_probe.calls;
    g_probe.width = width;
    g_probe.height = height;
    // The routine must only see padded sizes: a positive width that is a multiple of 8 and a
    // positive even height. Test 277 checks the rounding, for example 1×1 padded to 8×2.
    if (width <= 0 || width % 8) Fault("width " + std::to_string(width));
    if (height <= 0 || height % 2) Fault("height " + std::to_string(height));
    for (const void* p : {static_cast<const void*>(src), static_cast<const void*>(cache), static_cast<const void*>(dst)})
        if (reinterpret_cast<uintptr_t>(p) % 16) Fault("misaligned buffer");
    if (srcRowBytes % 16 || dstRowBytes % 16) Fault("stride not a multiple of 16");
    // The source stride must hold a padded row of RGB555, and the destination stride must hold one
    // scaled row.
    if (srcRowBytes < 2 * width || dstRowBytes < 2 * width * Scale) Fault("stride too short");
    // The margins repeat the edge pixels: one row above to two below, one
    // pixel before to two after (the sanitizer build catches reads beyond).
    const auto pixel = [&](int x, int y) {
        // Offsets are in bytes because the strides are. Negative or past-the-end x and y reach
        // into the margins the host must supply.
        return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) + ptrdiff_t(y) * srcRowBytes +
                                                  2 * x);
    };
    // Scans the margin-inclusive area from row -1 to row height + 1 and column -1 to column width
    // + 1. Each pixel there must equal the clamped edge pixel: for example, (-1, -1) must equal
    // (0, 0).
    for (int y = -1; y <= height + 1; ++y)
        for (int x = -1; x <= width + 1; ++x) {
            const int cx = std::clamp(x, 0, width - 1), cy = std::clamp(y, 0, height - 1);
            if (pixel(x, y) != pixel(cx, cy)) Fault("margin pixel not the edge pixel");
            if (pixel(x, y) & 0x8000) Fault("source pixel with bit 15 set");
        }
    // The cache holds the largest layout; its state tells invalidation.
    const size_t bytes = std::max(size_t(4 * width + 8) * 2 * height, size_t(srcRowBytes) * height);
    auto* c = static_cast<uint8_t*>(cache);
    g_probe.cacheInvalid = true;
    // The cache counts as invalidated only if every byte is 0xFF.
    for (size_t i = 0; i < bytes; ++i) g_probe.cacheInvalid = g_probe.cacheInvalid && c[i] == 0xFF;
    // Filling with 0x11 afterwards means the next call sees an invalid cache only if the Scaler
    // has reset it in between.
    std::memset(cache, 0x11, bytes);
    // Draws plain replication over the padded size; a 3× probe on an 8×2 call writes 24×6 pixels.
    for (int y = 0; y < height * Scale; ++y)
        for (int x = 0; x < width * Scale; ++x)
            reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + ptrdiff_t(y) * dstRowBytes)[x] =
                pixel(x / Scale, y / Scale);
}

// Row and module keep their defaults: this entry is made by the host, not taken from a library
// table. Scale 3 has to match Probe<3>.
tovrin::Entry ProbeEntry(const char* name = "Probe") {
    tovrin::Entry e;
    e.name = name;
    e.scale = 3;
    e.routine = Probe<3>;
    return e;
}

TEST(HostScaler, KeepsTheHostGuaranteesForAwkwardSizes) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {7, 5}, {9, 2}, {16, 8}, {17, 13}}) {
        g_probe = {};
        tovrin::Scaler s(ProbeEntry(), w, h);
        const Frame f = Frame::Random(w, h, uint32_t(w * 100 + h));
        const tovrin::FrameReport r = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(g_probe.fault, "");
        EXPECT_TRUE(g_probe.cacheInvalid);
        // The routine saw padded sizes, while the output dimensions and pixelsWritten count only
        // the w×h picture. So the padding must not appear in the output.
        EXPECT_EQ(g_probe.width, (w + 7) / 8 * 8);
        EXPECT_EQ(g_probe.height, (h + 1) / 2 * 2);
        ASSERT_EQ(s.outputWidth(), 3 * w);
        ASSERT_EQ(s.outputHeight(), 3 * h);
        EXPECT_EQ(r.pixelsWritten, uint64_t(9) * w * h);
        EXPECT_EQ(r.firstRow, 0);
        EXPECT_EQ(r.lastRow, 3 * h - 1);
        for (int y = 0; y < 3 * h; ++y)
            for (int x = 0; x < 3 * w; ++x) ASSERT_EQ(s.at(x, y), f.at(x / 3, y / 3)) << x << "," << y;
    }
}

// Each step checks one rule: the first frame is invalid, and an identical redraw keeps the cache.
// Resizing, a new entry or an explicit invalidate() each reset it.
TEST(HostScaler, InvalidatesOnFirstFrameAndWhenEntryOrSizeChanges) {
    g_probe = {};
    const Frame f = Frame::Random(16, 8, 1);
    tovrin::Scaler s(ProbeEntry(), 16, 8);
    const auto frame = [&](const Frame& fr) {
        s.draw(fr.pixels.data(), fr.rowBytes(), PixelFormat::Rgb555);
        return g_probe.cacheInvalid;
    };
    EXPECT_TRUE(frame(f));
    EXPECT_FALSE(frame(f));
    s.resize(24, 8);
    EXPECT_TRUE(frame(Frame::Random(24, 8, 2)));
    EXPECT_FALSE(frame(Frame::Random(24, 8, 2)));
    s.setEntry(ProbeEntry("Other"));
    EXPECT_TRUE(frame(Frame::Random(24, 8, 2)));
    s.invalidate();
    EXPECT_TRUE(frame(Frame::Random(24, 8, 2)));
    s.resize(24, 8);  // no change: the cache stays
    EXPECT_FALSE(frame(Frame::Random(24, 8, 2)));
}

// Only the entry's name differs from the other probe tests; with the name "Interleaved", one draw
// of an 8×2 frame must call the routine twice.
TEST(HostScaler, AnInterleavedFrameDrawsBothFields) {
    g_probe = {};
    tovrin::Scaler s(ProbeEntry("Interleaved"), 8, 2);
    const Frame f = Frame::Random(8, 2, 3);
    s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
    EXPECT_EQ(g_probe.calls, 2);
}

// The routine only ever sees RGB555. Colours therefore come back narrowed and widened, while alpha
// must be enlarged by replication to match each source pixel's alpha exactly.
TEST(HostScaler, AlphaIsScaledByReplicationBesideTheColours) {
    g_probe = {};
    constexpr int w = 5, h = 3;
    std::vector<uint8_t> in(size_t(w) * h * 4);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 11);
    tovrin::Scaler s(ProbeEntry(), w, h);
    s.draw(in.data(), w * 4, PixelFormat::Rgba8888);
    std::vector<uint8_t> out(size_t(3 * w) * 3 * h * 4);
    s.read(out.data(), 3 * w * 4, PixelFormat::Rgba8888);
    for (int y = 0; y < 3 * h; ++y)
        for (int x = 0; x < 3 * w; ++x) {
            const uint8_t* o = &out[(size_t(y) * 3 * w + x) * 4];
            const uint8_t* i = &in[(size_t(y / 3) * w + x / 3) * 4];
            ASSERT_EQ(o[3], i[3]);
            // For example, an input channel of 11 narrows to 1 and widens back to 8.
            for (int c = 0; c < 3; ++c) ASSERT_EQ(o[c], tovrin::Widen5(tovrin::Narrow8(i[c])));
        }
    // A frame without alpha reads back opaque.
    const Frame f = Frame::Random(w, h, 4);
    s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
    s.read(out.data(), 3 * w * 4, PixelFormat::Rgba8888);
    // Alpha from the earlier RGBA frame must not survive an Rgb555 frame; every alpha byte is back
    // to 255.
    for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 255);
}

TEST(HostScaler, RefusesSizesBeyondTheLimits) {
    const auto e = ProbeEntry();
    // The constructor rejects zero, negative and oversized sides, and 8192 × 8192 is rejected for
    // its area.
    EXPECT_THROW(tovrin::Scaler(e, 0, 4), tovrin::Error);
    EXPECT_THROW(tovrin::Scaler(e, 4, -1), tovrin::Error);
    EXPECT_THROW(tovrin::Scaler(e, tovrin::kMaxSide + 1, 2), tovrin::Error);
    EXPECT_THROW(tovrin::Scaler(e, 8192, 8192), tovrin::Error);  // 2^26 source pixels
    tovrin::Scaler s(e, 8, 2);
    EXPECT_THROW(s.resize(16384, 2048), tovrin::Error);  // 2^28 × 9 output pixels
    // A failed resize leaves the Scaler at its old size.
    EXPECT_EQ(s.width(), 8);
    const Frame f(8, 2);
    // Eight bytes is only four RGB555 pixels, short of the 16 bytes an 8-pixel row needs.
    EXPECT_THROW(s.draw(f.pixels.data(), 8, PixelFormat::Rgb555), tovrin::Error);  // stride shorter than a row
}

// ------------------------------------------------------- the real table

TEST(HostLibrary, FindsEntriesByNameAndScale) {
    const auto& lib = Lib();
    ASSERT_FALSE(lib.entries().empty());
    EXPECT_EQ(lib.path(), TOVRIN_MODULE_PATH);
    // Matching ignores case. With no scale given, the entry found has the smallest scale above 1.
    const tovrin::Entry e = lib.find("pLAIN");
    EXPECT_EQ(e.name, "Plain");
    EXPECT_EQ(e.scale, 2);  // the smallest scale above 1
    // Plain at scale 5 sits at row 4 of the module's table.
    EXPECT_EQ(lib.find("plain", 5).row, 4);
    // Every table entry must be found again by its own name and scale, down to the same row and
    // routine.
    for (const auto& entry : lib.entries()) {
        const tovrin::Entry found = lib.find(entry.name, entry.scale);
        EXPECT_EQ(found.row, entry.row);
        EXPECT_EQ(found.routine, entry.routine);
    }
    try {
        lib.find("No Such Scaler");
        FAIL();
    } catch (const tovrin::Error& err) {
        // An unknown name is answered with a message that lists names, here including "Plain".
        EXPECT_NE(std::string(err.what()).find("Plain"), std::string::npos) << err.what();
    }
    try {
        lib.find("Plain", 7);
        FAIL();
    } catch (const tovrin::Error& err) {
        // An unknown scale is answered with the scales the name does offer.
        EXPECT_NE(std::string(err.what()).find("1, 2, 3, 4, 5"), std::string::npos) << err.what();
    }
}

TEST(HostLibrary, ReportsAModuleThatCannotBeLoaded) {
    try {
        tovrin::Library lib("/nonexistent/libtovrin.so");
        FAIL();
    } catch (const tovrin::Error& err) {
        // The failing path must appear in the message.
        EXPECT_NE(std::string(err.what()).find("/nonexistent/libtovrin.so"), std::string::npos);
    }
    // libc loads but has no load entry for this module, which must also be an Error.
    EXPECT_THROW(tovrin::Library lib("libc.so.6"), tovrin::Error);  // no load entry
}

// Names as people type them: any case, spaces, dashes or underscores or
// none, "%" or "pct" or nothing after a percentage.
TEST(HostLibrary, FindsNamesHoweverTheyAreSpelt) {
    const auto& lib = Lib();
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"super-eagle", "Super Eagle"},        {"super_eagle", "Super Eagle"},       {"supereagle", "Super Eagle"},
        {"SUPER EAGLE", "Super Eagle"},        {"horizontal-50pct", "Horizontal 50%"}, {"Horizontal50", "Horizontal 50%"},
        {"horizontal 50 %", "Horizontal 50%"}, {"HORIZONTAL_50PCT", "Horizontal 50%"}, {"rgb-mode", "RGB Mode"},
        {"super2xsai", "Super 2xSaI"},         {"2XSAI", "2xSaI"},                   {"hq-4x", "HQ4X"},
        {"interpolated25pct", "Interpolated 25%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib.find(c.typed).name, c.name) << c.typed;
        EXPECT_FALSE(lib.scales(c.typed).empty()) << c.typed;
    }
    // Trailing text after "pct" is not ignored, and "5" does not match the "50" in the name.
    EXPECT_THROW(lib.find("horizontal 50pctx"), tovrin::Error);
    EXPECT_THROW(lib.find("horizontal5"), tovrin::Error);
}

// A name or scale that is not there is answered with the nearest names.
TEST(HostLibrary, AnswersAnUnknownNameWithTheNearestOnes) {
    const auto& lib = Lib();
    const struct {
        const char* typed;
        int scale;
        const char* message;
    } cases[] = {
        {"super eagel", 0, "unknown scaler \"super eagel\"; did you mean \"Super Eagle\"?"},
        {"hq5x", 0, "unknown scaler \"hq5x\"; did you mean \"HQ2X\", \"HQ3X\" or \"HQ4X\"?"},
        {"Horizontl 50", 0, "unknown scaler \"Horizontl 50\"; did you mean \"Horizontal 50%\""},
        {"hq3x", 4, "\"HQ3X\" has no scale 4; it offers 3; did you mean \"HQ4X\"?"},
        {"Plain", 9, "\"Plain\" has no scale 9; it offers 1, 2, 3, 4, 5"},
        {"frobnicate", 0, "unknown scaler \"frobnicate\"; the scalers are: Plain, "},
    };
    for (const auto& c : cases) {
        try {
            lib.find(c.typed, c.scale);
            ADD_FAILURE() << c.typed;
        } catch (const tovrin::Error& err) {
            // rfind(message, 0) == 0 tests for a prefix, so messages may go on past the expected
            // text, such as the rest of the scaler list.
            EXPECT_EQ(std::string(err.what()).rfind(c.message, 0), 0u) << err.what();
        }
    }
}

TEST(HostLibrary, FindsTheModuleBesideTheProgramOrWhereTheEnvironmentSays) {
    // Changes the process environment; the last line unsets it again so later tests see the
    // build-time default.
    unsetenv("TOVRIN_MODULE");
    EXPECT_EQ(tovrin::Library::DefaultModulePath(), TOVRIN_MODULE_PATH);
    setenv("TOVRIN_MODULE", "/elsewhere/libtovrin.so", 1);
    EXPECT_EQ(tovrin::Library::DefaultModulePath(), "/elsewhere/libtovrin.so");
    // Never a relative path: it would depend on the working folder.
    setenv("TOVRIN_MODULE", "libtovrin.so", 1);
    // A relative value is an Error, not a fallback to the default.
    EXPECT_THROW(tovrin::Library::DefaultModulePath(), tovrin::Error);
    unsetenv("TOVRIN_MODULE");
}

TEST(HostTable, EveryEntryGivesExactlyScaleTimesAnySize) {
    for (const auto& e : Lib().entries())
        for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {2, 5}, {9, 7}, {19, 3}}) {
            // The seed mixes row and width, so each entry and size gets its own four-colour
            // picture.
            const Frame f = Frame::Random(w, h, uint32_t(e.row * 31 + w), 4);
            tovrin::Scaler s(e, w, h);
            const tovrin::FrameReport r = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
            SCOPED_TRACE(Label(e) + " " + std::to_string(w) + "x" + std::to_string(h));
            EXPECT_EQ(s.outputWidth(), e.scale * w);
            EXPECT_EQ(s.outputHeight(), e.scale * h);
            // pixelsTotal is the full scaled area: for scale 3 at 19×3, that is 57 × 9 = 513.
            EXPECT_EQ(r.pixelsTotal, uint64_t(e.scale * w) * uint64_t(e.scale * h));
            EXPECT_LE(r.pixelsWritten, r.pixelsTotal);
            // A first frame must write something for every entry.
            EXPECT_GT(r.pixelsWritten, 0u);
        }
}

TEST(HostTable, PlainEnlargesByReplicationAtAnySize) {
    for (const auto& e : Lib().entries()) {
        // Plain appears at several scales; each must replicate every pixel scale × scale times.
        if (e.name != "Plain") continue;
        const Frame f = Frame::Random(11, 5, uint32_t(e.scale));
        tovrin::Scaler s(e, 11, 5);
        s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
        for (int y = 0; y < s.outputHeight(); ++y)
            for (int x = 0; x < s.outputWidth(); ++x)
                ASSERT_EQ(s.at(x, y), f.at(x / e.scale, y / e.scale)) << Label(e) << " " << x << "," << y;
    }
}

// A moving picture: every frame read back equals a fresh full draw of it,
// and the report covers every row that changed.
TEST(HostTable, FrameSequencesMatchFreshDrawsAndReportTheirChanges) {
    constexpr int w = 21, h = 9;
    // In order, the six frames are: a random base, one pixel changed, an unchanged repeat, both
    // corners changed, an entirely new picture, and the base again.
    std::vector<Frame> frames{Frame::Random(w, h, 7, 5)};
    frames.push_back(frames.back());
    frames.back().at(10, 4) ^= 0x1234;  // one pixel
    frames.push_back(frames.back());     // unchanged
    frames.push_back(frames.back());
    frames.back().at(0, 0) = 0x7FFF;  // corners
    frames.back().at(w - 1, h - 1) = 0;
    frames.push_back(Frame::Random(w, h, 8, 3));  // everything
    frames.push_back(frames.front());
    for (const auto& e : Lib().entries()) {
        tovrin::Scaler s(e, w, h);
        // Before the first frame the output reads as black.
        std::vector<uint16_t> previous(size_t(s.outputWidth()) * s.outputHeight(), 0);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(Label(e) + " frame " + std::to_string(i));
            const tovrin::FrameReport r = s.draw(frames[i].pixels.data(), frames[i].rowBytes(), PixelFormat::Rgb555);
            const std::vector<uint16_t> now = Output(s);
            // Whatever a routine caches between frames, the incremental result must equal a fresh
            // draw of the same frame.
            ASSERT_EQ(now, FreshDraw(e, frames[i]));
            uint64_t changed = 0;
            for (size_t p = 0; p < now.size(); ++p) {
                if (previous[p] == now[p]) continue;
                ++changed;
                // Each changed pixel's row must lie within the reported range. For an unchanged
                // frame there are none to check.
                const int row = int(p / size_t(s.outputWidth()));
                ASSERT_GE(row, r.firstRow);
                ASSERT_LE(row, r.lastRow);
            }
            // A routine may rewrite pixels that end up unchanged, but never write fewer than
            // changed.
            EXPECT_GE(r.pixelsWritten, changed);
            previous = now;
        }
    }
}

TEST(HostTable, PlainRewritesExactlyTheChangedBlocks) {
    const tovrin::Entry e = Lib().find("Plain", 2);
    Frame f = Frame::Random(16, 8, 9);
    tovrin::Scaler s(e, 16, 8);
    // A 16×8 frame at 2× gives a 32×16 output, so the first frame writes all 512 pixels.
    EXPECT_EQ(s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555).pixelsWritten, 32u * 16);
    const tovrin::FrameReport same = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
    EXPECT_EQ(same.pixelsWritten, 0u);
    // With nothing written, firstRow is -1.
    EXPECT_EQ(same.firstRow, -1);
    f.at(5, 3) ^= 0x0421;
    const tovrin::FrameReport one = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
    EXPECT_EQ(one.pixelsWritten, 8u);  // the pair's four columns on both rows
    // Source row 3 becomes output rows 6 and 7, and those are the only rows written: 4 columns × 2
    // rows = 8 pixels.
    EXPECT_EQ(one.firstRow, 6);
    EXPECT_EQ(one.lastRow, 7);
}

// A wide frame whose changes all fall in the bits RGB555 drops is, to every
// routine, the frame it already drew: the same picture, no more pixels
// written than for the very same frame.
TEST(HostTable, ChangesBelowFiveBitsAreNoChange) {
    constexpr int w = 19, h = 7;
    const Frame f = Frame::Random(w, h, 12, 6);
    std::vector<uint32_t> xrgb(size_t(w) * h), faint(xrgb.size());
    for (int y = 0; y < h; ++y)
        tovrin::FromRgb555(PixelFormat::Xrgb8888, &f.pixels[size_t(y) * (w + 3)], nullptr, w, &xrgb[size_t(y) * w]);
    // Each channel nudged where the nudge rounds to the same five bits.
    for (size_t i = 0; i < xrgb.size(); ++i) {
        faint[i] = xrgb[i];
        for (int shift : {0, 8, 16}) {
            // Each channel is XORed with 1, 2 or 3, varying with the pixel and the channel. The
            // nudge is kept only where it narrows to the same five bits: 132 narrows to 16 and so
            // does 133, so a nudge of 1 there is kept.
            const unsigned c = (xrgb[i] >> shift) & 0xFF, nudged = c ^ (1u + (i + unsigned(shift)) % 3);
            if (tovrin::Narrow8(nudged) == tovrin::Narrow8(c)) faint[i] ^= (c ^ nudged) << shift;
        }
    }
    // Guards against a picture in which no nudge survived, which would make the comparison below
    // trivial.
    ASSERT_NE(faint, xrgb);
    for (const auto& e : Lib().entries()) {
        SCOPED_TRACE(Label(e));
        // Both Scalers draw the same first frame, so their second draws start from the same state
        // and differ only in the frame given.
        tovrin::Scaler same(e, w, h), low(e, w, h);
        same.draw(xrgb.data(), w * 4, PixelFormat::Xrgb8888);
        low.draw(xrgb.data(), w * 4, PixelFormat::Xrgb8888);
        const tovrin::FrameReport again = same.draw(xrgb.data(), w * 4, PixelFormat::Xrgb8888);
        const tovrin::FrameReport lowBits = low.draw(faint.data(), w * 4, PixelFormat::Xrgb8888);
        EXPECT_EQ(lowBits.pixelsWritten, again.pixelsWritten);
        EXPECT_EQ(lowBits.firstRow, again.firstRow);
        EXPECT_EQ(lowBits.lastRow, again.lastRow);
        ASSERT_EQ(Output(low), Output(same));
    }
}

TEST(HostTable, ChangingEntryOrSizeRedrawsEverything) {
    const auto& entries = Lib().entries();
    const Frame small = Frame::Random(13, 6, 10, 4), large = Frame::Random(24, 10, 11, 4);
    // One Scaler is reused across every entry and both sizes. Each switch must give the same
    // picture as a fresh Scaler would.
    tovrin::Scaler s(entries.front(), 13, 6);
    s.draw(small.pixels.data(), small.rowBytes(), PixelFormat::Rgb555);
    for (const auto& e : entries) {
        SCOPED_TRACE(Label(e));
        s.setEntry(e);
        s.draw(small.pixels.data(), small.rowBytes(), PixelFormat::Rgb555);
        ASSERT_EQ(Output(s), FreshDraw(e, small));
        s.resize(24, 10);
        s.draw(large.pixels.data(), large.rowBytes(), PixelFormat::Rgb555);
        ASSERT_EQ(Output(s), FreshDraw(e, large));
        s.resize(13, 6);
        s.draw(small.pixels.data(), small.rowBytes(), PixelFormat::Rgb555);
        ASSERT_EQ(Output(s), FreshDraw(e, small));
    }
}

TEST(HostTable, EveryFormatRoundTripsThroughPlain1x) {
    // At scale 1 Plain copies pixels. Since the input colours come from 15-bit values, every
    // format should come back byte for byte.
    const tovrin::Entry e = Lib().find("Plain", 1);
    const Frame f = Frame::Random(10, 3, 12);
    for (PixelFormat fmt : {PixelFormat::Rgb555, PixelFormat::Rgb565, PixelFormat::Xrgb8888, PixelFormat::Rgba8888}) {
        const int bpp = tovrin::BytesPerPixel(fmt);
        std::vector<uint8_t> in(size_t(10) * 3 * size_t(bpp)), out(in.size());
        // Source rows are read at a stride of 13 pixels, the Frame's width 10 plus 3.
        for (int y = 0; y < 3; ++y) tovrin::FromRgb555(fmt, &f.pixels[size_t(y) * 13], nullptr, 10, &in[size_t(y) * 10 * bpp]);
        tovrin::Scaler s(e, 10, 3);
        s.draw(in.data(), 10 * bpp, fmt);
        s.read(out.data(), 10 * bpp, fmt);
        EXPECT_EQ(out, in) << "format " << int(fmt);
    }
}

}  // namespace
