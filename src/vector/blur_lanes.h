// "Blur" 3x and 4x in lanes: each lane draws one block, every rule computed
// for all of them and the blocks' pixels then laid side by side in their
// rows. A group of blocks that all changed is drawn so; a group where none
// did is passed over; any other goes block by block through the reference
// step, so the blocks redrawn, the pixels written and the cache are the
// reference walk's. For any lane count; each form includes it with its
// names defined first (see edge/window.h).
#pragma once

#include <cstring>
#include <utility>

#include "classic/blur_block.h"
#include "edge/window.h"
#include "frame/memory.h"

namespace tovrin::blur {
inline namespace TOVRIN_CLASSIC_FORM {

// The 3x means in lanes, one channel at a time: the weighted sum in 36ths
// with 18 to round is at most 36 * 31 + 18, and a quarter of it divided by 9
// is a multiplication by 57 and a shift by 9, exact in 16 bits for all of
// them.
constexpr bool QuarterDivisionBy9Exact() {
    for (unsigned s = 0; s <= 36 * 31 + 18; ++s)
        if ((((s >> 2) * 57) >> 9) != s / 36 || (s >> 2) * 57 > 0xFFFF) return false;
    return true;
}
static_assert(QuarterDivisionBy9Exact());

template <typename V>
struct Channels {
    V c[3];  // blue, green, red, five bits each
};

template <typename V>
inline Channels<V> Split(V p) { return Channels<V>{{p & 0x1F, (p >> 5) & 0x1F, (p >> 10) & 0x1F}}; }

template <int A, int B, int C, int D, typename V>
inline V Mean36(const Channels<V>& w5, const Channels<V>& w6, const Channels<V>& w8, const Channels<V>& w9) {
    static_assert(A + B + C + D == 36);
    V out{};
    for (int k = 0; k < 3; ++k) {
        const V sum = uint16_t{A} * w5.c[k] + uint16_t{B} * w6.c[k] + uint16_t{C} * w8.c[k] +
                       uint16_t{D} * w9.c[k] + 18;
        out |= (((sum >> 2) * 57) >> 9) << (5 * k);
    }
    return out;
}

template <int N, typename V>
inline void PutRows(uint16_t* dst, int32_t dstRowBytes, int32_t x, int32_t y, const V (&rows)[N][N]) {
    for (int r = 0; r < N; ++r) edge::detail::PutRun<N>(RowAt(dst, dstRowBytes, N * y + r) + N * x, rows[r]);
}

// The blocks of source pixels x to x + lanes - 1 of row y.
template <int N, typename V>
inline void DrawGroup(uint16_t* dst, int32_t dstRowBytes, int32_t x, int32_t y, V w5, V w6, V w8, V w9) {
    using Px = V;
    using edge::Avg;
    using edge::Avg4;
    using edge::Eq;
    using edge::Select;
    static_assert(N == 3 || N == 4, "at 2x the reference walk draws (see docs/forms.md)");
    if constexpr (N == 3) {
        const Channels<V> s5 = Split(w5), s6 = Split(w6), s8 = Split(w8), s9 = Split(w9);
        PutRows<3>(dst, dstRowBytes, x, y,
                   {{w5, Mean36<24, 12, 0, 0>(s5, s6, s8, s9), Mean36<12, 24, 0, 0>(s5, s6, s8, s9)},
                    {Mean36<24, 0, 12, 0>(s5, s6, s8, s9), Mean36<12, 9, 9, 6>(s5, s6, s8, s9),
                     Mean36<9, 12, 6, 9>(s5, s6, s8, s9)},
                    {Mean36<12, 0, 24, 0>(s5, s6, s8, s9), Mean36<9, 6, 12, 9>(s5, s6, s8, s9),
                     Mean36<6, 9, 9, 12>(s5, s6, s8, s9)}});
    } else {
        // A block of one colour is that colour, bit 15 included.
        const Px flat = Eq(w5, w6) & Eq(w5, w8) & Eq(w5, w9);
        const Px u = Avg(w5, w6), v = Avg(w5, w8), e = Avg4(w5, w6, w8, w9);
        const Px g = Avg(w6, w9), h = Avg(w8, w9);
        const auto f = [&](Px p) { return Select(flat, w5, p); };
        PutRows<4>(dst, dstRowBytes, x, y,
                   {{w5, f(Avg(w5, u)), f(u), f(Avg(w6, u))},
                    {f(Avg(w5, v)), f(Avg4(w5, u, v, e)), f(Avg(u, e)), f(Avg4(w6, u, e, g))},
                    {f(v), f(Avg(v, e)), f(e), f(Avg(g, e))},
                    {f(Avg(w8, v)), f(Avg4(v, h, w8, e)), f(Avg(h, e)), f(Avg4(w9, e, g, h))}});
    }
}

// The reference walk's cache and tests (blur.cpp), a group of blocks at a
// time. A block's test reads its own cache entry and the next one, which a
// block is the only one to write, after its test: the tests of a group read
// the entries as the reference walk's do.
template <typename V, int N>
void BlurLanes(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
               int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        const RowPair p = RowPairAt(src, srcRowBytes, cache, width, y);
        if (RowsUnchanged(p, width)) {
            DrawIfChanged<N>(p, dst, dstRowBytes, width - 1, y);
            continue;
        }
        constexpr int kLanes = edge::kLanesIn<V>;
        const auto load = [](const uint16_t* q) { return edge::detail::LoadPx<V>(q); };
        int32_t x = 0;
        for (; x + kLanes < width; x += kLanes) {
            const V w5 = load(p.row + x), w6 = load(p.row + x + 1);
            const V w8 = load(p.below + x), w9 = load(p.below + x + 1);
            const V changed = ~(edge::Eq(w5, load(p.cached + x)) & edge::Eq(w6, load(p.cached + x + 1)) &
                                edge::Eq(w8, load(p.cachedBelow + x)) & edge::Eq(w9, load(p.cachedBelow + x + 1)));
            if (edge::detail::NoLane(changed)) continue;
            if (!edge::detail::EveryLane(changed)) {
                for (int32_t k = x; k < x + kLanes; ++k) DrawIfChanged<N>(p, dst, dstRowBytes, k, y);
                continue;
            }
            std::memcpy(p.cached + x, &w5, sizeof w5);
            DrawGroup<N, V>(dst, dstRowBytes, x, y, w5, w6, w8, w9);
        }
        for (; x < width; ++x) DrawIfChanged<N>(p, dst, dstRowBytes, x, y);
    }
}

}  // inline namespace TOVRIN_CLASSIC_FORM
}  // namespace tovrin::blur
