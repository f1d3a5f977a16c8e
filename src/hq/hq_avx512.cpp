// "HQ2X", "HQ3X" and "HQ4X" with AVX-512 (VL and BW): the AVX2 form's rule
// lanes and windows built with these extensions allowed, which give the
// compiler 32 registers, mask registers for the blends and compares, and
// three-input logic. Compiled for them on x86-64 only; chosen at load where
// the processor has them.
#define TOVRIN_HQ_FORM avx512_form
#include "frame/forms.h"
#include "hq/hq_lanes.h"

namespace tovrin {

void Hq2xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    HqDrawPicture<2, LaneRules<2, kHq2xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Hq3xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    HqDrawPicture<3, LaneRules<3, kHq3xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Hq4xRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                     int32_t width, int32_t height) {
    HqDrawPicture<4, LaneRules<4, kHq4xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
