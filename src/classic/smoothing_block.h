// "Simple Smoothing": one block, its change test and the walk's state, shared
// by the reference walk (simple_smoothing.cpp, where the change tracking is
// described) and the vector form, which goes through them for the blocks of
// a group that did not all change.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frame/memory.h"

// Built once per form, in names of its own (see edge/window.h); the
// classic families' lanes share the name.
#ifndef TOVRIN_CLASSIC_FORM
#define TOVRIN_CLASSIC_FORM plain_form
#endif

namespace tovrin::smoothing {
inline namespace TOVRIN_CLASSIC_FORM {

inline void DrawBlock2x(uint16_t* out0, uint16_t* out1, uint16_t w2, uint16_t w4, uint16_t w5, uint16_t w6,
                 uint16_t w8) {
    uint16_t top[2] = {w5, w5}, bottom[2] = {w5, w5};
    if (w2 != w8 && w4 != w6) {
        if (w4 == w2) top[0] = w2;
        if (w2 == w6) top[1] = w6;
        if (w4 == w8) bottom[0] = w4;
        if (w8 == w6) bottom[1] = w8;
    }
    std::memcpy(out0, top, 4);
    std::memcpy(out1, bottom, 4);
}

inline void DrawBlock3x(uint16_t* out0, uint16_t* out1, uint16_t* out2, const uint16_t* up, const uint16_t* mid,
                 const uint16_t* down) {
    const uint16_t w2 = up[0], w4 = mid[-1], w5 = mid[0], w6 = mid[1], w8 = down[0];
    if (w2 == w8 || w4 == w6) {
        for (uint16_t* out : {out0, out1, out2}) out[0] = out[1] = out[2] = w5;
        return;
    }
    const uint16_t w1 = up[-1], w3 = up[1], w7 = down[-1], w9 = down[1];
    out0[0] = w4 == w2 ? w4 : w5;
    out0[1] = (w4 == w2 && w5 != w3) || (w2 == w6 && w5 != w1) ? w2 : w5;
    out0[2] = w2 == w6 ? w6 : w5;
    out1[0] = (w4 == w2 && w5 != w7) || (w4 == w8 && w5 != w1) ? w4 : w5;
    out1[1] = w5;
    out1[2] = (w2 == w6 && w5 != w9) || (w8 == w6 && w5 != w3) ? w6 : w5;
    out2[0] = w4 == w8 ? w4 : w5;
    out2[1] = (w4 == w8 && w5 != w9) || (w8 == w6 && w5 != w7) ? w8 : w5;
    out2[2] = w8 == w6 ? w6 : w5;
}

// Compares a ring corner with its entry and keeps the current value.
inline bool CornerChanged(uint16_t& entry, uint16_t now) {
    const bool changed = entry != now;
    entry = now;
    return changed;
}

// Whether the walk over a row would find nothing changed, so that it would
// draw no block and store no entry: each plane's row equals the source row
// its entries copy (the right neighbours, the row above, the row below, the
// left neighbours), and at 3x no diagonal change reaches the row's end
// blocks: the ring corners of the first and last rows, the ends of the row
// above as its walk found them (`endsAboveChanged`), and the ends of the row
// below as the next row's entries hold them. One compare per plane row
// makes an unchanged frame cheap; a changed row fails at its first
// difference, a full redraw at the first entry.
template <int N>
inline bool RowUnchanged(const uint16_t* up, const uint16_t* mid, const uint16_t* down, const uint16_t* right,
                  const uint16_t* above, const uint16_t* below, const uint16_t* left, const uint16_t* corners,
                  int32_t width, bool firstRow, bool lastRow, bool endsAboveChanged) {
    const size_t bytes = 2 * static_cast<size_t>(width);
    if (std::memcmp(right, mid + 1, bytes) != 0 || std::memcmp(above, up, bytes) != 0 ||
        std::memcmp(below, down, bytes) != 0 || std::memcmp(left, mid - 1, bytes) != 0)
        return false;
    if constexpr (N == 3) {
        const bool aboveEnds = firstRow ? corners[0] == up[-1] && corners[1] == up[width] : !endsAboveChanged;
        // The next row's first left entry and last right entry hold the
        // pixels before and after this row's below neighbours.
        const bool belowEnds = lastRow ? corners[2] == down[-1] && corners[3] == down[width]
                                       : left[width] == down[-1] && right[2 * width - 1] == down[width];
        return aboveEnds && belowEnds;
    }
    return true;
}

// The four planes of entries and, at 3x, the four ring corners after them.
struct Planes {
    uint16_t *right, *above, *below, *left, *corners;
};

inline Planes PlanesOf(void* cache, int32_t width, int32_t height) {
    const intptr_t plane = intptr_t{width} * height;
    auto* const right = static_cast<uint16_t*>(cache);
    return Planes{right, right + plane, right + 2 * plane, right + 3 * plane, right + 4 * plane};
}

// One source row of a walk: its rows, its first entry, its output rows.
struct Row {
    const uint16_t *up, *mid, *down;
    intptr_t base;
    uint16_t *out0, *out1, *out2;
    bool firstRow, lastRow;
};

template <int N>
inline Row RowOf(const uint16_t* src, int32_t srcRowBytes, uint16_t* dst, int32_t dstRowBytes, int32_t width,
                 int32_t height, int32_t y) {
    return Row{RowAt(src, srcRowBytes, y - 1),
               RowAt(src, srcRowBytes, y),
               RowAt(src, srcRowBytes, y + 1),
               intptr_t{width} * y,
               RowAt(dst, dstRowBytes, N * y),
               RowAt(dst, dstRowBytes, N * y + 1),
               N == 3 ? RowAt(dst, dstRowBytes, N * y + 2) : nullptr,
               y == 0,
               y + 1 == height};
}

// What the walk carries from block to block, and from row to row.
struct Walk {
    int counter = 0;  // blocks still to redraw after a changed right neighbour
    // Diagonal changes on the left of the current block (3x): the pixel
    // above-left and below-left of it.
    bool upLeftChanged = false, downLeftChanged = false;
    // Whether the ring pixels left and right of the previous row changed.
    bool leftEndAboveChanged = false, rightEndAboveChanged = false;
};

// Whether the row is skipped whole; otherwise the walk is set for its first
// block.
template <int N>
inline bool BeginRow(const Planes& c, const Row& r, int32_t width, Walk& walk) {
    const intptr_t base = r.base;
    if (RowUnchanged<N>(r.up, r.mid, r.down, c.right + base, c.above + base, c.below + base, c.left + base,
                        c.corners, width, r.firstRow, r.lastRow,
                        walk.leftEndAboveChanged || walk.rightEndAboveChanged)) {
        walk.leftEndAboveChanged = walk.rightEndAboveChanged = false;
        return true;
    }
    // The first pixel has no block to its left to notice its change.
    walk.counter = r.mid[0] != c.left[base + 1] ? 2 : 0;
    walk.upLeftChanged = walk.downLeftChanged = false;
    if constexpr (N == 3) {
        walk.upLeftChanged = !r.firstRow ? walk.leftEndAboveChanged : CornerChanged(c.corners[0], r.up[-1]);
        walk.downLeftChanged = r.lastRow ? CornerChanged(c.corners[2], r.down[-1]) : r.down[-1] != c.left[base + width];
    }
    return false;
}

// Block x: its test, and its redraw with its entries taken where it
// changed.
template <int N>
[[gnu::always_inline]] inline void Step(const Planes& c, const Row& r, int32_t width, Walk& walk, int32_t x) {
    const intptr_t i = r.base + x;
    const uint16_t* up = r.up;
    const uint16_t* mid = r.mid;
    const uint16_t* down = r.down;
    const uint16_t w2 = up[x], w4 = mid[x - 1], w5 = mid[x], w6 = mid[x + 1], w8 = down[x];
    const bool rightChanged = w6 != c.right[i];
    const bool upChanged = w2 != c.above[i], downChanged = w8 != c.below[i];
    const bool leftChanged = w4 != c.left[i];
    if (rightChanged) walk.counter = 3;
    bool draw = (walk.counter > 0) | upChanged | downChanged | leftChanged;
    if constexpr (N == 3) {
        // Diagonal changes count only for blocks that use the corner
        // rules; combined without branches, as that test is data-driven.
        bool upRightChanged, downRightChanged;
        if (x + 1 < width) {
            upRightChanged = up[x + 1] != c.above[i + 1];
            downRightChanged = down[x + 1] != c.below[i + 1];
        } else {
            upRightChanged = !r.firstRow ? walk.rightEndAboveChanged : CornerChanged(c.corners[1], up[x + 1]);
            downRightChanged = r.lastRow ? CornerChanged(c.corners[3], down[x + 1]) : down[x + 1] != c.right[i + width];
        }
        const bool cornerRules = (w2 != w8) & (w4 != w6);
        draw |= cornerRules & (walk.upLeftChanged | walk.downLeftChanged | upRightChanged | downRightChanged);
        walk.upLeftChanged = upChanged;
        walk.downLeftChanged = downChanged;
    }
    if (x == 0) walk.leftEndAboveChanged = leftChanged;
    if (x + 1 == width) walk.rightEndAboveChanged = rightChanged;
    if (!draw) return;
    c.right[i] = w6;
    c.above[i] = w2;
    c.below[i] = w8;
    c.left[i] = w4;
    --walk.counter;
    if constexpr (N == 2) {
        DrawBlock2x(r.out0 + 2 * x, r.out1 + 2 * x, w2, w4, w5, w6, w8);
    } else {
        DrawBlock3x(r.out0 + 3 * x, r.out1 + 3 * x, r.out2 + 3 * x, up + x, mid + x, down + x);
    }
}

}  // inline namespace TOVRIN_CLASSIC_FORM
}  // namespace tovrin::smoothing
