// The row conversions the Scaler calls, chosen by pixel format.
#pragma once

#include <cstdint>

#include "tovrin/host.hpp"

namespace tovrin::host {

// Throws an Error for a value outside the enumeration.
void CheckFormat(PixelFormat format);

// Into RGB555 over what `rgb555` held; returns the OR of (new ^ old), so
// zero means the row is unchanged. `alpha` is written for Rgba8888 only.
uint16_t ToRgb555Row(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha);

// Where an RGB555 row, bit 15 ignored, differs from `rgb555`: the pixels
// [*first, *last] hold every difference. False when none.
bool Rgb555RowDiffers(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last);

// Converts an opaque row into RGB555 over `rgb555` and writes only what
// changed: the pixels [*first, *last] hold every change. False, and
// nothing written, when the row converts to what `rgb555` holds.
bool ToRgb555RowChanges(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, int* first, int* last);
// The same for any format, a piece at a time: converted into a buffer,
// compared, and the changes copied.
bool ToRgb555RowChangesInPieces(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, int* first,
                                int* last);

// Where `size` bytes at `a` and `b` differ: bytes [*first, *last] hold
// every difference. False when none.
bool BytesDiffer(const uint8_t* a, const uint8_t* b, size_t size, size_t* first, size_t* last);

// Out of RGB555; for Rgba8888 the alpha comes from `alpha` bytes, a scaled
// alpha plane (grey pixels, or 8-bit levels), or is 255 when both are null.
void FromRgb555Row(PixelFormat format, const uint16_t* rgb555, const uint8_t* alpha, const uint16_t* plane,
                   bool greyPlane, int count, uint8_t* out);

}  // namespace tovrin::host
