// The edge-directed filters on a 320 x 240 picture, frames per second: on
// noise (no flat areas, every case mixed) and on flat rectangles with a few
// stray pixels (closer to game graphics).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_buffers.h"
#include "frame/routines.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

using Routine = void (*)(const uint16_t*, int32_t, void*, uint16_t*, int32_t, int32_t, int32_t);

using Picture = tovrin::bench::EdgePicture;

void Frame(benchmark::State& state, Routine routine, int scale, Picture kind) {
    tovrin::bench::TimeEdgeFrames(state, routine, scale, kind, kWidth, kHeight);
}

#define TOVRIN_EDGE_BENCH(routine, scale)                                                    \
    BENCHMARK_CAPTURE(Frame, routine##_Noise, tovrin::routine, scale, Picture::Noise);        \
    BENCHMARK_CAPTURE(Frame, routine##_Rectangles, tovrin::routine, scale, Picture::Rectangles)

TOVRIN_EDGE_BENCH(TwoXSaI_2x, 2);
TOVRIN_EDGE_BENCH(SuperTwoXSaI_2x, 2);
TOVRIN_EDGE_BENCH(SuperEagle_2x, 2);
TOVRIN_EDGE_BENCH(TwoXSaI_4x, 4);
TOVRIN_EDGE_BENCH(SuperTwoXSaI_4x, 4);
TOVRIN_EDGE_BENCH(SuperEagle_4x, 4);

}  // namespace
