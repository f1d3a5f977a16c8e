// What the host API adds to a routine. Each iteration draws the same frame
// three ways, one after another: the raw routine over buffers a host keeps
// itself (the frame already in RGB555, as the routine wants it), a Scaler
// drawing it into the host's picture in the host's format (the frame read
// in, the routine, the pixels written found, counted, marked again and
// written out), and a memcpy of what the Scaler must move at the least: the
// output picture for a frame that changed everywhere, the input picture for
// one that did not change or changed a little. The counters are the mean
// times of the three, the Scaler's own cost (its time less the routine's)
// and that cost over the memcpy.
//
//   Host/<entry>/<size>/<format>/<frame>     unchanged, sprite or full
//   HostThreads/<entry>                      640x480 full frames, one thread
//                                            against two (wall time), and
//                                            in the same iterations the raw
//                                            routine over the frame against
//                                            its two halves on two threads
//   HostThreads/<entry>/back to back         the same, each Scaler drawing
//                                            eight frames in a row
//   HostThreads/<entry>/60 fps               the same at 60 frames a second
//                                            each, and the share of a
//                                            processor the second thread
//                                            takes (its waits included)
//   HostThreads/Super 2xSaI/4 threads        the same with four threads
//                                            against one
//   HostThreads/memcpy, HostThreads/vector   the machine's own ceilings: a
//                                            copy of a 1280x960 XRGB8888
//                                            picture, and a loop of vector
//                                            arithmetic, whole on one thread
//                                            against in halves on two
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tovrin/host.hpp"

namespace {

using tovrin::PixelFormat;

const tovrin::Library& Lib() {
    static const tovrin::Library lib;
    return lib;
}

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Pixel art of a dozen colours in blocks and runs, and a 16 x 16 sprite.
struct Scene {
    int width, height;
    std::vector<uint16_t> background, frame;
    Scene(int w, int h) : width(w), height(h), background(size_t(w) * size_t(h)), frame(background.size()) {
        std::mt19937 rng(7);
        std::vector<uint16_t> palette;
        for (int i = 0; i < 12; ++i) palette.push_back(uint16_t(rng() & 0x7FFF));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned cell = unsigned((x / 6) * 31 + (y / 4) * 17 + ((x + y) / 9) * 5);
                background[size_t(y) * size_t(w) + size_t(x)] = palette[(cell + (rng() % 16 == 0)) % palette.size()];
            }
        frame = background;
    }
    // The sprite at column x of row 100, over the background.
    void Sprite(int x) {
        frame = background;
        for (int y = 0; y < 16; ++y)
            for (int i = 0; i < 16; ++i)
                if ((i - 8) * (i - 8) + (y - 8) * (y - 8) < 60)
                    frame[size_t(100 + y) * size_t(width) + size_t(x + i)] = uint16_t(0x7C00 | (y * 2) | (i << 5));
    }
    // A picture in which every pixel differs from the background.
    void Everything(bool flip) {
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = flip ? uint16_t(background[i] ^ 0x2108) : background[i];
    }
};

// The raw routine over host buffers that keep its guarantees.
struct RawHost {
    int width, height, scale, stride;
    std::vector<uint16_t> source, dest;
    std::vector<uint8_t> cache;
    tovrin::Entry entry;
    RawHost(const tovrin::Entry& e, int w, int h)
        : width(w),
          height(h),
          scale(e.scale),
          stride(w + 16),
          source(size_t(stride) * size_t(h + 6)),
          dest(size_t(w) * size_t(e.scale) * size_t(h) * size_t(e.scale) + 8),
          cache(std::max(size_t(4 * w + 8) * 2 * size_t(h), size_t(stride) * 2 * size_t(h)), 0xFF),
          entry(e) {}
    uint16_t* Row(int y) { return source.data() + size_t(y + 2) * size_t(stride) + 8; }
    void Load(const std::vector<uint16_t>& frame) {
        for (int y = -2; y < height + 4; ++y) {
            const uint16_t* in = &frame[size_t(std::clamp(y, 0, height - 1)) * size_t(width)];
            uint16_t* row = Row(y);
            std::memcpy(row, in, size_t(width) * 2);
            std::fill(row - 8, row, in[0]);
            std::fill(row + width, row + width + 8, in[width - 1]);
        }
    }
    void Draw() {
        entry.routine(Row(0), 2 * stride, cache.data(), dest.data(), 2 * width * scale, width, height);
    }
};

enum Kind { kUnchanged, kSprite, kFull };

// The CSV output wants the same counters in every run of the file.
void ZeroCounters(benchmark::State& state) {
    for (const char* name : {"raw_us", "scaler_us", "own_us", "floor_us", "own_per_floor", "one_thread_ms",
                             "two_threads_ms", "speedup", "routine_speedup", "second_thread_cpu_percent", "loadavg"})
        state.counters[name] = 0;
}

void Host(benchmark::State& state, const char* name, int width, int height, PixelFormat format, Kind kind) {
    const tovrin::Entry entry = Lib().find(name, name == std::string("Plain") ? 3 : 0);
    Scene scene(width, height);
    RawHost raw(entry, width, height);
    tovrin::Scaler scaler(entry, width, height);
    const int bpp = tovrin::BytesPerPixel(format);
    const int outW = width * entry.scale, outH = height * entry.scale;
    std::vector<uint8_t> in(size_t(width) * size_t(height) * size_t(bpp));
    std::vector<uint8_t> out(size_t(outW) * size_t(outH) * size_t(bpp));
    const tovrin::Output output{out.data(), std::ptrdiff_t(outW) * bpp, format};
    const size_t floorBytes = kind == kFull ? out.size() : in.size();
    std::vector<uint8_t> copyFrom(floorBytes, 1), copyTo(floorBytes);

    int step = 0;
    const auto next = [&] {
        ++step;
        if (kind == kSprite) scene.Sprite(40 + step % 200);
        if (kind == kFull) scene.Everything(step % 2);
        tovrin::FromRgb555(format, scene.frame.data(), nullptr, int(scene.frame.size()), in.data());
        raw.Load(scene.frame);
    };
    // Both start from a drawn frame, as in a running host.
    next();
    raw.Draw();
    scaler.draw(in.data(), std::ptrdiff_t(width) * bpp, format, output);

    double rawTime = 0, scalerTime = 0, floorTime = 0;
    for (auto _ : state) {
        if (kind != kUnchanged) next();
        double t = ThreadSeconds();
        raw.Draw();
        double u = ThreadSeconds();
        rawTime += u - t;
        t = ThreadSeconds();
        scaler.draw(in.data(), std::ptrdiff_t(width) * bpp, format, output);
        u = ThreadSeconds();
        scalerTime += u - t;
        state.SetIterationTime(u - t);
        t = ThreadSeconds();
        std::memcpy(copyTo.data(), copyFrom.data(), floorBytes);
        benchmark::ClobberMemory();
        floorTime += ThreadSeconds() - t;
    }
    const double n = double(state.iterations());
    ZeroCounters(state);
    state.counters["raw_us"] = 1e6 * rawTime / n;
    state.counters["scaler_us"] = 1e6 * scalerTime / n;
    state.counters["own_us"] = 1e6 * (scalerTime - rawTime) / n;
    state.counters["floor_us"] = 1e6 * floorTime / n;
    state.counters["own_per_floor"] = (scalerTime - rawTime) / floorTime;
}

const char* const kEntries[] = {"Plain", "HQ3X", "Super 2xSaI"};

void RegisterHost() {
    const std::pair<int, int> sizes[] = {{320, 240}, {640, 480}};
    const std::pair<PixelFormat, const char*> formats[] = {{PixelFormat::Rgb555, "rgb555"},
                                                           {PixelFormat::Xrgb8888, "xrgb8888"}};
    const std::pair<Kind, const char*> kinds[] = {{kUnchanged, "unchanged"}, {kSprite, "sprite"}, {kFull, "full"}};
    for (const char* entry : kEntries)
        for (const auto& [w, h] : sizes)
            for (const auto& [format, formatName] : formats)
                for (const auto& [kind, kindName] : kinds) {
                    const std::string name = std::string("Host/") + entry + "/" + std::to_string(w) + "x" +
                                             std::to_string(h) + "/" + formatName + "/" + kindName;
                    benchmark::RegisterBenchmark(name.c_str(), Host, entry, w, h, format, kind)->UseManualTime();
                }
}

// A second thread that is handed work while it waits spinning, so that
// handing it over costs nothing: what two threads gain on the work itself,
// with no pool around it. Between rounds it sleeps, so that it takes no
// processor from the Scaler's threads measured beside it.
class Helper {
public:
    Helper() : thread_([this] { Loop(); }) {}
    ~Helper() {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            state_ = kStop;
        }
        wake_.notify_one();
        thread_.join();
    }
    // Runs `first` here and `second` on the helper; returns the wall time
    // from the hand-over until both are done.
    template <typename First>
    double Both(First first, const std::function<void()>& second) {
        Place();
        {
            const std::lock_guard<std::mutex> guard(lock_);
            state_ = kArmed;
        }
        wake_.notify_one();
        while (state_.load(std::memory_order_acquire) != kSpinning) {
        }
        job_ = &second;
        const double t = WallSeconds();
        state_.store(kWork, std::memory_order_release);
        first();
        while (state_.load(std::memory_order_acquire) != kIdle) {
        }
        return WallSeconds() - t;
    }

private:
    enum State { kIdle, kArmed, kSpinning, kWork, kStop };
    // Off this thread's processor, as the Scaler keeps its threads: woken
    // onto it, the helper would wait there until this thread's half is done.
    void Place() {
        const int cpu = sched_getcpu();
        if (cpu < 0 || cpu == awayFrom_) return;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
        CPU_CLR(cpu, &allowed);
        pthread_setaffinity_np(thread_.native_handle(), sizeof allowed, &allowed);
        awayFrom_ = cpu;
    }
    void Loop() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(lock_);
                wake_.wait(lock, [&] { return state_ != kIdle; });
                if (state_ == kStop) return;
                state_.store(kSpinning, std::memory_order_release);
            }
            while (state_.load(std::memory_order_acquire) != kWork) {
            }
            (*job_)();
            state_.store(kIdle, std::memory_order_release);
        }
    }
    const std::function<void()>* job_ = nullptr;
    std::mutex lock_;
    std::condition_variable wake_;
    std::atomic<State> state_{kIdle};
    int awayFrom_ = -1;
    std::thread thread_;
};

// Mean times of one thread and of two, their ratio and the load beside it.
void ThreadCounters(benchmark::State& state, double oneTime, double twoTime) {
    const double n = double(state.iterations());
    ZeroCounters(state);
    state.counters["one_thread_ms"] = 1e3 * oneTime / n;
    state.counters["two_threads_ms"] = 1e3 * twoTime / n;
    state.counters["speedup"] = oneTime / twoTime;
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    state.counters["loadavg"] = load;
}

// A Scaler on one thread and one on `threads`, each drawing 640 x 480 full
// frames in XRGB8888 into a picture of its own. Every frame is made just
// before it is drawn, as a host makes it, so that both Scalers find it in
// the cache alike; given the same numbers, both get the same frames, each
// differing from the one before everywhere.
struct ScalerPair {
    Scene scene{640, 480};
    tovrin::Entry entry;
    tovrin::Scaler one, two;
    std::vector<uint32_t> in, outOne, outTwo;
    ScalerPair(const char* name, int threads)
        : entry(Lib().find(name, 0)),
          one(entry, 640, 480, tovrin::ScalerOptions{1}),
          two(entry, 640, 480, tovrin::ScalerOptions{threads}),
          in(scene.frame.size()),
          outOne(size_t(640 * entry.scale) * size_t(480 * entry.scale)),
          outTwo(outOne.size()) {}
    // The wall time of drawing frame number `frame` on one thread or on more.
    double Draw(bool more, int frame) {
        scene.Everything(frame % 2);
        tovrin::FromRgb555(PixelFormat::Xrgb8888, scene.frame.data(), nullptr, int(in.size()), in.data());
        tovrin::Scaler& s = more ? two : one;
        std::vector<uint32_t>& out = more ? outTwo : outOne;
        const double t = WallSeconds();
        s.draw(in.data(), 640 * 4, PixelFormat::Xrgb8888,
               tovrin::Output{out.data(), std::ptrdiff_t(640) * entry.scale * 4});
        return WallSeconds() - t;
    }
};

// Full 640 x 480 frames through a Scaler on one thread and one on two,
// alternately, `block` frames each; wall time, as the work is spread over
// threads. One frame each is a host that draws a frame now and then: the
// second thread goes to sleep between the frames of its Scaler, and at
// their steady pace (a few milliseconds) wakes by itself a moment before
// the next; see the 60 fps rows for a display's pace. Eight is a host that
// draws frames one after another (a converter, a frontend fast-forwarding):
// the thread sleeps before the first of them only. Beside them,
// in the same iterations, so that they meet the same machine: the raw
// routine over the frame on one thread and over its halves on two. The
// processors of a virtual machine may share one core's vector units, and a
// routine bound by them gains much less than two: the Scaler cannot gain
// more than its routine does, less what it adds that does not divide.
void HostThreads(benchmark::State& state, const char* name, int threads, int block) {
    ScalerPair pair(name, threads);
    RawHost whole(pair.entry, 640, 480), top(pair.entry, 640, 240), bottom(pair.entry, 640, 240);
    const auto half = std::ptrdiff_t(640) * 240;
    std::vector<uint16_t> topFrame(static_cast<size_t>(half)), bottomFrame(static_cast<size_t>(half));
    Helper helper;
    const std::function<void()> drawBottom = [&] { bottom.Draw(); };
    int step = 0, rawStep = 0;
    double oneTime = 0, twoTime = 0, wholeTime = 0, halvesTime = 0;
    for (auto _ : state) {
        for (int k = 1; k <= block; ++k) oneTime += pair.Draw(false, step + k);
        double twoBlock = 0;
        for (int k = 1; k <= block; ++k) twoBlock += pair.Draw(true, step + k);
        step += block;
        twoTime += twoBlock;
        state.SetIterationTime(twoBlock / block);
        if (threads != 2) continue;
        // Every frame differs from the one before, in the halves as well.
        const std::vector<uint16_t>& frame = pair.scene.frame;
        pair.scene.Everything(++rawStep % 2);
        whole.Load(frame);
        std::copy(frame.begin(), frame.begin() + half, topFrame.begin());
        std::copy(frame.begin() + half, frame.end(), bottomFrame.begin());
        top.Load(topFrame);
        bottom.Load(bottomFrame);
        const double t = WallSeconds();
        whole.Draw();
        wholeTime += WallSeconds() - t;
        halvesTime += helper.Both([&] { top.Draw(); }, drawBottom);
    }
    ThreadCounters(state, oneTime / block, twoTime / block);
    if (threads == 2) state.counters["routine_speedup"] = wholeTime / halvesTime;
}

// A host at 60 frames a second: the two Scalers each draw a frame every
// 1/60 s, half a period apart, and the process sleeps in between, as a
// frontend waiting for the display does. Wall time of the draws, and what
// the second thread of the two costs in processor time meanwhile (its waits
// spinning included) as a share of one processor.
void HostThreadsPaced(benchmark::State& state, const char* name) {
    using Clock = std::chrono::steady_clock;
    ScalerPair pair(name, 2);
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    auto due = Clock::now();
    const auto draw = [&](bool two, int frame) {
        std::this_thread::sleep_until(due);
        due += period / 2;
        return pair.Draw(two, frame);
    };
    // The processor time of the process less this thread's: the Scaler's
    // second thread, the only other one.
    const auto others = [] { return ProcessSeconds() - ThreadSeconds(); };
    int step = 0;
    for (; step < 3; ++step) draw(false, step), draw(true, step);  // the pace found
    const double started = WallSeconds(), before = others();
    double oneTime = 0, twoTime = 0;
    for (auto _ : state) {
        oneTime += draw(false, step);
        const double t = draw(true, step++);
        twoTime += t;
        state.SetIterationTime(t);
    }
    const double wall = WallSeconds() - started, otherThreads = others() - before;
    ThreadCounters(state, oneTime, twoTime);
    state.counters["second_thread_cpu_percent"] = 100 * otherThreads / wall;
}

// Work whole on one thread against in halves on two, the second the helper.
void TwoThreadCeiling(benchmark::State& state, const std::function<void()>& whole, const std::function<void()>& first,
                      const std::function<void()>& second) {
    Helper helper;
    double oneTime = 0, twoTime = 0;
    for (auto _ : state) {
        const double t = WallSeconds();
        whole();
        oneTime += WallSeconds() - t;
        const double both = helper.Both(first, second);
        twoTime += both;
        state.SetIterationTime(both);
    }
    ThreadCounters(state, oneTime, twoTime);
}

// What two threads gain on work that only moves memory: a filter bound by
// the memory bandwidth gains no more than this.
void HostThreadsMemcpy(benchmark::State& state) {
    const size_t size = size_t(1280) * 960 * 4, half = size / 2;
    std::vector<uint8_t> from(size, 1), to(size);
    const auto copy = [&](size_t from_, size_t to_) {
        std::memcpy(to.data() + from_, from.data() + from_, to_ - from_);
        benchmark::DoNotOptimize(to.data());
    };
    TwoThreadCeiling(
        state, [&] { copy(0, size); }, [&] { copy(0, half); }, [&] { copy(half, size); });
}

// What two threads gain on vector arithmetic alone: eight independent
// chains of 16-bit multiplies and adds, as the filters' lanes run them.
void HostThreadsVector(benchmark::State& state) {
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    const auto work = [](int rounds) {
        Lanes v[8];
        for (int i = 0; i < 8; ++i) v[i] = Lanes{} + uint16_t(i);
        for (int n = 0; n < rounds; ++n)
            for (auto& x : v) {
                x = x * uint16_t(3) + uint16_t(5);
                benchmark::DoNotOptimize(x);
            }
    };
    constexpr int kRounds = 400000;
    TwoThreadCeiling(
        state, [&] { work(kRounds); }, [&] { work(kRounds / 2); }, [&] { work(kRounds / 2); });
}

void RegisterThreads() {
    for (const int block : {1, 8})
        for (const char* entry : {"HQ3X", "Super 2xSaI", "Simple Smoothing"}) {
            const std::string name = std::string("HostThreads/") + entry + (block == 1 ? "" : "/back to back");
            benchmark::RegisterBenchmark(name.c_str(), HostThreads, entry, 2, block)->UseManualTime();
        }
    for (const char* entry : {"HQ3X", "Super 2xSaI", "Simple Smoothing"})
        benchmark::RegisterBenchmark((std::string("HostThreads/") + entry + "/60 fps").c_str(), HostThreadsPaced, entry)
            ->UseManualTime()
            ->Iterations(120);
    // More threads than this machine's two processors: a thread that waits
    // spinning for another must not keep it from its processor.
    benchmark::RegisterBenchmark("HostThreads/Super 2xSaI/4 threads", HostThreads, "Super 2xSaI", 4, 1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("HostThreads/memcpy", HostThreadsMemcpy)->UseManualTime();
    benchmark::RegisterBenchmark("HostThreads/vector", HostThreadsVector)->UseManualTime();
}

// The thread rows first: they want a quiet machine, which a run started in
// a quiet minute has at its start more surely than a minute later.
const bool kRegistered = (RegisterThreads(), RegisterHost(), true);

}  // namespace
