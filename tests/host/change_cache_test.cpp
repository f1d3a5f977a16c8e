// What the change cache saves, entry by entry, as docs/filters.md states it:
// what a frame that did not change rewrites, told by the FrameReport, and
// that one changed pixel rewrites only pixels near it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace {

// What an entry rewrites when the frame is the one it drew last.
enum class Unchanged {
    Nothing,           // the destination is left alone
    Everything,        // no change cache: the whole frame again
    FirstColumns,      // HQ: the first three source columns of every row
    LastColumns,       // Interpolated: pixels in the last two source columns
    LastColumnAndRow,  // Blur: the last source column and the last source row
};

Unchanged Expected(const tovrin::Entry& e) {
    if (e.scale == 1 || e.name == "2xSaI" || e.name == "Super 2xSaI" || e.name == "Super Eagle")
        return Unchanged::Everything;
    if (e.name.rfind("HQ", 0) == 0) return Unchanged::FirstColumns;
    if (e.name.rfind("Interpolated", 0) == 0) return Unchanged::LastColumns;
    if (e.name == "Blur") return Unchanged::LastColumnAndRow;
    return Unchanged::Nothing;
}

bool Within(const std::vector<tovrin::Rect>& rects, const tovrin::Rect& area) {
    for (const tovrin::Rect& r : rects)
        if (r.x < area.x || r.y < area.y || r.x + r.width > area.x + area.width ||
            r.y + r.height > area.y + area.height)
            return false;
    return true;
}

TEST(ChangeCache, WhatAnUnchangedFrameAndOneChangedPixelRewrite) {
    const tovrin::Library lib(TOVRIN_MODULE_PATH);
    constexpr int w = 64, h = 48, cx = 30, cy = 20;
    // Blocks of colour with noise between them, so that every rule of every
    // filter has something to do.
    std::vector<uint16_t> frame(w * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            frame[y * w + x] = ((x / 5 + y / 3) % 3) ? uint16_t((x / 5 * 0x0421 + y / 3 * 0x1084) & 0x7FFF)
                                                     : uint16_t((seed >> 16) & 0x7FFF);
        }
    std::vector<uint16_t> changed = frame;
    changed[cy * w + cx] ^= 0x7C1F;

    for (const tovrin::Entry& e : lib.entries()) {
        SCOPED_TRACE('"' + e.name + "\" " + std::to_string(e.scale) + "x");
        const int s = e.scale;
        tovrin::Scaler scaler(e, w, h);
        const tovrin::FrameReport first = scaler.draw(frame.data(), w * 2, tovrin::PixelFormat::Rgb555);
        const tovrin::FrameReport again = scaler.draw(frame.data(), w * 2, tovrin::PixelFormat::Rgb555);
        const tovrin::FrameReport moved = scaler.draw(changed.data(), w * 2, tovrin::PixelFormat::Rgb555);
        ASSERT_GT(first.pixelsWritten, 0u);
        switch (Expected(e)) {
            case Unchanged::Nothing:
                EXPECT_EQ(again.pixelsWritten, 0u);
                EXPECT_TRUE(again.rects.empty());
                break;
            case Unchanged::Everything:
                EXPECT_EQ(again.pixelsWritten, first.pixelsWritten);
                EXPECT_EQ(again.rects, first.rects);
                EXPECT_EQ(moved.pixelsWritten, first.pixelsWritten);
                continue;  // a changed pixel costs nothing more
            case Unchanged::FirstColumns:
                EXPECT_EQ(again.rects, (std::vector<tovrin::Rect>{{0, 0, 3 * s, h * s}}));
                EXPECT_EQ(again.pixelsWritten, uint64_t(3 * s) * (h * s));
                break;
            case Unchanged::LastColumns:
                EXPECT_GT(again.pixelsWritten, 0u);
                EXPECT_TRUE(Within(again.rects, {(w - 2) * s, 0, 2 * s, h * s}));
                EXPECT_EQ(again.firstRow, 0);
                EXPECT_GE(again.lastRow, (h - 1) * s);
                break;
            case Unchanged::LastColumnAndRow:
                EXPECT_EQ(again.pixelsWritten, uint64_t(s) * (h * s) + uint64_t((w - 1) * s) * s);
                break;
        }
        // The changed pixel rewrites blocks around it only: at most 4 × 4
        // source pixels' worth beyond what an unchanged frame rewrites, and,
        // where nothing else is rewritten, all within 4 rows of it and 4
        // columns of its group of 8 (the vector routines compare in 8s).
        EXPECT_GT(moved.pixelsWritten, again.pixelsWritten);
        EXPECT_LE(moved.pixelsWritten - again.pixelsWritten, uint64_t(16 * s * s));
        if (Expected(e) == Unchanged::Nothing) {
            EXPECT_TRUE(Within(moved.rects, {(cx / 8 * 8 - 4) * s, (cy - 4) * s, 16 * s, 9 * s}));
        }
    }
}

}  // namespace
