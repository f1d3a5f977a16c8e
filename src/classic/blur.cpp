// "Blur": every source pixel opens a block that runs smoothly from the pixel
// in its top-left corner towards its right, lower and lower-right
// neighbours, so neighbouring blocks join without steps. At 1x a one-tap
// smoothing with the pixel before. No scanlines: every output row is drawn.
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
        const blur::RowPair p = blur::RowPairAt(src, srcRowBytes, cache, width, y);
        const auto step = [&](intptr_t x) __attribute__((always_inline)) {
            return blur::DrawIfChanged<N>(p, dst, dstRowBytes, x, y);
        };
        if (blur::RowsUnchanged(p, width)) {
            step(width - 1);
            continue;
        }
        // A run of eight blocks reads nine pixels of each row.
        WalkUnits<8>(width, step, [&](intptr_t i) {
            return SameBytes<18>(p.row + i, p.cached + i) && SameBytes<18>(p.below + i, p.cachedBelow + i);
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

// The reference walk; at 3x and 4x the vector forms draw groups of blocks
// at once.
void Blur3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    BlurBlocks<3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}
void Blur4xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                int32_t width, int32_t height) {
    BlurBlocks<4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(Blur_2x) { BlurBlocks<2>(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Blur_3x) { Chosen().blur3x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }
TOVRIN_ROUTINE(Blur_4x) { Chosen().blur4x(src, srcRowBytes, cache, dst, dstRowBytes, width, height); }

}  // namespace tovrin
