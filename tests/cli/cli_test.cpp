// The tovrin command end to end: PNG, GIF and JPEG files, animations,
// batches and frame sequences, the gallery, pipes, outputs that must not be
// replaced, signals, the module lookup, and every kind of bad input.
#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <regex>
#include <set>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "formats.h"
#include "tovrin/host.hpp"

namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Cli : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::string(TOVRIN_CLI_WORK) + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    Result Run(const std::string& args) const {
        const std::string cmd = std::string("cd '") + dir_ + "' && '" + TOVRIN_COMMAND + "' " + args + " >" +
                                dir_ + "/.stdout 2>" + dir_ + "/.stderr";
        const int raw = std::system(cmd.c_str());
        Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ + "/.stdout"), Slurp(dir_ + "/.stderr")};
        return r;
    }
    // A shell line in the work folder, with $T the command.
    Result Shell(const std::string& line) const {
        // The script lies beside the work folder, so that it is not in it.
        std::ofstream(dir_ + ".sh") << "cd '" << dir_ << "' && T='" << TOVRIN_COMMAND << "' && { " << line
                                    << "\n} >.stdout 2>.stderr\n";
        const int raw = std::system(("bash '" + dir_ + ".sh'").c_str());
        return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ + "/.stdout"), Slurp(dir_ + "/.stderr")};
    }
    // The command started in the work folder, standard error to `err` (a
    // file in it, or an open descriptor when `errFd` >= 0).
    pid_t Spawn(const std::vector<std::string>& args, int errFd = -1) const {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = errFd >= 0 ? errFd : open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(TOVRIN_COMMAND)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TOVRIN_COMMAND, argv.data());
            _exit(127);
        }
        return pid;
    }
    bool Exists(const std::string& name) const {
        struct stat st {};
        return stat(Path(name).c_str(), &st) == 0;
    }
    // Names in the work folder, hidden ones (stdout/stderr captures) apart
    // from temporary outputs left behind.
    std::vector<std::string> Files(const std::string& sub = "") const {
        std::vector<std::string> names;
        if (DIR* d = opendir((sub.empty() ? dir_ : Path(sub)).c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != ".." && n != ".stdout" && n != ".stderr") names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir_;
};

// Writes a PNG with libpng directly, in the colour type and bit depth given;
// `rows` holds the packed sample bytes as the format lays them out.
void WriteRawPng(const std::string& path, int w, int h, int colourType, int depth,
                 const std::vector<std::vector<uint8_t>>& rows, const std::vector<png_color>& palette = {},
                 const std::vector<uint8_t>& trns = {}, bool interlaced = false) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

// What an 8-bit channel becomes through RGB555 and back.
uint8_t Through555(uint8_t v) { return tovrin::Widen5(tovrin::Narrow8(v)); }

tool::Picture Gradient(int w, int h, bool alpha) {
    tool::Picture p;
    p.width = w;
    p.height = h;
    p.hasAlpha = alpha;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.rgba.push_back(uint8_t(x * 37 + y * 5));
            p.rgba.push_back(uint8_t(y * 41 + 3));
            p.rgba.push_back(uint8_t((x ^ y) * 29));
            p.rgba.push_back(alpha ? uint8_t(x * 50 + y * 13) : 255);
        }
    return p;
}

// Every output pixel is the input pixel at (x / n, y / n), channels through
// RGB555, alpha replicated as is; the colour under full transparency is the
// command's own (it takes that of the nearest visible pixel).
void ExpectReplicated(const tool::Picture& in, const tool::Picture& out, int n) {
    ASSERT_EQ(out.width, in.width * n);
    ASSERT_EQ(out.height, in.height * n);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* o = &out.rgba[(size_t(y) * out.width + x) * 4];
            const uint8_t* i = &in.rgba[(size_t(y / n) * in.width + x / n) * 4];
            ASSERT_EQ(o[3], in.hasAlpha ? i[3] : 255) << x << "," << y;
            if (o[3] == 0) continue;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(o[c], Through555(i[c])) << x << "," << y << " channel " << c;
        }
}

TEST_F(Cli, ScalesWithSeveralScalersAndPlainReplicates) {
    const tool::Picture in = Gradient(16, 10, false);
    tool::WritePng(Path("in.png"), in);
    const tovrin::Library lib(TOVRIN_MODULE_PATH);
    for (const tovrin::Entry& e : lib.entries()) {
        const std::string out = "out-" + std::to_string(e.row) + ".png";
        const Result r = Run("scale in.png " + out + " --scaler '" + e.name + "' --scale " + std::to_string(e.scale));
        ASSERT_EQ(r.status, 0) << e.name << " " << e.scale << ": " << r.err;
        const tool::Picture p = tool::ReadPng(Path(out));
        EXPECT_EQ(p.width, 16 * e.scale) << e.name;
        EXPECT_EQ(p.height, 10 * e.scale) << e.name;
        EXPECT_FALSE(p.hasAlpha);
        if (e.name == "Plain") ExpectReplicated(in, p, e.scale);
    }
    // Names in any case; without --scale the smallest above 1.
    ASSERT_EQ(Run("scale in.png default.png --scaler PLAIN").status, 0);
    EXPECT_EQ(tool::ReadPng(Path("default.png")).width, 32);
}

TEST_F(Cli, KeepsAlphaAndOddSizes) {
    const tool::Picture in = Gradient(7, 5, true);
    tool::WritePng(Path("sprite.png"), in);
    // Alpha by replication, exactly; the default filters it with the scaler.
    const Result r = Run("scale sprite.png big.png --scaler plain --scale 3 --alpha replicate");
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::Picture out = tool::ReadPng(Path("big.png"));
    EXPECT_TRUE(out.hasAlpha);
    ExpectReplicated(in, out, 3);
}

TEST_F(Cli, ReadsEveryColourTypeAndBitDepth) {
    struct Case {
        const char* name;
        int colourType, depth;
        bool interlaced;
    };
    // Grey levels at every depth; the expected 8-bit value is the level
    // scaled to 0..255.
    const Case cases[] = {
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},       {"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, true},        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},     {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true}, {"rgb8", PNG_COLOR_TYPE_RGB, 8, true},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},       {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false},     {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
        {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false}, {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    constexpr int w = 9, h = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool palette = c.colourType == PNG_COLOR_TYPE_PALETTE;
        const int channels = palette ? 1 : Channels(c.colourType);
        const int levels = palette ? (1 << c.depth) : (c.depth >= 8 ? 256 : (1 << c.depth));
        // Expected 8-bit RGBA of every pixel, and the file's samples.
        tool::Picture expected;
        expected.width = w;
        expected.height = h;
        expected.hasAlpha = (c.colourType & PNG_COLOR_MASK_ALPHA) || palette;
        std::vector<png_color> pal;
        std::vector<uint8_t> trns;
        for (int i = 0; i < (palette ? levels : 0); ++i) {
            pal.push_back({uint8_t(i * 47 + 9), uint8_t(i * 91), uint8_t(255 - i * 13)});
            trns.push_back(uint8_t(255 - i * 3));
        }
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < h; ++y) {
            std::vector<uint32_t> samples;  // one per channel per pixel, in file depth
            for (int x = 0; x < w; ++x) {
                const int index = (x * 7 + y * 3) % levels;
                uint8_t rgba[4];
                if (palette) {
                    samples.push_back(uint32_t(index));
                    rgba[0] = pal[size_t(index)].red;
                    rgba[1] = pal[size_t(index)].green;
                    rgba[2] = pal[size_t(index)].blue;
                    rgba[3] = trns[size_t(index)];
                } else {
                    // 8-bit values; 16-bit samples repeat the byte so that
                    // narrowing to 8 bits is exact; low depths use levels.
                    const uint8_t v[4] = {uint8_t(index * 255 / (levels - 1)), uint8_t(x * 28), uint8_t(y * 90),
                                          uint8_t(200 - x * 20)};
                    const bool grey = !(c.colourType & PNG_COLOR_MASK_COLOR);
                    for (int ch = 0; ch < channels; ++ch) {
                        const uint8_t s = (grey && ch == 1) ? v[3] : v[ch];
                        if (c.depth == 16) samples.push_back(uint32_t(s) * 257);
                        else if (c.depth == 8) samples.push_back(s);
                        else samples.push_back(uint32_t(index));
                    }
                    rgba[0] = v[0];
                    rgba[1] = grey ? v[0] : v[1];
                    rgba[2] = grey ? v[0] : v[2];
                    rgba[3] = (c.colourType & PNG_COLOR_MASK_ALPHA) ? v[3] : 255;
                }
                for (uint8_t b : rgba) expected.rgba.push_back(b);
            }
            // Pack the samples at the file's depth, most significant first.
            std::vector<uint8_t> row;
            int bits = 0;
            uint32_t acc = 0;
            for (uint32_t s : samples) {
                if (c.depth == 16) {
                    row.push_back(uint8_t(s >> 8));
                    row.push_back(uint8_t(s));
                    continue;
                }
                acc = (acc << c.depth) | s;
                bits += c.depth;
                if (bits == 8) {
                    row.push_back(uint8_t(acc));
                    acc = 0;
                    bits = 0;
                }
            }
            if (bits) row.push_back(uint8_t(acc << (8 - bits)));
            rows.push_back(row);
        }
        const std::string file = std::string(c.name) + ".png";
        WriteRawPng(Path(file), w, h, c.colourType, c.depth, rows, pal, palette ? trns : std::vector<uint8_t>{},
                    c.interlaced);
        const Result r = Run("scale " + file + " out-" + file + " --scaler plain --scale 2 --alpha=replicate");
        ASSERT_EQ(r.status, 0) << r.err;
        ExpectReplicated(expected, tool::ReadPng(Path("out-" + file)), 2);
    }
}

TEST_F(Cli, FrameSequenceReportsASmallRewriteForASmallChange) {
    tool::Picture a = Gradient(32, 16, false);
    tool::WritePng(Path("f1.png"), a);
    a.rgba[(5 * 32 + 9) * 4] ^= 0x80;  // one pixel of the second frame
    tool::WritePng(Path("f2.png"), a);
    tool::WritePng(Path("f3.png"), a);
    const Result r = Run("scale f1.png f2.png f3.png --out-dir out --scaler plain --scale 2 --sequence");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frame 1 f1.png: 2048 of 2048 pixels rewritten (100.0%)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frame 2 f2.png: 8 of 2048 pixels rewritten (0.4%), rows 10-11"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frame 3 f3.png: 0 of 2048 pixels rewritten (0.0%)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 frames: 2056 of 6144 pixels rewritten"), std::string::npos) << r.err;
    EXPECT_EQ(Files("out"), (std::vector<std::string>{"f1.png", "f2.png", "f3.png"}));
    ExpectReplicated(a, tool::ReadPng(Path("out/f3.png")), 2);
    // Messages on standard error, no progress bar (not a terminal), and
    // nothing on standard output.
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST_F(Cli, GalleryOfTheBuiltInPictureCoversEveryEntry) {
    const Result r = Run("gallery");
    ASSERT_EQ(r.status, 0) << r.err;
    const tovrin::Library lib(TOVRIN_MODULE_PATH);
    const std::string html = Slurp(Path("gallery/index.html"));
    const tool::Picture original = tool::ReadPng(Path("gallery/original.png"));
    size_t pictures = 0;
    for (const std::string& f : Files("gallery")) {
        if (f == "index.html" || f == "original.png" || f == "contact-sheet.png") continue;
        EXPECT_NE(html.find("src=\"" + f + "\""), std::string::npos) << f;
        ++pictures;
    }
    EXPECT_EQ(pictures, lib.entries().size());
    for (const tovrin::Entry& e : lib.entries()) {
        EXPECT_NE(html.find(">" + e.name + " " + std::to_string(e.scale) + "&times;<"), std::string::npos) << e.name;
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%03d-", e.row);
        for (const std::string& f : Files("gallery"))
            if (f.rfind(prefix, 0) == 0) {
                const tool::Picture p = tool::ReadPng(Path("gallery/" + f));
                EXPECT_EQ(p.width, original.width * e.scale) << f;
                EXPECT_EQ(p.height, original.height * e.scale) << f;
            }
    }
    EXPECT_TRUE(Exists("gallery/contact-sheet.png"));
}

TEST_F(Cli, BadInputFailsWithOneLineAndWritesNothing) {
    tool::WritePng(Path("good.png"), Gradient(8, 4, false));
    {
        std::ofstream(Path("text.png")) << "this is not a picture\n";
        const std::string png = Slurp(Path("good.png"));
        std::ofstream(Path("truncated.png"), std::ios::binary) << png.substr(0, png.size() / 2);
        std::string corrupt = png;
        corrupt[corrupt.size() - 20] ^= 0x55;  // inside the image data: its CRC fails
        std::ofstream(Path("corrupt.png"), std::ios::binary) << corrupt;
        std::ofstream(Path("afile")) << "x";
    }
    tool::WritePng(Path("wide.png"), Gradient(200, 2, false));
    WriteRawPng(Path("huge.png"), 20000, 1, PNG_COLOR_TYPE_GRAY, 1, {std::vector<uint8_t>(2500, 0)});
    struct Case {
        std::string args, message, output;
    };
    const std::vector<Case> cases = {
        {"scale missing.png out.png --scaler plain", "cannot open missing.png: No such file or directory", "out.png"},
        {"scale text.png out.png --scaler plain", "text.png is not a PNG, GIF or JPEG file", "out.png"},
        {"scale truncated.png out.png --scaler plain", "truncated.png is a corrupt or truncated PNG", "out.png"},
        {"scale corrupt.png out.png --scaler plain", "corrupt.png is a corrupt or truncated PNG", "out.png"},
        {"scale huge.png out.png --scaler plain", "huge.png is 20000x1 pixels; the limit is 16384", "out.png"},
        {"scale good.png out.png --scaler 'No Such'", "unknown scaler \"No Such\"; the scalers are: Plain", "out.png"},
        {"scale good.png out.png --scaler plain --scale 9", "\"Plain\" has no scale 9; it offers 1, 2, 3, 4, 5",
         "out.png"},
        {"scale good.png nodir/out.png --scaler plain", "cannot write nodir/out.png: No such file or directory",
         "nodir"},
        {"scale good.png --out-dir afile --scaler plain", "cannot write to afile: not a directory", "afile/good.png"},
        {"scale good.png good.png --out-dir frames --scaler plain",
         "two inputs are named good.png; their outputs would collide", "frames"},
        {"scale good.png text.png --out-dir frames --scaler plain", "text.png is not a PNG, GIF or JPEG file",
         "frames"},
        {"gallery wide.png --out-dir g", "wide.png is 200x2 pixels; the gallery takes pictures up to 128 on a side",
         "g"},
        {"gallery missing.png --out-dir g", "cannot open missing.png: No such file or directory", "g"},
        {"gallery --out-dir afile", "cannot write to afile: not a directory", "afile/index.html"},
        {"gallery --region 90,0,7,1 --out-dir g",
         "the region 90,0,7,1 is not inside the built-in picture, which is 96x64 pixels", "g"},
        {"--module /nonexistent/libtovrin.so list", "cannot load the scaler module /nonexistent/libtovrin.so", ""},
    };
    const std::vector<std::string> before = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tovrin: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (!c.output.empty()) {
            EXPECT_FALSE(Exists(c.output));
        }
        EXPECT_EQ(Files(), before);  // no output, no temporary file left
    }
    const Result help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tovrin", 0), 0u);
    // Usage errors exit 2 and say what is wrong before the usage text.
    for (const std::string args : {"", "scale good.png", "frobnicate", "scale a.png b.png --scale x --scaler plain",
                                   "gallery --region 1,2,3", "gallery --region 1,2,0,4", "gallery --region 1,2,3,4x",
                                   "scale good.png out.png --scaler plain --region 0,0,8,8"}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: tovrin"), std::string::npos) << args;
    }
}

// Puts a 32-bit big-endian value at `at`, then recomputes the header chunk's
// CRC, so that a patched header reads as sound.
void PatchHeader(std::string& png, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = char(value >> (24 - 8 * i));
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
}

// A grey 8-bit PNG of width × height black pixels, written a row at a time so
// that a picture far larger than memory costs only its compressed size, with
// `extraRows` further rows of zeros compressed into the image data after
// the declared ones.
void WriteBlackPng(const std::string& path, int width, int height, int extraRows = 0) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    // libpng refuses to write more rows than declared: declare them all, then
    // patch the height in IHDR (and its CRC) afterwards.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, width, height + extraRows, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::vector<uint8_t> row(width, 0);
    for (int y = 0; y < height + extraRows; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    if (extraRows == 0) return;
    std::string bytes = Slurp(path);
    PatchHeader(bytes, 20, static_cast<uint32_t>(height));
    std::ofstream(path, std::ios::binary) << bytes;
}

// One run of the command: its status, the largest resident size it reached,
// and what it wrote on standard error.
struct Measured {
    int status;
    long maxResidentKiB;
    std::string err;
};

// Hostile files: each is refused with one line and status 1 (or, for image
// data beyond the declared picture, read as the declared picture), within a
// bounded amount of memory, and leaves no output behind. GIF output, so
// that an animation would be taken too.
TEST_F(Cli, HostileInputsFailCleanlyInBoundedMemory) {
    tool::WritePng(Path("good.png"), Gradient(64, 32, false));
    const std::string good = Slurp(Path("good.png"));
    {
        // Cut inside the image data, and inside the next chunk's length.
        const size_t idat = good.find("IDAT");
        ASSERT_NE(idat, std::string::npos);
        std::ofstream(Path("cut-in-idat.png"), std::ios::binary) << good.substr(0, idat + 4 + 10);
        std::ofstream(Path("cut-in-length.png"), std::ios::binary) << good.substr(0, 8 + 25 + 2);
        // The header claims 16384 × 16384 RGBA; the image data that follows
        // is the 64 × 32 picture's, or nothing at all.
        std::string claim = good;
        claim[25] = 6;  // RGBA
        PatchHeader(claim, 16, 16384);
        PatchHeader(claim, 20, 16384);
        std::ofstream(Path("huge-claim.png"), std::ios::binary) << claim;
        std::ofstream(Path("header-only.png"), std::ios::binary) << claim.substr(0, 33);
        // A chunk after the header that claims 1.9 GB, with a few bytes of
        // it there: what the decoder would allocate before reading it.
        const std::string longChunk = std::string("\x73\x00\x00\x0c", 4) + "sCAL" + "f\xcd\x01&f";
        std::ofstream(Path("chunk-past-end.png"), std::ios::binary) << good.substr(0, 33) + longChunk;
    }
    // A true decompression bomb: a quarter of a megabyte that inflates to a
    // 16384 × 16384 picture (256 MiB of samples, 1 GiB as RGBA).
    WriteBlackPng(Path("bomb.png"), 16384, 16384);
    // Image data that goes on far past the 16 × 16 picture it declares.
    WriteBlackPng(Path("overflowing.png"), 16, 16, 1 << 20);

    struct Case {
        std::string input, message;
    };
    const std::vector<Case> cases = {
        {"cut-in-idat.png", "cut-in-idat.png is a corrupt or truncated PNG"},
        {"cut-in-length.png", "cut-in-length.png is a corrupt or truncated PNG"},
        {"huge-claim.png", "huge-claim.png is 16384x16384 pixels; the limit is"},
        {"header-only.png", "header-only.png is a corrupt or truncated PNG"},
        {"chunk-past-end.png",
         "chunk-past-end.png is a corrupt or truncated PNG (a chunk runs past the end of the file)"},
        {"bomb.png", "bomb.png is 16384x16384 pixels; the limit is"},
        {"overflowing.png", ""},
        // Kept GIF and JPEG samples: cut short, a huge logical screen, a
        // frame far beyond it (what a few bytes of LZW data could fill),
        // frames whose composed pictures add up past the limit, no frames;
        // a cut JPEG, one claiming 65000 × 65000, a header cut inside.
        {"gif-truncated.gif", "gif-truncated.gif is a corrupt or truncated GIF"},
        {"gif-huge-screen.gif", "gif-huge-screen.gif is 65535x65535 pixels; the limit is"},
        {"gif-lzw-bomb.gif", "gif-lzw-bomb.gif has a frame of 40000x40000 pixels; the limit is"},
        {"gif-frame-flood.gif", "gif-frame-flood.gif has more frames than tovrin takes"},
        {"gif-no-frames.gif", "gif-no-frames.gif is a GIF without frames"},
        {"jpeg-truncated.jpg", "jpeg-truncated.jpg is a corrupt or truncated JPEG"},
        {"jpeg-huge-claim.jpg", "jpeg-huge-claim.jpg is 65000x65000 pixels; the limit is"},
        {"jpeg-bad-header.jpg", "jpeg-bad-header.jpg is a corrupt or truncated JPEG"},
    };
    for (const Case& c : cases) {
        if (c.input.find(".png") != std::string::npos) continue;
        const std::string copy = "cp '" + std::string(TOVRIN_CLI_SAMPLES) + "/" + c.input + "' '" + Path(c.input) + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    const std::vector<std::string> before = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string cmd = "cd '" + dir_ + "' && exec '" + TOVRIN_COMMAND + "' scale " + c.input +
                                    " out.gif --scaler plain --scale 2 >/dev/null 2>.stderr";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int raw = 0;
        rusage usage{};
        ASSERT_EQ(wait4(pid, &raw, 0, &usage), pid);
        const Measured r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss, Slurp(Path(".stderr"))};
        // Far below what decoding any of them would take; the sanitizer
        // build's own bookkeeping included.
        EXPECT_LT(r.maxResidentKiB, 256 * 1024) << r.err;
        if (c.message.empty()) {
            // Read as the picture it declares, or refused: either way cleanly.
            EXPECT_TRUE(r.status == 0 || (r.status == 1 && r.err.rfind("tovrin: ", 0) == 0)) << r.status << r.err;
            std::remove(Path("out.gif").c_str());
            EXPECT_EQ(Files(), before);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tovrin: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Files(), before);  // no output, no temporary file left
    }
}

// ------------------------------------------------------------ the module

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkTarget(const std::string& path) {
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, size_t(n));
}

// A libtovrin.so left in the folder where someone runs tovrin never runs,
// whether the command is started through PATH from the build tree or
// installed; the installed command finds its own module from any folder.
TEST_F(Cli, AModulePlantedInTheWorkingFolderNeverRuns) {
    const std::string prefix = Path("prefix");
    ASSERT_EQ(std::system(("cmake --install '" + std::string(TOVRIN_BUILD_DIR) + "' --prefix '" + prefix +
                           "' >/dev/null 2>&1").c_str()),
              0);
    EXPECT_TRUE(Exists("prefix/share/man/man1/tovrin.1"));  // the manual page goes with the command
    ASSERT_EQ(std::system(("cp '" + std::string(TOVRIN_PLANTED_MODULE) + "' '" + Path("libtovrin.so") + "'").c_str()), 0);
    const std::string build = TOVRIN_BUILD_DIR;
    const struct {
        std::string line, module;
    } cases[] = {
        {"PATH='" + prefix + "/bin':$PATH tovrin list", prefix + "/lib/libtovrin.so"},
        {"PATH='" + build + "':$PATH tovrin list", build + "/libtovrin.so"},
        {"cd prefix && PATH=bin:$PATH tovrin list", prefix + "/lib/libtovrin.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Result r = Shell(c.line);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("105 entries in " + c.module), std::string::npos) << r.out;
        EXPECT_FALSE(Exists("PLANTED-MODULE-RAN"));
        EXPECT_FALSE(Exists("prefix/PLANTED-MODULE-RAN"));
    }
    // The environment may name the module, by an absolute path only.
    Result r = Shell("TOVRIN_MODULE='" + prefix + "/lib/libtovrin.so' \"$T\" list");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Shell("TOVRIN_MODULE=libtovrin.so \"$T\" list");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: TOVRIN_MODULE is \"libtovrin.so\"; it must be an absolute path\n");
    EXPECT_FALSE(Exists("PLANTED-MODULE-RAN"));
}

// ------------------------------------------------------------ outputs

// What is at an output path and stays there: a link to standard output, a
// FIFO, a symbolic link to a file (written through, in the target's
// folder), a file's mode.
TEST_F(Cli, OutputsThatAreNotPlainFilesAreWrittenInPlace) {
    const tool::Picture in = Gradient(6, 4, false);
    tool::WritePng(Path("in.png"), in);
    ASSERT_EQ(symlink("/proc/self/fd/1", Path("to-fd1").c_str()), 0);
    ASSERT_EQ(symlink("/dev/stdout", Path("to-stdout").c_str()), 0);
    ASSERT_EQ(symlink("/dev/fd/1", Path("to-dev-fd1").c_str()), 0);
    for (const std::string link : {"to-fd1", "to-stdout", "to-dev-fd1"}) {
        SCOPED_TRACE(link);
        const Result r = Shell("\"$T\" scale in.png " + link + " -s plain -x 2 -q >piped.png");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(IsLink(Path(link)));
        ExpectReplicated(in, tool::ReadPng(Path("piped.png")), 2);
    }
    EXPECT_EQ(LinkTarget(Path("to-stdout")), "/dev/stdout");

    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    Result r = Shell("cat fifo >from-fifo.png & \"$T\" scale in.png fifo -s plain -x 3; status=$?; wait; exit $status");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ExpectReplicated(in, tool::ReadPng(Path("from-fifo.png")), 3);

    // Links, relative and absolute, to an existing private file and to one
    // not there yet: the links stay, the files are written in their folder.
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    std::ofstream(Path("real/private.png")) << "old";
    ASSERT_EQ(chmod(Path("real/private.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real/private.png", Path("link.png").c_str()), 0);
    ASSERT_EQ(symlink(Path("link.png").c_str(), Path("link-to-link.png").c_str()), 0);
    ASSERT_EQ(symlink("new.png", Path("real/dangling.png").c_str()), 0);
    std::ofstream(Path("shared.png")) << "old";
    ASSERT_EQ(chmod(Path("shared.png").c_str(), 0640), 0);
    for (const std::string out : {"link.png", "link-to-link.png", "real/dangling.png", "shared.png"}) {
        SCOPED_TRACE(out);
        r = Run("scale in.png " + out + " -s plain -x 2");
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(IsLink(Path("link.png")));
    EXPECT_TRUE(IsLink(Path("link-to-link.png")));
    EXPECT_TRUE(IsLink(Path("real/dangling.png")));
    ExpectReplicated(in, tool::ReadPng(Path("real/private.png")), 2);
    ExpectReplicated(in, tool::ReadPng(Path("real/new.png")), 2);
    ASSERT_EQ(stat(Path("real/private.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(Path("shared.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Files("real"), (std::vector<std::string>{"dangling.png", "new.png", "private.png"}));

    // Names as long as the file system allows.
    const std::string longName = std::string(251, 'n') + ".png";
    r = Run("scale in.png " + longName + " -s plain -x 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Exists(longName));
}

// Device nodes made here (mknod needs root): written into, never replaced;
// a full device says so.
TEST_F(Cli, DevicesAreWrittenIntoAndAFullOneSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "mknod needs root";
    tool::WritePng(Path("in.png"), Gradient(6, 4, false));
    ASSERT_EQ(mknod(Path("null2").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(Path("full2").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    Result r = Run("scale in.png null2 -s hq2x");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run("scale in.png full2 -s hq2x");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: cannot write full2: No space left on device\n");
    for (const char* name : {"null2", "full2"}) {
        struct stat st {};
        ASSERT_EQ(lstat(Path(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"full2", "in.png", "null2"}));
}

TEST_F(Cli, InputsAreNotReplacedUnlessAsked) {
    const tool::Picture in = Gradient(6, 4, false);
    tool::WritePng(Path("x.png"), in);
    tool::WritePng(Path("y.png"), in);
    const std::string before = Slurp(Path("x.png"));
    ASSERT_EQ(symlink("x.png", Path("x-link.png").c_str()), 0);
    const struct {
        std::string args, message;
    } cases[] = {
        {"scale x.png x.png -s plain", "x.png is the input x.png; give --overwrite to replace it"},
        {"scale x.png x-link.png -s plain", "x-link.png is the input x.png; give --overwrite to replace it"},
        {"scale x.png y.png --out-dir . -s plain", "./x.png is the input x.png; give --overwrite to replace it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tovrin: " + c.message + "\n");
        EXPECT_EQ(Slurp(Path("x.png")), before);
        EXPECT_EQ(Files(), (std::vector<std::string>{"x-link.png", "x.png", "y.png"}));
    }
    const Result r = Run("scale x.png x.png -s plain --overwrite");
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectReplicated(in, tool::ReadPng(Path("x.png")), 2);
}

// A run that fails writes none of its outputs; one ended by a signal leaves
// no temporary file and exits with 128 + the signal.
TEST_F(Cli, FailuresAndSignalsLeaveNothingBehind) {
    tool::WritePng(Path("f1.png"), Gradient(8, 4, false));
    tool::WritePng(Path("f2.png"), Gradient(8, 4, true));
    std::ofstream(Path("f3.png")) << "not a picture";
    ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
    // The third input is bad, or its output cannot be written.
    for (const std::string args : {"f1.png f2.png f3.png --out-dir out -s plain -j 1",
                                   "f1.png f2.png f3.png --out-dir out -s plain --sequence"}) {
        const Result r = Run("scale " + args);
        EXPECT_EQ(r.status, 1) << args;
        const std::string error = "tovrin: f3.png is not a PNG, GIF or JPEG file\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), error.size())), error) << args;
        EXPECT_EQ(Files("out"), std::vector<std::string>{}) << args;
    }
    tool::WritePng(Path("f3.png"), Gradient(8, 4, false));
    ASSERT_EQ(mkdir(Path("out/f3.png").c_str(), 0755), 0);
    const Result r = Run("scale f1.png f2.png f3.png --out-dir out -s plain --sequence");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: cannot write out/f3.png: Is a directory\n");
    EXPECT_EQ(Files("out"), std::vector<std::string>{"f3.png"});

    // Signals while a sequence is being encoded, as soon as its first
    // temporary file is there.
    tool::Picture big = Gradient(256, 128, false);
    tool::WritePng(Path("big.png"), big);
    std::vector<std::string> args = {"scale", "--out-dir", "signalled", "-s", "plain", "-x", "4", "--sequence"};
    for (int i = 0; i < 200; ++i) {
        const std::string name = "frame" + std::to_string(1000 + i) + ".png";
        ASSERT_EQ(symlink("big.png", Path(name).c_str()), 0);
        args.push_back(name);
    }
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        bool temporary = false;
        for (int wait = 0; wait < 2000 && !temporary; ++wait) {
            for (const std::string& f : Files("signalled")) temporary = temporary || f[0] == '.';
            if (!temporary) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(temporary);
        kill(pid, sig);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 128 + sig);
        EXPECT_EQ(Files("signalled"), std::vector<std::string>{});
    }
}

// ------------------------------------------------------------ pipes

TEST_F(Cli, StandardOutputCarriesOnlyData) {
    const tool::Picture in = Gradient(10, 6, true);
    tool::WritePng(Path("in.png"), in);
    Result r = Shell("cat in.png | \"$T\" scale - - -s plain -x 2 --alpha replicate >piped.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Plain 2x: wrote standard output\n");
    ExpectReplicated(in, tool::ReadPng(Path("piped.png")), 2);
    r = Shell("\"$T\" scale - - -s plain -x 2 --format gif <in.png >piped.gif");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(Path("piped.gif")).substr(0, 6), "GIF89a");

    // The module's banner is caught: never on standard output.
    r = Run("scale in.png out.png -s plain");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Plain 2x: wrote out.png\n");
    r = Run("scale in.png out.png -s plain --verbose");
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Tovrin Library"), std::string::npos) << r.err;
    r = Run("list");
    EXPECT_EQ(r.out.find("Tovrin Library"), std::string::npos);
    EXPECT_EQ(r.out.rfind("105 entries in", 0), 0u) << r.out;
    r = Run("scale in.png out.png -s plain -q");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err + r.out, "");

    // A reader that goes away ends the command as SIGPIPE would.
    tool::WritePng(Path("big.png"), Gradient(512, 512, false));
    r = Shell("\"$T\" scale big.png - -s plain -x 4 | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
    EXPECT_EQ(r.err, "");
}

// ------------------------------------------------------------ formats

// One character per pixel of a picture: R, G, B, K (black), W (white) or
// "." for transparent.
void ExpectPattern(const tool::Picture& p, const std::vector<std::string>& rows, int scale) {
    ASSERT_EQ(p.height, int(rows.size()) * scale);
    ASSERT_EQ(p.width, int(rows[0].size()) * scale);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
            const char c = rows[size_t(y / scale)][size_t(x / scale)];
            if (c == '.') {
                EXPECT_LT(px[3], 128) << x << "," << y;
                continue;
            }
            const uint32_t want = c == 'R' ? 0xFF0000 : c == 'G' ? 0x00FF00 : c == 'B' ? 0x0000FF : c == 'W' ? 0xFFFFFF : 0;
            const uint32_t got = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
            EXPECT_EQ(got, want) << x << "," << y << " '" << c << "'";
            EXPECT_EQ(px[3], 255) << x << "," << y;
        }
}

std::vector<std::pair<tool::Picture, int>> GifFrames(const std::string& path, int* loops) {
    const std::vector<uint8_t> bytes = tool::ReadInput(path);
    tool::GifDecoder gif(bytes.data(), bytes.size(), path);
    std::vector<std::pair<tool::Picture, int>> frames;
    tool::Picture p;
    int delay = 0;
    while (gif.Next(p, delay)) frames.push_back({p, delay});
    *loops = gif.loops();
    return frames;
}

// An animated GIF is one moving picture: composed by its disposal methods,
// scaled through one Scaler (a rewrite line per frame), written back with
// its delays, loop count and transparency.
TEST_F(Cli, AnimatedGifsInAndOut) {
    const std::string samples = TOVRIN_CLI_SAMPLES;
    Result r = Run("scale " + samples + "/anim.gif anim2.gif -s plain -x 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frame 1 " + samples + "/anim.gif: 128 of 128 pixels rewritten (100.0%), rows 0-7"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frame 4 " + samples + "/anim.gif: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 frames: "), std::string::npos) << r.err;
    int loops = -2;
    const auto frames = GifFrames(Path("anim2.gif"), &loops);
    EXPECT_EQ(loops, 0);
    const std::vector<std::vector<std::string>> expected = {
        {"RRRRRRRR", "RRRRRRRR", "RRRRRRRR", "RRRRRRRR"},
        {"RRRRRRRR", "RRGRGRRR", "RRBBBRRR", "RRRRRRRR"},
        {"BBRRRRRR", "BB...RRR", "RR...RRR", "RRRRRRRR"},
        {"RRRRRRRR", "RR...RRR", "RR...RGR", "RRRRRRRR"},
    };
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        ExpectPattern(frames[i].first, expected[i], 2);
        EXPECT_EQ(frames[i].second, int(i + 1) * 10);
    }

    // Opaque: after the first frame only the rectangle a frame rewrote is
    // stored, drawn over the last.
    r = Run("scale " + samples + "/walk.gif walk2.gif -s plain -x 2");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto walk = GifFrames(Path("walk2.gif"), &loops);
    EXPECT_EQ(loops, 3);
    ASSERT_EQ(walk.size(), 2u);
    std::vector<std::string> red(8, std::string(16, 'R')), changed = red;
    changed[5][9] = 'B';
    ExpectPattern(walk[0].first, red, 2);
    ExpectPattern(walk[1].first, changed, 2);
    int err = 0;
    GifFileType* raw = DGifOpenFileName(Path("walk2.gif").c_str(), &err);
    ASSERT_TRUE(raw);
    ASSERT_EQ(DGifSlurp(raw), GIF_OK);
    ASSERT_EQ(raw->ImageCount, 2);
    EXPECT_LE(raw->SavedImages[1].ImageDesc.Width, 4);  // Plain writes blocks of four
    EXPECT_EQ(raw->SavedImages[1].ImageDesc.Height, 2);
    DGifCloseFile(raw, &err);

    // A moving picture cannot go into a PNG.
    r = Run("scale " + samples + "/anim.gif anim.png -s plain");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: " + samples + "/anim.gif is an animated GIF of 4 frames; write it to a .gif file\n");
    EXPECT_FALSE(Exists("anim.png"));
}

TEST_F(Cli, JpegAndGifInputsAndGifOutputs) {
    const std::string samples = TOVRIN_CLI_SAMPLES;
    Result r = Run("scale " + samples + "/squares.jpg squares.png -s plain -x 2");
    ASSERT_EQ(r.status, 0) << r.err;
    const tool::Picture sq = tool::ReadPng(Path("squares.png"));
    ASSERT_EQ(sq.width, 32);
    const uint32_t corners[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int q = 0; q < 4; ++q) {
        const uint8_t* px = &sq.rgba[(size_t(8 + (q / 2) * 16) * 32 + 8 + (q % 2) * 16) * 4];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], int(corners[q] >> (16 - 8 * c)) & 0xFF, 12) << q << " " << c;
        EXPECT_EQ(px[3], 255);
    }
    EXPECT_FALSE(sq.hasAlpha);

    // At most 256 colours: every one kept exactly, transparency too.
    tool::Picture few = Gradient(16, 12, false);
    for (size_t i = 0; i < few.rgba.size(); i += 4) {
        few.rgba[i] &= 0xE0;
        few.rgba[i + 1] &= 0xC0;
        few.rgba[i + 2] &= 0xC0;
        if (i % 28 == 0) few.rgba[i + 3] = 0;
    }
    few.hasAlpha = true;
    tool::WritePng(Path("few.png"), few);
    r = Run("scale few.png few.gif -s plain -x 2 --alpha replicate");
    ASSERT_EQ(r.status, 0) << r.err;
    int loops = 0;
    auto frames = GifFrames(Path("few.gif"), &loops);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(loops, -1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* o = &frames[0].first.rgba[(size_t(y) * 32 + x) * 4];
            const uint8_t* i = &few.rgba[(size_t(y / 2) * 16 + x / 2) * 4];
            ASSERT_EQ(o[3], i[3] ? 255 : 0) << x << "," << y;
            if (!i[3]) continue;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(o[c], Through555(i[c])) << x << "," << y;
        }
    // More: a palette by median cut, close to every colour.
    const tool::Picture many = Gradient(64, 64, false);
    tool::WritePng(Path("many.png"), many);
    r = Run("scale many.png many.gif -s plain -x 1");
    ASSERT_EQ(r.status, 0) << r.err;
    frames = GifFrames(Path("many.gif"), &loops);
    ASSERT_EQ(frames.size(), 1u);
    double error = 0;
    for (size_t i = 0; i < many.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) error += std::abs(int(frames[0].first.rgba[i + c]) - int(many.rgba[i + c]));
    EXPECT_LT(error / double(many.rgba.size() / 4 * 3), 16.0);
    // A GIF of one frame into a PNG.
    r = Run("scale few.gif few-again.png -s plain -x 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tool::ReadPng(Path("few-again.png")).hasAlpha);

    // Output names must say PNG or GIF; other formats are refused by name.
    for (const std::string out : {"out.jpg", "out.bmp", "out"}) {
        r = Run("scale few.png " + out + " -s plain");
        EXPECT_EQ(r.status, 2) << out;
        EXPECT_EQ(r.err.rfind("tovrin: cannot tell the format of " + out +
                                  ": the output formats are .png and .gif (--format png|gif for -)\n",
                              0),
                  0u)
            << r.err;
        EXPECT_FALSE(Exists(out));
    }
    std::ofstream(Path("x.bmp")) << "BM\x36\0\0\0";
    r = Run("scale x.bmp x.png -s plain");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: x.bmp is a BMP file; tovrin reads PNG, GIF and JPEG\n");
}

// ------------------------------------------------------------ options

TEST_F(Cli, OptionsInEveryFormAndNamesHoweverSpelt) {
    const tool::Picture in = Gradient(8, 4, false);
    tool::WritePng(Path("in.png"), in);
    tool::WritePng(Path("-x.png"), in);
    const struct {
        std::string args;
        int width;
    } cases[] = {
        {"scale in.png out.png --scaler=super-eagle", 16},
        {"scale in.png out.png -s super_eagle", 16},
        {"scale in.png out.png -ssupereagle", 16},
        {"scale in.png out.png --scaler horizontal-50pct -x 3", 24},
        {"scale in.png out.png -s Horizontal50 --scale=4", 32},
        {"scale -x2 -s plain in.png -o out.png", 16},
        {"-q scale in.png -s 'interpolated 25 %' -j 1 -oout.png --scale 3x", 24},
        {"scale -s plain -x 5 -- -x.png out.png", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::remove(Path("out.png").c_str());
        const Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(tool::ReadPng(Path("out.png")).width, c.width);
    }
    Result r = Run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("tovrin [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    r = Run("scale in.png out.png -s super-eagel");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovrin: unknown scaler \"super-eagel\"; did you mean \"Super Eagle\"?\n");
    r = Run("scale in.png out.png -s hq3x -x 4");
    EXPECT_EQ(r.err, "tovrin: \"HQ3X\" has no scale 4; it offers 3; did you mean \"HQ4X\"?\n");
    for (const std::string args : {"scale in.png out.png -s plain --frobnicate", "scale in.png out.png -s",
                                   "scale in.png out.png -s plain --quiet=yes", "scale in.png out.png -s plain -j 0",
                                   "scale in.png out.png -s plain --alpha=blend"}) {
        r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: tovrin scale"), std::string::npos) << args;
    }
}

// ------------------------------------------------------------ batches

TEST_F(Cli, SeveralInputsAndFoldersAreIndependentPictures) {
    ASSERT_EQ(mkdir(Path("pics").c_str(), 0755), 0);
    const tool::Picture a = Gradient(8, 4, false), b = Gradient(5, 9, true);
    tool::WritePng(Path("pics/a.png"), a);
    tool::WritePng(Path("pics/b.png"), b);
    ASSERT_EQ(std::system(("cp " + std::string(TOVRIN_CLI_SAMPLES) + "/squares.jpg " + Path("pics/c.JPG")).c_str()), 0);
    ASSERT_EQ(std::system(("cp " + std::string(TOVRIN_CLI_SAMPLES) + "/walk.gif " + Path("pics/d.gif")).c_str()), 0);
    std::ofstream(Path("pics/notes.txt")) << "not a picture";
    tool::WritePng(Path("e.png"), a);
    const Result r = Run("scale pics e.png --out-dir out/deep/er -s plain -x 2 -j 3 --alpha replicate");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("frame 1 pics/a.png"), std::string::npos) << r.err;  // no frames of one picture
    EXPECT_NE(r.err.find("Plain 2x: wrote 5 pictures to out/deep/er"), std::string::npos) << r.err;
    EXPECT_EQ(Files("out/deep/er"), (std::vector<std::string>{"a.png", "b.png", "c.png", "d.gif", "e.png"}));
    ExpectReplicated(a, tool::ReadPng(Path("out/deep/er/a.png")), 2);
    ExpectReplicated(b, tool::ReadPng(Path("out/deep/er/b.png")), 2);
    ExpectReplicated(a, tool::ReadPng(Path("out/deep/er/e.png")), 2);
    EXPECT_EQ(tool::ReadPng(Path("out/deep/er/c.png")).width, 32);
    int loops = 0;
    EXPECT_EQ(GifFrames(Path("out/deep/er/d.gif"), &loops).size(), 2u);

    // A folder needs an output folder.
    const Result folder = Run("scale pics out.png -s plain");
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err.rfind("tovrin: pics is a folder: give --out-dir DIR for its pictures\n", 0), 0u);

    // A FIFO nobody writes to is an empty input, not a wait for ever.
    ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0644), 0);
    const Result fifo = Shell("timeout 60 \"$T\" scale fifo.png out.png -s plain");
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "tovrin: fifo.png is empty\n");
}

// A large single picture shows its progress on a terminal.
TEST_F(Cli, ALargePictureShowsProgressOnATerminal) {
    tool::WritePng(Path("big.png"), Gradient(512, 512, false));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const pid_t pid = Spawn({"scale", "big.png", "out.png", "-s", "plain", "-x", "4"}, terminal);
    close(terminal);
    std::string shown;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) shown.append(buf, size_t(n));
    close(master);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    EXPECT_EQ(WEXITSTATUS(raw), 0) << shown;
    EXPECT_NE(shown.find("writing out.png ["), std::string::npos) << shown;
    EXPECT_NE(shown.find("2048/2048"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Plain 4x: wrote out.png"), std::string::npos) << shown;
}

// ------------------------------------------------------------ memory

// The output is read from the Scaler in bands straight into the encoder,
// never built whole: 1024 × 1024 at 4x is a 64 MiB picture as RGBA.
TEST_F(Cli, ALargeOutputIsStreamed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own memory hides the command's";
#endif
    tool::Picture flat;
    flat.width = flat.height = 1024;
    flat.rgba.assign(size_t(1024) * 1024 * 4, 0x80);
    tool::WritePng(Path("flat.png"), flat);
    const pid_t pid = Spawn({"scale", "flat.png", "out.png", "-s", "plain", "-x", "4", "-j", "1"});
    int raw = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &raw, 0, &usage), pid);
    EXPECT_EQ(WEXITSTATUS(raw), 0) << Slurp(Path(".stderr"));
    EXPECT_LT(usage.ru_maxrss, 80 * 1024) << "KiB";
}

// ------------------------------------------------------------ manual, set-up

std::set<std::string> LongOptions(const std::string& text) {
    std::set<std::string> found;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// The README's command section, the manual page and the command's own help
// name the same options and commands.
TEST_F(Cli, HelpManualAndReadmeAgree) {
    Result r = Run("help scale");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: tovrin scale", 0), 0u);
    std::string help = r.out;
    for (const std::string command : {"", "list", "gallery", "help"}) {
        r = Run("help " + command);
        EXPECT_EQ(r.status, 0) << command;
        help += r.out;
        EXPECT_EQ(Run(command + " --help").out, r.out) << command;
    }
    EXPECT_EQ(Run("help nonsense").status, 2);
    const std::string readme = Slurp(std::string(TOVRIN_SOURCE_DIR) + "/README.md");
    const size_t from = readme.find("## The `tovrin` command");
    ASSERT_NE(from, std::string::npos);
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    std::string manual = Slurp(std::string(TOVRIN_SOURCE_DIR) + "/docs/tovrin.1");
    manual = std::regex_replace(manual, std::regex("\\\\-"), "-");
    const auto inHelp = LongOptions(help), inReadme = LongOptions(section), inManual = LongOptions(manual);
    EXPECT_EQ(inReadme, inHelp);
    EXPECT_EQ(inManual, inHelp);
    for (const std::string command : {"tovrin list", "tovrin scale", "tovrin gallery", "tovrin help"}) {
        EXPECT_NE(section.find(command), std::string::npos) << command;
        EXPECT_NE(help.find(command), std::string::npos) << command;
    }
}

// The main job installs what the build needs; the test tools and the
// fuzzing toolchain only when asked for.
TEST(CliSetUp, InstallDepsLeavesTestAndFuzzingToolsToThoseWhoAsk) {
    const std::string script = std::string(TOVRIN_SOURCE_DIR) + "/scripts/install-deps";
    const auto list = [&](const std::string& args) {
        std::string out;
        FILE* p = popen((script + " --list" + args).c_str(), "r");
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    };
    const std::string plain = list(""), tests = list(" --tests"), fuzz = list(" --fuzz");
    for (const std::string package : {"libpng-dev\n", "libgif-dev\n", "libjpeg62-turbo-dev\n"}) {
        EXPECT_NE(plain.find(package), std::string::npos) << package;
        EXPECT_NE(fuzz.find(package), std::string::npos) << package;
    }
    for (const std::string package : {"libgtest-dev", "libbenchmark-dev"}) {
        EXPECT_EQ(plain.find(package), std::string::npos) << package;
        EXPECT_NE(tests.find(package), std::string::npos) << package;
    }
    for (const std::string package : {"clang", "llvm", "libclang-rt"}) {
        EXPECT_EQ(plain.find(package), std::string::npos) << package;
        EXPECT_EQ(tests.find(package), std::string::npos) << package;
        EXPECT_NE(fuzz.find(package), std::string::npos) << package;
    }
}

}  // namespace
