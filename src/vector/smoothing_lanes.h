// "Simple Smoothing" 3x in lanes: each lane tests and draws one block. The
// walk's tests are the reference walk's (classic/smoothing_block.h), made
// for a group of blocks at once: a block's tests read its own entries and
// the next block's, which no earlier block of the group writes, and what it
// carries from the blocks before it (the countdown after a changed right
// neighbour, the diagonal changes on its left) comes from the lanes before
// it, or from the walk for the first. A group whose blocks all redraw is
// drawn in lanes and takes its entries at once; a group where none does is
// passed over; any other goes block by block through the reference step.
// The first and last blocks of a row, which read the ring around the
// picture, always do. For any lane count; each form includes it with its
// names defined first (see edge/window.h).
#pragma once

#include <cstring>
#include <utility>

#include "classic/smoothing_block.h"
#include "edge/window.h"
#include "frame/memory.h"

namespace tovrin::smoothing {
inline namespace TOVRIN_CLASSIC_FORM {

// Lane m of v moved to lane m + By, the lanes below By from `in`.
template <int By, typename V, size_t... M>
inline V ShiftUp(V v, V in, std::index_sequence<M...>) {
    constexpr int L = edge::kLanesIn<V>;
    return __builtin_shufflevector(in, v, (int(M) < By ? int(M) : L + int(M) - By)...);
}

template <typename V, size_t... M>
inline V LaneIndex(std::index_sequence<M...>) {
    return V{static_cast<uint16_t>(M)...};
}

template <int N, typename V>
inline void DrawGroup(const Row& r, int32_t x, V w2, V w4, V w5, V w6, V w8) {
    using edge::Eq;
    using edge::Ne;
    using edge::Select;
    // Where neither the column nor the row of the centre is a line, the
    // block follows its neighbours; elsewhere it is the centre's colour.
    const V rules = Ne(w2, w8) & Ne(w4, w6);
    const auto pick = [&](V test, V value) { return Select(rules & test, value, w5); };
    static_assert(N == 3, "at 2x the reference walk draws (see docs/forms.md)");
    const auto load = [](const uint16_t* p) { return edge::detail::LoadPx<V>(p); };
    const V w1 = load(r.up + x - 1), w3 = load(r.up + x + 1), w7 = load(r.down + x - 1), w9 = load(r.down + x + 1);
    const V l42 = Eq(w4, w2), l26 = Eq(w2, w6), l48 = Eq(w4, w8), l86 = Eq(w8, w6);
    edge::detail::PutRun<3>(r.out0 + 3 * x, {pick(l42, w4), pick((l42 & Ne(w5, w3)) | (l26 & Ne(w5, w1)), w2),
                                            pick(l26, w6)});
    edge::detail::PutRun<3>(r.out1 + 3 * x, {pick((l42 & Ne(w5, w7)) | (l48 & Ne(w5, w1)), w4), w5,
                                            pick((l26 & Ne(w5, w9)) | (l86 & Ne(w5, w3)), w6)});
    edge::detail::PutRun<3>(r.out2 + 3 * x, {pick(l48, w4), pick((l48 & Ne(w5, w9)) | (l86 & Ne(w5, w7)), w8),
                                            pick(l86, w6)});
}

template <typename V, int N>
void SmoothingLanes(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                    int32_t width, int32_t height) {
    using edge::Eq;
    using edge::Ne;
    constexpr int L = edge::kLanesIn<V>;
    constexpr auto lanes = std::make_index_sequence<L>{};
    const auto load = [](const uint16_t* p) { return edge::detail::LoadPx<V>(p); };
    const auto lane = [](V v, int m) {
        uint16_t values[L];
        std::memcpy(values, &v, sizeof v);
        return values[m] != 0;
    };
    const V index = LaneIndex<V>(lanes);
    const Planes c = PlanesOf(cache, width, height);
    Walk walk;
    for (int32_t y = 0; y < height; ++y) {
        const Row r = RowOf<N>(src, srcRowBytes, dst, dstRowBytes, width, height, y);
        if (BeginRow<N>(c, r, width, walk)) continue;
        Step<N>(c, r, width, walk, 0);
        int32_t x = 1;
        for (; x + L < width; x += L) {
            const intptr_t i = r.base + x;
            const V w2 = load(r.up + x), w4 = load(r.mid + x - 1), w5 = load(r.mid + x), w6 = load(r.mid + x + 1);
            const V w8 = load(r.down + x);
            const V rightChanged = Ne(w6, load(c.right + i));
            const V upChanged = Ne(w2, load(c.above + i)), downChanged = Ne(w8, load(c.below + i));
            // The countdown reaches the two blocks after a changed right
            // neighbour, and the first blocks from the walk's count.
            const V counted = rightChanged | ShiftUp<1>(rightChanged, V{}, lanes) |
                              ShiftUp<2>(rightChanged, V{}, lanes) |
                              reinterpret_cast<V>(index < static_cast<uint16_t>(walk.counter > 0 ? walk.counter : 0));
            // The diagonal changes count for blocks that use the corner rules.
            const V upLeft = ShiftUp<1>(upChanged, walk.upLeftChanged ? ~V{} : V{}, lanes);
            const V downLeft = ShiftUp<1>(downChanged, walk.downLeftChanged ? ~V{} : V{}, lanes);
            const V upRight = Ne(load(r.up + x + 1), load(c.above + i + 1));
            const V downRight = Ne(load(r.down + x + 1), load(c.below + i + 1));
            const V draw = counted | upChanged | downChanged | Ne(w4, load(c.left + i)) |
                           (Ne(w2, w8) & Ne(w4, w6) & (upLeft | downLeft | upRight | downRight));
            if (edge::detail::NoLane(draw)) {
                // Nothing redrawn: the countdown is spent, only the diagonals carry.
            } else if (!edge::detail::EveryLane(draw)) {
                for (int32_t k = x; k < x + L; ++k) Step<N>(c, r, width, walk, k);
                continue;
            } else {
                std::memcpy(c.right + i, &w6, sizeof w6);
                std::memcpy(c.above + i, &w2, sizeof w2);
                std::memcpy(c.below + i, &w8, sizeof w8);
                std::memcpy(c.left + i, &w4, sizeof w4);
                DrawGroup<N>(r, x, w2, w4, w5, w6, w8);
                // Each block redrawn counts down; only a change in the last
                // two right neighbours reaches past the group.
                walk.counter = lane(rightChanged, L - 1) ? 2 : lane(rightChanged, L - 2) ? 1 : 0;
            }
            walk.upLeftChanged = lane(upChanged, L - 1);
            walk.downLeftChanged = lane(downChanged, L - 1);
        }
        for (; x < width; ++x) Step<N>(c, r, width, walk, x);
    }
}

}  // inline namespace TOVRIN_CLASSIC_FORM
}  // namespace tovrin::smoothing
