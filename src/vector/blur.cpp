// "Blur" 3x and 4x, eight blocks a step in 16-byte vectors (blur_lanes.h).
#include "frame/forms.h"
#include "vector/blur_lanes.h"

namespace tovrin {

void Blur3xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                       int32_t width, int32_t height) {
    blur::BlurLanes<edge::Px, 3>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

void Blur4xRows_Vector(const uint16_t* src, int32_t srcRowBytes, void* cache, uint16_t* dst, int32_t dstRowBytes,
                       int32_t width, int32_t height) {
    blur::BlurLanes<edge::Px, 4>(src, srcRowBytes, cache, dst, dstRowBytes, width, height);
}

}  // namespace tovrin
