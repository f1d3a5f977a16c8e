// One pass per row that finds, counts, marks again and copies out.
#include "host/scan.h"

#include <cstring>

#include "host/pixels.h"

namespace tovrin::host {
namespace {

constexpr uint64_t kMarks = 0x8000800080008000ull;

uint64_t Load64(const uint16_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Store64(uint16_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// The marks gone in four pixels, pixel k's at bit 16k + 15. The marks sit at
// bits 15, 31, 47 and 63 of the word in either byte order; only the order of
// the pixels in it differs.
inline uint64_t Gone(const uint16_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return ~Load64(p) & kMarks;
#else
    uint64_t g = 0;
    for (int k = 0; k < 4; ++k) g |= uint64_t(uint16_t(~p[k]) & 0x8000u) << (16 * k);
    return g;
#endif
}

// Lanes at or after `visible` - x do not count.
inline uint64_t VisibleLanes(int x, int visible) {
    const int n = visible - x;
    if (n >= 4) return ~uint64_t{0};
    if (n <= 0) return 0;
    return (uint64_t{1} << (16 * n)) - 1;
}

void Convert(const uint16_t* colour, const uint16_t* alpha, int from, int to, const OutRow& out) {
    if (to <= from) return;
    const int bpp = out.format == PixelFormat::Rgb555 || out.format == PixelFormat::Rgb565 ? 2 : 4;
    FromRgb555Row(out.format, colour + from, nullptr, alpha ? alpha + from : nullptr, out.greyAlpha, to - from,
                  out.pixels + size_t(from) * size_t(bpp));
}

}  // namespace

void ScanRow(uint16_t* colour, uint16_t* alpha, int from, int to, int visible, const OutRow* out, RowStat& stat) {
    int runStart = -1;
    const auto flush = [&](int end) {
        if (runStart < 0) return;
        if (out) Convert(colour, alpha, runStart, end < visible ? end : visible, *out);
        runStart = -1;
    };
    for (int x = from; x < to; x += 8) {
        uint64_t g0 = Gone(colour + x), g1 = Gone(colour + x + 4);
        if (alpha) {
            g0 |= Gone(alpha + x);
            g1 |= Gone(alpha + x + 4);
        }
        if (!(g0 | g1)) {
            flush(x);
            continue;
        }
        Store64(colour + x, Load64(colour + x) | kMarks);
        Store64(colour + x + 4, Load64(colour + x + 4) | kMarks);
        if (alpha) {
            Store64(alpha + x, Load64(alpha + x) | kMarks);
            Store64(alpha + x + 4, Load64(alpha + x + 4) | kMarks);
        }
        if (runStart < 0) runStart = x;
        g0 &= VisibleLanes(x, visible);
        g1 &= VisibleLanes(x + 4, visible);
        if (!(g0 | g1)) continue;
        stat.written += unsigned(__builtin_popcountll(g0) + __builtin_popcountll(g1));
        const int lo = g0 ? x + __builtin_ctzll(g0) / 16 : x + 4 + __builtin_ctzll(g1) / 16;
        const int hi = g1 ? x + 4 + (63 - __builtin_clzll(g1)) / 16 : x + (63 - __builtin_clzll(g0)) / 16;
        if (stat.last < 0 || lo < stat.first) stat.first = lo;
        if (hi > stat.last) stat.last = hi;
    }
    flush(to);
}

void CopyRow(const uint16_t* colour, const uint16_t* alpha, int visible, const OutRow& out) {
    Convert(colour, alpha, 0, visible, out);
}

}  // namespace tovrin::host
