// A small pool: one round of jobs at a time, the caller taking part.
#include "host/workers.h"

namespace tovrin::host {

Workers::Workers(int count) {
    try {
        for (int i = 1; i < count; ++i) threads_.emplace_back([this] { Work(); });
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

void Workers::Drain(std::unique_lock<std::mutex>& lock) {
    while (next_ < jobs_) {
        const int i = next_++;
        ++running_;
        lock.unlock();
        (*job_)(i);
        lock.lock();
        if (--running_ == 0 && next_ >= jobs_) done_.notify_all();
    }
}

void Workers::Run(int jobs, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> lock(lock_);
    job_ = &job;
    jobs_ = jobs;
    next_ = 0;
    ++round_;
    wake_.notify_all();
    Drain(lock);
    done_.wait(lock, [&] { return running_ == 0 && next_ >= jobs_; });
    job_ = nullptr;
    jobs_ = 0;
}

void Workers::Work() {
    std::unique_lock<std::mutex> lock(lock_);
    unsigned seen = round_;
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        if (job_) Drain(lock);
    }
}

}  // namespace tovrin::host
