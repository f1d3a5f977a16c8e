// "Simple Smoothing" 3x, sixteen blocks a step with AVX2
// (smoothing_lanes.h). Compiled for AVX2 on x86-64 only; chosen at load
// where the processor has it.
#define TOVRIN_EDGE_FORM avx2_form
#define TOVRIN_CLASSIC_FORM avx2_form
#include "frame/forms.h"
#include "vector/smoothing_lanes.h"

namespace tovrin {

void SimpleSmoothing3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                                int32_t dstRowBytes, int32_t width, int32_t height) {
    smoothing::SmoothingLanes<edge::Px16, 3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
