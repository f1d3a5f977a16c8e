// The 2x edge-directed filters with AVX-512 (VL and BW): the sixteen lanes of
// the AVX2 form in the same 256-bit registers, but with 32 of them and with
// mask registers and three-input logic for the selects. The rules keep a
// window of sixteen vectors and their masks live at once, which spills out
// of AVX2's sixteen registers: here they fit. Compiled for these extensions
// on x86-64 only; chosen at load where the processor has them.
#define TOVRIN_EDGE_FORM avx512_form
#include "edge/supereagle_rule.h"
#include "edge/supertwoxsai_rule.h"
#include "edge/twoxsai_rule.h"
#include "frame/forms.h"

namespace tovrin {

void TwoXSaIRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::TwoXSaIBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

void SuperTwoXSaIRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                             int32_t dstRowBytes, int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::SuperTwoXSaIBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

void SuperEagleRows_Avx512(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst,
                           int32_t dstRowBytes, int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px16, edge::SuperEagleBlock<edge::Px16>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
