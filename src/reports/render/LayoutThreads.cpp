#include "reports/render/LayoutThreads.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <QEventLoop>

namespace tavernix::reports::render {

LayoutThreads& LayoutThreads::instance() {
    // Never destroyed: its threads outlive every caller and are still waiting at exit.
    static LayoutThreads* threads = new LayoutThreads;
    return *threads;
}

LayoutThreads::LayoutThreads() : capacity_(std::max(1u, std::thread::hardware_concurrency())) {}

void LayoutThreads::post(std::function<void()> job) {
    {
        const std::lock_guard guard(lock_);
        queue_.push_back(std::move(job));
        // A thread is started only when every one is busy; the cap keeps the machine's cores
        // for the batch and its caller.
        if (idle_ < queue_.size() && threads_ + 1 < capacity_) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (...) {
                // Nobody may have taken it yet: the lock is still held.
                queue_.pop_back();
                throw;
            }
            ++threads_;
        }
    }
    posted_.notify_one();
}

void LayoutThreads::serve() {
    // A finished layout arms a timer on the thread's event dispatcher, which a thread not
    // started by Qt gets only when asked for one; an event loop makes it.
    { QEventLoop makesTheDispatcher; }
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        posted_.wait(guard, [this] { return !queue_.empty(); });
        --idle_;
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        job();
        job = nullptr; // what the job holds goes before the next one is taken
        guard.lock();
    }
}

LayoutThreads::Batch::Batch(LayoutThreads& threads, std::size_t copies, std::function<void()> task)
    : task_(std::move(task)) {
    running_ = copies;
    for (std::size_t i = 0; i < copies; ++i) {
        try {
            threads.post([this] { runOnce(); });
        } catch (...) {
            // No thread could be started: the copies already queued still use this object.
            {
                const std::lock_guard guard(lock_);
                running_ -= copies - i;
            }
            waitQuietly();
            throw;
        }
    }
}

void LayoutThreads::Batch::runOnce() {
    std::exception_ptr failed;
    try {
        task_();
    } catch (...) {
        failed = std::current_exception();
    }
    // The batch may be gone once the count reaches zero: nothing of it is touched after the
    // notification, which is made under the lock so that the waiter cannot return between
    // the two.
    const std::lock_guard guard(lock_);
    if (failed && !failure_) failure_ = failed;
    if (--running_ == 0) ended_.notify_all();
}

LayoutThreads::Batch::~Batch() {
    waitQuietly();
}

void LayoutThreads::Batch::waitQuietly() {
    std::unique_lock guard(lock_);
    ended_.wait(guard, [this] { return running_ == 0; });
}

void LayoutThreads::Batch::wait() {
    waitQuietly();
    std::exception_ptr failed;
    {
        const std::lock_guard guard(lock_);
        failed = std::exchange(failure_, nullptr);
    }
    if (failed) std::rethrow_exception(failed);
}

} // namespace tavernix::reports::render
