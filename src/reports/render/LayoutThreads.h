#pragma once
// The threads that lay report documents out alongside the thread that draws them.
//
// Text laid out on a thread keeps pointers into that thread's font cache, which dies with
// the thread, so these threads never end: they wait idle between batches. Everything that
// passes between them and the caller goes through the standard mutex and condition variables
// below, which the thread checker sees (Qt's own pool hands its tasks over through locks it
// cannot see).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace tavernix::reports::render {

class LayoutThreads {
public:
    // The one set of threads of the process.
    static LayoutThreads& instance();

    // How many threads may work on one batch, the caller's included: the machine's cores.
    std::size_t capacity() const { return capacity_; }

    // One task run on some of the threads; the caller keeps working meanwhile and then waits.
    class Batch {
    public:
        Batch(LayoutThreads& threads, std::size_t copies, std::function<void()> task);
        // Waits for every copy: they use the caller's frame.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Waits for every copy to end, then throws what the first one that failed threw.
        void wait();

    private:
        void runOnce();
        void waitQuietly();
        std::function<void()> task_;
        std::mutex lock_;
        std::condition_variable ended_;
        std::size_t running_ = 0;
        std::exception_ptr failure_;
    };

private:
    LayoutThreads();
    // Queues one job, starting a thread when none is idle and the cap allows one more.
    void post(std::function<void()> job);
    void serve();

    const std::size_t capacity_;
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;

    friend class Batch;
};

} // namespace tavernix::reports::render
