// The forms of the routines' loops side by side on a 320x240 picture, each
// forced in turn: the reference, 16-byte and (where the processor has it)
// AVX2 forms of "Plain" 2x to 5x, full redraws and unchanged frames, next to
// memset of the same destination bytes; and the 2x edge-directed filters on
// noise and on flat rectangles, in their AVX-512 form too. Ratios between forms are taken from one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/forms.h"
#include "bench_buffers.h"
#include "frame/routines.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

using Routine = void (*)(const uint16_t*, int32_t, void*, uint16_t*, int32_t, int32_t, int32_t);
using tovrin::Form;

// Any form other than Reference, Vector or Avx2 is named "avx512"; the name becomes one part of
// each run's benchmark name.
const char* FormName(Form form) {
    return form == Form::Reference ? "reference" : form == Form::Vector ? "vector" : form == Form::Avx2 ? "avx2" : "avx512";
}

using tovrin::bench::Buffer;

// Two pictures that differ in every pixel: alternating them redraws all.
void Replication(benchmark::State& state, Routine routine, int scale, Form form, bool changing) {
    // If the form cannot be forced, the run is skipped with an error and returns before
    // ChooseForms is called.
    if (!tovrin::ForceForm(form)) {
        state.SkipWithError("form not available on this processor");
        return;
    }
    constexpr int kRowBytes = 2 * kWidth;
    // Each picture has kHeight + 3 rows, and its pixels start one row in. That leaves a readable
    // row above and two below. At 320 pixels that is 640 bytes a row, times 243 rows, or 155,520
    // bytes.
    Buffer pictures[2] = {Buffer(size_t{kRowBytes} * (kHeight + 3)), Buffer(size_t{kRowBytes} * (kHeight + 3))};
    std::mt19937 rng(2026);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const auto p = static_cast<uint16_t>(rng() & 0x7FFF);
        reinterpret_cast<uint16_t*>(pictures[0].data() + kRowBytes)[i] = p;
        // XOR with a nonzero mask makes every pixel of picture 1 differ from the same pixel of
        // picture 0.
        reinterpret_cast<uint16_t*>(pictures[1].data() + kRowBytes)[i] = p ^ 0x0421;
    }
    const int dstRowBytes = kRowBytes * scale;
    // At scale 2 this is 1,280 bytes a row times 480 rows, or 614,400 bytes.
    const size_t dstBytes = size_t{static_cast<size_t>(dstRowBytes)} * kHeight * scale;
    Buffer dst(dstBytes);
    // (4 × 320 + 8) × 2 × 240 = 618,240 bytes, the same cache size that TimeEdgeFrames allocates.
    const size_t cacheBytes = size_t{4 * kWidth + 8} * 2 * kHeight;
    Buffer cache(cacheBytes);
    // The cache is filled with 0xFF bytes before the untimed first draw is made over it.
    std::memset(cache.data(), 0xFF, cacheBytes);
    const auto draw = [&](int picture) {
        routine(reinterpret_cast<const uint16_t*>(pictures[picture].data() + kRowBytes), kRowBytes, cache.data(),
                reinterpret_cast<uint16_t*>(dst.data()), dstRowBytes, kWidth, kHeight);
    };
    // This untimed draw leaves picture 0 in the cache and destination. Unchanged runs then redraw
    // that same picture on every iteration.
    draw(0);
    int64_t call = 0;
    for (auto _ : state) {
        // (++call) % 2 gives 1, 0, 1, 0 and so on. The first timed call draws picture 1, so every
        // timed call differs from the one before.
        draw(changing ? static_cast<int>((++call) % 2) : 0);
        benchmark::ClobberMemory();
    }
    // The whole destination size is counted, even for unchanged frames, so the rate compares
    // directly with the Memset runs at the same scale.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dstBytes));
    tovrin::ChooseForms(true);
}

// memset of the destination bytes of one magnification.
void Memset(benchmark::State& state, int scale) {
    const size_t bytes = size_t{2 * kWidth} * scale * kHeight * scale;
    Buffer dst(bytes);
    int value = 0;
    for (auto _ : state) {
        // The fill byte changes on every iteration, 1, 2, ... 255, 0, so each memset writes a new
        // value.
        std::memset(dst.data(), ++value & 0xFF, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

using Picture = tovrin::bench::EdgePicture;

void Edge(benchmark::State& state, Routine routine, int scale, Form form, Picture kind) {
    if (!tovrin::ForceForm(form)) {
        state.SkipWithError("form not available on this processor");
        return;
    }
    tovrin::bench::TimeEdgeFrames(state, routine, scale, kind, kWidth, kHeight);
    tovrin::ChooseForms(true);
}

struct Replicating {
    const char* name;
    Routine routine;
    int scale;
};

// In the registration below, only Plain_2x is also run in the Reference form. The others run in
// Vector and Avx2 only.
const Replicating kReplicating[] = {
    {"Plain_2x", tovrin::Plain_2x, 2},
    {"Plain_3x_Vector", tovrin::Plain_3x_Vector, 3},
    {"Plain_4x_Vector", tovrin::Plain_4x_Vector, 4},
    {"Plain_5x_Vector", tovrin::Plain_5x_Vector, 5},
    {"Horizontal50_2x_Vector", tovrin::Horizontal50_2x_Vector, 2},
    {"Horizontal50_3x_Vector", tovrin::Horizontal50_3x_Vector, 3},
    {"Vertical50_3x_Vector", tovrin::Vertical50_3x_Vector, 3},
};

struct EdgeFilter {
    const char* name;
    Routine routine;
    int scale;
};

const EdgeFilter kEdge[] = {
    {"TwoXSaI_2x", tovrin::TwoXSaI_2x, 2},         {"SuperTwoXSaI_2x", tovrin::SuperTwoXSaI_2x, 2},
    {"SuperEagle_2x", tovrin::SuperEagle_2x, 2},   {"TwoXSaI_4x", tovrin::TwoXSaI_4x, 4},
    {"SuperTwoXSaI_4x", tovrin::SuperTwoXSaI_4x, 4}, {"SuperEagle_4x", tovrin::SuperEagle_4x, 4},
};

// Registration runs during static initialisation, through a lambda called at once. This gives 4
// memset runs, (3 + 6 × 2) × 2 = 30 replication runs and 6 × 3 × 2 = 36 edge runs.
const bool registered = [] {
    for (int scale = 2; scale <= 5; ++scale)
        benchmark::RegisterBenchmark(("Forms/memset/" + std::to_string(scale) + "x").c_str(),
                                     [scale](benchmark::State& s) { Memset(s, scale); });
    for (const Replicating& r : kReplicating) {
        for (const Form form : {Form::Reference, Form::Vector, Form::Avx2}) {
            // The lambda captures r by reference, which refers to an element of the
            // namespace-scope array kReplicating.
            if (r.routine != tovrin::Plain_2x && form == Form::Reference) continue;  // the vector routines' reference is 16-byte
            for (const bool changing : {true, false})
                benchmark::RegisterBenchmark(
                    ("Forms/" + std::string(r.name) + "/" + FormName(form) + (changing ? "/full" : "/unchanged")).c_str(),
                    [&r, form, changing](benchmark::State& s) { Replication(s, r.routine, r.scale, form, changing); });
        }
    }
    // Edge filters get no Reference form. Each of the six, at both 2x and 4x, runs in the Vector,
    // Avx2 and Avx512 forms on both pictures.
    for (const EdgeFilter& e : kEdge)
        for (const Form form : {Form::Vector, Form::Avx2, Form::Avx512})
            for (const Picture kind : {Picture::Noise, Picture::Rectangles})
                benchmark::RegisterBenchmark(("Forms/" + std::string(e.name) + "/" + FormName(form) +
                                              (kind == Picture::Noise ? "/noise" : "/rectangles"))
                                                 .c_str(),
                                             [&e, form, kind](benchmark::State& s) { Edge(s, e.routine, e.scale, form, kind); });
    return true;
}();

}  // namespace
