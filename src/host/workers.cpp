// A small pool: one round of jobs at a time, the caller taking part.
#include "host/workers.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace tovrin::host {
namespace {

// How long a thread waits spinning for the next round, or the caller for
// the others, before it sleeps: the rounds of one frame follow each other
// within microseconds, and waking a sleeping thread costs tens of them.
constexpr auto kSpin = std::chrono::microseconds(200);
// Frames that come at a steady pace: how long before the next is due a
// sleeping thread wakes by itself, more the less steady the pace, and the
// slowest pace that is followed.
constexpr auto kLead = std::chrono::microseconds(200);
constexpr auto kSlowestPace = std::chrono::milliseconds(250);

// Spins until `ready` holds or `time` is over; whether it holds.
template <typename Ready>
bool SpinFor(bool spin, Ready ready, std::chrono::steady_clock::duration time = kSpin) {
    if (!spin) return ready();
    const auto until = std::chrono::steady_clock::now() + time;
    for (int i = 0;; ++i) {
        if (ready()) return true;
        Pause();
        if (i % 64 == 63 && std::chrono::steady_clock::now() > until) return ready();
    }
}

}  // namespace

Workers::Workers(int count) {
    try {
        for (int i = 1; i < count; ++i) threads_.emplace_back([this, i] { Work(i); });
    } catch (...) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        throw;
    }
}

Workers::~Workers() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

// Every thread its own jobs, so that the caller does not take them all
// before the others wake.
void Workers::RunJobs(int index) {
    for (int i = index; i < jobs_; i += count()) (*job_)(i);
}

// Keeps the threads off the caller's processor: a scheduler that packs
// threads onto few processors puts a woken thread on the processor of the
// thread that woke it, where it waits until the caller's share is done, and
// the round runs one share after the other. They may run on any other that
// the caller may run on; they are moved again only when the caller has moved.
void Workers::Place() {
#ifdef __linux__
    const int caller = sched_getcpu();
    if (caller < 0 || caller == awayFrom_) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    // With a single processor allowed there is nowhere else to go, and a
    // thread that spins there only keeps the others from running; so does
    // one of more threads than processors.
    const int processors = CPU_COUNT(&allowed);
    const bool several = processors >= 2;
    if (several) CPU_CLR(caller, &allowed);
    spin_.store(several && count() <= processors, std::memory_order_relaxed);
    // A thread that cannot be moved runs where the system puts it.
    for (auto& t : threads_) pthread_setaffinity_np(t.native_handle(), sizeof allowed, &allowed);
    awayFrom_ = caller;
#endif
}

// The first round after a pause, at `now`: a frame. When frames come at a
// steady pace, the threads are to wake by themselves a moment before the
// next is due and wait for it spinning, so that its caller does not pay
// for waking them (tens of microseconds on a virtual machine, each frame).
// They wait from the lead before it to the lead after it, at most half the
// pace; a pace less steady than that is not followed, and its frames wake
// the threads.
void Workers::Foresee(Clock::time_point now) {
    const Clock::duration pace = now - lastResume_;
    const bool known = pace_ != Clock::duration{};
    if (lastResume_ != Clock::time_point{}) {
        // Means that follow the last few frames, the deviation first.
        const Clock::duration off = known ? (pace > pace_ ? pace - pace_ : pace_ - pace) : pace / 8;
        deviation_ = known ? (3 * deviation_ + off) / 4 : off;
        pace_ = known ? (3 * pace_ + pace) / 4 : pace;
    }
    lastResume_ = now;
    const Clock::duration lead = kLead + 2 * deviation_;
    const bool steady = known && pace <= kSlowestPace && 4 * lead <= pace_;
    wakeAt_ = steady ? now + pace_ - lead : Clock::time_point{};
    watch_ = 2 * lead;
}

void Workers::Run(int jobs, const std::function<void(int)>& job) {
    Place();
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const Clock::time_point now = Clock::now();
        if (now - lastEnd_ > kSpin) Foresee(now);
        job_ = &job;
        jobs_ = jobs;
        busy_.store(int(threads_.size()), std::memory_order_relaxed);
        round_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    RunJobs(0);
    const bool spin = spin_.load(std::memory_order_relaxed);
    if (!SpinFor(spin, [&] { return busy_.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock<std::mutex> lock(lock_);
        done_.wait(lock, [&] { return busy_.load(std::memory_order_acquire) == 0; });
    }
    const std::lock_guard<std::mutex> guard(lock_);
    job_ = nullptr;
    jobs_ = 0;
    lastEnd_ = Clock::now();
}

template <typename Ready>
void Workers::Sleep(Ready next) {
    std::unique_lock<std::mutex> lock(lock_);
    const Clock::time_point at = wakeAt_, end = wakeAt_ + watch_;
    if (spin_.load(std::memory_order_relaxed) && at != Clock::time_point{} && Clock::now() < end) {
        // Due soon: the caller will find this thread waiting spinning.
        if (wake_.wait_until(lock, at, next)) return;
        lock.unlock();
        if (SpinFor(true, next, end - Clock::now())) return;
        lock.lock();
    }
    wake_.wait(lock, next);
}

void Workers::Work(int index) {
    // Rounds are counted from 0, which this thread has seen however late it
    // starts: a round that began before it waited is still its to run.
    unsigned seen = 0;
    const auto next = [&] { return stop_.load(std::memory_order_acquire) || round_.load(std::memory_order_acquire) != seen; };
    for (;;) {
        if (!SpinFor(spin_.load(std::memory_order_relaxed), next)) Sleep(next);
        if (stop_.load(std::memory_order_acquire)) return;
        seen = round_.load(std::memory_order_acquire);
        RunJobs(index);
        // Under the lock, so that a caller about to sleep does not miss it.
        const std::lock_guard<std::mutex> guard(lock_);
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_one();
    }
}

}  // namespace tovrin::host
