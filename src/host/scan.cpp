// One pass per row that finds, counts, marks again and copies out.
#include "host/scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/pixels.h"

namespace tovrin::host {
namespace {

typedef uint16_t V16 __attribute__((vector_size(16)));

constexpr V16 Splat(uint16_t v) { return V16{v, v, v, v, v, v, v, v}; }

V16 Load(const uint16_t* p) {
    V16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(uint16_t* p, V16 v) { std::memcpy(p, &v, sizeof v); }

// Pixel k's bit 15 as bit 2k + 1 of the result.
inline unsigned TopBits(V16 v) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(v))) & 0xAAAAu;
#else
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) bits |= unsigned(v[k] >> 15) << (2 * k + 1);
    return bits;
#endif
}

void Convert(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    if (to <= from) return;
    const int bpp = out.format == PixelFormat::Rgb555 || out.format == PixelFormat::Rgb565 ? 2 : 4;
    FromRgb555Row(out.format, colour + from, nullptr, alpha ? alpha + from : nullptr, out.greyAlpha, to - from,
                  out.pixels + size_t(from) * size_t(bpp));
}

// Eight pixels at a time: a pixel is written when its mark is gone in the
// colour or in the alpha plane. Runs of groups written whole, the common case
// of a frame that changed a lot, take a short loop; the others are counted
// lane by lane and summed once at the end of the row.
template <bool kAlpha>
void Scan(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat) {
    V16 counts{};
    unsigned whole = 0;  // pixels in groups written whole
    int runStart = -1, firstX = -1, lastX = -1;
    unsigned firstBits = 0, lastBits = 0;
    const auto flush = [&](int end) {
        if (runStart < 0) return;
        if (out) Convert(colour, kAlpha ? alpha : nullptr, runStart, end < visible ? end : visible, *out);
        runStart = -1;
    };
    const int wholeEnd = std::min(to, visible / 8 * 8);  // groups within the picture
    constexpr unsigned kAll = 0xAAAAu;
    for (int x = from; x < to;) {
        int end = x;
        for (; end < wholeEnd; end += 8) {
            const V16 c = Load(colour + end);
            if constexpr (kAlpha) {
                const V16 a = Load(alpha + end);
                if (TopBits(~c | ~a) != kAll) break;
                Store(alpha + end, a | Splat(kMark));
            } else {
                if (TopBits(~c) != kAll) break;
            }
            Store(colour + end, c | Splat(kMark));
        }
        if (end > x) {
            if (runStart < 0) runStart = x;
            whole += unsigned(end - x);
            if (firstX < 0) {
                firstX = x;
                firstBits = kAll;
            }
            lastX = end - 8;
            lastBits = kAll;
            x = end;
            if (x >= to) break;
        }
        const V16 c = Load(colour + x);
        V16 gone = ~c, a{};
        if constexpr (kAlpha) {
            a = Load(alpha + x);
            gone |= ~a;
        }
        unsigned bits = TopBits(gone);
        if (!bits) {
            flush(x);
            x += 8;
            continue;
        }
        Store(colour + x, c | Splat(kMark));
        if constexpr (kAlpha) Store(alpha + x, a | Splat(kMark));
        if (runStart < 0) runStart = x;
        V16 ones = gone >> 15;
        if (x + 8 > visible) {
            // Padding columns past the picture are marked again, not counted.
            const int n = visible - x;
            bits &= n <= 0 ? 0u : (1u << (2 * n)) - 1;
            for (int k = n < 0 ? 0 : n; k < 8; ++k) ones[k] = 0;
        }
        x += 8;
        if (!bits) continue;
        counts += ones;
        if (firstX < 0) {
            firstX = x - 8;
            firstBits = bits;
        }
        lastX = x - 8;
        lastBits = bits;
    }
    flush(to);
    if (firstX < 0) return;
    unsigned written = whole;
    for (int k = 0; k < 8; ++k) written += counts[k];
    stat.written += written;
    const int lo = firstX + __builtin_ctz(firstBits) / 2, hi = lastX + (31 - __builtin_clz(lastBits)) / 2;
    if (stat.last < 0 || lo < stat.first) stat.first = lo;
    if (hi > stat.last) stat.last = hi;
}

}  // namespace

void ScanRow(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat) {
    if (alpha)
        Scan<true>(colour, alpha, from, to, visible, out, stat);
    else
        Scan<false>(colour, nullptr, from, to, visible, out, stat);
}

void CopyRow(const uint16_t* colour, const uint16_t* alpha, int visible, const OutRow& out) {
    Convert(colour, alpha, 0, visible, out);
}

}  // namespace tovrin::host
