// "Blur" 3x and 4x, sixteen blocks a step with AVX2 (blur_lanes.h). Compiled
// for AVX2 on x86-64 only; chosen at load where the processor has it.
#define TOVRIN_EDGE_FORM avx2_form
#define TOVRIN_CLASSIC_FORM avx2_form
#include "frame/forms.h"
#include "vector/blur_lanes.h"

namespace tovrin {

void Blur3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    blur::BlurLanes<edge::Px16, 3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Blur4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    blur::BlurLanes<edge::Px16, 4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
