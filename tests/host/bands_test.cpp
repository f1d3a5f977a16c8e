// Every row of the table through a Scaler on one, two and three threads,
// over moving pictures: every frame's picture (read back, and in the host's
// own picture it was drawn into), its count of pixels written, its rows and
// its rectangles are those of a plain host that draws the whole picture in
// one call and scans the whole destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"
#include "tovrin/host.hpp"

namespace tovrin {
void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}"; }
}  // namespace tovrin

namespace {

using tovrin::PixelFormat;
using tovrin::test::Frame;
using tovrin::test::Movie;
using tovrin::test::ReferenceHost;

const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

std::string Label(const tovrin::Entry& e) { return "\"" + e.name + "\" " + std::to_string(e.scale) + "x"; }

void ExpectSameReport(const tovrin::FrameReport& got, const tovrin::FrameReport& want) {
    EXPECT_EQ(got.pixelsWritten, want.pixelsWritten);
    EXPECT_EQ(got.pixelsTotal, want.pixelsTotal);
    EXPECT_EQ(got.firstRow, want.firstRow);
    EXPECT_EQ(got.lastRow, want.lastRow);
    EXPECT_EQ(got.rects, want.rects);
}

void ExpectSamePicture(const tovrin::Scaler& s, const ReferenceHost& ref) {
    std::vector<uint16_t> out(size_t(s.outputWidth()) * size_t(s.outputHeight()));
    s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 2, PixelFormat::Rgb555);
    for (int y = 0; y < ref.outHeight(); ++y)
        for (int x = 0; x < ref.outWidth(); ++x)
            ASSERT_EQ(out[size_t(y) * size_t(ref.outWidth()) + size_t(x)], ref.pixel(x, y)) << x << "," << y;
}

// A host's picture in any format holds the reference's picture.
void ExpectSameOutput(const std::vector<uint8_t>& picture, PixelFormat format, const ReferenceHost& ref) {
    const int bpp = tovrin::BytesPerPixel(format), w = ref.outWidth();
    std::vector<uint16_t> row(static_cast<size_t>(w));
    std::vector<uint8_t> want(row.size() * size_t(bpp));
    for (int y = 0; y < ref.outHeight(); ++y) {
        for (int x = 0; x < w; ++x) row[size_t(x)] = ref.pixel(x, y);
        tovrin::FromRgb555(format, row.data(), nullptr, w, want.data());
        const auto got = picture.begin() + std::ptrdiff_t(y) * w * bpp;
        if (std::equal(want.begin(), want.end(), got)) continue;
        for (int x = 0; x < w; ++x)
            ASSERT_TRUE(std::equal(want.begin() + x * bpp, want.begin() + (x + 1) * bpp, got + x * bpp)) << x << "," << y;
    }
}

struct Size {
    int width, height;
};

// Three bands at three threads for both; the second needs padding.
constexpr Size kSizes[] = {{40, 52}, {37, 51}};
constexpr int kFrames = 14;
constexpr PixelFormat kFormats[] = {PixelFormat::Rgb555, PixelFormat::Xrgb8888, PixelFormat::Rgb565};

TEST(HostBands, EveryRowAtOneTwoAndThreeThreadsDrawsAndReportsWhatOneCallDoes) {
    for (const tovrin::Entry& e : Lib().entries())
        for (const Size size : kSizes)
            for (int threads = 1; threads <= 3; ++threads) {
                tovrin::Scaler s(e, size.width, size.height, tovrin::ScalerOptions{threads});
                ASSERT_EQ(s.bands(), threads);
                ReferenceHost ref(e, size.width, size.height);
                Movie movie(size.width, size.height, uint32_t(e.row * 7 + threads));
                // Most frames also go into a picture of the host's, which
                // then gets only what changed; every fourth does not.
                const PixelFormat outFormat = kFormats[size_t(threads) % 3];
                const int outBpp = tovrin::BytesPerPixel(outFormat);
                std::vector<uint8_t> picture(size_t(s.outputWidth()) * size_t(s.outputHeight()) * size_t(outBpp));
                const tovrin::Output out{picture.data(), std::ptrdiff_t(s.outputWidth()) * outBpp, outFormat};
                for (int i = 0; i < kFrames; ++i) {
                    SCOPED_TRACE(Label(e) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                 ", " + std::to_string(threads) + " threads, frame " + std::to_string(i));
                    const Frame& f = i == 0 ? movie.frame() : movie.Next();
                    // Every few frames another format: each takes its own
                    // way in, and unchanged rows are not taken in again.
                    const PixelFormat format = kFormats[size_t(i / 3 + threads) % 3];
                    std::vector<uint8_t> in(f.pixels.size() * size_t(tovrin::BytesPerPixel(format)));
                    tovrin::FromRgb555(format, f.pixels.data(), nullptr, int(f.pixels.size()), in.data());
                    const std::ptrdiff_t rowBytes = std::ptrdiff_t(f.width) * tovrin::BytesPerPixel(format);
                    const bool intoPicture = i % 4 != 3;
                    const tovrin::FrameReport got =
                        intoPicture ? s.draw(in.data(), rowBytes, format, out) : s.draw(in.data(), rowBytes, format);
                    ref.Draw(f);
                    ExpectSameReport(got, ref.Report());
                    ExpectSamePicture(s, ref);
                    if (intoPicture) ExpectSameOutput(picture, outFormat, ref);
                    if (HasFailure()) return;
                }
            }
}

// Wide frames are taken in a row at a time: a row that stayed the same is
// kept to be compared with the next frame's, any other is converted and
// compared with the source. Rows that come back to an older picture, rows
// nudged only in the bits RGB555 drops, and pictures tall enough to be
// taken in in pieces on two threads give what one call over the picture
// does, at every row of the table.
TEST(HostBands, WideFramesComingBackAndNudgedBelowFiveBitsDrawWhatOneCallDoes) {
    constexpr int w = 20, h = 70;
    for (const tovrin::Entry& e : Lib().entries())
        for (const PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb565})
            for (int threads = 1; threads <= 2; ++threads) {
                tovrin::Scaler s(e, w, h, tovrin::ScalerOptions{threads});
                ReferenceHost ref(e, w, h);
                Movie movie(w, h, uint32_t(e.row * 5 + threads));
                std::mt19937 rng(uint32_t(e.row));
                std::vector<Frame> shown{movie.frame()};
                const int bpp = tovrin::BytesPerPixel(format);
                for (int i = 0; i < 12; ++i) {
                    SCOPED_TRACE(Label(e) + " " + std::to_string(bpp * 8) + " bits, " + std::to_string(threads) +
                                 " threads, frame " + std::to_string(i));
                    // Every third frame the one before last again.
                    const Frame f = i % 3 == 2 ? shown[shown.size() - 2] : i == 0 ? movie.frame() : movie.Next();
                    shown.push_back(f);
                    std::vector<uint8_t> in(f.pixels.size() * size_t(bpp));
                    for (int y = 0; y < h; ++y)
                        tovrin::FromRgb555(format, &f.pixels[size_t(y) * size_t(f.width)], nullptr, w,
                                           &in[size_t(y) * size_t(w) * size_t(bpp)]);
                    if (format == PixelFormat::Xrgb8888 && i % 2 == 1) {
                        // Some rows nudged where the nudge rounds to the same five bits.
                        for (int k = 0; k < 8; ++k) {
                            auto* px = reinterpret_cast<uint32_t*>(in.data()) + size_t(rng() % unsigned(h)) * size_t(w);
                            for (int x = 0; x < w; ++x) {
                                const unsigned c = px[x] & 0xFF, nudged = c ^ 1u;
                                if (tovrin::Narrow8(nudged) == tovrin::Narrow8(c)) px[x] ^= 1u;
                            }
                        }
                    }
                    const tovrin::FrameReport got = s.draw(in.data(), std::ptrdiff_t(w) * bpp, format);
                    ref.Draw(f);
                    ExpectSameReport(got, ref.Report());
                    ExpectSamePicture(s, ref);
                    if (HasFailure()) return;
                }
            }
}

// One pixel at a time, at every column of the first, a middle and the last
// row: only rows and columns near a change are scanned for the pixels
// written, and nothing a routine writes there is missed.
TEST(HostBands, EveryRowReportsEverySinglePixelChangeExactly) {
    for (const tovrin::Entry& e : Lib().entries())
        for (const Size size : {Size{24, 12}, Size{21, 11}}) {
            tovrin::Scaler s(e, size.width, size.height);
            ReferenceHost ref(e, size.width, size.height);
            Movie movie(size.width, size.height, uint32_t(e.row));
            Frame f = movie.frame();
            s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
            ref.Draw(f);
            for (const int y : {0, size.height / 2, size.height - 1})
                for (int x = 0; x < size.width; ++x)
                    for (int undo = 0; undo < 2; ++undo) {
                        SCOPED_TRACE(Label(e) + " " + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + " pixel " + std::to_string(x) + "," +
                                     std::to_string(y));
                        f.at(x, y) ^= 0x5A5A & 0x7FFF;
                        const tovrin::FrameReport got = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
                        ref.Draw(f);
                        ExpectSameReport(got, ref.Report());
                        if (HasFailure()) return;
                    }
        }
}

// The rectangles cover what was written and are no larger than that.
TEST(HostBands, RectanglesHoldEveryWrittenPixelAndTouchOneOnEachEdge) {
    for (const char* name : {"HQ3X", "Plain", "Simple Smoothing", "Interleaved", "Blur"}) {
        const tovrin::Entry e = Lib().find(name, name == std::string("Plain") ? 3 : 0);
        tovrin::Scaler s(e, 64, 70, tovrin::ScalerOptions{2});
        ReferenceHost ref(e, 64, 70);
        Movie movie(64, 70, 99);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(Label(e) + " frame " + std::to_string(i));
            const Frame& f = i == 0 ? movie.frame() : movie.Next();
            const tovrin::FrameReport r = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
            ref.Draw(f);
            const auto inside = [&](int x, int y) {
                for (const tovrin::Rect& b : r.rects)
                    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return true;
                return false;
            };
            for (int y = 0; y < ref.outHeight(); ++y)
                for (int x = 0; x < ref.outWidth(); ++x)
                    if (ref.written(x, y)) {
                        ASSERT_TRUE(inside(x, y)) << x << "," << y;
                    }
            for (const tovrin::Rect& b : r.rects) {
                bool top = false, bottom = false, left = false, right = false;
                for (int x = b.x; x < b.x + b.width; ++x) {
                    top |= ref.written(x, b.y);
                    bottom |= ref.written(x, b.y + b.height - 1);
                }
                for (int y = b.y; y < b.y + b.height; ++y) {
                    left |= ref.written(b.x, y);
                    right |= ref.written(b.x + b.width - 1, y);
                }
                EXPECT_TRUE(top && bottom && left && right) << b.x << "," << b.y << " " << b.width << "x" << b.height;
            }
        }
    }
}

// A host with worker threads of its own runs the bands, in any order, from
// any thread, in parallel or not, or leaves some to end(); drawn into its
// own picture, that picture is the whole frame.
TEST(HostBands, AHostsOwnThreadsRunTheBandsIntoItsPicture) {
    for (const char* name : {"HQ4X", "Super Eagle", "Horizontal 50%", "Interleaved"}) {
        const tovrin::Entry e = Lib().find(name, name == std::string("Interleaved") ? 3 : 0);
        tovrin::Scaler s(e, 48, 64, tovrin::ScalerOptions{3});
        ReferenceHost ref(e, 48, 64);
        Movie movie(48, 64, 5);
        std::vector<uint8_t> picture(size_t(s.outputWidth()) * size_t(s.outputHeight()) * 4);
        const tovrin::Output out{picture.data(), std::ptrdiff_t(s.outputWidth()) * 4, PixelFormat::Xrgb8888};
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(Label(e) + " frame " + std::to_string(i));
            const Frame& f = i == 0 ? movie.frame() : movie.Next();
            std::vector<uint32_t> in(f.pixels.size());
            tovrin::FromRgb555(PixelFormat::Xrgb8888, f.pixels.data(), nullptr, int(in.size()), in.data());
            s.begin(in.data(), std::ptrdiff_t(f.width) * 4, PixelFormat::Xrgb8888, out);
            // In parallel; one after another from this thread; or with the
            // first band left for end() to draw.
            if (i % 3 == 0) {
                std::vector<std::thread> threads;
                for (int b = s.bands() - 1; b >= 0; --b) threads.emplace_back([&s, b] { s.drawBand(b); });
                for (auto& t : threads) t.join();
            } else {
                for (int b = s.bands() - 1; b >= (i % 3 == 2 ? 1 : 0); --b) s.drawBand(b);
            }
            const tovrin::FrameReport got = s.end();
            ref.Draw(f);
            ExpectSameReport(got, ref.Report());
            ExpectSameOutput(picture, PixelFormat::Xrgb8888, ref);
            if (HasFailure()) return;
        }
    }
}

// Frames at a steady pace, some early, some late, and a long pause: the
// Scaler's threads sleep between frames and wake by themselves when the
// next is due, or are woken by it; every frame comes out whole.
TEST(HostBands, FramesAtASteadyPaceWithPausesDrawWhatOneCallDoes) {
    for (const char* name : {"Super 2xSaI", "Interleaved"}) {
        const tovrin::Entry e = Lib().find(name, 2);
        tovrin::Scaler s(e, 64, 96, tovrin::ScalerOptions{2});
        ReferenceHost ref(e, 64, 96);
        Movie movie(64, 96, 11);
        auto due = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE(Label(e) + " frame " + std::to_string(i));
            const int gap = i == 15 ? 1000 : i == 25 ? 30000 : i == 35 ? 5000 : 3000;
            due += std::chrono::microseconds(gap);
            std::this_thread::sleep_until(due);
            const Frame& f = i == 0 ? movie.frame() : movie.Next();
            const tovrin::FrameReport got = s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
            ref.Draw(f);
            ExpectSameReport(got, ref.Report());
            ExpectSamePicture(s, ref);
            if (HasFailure()) return;
        }
    }
}

// Two Scalers of one "Interleaved" entry in two threads: each gets both of
// its fields right, although the routine keeps one field flag for all its
// callers. Both fields together show every pixel replicated.
TEST(HostBands, TwoInterleavedScalersInTwoThreadsDrawWholeFrames) {
    const tovrin::Entry e = Lib().find("Interleaved", 2);
    std::string faults[2];
    const auto run = [&](int id) {
        tovrin::Scaler s(e, 16, 8);
        Movie movie(16, 8, uint32_t(id + 1));
        std::vector<uint16_t> out(size_t(s.outputWidth()) * size_t(s.outputHeight()));
        for (int i = 0; i < 3000 && faults[id].empty(); ++i) {
            const Frame& f = movie.Next();
            s.draw(f.pixels.data(), f.rowBytes(), PixelFormat::Rgb555);
            s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 2, PixelFormat::Rgb555);
            for (int y = 0; y < s.outputHeight(); ++y)
                for (int x = 0; x < s.outputWidth(); ++x)
                    if (out[size_t(y) * size_t(s.outputWidth()) + size_t(x)] != f.at(x / 2, y / 2))
                        faults[id] = "frame " + std::to_string(i) + " pixel " + std::to_string(x) + "," +
                                     std::to_string(y);
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(faults[0], "");
    EXPECT_EQ(faults[1], "");
}

}  // namespace
