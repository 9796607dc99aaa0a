// Tasks run side by side: each on a thread of its own where the system gives one, else at
// once on the calling thread, so that a system out of threads makes the work slower, never
// fail. Every task has been run when Join returns (and when the object goes).
#pragma once

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace mosaikon {

class TaskThreads {
public:
    explicit TaskThreads(std::size_t most) { threads_.reserve(most); }
    ~TaskThreads() { Join(); }
    TaskThreads(const TaskThreads&) = delete;
    TaskThreads& operator=(const TaskThreads&) = delete;

    // Runs the task; more tasks than `most` run on the calling thread.
    void Run(std::function<void()> task) {
        ++started_;
        auto counted = [this, task = std::move(task)] {
            task();
            ++finished_;
        };
        if (threads_.size() < threads_.capacity()) {
            try {
                threads_.emplace_back(counted);
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the task runs here.
            }
        }
        counted();
    }
    // Whether every task started has finished.
    bool Done() const { return finished_.load() == started_; }
    void Join() {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
    int started_ = 0;
    std::atomic<int> finished_{0};
};

} // namespace mosaikon
