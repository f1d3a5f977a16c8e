// The public pixel format conversions, over the row functions.
#include <cstring>
#include <string>

#include "host/convert.h"
#include "host/forms.h"
#include "host/pixels.h"
#include "tovrin/host.hpp"

namespace tovrin {
namespace host {

// Any value outside the four enumerators, such as an integer cast to PixelFormat, falls out of the
// switch and reaches the throw.
void CheckFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgb555:
        case PixelFormat::Rgb565:
        case PixelFormat::Xrgb8888:
        case PixelFormat::Rgba8888: return;
    }
    throw Error("unknown pixel format " + std::to_string(static_cast<int>(format)));
}

// The 16-bit formats go to the vector row functions directly, while the 32-bit formats go through
// the function table that Chosen() returns.
uint16_t ToRgb555Row(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, uint8_t* alpha) {
    switch (format) {
        case PixelFormat::Rgb555: return Rgb555ToRgb555Row_Vector(in, count, rgb555);
        case PixelFormat::Rgb565: return Rgb565ToRgb555Row_Vector(in, count, rgb555);
        case PixelFormat::Xrgb8888: return Chosen().xrgbIn(in, count, rgb555);
        case PixelFormat::Rgba8888: return Chosen().rgbaIn(in, count, rgb555, alpha);
    }
    // Callers check the format first. A zero return reads as "row unchanged".
    return 0;
}

// The C library's memcmp first: equal rows, the common case, are found at
// the speed of the widest vectors the processor has.
bool Rgb555RowDiffers(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last) {
    // memcmp also compares bit 15. A row that differs only there fails this test and goes on to
    // the vector compare, which ignores that bit and so reports no difference.
    if (std::memcmp(in, rgb555, size_t(count) * 2) == 0) return false;
    return Rgb555RowDiffers_Vector(in, count, rgb555, first, last);
}

bool ToRgb555RowChanges(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, int* first, int* last) {
    // The table may have no change-finding function for Xrgb8888, and no other format has one.
    // Both cases fall back to the piece-by-piece path.
    if (format == PixelFormat::Xrgb8888 && Chosen().xrgbChanges)
        return Chosen().xrgbChanges(in, count, rgb555, first, last);
    return ToRgb555RowChangesInPieces(format, in, count, rgb555, first, last);
}

bool ToRgb555RowChangesInPieces(PixelFormat format, const uint8_t* in, int count, uint16_t* rgb555, int* first,
                                int* last) {
    // A piece at a time through a buffer that stays in the first-level cache.
    constexpr int kPiece = 256;
    alignas(32) uint16_t piece[kPiece] = {};
    const size_t bpp = size_t(BytesPerPixel(format));
    bool any = false;
    for (int x = 0; x < count; x += kPiece) {
        // The last piece is shorter. With count 600 the pieces are 256, 256 and 88 pixels.
        const int n = count - x < kPiece ? count - x : kPiece;
        ToRgb555Row(format, in + size_t(x) * bpp, n, piece, nullptr);
        int from = 0, to = 0;
        // from and to are relative to the piece, so every use below adds x.
        if (!Rgb555RowDiffers(reinterpret_cast<const uint8_t*>(piece), n, rgb555 + x, &from, &to)) continue;
        // Only the span from `from` to `to` is copied, so pixels in a piece outside that span keep
        // what `rgb555` held.
        std::memcpy(rgb555 + x + from, piece + from, size_t(to - from + 1) * 2);
        // *first is set by the first piece that changed and never again. *last moves on with every
        // changed piece, so it ends in the last one.
        if (!any) *first = x + from;
        *last = x + to;
        any = true;
    }
    return any;
}

bool BytesDiffer(const uint8_t* a, const uint8_t* b, size_t size, size_t* first, size_t* last) {
    if (std::memcmp(a, b, size) == 0) return false;
    // Then 64 bytes at a time from either end, then byte by byte.
    size_t i = 0;
    while (i + 64 <= size && std::memcmp(a + i, b + i, 64) == 0) i += 64;
    while (i < size && a[i] == b[i]) ++i;
    if (i == size) return false;
    size_t j = size;
    while (j >= i + 64 && std::memcmp(a + j - 64, b + j - 64, 64) == 0) j -= 64;
    while (a[j - 1] == b[j - 1]) --j;
    *first = i;
    *last = j - 1;
    return true;
}

void FromRgb555Row(PixelFormat format, const uint16_t* rgb555, const uint8_t* alpha, const uint16_t* plane,
                   bool greyPlane, int count, uint8_t* out) {
    switch (format) {
        case PixelFormat::Rgb555: Rgb555ToRgb555Row_Vector(rgb555, count, out); return;
        case PixelFormat::Rgb565: Rgb555ToRgb565Row_Vector(rgb555, count, out); return;
        case PixelFormat::Xrgb8888: Rgb555ToXrgb8888Row_Vector(rgb555, count, out); return;
        case PixelFormat::Rgba8888: Rgb555ToRgba8888Row_Vector(rgb555, alpha, plane, greyPlane, count, out); return;
    }
}

}  // namespace host

namespace {

void CheckCount(int count) {
    // A count of zero passes, and the conversions then do nothing.
    if (count < 0) throw Error("negative pixel count " + std::to_string(count));
}

}  // namespace

int BytesPerPixel(PixelFormat format) {
    host::CheckFormat(format);
    // 2 bytes for the two 16-bit formats, 4 for the others.
    return format == PixelFormat::Rgb555 || format == PixelFormat::Rgb565 ? 2 : 4;
}

bool HasAlpha(PixelFormat format) {
    host::CheckFormat(format);
    return format == PixelFormat::Rgba8888;
}

void ToRgb555(PixelFormat format, const void* row, int count, uint16_t* rgb555, uint8_t* alpha) {
    host::CheckFormat(format);
    CheckCount(count);
    const auto* in = static_cast<const uint8_t*>(row);
    if (format == PixelFormat::Rgba8888) {
        if (alpha) {
            host::ToRgb555Row(format, in, count, rgb555, alpha);
        } else {
            // The row function wants somewhere to put the alpha.
            uint8_t scratch[256];
            // The row function needs somewhere to write alpha. Working in chunks of 256 keeps each
            // chunk's alpha inside scratch, and it is thrown away afterwards.
            for (int i = 0; i < count; i += 256) {
                const int n = count - i < 256 ? count - i : 256;
                host::ToRgb555Row(format, in + 4 * size_t(i), n, rgb555 + i, scratch);
            }
        }
        return;
    }
    host::ToRgb555Row(format, in, count, rgb555, nullptr);
    // Opaque formats carry no alpha, so a caller asking for it gets every byte set to 255.
    if (alpha)
        for (int i = 0; i < count; ++i) alpha[i] = 255;
}

void FromRgb555(PixelFormat format, const uint16_t* rgb555, const uint8_t* alpha, int count, void* row) {
    host::CheckFormat(format);
    CheckCount(count);
    // No scaled plane is passed, so Rgba8888 alpha comes from `alpha`, or is 255 when that is
    // null.
    host::FromRgb555Row(format, rgb555, alpha, nullptr, false, count, static_cast<uint8_t*>(row));
}

}  // namespace tovrin
