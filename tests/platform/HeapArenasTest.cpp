// The heap's arenas under the window's bound: workers that allocate at the
// same time share the bounded arenas instead of each keeping one (and what
// it freed) of its own.
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

TEST(HeapArenas, WorkersAllocatingAtOnceShareTheBoundedArenas)
{
    if (kvl::heapArenaCount() == 0) GTEST_SKIP() << "the heap does not report its arenas";
    constexpr int kWorkers = 4;
    kvl::limitHeapArenas(kWorkers);
    const int bound = std::max(2, std::min(kWorkers, kvl::usableProcessorCount()) / 2);

    // Twice as many threads as workers, all allocating at once, as the
    // pool's workers and the window's own threads do in a stage.
    constexpr int kThreads = 2 * kWorkers;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int round = 0; round < 200; ++round) {
                void* block = std::malloc(64 * 1024 + size_t(round));
                ASSERT_NE(block, nullptr);
                static_cast<volatile char*>(block)[0] = 1;
                std::free(block);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GE(kvl::heapArenaCount(), 1);
    EXPECT_LE(kvl::heapArenaCount(), bound);
}

} // namespace
