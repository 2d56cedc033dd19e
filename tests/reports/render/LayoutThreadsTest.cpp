#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reports/render/LayoutThreads.h"

using tavernix::reports::render::LayoutThreads;

TEST(LayoutThreads, EveryCopyRunsOnItsOwnThreadAndTheFirstFailureReachesTheCaller) {
    LayoutThreads& threads = LayoutThreads::instance();
    const std::size_t copies = std::max<std::size_t>(1, threads.capacity() - 1);
    for (int round = 0; round < 3; ++round) { // the threads are kept and used again
        SCOPED_TRACE(round);
        // Plain memory written by the copies and read by the caller once the batch is over:
        // the thread checker sees whether the batch's end orders the two.
        std::vector<std::thread::id> ran(copies);
        std::atomic<std::size_t> next{0};
        {
            LayoutThreads::Batch batch(threads, copies, [&] { ran[next++] = std::this_thread::get_id(); });
            batch.wait();
        }
        EXPECT_EQ(next.load(), copies);
        const std::set<std::thread::id> distinct(ran.begin(), ran.end());
        EXPECT_FALSE(distinct.contains(std::this_thread::get_id())) << "the caller is not one of them";
    }

    std::atomic<int> ended{0};
    LayoutThreads::Batch failing(threads, copies, [&] {
        ++ended;
        throw std::runtime_error("sem memória");
    });
    EXPECT_THROW(failing.wait(), std::runtime_error);
    EXPECT_EQ(ended.load(), int(copies)) << "every copy ended before the failure was told";
}
