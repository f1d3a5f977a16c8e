// "Simple Smoothing": rounds off staircase edges without mixing colours.
// Every output pixel is the source pixel or one of its neighbours, chosen by
// equality tests in the 3x3 neighbourhood.
//
// Change tracking. Four cache planes, one entry per source position, hold
// the side neighbours the block of that position last read: the right
// neighbour (plane 0), the one above (plane 1), below (plane 2) and left
// (plane 3). A block whose own entries differ is redrawn. A changed right
// neighbour also starts a countdown that redraws the next two blocks, which
// read that pixel as their centre and left neighbour; the first pixel of a
// row, which has no block to its left, is compared with the left-neighbour
// entry of the block to its right instead. At 3x the diagonal neighbours
// matter too, but only for blocks that use the corner rules: their change is
// known from entries not yet rewritten in this call (the next block's
// entries, the next row's), from comparisons already made (the previous
// block's, the row above's ends), or, for the four corners of the ring
// around the picture, from four extra entries after the planes. So after
// every call the destination is what a full draw would give, and a block
// that reads no changed pixel is skipped. A row in which nothing changed is
// recognised with one compare per plane row, before its per-pixel walk.
#include "classic/smoothing_block.h"
#include "frame/forms.h"
#include "frame/routines.h"

namespace tovrin {
namespace {

template <int N>
void SimpleSmoothing(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    const smoothing::Planes c = smoothing::PlanesOf(cache, width, height);
    smoothing::Walk walk;
    for (int32_t y = 0; y < height; ++y) {
        const smoothing::Row r = smoothing::RowOf<N>(src, srcRowBytes, dst, dstRowBytes, width, height, y);
        if (smoothing::BeginRow<N>(c, r, width, walk)) continue;
        for (int32_t x = 0; x < width; ++x) smoothing::Step<N>(c, r, width, walk, x);
    }
}

}  // namespace

// The reference walk; at 3x the vector forms draw groups of changed blocks
// at once.
void SimpleSmoothing3xRows(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height) {
    SimpleSmoothing<3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(SimpleSmoothing_2x) {
    SimpleSmoothing<2>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}
TOVRIN_ROUTINE(SimpleSmoothing_3x) {
    Chosen().smoothing3x(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
