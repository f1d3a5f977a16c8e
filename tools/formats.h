// The picture formats of the command: reading PNG, GIF (animated too) and
// JPEG from memory, writing PNG and GIF a band of rows at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "output.h"
#include "tovrin/host.hpp"

namespace tool {

enum class Format { Png, Gif, Jpeg };

const char* FormatName(Format format);  // "PNG"
// The output format a name asks for by its extension (.png or .gif, any
// case), or a format name given with --format ("png", "gif").
std::optional<Format> OutputFormatOfName(const std::string& path);
std::optional<Format> ParseOutputFormat(std::string_view name);
// Files a folder given as input contributes: .png, .gif, .jpg and .jpeg.
bool IsPictureName(const std::string& name);

// How inputs are named in messages ("-" is standard input).
std::string InputName(const std::string& path);

// The whole of an input: a file, or standard input for "-". A FIFO without
// a writer reads as empty rather than blocking; a folder is an error.
std::vector<uint8_t> ReadInput(const std::string& path);

// The format of `bytes` from their first bytes; throws an Error naming the
// file when they are none of PNG, GIF and JPEG.
Format Sniff(const std::vector<uint8_t>& bytes, const std::string& path);

// Throws the command's Error for a picture over the Scaler's limits.
void CheckPictureSize(const std::string& path, uint64_t width, uint64_t height);

// Decoders; each throws an Error with a one-line message naming the file.
Picture DecodePng(const uint8_t* data, size_t size, const std::string& path);
Picture DecodeJpeg(const uint8_t* data, size_t size, const std::string& path);

// An animated (or still) GIF, frame by frame, each frame the full logical
// screen composed as a viewer shows it: frames drawn over what the previous
// frame's disposal method left, transparent pixels as alpha 0.
class GifDecoder {
public:
    GifDecoder(const uint8_t* data, size_t size, const std::string& path);
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }
    // The next frame and its delay in hundredths of a second; false after
    // the last. The loop count is known once the first frame is read.
    bool Next(Picture& frame, int& delay);
    int loops() const { return loops_; }  // -1: no loop extension; 0: for ever

private:
    [[noreturn]] void Corrupt(const std::string& why) const;
    struct Gif;
    std::unique_ptr<Gif> gif_;
    std::string path_;
    int width_ = 0, height_ = 0, loops_ = -1;
    int frames_ = 0;
    uint64_t composed_ = 0;
    std::vector<uint8_t> canvas_, saved_;
    int disposal_ = 0;                     // of the frame last returned
    int rectX_ = 0, rectY_ = 0, rectW_ = 0, rectH_ = 0;
};

// What reading a whole GIF tells before anything is scaled: it also checks
// every frame, so a corrupt one fails the run before any output is written.
struct GifSummary {
    int width = 0, height = 0, frames = 0, loops = -1;
    bool hasAlpha = false;
};
GifSummary ScanGif(const uint8_t* data, size_t size, const std::string& path);

// Rows first..last of the picture being written into `rgba`, 4 bytes a
// pixel in the order R, G, B, A, rows of width × 4 bytes.
using RowReader = std::function<void(int first, int last, uint8_t* rgba)>;

struct EncoderSetup {
    int width = 0, height = 0;
    bool alpha = false;  // write alpha (PNG) or a transparent colour (GIF)
    int frames = 1;
    int loops = -1;      // GIF loop count, -1 for none
    // Told the number of rows written so far, for progress.
    std::function<void(int rows)> progress;
};

class Encoder {
public:
    virtual ~Encoder() = default;
    // One frame; `changed` bounds where it can differ from the previous one
    // (ignored for the first frame). `delay` in hundredths of a second.
    virtual void Frame(const RowReader& rows, const tovrin::Rect& changed, int delay) = 0;
    virtual void Finish() = 0;
};

std::unique_ptr<Encoder> NewEncoder(Format format, OutputFile& out, const EncoderSetup& setup);

// Rows per band when reading an output picture of `width` pixels: about a
// mebibyte of RGBA at a time.
int BandRows(int width);

}  // namespace tool
