// The threads a Scaler owns to draw the bands of a frame in parallel.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovrin::host {

// A hint in a loop that waits spinning: a processor that shares its core
// with another leaves the core's units to that one meanwhile.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until `ready` holds: spinning for a moment, then giving the
// processor up between looks, in case what it waits for is a thread that
// needs this processor to go on (more threads than processors).
template <typename Ready>
void WaitFor(Ready ready) {
    for (int i = 0; !ready(); ++i) {
        if (i < 1024)
            Pause();
        else
            std::this_thread::yield();
    }
}

class Workers {
public:
    // Starts count - 1 threads; the caller of Run() is the last one.
    explicit Workers(int count);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int count() const { return int(threads_.size()) + 1; }
    // Runs job(i) for every i below `jobs`, thread t (the caller is 0) the
    // jobs t, t + count(), ...; returns when all are done. One Run at a time.
    void Run(int jobs, const std::function<void(int)>& job);

private:
    using Clock = std::chrono::steady_clock;
    void Work(int index);
    // Sleeps until `next` holds, waking a moment before a frame due soon.
    template <typename Ready>
    void Sleep(Ready next);
    void Foresee(Clock::time_point now);
    void Place();
    void RunJobs(int index);

    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int jobs_ = 0;
    // Changed under the lock, read without it by threads that wait spinning
    // for a moment before they sleep: a frame runs its rounds back to back.
    std::atomic<int> busy_{0};  // threads still at the present round's jobs
    std::atomic<unsigned> round_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
    // The caller's processor that the threads are kept off (-1: none yet),
    // and whether there is another to spin on.
    int awayFrom_ = -1;
    std::atomic<bool> spin_{true};
    // The pace of frames, kept by the caller: when the last round ended, when
    // the last frame began (its first round after a pause), the mean time
    // between frames and its mean deviation.
    Clock::time_point lastEnd_{}, lastResume_{};
    Clock::duration pace_{}, deviation_{};
    // When a sleeping thread wakes by itself to wait spinning for the next
    // frame (Clock's epoch: it does not), and for how long at most. Under
    // the lock.
    Clock::time_point wakeAt_{};
    Clock::duration watch_{};
};

}  // namespace tovrin::host
