// "Plain" with AVX2: 32-byte steps of sixteen pixels with the same cache,
// compare unit and written pixels as the 16-byte and reference forms.
// Compiled for AVX2 on x86-64 only; chosen at load where the processor has it.
#include "frame/forms.h"
#include "vector/replicate_avx2.h"

namespace tovrin {
namespace {

// The blocks of the pairs of one step that differ from the cache (bit k of
// `same` clear), pair by pair. Kept out of the loop a full redraw runs.
[[gnu::noinline]] void DrawChangedPairs(__m256i first, __m256i second, uint32_t same, uint16_t* at0, uint16_t* at1) {
    alignas(32) uint16_t blocks[32];
    Store32(blocks, first);
    Store32(blocks + 16, second);
    for (int k = 0; k < 8; ++k) {
        if ((same >> k) & 1) continue;
        std::memcpy(at0 + 4 * k, blocks + 4 * k, 8);
        std::memcpy(at1 + 4 * k, blocks + 4 * k, 8);
    }
}

}  // namespace

// Sixteen pixels (eight pairs) a step; a step whose eight pairs all differ
// is drawn with 32-byte stores, otherwise pair by pair. Pairs after the last
// whole step go to the 16-byte form.
void Plain2xRow_Avx2(const uint16_t* row, uint8_t* cached, uint16_t* out0, uint16_t* out1, int32_t pairs) {
    constexpr int32_t kPairsPerStep = 8;
    const int32_t steps = pairs / kPairsPerStep;
    for (int32_t s = 0; s < steps;) {
        const __m256i pixels = Load32(row + 16 * s);
        uint8_t* entry = cached + 32 * s;
        const __m256i old = Load32(entry);
        const uint32_t same = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(pixels, old))));
        if (same == 0xFFu) {
            ++s;
            while (s + kSkip <= steps && StepsUnchanged<kSkip>(row + 16 * s, cached + 32 * s)) s += kSkip;
            continue;
        }
        Store32(entry, pixels);
        // Quads 0, 2, 1, 3 so that each 16-byte half doubles into place.
        const __m256i spread = _mm256_permute4x64_epi64(pixels, 0xD8);
        const __m256i first = _mm256_unpacklo_epi16(spread, spread);
        const __m256i second = _mm256_unpackhi_epi16(spread, spread);
        uint16_t* at0 = out0 + 32 * s;
        uint16_t* at1 = out1 + 32 * s;
        if (same == 0) [[likely]] {
            Store32(at0, first);
            Store32(at0 + 16, second);
            Store32(at1, first);
            Store32(at1 + 16, second);
        } else {
            DrawChangedPairs(first, second, same, at0, at1);
        }
        ++s;
    }
    const int32_t done = kPairsPerStep * steps;
    if (done < pairs) Plain2xRow_Vector(row + 2 * done, cached + 4 * done, out0 + 4 * done, out1 + 4 * done, pairs - done);
}

void Plain3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    ReplicatedRows<3, AllBright>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    ReplicatedRows<4, AllBright>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain5xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    ReplicatedRows<5, AllBright>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
