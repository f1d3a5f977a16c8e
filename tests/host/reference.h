// A host written the plain way, as the module's header tells one to: the
// whole picture in one routine call, over buffers of the most general size,
// and a scan of the whole destination for the pixels written. What a Scaler
// draws and reports, on any number of threads, must be what this draws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tovrin/host.hpp"

namespace tovrin::test {

// A picture of the host's, RGB555, rows back to back.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    Frame() = default;
    Frame(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    uint16_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    std::ptrdiff_t rowBytes() const { return std::ptrdiff_t(width) * 2; }
};

// Pictures of a few colours, so that the edge rules and the flat areas all
// come up, and the changes a moving picture makes from frame to frame.
class Movie {
public:
    Movie(int w, int h, uint32_t seed) : rng_(seed), frame_(w, h) {
        for (int i = 0; i < 6; ++i) palette_.push_back(uint16_t(rng_() & 0x7FFF));
        for (auto& p : frame_.pixels) p = Colour();
    }
    const Frame& frame() const { return frame_; }
    // The next frame: one of a few kinds of change, or none.
    const Frame& Next() {
        const int w = frame_.width, h = frame_.height;
        switch (rng_() % 7) {
            case 0: break;  // unchanged
            case 1: frame_.at(int(rng_() % unsigned(w)), int(rng_() % unsigned(h))) = Colour(); break;
            case 2:
            case 3: {  // a sprite
                const int sw = 1 + int(rng_() % 12), sh = 1 + int(rng_() % 12);
                const int x0 = int(rng_() % unsigned(w)), y0 = int(rng_() % unsigned(h));
                const uint16_t c = Colour();
                for (int y = y0; y < std::min(h, y0 + sh); ++y)
                    for (int x = x0; x < std::min(w, x0 + sw); ++x)
                        if (rng_() % 3) frame_.at(x, y) = c;
                break;
            }
            case 4: {  // a whole row
                const int y = int(rng_() % unsigned(h));
                for (int x = 0; x < w; ++x) frame_.at(x, y) = Colour();
                break;
            }
            case 5:  // the corners and edges, where bands and margins meet
                frame_.at(0, 0) = Colour();
                frame_.at(w - 1, h - 1) = Colour();
                frame_.at(w - 1, 0) = Colour();
                frame_.at(0, h - 1) = Colour();
                break;
            default:
                for (auto& p : frame_.pixels) p = Colour();
        }
        return frame_;
    }

private:
    uint16_t Colour() { return palette_[rng_() % palette_.size()]; }
    std::mt19937 rng_;
    Frame frame_;
    std::vector<uint16_t> palette_;
};

class ReferenceHost {
public:
    ReferenceHost(const Entry& entry, int width, int height)
        : entry_(entry),
          w_(width),
          h_(height),
          pw_((width + 7) / 8 * 8),
          ph_((height + 1) / 2 * 2),
          srcStride_(pw_ + 16),
          source_(size_t(srcStride_) * size_t(ph_ + 5) + 8),
          cache_(std::max(size_t(4 * pw_ + 8) * 2 * size_t(ph_), size_t(srcStride_) * 2 * size_t(ph_)) / 2 + 8,
                 0xFFFF),
          dest_(size_t(pw_) * entry.scale * size_t(ph_) * entry.scale + 8, 0x8000),
          written_(size_t(width) * entry.scale * size_t(height) * entry.scale) {}

    int outWidth() const { return w_ * entry_.scale; }
    int outHeight() const { return h_ * entry_.scale; }

    // Draws a frame; afterwards written() tells which output pixels the
    // routine wrote and pixel() what the output shows.
    void Draw(const Frame& f) {
        // Two rows above, three below, eight pixels either side, the edge
        // pixels repeated into them and into the padding.
        for (int y = -2; y < ph_ + 3; ++y) {
            const int sy = std::clamp(y, 0, h_ - 1);
            for (int x = -8; x < pw_ + 8; ++x) SourceRow(y)[x] = f.at(std::clamp(x, 0, w_ - 1), sy) & 0x7FFF;
        }
        const int calls = entry_.name == "Interleaved" ? 2 : 1;
        for (int i = 0; i < calls; ++i)
            entry_.routine(SourceRow(0), 2 * srcStride_, Aligned(cache_), Aligned(dest_), 2 * pw_ * entry_.scale, pw_,
                           ph_);
        const int dw = pw_ * entry_.scale;
        for (int y = 0; y < ph_ * entry_.scale; ++y)
            for (int x = 0; x < dw; ++x) {
                uint16_t& p = Aligned(dest_)[size_t(y) * size_t(dw) + size_t(x)];
                if (y < outHeight() && x < outWidth()) written_[size_t(y) * size_t(outWidth()) + size_t(x)] = !(p & 0x8000);
                p |= 0x8000;
            }
    }
    bool written(int x, int y) const { return written_[size_t(y) * size_t(outWidth()) + size_t(x)]; }
    uint16_t pixel(int x, int y) const {
        return Aligned(dest_)[size_t(y) * size_t(pw_ * entry_.scale) + size_t(x)] & 0x7FFF;
    }

    // The report a Scaler must give for the frame just drawn.
    FrameReport Report() const {
        FrameReport r;
        r.pixelsTotal = uint64_t(outWidth()) * uint64_t(outHeight());
        const int strip = 16 * entry_.scale;
        for (int top = 0; top < outHeight(); top += strip) {
            int x0 = INT32_MAX, x1 = -1, y0 = -1, y1 = -1;
            for (int y = top; y < std::min(outHeight(), top + strip); ++y)
                for (int x = 0; x < outWidth(); ++x) {
                    if (!written(x, y)) continue;
                    ++r.pixelsWritten;
                    if (r.firstRow < 0) r.firstRow = y;
                    r.lastRow = y;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    if (y0 < 0) y0 = y;
                    y1 = y;
                }
            if (y0 < 0) continue;
            const Rect box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            if (!r.rects.empty() && r.rects.back().x == box.x && r.rects.back().width == box.width &&
                r.rects.back().y + r.rects.back().height == box.y)
                r.rects.back().height += box.height;
            else
                r.rects.push_back(box);
        }
        return r;
    }

private:
    // 16-byte aligned views of the vectors.
    static uint16_t* Aligned(const std::vector<uint16_t>& v) {
        const auto p = reinterpret_cast<uintptr_t>(v.data());
        return reinterpret_cast<uint16_t*>((p + 15) & ~uintptr_t{15});
    }
    uint16_t* SourceRow(int y) const { return Aligned(source_) + size_t(y + 2) * size_t(srcStride_) + 8; }

    Entry entry_;
    int w_, h_, pw_, ph_, srcStride_;
    std::vector<uint16_t> source_, cache_, dest_;
    std::vector<uint8_t> written_;
};

}  // namespace tovrin::test
