// A small pool: one round of jobs at a time, the caller taking part.
#include "host/workers.h"

namespace tovrin::host {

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

void Workers::RunShare(int index) const {
    // Every thread its own jobs, so that the caller does not take them all
    // before the others wake.
    for (int i = index; i < jobs_; i += count()) (*job_)(i);
}

void Workers::Run(int jobs, const std::function<void(int)>& job) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        job_ = &job;
        jobs_ = jobs;
        busy_ = int(threads_.size());
        ++round_;
    }
    wake_.notify_all();
    RunShare(0);
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
    jobs_ = 0;
}

void Workers::Work(int index) {
    std::unique_lock<std::mutex> lock(lock_);
    // Rounds are counted from 0, which this thread has seen however late it
    // starts: a round that began before it waited is still its to run.
    unsigned seen = 0;
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        lock.unlock();
        RunShare(index);
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

}  // namespace tovrin::host
