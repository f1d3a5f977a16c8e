// The forms with AVX2, sixteen pixels a step: the scan of a destination row,
// the copy out, the wide formats in. Compiled with -mavx2 on x86-64 only;
// chosen at run time where the processor has it.
#include "host/convert.h"
#include "host/scan.h"
#include "host/scan_kernel.h"

#include <immintrin.h>

namespace tovrin::host {
namespace {

// Eight XRGB8888 pixels to RGB555 in 32-bit lanes. Blue and red sit in the
// two 16-bit halves of (p & 0x00FF00FF), green (and the unused byte) in
// those of p >> 8: each becomes x = v * 249 + 1014, whose top five bits are
// (v * 31 + 127) / 255 for every byte. A multiply-high by a power of two
// per lane then shifts each to its own place (blue x >> 11, red x >> 1,
// green x >> 6, the unused byte to nothing), and a multiply-add of the two
// halves sums them into the pixel: multiplies, which leave the ports that
// shift free.
inline __m256i Xrgb8888To555(__m256i p) {
    __m256i scale = _mm256_set1_epi16(249);
    // Hidden from the compiler, which would otherwise turn the multiply
    // back into the shifts and adds it replaces.
    asm("" : "+x"(scale));
    const __m256i round = _mm256_set1_epi16(1014);
    const __m256i br = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)), scale), round);
    const __m256i gx = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), scale), round);
    const __m256i blueRed = _mm256_and_si256(_mm256_mulhi_epu16(br, _mm256_set1_epi32(int(0x80000020))),
                                             _mm256_set1_epi32(0x7C00001F));
    const __m256i green = _mm256_and_si256(_mm256_mulhi_epu16(gx, _mm256_set1_epi32(0x400)), _mm256_set1_epi32(0x3E0));
    return _mm256_madd_epi16(_mm256_add_epi16(blueRed, green), _mm256_set1_epi16(1));
}

// Sixteen XRGB8888 pixels as RGB555 in order. Every value fits in 15 bits,
// so the saturating pack is exact; it packs within 128-bit halves, which the
// permute puts in order.
inline __m256i Sixteen555(const uint8_t* in) {
    const __m256i lo = Xrgb8888To555(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
    const __m256i hi = Xrgb8888To555(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)));
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
}

uint16_t Fold(__m256i v) {
    __m128i x = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    x = _mm_or_si128(x, _mm_srli_si128(x, 8));
    x = _mm_or_si128(x, _mm_srli_si128(x, 4));
    x = _mm_or_si128(x, _mm_srli_si128(x, 2));
    return static_cast<uint16_t>(_mm_extract_epi16(x, 0));
}

}  // namespace

void ScanRow_Avx2(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out,
                  RowStat& stat) {
    ScanLanes<16>(colour, alpha, from, to, visible, out, stat);
}

uint16_t Xrgb8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555) {
    __m256i diff = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i now = Sixteen555(in + 4 * size_t(i));
        auto* out = reinterpret_cast<__m256i*>(rgb555 + i);
        diff = _mm256_or_si256(diff, _mm256_xor_si256(now, _mm256_loadu_si256(out)));
        _mm256_storeu_si256(out, now);
    }
    uint16_t folded = Fold(diff);
    if (i < count) folded |= Xrgb8888ToRgb555Row_Vector(in + 4 * size_t(i), count - i, rgb555 + i);
    return folded;
}

bool Xrgb8888ToRgb555RowChanges_Avx2(const uint8_t* in, int count, uint16_t* rgb555, int* first, int* last) {
    int from = -1, to = -1;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i now = Sixteen555(in + 4 * size_t(i));
        auto* out = reinterpret_cast<__m256i*>(rgb555 + i);
        const __m256i old = _mm256_loadu_si256(out);
        // A bit per byte that differs, two per pixel.
        const unsigned differ = ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(now, old)));
        if (differ == 0) continue;
        if (from < 0) from = i + __builtin_ctz(differ) / 2;
        to = i + (31 - __builtin_clz(differ)) / 2;
        _mm256_storeu_si256(out, now);
    }
    for (; i < count; ++i) {
        // The last few one at a time.
        uint16_t now = 0;
        Xrgb8888ToRgb555Row_C(in + 4 * size_t(i), 1, &now);
        if (now == rgb555[i]) continue;
        if (from < 0) from = i;
        to = i;
        rgb555[i] = now;
    }
    if (from < 0) return false;
    *first = from;
    *last = to;
    return true;
}

uint16_t Rgba8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha) {
    return WideIn<16>(in, count, rgb555, alpha, 0, 8, 16);
}

void CopyColumns_Avx2(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    CopyLanes<16>(colour, alpha, from, to, out);
}

}  // namespace tovrin::host
