// The host API under misuse: bad formats, rows, strides and counts are
// Errors, never a crash or a write out of bounds; a moved-from Scaler
// throws; an Entry found in a Library outlives it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;

// One Library shared by every test here: a function-local static, built on first use and kept for
// the life of the process, so each test finds its entries in a module that is already loaded.
const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

// A value that is none of the named formats; every call below that is given it must throw
// tovrin::Error rather than read or write.
const PixelFormat kBadFormat = static_cast<PixelFormat>(7);

// Negative counts and the unknown format are errors for both directions of conversion and for the
// two format queries; a count of zero with a null alpha pointer is accepted.
TEST(HostMisuse, ConversionsRejectUnknownFormatsAndNegativeCounts) {
    uint16_t rgb[4] = {};
    uint8_t bytes[16] = {};
    EXPECT_THROW(tovrin::ToRgb555(PixelFormat::Xrgb8888, bytes, -1, rgb, nullptr), tovrin::Error);
    EXPECT_THROW(tovrin::FromRgb555(PixelFormat::Rgb565, rgb, nullptr, -1, bytes), tovrin::Error);
    EXPECT_THROW(tovrin::ToRgb555(kBadFormat, bytes, 4, rgb, nullptr), tovrin::Error);
    EXPECT_THROW(tovrin::FromRgb555(kBadFormat, rgb, nullptr, 4, bytes), tovrin::Error);
    EXPECT_THROW(tovrin::BytesPerPixel(kBadFormat), tovrin::Error);
    EXPECT_THROW(tovrin::HasAlpha(kBadFormat), tovrin::Error);
    tovrin::ToRgb555(PixelFormat::Rgb555, bytes, 0, rgb, nullptr);  // nothing to do is fine
}

// The 5x3 frame at scale 2 gives a 10x6 output, so an Xrgb8888 row is 10 * 4 = 40 bytes and rows 0
// to 5 are valid; a stride of 39 or a last row of 6 must be refused before anything is written.
TEST(HostMisuse, ReadChecksFormatRowsAndStride) {
    tovrin::Scaler s(Lib().find("Plain", 2), 5, 3);
    std::vector<uint16_t> frame(15, 0x1234);
    s.draw(frame.data(), 10, PixelFormat::Rgb555);
    // A guard word after the picture shows any write beyond it.
    std::vector<uint32_t> out(size_t(10) * 6 + 1, 0xDEADBEEF);
    const auto read = [&](std::ptrdiff_t stride, PixelFormat f, int first, int last) {
        s.read(out.data(), stride, f, first, last);
    };
    EXPECT_THROW(read(40, kBadFormat, 0, 5), tovrin::Error);
    EXPECT_THROW(read(40, PixelFormat::Xrgb8888, 3, 2), tovrin::Error);   // reversed
    EXPECT_THROW(read(40, PixelFormat::Xrgb8888, -1, 2), tovrin::Error);  // before the picture
    EXPECT_THROW(read(40, PixelFormat::Xrgb8888, 0, 6), tovrin::Error);   // past it
    EXPECT_THROW(read(39, PixelFormat::Xrgb8888, 0, 5), tovrin::Error);   // a row does not fit
    // Strides so large in magnitude that row offsets overflow must be refused, not wrapped into a
    // write somewhere else.
    EXPECT_THROW(read(PTRDIFF_MIN, PixelFormat::Xrgb8888, 0, 5), tovrin::Error);
    EXPECT_THROW(read(PTRDIFF_MAX, PixelFormat::Xrgb8888, 0, 5), tovrin::Error);
    // None of the refused calls touched the buffer: the guard word just past the 60 output pixels
    // still holds its fill.
    EXPECT_EQ(out.back(), 0xDEADBEEFu);
    // Called with its default rows, a null destination is still an error.
    EXPECT_THROW(s.read(nullptr, 40, PixelFormat::Xrgb8888), tovrin::Error);
    read(40, PixelFormat::Xrgb8888, 0, 5);
    EXPECT_EQ(out.back(), 0xDEADBEEFu);
    // The first pixel of the 0x1234 frame: full alpha on top, then each 5-bit channel widened to 8
    // bits by Widen5, red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
    EXPECT_EQ(out[0], 0xFF000000u | (uint32_t(tovrin::Widen5(0x1234 >> 10 & 31)) << 16) |
                          (uint32_t(tovrin::Widen5(0x1234 >> 5 & 31)) << 8) | tovrin::Widen5(0x1234 & 31));
}

// For a 5x3 RGB555 frame a row is 10 bytes, so a stride of 9 is too small; the 10x6 RGB555 output
// needs 20 bytes a row, so 19 is refused. PTRDIFF_MAX / 2 times the three rows overflows.
TEST(HostMisuse, DrawChecksItsFrameAndOutput) {
    tovrin::Scaler s(Lib().find("HQ2X"), 5, 3);
    std::vector<uint16_t> frame(15);
    std::vector<uint16_t> out(size_t(10) * 6);
    EXPECT_THROW(s.draw(frame.data(), PTRDIFF_MIN, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.draw(frame.data(), PTRDIFF_MAX / 2, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.draw(frame.data(), 9, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.draw(frame.data(), 10, kBadFormat), tovrin::Error);
    EXPECT_THROW(s.draw(nullptr, 10, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.draw(frame.data(), 10, PixelFormat::Rgb555, tovrin::Output{out.data(), 19, PixelFormat::Rgb555}),
                 tovrin::Error);
    EXPECT_THROW(s.draw(frame.data(), 10, PixelFormat::Rgb555, tovrin::Output{nullptr, 20, PixelFormat::Rgb555}),
                 tovrin::Error);
    // A bottom-up frame and output are fine.
    s.draw(frame.data() + 10, -10, PixelFormat::Rgb555, tovrin::Output{out.data() + 50, -20, PixelFormat::Rgb555});
    EXPECT_THROW(s.drawBand(0), tovrin::Error);  // outside a frame
    EXPECT_THROW(s.end(), tovrin::Error);
    // Between begin and end, band indices run from 0 to bands() - 1, so bands() itself is one past
    // the last, and each band may be drawn once per frame.
    s.begin(frame.data(), 10, PixelFormat::Rgb555);
    EXPECT_THROW(s.drawBand(s.bands()), tovrin::Error);
    s.drawBand(0);
    EXPECT_THROW(s.drawBand(0), tovrin::Error);  // twice
    s.end();
}

// Options are checked in the constructor: a first field of -1 or 65 and an AlphaMode outside the
// enumeration throw. A rejected setThreads(100) leaves the count at 1.
TEST(HostMisuse, OptionsOutsideTheirRangeAreErrors) {
    const tovrin::Entry e = Lib().find("Plain", 3);
    EXPECT_THROW(tovrin::Scaler(e, 8, 8, tovrin::ScalerOptions{-1}), tovrin::Error);
    EXPECT_THROW(tovrin::Scaler(e, 8, 8, tovrin::ScalerOptions{65}), tovrin::Error);
    EXPECT_THROW(tovrin::Scaler(e, 8, 8, tovrin::ScalerOptions{1, static_cast<tovrin::AlphaMode>(5)}), tovrin::Error);
    tovrin::Scaler s(e, 8, 8);
    EXPECT_THROW(s.setThreads(100), tovrin::Error);
    EXPECT_EQ(s.threads(), 1);
    s.setThreads(0);  // one per core
    EXPECT_GE(s.threads(), 1);
}

// Every member call on a moved-from Scaler throws Error instead of using the state t now owns;
// only assigning to it is expected to work.
TEST(HostMisuse, AMovedFromScalerThrows) {
    tovrin::Scaler s(Lib().find("Plain", 2), 8, 2);
    tovrin::Scaler t(std::move(s));
    std::vector<uint16_t> frame(16), out(64);
    EXPECT_THROW(s.draw(frame.data(), 16, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.read(out.data(), 32, PixelFormat::Rgb555), tovrin::Error);
    EXPECT_THROW(s.resize(4, 4), tovrin::Error);
    EXPECT_THROW(s.setEntry(t.entry()), tovrin::Error);
    EXPECT_THROW(s.outputWidth(), tovrin::Error);
    EXPECT_THROW(s.at(0, 0), tovrin::Error);
    EXPECT_THROW(s.invalidate(), tovrin::Error);
    EXPECT_THROW(s.begin(frame.data(), 16, PixelFormat::Rgb555), tovrin::Error);
    t.draw(frame.data(), 16, PixelFormat::Rgb555);
    s = std::move(t);  // assigning to it makes it whole again
    EXPECT_EQ(s.outputWidth(), 16);
}

// The Entry is a value: it keeps the module loaded after the Library goes.
TEST(HostMisuse, AnEntryFoundInATemporaryLibraryStaysValid) {
    // The Library here is a temporary destroyed at the end of this statement, and the lower-case
    // name finds the entry named HQ3X; the Scaler below must still work with e after the Library
    // is gone.
    const tovrin::Entry& e = tovrin::Library(TOVRIN_MODULE_PATH).find("hq3x");
    EXPECT_EQ(e.name, "HQ3X");
    tovrin::Scaler s(e, 8, 4);
    std::vector<uint16_t> frame(32, 0x2222);
    // An 8x4 frame at scale 3 gives 24 * 12 = 288 output pixels, all written on a first draw; a
    // uniform frame shows its own colour at the last one, (23, 11).
    EXPECT_EQ(s.draw(frame.data(), 16, PixelFormat::Rgb555).pixelsWritten, 24u * 12);
    EXPECT_EQ(s.at(23, 11), 0x2222);
}

}  // namespace
