// "Plain" with AVX2: 32-byte steps of sixteen pixels, two of the 16-byte
// form's groups at a time, with the same cache entries, the same compare unit
// and the same destination pixels written. Compiled for AVX2 on x86-64 only;
// chosen at load where the processor has it. Helpers are kept local to this
// file so no code built for AVX2 is shared with the other forms.
#include <immintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "frame/forms.h"

namespace tovrin {
namespace {

const uint16_t* SourceRow(const uint16_t* base, int32_t rowBytes, int32_t row) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(base) + intptr_t{row} * rowBytes);
}

uint16_t* DestRow(uint16_t* base, int32_t rowBytes, int32_t row) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(base) + intptr_t{row} * rowBytes);
}

__m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void Store32(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Whether `Steps` steps of 32 bytes from a equal those from b.
template <int Steps>
bool StepsUnchanged(const void* a, const void* b) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    __m256i difference = _mm256_xor_si256(Load32(x), Load32(y));
    for (int i = 1; i < Steps; ++i) difference = _mm256_or_si256(difference, _mm256_xor_si256(Load32(x + 32 * i), Load32(y + 32 * i)));
    return _mm256_testz_si256(difference, difference) != 0;
}

// After an unchanged step, the following ones are skipped four at a time.
constexpr int32_t kSkip = 4;

// Output vector K of sixteen pixels magnified by N: lane j holds source lane
// (16K + j) div N. Each 16-byte half draws on at most four neighbouring
// source lanes, so one dword permute brings them into the half and one byte
// shuffle within the half places them.
template <int N, int K>
struct Replication {
    static constexpr int Base(int half) { return (16 * K + 8 * half) / N / 2; }
    static constexpr std::array<int32_t, 8> Dwords() {
        std::array<int32_t, 8> d{};
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 4; ++i) d[4 * half + i] = Base(half) + i < 7 ? Base(half) + i : 7;
        return d;
    }
    static constexpr std::array<int8_t, 32> Bytes() {
        std::array<int8_t, 32> b{};
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < 8; ++j) {
                const int lane = (16 * K + 8 * half + j) / N;
                const int at = 2 * (lane - 2 * Base(half));
                b[16 * half + 2 * j] = static_cast<int8_t>(at);
                b[16 * half + 2 * j + 1] = static_cast<int8_t>(at + 1);
            }
        return b;
    }
    alignas(32) static constexpr std::array<int32_t, 8> kDwords = Dwords();
    alignas(32) static constexpr std::array<int8_t, 32> kBytes = Bytes();
    static_assert((16 * K + 15) / N - 2 * Base(1) < 8 && (16 * K + 7) / N - 2 * Base(0) < 8);
};

template <int N, int K>
__m256i ReplicatedVector(__m256i v) {
    using R = Replication<N, K>;
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, Load32(R::kDwords.data())), Load32(R::kBytes.data()));
}

template <int N, size_t... K>
void Replicate(__m256i v, __m256i (&out)[N], std::index_sequence<K...>) {
    ((out[K] = ReplicatedVector<N, K>(v)), ...);
}

// Source row r's groups, two a step: a changed pair of groups is stored and
// drawn in 32-byte vectors; where only one of the two changed, only its
// cache entry and its 8N destination pixels are written.
template <int N>
void PlainRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
               int32_t width, int32_t height) {
    constexpr int32_t kGroupPixels = 8 * N;  // destination pixels of one group
    const int32_t groups = width / 8;
    const int32_t steps = groups / 2;
    for (int32_t r = 0; r < height; ++r) {
        const uint16_t* row = SourceRow(src, srcRowBytes, r);
        uint8_t* entries = static_cast<uint8_t*>(cache) + intptr_t{16} * groups * r;
        uint16_t* out = DestRow(dst, dstRowBytes, N * r);
        auto drawPart = [&](const __m256i (&vectors)[N], int32_t firstGroup, int32_t group) {
            alignas(32) uint16_t wide[16 * N];
            for (int k = 0; k < N; ++k) Store32(wide + 16 * k, vectors[k]);
            std::memcpy(entries + 16 * group, row + 8 * group, 16);
            const int32_t part = group - firstGroup;
            for (int i = 0; i < N; ++i)
                std::memcpy(DestRow(out, dstRowBytes, i) + kGroupPixels * group, wide + kGroupPixels * part,
                            2 * kGroupPixels);
        };
        for (int32_t s = 0; s < steps;) {
            const __m256i pixels = Load32(row + 16 * s);
            const uint32_t same = static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi16(pixels, Load32(entries + 32 * s))));
            if (same == 0xFFFFFFFFu) {
                ++s;
                while (s + kSkip <= steps && StepsUnchanged<kSkip>(row + 16 * s, entries + 32 * s)) s += kSkip;
                continue;
            }
            __m256i vectors[N];
            Replicate<N>(pixels, vectors, std::make_index_sequence<N>{});
            const bool firstSame = (same & 0xFFFFu) == 0xFFFFu, secondSame = (same >> 16) == 0xFFFFu;
            if (!firstSame && !secondSame) {
                Store32(entries + 32 * s, pixels);
                for (int i = 0; i < N; ++i) {
                    uint16_t* at = DestRow(out, dstRowBytes, i) + 2 * kGroupPixels * s;
                    for (int k = 0; k < N; ++k) Store32(at + 16 * k, vectors[k]);
                }
            } else {
                drawPart(vectors, 2 * s, firstSame ? 2 * s + 1 : 2 * s);
            }
            ++s;
        }
        // An odd group count leaves one group, drawn from the low half.
        if (groups % 2 != 0) {
            const int32_t g = groups - 1;
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * g));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 16 * g));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(pixels, old)) != 0xFFFF) {
                __m256i vectors[N];
                Replicate<N>(_mm256_zextsi128_si256(pixels), vectors, std::make_index_sequence<N>{});
                drawPart(vectors, g, g);
            }
        }
    }
}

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
    PlainRows<3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    PlainRows<4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Plain5xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    PlainRows<5>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
