// PNG with libpng: reading any PNG from memory, writing a band of rows at a
// time.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>

#include "formats.h"

namespace tool {
namespace {

// libpng reports errors through a callback that must not return; it jumps
// back to the function that called libpng, which turns the message into an
// Error once libpng's state is freed.
struct PngFailure {
    jmp_buf jump;
    char message[256] = "";
    std::exception_ptr thrown;  // an Error from outside libpng, carried past it
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    const uint8_t* data;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t size) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (size > r->left) png_error(png, "unexpected end of file");
    std::memcpy(out, r->data, size);
    r->data += size;
    r->left -= size;
}

void WriteToOutput(png_structp png, png_bytep data, size_t size) {
    if (!static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, size)) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

class PngEncoder final : public Encoder {
public:
    PngEncoder(OutputFile& out, const EncoderSetup& setup) : out_(out), setup_(setup) {}

    void Frame(const RowReader& rows, const tovrin::Rect&, int) override {
        if (written_) throw tovrin::Error("cannot write " + out_.path() + ": a PNG holds one picture, not an animation");
        written_ = true;
        const int width = setup_.width, height = setup_.height, band = BandRows(width);
        std::vector<uint8_t> buffer(size_t(width) * 4 * size_t(std::min(band, height)));
        PngFailure failure;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw std::bad_alloc();
        }
        if (setjmp(failure.jump)) {
            png_destroy_write_struct(&png, &info);
            if (failure.thrown) std::rethrow_exception(failure.thrown);
            out_.Fail(failure.message);
        }
        png_set_write_fn(png, &out_, WriteToOutput, FlushNothing);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                     setup_.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        if (!setup_.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the opaque alpha bytes
        for (int first = 0; first < height; first += band) {
            const int last = std::min(height, first + band) - 1;
            // The rows come from outside libpng; what they throw is carried
            // past libpng's frames, which an exception must not cross.
            try {
                rows(first, last, buffer.data());
            } catch (...) {
                failure.thrown = std::current_exception();
            }
            if (failure.thrown) png_error(png, "stopped");
            for (int y = first; y <= last; ++y) png_write_row(png, &buffer[size_t(y - first) * width * 4]);
            if (setup_.progress) setup_.progress(last + 1);
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
    }

    void Finish() override {}

private:
    OutputFile& out_;
    EncoderSetup setup_;
    bool written_ = false;
};

// libpng allocates a chunk's declared length before it reads the chunk and
// only warns when that is over its own limit, so a few bytes claiming a 2 GB
// chunk cost 2 GB before the read fails. A chunk that runs past the end of
// the file fails the read anyway: such a file is refused before libpng sees it.
bool ChunksFitInFile(const uint8_t* data, size_t size) {
    for (size_t at = 8; size - at >= 8;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              size_t(data[at + 3]);
        if (length > size - at - 8) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 8 + length + std::min<size_t>(4, size - at - 8 - length);  // the CRC, where there is one
    }
    return true;
}

}  // namespace

Picture DecodePng(const uint8_t* data, size_t size, const std::string& path) {
    const std::string name = InputName(path);
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw tovrin::Error(name + " is not a PNG file");
    if (!ChunksFitInFile(data, size))
        throw tovrin::Error(name + " is a corrupt or truncated PNG (a chunk runs past the end of the file)");
    MemoryReader reader{data + 8, size - 8};
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    Picture picture;
    std::vector<png_bytep> rows;
    volatile png_uint_32 tooWide = 0, tooHigh = 0;
    if (setjmp(failure.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw tovrin::Error(name + " is a corrupt or truncated PNG (" + failure.message + ")");
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Chunks the picture does not need are skipped unread: libpng would
    // allocate what a text or profile chunk's length claims (gigabytes, in a
    // file of a hundred bytes) before finding the file ends.
    static const png_byte kSkipped[] = "iCCP\0iTXt\0sPLT\0tEXt\0tIME\0zTXt\0eXIf\0hIST\0pCAL\0sCAL\0sTER";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Only in the fuzz targets' build: a mutated chunk keeps its old CRC and
    // compressed data its old checksum; without this nearly every input
    // would stop at the first chunk it changed.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width > png_uint_32(tovrin::kMaxSide) || height > png_uint_32(tovrin::kMaxSide) ||
        uint64_t(width) * height > tovrin::kMaxSourcePixels) {
        tooWide = width;
        tooHigh = height;
    } else {
        const int colourType = png_get_color_type(png, info);
        // Palette to RGB, grey below 8 bits to 8, transparency to alpha,
        // 16-bit channels rounded to 8, grey to RGB, and an opaque alpha
        // channel where there is none: every PNG arrives as 8-bit RGBA.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        picture.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        if (!picture.hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
        picture.width = int(width);
        picture.height = int(height);
        picture.rgba.resize(size_t(width) * height * 4);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = &picture.rgba[size_t(y) * width * 4];
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (tooWide) CheckPictureSize(path, tooWide, tooHigh);
    return picture;
}

std::unique_ptr<Encoder> NewPngEncoder(OutputFile& out, const EncoderSetup& setup) {
    return std::make_unique<PngEncoder>(out, setup);
}

}  // namespace tool
