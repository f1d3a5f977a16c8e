// Vector "Plain": pixel replication eight pixels at a time. Each output
// vector is one permute of the group's source vector.
#include <cstring>

#include "frame/forms.h"
#include "frame/routines.h"
#include "vector/groups.h"

namespace tovrin {
namespace {

template <int N>
void PlainVector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                 int32_t dstRowBytes, int32_t width, int32_t height) {
    vec::DrawChangedGroups<N>(src, srcRowBytes, cache, dst, dstRowBytes, width, height,
                              [dstRowBytes](int32_t, uint16_t* out, const vec::Replicated<N>& vectors) {
                                  for (int i = 0; i < N; ++i) vec::StoreVectors(RowAt(out, dstRowBytes, i), vectors);
                              });
}

}  // namespace

// A straight copy of the whole groups; the cache is not used.
TOVRIN_ROUTINE(Plain_1x_Vector) {
    (void)cache;
    const int32_t groups = vec::GroupsPerRow(width);
    for (int32_t r = 0; r < height; ++r)
        vec::MapGroups<8>(RowAt(src, srcRowBytes, r), RowAt(dst, dstRowBytes, r), groups,
                          [](vec::Lanes v) { return v; });
}

// 3x to 5x: the 16-byte loops here, or the AVX2 ones where chosen at load.
TOVRIN_ROUTINE(Plain_3x_Vector) { Chosen().plain3x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Plain_4x_Vector) { Chosen().plain4x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Plain_5x_Vector) { Chosen().plain5x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

void Plain3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    PlainVector<3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain4xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    PlainVector<4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain5xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    PlainVector<5>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

namespace {

// The blocks of the pairs of one group that differ from the cache: the
// group's doubled pixels from `blocks`, pair by pair. Kept out of the loop a
// full redraw runs.
[[gnu::noinline]] void DrawChangedPairs(const uint16_t* blocks, const uint32_t* same, uint16_t* at0, uint16_t* at1) {
    for (int k = 0; k < 4; ++k) {
        if (same[k] != 0) continue;
        std::memcpy(at0 + 4 * k, blocks + 4 * k, 8);
        std::memcpy(at1 + 4 * k, blocks + 4 * k, 8);
    }
}

}  // namespace

// "Plain" 2x, eight pixels (four pairs) a step, in the reference form's cache
// layout (the source's own stride) and with its compare unit, the pair: an
// unchanged group of four pairs costs one test, a changed one is stored whole
// (equal pairs keep their bytes) and drawn whole when all four pairs differ,
// pair by pair otherwise, so exactly the reference form's blocks are written.
void Plain2xRow_Vector(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs) {
    using Pairs = uint32_t __attribute__((vector_size(16)));
    using Halves = uint64_t __attribute__((vector_size(16)));
    constexpr int32_t kPairsPerGroup = 4;
    constexpr int32_t kSkip = 4;
    const int32_t groups = pairs / kPairsPerGroup;
    for (int32_t g = 0; g < groups;) {
        const vec::Lanes pixels = vec::Load(row + vec::kLaneCount * g);
        uint8_t* entry = cached + vec::kVectorBytes * g;
        // One compare per pair; its two halves tell both "all equal" and
        // "none equal".
        const Pairs same = reinterpret_cast<Pairs>(reinterpret_cast<Pairs>(pixels) ==
                                                   reinterpret_cast<Pairs>(vec::Load(entry)));
        const Halves halves = reinterpret_cast<Halves>(same);
        if ((halves[0] & halves[1]) == ~uint64_t{0}) {
            ++g;
            while (g + kSkip <= groups &&
                   vec::RunUnchanged<kSkip>(row + vec::kLaneCount * g, cached + vec::kVectorBytes * g))
                g += kSkip;
            continue;
        }
        vec::Store(entry, pixels);
        const vec::Lanes left = __builtin_shufflevector(pixels, pixels, 0, 0, 1, 1, 2, 2, 3, 3);
        const vec::Lanes right = __builtin_shufflevector(pixels, pixels, 4, 4, 5, 5, 6, 6, 7, 7);
        uint16_t* at0 = out0 + 2 * vec::kLaneCount * g;
        uint16_t* at1 = out1 + 2 * vec::kLaneCount * g;
        if ((halves[0] | halves[1]) == 0) [[likely]] {
            vec::Store(at0, left);
            vec::Store(at0 + vec::kLaneCount, right);
            vec::Store(at1, left);
            vec::Store(at1 + vec::kLaneCount, right);
        } else {
            uint16_t blocks[2 * vec::kLaneCount];
            uint32_t sameWords[kPairsPerGroup];
            vec::Store(blocks, left);
            vec::Store(blocks + vec::kLaneCount, right);
            std::memcpy(sameWords, &same, sizeof sameWords);
            DrawChangedPairs(blocks, sameWords, at0, at1);
        }
        ++g;
    }
    // The last two pairs of a width that is not a multiple of 8.
    const int32_t done = kPairsPerGroup * groups;
    if (done < pairs) Plain2xRow(row + 2 * done, cached + 4 * done, out0 + 4 * done, out1 + 4 * done, pairs - done);
}

}  // namespace tovrin
