// Sprites with transparency: no colour hidden under a transparent pixel
// shows in the output, outlines are scaled by the filters that reshape them,
// opaque pictures are drawn exactly as without alpha, and moving sprites
// read back as fresh draws of each frame.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace {

using tovrin::AlphaMode;
using tovrin::PixelFormat;

const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

std::string Label(const tovrin::Entry& e) { return "\"" + e.name + "\" " + std::to_string(e.scale) + "x"; }

// RGBA bytes, rows back to back.
struct Rgba {
    int width, height;
    std::vector<uint8_t> bytes;
    Rgba(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {}
    uint8_t* at(int x, int y) { return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const { return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = at(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

// A sprite over transparency: a disc with a diagonal cut, in greens and
// blues (no red at all), on a hidden colour of pure magenta.
Rgba Sprite(int w, int h, int shift = 0) {
    Rgba s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2 - shift, dy = y - h / 2;
            const bool inside = dx * dx + dy * dy < (w / 3) * (w / 3) && x + y > w / 2;
            if (inside)
                s.set(x, y, 0, uint8_t(120 + (x * 9 + y * 5) % 136), uint8_t((x ^ y) * 8), (x + y) % 7 ? 255 : 160);
            else
                s.set(x, y, 255, 0, 255, 0);
        }
    return s;
}

std::vector<uint8_t> Draw(tovrin::Scaler& s, const Rgba& frame) {
    s.draw(frame.bytes.data(), std::ptrdiff_t(frame.width) * 4, PixelFormat::Rgba8888);
    std::vector<uint8_t> out(size_t(s.outputWidth()) * size_t(s.outputHeight()) * 4);
    s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 4, PixelFormat::Rgba8888);
    return out;
}

TEST(HostAlpha, NoHiddenColourShowsInAnyVisiblePixelOfAnyRow) {
    const Rgba sprite = Sprite(24, 20);
    for (const tovrin::Entry& e : Lib().entries()) {
        tovrin::Scaler s(e, sprite.width, sprite.height);
        const std::vector<uint8_t> out = Draw(s, sprite);
        for (size_t i = 0; i < out.size(); i += 4) {
            if (out[i + 3] == 0) continue;
            ASSERT_EQ(out[i], 0) << Label(e) << " pixel " << i / 4;  // no red, so no magenta
        }
    }
}

TEST(HostAlpha, ReplicatedAlphaLeavesTheHiddenColoursAsTheyWere) {
    const Rgba sprite = Sprite(24, 20);
    tovrin::Scaler s(Lib().find("HQ2X"), sprite.width, sprite.height, tovrin::ScalerOptions{1, AlphaMode::Replicate});
    const std::vector<uint8_t> out = Draw(s, sprite);
    int magentaVisible = 0;
    for (int y = 0; y < s.outputHeight(); ++y)
        for (int x = 0; x < s.outputWidth(); ++x) {
            const uint8_t* o = &out[(size_t(y) * size_t(s.outputWidth()) + size_t(x)) * 4];
            ASSERT_EQ(o[3], sprite.at(x / 2, y / 2)[3]);
            magentaVisible += o[3] > 0 && o[0] > 0;
        }
    EXPECT_GT(magentaVisible, 0);  // the fringe the filtered mode removes
}

TEST(HostAlpha, OpaquePicturesAreDrawnAsWithoutAlpha) {
    Rgba opaque = Sprite(24, 20);
    for (size_t i = 0; i < opaque.bytes.size(); i += 4) opaque.bytes[i + 3] = 255;
    for (const tovrin::Entry& e : Lib().entries()) {
        for (const AlphaMode mode : {AlphaMode::Filter, AlphaMode::Replicate}) {
            tovrin::Scaler withAlpha(e, 24, 20, tovrin::ScalerOptions{1, mode}), without(e, 24, 20);
            const std::vector<uint8_t> a = Draw(withAlpha, opaque);
            std::vector<uint32_t> xrgb(24 * 20);
            for (size_t i = 0; i < xrgb.size(); ++i)
                xrgb[i] = uint32_t(opaque.bytes[i * 4]) << 16 | uint32_t(opaque.bytes[i * 4 + 1]) << 8 |
                          opaque.bytes[i * 4 + 2];
            without.draw(xrgb.data(), 24 * 4, PixelFormat::Xrgb8888);
            std::vector<uint8_t> b(a.size());
            without.read(b.data(), std::ptrdiff_t(without.outputWidth()) * 4, PixelFormat::Rgba8888);
            ASSERT_EQ(a, b) << Label(e);
        }
    }
}

TEST(HostAlpha, SmoothingFiltersGiveOutlinesIntermediateAlpha) {
    Rgba sprite = Sprite(24, 20);
    for (size_t i = 0; i < sprite.bytes.size(); i += 4)
        if (sprite.bytes[i + 3]) sprite.bytes[i + 3] = 255;  // only fully opaque and fully clear
    for (const char* name : {"HQ3X", "Super Eagle", "2xSaI", "Blur"}) {
        tovrin::Scaler s(Lib().find(name), sprite.width, sprite.height);
        const std::vector<uint8_t> out = Draw(s, sprite);
        int between = 0;
        for (size_t i = 3; i < out.size(); i += 4) between += out[i] > 0 && out[i] < 255;
        EXPECT_GT(between, 0) << name;
    }
}

// Sprites moving and fading over frames, through one Scaler (threaded, and
// drawn into the host's picture): every frame is a fresh draw of itself.
TEST(HostAlpha, MovingTransparentSpritesReadBackAsFreshDraws) {
    for (const char* name : {"HQ2X", "Plain", "Simple Smoothing", "Interpolated 50%", "Arcade 25%"}) {
        const tovrin::Entry e = Lib().find(name);
        tovrin::Scaler s(e, 24, 36, tovrin::ScalerOptions{2});
        std::vector<uint8_t> picture(size_t(s.outputWidth()) * size_t(s.outputHeight()) * 4);
        const tovrin::Output out{picture.data(), std::ptrdiff_t(s.outputWidth()) * 4, PixelFormat::Rgba8888};
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(Label(e) + " frame " + std::to_string(i));
            Rgba frame = Sprite(24, 36, i % 5 - 2);
            if (i % 4 == 3)  // now and then wholly opaque
                for (size_t k = 3; k < frame.bytes.size(); k += 4) frame.bytes[k] = 255;
            s.draw(frame.bytes.data(), 24 * 4, PixelFormat::Rgba8888, out);
            std::vector<uint8_t> read(picture.size());
            s.read(read.data(), std::ptrdiff_t(s.outputWidth()) * 4, PixelFormat::Rgba8888);
            tovrin::Scaler fresh(e, 24, 36);
            ASSERT_EQ(read, Draw(fresh, frame));
            ASSERT_EQ(picture, read);
        }
    }
}

}  // namespace
