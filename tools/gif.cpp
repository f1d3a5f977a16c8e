// GIF with giflib: animated pictures read frame by frame and composed as a
// viewer shows them; written a frame at a time with a palette per frame.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "formats.h"
#include "quantize.h"

namespace tool {
namespace {

// Every frame is the whole logical screen once composed, and is scaled as
// such: the frames times the screen bound the work a small file can ask for.
constexpr uint64_t kMaxComposedPixels = uint64_t(1) << 28;
// Counted in Next together with the composed pixels; the first frame past either bound throws
// before any of it is decoded.
constexpr int kMaxFrames = 16384;

// The whole GIF in memory, consumed from the front by ReadGif: data advances and left shrinks by
// each read.
struct MemoryReader {
    const uint8_t* data;
    size_t left;
};

// giflib's input callback, which copies no more than is left; with 5 bytes left and 10 asked it
// copies 5 and returns 5, a short read that giflib reports as an error. A negative size is taken
// as 0.
int ReadGif(GifFileType* gif, GifByteType* out, int size) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(size, 0)), r->left);
    std::memcpy(out, r->data, n);
    r->data += n;
    r->left -= n;
    return int(n);
}

// giflib's output callback: it returns the full size when the OutputFile takes the bytes and 0
// when it does not, which giflib treats as a write error.
int WriteGif(GifFileType* gif, const GifByteType* data, int size) {
    return static_cast<OutputFile*>(gif->UserData)->Write(data, size_t(size)) ? size : 0;
}

// Keeps a printable text for codes that GifErrorString has no message for.
const char* GifMessage(int code) {
    const char* m = GifErrorString(code);
    return m ? m : "unknown error";
}

// The constructor writes the screen descriptor and, when asked, the loop extension; each Frame
// then adds an optional graphics control block, an image descriptor with its own colour table, and
// the pixel rows; Finish closes the file.
class GifEncoder final : public Encoder {
public:
    GifEncoder(OutputFile& out, const EncoderSetup& setup) : out_(out), setup_(setup) {
        int err = 0;
        gif_ = EGifOpen(&out_, WriteGif, &err);
        if (!gif_) out_.Fail(GifMessage(err));
        EGifSetGifVersion(gif_, true);
        try {
            // Colour resolution 8, background 0 and no global colour table: every frame carries a
            // local table of its own.
            if (EGifPutScreenDesc(gif_, setup.width, setup.height, 8, 0, nullptr) == GIF_ERROR) Fail();
            // A negative count writes no loop extension; the count is stored low byte first, so
            // 300 loops becomes {1, 44, 1}.
            if (setup.loops >= 0) {
                // The loop count, in the application extension every viewer reads.
                const GifByteType count[3] = {1, GifByteType(setup.loops & 0xFF), GifByteType(setup.loops >> 8)};
                if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                    EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
                    EGifPutExtensionBlock(gif_, 3, count) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
                    Fail();
            }
        } catch (...) {
            EGifCloseFile(gif_, nullptr);  // the destructor does not run for a constructor that throws
            throw;
        }
    }

    // Closes without reporting errors when Finish was not reached; Finish sets gif_ to null, so
    // the file is never closed twice.
    ~GifEncoder() override {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }

    void Frame(const RowReader& rows, const tovrin::Rect& changed, int delay) override {
        const int width = setup_.width, band = BandRows(width);
        // An opaque animation after its first frame: only the rectangle the
        // frame rewrote, over the previous frame left in place. With
        // transparency every frame is whole, drawn after clearing the last.
        tovrin::Rect r{0, 0, width, setup_.height};
        if (frames_ > 0 && !setup_.alpha) {
            r = changed;
            if (r.width <= 0 || r.height <= 0) r = {0, 0, 1, 1};  // nothing changed: one pixel, for the delay
        }
        // One band of full-width rows, filled by the row reader for rows first to last.
        std::vector<uint8_t> buffer(size_t(width) * 4 * size_t(std::min(band, setup_.height)));
        const auto eachBand = [&](const auto& use) {
            // Bands start at the rectangle's top: with r.y 10, height 25 and band 16 the reads are
            // rows 10–25, then 26–34.
            for (int first = r.y; first < r.y + r.height; first += band) {
                const int last = std::min(r.y + r.height, first + band) - 1;
                rows(first, last, buffer.data());
                // Each row's pointer starts at column r.x, so the callbacks see only the
                // rectangle's pixels.
                for (int y = first; y <= last; ++y) use(y, &buffer[(size_t(y - first) * width + r.x) * 4]);
            }
        };
        // Five bits per channel make a 15-bit colour key: (255, 128, 0) gives 31<<10 | 16<<5 | 0 =
        // 32256.
        const auto key = [](const uint8_t* p) {
            return uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        };
        std::vector<uint32_t> histogram(kColours555, 0);
        bool transparent = false;
        // The first pass counts only opaque colours; pixels with alpha below 128 just mark that a
        // transparent slot is needed.
        eachBand([&](int, const uint8_t* p) {
            for (int x = 0; x < r.width; ++x, p += 4) {
                if (setup_.alpha && p[3] < 128)
                    transparent = true;
                else
                    ++histogram[key(p)];
            }
        });
        // With transparency, at most 255 colours are asked for, so the slot after them is free for
        // the transparent index.
        const Palette palette = MakePalette(histogram, transparent ? 255 : 256);
        const int used = int(palette.colours.size()) + (transparent ? 1 : 0);
        // GIF colour tables come in powers of two from 2 up: 5 used entries give a table of 8,
        // padded with black.
        int mapSize = 2;
        while (mapSize < used) mapSize *= 2;
        std::vector<GifColorType> colours(size_t(mapSize), GifColorType{0, 0, 0});
        for (size_t i = 0; i < palette.colours.size(); ++i)
            colours[i] = {GifByteType(palette.colours[i] >> 16), GifByteType(palette.colours[i] >> 8),
                          GifByteType(palette.colours[i])};
        const int transparentIndex = transparent ? int(palette.colours.size()) : NO_TRANSPARENT_COLOR;
        // A single opaque frame needs no graphics control block; animation needs it for the delay
        // and alpha needs it for the transparent index.
        if (setup_.frames > 1 || setup_.alpha) {
            GraphicsControlBlock control{};
            // Pictures with alpha clear each frame before the next; opaque ones keep it, so that a
            // later partial rectangle draws over it.
            control.DisposalMode = setup_.alpha ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
            control.UserInputFlag = false;
            control.DelayTime = delay;
            control.TransparentColor = transparentIndex;
            GifByteType bytes[4];
            const size_t length = EGifGCBToExtension(&control, bytes);
            if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), bytes) == GIF_ERROR) Fail();
        }
        ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
        if (!map) throw std::bad_alloc();
        const int status = EGifPutImageDesc(gif_, r.x, r.y, r.width, r.height, false, map);
        // Freed before the status is checked, so the map is not leaked when Fail throws.
        GifFreeMapObject(map);
        if (status == GIF_ERROR) Fail();
        std::vector<GifPixelType> line(size_t(r.width));
        // The second pass asks the row reader for the same bands again and maps each pixel to its
        // palette slot, or to the transparent slot when alpha is below 128.
        eachBand([&](int y, const uint8_t* p) {
            for (int x = 0; x < r.width; ++x, p += 4)
                line[size_t(x)] = GifPixelType(setup_.alpha && p[3] < 128 ? transparentIndex : palette.index[key(p)]);
            if (EGifPutLine(gif_, line.data(), r.width) == GIF_ERROR) Fail();
            // Progress is reported in finished rows, and only when the output has a single frame.
            if (setup_.progress && setup_.frames == 1) setup_.progress(y + 1);
        });
        // After the first frame, opaque output writes only the changed rectangle.
        ++frames_;
    }

    void Finish() override {
        int err = 0;
        // gif_ is cleared before the close, so the destructor never closes the handle again,
        // whether the close succeeds or Fail is called.
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &err) == GIF_ERROR) out_.Fail(GifMessage(err));
    }

private:
    // Used only while gif_ is open; the text comes from giflib's last error on the handle.
    [[noreturn]] void Fail() { out_.Fail(GifMessage(gif_->Error)); }

    OutputFile& out_;
    EncoderSetup setup_;
    GifFileType* gif_ = nullptr;
    int frames_ = 0;
};

}  // namespace

// Closed however the decoder goes, its constructor throwing included.
struct GifDecoder::Gif {
    GifFileType* file = nullptr;
    MemoryReader reader{};
    ~Gif() {
        if (file) DGifCloseFile(file, nullptr);
    }
};

// The reader points into the caller's bytes, which must stay alive for as long as the decoder
// reads frames.
GifDecoder::GifDecoder(const uint8_t* data, size_t size, const std::string& path)
    : gif_(std::make_unique<Gif>()), path_(path) {
    gif_->reader = {data, size};
    int err = 0;
    gif_->file = DGifOpen(&gif_->reader, ReadGif, &err);
    if (!gif_->file) Corrupt(GifMessage(err));
    width_ = gif_->file->SWidth;
    height_ = gif_->file->SHeight;
    // Negative sides become 0, which CheckPictureSize rejects as an empty picture.
    CheckPictureSize(path, uint64_t(std::max(width_, 0)), uint64_t(std::max(height_, 0)));
    canvas_.assign(size_t(width_) * height_ * 4, 0);  // transparent until drawn
}

GifDecoder::~GifDecoder() = default;

void GifDecoder::Corrupt(const std::string& why) const {
    throw tovrin::Error(InputName(path_) + " is a corrupt or truncated GIF (" + why + ")");
}

// Reads records until an image descriptor is found. Extensions met on the way set this frame's
// control block and the loop count, and the terminator ends the stream. The control block starts
// fresh on each call, so a frame without one has no transparent index, no disposal and a delay of
// 0.
bool GifDecoder::Next(Picture& frame, int& delay) {
    GifFileType* f = gif_->file;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(f, &type) == GIF_ERROR) Corrupt(GifMessage(f->Error));
        if (type == TERMINATE_RECORD_TYPE) {
            if (frames_ == 0) throw tovrin::Error(InputName(path_) + " is a GIF without frames");
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(f, &code, &block) == GIF_ERROR) Corrupt(GifMessage(f->Error));
            // block[0] is the length of the sub-block; the control block needs at least 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(4, block + 1, &control);
            // The loop count lives only in an application extension carrying one of these two
            // identifiers.
            bool loop = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                        (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
            // Every remaining sub-block is read so that giflib moves past the extension; in a loop
            // extension, the first sub-block with id 1 holds the count, low byte first.
            while (block) {
                if (DGifGetExtensionNext(f, &block) == GIF_ERROR) Corrupt(GifMessage(f->Error));
                if (loop && block && block[0] >= 3 && block[1] == 1) {
                    loops_ = block[2] | block[3] << 8;
                    loop = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) Corrupt("an unknown record");
        if (DGifGetImageDesc(f) == GIF_ERROR) Corrupt(GifMessage(f->Error));
        const GifImageDesc& d = f->Image;
        // The frame gets its own size limits, apart from the screen's.
        if (d.Width <= 0 || d.Height <= 0) Corrupt("a frame without pixels");
        if (d.Width > tovrin::kMaxSide || d.Height > tovrin::kMaxSide ||
            uint64_t(d.Width) * uint64_t(d.Height) > tovrin::kMaxSourcePixels)
            throw tovrin::Error(InputName(path_) + " has a frame of " + std::to_string(d.Width) + "x" +
                                std::to_string(d.Height) + " pixels; the limit is " + std::to_string(tovrin::kMaxSide) +
                                " on a side and " + std::to_string(tovrin::kMaxSourcePixels) + " pixels");
        // Each frame returned is the whole screen, so the screen's area is counted for every
        // frame: a 1000x1000 screen allows 268 frames and throws on the 269th.
        composed_ += uint64_t(width_) * uint64_t(height_);
        if (++frames_ > kMaxFrames || composed_ > kMaxComposedPixels)
            throw tovrin::Error(InputName(path_) + " has more frames than tovrin takes: at most " +
                                std::to_string(kMaxFrames) + " frames and " + std::to_string(kMaxComposedPixels) +
                                " pixels over all frames");
        // The frame's own colour table if it has one, else the global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : f->SColorMap;
        if (!map) Corrupt("a frame without a colour table");

        // What the previous frame's disposal method asks for.
        const auto rowOf = [&](std::vector<uint8_t>& v, int x, int y, int w) { return &v[(size_t(y) * w + x) * 4]; };
        // A frame wholly off the screen covers nothing: nothing to clear,
        // restore or keep (and no row of it to address).
        const bool covered = rectW_ > 0 && rectH_ > 0;
        // The previous frame's disposal is applied to its clamped rectangle before this frame
        // draws.
        if (!covered) {
        } else if (disposal_ == DISPOSE_BACKGROUND) {
            for (int y = rectY_; y < rectY_ + rectH_; ++y) std::memset(rowOf(canvas_, rectX_, y, width_), 0, size_t(rectW_) * 4);
        } else if (disposal_ == DISPOSE_PREVIOUS && !saved_.empty()) {
            for (int y = 0; y < rectH_; ++y)
                std::memcpy(rowOf(canvas_, rectX_, rectY_ + y, width_), rowOf(saved_, 0, y, rectW_), size_t(rectW_) * 4);
        }
        // The frame's rectangle is clamped to the screen: Left -5 and Width 20 on a 10-wide screen
        // give x 0 and width 10.
        rectX_ = std::clamp(d.Left, 0, width_);
        rectY_ = std::clamp(d.Top, 0, height_);
        rectW_ = std::clamp(d.Left + d.Width, 0, width_) - rectX_;
        rectH_ = std::clamp(d.Top + d.Height, 0, height_) - rectY_;
        // Kept until the next call, which applies it.
        disposal_ = control.DisposalMode;
        saved_.clear();
        // What lies under this frame is saved before it draws, so that the next call can restore
        // it.
        if (disposal_ == DISPOSE_PREVIOUS && rectW_ > 0 && rectH_ > 0) {
            saved_.resize(size_t(rectW_) * rectH_ * 4);
            for (int y = 0; y < rectH_; ++y)
                std::memcpy(rowOf(saved_, 0, y, rectW_), rowOf(canvas_, rectX_, rectY_ + y, width_), size_t(rectW_) * 4);
        }

        std::vector<GifPixelType> line(size_t(d.Width));
        // The line is always read from giflib, even for rows or pixels off the screen, so that the
        // decoder stays at the right place in the data. Pixels with the transparent index leave
        // the canvas as it is.
        const auto drawRow = [&](int row) {
            if (DGifGetLine(f, line.data(), d.Width) == GIF_ERROR) Corrupt(GifMessage(f->Error));
            const int y = d.Top + row;
            if (y < 0 || y >= height_) return;
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                if (cx < 0 || cx >= width_ || line[size_t(x)] == control.TransparentColor) continue;
                uint8_t* p = &canvas_[(size_t(y) * width_ + cx) * 4];
                if (line[size_t(x)] < map->ColorCount) {
                    const GifColorType& c = map->Colors[line[size_t(x)]];
                    p[0] = c.Red;
                    p[1] = c.Green;
                    p[2] = c.Blue;
                } else {
                    p[0] = p[1] = p[2] = 0;  // an index past the table
                }
                p[3] = 255;
            }
        };
        if (d.Interlace) {
            // The four interlace passes store rows 0, 8, 16…, then 4, 12…, then 2, 6…, then the
            // odd rows.
            constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = kStart[pass]; row < d.Height; row += kStep[pass]) drawRow(row);
        } else {
            for (int row = 0; row < d.Height; ++row) drawRow(row);
        }

        frame.width = width_;
        frame.height = height_;
        // The frame gets a copy of the canvas; the canvas stays with the decoder for the next
        // frame to build on.
        frame.rgba = canvas_;
        frame.hasAlpha = false;
        // Stops at the first pixel that is not fully opaque.
        for (size_t i = 3; i < frame.rgba.size() && !frame.hasAlpha; i += 4) frame.hasAlpha = frame.rgba[i] != 255;
        // The GIF delay, in hundredths of a second.
        delay = control.DelayTime;
        return true;
    }
}

// Decodes every frame to count them and find any alpha; the loop count is read after the
// terminator, since the loop extension may come before any frame.
GifSummary ScanGif(const uint8_t* data, size_t size, const std::string& path) {
    GifDecoder decoder(data, size, path);
    GifSummary s;
    s.width = decoder.width();
    s.height = decoder.height();
    Picture frame;
    int delay = 0;
    while (decoder.Next(frame, delay)) {
        ++s.frames;
        s.hasAlpha = s.hasAlpha || frame.hasAlpha;
    }
    s.loops = decoder.loops();
    return s;
}

std::unique_ptr<Encoder> NewGifEncoder(OutputFile& out, const EncoderSetup& setup) {
    return std::make_unique<GifEncoder>(out, setup);
}

}  // namespace tool
