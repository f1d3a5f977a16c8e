// "2xSaI": the top-left output pixel is always the source pixel; the other
// three continue a diagonal line of the centre block or blend.
#include "edge/twoxsai_rule.h"
#include "frame/forms.h"
#include "frame/routines.h"

namespace tovrin {

TOVRIN_ROUTINE(TwoXSaI_2x) {
    Chosen().twoXSaI2x(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

// Eight lanes a step; the AVX2 form takes sixteen.
void TwoXSaIRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px, edge::TwoXSaIBlock<edge::Px>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(TwoXSaI_4x) {
    edge::Scale4x<TwoXSaI_2x>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
