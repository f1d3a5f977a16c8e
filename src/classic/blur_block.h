// "Blur" at 2x to 4x: one block drawn from the pixel in its top-left corner
// and its right, lower and lower-right neighbours. Shared by the reference
// walk and the vector form, which draws through it the blocks of a group
// that did not all change.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/memory.h"
#include "pixel/rgb555.h"

// Built once per form, in names of its own (see edge/window.h); the
// classic families' lanes share the name.
#ifndef TOVRIN_CLASSIC_FORM
#define TOVRIN_CLASSIC_FORM plain_form
#endif

namespace tovrin::blur {
inline namespace TOVRIN_CLASSIC_FORM {

// One row of N pixels of a block at output column x of output row Y.
template <int N>
inline void PutRow(uint16_t* dst, int32_t dstRowBytes, int32_t x, int32_t Y, const uint16_t (&px)[N]) {
    std::memcpy(RowAt(dst, dstRowBytes, Y) + x, px, sizeof px);
}

// Thirds, quarters and sixths of four pixels at 3x, rounded to nearest
// (ties up). Each channel is spread into its own 21-bit field of a 64-bit
// word, the weighted sum (weights in 36ths) plus 18 is formed for all three
// at once, and the division by 36 is a multiplication by 1821 and a shift
// by 16, which is exact for every sum up to 36 * 31 + 18.
constexpr int kFieldBits = 21;
constexpr uint64_t kOnes = 1 | (uint64_t{1} << kFieldBits) | (uint64_t{1} << (2 * kFieldBits));

constexpr uint64_t Spread(uint16_t p) {
    return (p & 0x001Fu) | (uint64_t{p & 0x03E0u} << 16) | (uint64_t{p & 0x7C00u} << 32);
}

constexpr bool DivisionBy36Exact() {
    for (uint64_t s = 0; s <= 36 * 31 + 18; ++s)
        if (((s * 1821) >> 16) != s / 36) return false;
    return (36 * 31 + 18) * 1821 < (uint64_t{1} << kFieldBits);
}
static_assert(DivisionBy36Exact());

template <int A, int B, int C, int D>
constexpr uint16_t Mean36(uint64_t s5, uint64_t s6, uint64_t s8, uint64_t s9) {
    static_assert(A + B + C + D == 36);
    const uint64_t scaled = (A * s5 + B * s6 + C * s8 + D * s9 + 18 * kOnes) * 1821;
    const uint64_t blue = (scaled >> 16) & 31;
    const uint64_t green = (scaled >> (16 + kFieldBits)) & 31;
    const uint64_t red = (scaled >> (16 + 2 * kFieldBits)) & 31;
    return static_cast<uint16_t>(blue | (green << 5) | (red << 10));
}

template <int N>
void DrawBlock(uint16_t* dst, int32_t dstRowBytes, int32_t x, int32_t y, uint16_t w5, uint16_t w6,
               uint16_t w8, uint16_t w9) {
    const int32_t X = N * x, Y = N * y;
    const bool flat = w5 == w6 && w5 == w8 && w5 == w9;
    if constexpr (N == 2) {
        const uint16_t e = flat ? w5 : Rgb555_Average4(w5, w6, w8, w9);
        PutRow<2>(dst, dstRowBytes, X, Y, {w5, Rgb555_Average(w5, w6)});
        PutRow<2>(dst, dstRowBytes, X, Y + 1, {Rgb555_Average(w5, w8), e});
    } else if constexpr (N == 3) {
        const uint64_t s5 = Spread(w5), s6 = Spread(w6), s8 = Spread(w8), s9 = Spread(w9);
        PutRow<3>(dst, dstRowBytes, X, Y,
                  {w5, Mean36<24, 12, 0, 0>(s5, s6, s8, s9), Mean36<12, 24, 0, 0>(s5, s6, s8, s9)});
        PutRow<3>(dst, dstRowBytes, X, Y + 1,
                  {Mean36<24, 0, 12, 0>(s5, s6, s8, s9), Mean36<12, 9, 9, 6>(s5, s6, s8, s9),
                   Mean36<9, 12, 6, 9>(s5, s6, s8, s9)});
        PutRow<3>(dst, dstRowBytes, X, Y + 2,
                  {Mean36<12, 0, 24, 0>(s5, s6, s8, s9), Mean36<9, 6, 12, 9>(s5, s6, s8, s9),
                   Mean36<6, 9, 9, 12>(s5, s6, s8, s9)});
    } else {
        if (flat) {
            for (int r = 0; r < 4; ++r) PutRow<4>(dst, dstRowBytes, X, Y + r, {w5, w5, w5, w5});
            return;
        }
        const uint16_t u = Rgb555_Average(w5, w6), v = Rgb555_Average(w5, w8);
        const uint16_t e = Rgb555_Average4(w5, w6, w8, w9);
        const uint16_t g = Rgb555_Average(w6, w9), h = Rgb555_Average(w8, w9);
        PutRow<4>(dst, dstRowBytes, X, Y,
                  {w5, Rgb555_Average(w5, u), u, Rgb555_Average(w6, u)});
        PutRow<4>(dst, dstRowBytes, X, Y + 1,
                  {Rgb555_Average(w5, v), Rgb555_Average4(w5, u, v, e), Rgb555_Average(u, e),
                   Rgb555_Average4(w6, u, e, g)});
        PutRow<4>(dst, dstRowBytes, X, Y + 2, {v, Rgb555_Average(v, e), e, Rgb555_Average(g, e)});
        PutRow<4>(dst, dstRowBytes, X, Y + 3,
                  {Rgb555_Average(w8, v), Rgb555_Average4(v, h, w8, e), Rgb555_Average(h, e),
                   Rgb555_Average4(w9, e, g, h)});
    }
}

// The rows a walk over source row y reads and the cache entries it tests:
// entry (y, x) at pixel y * width + x, so the row below's entries follow.
struct RowPair {
    const uint16_t* row;
    const uint16_t* below;
    uint16_t* cached;
    const uint16_t* cachedBelow;
};

inline RowPair RowPairAt(const uint16_t* src, int32_t srcRowBytes, void* cache, int32_t width, int32_t y) {
    uint16_t* cached = static_cast<uint16_t*>(cache) + static_cast<intptr_t>(width) * y;
    return RowPair{RowAt(src, srcRowBytes, y), RowAt(src, srcRowBytes, y + 1), cached, cached + width};
}

// Block x of the pair's row: redrawn, and its entry taken, when any of the
// four pixels it reads differs from its entry. Whether it was unchanged.
template <int N>
[[gnu::always_inline]] inline bool DrawIfChanged(const RowPair& p, uint16_t* dst, int32_t dstRowBytes, intptr_t x,
                                                 int32_t y) {
    const uint16_t w5 = p.row[x], w6 = p.row[x + 1], w8 = p.below[x], w9 = p.below[x + 1];
    if (w5 == p.cached[x] && w6 == p.cached[x + 1] && w8 == p.cachedBelow[x] && w9 == p.cachedBelow[x + 1])
        return true;
    p.cached[x] = w5;
    DrawBlock<N>(dst, dstRowBytes, static_cast<int32_t>(x), y, w5, w6, w8, w9);
    return false;
}

// Whether both rows equal their entries in pixels 0 to width - 1, all that
// blocks 0 to width - 2 read: then only the last block is left, whose right
// neighbours are compared with the next row's first entries and so seldom
// match. A changed row fails the compare at its first difference.
inline bool RowsUnchanged(const RowPair& p, int32_t width) {
    const size_t bytes = 2 * static_cast<size_t>(width);
    return width > 0 && std::memcmp(p.row, p.cached, bytes) == 0 && std::memcmp(p.below, p.cachedBelow, bytes) == 0;
}

}  // inline namespace TOVRIN_CLASSIC_FORM
}  // namespace tovrin::blur
