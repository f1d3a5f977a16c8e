// "Super Eagle": the output block is built from the centre block itself,
// continuing a diagonal line with copies and three-to-one blends, or blending
// along the rows where no column of the centre block is one colour.
#include "edge/supereagle_rule.h"
#include "frame/forms.h"
#include "frame/routines.h"

namespace tovrin {

TOVRIN_ROUTINE(SuperEagle_2x) {
    Chosen().superEagle2x(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

// Eight lanes a step; the AVX2 form takes sixteen.
void SuperEagleRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                        int32_t width, int32_t height) {
    (void)cache;
    edge::Scale2x<edge::Px, edge::SuperEagleBlock<edge::Px>>(src, srcRowBytes, dst, dstRowBytes, width, height);
}

TOVRIN_ROUTINE(SuperEagle_4x) {
    edge::Scale4x<SuperEagle_2x>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
