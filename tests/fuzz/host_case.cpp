// The host API fuzz case. The input is a script, one step per byte (its
// low three bits), each followed by the bytes it takes:
//   0  entry: row (2 bytes, modulo the table) and how the host hands it in:
//      the module's own row, a copy renamed, a copy with no row or module,
//      or a copy named after another row
//   1  size: width 1 to 48, height 1 to 72 (up to four bands)
//   2  threads 1 to 4
//   3  alpha mode
//   4  frame format, spare bytes a row and row order (the picture kept)
//   5  edits: a count, then x, y, w, h and a value for each rectangle
//   6  draw: how (draw, draw into an Output, begin/drawBand/end in an order,
//      invalidate first) and how to read back (format, rows)
//   7  more edits of single pixels, alpha included
// After every draw the picture read back (whole or rows of it, in any
// format), and the Output when there is one, must equal what a fresh
// single-threaded Scaler of the module's own row makes of the same frame.
// A twin Scaler of the module's own row on one thread takes the same frames
// and is invalidated whenever the other changes anything: their reports
// must be the same. The script only makes calls the API accepts, so any
// Error is a finding.
#include "fuzz/host_case.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "tovrin/host.hpp"

namespace tovrin::test {
namespace {

class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool Done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

constexpr PixelFormat kFormats[] = {PixelFormat::Rgb555, PixelFormat::Rgb565, PixelFormat::Xrgb8888,
                                    PixelFormat::Rgba8888};

const char* FormatName(PixelFormat f) {
    switch (f) {
        case PixelFormat::Rgb555: return "RGB555";
        case PixelFormat::Rgb565: return "RGB565";
        case PixelFormat::Xrgb8888: return "XRGB8888";
        case PixelFormat::Rgba8888: return "RGBA8888";
    }
    return "?";
}

// The frame as the host holds it: rows of `stride` bytes (a few spare
// bytes a row, and upside down when `bottomUp`).
struct Frame {
    int width = 8, height = 8;
    PixelFormat format = PixelFormat::Rgb555;
    std::ptrdiff_t stride = 0;
    bool bottomUp = false;
    std::vector<uint8_t> bytes;

    uint8_t* Row(int y) {
        const int r = bottomUp ? height - 1 - y : y;
        return bytes.data() + std::ptrdiff_t(r) * stride;
    }
    const void* Pixels() { return Row(0); }
    std::ptrdiff_t RowBytes() const { return bottomUp ? -stride : stride; }
    uint8_t* Pixel(int x, int y) { return Row(y) + size_t(x) * size_t(BytesPerPixel(format)); }

    // A new layout of the same picture in another format, size or stride.
    void Relayout(int w, int h, PixelFormat f, int spare, bool flip) {
        std::vector<uint16_t> rgb(size_t(w) * size_t(h), 0);
        std::vector<uint8_t> alpha(size_t(w) * size_t(h), 255);
        if (!bytes.empty())
            for (int y = 0; y < std::min(h, height); ++y) {
                std::vector<uint16_t> r(static_cast<size_t>(width));
                std::vector<uint8_t> a(static_cast<size_t>(width));
                ToRgb555(format, Row(y), width, r.data(), a.data());
                std::copy_n(r.begin(), std::min(w, width), rgb.begin() + std::ptrdiff_t(y) * w);
                std::copy_n(a.begin(), std::min(w, width), alpha.begin() + std::ptrdiff_t(y) * w);
            }
        width = w, height = h, format = f, bottomUp = flip;
        stride = std::ptrdiff_t(w) * BytesPerPixel(f) + spare;
        bytes.assign(size_t(stride) * size_t(h), 0xA5);
        for (int y = 0; y < h; ++y)
            FromRgb555(f, &rgb[size_t(y) * size_t(w)], &alpha[size_t(y) * size_t(w)], w, Row(y));
    }

    void Set(int x, int y, uint32_t v) {
        uint8_t* p = Pixel(x, y);
        if (BytesPerPixel(format) == 2) {
            const uint16_t u = uint16_t(v);
            std::memcpy(p, &u, 2);
        } else {
            std::memcpy(p, &v, 4);
        }
    }
};

struct Reading {
    PixelFormat format;
    int first, last;
    std::vector<uint8_t> bytes;
};

Reading Read(const Scaler& s, PixelFormat format, int first, int last) {
    Reading r{format, first, last, {}};
    const std::ptrdiff_t stride = std::ptrdiff_t(s.outputWidth()) * BytesPerPixel(format);
    r.bytes.assign(size_t(stride) * size_t(s.outputHeight()), 0x5A);
    if (first == 0 && last == s.outputHeight() - 1)
        s.read(r.bytes.data(), stride, format);
    else
        s.read(r.bytes.data(), stride, format, first, last);
    return r;
}

std::string CompareReports(const FrameReport& got, const FrameReport& want) {
    const auto text = [](const FrameReport& r) {
        // Appended piece by piece: GCC 12 warns falsely on long chains of
        // string additions.
        std::string t = "rows ";
        t += std::to_string(r.firstRow);
        t += " to ";
        t += std::to_string(r.lastRow);
        t += ", ";
        t += std::to_string(r.pixelsWritten);
        t += " of ";
        t += std::to_string(r.pixelsTotal);
        t += " pixels,";
        for (const Rect& b : r.rects) {
            for (const int v : {b.x, b.y, b.width, b.height}) {
                t += ' ';
                t += std::to_string(v);
            }
        }
        return t;
    };
    const std::string g = text(got), w = text(want);
    return g == w ? std::string() : "the report is " + g + " where the twin's is " + w;
}

std::string Describe(const Entry& e, const Frame& f, const Scaler& s) {
    return "\"" + e.name + "\" " + std::to_string(e.scale) + "x row " + std::to_string(e.row) + ", " +
           std::to_string(f.width) + "x" + std::to_string(f.height) + " " + FormatName(f.format) + ", " +
           std::to_string(s.threads()) + " threads, alpha " +
           (s.alphaMode() == AlphaMode::Filter ? "Filter" : "Replicate");
}

// First differing pixel of two readings of one picture.
std::string Compare(const Reading& got, const Reading& want, int outWidth, const char* what) {
    const int bpp = BytesPerPixel(got.format);
    const size_t stride = size_t(outWidth) * size_t(bpp);
    for (int y = got.first; y <= got.last; ++y)
        for (int x = 0; x < outWidth; ++x) {
            const size_t at = size_t(y) * stride + size_t(x) * size_t(bpp);
            if (std::memcmp(&got.bytes[at], &want.bytes[at], size_t(bpp)) != 0) {
                uint32_t g = 0, w = 0;
                std::memcpy(&g, &got.bytes[at], size_t(bpp));
                std::memcpy(&w, &want.bytes[at], size_t(bpp));
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s differs at (%d, %d) in %s: 0x%X, a fresh Scaler 0x%X", what, x,
                              y, FormatName(got.format), g, w);
                return buf;
            }
        }
    return {};
}

}  // namespace

std::string CheckHostInput(const uint8_t* data, size_t size, const char* modulePath) {
    static const Library lib(modulePath);
    const std::vector<Entry>& table = lib.entries();
    Script in(data, size);
    Entry own = table[0];    // the module's row
    Entry given = table[0];  // as the host hands it in
    Frame frame;
    frame.Relayout(8, 8, PixelFormat::Rgb555, 0, false);
    ScalerOptions options;
    std::optional<Scaler> scaler;
    // The host's Outputs, kept between frames as a host keeps its pictures:
    // two, so that a frame can go to the other.
    std::vector<uint8_t> outputs[2];
    int current = 0;
    Output output;
    std::string step = "start";
    try {
        scaler.emplace(given, frame.width, frame.height, options);
        Scaler twin(own, frame.width, frame.height, ScalerOptions{1, options.alpha});
        for (int steps = 0; steps < 64 && !in.Done(); ++steps) {
            const uint8_t op = in.Next();
            switch (op & 7) {
                case 0: {
                    const int row = (in.Next() | in.Next() << 8) % int(table.size());
                    own = table[size_t(row)];
                    given = own;
                    const int how = (op >> 3) & 3;
                    if (how == 1) given.name = "Host's own " + given.name;
                    if (how == 2) given.row = -1, given.module = nullptr;
                    if (how == 3) given.name = table[size_t(in.Next()) % table.size()].name;
                    const Entry& was = scaler->entry();
                    const bool changes = was.routine != given.routine || was.scale != given.scale ||
                                         was.name != given.name;
                    step = "setEntry";
                    scaler->setEntry(given);
                    twin.setEntry(own);
                    if (changes) twin.invalidate();
                    break;
                }
                case 1: {
                    const int w = 1 + in.Next() % 48, h = 1 + in.Next() % 72;
                    frame.Relayout(w, h, frame.format, (op >> 3) & 7, op & 0x40);
                    step = "resize";
                    scaler->resize(w, h);
                    twin.resize(w, h);
                    break;
                }
                case 2:
                    if (options.threads != 1 + ((op >> 3) & 3)) twin.invalidate();
                    options.threads = 1 + ((op >> 3) & 3);
                    step = "setThreads";
                    scaler->setThreads(options.threads);
                    break;
                case 3:
                    options.alpha = op & 8 ? AlphaMode::Replicate : AlphaMode::Filter;
                    step = "setAlphaMode";
                    scaler->setAlphaMode(options.alpha);
                    twin.setAlphaMode(options.alpha);
                    break;
                case 4:
                    frame.Relayout(frame.width, frame.height, kFormats[(op >> 3) & 3], (op >> 5) & 3, op & 0x80);
                    break;
                case 5: {
                    const int count = 1 + (in.Next() & 3);
                    for (int i = 0; i < count; ++i) {
                        const int x0 = in.Next() % frame.width, y0 = in.Next() % frame.height;
                        const int w = 1 + in.Next() % (frame.width - x0), h = 1 + in.Next() % (frame.height - y0);
                        const uint32_t v = uint32_t(in.Next()) * 0x01010101u ^ uint32_t(in.Next()) << 8;
                        for (int y = y0; y < y0 + h; ++y)
                            for (int x = x0; x < x0 + w; ++x) frame.Set(x, y, v);
                    }
                    break;
                }
                case 6: {
                    const int how = (op >> 3) & 3;
                    if (op & 0x20 && !(op & 0x40)) scaler->invalidate(), twin.invalidate();
                    const bool intoOutput = op & 0x80;
                    if (intoOutput) {
                        const PixelFormat f = kFormats[in.Next() & 3];
                        const std::ptrdiff_t stride = std::ptrdiff_t(scaler->outputWidth()) * BytesPerPixel(f);
                        const size_t bytes = size_t(stride) * size_t(scaler->outputHeight());
                        if (output.format != f || output.rowBytes != stride || outputs[current].size() != bytes ||
                            (op & 0x40)) {
                            // The other picture, holding no frame yet; it is a
                            // different one as long as both are kept.
                            current ^= 1;
                            outputs[current].assign(bytes, 0xC3);
                            output = Output{outputs[current].data(), stride, f, false};
                        }
                        output.everyRow = op & 0x20 && op & 0x40;
                    }
                    step = "draw";
                    FrameReport report;
                    if (how < 2) {
                        if (intoOutput)
                            report = scaler->draw(frame.Pixels(), frame.RowBytes(), frame.format, output);
                        else
                            report = scaler->draw(frame.Pixels(), frame.RowBytes(), frame.format);
                    } else {
                        if (intoOutput)
                            scaler->begin(frame.Pixels(), frame.RowBytes(), frame.format, output);
                        else
                            scaler->begin(frame.Pixels(), frame.RowBytes(), frame.format);
                        std::vector<int> order(size_t(scaler->bands()));
                        std::iota(order.begin(), order.end(), 0);
                        if (how == 3) std::reverse(order.begin(), order.end());
                        // Some bands may be left for end() to draw.
                        const size_t drawn = order.size() - (in.Next() % (order.size() + 1));
                        for (size_t i = 0; i < drawn; ++i) scaler->drawBand(order[i]);
                        report = scaler->end();
                    }
                    step = "the twin's draw";
                    if (auto d = CompareReports(report, twin.draw(frame.Pixels(), frame.RowBytes(), frame.format));
                        !d.empty())
                        return d + "; " + Describe(given, frame, *scaler);
                    // What a fresh Scaler of the module's row makes of it.
                    step = "a fresh Scaler";
                    Scaler fresh(own, frame.width, frame.height, ScalerOptions{1, options.alpha});
                    fresh.draw(frame.Pixels(), frame.RowBytes(), frame.format);
                    const PixelFormat f = kFormats[in.Next() & 3];
                    int first = 0, last = scaler->outputHeight() - 1;
                    if (const uint8_t r = in.Next(); r & 1) {
                        first = (r >> 1) % scaler->outputHeight();
                        last = first + in.Next() % (scaler->outputHeight() - first);
                    }
                    step = "read";
                    const Reading got = Read(*scaler, f, first, last);
                    // Rows of a partial read against the whole picture, which
                    // is read otherwise; the rows not asked for are left alone.
                    Reading want = Read(fresh, f, 0, fresh.outputHeight() - 1);
                    const size_t rowBytes = size_t(fresh.outputWidth()) * size_t(BytesPerPixel(f));
                    std::fill(want.bytes.begin(), want.bytes.begin() + std::ptrdiff_t(first * rowBytes), 0x5A);
                    std::fill(want.bytes.begin() + std::ptrdiff_t((last + 1) * rowBytes), want.bytes.end(), 0x5A);
                    want.first = 0, want.last = fresh.outputHeight() - 1;
                    Reading whole = got;
                    whole.first = 0, whole.last = want.last;
                    std::string diff = Compare(whole, want, scaler->outputWidth(), "the picture read back");
                    if (diff.empty() && intoOutput) {
                        const Reading whole = Read(fresh, output.format, 0, fresh.outputHeight() - 1);
                        const Reading drawn{output.format, 0, fresh.outputHeight() - 1, outputs[current]};
                        diff = Compare(drawn, whole, scaler->outputWidth(), "the Output");
                    }
                    if (!diff.empty()) return diff + "; " + Describe(given, frame, *scaler);
                    break;
                }
                case 7: {
                    const int count = 1 + (op >> 3);
                    for (int i = 0; i < count; ++i) {
                        const int x = in.Next() % frame.width, y = in.Next() % frame.height;
                        const uint32_t v = uint32_t(in.Next()) | uint32_t(in.Next()) << 8 |
                                           uint32_t(in.Next()) << 16 | uint32_t(in.Next()) << 24;
                        frame.Set(x, y, v);
                    }
                    break;
                }
            }
        }
    } catch (const Error& e) {
        return std::string("an Error from ") + step + ": " + e.what() +
               (scaler ? "; " + Describe(given, frame, *scaler) : std::string());
    } catch (const std::exception& e) {
        return std::string("an exception from ") + step + ": " + e.what();
    }
    return {};
}

}  // namespace tovrin::test
