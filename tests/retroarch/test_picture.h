// The moving picture the RetroArch test core draws, and the tests draw again
// to know what the frontend was given: pixel-art ground with a sprite walking
// over it and a strip of water that shimmers, so most of every frame is
// unchanged and the change cache decides what is redrawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrin::test {

// Deliberately awkward: the width is not a multiple of 8, the height is odd,
// and every row is padded.
inline constexpr int kPictureWidth = 100;
inline constexpr int kPictureHeight = 75;
inline constexpr int kPicturePadPixels = 13;

// The layouts a libretro core can draw in.
enum class CoreFormat { Rgb565, Xrgb8888, Rgb1555 };

// "rgb565", "xrgb8888", "0rgb1555"; false for anything else.
bool ParseCoreFormat(std::string_view text, CoreFormat* format);
int CoreBytesPerPixel(CoreFormat format);
inline std::ptrdiff_t CorePitch(CoreFormat format, int width = kPictureWidth) {
    return std::ptrdiff_t(width + kPicturePadPixels) * CoreBytesPerPixel(format);
}

// Frame `frame` (0, 1, ...) into `pixels` with `pitch` bytes per row; the
// padding is filled with junk the filter must not show. The benchmark draws
// larger pictures and, with `scroll`, the ground scrolling a pixel a frame,
// so that every pixel changes.
struct PictureOptions {
    int width = kPictureWidth, height = kPictureHeight;
    bool scroll = false;
};
void DrawPicture(int frame, CoreFormat format, void* pixels, std::ptrdiff_t pitch, PictureOptions options = {});

}  // namespace tovrin::test
