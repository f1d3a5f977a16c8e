// A host in C++ on the host API: the same moving picture as host.c, as
// 32-bit XRGB pixels, through "HQ2X", drawn into the host's own picture; the
// last frame is written as a PPM.
//
//   c++ -std=c++20 host.cpp $(pkg-config --cflags --libs tovrin) -o host_cpp
//   ./host_cpp out.ppm            (CMake: find_package(Tovrin), Tovrin::host)
#include <tovrin/host.hpp>

#include <cstdio>
#include <vector>

constexpr int W = 64, H = 48, FRAMES = 30;  // any size will do

uint32_t Pixel(int x, int y, int frame) {  // 0xXXRRGGBB
    if (x >= frame && x < frame + 12 && y >= 18 && y < 30) return 0xFF0000;
    return (x / 8 + y / 8) % 2 ? 0xFFFFFF : 0x212121;
}

int main(int argc, char** argv) try {
    if (argc < 2) return std::fprintf(stderr, "usage: %s OUT.ppm [MODULE]\n", argv[0]), 2;
    // libtovrin.so beside the host library, or the module given.
    const tovrin::Library lib = argc > 2 ? tovrin::Library(argv[2]) : tovrin::Library();
    tovrin::Scaler scaler(lib.find("hq2x"), W, H);
    const int ow = scaler.outputWidth(), oh = scaler.outputHeight();
    std::vector<uint32_t> frame(W * H), picture(size_t(ow) * oh);
    const tovrin::Output out{picture.data(), ow * 4, tovrin::PixelFormat::Xrgb8888};

    for (int f = 0; f < FRAMES; ++f) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) frame[y * W + x] = Pixel(x, y, f);
        const tovrin::FrameReport r = scaler.draw(frame.data(), W * 4, tovrin::PixelFormat::Xrgb8888, out);
        // Present r.rects of the picture here: nothing else changed.
        std::printf("frame %d: %.1f%% rewritten in %zu rectangles\n", f, 100 * r.share(), r.rects.size());
    }

    FILE* ppm = std::fopen(argv[1], "wb");
    if (!ppm) return std::perror(argv[1]), 1;
    std::fprintf(ppm, "P6\n%d %d\n255\n", ow, oh);
    for (uint32_t p : picture) std::fputc(p >> 16 & 255, ppm), std::fputc(p >> 8 & 255, ppm), std::fputc(p & 255, ppm);
    std::fclose(ppm);
    return 0;
} catch (const tovrin::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}
