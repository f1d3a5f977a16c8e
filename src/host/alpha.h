// What the Scaler does to frames with transparency before they are scaled.
#pragma once

#include <cstdint>

namespace tovrin::host {

// Gives every fully transparent pixel (alpha 0) the colour of its nearest
// visible pixel (alpha above 0), spreading outward step by step over the
// four neighbours, so that no colour hidden under transparency is left for a
// filter to blend into a visible edge. Ties go to the neighbour reached
// first, in a fixed order. A picture with no visible pixel is left as it is.
// `colours` and `alpha` are width × height, rows back to back.
void FillHiddenColours(uint16_t* colours, const uint8_t* alpha, int width, int height);

// Alpha as a grey RGB555 pixel of its 5-bit level, for scaling by a routine.
inline uint16_t GreyOf(uint8_t alpha) {
    const unsigned v = (alpha * 31u + 127u) / 255u;
    return static_cast<uint16_t>((v << 10) | (v << 5) | v);
}

}  // namespace tovrin::host
