// The threads a Scaler owns to draw the bands of a frame in parallel.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovrin::host {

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
    void Work(int index);
    void RunShare(int index) const;

    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int jobs_ = 0;
    int busy_ = 0;  // threads still at the present round's jobs
    unsigned round_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tovrin::host
