// The median cut.
#include "quantize.h"

#include <algorithm>
#include <array>

#include "tovrin/host.hpp"

namespace tool {
namespace {

// colour is 5:5:5 in 15 bits: channel 0 is bits 10–14, 1 is bits 5–9 and 2 is bits 0–4, so for
// 0x7C00 channel 0 is 31 and the others are 0.
int Channel(uint16_t colour, int c) { return (colour >> (10 - 5 * c)) & 31; }

// Packs the three widened channels as 0xRRGGBB, with channel 0 in the top byte.
uint32_t Widened(uint16_t colour) {
    return uint32_t(tovrin::Widen5(Channel(colour, 0))) << 16 | uint32_t(tovrin::Widen5(Channel(colour, 1))) << 8 |
           tovrin::Widen5(Channel(colour, 2));
}

struct Box {
    std::vector<uint16_t> colours;
    uint64_t pixels = 0;
    int longest = 0;  // channel with the widest range
    int range = 0;    // that range, in 5-bit steps
};

// Computes the box's pixel count and its widest channel. The strict > keeps the lower channel on a
// tie, and longest stays 0 when every channel has a range of 0.
Box MakeBox(std::vector<uint16_t> colours, const std::vector<uint32_t>& histogram) {
    Box box;
    std::array<int, 3> lo{31, 31, 31}, hi{0, 0, 0};
    for (uint16_t c : colours) {
        box.pixels += histogram[c];
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = std::min(lo[ch], Channel(c, ch));
            hi[ch] = std::max(hi[ch], Channel(c, ch));
        }
    }
    for (int ch = 0; ch < 3; ++ch)
        if (hi[ch] - lo[ch] > box.range) {
            box.range = hi[ch] - lo[ch];
            box.longest = ch;
        }
    box.colours = std::move(colours);
    return box;
}

}  // namespace

// histogram is indexed by 15-bit colour and needs kColours555 entries. When the colours present
// fit in size, each one gets its own exact entry in ascending order; an empty histogram gives an
// empty palette.
Palette MakePalette(const std::vector<uint32_t>& histogram, int size) {
    Palette palette;
    palette.index.assign(kColours555, 0);
    std::vector<uint16_t> present;
    for (int c = 0; c < kColours555; ++c)
        if (histogram[size_t(c)]) present.push_back(uint16_t(c));
    if (int(present.size()) <= size) {
        for (uint16_t c : present) {
            palette.index[c] = uint8_t(palette.colours.size());
            palette.colours.push_back(Widened(c));
        }
        return palette;
    }
    std::vector<Box> boxes;
    boxes.push_back(MakeBox(std::move(present), histogram));
    // Splits the box with the largest pixels × range among those holding more than one colour. The
    // loop stops early once no box can be split, so the palette may end up with fewer than size
    // entries.
    while (int(boxes.size()) < size) {
        auto worst = boxes.end();
        uint64_t worstScore = 0;
        for (auto b = boxes.begin(); b != boxes.end(); ++b) {
            const uint64_t score = b->pixels * uint64_t(b->range);
            if (b->colours.size() > 1 && score > worstScore) {
                worst = b;
                worstScore = score;
            }
        }
        if (worst == boxes.end()) break;
        std::vector<uint16_t> colours = std::move(worst->colours);
        const int ch = worst->longest;
        const uint64_t half = worst->pixels / 2;
        std::sort(colours.begin(), colours.end(),
                  [ch](uint16_t a, uint16_t b) { return Channel(a, ch) < Channel(b, ch) || (Channel(a, ch) == Channel(b, ch) && a < b); });
        // cut stays between 1 and size−1, so both halves keep at least one colour. For counts
        // 5,1,1,3 (half 5): below is 5, and adding 1 would exceed half, so cut is 1, giving {5}
        // and {1,1,3}.
        size_t cut = 1;
        uint64_t below = histogram[colours[0]];
        while (cut + 1 < colours.size() && below + histogram[colours[cut]] <= half) below += histogram[colours[cut++]];
        std::vector<uint16_t> upper(colours.begin() + long(cut), colours.end());
        colours.resize(cut);
        *worst = MakeBox(std::move(colours), histogram);
        boxes.push_back(MakeBox(std::move(upper), histogram));
    }
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (uint16_t c : box.colours)
            for (int ch = 0; ch < 3; ++ch) sum[ch] += uint64_t(tovrin::Widen5(Channel(c, ch))) * histogram[c];
        uint32_t rgb = 0;
        // Each channel is the pixel-weighted mean of the widened values, rounded by adding half
        // the divisor. box.pixels is never 0 because every colour in a box has a nonzero count.
        for (int ch = 0; ch < 3; ++ch) rgb = rgb << 8 | uint32_t((sum[ch] + box.pixels / 2) / box.pixels);
        for (uint16_t c : box.colours) palette.index[c] = uint8_t(palette.colours.size());
        palette.colours.push_back(rgb);
    }
    return palette;
}

}  // namespace tool
