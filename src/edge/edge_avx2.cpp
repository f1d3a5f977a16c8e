// The 2x edge-directed filters with AVX2: the same rules on sixteen lanes, so
// one pass of the rules decides sixteen source pixels. Compiled for AVX2 on
// x86-64 only; chosen at load where the processor has it. The rules' code
// built here has names of its own, so none of it stands in for another form.
#define TOVRIN_EDGE_FORM avx2_form
#include "edge/supereagle_rule.h"
#include "edge/supertwoxsai_rule.h"
#include "edge/twoxsai_rule.h"
#include "frame/forms.h"

namespace tovrin {

void TwoXSaIRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                      int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::TwoXSaIBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

void SuperTwoXSaIRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::SuperTwoXSaIBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

void SuperEagleRows_Avx2(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                         int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::SuperEagleBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
