// "Simple Smoothing" 3x, eight blocks a step in 16-byte vectors
// (smoothing_lanes.h).
#include "frame/forms.h"
#include "vector/smoothing_lanes.h"

namespace tovrin {

void SimpleSmoothing3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                                  int32_t dstRowBytes, int32_t width, int32_t height) {
    smoothing::SmoothingLanes<edge::Px, 3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
