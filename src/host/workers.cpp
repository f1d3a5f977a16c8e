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

// Spins until `ready` holds or the spin time is over; whether it holds.
template <typename Ready>
bool SpinFor(bool spin, Ready ready) {
    if (!spin) return ready();
    const auto until = std::chrono::steady_clock::now() + kSpin;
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

void Workers::RunShare(int index) {
    if (shared_) {
        for (int i = taken_.fetch_add(1, std::memory_order_relaxed); i < jobs_;
             i = taken_.fetch_add(1, std::memory_order_relaxed))
            (*job_)(i);
        return;
    }
    // Every thread its own jobs, so that the caller does not take them all
    // before the others wake.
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

void Workers::Run(int jobs, const std::function<void(int)>& job) { Start(jobs, job, false); }

void Workers::RunShared(int jobs, const std::function<void(int)>& job) { Start(jobs, job, true); }

void Workers::Start(int jobs, const std::function<void(int)>& job, bool shared) {
    Place();
    {
        const std::lock_guard<std::mutex> guard(lock_);
        job_ = &job;
        jobs_ = jobs;
        shared_ = shared;
        taken_.store(0, std::memory_order_relaxed);
        busy_.store(int(threads_.size()), std::memory_order_relaxed);
        round_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    RunShare(0);
    const bool spin = spin_.load(std::memory_order_relaxed);
    if (!SpinFor(spin, [&] { return busy_.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock<std::mutex> lock(lock_);
        done_.wait(lock, [&] { return busy_.load(std::memory_order_acquire) == 0; });
    }
    const std::lock_guard<std::mutex> guard(lock_);
    job_ = nullptr;
    jobs_ = 0;
}

void Workers::Work(int index) {
    // Rounds are counted from 0, which this thread has seen however late it
    // starts: a round that began before it waited is still its to run.
    unsigned seen = 0;
    const auto next = [&] { return stop_.load(std::memory_order_acquire) || round_.load(std::memory_order_acquire) != seen; };
    for (;;) {
        if (!SpinFor(spin_.load(std::memory_order_relaxed), next)) {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, next);
        }
        if (stop_.load(std::memory_order_acquire)) return;
        seen = round_.load(std::memory_order_acquire);
        RunShare(index);
        // Under the lock, so that a caller about to sleep does not miss it.
        const std::lock_guard<std::mutex> guard(lock_);
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_one();
    }
}

}  // namespace tovrin::host
