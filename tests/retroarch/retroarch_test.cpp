// RetroArch itself, headless, with the plug-in: the test core draws its
// moving picture, RetroArch (null video driver) filters it through a Tovrin
// .filt file and records the filtered frames raw, and every recorded frame
// must equal what the host API makes of the same frame, bit for bit. One
// RetroArch run per row of the table below, for every core pixel format and
// for one and two worker threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "retroarch/filter_files.h"
#include "test_picture.h"
#include "tovrin/host.hpp"

namespace {

namespace fs = std::filesystem;
using tovrin::PixelFormat;
using tovrin::test::CoreFormat;

constexpr int kFrames = 24;

#ifndef RETROARCH_ENVIRONMENT
#define RETROARCH_ENVIRONMENT ""
#endif

// Every family: replication, scanlines, fields, blur, smoothing, the
// edge-directed filters at 2x and 4x, HQ.
struct Row {
    const char* name;
    int scale;
};
constexpr Row kRows[] = {
    {"Plain", 3},  {"Horizontal 50%", 2}, {"Interleaved", 2}, {"Blur", 3}, {"Simple Smoothing", 3},
    {"2xSaI", 4},  {"Super Eagle", 2},    {"HQ3X", 3},        {"HQ4X", 4},
};

const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.flush()) << path;
}

const char* FormatName(CoreFormat format) {
    switch (format) {
        case CoreFormat::Rgb565: return "rgb565";
        case CoreFormat::Xrgb8888: return "xrgb8888";
        case CoreFormat::Rgb1555: return "0rgb1555";
    }
    return "?";
}

// What the filter is handed: the frontend turns 0RGB1555 into RGB565
// (green widened by replication) before any filter.
PixelFormat FilterFormat(CoreFormat format) {
    return format == CoreFormat::Xrgb8888 ? PixelFormat::Xrgb8888 : PixelFormat::Rgb565;
}

std::vector<uint8_t> FilterInput(int frame, CoreFormat format) {
    const std::ptrdiff_t pitch = tovrin::test::CorePitch(format);
    std::vector<uint8_t> pixels(size_t(pitch) * tovrin::test::kPictureHeight);
    tovrin::test::DrawPicture(frame, format, pixels.data(), pitch);
    if (format == CoreFormat::Rgb1555) {
        for (size_t i = 0; i + 1 < pixels.size(); i += 2) {
            uint16_t p;
            std::memcpy(&p, &pixels[i], 2);
            const unsigned g5 = (p >> 5) & 0x1F;
            p = uint16_t(((p >> 10) & 0x1F) << 11 | ((g5 << 1) | (g5 >> 4)) << 5 | (p & 0x1F));
            std::memcpy(&pixels[i], &p, 2);
        }
    }
    return pixels;
}

// The recorder's rgb24: 5- and 6-bit channels widened by replication, the
// top byte of XRGB8888 dropped.
void ToRgb24(PixelFormat format, const uint8_t* row, int count, uint8_t* rgb) {
    for (int x = 0; x < count; ++x, rgb += 3) {
        if (format == PixelFormat::Rgb565) {
            uint16_t p;
            std::memcpy(&p, row + 2 * x, 2);
            const unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            rgb[0] = uint8_t(r << 3 | r >> 2);
            rgb[1] = uint8_t(g << 2 | g >> 4);
            rgb[2] = uint8_t(b << 3 | b >> 2);
        } else {
            uint32_t p;
            std::memcpy(&p, row + 4 * x, 4);
            rgb[0] = uint8_t(p >> 16);
            rgb[1] = uint8_t(p >> 8);
            rgb[2] = uint8_t(p);
        }
    }
}

// The frames the host API draws from the test picture, as rgb24.
std::vector<uint8_t> Expected(const tovrin::Entry& entry, CoreFormat core) {
    tovrin::Scaler scaler(entry, tovrin::test::kPictureWidth, tovrin::test::kPictureHeight);
    const PixelFormat format = FilterFormat(core);
    const int width = scaler.outputWidth(), height = scaler.outputHeight(), bytes = tovrin::BytesPerPixel(format);
    std::vector<uint8_t> out(size_t(width) * height * bytes), rgb(size_t(width) * height * 3 * kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::vector<uint8_t> input = FilterInput(frame, core);
        scaler.draw(input.data(), tovrin::test::CorePitch(core), format);
        scaler.read(out.data(), std::ptrdiff_t(width) * bytes, format);
        for (int y = 0; y < height; ++y)
            ToRgb24(format, &out[size_t(y) * width * bytes], width,
                    &rgb[((size_t(frame) * height + y) * width) * 3]);
    }
    return rgb;
}

// A scratch directory per run: RetroArch's home, its configuration, and the
// installed layout in small: lib/libtovrin.so (a link to the module built)
// and lib/retroarch/filters/video/ with a copy of the plug-in (RetroArch
// passes over links there) and the row's .filt file as the build wrote it,
// limited to the run's threads.
struct Recording {
    fs::path dir;
    std::string log;
    std::string recording;
    int status = -1;
};

Recording RunRetroArch(const tovrin::Entry& entry, CoreFormat core, int threads, int outWidth, int outHeight) {
    Recording run;
    const std::string file = tovrin::retroarch::FilterFileName(Lib(), entry);
    run.dir = fs::path(TOVRIN_RETROARCH_WORK) / (std::string(FormatName(core)) + "-" + std::to_string(threads)) /
              file.substr(0, file.size() - 5);
    fs::remove_all(run.dir);
    const fs::path filters = run.dir / "lib" / "retroarch" / "filters" / "video";
    fs::create_directories(run.dir / "home");
    fs::create_directories(filters);
    fs::create_symlink(TOVRIN_MODULE_PATH, run.dir / "lib" / "libtovrin.so");
    fs::copy_file(fs::path(TOVRIN_RETROARCH_FILTERS) / "libtovrin_retroarch.so", filters / "libtovrin_retroarch.so");
    Write(filters / file,
          Read(fs::path(TOVRIN_RETROARCH_FILTERS) / file) + "tovrin_threads = " + std::to_string(threads) + "\n");
    Write(run.dir / "base.cfg",
          "config_save_on_exit = \"false\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
          "pause_nonactive = \"false\"\nvideo_font_enable = \"false\"\nmenu_enable_widgets = \"false\"\n"
          "video_smooth = \"false\"\n");
    Write(run.dir / "run.cfg", "video_driver = \"null\"\nvideo_filter = \"" + (filters / file).string() +
                                   "\"\nvideo_post_filter_record = \"true\"\nvideo_gpu_record = \"false\"\n");
    Write(run.dir / "rec.cfg",
          "format = \"rawvideo\"\nvcodec = \"rawvideo\"\npix_fmt = \"rgb24\"\naudio_enable = \"false\"\n");
    const fs::path d = run.dir;
    const std::string command = "cd '" + d.string() + "' && HOME='" + (d / "home").string() + "' XDG_CONFIG_HOME='" +
                                (d / "home").string() + "' TOVRIN_TEST_CORE_FORMAT=" + FormatName(core) +
                                " " RETROARCH_ENVIRONMENT " timeout 120 " RETROARCH_EXECUTABLE " --verbose --config=base.cfg"
                                " --appendconfig=run.cfg -L '" TOVRIN_TEST_CORE "' --max-frames=" +
                                std::to_string(kFrames) + " --record=out.rgb --recordconfig=rec.cfg --size=" +
                                std::to_string(outWidth) + "x" + std::to_string(outHeight) +
                                " </dev/null >log.txt 2>&1";
    run.status = std::system(command.c_str());
    run.log = Read(d / "log.txt");
    run.recording = Read(d / "out.rgb");
    return run;
}

struct Case {
    CoreFormat format;
    int threads;
};

class RetroArchRun : public testing::TestWithParam<Case> {};

TEST_P(RetroArchRun, RecordsTheHostApisFramesForEveryFamily) {
    const Case c = GetParam();
    const int offered = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = std::min(c.threads, offered);
    for (const Row& row : kRows) {
        const tovrin::Entry entry = Lib().find(row.name, row.scale);
        // The plug-in asks for as many worker threads as the picture has bands.
        const int packets = std::clamp(tovrin::Scaler(entry, tovrin::test::kPictureWidth, tovrin::test::kPictureHeight,
                                                      {.threads = threads})
                                           .bands(),
                                       1, threads);
        const int width = tovrin::test::kPictureWidth * entry.scale, height = tovrin::test::kPictureHeight * entry.scale;
        SCOPED_TRACE("\"" + entry.name + "\" " + std::to_string(entry.scale) + "x, " + FormatName(c.format) + ", " +
                     std::to_string(threads) + " threads (" + std::to_string(packets) + " used)");
        const Recording run = RunRetroArch(entry, c.format, c.threads, width, height);
        // A plug-in that fails to load leaves RetroArch running unfiltered
        // and content: the log must show it loaded with this row.
        const bool loaded =
            run.log.find("[SoftFilter]: Found plug: Tovrin pixel-art scalers (tovrin).") != std::string::npos &&
            run.log.find("[Tovrin]: \"" + entry.name + "\" " + std::to_string(entry.scale) + "x from " +
                         (run.dir / "lib" / "libtovrin.so").string()) != std::string::npos &&
            run.log.find("Using " + std::to_string(packets) + " threads for softfilter.") != std::string::npos;
        ASSERT_TRUE(run.status == 0 && loaded) << "status " << run.status << ", log:\n" << run.log;
        const size_t frameBytes = size_t(width) * height * 3;
        ASSERT_EQ(run.recording.size(), frameBytes * kFrames) << "not " << kFrames << " frames of " << width << "x"
                                                              << height << " (the filter's size)";
        const std::vector<uint8_t> expected = Expected(entry, c.format);
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto* want = &expected[frame * frameBytes];
            const auto* got = reinterpret_cast<const uint8_t*>(run.recording.data()) + frame * frameBytes;
            if (std::memcmp(want, got, frameBytes) == 0) continue;
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < frameBytes; i += 3)
                if (std::memcmp(want + i, got + i, 3) != 0 && differ++ == 0) first = i / 3;
            ADD_FAILURE() << "frame " << frame << ": " << differ << " pixels differ, the first at ("
                          << first % width << ", " << first / width << "): expected " << int(want[3 * first]) << ","
                          << int(want[3 * first + 1]) << "," << int(want[3 * first + 2]) << ", recorded "
                          << int(got[3 * first]) << "," << int(got[3 * first + 1]) << "," << int(got[3 * first + 2]);
            break;
        }
        if (!HasFailure()) fs::remove_all(run.dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RetroArchRun,
                         testing::Values(Case{CoreFormat::Rgb565, 1}, Case{CoreFormat::Rgb565, 2},
                                         Case{CoreFormat::Xrgb8888, 1}, Case{CoreFormat::Xrgb8888, 2},
                                         Case{CoreFormat::Rgb1555, 1}, Case{CoreFormat::Rgb1555, 2}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(FormatName(info.param.format)) + "_" +
                                    std::to_string(info.param.threads) + "thread";
                         });

}  // namespace
