// The test core's moving picture.
#include "test_picture.h"

#include <cstring>

namespace tovrin::test {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Ground: bricks with mortar and a diagonal ramp, in eight colours whose
// 8-bit channels do not sit on 5-bit levels, so every conversion rounds.
constexpr Rgb kGround[8] = {{0x1C, 0x1A, 0x30}, {0x8B, 0x3A, 0x2F}, {0xB5, 0x5D, 0x41}, {0x6F, 0x6E, 0x73},
                            {0x2E, 0x8C, 0x4B}, {0xE3, 0xC7, 0x6A}, {0x49, 0x9D, 0xD2}, {0xF4, 0xF1, 0xEC}};

// The sprite, 10 x 12, '.' transparent.
constexpr const char* kSprite[12] = {
    "...aaaa...", "..aaaaaa..", "..bcbbcb..", "..bbbbbb..", "...bddb...", ".eeeeeeee.",
    "e.eeffee.e", "b.eeffee.b", "..eeeeee..", "..ff..ff..", "..ff..ff..", ".aaa..aaa.",
};

Rgb SpriteColour(char c) {
    switch (c) {
        case 'a': return {0x5A, 0x2D, 0x0C};
        case 'b': return {0xF2, 0xB4, 0x8E};
        case 'c': return {0x10, 0x10, 0x10};
        case 'd': return {0xC8, 0x32, 0x3C};
        case 'e': return {0x2A, 0x4F, 0xC9};
        default: return {0xFF, 0xD7, 0x00};
    }
}

Rgb Ground(int x, int y) {
    if (x + y >= 40 && x + y < 44) return kGround[5];  // the ramp
    if (y % 8 == 7) return kGround[3];                  // mortar
    const int brick = (x + (y / 8 % 2) * 8) / 16;
    if ((x + (y / 8 % 2) * 8) % 16 == 0) return kGround[3];
    return kGround[1 + (brick + y / 8) % 2];
}

Rgb PixelAt(int frame, int x, int y, const PictureOptions& o) {
    // Water along the bottom: its ripple moves every fourth frame.
    if (y >= o.height - 9) {
        const int phase = frame / 4;
        return kGround[((x + phase) / 3 + y) % 3 == 0 ? 7 : ((x - phase) % 5 == 0 ? 4 : 6)];
    }
    // The sprite walks right one pixel a frame, bobbing, wrapping around.
    const int sx = (frame + 30) % (o.width + 10) - 10, sy = 30 + (frame / 3) % 2;
    const int u = x - sx, v = y - sy;
    if (u >= 0 && u < 10 && v >= 0 && v < 12 && kSprite[v][u] != '.') return SpriteColour(kSprite[v][u]);
    if (y < 8) return kGround[0];  // sky
    return Ground(o.scroll ? x + frame : x, y);
}

}  // namespace

bool ParseCoreFormat(std::string_view text, CoreFormat* format) {
    if (text == "rgb565") *format = CoreFormat::Rgb565;
    else if (text == "xrgb8888") *format = CoreFormat::Xrgb8888;
    else if (text == "0rgb1555") *format = CoreFormat::Rgb1555;
    else return false;
    return true;
}

int CoreBytesPerPixel(CoreFormat format) { return format == CoreFormat::Xrgb8888 ? 4 : 2; }

void DrawPicture(int frame, CoreFormat format, void* pixels, std::ptrdiff_t pitch, PictureOptions options) {
    const int bytes = CoreBytesPerPixel(format);
    for (int y = 0; y < options.height; ++y) {
        auto* row = static_cast<uint8_t*>(pixels) + y * pitch;
        for (int x = 0; x < options.width; ++x) {
            const Rgb c = PixelAt(frame, x, y, options);
            if (format == CoreFormat::Xrgb8888) {
                // The top byte is junk a filter must ignore.
                const uint32_t p = 0xA5000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                std::memcpy(row + 4 * x, &p, 4);
            } else {
                const uint16_t p = format == CoreFormat::Rgb565
                                       ? uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3)
                                       : uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
                std::memcpy(row + 2 * x, &p, 2);
            }
        }
        std::memset(row + options.width * bytes, 0x5A, size_t(pitch) - size_t(options.width) * bytes);
    }
}

}  // namespace tovrin::test
