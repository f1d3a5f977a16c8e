// The rule lanes at work: a block's sub-pixels computed together, one 16-bit
// lane each, from the lanes of its pattern byte. Included by each form built
// for AVX2 or wider, with TOVRIN_HQ_FORM defined first, so that the code
// lands in that form's own namespace.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "hq/hq.h"
#include "hq/rule_switch.h"

namespace tovrin {

// The rule lanes of every pattern byte, generated from the rule tables;
// defined once, in the AVX2 form's file.
extern const HqLanes kHq2xLanes[256];
extern const HqLanes kHq3xLanes[256];
extern const HqLanes kHq4xLanes[256];

inline namespace TOVRIN_HQ_FORM {

inline __m256i Load(const uint16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

// One channel of every lane: the picked neighbours and w5, weighted in
// sixteenths and rounded down.
inline __m256i Channel(__m256i neighbours, __m256i centre, __m256i first, __m256i second, __m256i k1, __m256i k2,
                       __m256i k5) {
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(neighbours, first), k1),
                         _mm256_mullo_epi16(_mm256_shuffle_epi8(neighbours, second), k2)),
        _mm256_mullo_epi16(centre, k5));
    return _mm256_srli_epi16(sum, 4);
}

// The lanes cost the same whatever the pattern; the switch costs little
// where its jump goes where it went before, and much where it does not. A
// block whose pattern byte is the last block's, as along the edges of pixel
// art, goes through the switch, whose jump is then the one just taken; any
// other through the lanes. Busy pictures seldom repeat a pattern.
template <int kScale, const HqLanes* kTable>
struct LaneRules {
    unsigned last = 256;
    void Block(const HqWindow& n, uint16_t* const* d) {
        const unsigned pattern = n.pattern & 0xFFu;
        if (pattern == last) {
            HqRuleSwitch<kScale>::Block(n, d);
            return;
        }
        last = pattern;
        Lanes(kTable[pattern], n, d);
    }

    static void Lanes(const HqLanes& t, const HqWindow& n, uint16_t* const* d) {
        // Each lane's rule: the other side of a conditional where its pair
        // is similar (and for unconditional lanes, whose sides are equal).
        const __m256i similar = _mm256_cmpeq_epi16(
            _mm256_and_si256(Load(t.select), _mm256_set1_epi16(static_cast<int16_t>(n.pairs))),
            _mm256_setzero_si256());
        const __m256i first = _mm256_blendv_epi8(Load(t.first[0]), Load(t.first[1]), similar);
        const __m256i second = _mm256_blendv_epi8(Load(t.second[0]), Load(t.second[1]), similar);
        const __m256i weights = _mm256_blendv_epi8(Load(t.weights[0]), Load(t.weights[1]), similar);
        const __m256i byte = _mm256_set1_epi16(0xFF);
        const __m256i k1 = _mm256_and_si256(weights, byte), k2 = _mm256_srli_epi16(weights, 8);
        const __m256i k5 = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(16), k1), k2);

        // The eight other neighbours in both halves, one channel at a time.
        const __m256i others = _mm256_broadcastsi128_si256(
            _mm_setr_epi16(static_cast<int16_t>(n.w[1]), static_cast<int16_t>(n.w[2]), static_cast<int16_t>(n.w[3]),
                           static_cast<int16_t>(n.w[4]), static_cast<int16_t>(n.w[6]), static_cast<int16_t>(n.w[7]),
                           static_cast<int16_t>(n.w[8]), static_cast<int16_t>(n.w[9])));
        const __m256i five = _mm256_set1_epi16(0x1F);
        const int c = n.w[5];
        const __m256i red = Channel(_mm256_and_si256(_mm256_srli_epi16(others, 10), five),
                                    _mm256_set1_epi16(static_cast<int16_t>((c >> 10) & 0x1F)), first, second, k1, k2, k5);
        const __m256i green = Channel(_mm256_and_si256(_mm256_srli_epi16(others, 5), five),
                                      _mm256_set1_epi16(static_cast<int16_t>((c >> 5) & 0x1F)), first, second, k1, k2, k5);
        const __m256i blue = Channel(_mm256_and_si256(others, five), _mm256_set1_epi16(static_cast<int16_t>(c & 0x1F)),
                                     first, second, k1, k2, k5);
        __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, 10), _mm256_slli_epi16(green, 5)), blue);
        // Blends drop bit 15; the copy of w5 keeps it.
        px = _mm256_or_si256(px, _mm256_and_si256(_mm256_cmpeq_epi16(k5, _mm256_set1_epi16(16)),
                                                  _mm256_set1_epi16(static_cast<int16_t>(c & 0x8000))));

        const __m128i top = _mm256_castsi256_si128(px), bottom = _mm256_extracti128_si256(px, 1);
        if constexpr (kScale == 4) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d[0]), top);
            _mm_storeh_pd(reinterpret_cast<double*>(d[1]), _mm_castsi128_pd(top));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d[2]), bottom);
            _mm_storeh_pd(reinterpret_cast<double*>(d[3]), _mm_castsi128_pd(bottom));
        } else if constexpr (kScale == 3) {
            const uint32_t pairs[3] = {static_cast<uint32_t>(_mm_cvtsi128_si32(top)),
                                       static_cast<uint32_t>(_mm_extract_epi32(top, 2)),
                                       static_cast<uint32_t>(_mm_cvtsi128_si32(bottom))};
            const uint16_t thirds[3] = {static_cast<uint16_t>(_mm_extract_epi16(top, 2)),
                                        static_cast<uint16_t>(_mm_extract_epi16(top, 6)),
                                        static_cast<uint16_t>(_mm_extract_epi16(bottom, 2))};
            for (int i = 0; i < 3; ++i) {
                std::memcpy(d[i], &pairs[i], 4);
                d[i][2] = thirds[i];
            }
        } else {
            const uint32_t rows[2] = {static_cast<uint32_t>(_mm_cvtsi128_si32(top)),
                                      static_cast<uint32_t>(_mm_extract_epi32(top, 2))};
            std::memcpy(d[0], &rows[0], 4);
            std::memcpy(d[1], &rows[1], 4);
        }
    }
};

}  // inline namespace TOVRIN_HQ_FORM
}  // namespace tovrin
