// JPEG reading with libjpeg-turbo.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "formats.h"

namespace tool {
namespace {

struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    failure->manager.format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// libjpeg goes on past damaged data with a warning and fills the rest of the
// picture with grey; a damaged or cut file is an error here, like a PNG's.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level != -1) return;
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_TOO_MUCH_DATA:
            OnJpegError(info);
        default:
            break;
    }
}

// A progressive file may hold any number of scans, each a pass over the
// whole picture; real ones have about ten.
constexpr int kMaxScans = 1000;

void OnJpegProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        std::snprintf(reinterpret_cast<JpegFailure*>(info->err)->message, JMSG_LENGTH_MAX, "more than %d scans",
                      kMaxScans);
        std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
    }
}

}  // namespace

Picture DecodeJpeg(const uint8_t* data, size_t size, const std::string& path) {
    const std::string name = InputName(path);
    jpeg_decompress_struct info{};
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = OnJpegError;
    failure.manager.emit_message = OnJpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnJpegProgress;
    Picture picture;
    std::vector<uint8_t> row;
    volatile uint64_t tooWide = 0, tooHigh = 0;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        throw tovrin::Error(name + " is a corrupt or truncated JPEG (" + failure.message + ")");
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width > unsigned(tovrin::kMaxSide) || info.image_height > unsigned(tovrin::kMaxSide) ||
        uint64_t(info.image_width) * info.image_height > tovrin::kMaxSourcePixels) {
        tooWide = info.image_width;
        tooHigh = info.image_height;
    } else {
        // Four-channel files are CMYK (or YCCK turned into CMYK); Adobe's,
        // nearly all of them, store the inks inverted.
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        picture.width = int(info.output_width);
        picture.height = int(info.output_height);
        picture.rgba.resize(size_t(picture.width) * picture.height * 4);
        row.resize(size_t(picture.width) * 4);
        while (info.output_scanline < info.output_height) {
            const int y = int(info.output_scanline);
            uint8_t* out = &picture.rgba[size_t(y) * picture.width * 4];
            JSAMPROW rows[1] = {cmyk ? row.data() : out};
            jpeg_read_scanlines(&info, rows, 1);
            if (!cmyk) continue;
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &row[size_t(x) * 4];
                const unsigned k = info.saw_Adobe_marker ? p[3] : 255u - p[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned ink = info.saw_Adobe_marker ? p[c] : 255u - p[c];
                    out[x * 4 + c] = uint8_t((ink * k + 127) / 255);
                }
                out[x * 4 + 3] = 255;
            }
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    if (tooWide) CheckPictureSize(path, tooWide, tooHigh);
    return picture;
}

}  // namespace tool
