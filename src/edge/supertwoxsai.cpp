// "Super 2xSaI": the right output column follows the centre block's diagonals
// (or a three-to-one blend where there is none); the left column shows F over
// J unless a line through them asks for their blend.
#include "edge/supertwoxsai_rule.h"
#include "frame/forms.h"
#include "frame/routines.h"

namespace tovrin {

TOVRIN_ROUTINE(SuperTwoXSaI_2x) {
    Chosen().superTwoXSaI2x(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

// Eight lanes a step; the AVX2 form takes sixteen.
void SuperTwoXSaIRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px, edge::SuperTwoXSaIBlock<edge::Px>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(SuperTwoXSaI_4x) {
    edge::Scale4x<SuperTwoXSaI_2x>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
