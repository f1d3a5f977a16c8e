// Row conversions between the host's pixel formats and the routines' RGB555,
// each in a reference form, one pixel at a time, and a vector form that
// does eight pixels per step with the compiler's portable vector types
// (SSE2 on x86-64, Advanced SIMD on AArch64). Both give the same bytes for
// every input; the tests run them against each other over every 16-bit
// value and every 24-bit colour.
#pragma once

#include <cstdint>

namespace tovrin::host {

// Into RGB555 with bit 15 clear, over what `rgb555` held. Each returns the
// OR of (new ^ old) over the row, so the caller learns in the same pass
// whether the row changed. The Rgba8888 forms also write the alpha bytes.
uint16_t Rgb555ToRgb555Row_C(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Rgb565ToRgb555Row_C(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Xrgb8888ToRgb555Row_C(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Rgba8888ToRgb555Row_C(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha);
uint16_t Rgb555ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Rgb565ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Xrgb8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Rgba8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha);
// Sixteen pixels a step, with AVX2 (x86-64 builds only; call them only where
// the processor has it).
uint16_t Xrgb8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555);
uint16_t Rgba8888ToRgb555Row_Avx2(const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha);
// Converts into `rgb555`, writing only the groups that change: the pixels
// [*first, *last] hold every change. False, and nothing written, when the
// row converts to what `rgb555` holds.
bool Xrgb8888ToRgb555RowChanges_Avx2(const uint8_t* in, int count, uint16_t* rgb555, int* first, int* last);

// Where an RGB555 row, bit 15 ignored, differs from `rgb555`: the pixels
// [*first, *last] hold every difference. False, and nothing set, when none.
bool Rgb555RowDiffers_C(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last);
bool Rgb555RowDiffers_Vector(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last);

// Out of RGB555 (bit 15 ignored). The alpha of Rgba8888 comes from 8-bit
// values, from a scaled alpha plane, or is 255 when both are null. A plane
// holds grey RGB555 pixels, whose green channel widened to 8 bits is the
// alpha, when `greyPlane` is set, or else the alpha itself in bits 0 to 7.
void Rgb555ToRgb555Row_C(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToRgb565Row_C(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToXrgb8888Row_C(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToRgba8888Row_C(const uint16_t* rgb555, const uint8_t* alpha, const uint16_t* plane, bool greyPlane,
                           int count, uint8_t* out);
void Rgb555ToRgb555Row_Vector(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToRgb565Row_Vector(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToXrgb8888Row_Vector(const uint16_t* rgb555, int count, uint8_t* out);
void Rgb555ToRgba8888Row_Vector(const uint16_t* rgb555, const uint8_t* alpha, const uint16_t* plane,
                                bool greyPlane, int count, uint8_t* out);

}  // namespace tovrin::host
