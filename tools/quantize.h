// Palettes for GIF output.
#pragma once

#include <cstdint>
#include <vector>

namespace tool {

// Every output colour is an RGB555 colour widened to 8 bits a channel, so a
// picture's colours fit a histogram of 32768 counts indexed by the 15-bit
// colour (red in bits 14-10).
constexpr int kColours555 = 1 << 15;

struct Palette {
    std::vector<uint32_t> colours;  // 0xRRGGBB, at most the size asked for
    std::vector<uint8_t> index;     // palette index of every 15-bit colour present
};

// A palette of at most `size` colours for the histogram: the colours
// themselves when there are that few, so nothing is lost; otherwise a median
// cut: starting from one box around every colour present, the box with the
// largest product of pixels and longest side is split across that side at
// the pixel-weighted median, until there are `size` boxes; each colour then
// maps to its box, drawn as the pixel-weighted mean of the box. No
// dithering: pixel art keeps its flat areas flat.
Palette MakePalette(const std::vector<uint32_t>& histogram, int size);

}  // namespace tool
