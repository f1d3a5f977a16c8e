// "HQ2X", "HQ3X" and "HQ4X" with AVX2: a block's sub-pixels computed
// together, one 16-bit lane each, from the rule lanes of its pattern byte,
// instead of a jump into the pattern's case of the rule switch. On pictures
// with few equal neighbours the jump goes somewhere else at every pixel and
// costs more than the rules themselves. The same windows, tests, cache and
// written blocks as the switch; compiled for AVX2 on x86-64 only and chosen
// at load where the processor has it.
#define TOVRIN_HQ_FORM avx2_form
#include "frame/forms.h"
#include "hq/hq_lanes.h"

namespace tovrin {

// The lanes of every form that uses them.
alignas(32) const HqLanes kHq2xLanes[256] = {
#include "hq/hq2x_lanes.inc"
};
alignas(32) const HqLanes kHq3xLanes[256] = {
#include "hq/hq3x_lanes.inc"
};
alignas(32) const HqLanes kHq4xLanes[256] = {
#include "hq/hq4x_lanes.inc"
};

void Hq2xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height) {
    HqDrawPicture<2, LaneRules<2, kHq2xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Hq3xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height) {
    HqDrawPicture<3, LaneRules<3, kHq3xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Hq4xRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                   int32_t width, int32_t height) {
    HqDrawPicture<4, LaneRules<4, kHq4xLanes>>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
