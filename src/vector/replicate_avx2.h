// The replicating loop of the AVX2 forms: 32-byte steps of sixteen pixels,
// two of the 16-byte form's groups at a time, with the same cache entries,
// the same compare unit and the same destination pixels written. Included
// only by files compiled for AVX2; everything here is local to the file that
// includes it, so no code built for AVX2 is shared with the other forms.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tovrin {
namespace {

inline const uint16_t* SourceRow(const uint16_t* base, int32_t rowBytes, int32_t row) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(base) + intptr_t{row} * rowBytes);
}

inline uint16_t* DestRow(uint16_t* base, int32_t rowBytes, int32_t row) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(base) + intptr_t{row} * rowBytes);
}

inline __m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store32(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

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
// Control bytes and dwords, in types of this file's own.
struct DwordControl {
    int32_t at[8];
};
struct ByteControl {
    int8_t at[32];
};

template <int N, int K>
struct Replication {
    static constexpr int Base(int half) { return (16 * K + 8 * half) / N / 2; }
    static constexpr DwordControl Dwords() {
        DwordControl d{};
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 4; ++i) d.at[4 * half + i] = Base(half) + i < 7 ? Base(half) + i : 7;
        return d;
    }
    static constexpr ByteControl Bytes() {
        ByteControl b{};
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < 8; ++j) {
                const int lane = (16 * K + 8 * half + j) / N;
                const int at = 2 * (lane - 2 * Base(half));
                b.at[16 * half + 2 * j] = static_cast<int8_t>(at);
                b.at[16 * half + 2 * j + 1] = static_cast<int8_t>(at + 1);
            }
        return b;
    }
    alignas(32) static constexpr DwordControl kDwords = Dwords();
    alignas(32) static constexpr ByteControl kBytes = Bytes();
    static_assert((16 * K + 15) / N - 2 * Base(1) < 8 && (16 * K + 7) / N - 2 * Base(0) < 8);
};

template <int N, int K>
__m256i ReplicatedVector(__m256i v) {
    using R = Replication<N, K>;
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, Load32(R::kDwords.at)), Load32(R::kBytes.at));
}

template <int N, size_t... K>
void Replicate(__m256i v, __m256i (&out)[N], std::index_sequence<K...>) {
    ((out[K] = ReplicatedVector<N, K>(v)), ...);
}

// What destination row N * r + i of a group holds: its bright pixels, their
// darkened shade, or nothing. `Rows` says which (Kind(N * r + i)), makes the
// bright pixels from the replicated ones (Bright) and darkens them (Dark).
enum class RowKind { Bright, Dark, None };

// Every destination row bright: "Plain".
struct AllBright {
    static RowKind Kind(int32_t) { return RowKind::Bright; }
    static __m256i Bright(__m256i v) { return v; }
    static __m256i Dark(__m256i v) { return v; }
};

// The RGB555 halving on sixteen lanes: each channel loses its lowest bit
// before the shift, so no bit crosses into the channel below.
inline __m256i Rgb555_Half16(__m256i v) {
    return _mm256_srli_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x7BDE)), 1);
}
inline __m256i Rgb555_Quarter16(__m256i v) { return Rgb555_Half16(Rgb555_Half16(v)); }
inline __m256i Rgb555_ThreeQuarters16(__m256i v) {
    const __m256i half = Rgb555_Half16(v);
    return _mm256_add_epi16(half, Rgb555_Half16(half));
}

// Source row r's groups, two a step, in the 16-byte form's cache entries
// (16 bytes per group of eight, rows of groups back to back): a changed pair
// of groups is stored and drawn in 32-byte vectors; where only one of the two
// changed, only its cache entry and its 8N destination pixels are written.
template <int N, typename Rows>
void ReplicatedRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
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
            alignas(32) uint16_t dark[16 * N];
            for (int k = 0; k < N; ++k) Store32(dark + 16 * k, Rows::Dark(vectors[k]));
            const int32_t part = group - firstGroup;
            for (int i = 0; i < N; ++i) {
                const RowKind kind = Rows::Kind(N * r + i);
                if (kind == RowKind::None) continue;
                std::memcpy(DestRow(out, dstRowBytes, i) + kGroupPixels * group,
                            (kind == RowKind::Bright ? wide : dark) + kGroupPixels * part, 2 * kGroupPixels);
            }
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
            for (int k = 0; k < N; ++k) vectors[k] = Rows::Bright(vectors[k]);
            const bool firstSame = (same & 0xFFFFu) == 0xFFFFu, secondSame = (same >> 16) == 0xFFFFu;
            if (!firstSame && !secondSame) {
                Store32(entries + 32 * s, pixels);
                __m256i dark[N];
                for (int k = 0; k < N; ++k) dark[k] = Rows::Dark(vectors[k]);
                for (int i = 0; i < N; ++i) {
                    const RowKind kind = Rows::Kind(N * r + i);
                    if (kind == RowKind::None) continue;
                    uint16_t* at = DestRow(out, dstRowBytes, i) + 2 * kGroupPixels * s;
                    for (int k = 0; k < N; ++k) Store32(at + 16 * k, kind == RowKind::Bright ? vectors[k] : dark[k]);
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
                for (int k = 0; k < N; ++k) vectors[k] = Rows::Bright(vectors[k]);
                drawPart(vectors, g, g);
            }
        }
    }
}

}  // namespace
}  // namespace tovrin
