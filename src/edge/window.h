// What the edge-directed filters share: the 4x4 window around each source
// pixel, the equality masks, the blends and the diagonal vote, the per-picture
// loop, and the two-pass 4x form.
//
// The rules are evaluated for a vector of neighbouring source pixels at once
// (eight, or sixteen with AVX2), each
// pixel in one 16-bit lane, without branches: every case is computed and the
// one that holds is selected by masks. The rules branch on colour equality in
// ways no predictor can follow on detailed pictures, so selecting beats branching
// by a wide margin; lanes never mix, so each pixel's result is exactly its
// own rule's.
//
// Window positions outside the picture repeat the nearest picture pixel, so
// nothing outside the source rectangle is ever read. Rows are clamped once
// per source row; inside a row, groups whose window lies within the row load
// their window columns directly, and only the first and last groups gather
// theirs pixel by pixel with clamped columns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/memory.h"
#include "pixel/rgb555.h"

// The code below is built once per form: a form compiled for other
// instructions gets names of its own, so that no copy of an inline function
// built for those instructions can stand in for another form's.
#ifndef TOVRIN_EDGE_FORM
#define TOVRIN_EDGE_FORM plain_form
#endif

namespace tovrin::edge {
inline namespace TOVRIN_EDGE_FORM {

// The rules run on vectors of 16-bit lanes: eight in the 16-byte vectors
// every 64-bit x86 and ARM processor has, sixteen with AVX2 (a form of its
// own, chosen at load). Every helper below is written once for both widths.
template <int Lanes>
struct LanesOf {
    // Pixels, or equality masks (all ones where true).
    typedef uint16_t Px __attribute__((vector_size(2 * Lanes)));
    typedef int16_t Count __attribute__((vector_size(2 * Lanes)));
};

inline constexpr int kLanes = 8;
using Px = LanesOf<kLanes>::Px;
// The sixteen lanes of the forms built for AVX2 and wider.
using Px16 = LanesOf<16>::Px;

// The lane count of a pixel vector.
template <typename V>
inline constexpr int kLanesIn = static_cast<int>(sizeof(V) / sizeof(uint16_t));

template <typename V>
inline V Eq(V a, V b) { return reinterpret_cast<V>(a == b); }
template <typename V>
inline V Ne(V a, V b) { return ~Eq(a, b); }
// a where the mask is set, b elsewhere.
template <typename V>
inline V Select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }

// `Rgb555_Average` lane by lane: equal pixels come back unchanged.
template <typename V>
inline V Avg(V a, V b) {
    const V mean = ((a & kHalfMask) >> 1) + ((b & kHalfMask) >> 1) + (a & b & kLowBitMask);
    return Select(Eq(a, b), a, mean);
}

// `Rgb555_Average4` lane by lane.
template <typename V>
inline V Avg4(V a, V b, V c, V d) {
    constexpr uint16_t hi = kHighThreeMask, lo = kLowTwoMask;
    const V high = ((a & hi) >> 2) + ((b & hi) >> 2) + ((c & hi) >> 2) + ((d & hi) >> 2);
    const V low = (((a & lo) + (b & lo) + (c & lo) + (d & lo)) >> 2) & lo;
    return high + low;
}

// Columns x-1..x+2, rows y-1..y+2, lettered in reading order; F is the
// current pixel and F, G, J, K the centre block.
template <typename V>
struct Window {
    V A, B, C, D;
    V E, F, G, H;
    V I, J, K, L;
    V M, N, O, P;
};

// The four destination pixels of each source pixel.
template <typename V>
struct Block2x2 {
    V tl, tr, bl, br;
};

// The vote between the centre block's two diagonals, over the probe pairs
// (E, B), (C, H), (I, N) and (L, O): a pair scores +1 when both probes show
// F and -1 when both show G. Returns the masks of a positive and of a
// negative total. Only meaningful where F != G.
template <typename V>
struct Vote {
    V positive, negative;
};

template <typename V>
inline Vote<V> VoteOf(const Window<V>& w) {
    using Count = typename LanesOf<kLanesIn<V>>::Count;
    auto score = [&](V a, V b) {
        // Masks are -1 where true: both-G minus both-F is the pair's score.
        return reinterpret_cast<Count>(Eq(a, w.G) & Eq(b, w.G)) - reinterpret_cast<Count>(Eq(a, w.F) & Eq(b, w.F));
    };
    const Count total = score(w.E, w.B) + score(w.C, w.H) + score(w.I, w.N) + score(w.L, w.O);
    return Vote<V>{reinterpret_cast<V>(total > 0), reinterpret_cast<V>(total < 0)};
}

// Which diagonals of the centre block are lines: the main one F-K, the
// anti-diagonal G-J, or both in two different colours. At most one holds; a
// centre block of one colour is none of them.
template <typename V>
struct Diagonals {
    V main, anti, crossed;
};

template <typename V>
inline Diagonals<V> DiagonalsOf(const Window<V>& w) {
    const V fk = Eq(w.F, w.K), gj = Eq(w.G, w.J);
    return Diagonals<V>{fk & ~gj, gj & ~fk, fk & gj & Ne(w.F, w.G)};
}

// The value for the case that holds.
template <typename V>
inline V ByCase(const Diagonals<V>& d, V onMain, V onAnti, V onCrossed, V otherwise) {
    return Select(d.main, onMain, Select(d.anti, onAnti, Select(d.crossed, onCrossed, otherwise)));
}

namespace detail {

// Whether every lane of a mask is set, and whether none is.
template <typename V>
inline bool EveryLane(V mask) {
    uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &mask, sizeof words);
    uint64_t all = ~uint64_t{0};
    for (const uint64_t word : words) all &= word;
    return all == ~uint64_t{0};
}
template <typename V>
inline bool NoLane(V mask) {
    uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &mask, sizeof words);
    uint64_t any = 0;
    for (const uint64_t word : words) any |= word;
    return any == 0;
}

// True when each of the centre blocks is one colour with bit 15 clear.
// Every rule turns such a block into four pixels of its colour; flat areas
// are common in real pictures, so they skip the rules.
template <typename V>
inline bool AllFlat(const Window<V>& w) {
    return EveryLane(Eq(w.F, w.G) & Eq(w.F, w.J) & Eq(w.F, w.K) & Eq(w.F & 0x8000, V{}));
}

template <typename V>
inline V LoadPx(const uint16_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Lane j of the left half of the interleaving of left and right pixels
// (Half 0) or of its right half (Half 1).
template <int Lanes, int Half, size_t... J>
inline typename LanesOf<Lanes>::Px Interleave(typename LanesOf<Lanes>::Px left, typename LanesOf<Lanes>::Px right,
                                              std::index_sequence<J...>) {
    return __builtin_shufflevector(left, right, (J % 2 ? Lanes : 0) + Half * Lanes / 2 + J / 2 ...);
}

// Vector j of the run of N vectors' lanes laid out block by block: lane i of
// vector k is pixel N * i + k of the run. Lanes are picked from two vectors
// at a time: v0 and v1 first, then v2 (and v3) into the lanes left.
template <int N, int J, typename V, size_t... M>
inline V RunVector(const V (&v)[N], std::index_sequence<M...>) {
    static_assert(N >= 2 && N <= 4);
    constexpr int L = kLanesIn<V>;
    constexpr auto block = [](int m) { return (L * J + m) / N; };
    constexpr auto pixel = [](int m) { return (L * J + m) % N; };
    const V first = __builtin_shufflevector(v[0], v[1], (pixel(M) == 1 ? L + block(M) : block(M))...);
    if constexpr (N == 2) {
        return first;
    } else if constexpr (N == 3) {
        return __builtin_shufflevector(first, v[2], (pixel(M) == 2 ? L + block(M) : int(M))...);
    } else {
        const V second = __builtin_shufflevector(v[2], v[3], (pixel(M) == 3 ? L + block(M) : block(M))...);
        return __builtin_shufflevector(first, second, (pixel(M) >= 2 ? L + int(M) : int(M))...);
    }
}

template <int N, typename V, size_t... J>
inline void PutRun(uint16_t* out, const V (&v)[N], std::index_sequence<J...>) {
    const V run[N] = {RunVector<N, J>(v, std::make_index_sequence<kLanesIn<V>>{})...};
    std::memcpy(out, run, sizeof run);
}

// The N vectors' lanes stored block by block from `out`: the output row of
// N-pixel blocks drawn one a lane (used by the lanes of "Blur" and "Simple
// Smoothing" too).
template <int N, typename V>
inline void PutRun(uint16_t* out, const V (&v)[N]) {
    PutRun<N>(out, v, std::make_index_sequence<N>{});
}

// Interleaves left and right pixels into the 2 * Lanes pixels of one output
// row and stores the first 2 * count of them.
template <typename V>
inline void StoreRow(uint16_t* out, V left, V right, int count) {
    constexpr int L = kLanesIn<V>;
    const V lo = Interleave<L, 0>(left, right, std::make_index_sequence<L>{});
    const V hi = Interleave<L, 1>(left, right, std::make_index_sequence<L>{});
    if (count == L) {
        std::memcpy(out, &lo, sizeof lo);
        std::memcpy(out + L, &hi, sizeof hi);
        return;
    }
    uint16_t pixels[2 * L];
    std::memcpy(pixels, &lo, sizeof lo);
    std::memcpy(pixels + L, &hi, sizeof hi);
    std::memcpy(out, pixels, 4 * static_cast<size_t>(count));
}

}  // namespace detail

// Doubles the picture with `rule` deciding each 2x2 output block. Only the
// width x height source rectangle is read; strides need only be even (source)
// and a multiple of 4 (destination).
template <typename V, Block2x2<V> (*Rule)(const Window<V>&)>
inline void Scale2x(const uint16_t* src, int32_t srcRowBytes, uint16_t* dst, int32_t dstRowBytes, int32_t width,
                    int32_t height) {
    if (width <= 0 || height <= 0) return;
    constexpr int kLanes = kLanesIn<V>;
    const int32_t last = width - 1;
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* rows[4] = {
            RowAt(src, srcRowBytes, std::max(y - 1, 0)),
            RowAt(src, srcRowBytes, y),
            RowAt(src, srcRowBytes, std::min(y + 1, height - 1)),
            RowAt(src, srcRowBytes, std::min(y + 2, height - 1)),
        };
        uint16_t* out0 = RowAt(dst, dstRowBytes, 2 * y);
        uint16_t* out1 = RowAt(dst, dstRowBytes, 2 * y + 1);

        auto direct = [&](int32_t x) {
            V v[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) v[4 * r + c] = detail::LoadPx<V>(rows[r] + x - 1 + c);
            return Window<V>{v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],
                          v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
        };
        auto gathered = [&](int32_t x) {
            uint16_t g[16][kLanes];
            for (int i = 0; i < kLanes; ++i)
                for (int c = 0; c < 4; ++c) {
                    const int32_t column = std::clamp(x + i - 1 + c, 0, last);
                    for (int r = 0; r < 4; ++r) g[4 * r + c][i] = rows[r][column];
                }
            V v[16];
            for (int k = 0; k < 16; ++k) v[k] = detail::LoadPx<V>(g[k]);
            return Window<V>{v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],
                          v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
        };

        // The first group reaches column -1; groups up to here stay inside.
        const int32_t lastDirect = width - (kLanes + 2);
        for (int32_t x = 0; x < width; x += kLanes) {
            const bool inside = x > 0 && x <= lastDirect;
            const Window<V> w = inside ? direct(x) : gathered(x);
            const int count = std::min(kLanes, width - x);
            if (inside && detail::AllFlat(w)) {
                detail::StoreRow(out0 + 2 * x, w.F, w.F, count);
                detail::StoreRow(out1 + 2 * x, w.F, w.F, count);
                continue;
            }
            const Block2x2<V> b = Rule(w);
            detail::StoreRow(out0 + 2 * x, b.tl, b.tr, count);
            detail::StoreRow(out1 + 2 * x, b.bl, b.br, count);
        }
    }
}

// The 4x form: the 2x routine twice, through the intermediate picture at the
// start of the cache (2 * height rows, 4 * width + 8 bytes apart). The 2x
// routine reads only inside the picture it is given, so the 8 bytes at the
// end of each intermediate row and the cache beyond the picture are neither
// read nor written.
template <void (*Pass)(const uint16_t*, int32_t, void*, uint16_t*, int32_t, int32_t, int32_t)>
inline void Scale4x(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                    int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    const int32_t midRowBytes = 4 * width + 8;
    auto* mid = static_cast<uint16_t*>(cache);
    Pass(src, srcRowBytes, nullptr, mid, midRowBytes, width, height);
    Pass(mid, midRowBytes, nullptr, dst, dstRowBytes, 2 * width, 2 * height);
}

}  // inline namespace TOVRIN_EDGE_FORM
}  // namespace tovrin::edge
