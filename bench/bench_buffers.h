// Helpers several benchmarks share: buffers on a cache-line boundary, and
// the two pictures the edge-directed filters are timed on.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace tovrin::bench {

// Zeroed bytes starting on a 64-byte boundary.
class Buffer {
public:
    explicit Buffer(size_t bytes) : storage_(bytes + 64) {
        const auto raw = reinterpret_cast<uintptr_t>(storage_.data());
        data_ = storage_.data() + ((64 - raw % 64) % 64);
    }
    uint8_t* data() { return data_; }

private:
    std::vector<uint8_t> storage_;
    uint8_t* data_;
};

// Noise (hardly two neighbours alike) or overlapping flat rectangles with a
// few stray pixels (edges everywhere, as in pixel art).
enum class EdgePicture { Noise, Rectangles };

inline std::vector<uint16_t> MakeEdgePicture(EdgePicture kind, int width, int height) {
    std::vector<uint16_t> src(static_cast<size_t>(width) * height, 0x1234);
    std::mt19937 rng(7);
    if (kind == EdgePicture::Noise) {
        for (uint16_t& p : src) p = static_cast<uint16_t>(rng() & 0x7FFF);
        return src;
    }
    for (int i = 0; i < 120; ++i) {
        const int x0 = rng() % width, y0 = rng() % height, w = 4 + rng() % 57, h = 4 + rng() % 57;
        const uint16_t colour = static_cast<uint16_t>(rng() & 0x7FFF);
        for (int y = y0; y < std::min(height, y0 + h); ++y)
            for (int x = x0; x < std::min(width, x0 + w); ++x)
                if (rng() % 100 >= 3) src[static_cast<size_t>(y) * width + x] = colour;
    }
    return src;
}

// Whole frames of one picture through a routine without a change cache,
// counted as frames per second.
inline void TimeEdgeFrames(benchmark::State& state,
                           void (*routine)(const uint16_t*, int32_t, void*, uint16_t*, int32_t, int32_t, int32_t),
                           int scale, EdgePicture kind, int width, int height) {
    const std::vector<uint16_t> src = MakeEdgePicture(kind, width, height);
    std::vector<uint16_t> dst(static_cast<size_t>(width) * scale * height * scale);
    std::vector<uint8_t> cache(static_cast<size_t>(4 * width + 8) * 2 * height);
    for (auto _ : state) {
        routine(src.data(), 2 * width, cache.data(), dst.data(), 2 * width * scale, width, height);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace tovrin::bench
