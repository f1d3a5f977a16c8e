// The row functions written once for vectors of N pixels and compiled
// twice: with 8 lanes for every processor (scan.cpp) and with 16 for those
// with AVX2 (avx2.cpp). Each file includes it in a namespace
// of its own, so the two forms never mix.
//
// One pass per group of N pixels: the pixels whose mark is gone (in the
// colour or the alpha plane) are counted, marked again and, with an output,
// converted and stored there at once. Runs of groups written whole, the
// common case of a frame that changed a lot, take the shortest path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame/memory.h"
#include "host/convert.h"
#include "host/pixels.h"
#include "host/scan.h"

namespace {

template <int N>
struct Lanes {
    typedef uint16_t U16 __attribute__((vector_size(2 * N)));
    typedef uint32_t U32 __attribute__((vector_size(2 * N)));
};

template <int N>
using U16 = typename Lanes<N>::U16;
template <int N>
using U32 = typename Lanes<N>::U32;

template <int N>
inline U16<N> Splat(uint16_t v) {
    U16<N> r;
    for (int i = 0; i < N; ++i) r[i] = v;
    return r;
}

// Pixel k's bit 15 as bit 2k + 1.
template <int N>
inline uint32_t TopBits(U16<N> v) {
#if defined(__AVX2__)
    if constexpr (N == 16) return uint32_t(_mm256_movemask_epi8(reinterpret_cast<__m256i>(v))) & 0xAAAAAAAAu;
#endif
#if defined(__SSE2__)
    if constexpr (N == 8) return uint32_t(_mm_movemask_epi8(reinterpret_cast<__m128i>(v))) & 0xAAAAu;
#endif
    uint32_t bits = 0;
    for (int k = 0; k < N; ++k) bits |= uint32_t(v[k] >> 15) << (2 * k + 1);
    return bits;
}

// Whether no pixel of `v` has its mark: all were written.
template <int N>
inline bool NoMarks(U16<N> v) {
#if defined(__AVX2__)
    if constexpr (N == 16) {
        const __m256i m = _mm256_set1_epi16(short(tovrin::host::kMark));
        return _mm256_testz_si256(reinterpret_cast<__m256i>(v), m);
    }
#endif
#if defined(__SSE2__)
    if constexpr (N == 8) return (_mm_movemask_epi8(reinterpret_cast<__m128i>(v)) & 0xAAAA) == 0;
#endif
    return TopBits<N>(~v) == (N == 16 ? 0xAAAAAAAAu : 0xAAAAu);
}

template <int N>
inline U16<N> Widen5(U16<N> v5) {
    return (v5 << 3) | (v5 >> 2);
}

// Lanes 0 .. N/2 - 1 (or N/2 .. N - 1) of `a` and `b`, interleaved.
template <int N, size_t... I>
inline U16<N> Interleave(U16<N> a, U16<N> b, size_t half, std::index_sequence<I...>) {
    if (half == 0) return __builtin_shufflevector(a, b, ((I % 2) ? N + I / 2 : I / 2)...);
    return __builtin_shufflevector(a, b, ((I % 2) ? N + N / 2 + I / 2 : N / 2 + I / 2)...);
}

// Four bytes per pixel from their low and high 16-bit halves: N pixels.
template <int N>
inline void StorePairs(uint8_t* out, U16<N> low, U16<N> high) {
    tovrin::StoreAt(out, Interleave<N>(low, high, 0, std::make_index_sequence<N>()));
    tovrin::StoreAt(out + 2 * N, Interleave<N>(low, high, 1, std::make_index_sequence<N>()));
}

// N pixels out of RGB555 in `format`; the alpha of Rgba8888 from the plane
// (grey pixels or levels) or 255.
template <int N, tovrin::PixelFormat kFormat>
inline void Put(uint8_t* out, U16<N> c, const uint16_t* plane, bool grey) {
    using tovrin::PixelFormat;
    const U16<N> m = Splat<N>(31);
    if constexpr (kFormat == PixelFormat::Rgb555) {
        tovrin::StoreAt(out, c & Splat<N>(0x7FFF));
    } else if constexpr (kFormat == PixelFormat::Rgb565) {
        const U16<N> g5 = (c >> 5) & m;
        tovrin::StoreAt(out, (((c >> 10) & m) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (c & m));
    } else if constexpr (kFormat == PixelFormat::Xrgb8888) {
        StorePairs<N>(out, (Widen5<N>((c >> 5) & m) << 8) | Widen5<N>(c & m),
                      Splat<N>(0xFF00) | Widen5<N>((c >> 10) & m));
    } else {
        U16<N> a = Splat<N>(0xFF);
        if (plane) {
            const U16<N> q = tovrin::LoadAt<U16<N>>(plane);
            a = grey ? Widen5<N>((q >> 5) & m) : q & Splat<N>(0xFF);
        }
        // Memory order R, G, B, A: the little-endian halves G:R and A:B.
        StorePairs<N>(out, (Widen5<N>((c >> 5) & m) << 8) | Widen5<N>((c >> 10) & m), (a << 8) | Widen5<N>(c & m));
    }
}

template <tovrin::PixelFormat kFormat>
constexpr int kBytes = kFormat == tovrin::PixelFormat::Rgb555 || kFormat == tovrin::PixelFormat::Rgb565 ? 2 : 4;

// The pixels [from, to) the slow way, for the group the picture ends in.
template <tovrin::PixelFormat kFormat>
inline void PutTail(uint8_t* out, const uint16_t* c, const uint16_t* plane, bool grey, int count) {
    using namespace tovrin::host;
    using tovrin::PixelFormat;
    if constexpr (kFormat == PixelFormat::Rgb555) Rgb555ToRgb555Row_C(c, count, out);
    else if constexpr (kFormat == PixelFormat::Rgb565) Rgb555ToRgb565Row_C(c, count, out);
    else if constexpr (kFormat == PixelFormat::Xrgb8888) Rgb555ToXrgb8888Row_C(c, count, out);
    else Rgb555ToRgba8888Row_C(c, nullptr, plane, grey, count, out);
}

// kOut false: no output. The little-endian layouts of the wide formats are
// what the vector stores make; other byte orders take the reference forms.
template <int N, bool kAlpha, bool kOut, tovrin::PixelFormat kFormat>
void ScanKernel(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, uint8_t* out, bool grey,
                tovrin::host::RowStat& stat) {
    using tovrin::host::kMark;
    constexpr uint32_t kAll = N == 16 ? 0xAAAAAAAAu : 0xAAAAu;
    constexpr int kStep = kBytes<kFormat>;
    U16<N> counts{};
    uint32_t whole = 0;
    int firstX = -1, lastX = -1;
    uint32_t firstBits = 0, lastBits = 0;
    const U16<N> mark = Splat<N>(kMark);
    const int wholeEnd = visible / N * N;  // groups wholly within the picture
    int x = from;
    const int fastEnd = to < wholeEnd ? to : wholeEnd;
    while (x + N <= to) {
        // A run of groups written whole, within the picture: marked again,
        // copied out and counted with the least work.
        const int run = x;
        for (; x + N <= fastEnd; x += N) {
            const U16<N> c = tovrin::LoadAt<U16<N>>(colour + x);
            if constexpr (kAlpha) {
                const U16<N> a = tovrin::LoadAt<U16<N>>(alpha + x);
                if (!NoMarks<N>(c & a)) break;
                tovrin::StoreAt(alpha + x, a | mark);
            } else {
                if (!NoMarks<N>(c)) break;
            }
            tovrin::StoreAt(colour + x, c | mark);
            if constexpr (kOut) Put<N, kFormat>(out + size_t(x) * kStep, c, kAlpha ? alpha + x : nullptr, grey);
        }
        if (x > run) {
            whole += uint32_t(x - run);
            if (firstX < 0) {
                firstX = run;
                firstBits = kAll;
            }
            lastX = x - N;
            lastBits = kAll;
            if (x + N > to) break;
        }
        // One group the general way.
        const U16<N> c = tovrin::LoadAt<U16<N>>(colour + x);
        U16<N> gone = ~c, a{};
        if constexpr (kAlpha) {
            a = tovrin::LoadAt<U16<N>>(alpha + x);
            gone |= ~a;
        }
        uint32_t bits = TopBits<N>(gone);
        const int at = x;
        x += N;
        if (!bits) continue;
        tovrin::StoreAt(colour + at, c | mark);
        if constexpr (kAlpha) tovrin::StoreAt(alpha + at, a | mark);
        U16<N> ones = gone >> 15;
        if (at + N > visible) {
            // Padding columns past the picture are marked again, not
            // counted and not copied out.
            const int n = visible - at;
            bits &= n <= 0 ? 0u : (1u << (2 * n)) - 1;
            for (int k = n < 0 ? 0 : n; k < N; ++k) ones[k] = 0;
            if constexpr (kOut)
                if (n > 0) PutTail<kFormat>(out + size_t(at) * kStep, colour + at, kAlpha ? alpha + at : nullptr, grey,
                                            n);
        } else if constexpr (kOut) {
            Put<N, kFormat>(out + size_t(at) * kStep, c, kAlpha ? alpha + at : nullptr, grey);
        }
        if (!bits) continue;
        counts += ones;
        if (firstX < 0) {
            firstX = at;
            firstBits = bits;
        }
        lastX = at;
        lastBits = bits;
    }
    tovrin::host::RowStat part;
    part.written = whole;
    for (int k = 0; k < N; ++k) part.written += counts[k];
    if (firstX >= 0) {
        part.first = firstX + __builtin_ctz(firstBits) / 2;
        part.last = lastX + (31 - __builtin_clz(lastBits)) / 2;
    }
    if (x < to) {
        // A range that is not a whole number of N-pixel groups ends in 8.
        tovrin::host::RowStat tail;
        ScanKernel<8, kAlpha, kOut, kFormat>(colour, alpha, x, to, visible, out, grey, tail);
        part.written += tail.written;
        if (tail.last >= 0) {
            if (part.last < 0) part.first = tail.first;
            part.last = tail.last;
        }
    }
    stat.written += part.written;
    if (part.last < 0) return;
    if (stat.last < 0 || part.first < stat.first) stat.first = part.first;
    if (part.last > stat.last) stat.last = part.last;
}

// The kernel for an output format, or none.
template <int N, bool kAlpha>
void ScanWith(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const tovrin::host::OutRow* out,
              tovrin::host::RowStat& stat) {
    using tovrin::PixelFormat;
    constexpr bool kLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (!out) return ScanKernel<N, kAlpha, false, PixelFormat::Rgb555>(colour, alpha, from, to, visible, nullptr,
                                                                      false, stat);
    const bool grey = out->greyAlpha;
    switch (out->format) {
        case PixelFormat::Rgb555:
            return ScanKernel<N, kAlpha, true, PixelFormat::Rgb555>(colour, alpha, from, to, visible, out->pixels,
                                                                    grey, stat);
        case PixelFormat::Rgb565:
            return ScanKernel<N, kAlpha, true, PixelFormat::Rgb565>(colour, alpha, from, to, visible, out->pixels,
                                                                    grey, stat);
        case PixelFormat::Xrgb8888:
            if constexpr (kLittle)
                return ScanKernel<N, kAlpha, true, PixelFormat::Xrgb8888>(colour, alpha, from, to, visible,
                                                                          out->pixels, grey, stat);
            break;
        case PixelFormat::Rgba8888:
            if constexpr (kLittle)
                return ScanKernel<N, kAlpha, true, PixelFormat::Rgba8888>(colour, alpha, from, to, visible,
                                                                          out->pixels, grey, stat);
            break;
    }
    // Big-endian wide formats: scan, then convert the row the reference way.
    ScanKernel<N, kAlpha, false, PixelFormat::Rgb555>(colour, alpha, from, to, visible, nullptr, false, stat);
    tovrin::host::CopyRow(colour, alpha, visible, *out);
}

// Even 16-bit lanes of two vectors: the low halves of 2N 32-bit values.
template <int N, size_t... I>
inline U16<N> LowHalves(U16<N> a, U16<N> b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}

// Byte `shift / 8` of each of N 32-bit pixels, in 16-bit lanes.
template <int N>
inline U16<N> Channel(const uint8_t* pixels, int shift) {
    const U32<N> lo = tovrin::LoadAt<U32<N>>(pixels), hi = tovrin::LoadAt<U32<N>>(pixels + 2 * N);
    const U32<N> m = lo - lo + 0xFF;
    return LowHalves<N>(reinterpret_cast<U16<N>>((lo >> shift) & m), reinterpret_cast<U16<N>>((hi >> shift) & m),
                        std::make_index_sequence<N>());
}

// An 8-bit channel rounded to 5 bits, (v * 31 + 127) / 255, exactly.
template <int N>
inline U16<N> Narrow8(U16<N> v8) {
    return (v8 * 249 + 1014) >> 11;
}

// N pixels of 32 bits in (little-endian), RGB555 out over what was there;
// returns the OR of (new ^ old). `r`, `g`, `b` are the channels' shifts; the
// alpha bytes (shift 24) go to `alpha` when it is not null.
template <int N>
uint16_t WideIn(const uint8_t* in, int count, uint16_t* out, uint8_t* alpha, int r, int g, int b) {
    U16<N> diff{};
    int i = 0;
    for (; i + N <= count; i += N) {
        const uint8_t* p = in + 4 * size_t(i);
        const U16<N> now = (Narrow8<N>(Channel<N>(p, r)) << 10) | (Narrow8<N>(Channel<N>(p, g)) << 5) |
                           Narrow8<N>(Channel<N>(p, b));
        diff |= now ^ tovrin::LoadAt<U16<N>>(out + i);
        tovrin::StoreAt(out + i, now);
        if (alpha) {
            const U16<N> a = Channel<N>(p, 24);
            for (int k = 0; k < N; ++k) alpha[i + k] = static_cast<uint8_t>(a[k]);
        }
    }
    uint16_t folded = 0;
    for (int k = 0; k < N; ++k) folded |= diff[k];
    if (i < count) {
        // The rest eight at a time, then one by one.
        using namespace tovrin::host;
        if (alpha)
            folded |= Rgba8888ToRgb555Row_Vector(in + 4 * size_t(i), count - i, out + i, alpha + i);
        else
            folded |= Xrgb8888ToRgb555Row_Vector(in + 4 * size_t(i), count - i, out + i);
    }
    return folded;
}

// The columns [from, to) out, written or not.
template <int N, tovrin::PixelFormat kFormat>
void CopyKernel(const uint16_t* colour, const uint16_t* alpha, int from, int to, uint8_t* out, bool grey) {
    constexpr int kStep = kBytes<kFormat>;
    int x = from;
    for (; x + N <= to; x += N)
        Put<N, kFormat>(out + size_t(x) * kStep, tovrin::LoadAt<U16<N>>(colour + x), alpha ? alpha + x : nullptr, grey);
    if (x < to) PutTail<kFormat>(out + size_t(x) * kStep, colour + x, alpha ? alpha + x : nullptr, grey, to - x);
}

template <int N>
void CopyLanes(const uint16_t* colour, const uint16_t* alpha, int from, int to, const tovrin::host::OutRow& out) {
    using tovrin::PixelFormat;
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
        const size_t bpp = out.format == PixelFormat::Rgb555 || out.format == PixelFormat::Rgb565 ? 2 : 4;
        tovrin::host::FromRgb555Row(out.format, colour + from, nullptr, alpha ? alpha + from : nullptr,
                                    out.greyAlpha, to - from, out.pixels + size_t(from) * bpp);
        return;
    }
    switch (out.format) {
        case PixelFormat::Rgb555:
            return CopyKernel<N, PixelFormat::Rgb555>(colour, alpha, from, to, out.pixels, out.greyAlpha);
        case PixelFormat::Rgb565:
            return CopyKernel<N, PixelFormat::Rgb565>(colour, alpha, from, to, out.pixels, out.greyAlpha);
        case PixelFormat::Xrgb8888:
            return CopyKernel<N, PixelFormat::Xrgb8888>(colour, alpha, from, to, out.pixels, out.greyAlpha);
        case PixelFormat::Rgba8888:
            return CopyKernel<N, PixelFormat::Rgba8888>(colour, alpha, from, to, out.pixels, out.greyAlpha);
    }
}

template <int N>
void ScanLanes(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const tovrin::host::OutRow* out,
               tovrin::host::RowStat& stat) {
    if (alpha)
        ScanWith<N, true>(colour, alpha, from, to, visible, out, stat);
    else
        ScanWith<N, false>(colour, nullptr, from, to, visible, out, stat);
}

}  // namespace
