// The command path fuzz case. Input bytes:
//   0     the table row (modulo the table's size)
//   1     bit 0: alpha mode Replicate; bit 1: two threads
//   2...  a picture file (PNG, GIF or JPEG, found from its first bytes)
// The picture goes through the reader the command picks for it, every frame
// (at most four of an animated GIF) through one Scaler, then out through
// the PNG writer (each frame on its own) and the GIF writer (all frames),
// and the files written are read back. PNG must give back the scaled
// picture exactly; GIF too, for frames of at most as many colours as a GIF
// frame holds and no partial transparency. Pictures over 96 x 96 pixels
// are read and then left, to keep each run short.
#include "fuzz/command_case.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <vector>

#include "files.h"
#include "formats.h"
#include "output.h"
#include "tovrin/host.hpp"

namespace tovrin::test {
namespace {

using tool::Format;
using tool::Picture;

constexpr int kMaxFrames = 4;
constexpr int kMaxSidePixels = 96;

std::string Folder() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "tovrin-command-fuzz-XXXXXX").string();
        if (!mkdtemp(t.data())) return std::string();
        // Removed with what is in it when the process ends.
        static std::string removed;
        removed = t;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return t;
    }();
    return dir;
}

// The scaled frame as the command reads it out of the Scaler.
Picture ReadScaled(const Scaler& s) {
    Picture p;
    p.width = s.outputWidth();
    p.height = s.outputHeight();
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    s.read(p.rgba.data(), std::ptrdiff_t(p.width) * 4, PixelFormat::Rgba8888);
    return p;
}

void Write(Format format, const std::string& path, const std::vector<Picture>& frames, bool alpha) {
    tool::OutputFile out(path);
    tool::EncoderSetup setup;
    setup.width = frames[0].width;
    setup.height = frames[0].height;
    setup.alpha = alpha;
    setup.frames = int(frames.size());
    auto encoder = tool::NewEncoder(format, out, setup);
    for (const Picture& p : frames) {
        const tool::RowReader rows = [&p](int first, int last, uint8_t* rgba) {
            const size_t row = size_t(p.width) * 4;
            std::memcpy(rgba, &p.rgba[size_t(first) * row], size_t(last - first + 1) * row);
        };
        encoder->Frame(rows, Rect{0, 0, p.width, p.height}, 1);
    }
    encoder->Finish();
    encoder.reset();
    out.Close();
    out.Commit();
}

// Whether a GIF frame can hold the picture exactly: opaque or fully
// transparent pixels only, and few enough colours.
bool GifExact(const Picture& p, bool alpha) {
    std::set<uint32_t> colours;
    bool transparent = false;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        const uint8_t a = p.rgba[i + 3];
        if (alpha && a == 0) {
            transparent = true;
            continue;
        }
        if (a != 255) return false;
        colours.insert(uint32_t(p.rgba[i]) << 16 | uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2]);
    }
    return colours.size() <= (transparent ? 255u : 256u);
}

std::string Differs(const Picture& got, const Picture& want, bool onlyVisible, const std::string& what) {
    if (got.width != want.width || got.height != want.height)
        return what + " is " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", not " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (size_t i = 0; i < want.rgba.size(); i += 4) {
        // A transparent GIF pixel has no colour.
        const bool hidden = onlyVisible && want.rgba[i + 3] == 0;
        if (hidden ? got.rgba[i + 3] != 0 : std::memcmp(&got.rgba[i], &want.rgba[i], 4) != 0) {
            const size_t at = i / 4;
            return what + " differs at (" + std::to_string(at % size_t(want.width)) + ", " +
                   std::to_string(at / size_t(want.width)) + ")";
        }
    }
    return {};
}

}  // namespace

std::string CheckCommandInput(const uint8_t* data, size_t size, const char* modulePath) {
    static const Library lib(modulePath);
    if (size < 2) return {};
    const Entry& entry = lib.entries()[data[0] % lib.entries().size()];
    const ScalerOptions options{data[1] & 2 ? 2 : 1, data[1] & 1 ? AlphaMode::Replicate : AlphaMode::Filter};
    const std::vector<uint8_t> bytes(data + 2, data + size);
    const std::string input = "input", dir = Folder();
    if (dir.empty()) return "cannot make a folder for the files written";
    std::string stage = "reading";
    try {
        // The readers, as the command picks them.
        std::vector<Picture> frames;
        bool alpha = false;
        const Format format = tool::Sniff(bytes, input);
        if (format == Format::Gif) {
            const tool::GifSummary summary = tool::ScanGif(bytes.data(), bytes.size(), input);
            tool::GifDecoder decoder(bytes.data(), bytes.size(), input);
            Picture frame;
            int delay = 0;
            while (int(frames.size()) < kMaxFrames && decoder.Next(frame, delay)) frames.push_back(frame);
            if (frames.empty()) return "a GIF that ScanGif took has no frame";
            if (frame.width != summary.width || frame.height != summary.height)
                return "a GIF frame is not the size ScanGif gave";
            alpha = summary.hasAlpha;
        } else {
            frames.push_back(format == Format::Png ? tool::DecodePng(bytes.data(), bytes.size(), input)
                                                   : tool::DecodeJpeg(bytes.data(), bytes.size(), input));
            alpha = frames[0].hasAlpha;
        }
        const int width = frames[0].width, height = frames[0].height;
        for (const Picture& f : frames)
            if (f.rgba.size() != size_t(width) * size_t(height) * 4) return "a frame with pixel data of the wrong size";
        if (width > kMaxSidePixels || height > kMaxSidePixels) return {};

        stage = "scaling";
        Scaler scaler(entry, width, height, options);
        std::vector<Picture> scaled;
        for (const Picture& f : frames) {
            scaler.draw(f.rgba.data(), std::ptrdiff_t(width) * 4, PixelFormat::Rgba8888);
            scaled.push_back(ReadScaled(scaler));
        }

        stage = "writing PNG";
        const std::string png = dir + "/out.png", gif = dir + "/out.gif";
        for (size_t i = 0; i < scaled.size(); ++i) {
            Write(Format::Png, png, {scaled[i]}, alpha);
            stage = "reading the PNG written";
            const std::vector<uint8_t> file = tool::ReadInput(png);
            Picture back = tool::DecodePng(file.data(), file.size(), png);
            if (auto d = Differs(back, scaled[i], false, "the PNG of frame " + std::to_string(i)); !d.empty())
                return d + " (\"" + entry.name + "\" " + std::to_string(entry.scale) + "x)";
        }

        stage = "writing GIF";
        Write(Format::Gif, gif, scaled, alpha);
        stage = "reading the GIF written";
        const std::vector<uint8_t> file = tool::ReadInput(gif);
        tool::GifDecoder decoder(file.data(), file.size(), gif);
        Picture back;
        int delay = 0;
        for (size_t i = 0; i < scaled.size(); ++i) {
            if (!decoder.Next(back, delay)) return "the GIF written has " + std::to_string(i) + " frames";
            if (!GifExact(scaled[i], alpha)) continue;
            if (auto d = Differs(back, scaled[i], alpha, "the GIF of frame " + std::to_string(i)); !d.empty())
                return d + " (\"" + entry.name + "\" " + std::to_string(entry.scale) + "x)";
        }
        if (decoder.Next(back, delay)) return "the GIF written has more frames than were written";
    } catch (const Error& e) {
        const std::string message = e.what();
        if (message.empty() || message.find('\n') != std::string::npos)
            return "the error is not one line: \"" + message + "\"";
        // Only the readers may refuse the input.
        if (stage != "reading") return "an Error while " + stage + ": " + message;
    } catch (const std::exception& e) {
        return "an exception that is not an Error while " + stage + ": " + e.what();
    }
    return {};
}

}  // namespace tovrin::test
