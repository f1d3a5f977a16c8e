// "Blur": every source pixel opens a block that runs smoothly from the pixel
// in its top-left corner towards its right, lower and lower-right
// neighbours, so neighbouring blocks join without steps. At 1x a one-tap
// smoothing with the pixel before. No scanlines: every output row is drawn.
#include <cstring>

#include "classic/blur_block.h"
#include "frame/forms.h"
#include "frame/memory.h"
#include "frame/routines.h"
#include "frame/unchanged.h"
#include "pixel/rgb555.h"

namespace tovrin {
namespace {

// The cache is a packed copy of the source, entry (y, x) at pixel
// y * width + x, so entry (y, width) is entry (y + 1, 0). A block is redrawn
// when any of the four pixels it reads differs from its entry; entries of
// the row after the picture are compared but never written. Rows, and runs
// of blocks within a row, are skipped while everything they read is equal.
template <int N>
void BlurBlocks(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* row = RowAt(src, srcRowBytes, y);
        const uint16_t* below = RowAt(src, srcRowBytes, y + 1);
        uint16_t* cached = static_cast<uint16_t*>(cache) + static_cast<intptr_t>(width) * y;
        const uint16_t* cachedBelow = cached + width;
        const auto step = [&](intptr_t x) __attribute__((always_inline)) {
            const uint16_t w5 = row[x], w6 = row[x + 1], w8 = below[x], w9 = below[x + 1];
            if (w5 == cached[x] && w6 == cached[x + 1] && w8 == cachedBelow[x] && w9 == cachedBelow[x + 1])
                return true;
            cached[x] = w5;
            blur::DrawBlock<N>(dst, dstRowBytes, static_cast<int32_t>(x), y, w5, w6, w8, w9);
            return false;
        };
        // Blocks 0 to width - 2 read pixels 0 to width - 1 of the two rows:
        // where both rows equal their entries there, only the last block is
        // left, whose right neighbours are compared with the next row's
        // first entries and so seldom match. A changed row fails the compare
        // at its first difference.
        const size_t bytes = 2 * static_cast<size_t>(width);
        if (width > 0 && std::memcmp(row, cached, bytes) == 0 && std::memcmp(below, cachedBelow, bytes) == 0) {
            step(width - 1);
            continue;
        }
        // A run of eight blocks reads nine pixels of each row.
        WalkUnits<8>(width, step, [&](intptr_t i) {
            return SameBytes<18>(row + i, cached + i) && SameBytes<18>(below + i, cachedBelow + i);
        });
    }
}

}  // namespace

// The pixel before carries over from the end of one row to the start of the
// next; the frame's first pixel is its own predecessor, so it is unblended.
TOVRIN_ROUTINE(Blur_1x) {
    (void)cache;
    uint16_t w4 = src[0];
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* row = RowAt(src, srcRowBytes, y);
        uint16_t* out = RowAt(dst, dstRowBytes, y);
        for (int32_t x = 0; x < width; ++x) {
            out[x] = Rgb555_Average(w4, row[x]);
            w4 = row[x];
        }
    }
}

// The reference walk; the vector form draws groups of blocks at once.
void Blur2xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    BlurBlocks<2>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}
void Blur3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    BlurBlocks<3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}
void Blur4xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    BlurBlocks<4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(Blur_2x) { Chosen().blur2x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Blur_3x) { Chosen().blur3x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Blur_4x) { Chosen().blur4x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

}  // namespace tovrin
