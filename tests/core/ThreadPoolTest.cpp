#include "core/ThreadPool.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kvl;

namespace {

class ThreadPoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(4); }
};

TEST_F(ThreadPoolTest, EveryItemRunsExactlyOnce)
{
    enum { interleaved, blocks, inTurn };
    for (int kind : {interleaved, blocks, inTurn}) {
        std::vector<std::atomic<int>> hits(1000);
        LoopBody body = [&](int i, void*) { hits[size_t(i)]++; };
        if (kind == blocks)
            ComputeParallel::forBlocks(1000, 4, body);
        else if (kind == interleaved)
            ComputeParallel::forInterleaved(0, 1000, 4, body);
        else
            ComputeParallel::forInTurn(7, 1000, 4, body); // items from 7 on
        for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), kind == inTurn && i < 7 ? 0 : 1) << i;
        EXPECT_EQ(ComputeParallel::loop.load(), nullptr);
        EXPECT_FALSE(ComputeParallel::running.load());
    }
}

TEST_F(ThreadPoolTest, InTurnKeepsEveryWorkerBusyWhileOneIsHeldUp)
{
    // One item holds its worker until all others are done: with items
    // handed out in turn the other workers take every remaining item.
    std::atomic<int> done{0};
    const int count = 200;
    ComputeParallel::forInTurn(0, count, 4, [&](int i, void*) {
        if (i == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (done.load() < count - 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            ++done;
        }
    });
    EXPECT_EQ(done.load(), count - 1);
}

TEST_F(ThreadPoolTest, BlocksAreContiguousPerWorker)
{
    // 10 items on 4 workers: blocks of 3, 3, 3 and 1, each run in order by one thread.
    std::mutex m;
    std::map<int, std::thread::id> owner;
    std::vector<int> order;
    ComputeParallel::forBlocks(10, 4, [&](int i, void*) {
        std::lock_guard<std::mutex> lock(m);
        owner[i] = std::this_thread::get_id();
        order.push_back(i);
    });
    for (int start : {0, 3, 6}) {
        EXPECT_EQ(owner[start], owner[start + 1]);
        EXPECT_EQ(owner[start], owner[start + 2]);
    }
    std::map<std::thread::id, int> last;
    for (int i : order) {
        auto it = last.find(owner[i]);
        if (it != last.end() && it->second / 3 == i / 3) EXPECT_LT(it->second, i);
        last[owner[i]] = i;
    }
}

TEST_F(ThreadPoolTest, EmptyRangeCallsNothing)
{
    int calls = 0;
    ProgressFn progress = [&](int, int) { ++calls; };
    ComputeParallel::forInterleaved(5, 5, 4, [&](int, void*) { ++calls; }, nullptr, progress, 1);
    ComputeParallel::forBlocks(-3, 4, [&](int, void*) { ++calls; }, nullptr, progress, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(ThreadPoolTest, InlineRunReportsProgressBeforeItems)
{
    std::vector<std::pair<char, int>> log;
    ComputeParallel::forInterleaved(
        0, 5, 1, [&](int i, void*) { log.push_back({'b', i}); }, nullptr,
        [&](int done, int total) { log.push_back({'p', done * 100 + total}); }, 2);
    std::vector<std::pair<char, int>> expected = {{'p', 5}, {'b', 0}, {'b', 1}, {'p', 205},
                                                  {'b', 2}, {'b', 3}, {'p', 405}, {'b', 4}};
    EXPECT_EQ(log, expected);
    for (auto& e : log)
        if (e.first == 'b') EXPECT_EQ(threadPoolSlot, 0);
}

TEST_F(ThreadPoolTest, NestedLoopRunsInlineOnItsWorker)
{
    std::atomic<int> mismatches{0}, inner{0};
    ComputeParallel::forInterleaved(0, 8, 4, [&](int, void*) {
        auto outer = std::this_thread::get_id();
        ComputeParallel::forInterleaved(0, 10, 4, [&](int, void*) {
            if (std::this_thread::get_id() != outer) mismatches++;
            inner++;
        });
    });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(inner.load(), 80);
}

TEST_F(ThreadPoolTest, CallingThreadHasASlotOfItsOwn)
{
    EXPECT_EQ(threadPoolSlot, 0);
    int n = ThreadPool::pool.threadCount();
    EXPECT_EQ(ThreadPool::pool.slotCount(), n + 1);
    std::mutex m;
    std::set<int> seen;
    ComputeParallel::forInterleaved(0, 400, 4, [&](int, void*) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> lock(m);
        seen.insert(threadPoolSlot);
    });
    ASSERT_FALSE(seen.empty());
    for (int s : seen) {
        EXPECT_GE(s, 1);
        EXPECT_LE(s, n);
    }
}

TEST_F(ThreadPoolTest, ProgressRunsOnTheWaitingThread)
{
    auto me = std::this_thread::get_id();
    std::atomic<int> foreign{0}, calls{0};
    int lastDone = 0;
    ComputeParallel::forInterleaved(
        0, 200, 4, [&](int, void*) { std::this_thread::sleep_for(std::chrono::microseconds(100)); },
        nullptr,
        [&](int done, int total) {
            if (std::this_thread::get_id() != me) foreign++;
            EXPECT_EQ(total, 200);
            EXPECT_GE(done, lastDone);
            lastDone = done;
            calls++;
        },
        10);
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_GE(calls.load(), 2);
    EXPECT_EQ(lastDone, 200);
}

// A long item that reports nothing does not silence the waiting thread:
// its callback keeps being called (the GUI thread answers clicks there),
// also when the loop has a single item, which then runs on a thread of its own.
// The item ends once it has seen the callback run five times.
TEST_F(ThreadPoolTest, ProgressIsCalledWhileALongItemReportsNothing)
{
    for (const int items : {1, 2}) {
        SCOPED_TRACE(items);
        std::atomic<int> calls{0};
        std::atomic<int> seen{0};
        std::atomic<int> onCaller{0};
        const auto caller = std::this_thread::get_id();
        ComputeParallel::forBlocks(
            items, items,
            [&](int, void*) {
                if (std::this_thread::get_id() == caller) onCaller++;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (calls.load() < 5 && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (calls.load() >= 5) seen++;
            },
            nullptr, [&](int, int) { calls++; });
        EXPECT_EQ(seen.load(), items) << calls.load() << " calls";
        EXPECT_EQ(onCaller.load(), 0);
    }
}

// That single item is not a pool worker: a loop inside it has the whole
// pool, as it would on the caller (a photo's blend runs its rows so), and
// what it throws still reaches the caller.
TEST_F(ThreadPoolTest, ALoopInsideASingleReportingItemRunsOnThePool)
{
    std::mutex m;
    std::set<int> seenSlots;
    std::atomic<int> inner{0};
    std::atomic<int> together{0}, most{0};
    ComputeParallel::forBlocks(
        1, 1,
        [&](int, void*) {
            ComputeParallel::forInterleaved(0, 64, 4, [&](int, void*) {
                const int now = ++together;
                for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --together;
                inner++;
                std::lock_guard<std::mutex> lock(m);
                seenSlots.insert(threadPoolSlot);
            });
        },
        nullptr, [](int, int) {});
    EXPECT_EQ(inner.load(), 64);
    EXPECT_GT(most.load(), 1) << "the inner loop ran on one thread";
    for (int s : seenSlots)
        EXPECT_GE(s, 1) << "an inner item ran off the pool";

    EXPECT_THROW(ComputeParallel::forBlocks(1, 1, [](int, void*) { throw std::runtime_error("boom"); }, nullptr,
                                            [](int, int) {}),
                 std::runtime_error);
}

TEST_F(ThreadPoolTest, ExceptionOfAPoolBodyReachesTheCaller)
{
    EXPECT_THROW(ComputeParallel::forInterleaved(0, 16, 4, [](int i, void*) {
        if (i == 7) throw std::runtime_error("boom");
    }), std::runtime_error);
    // The pool is free again afterwards.
    std::atomic<int> n{0};
    ComputeParallel::forInterleaved(0, 16, 4, [&](int, void*) { n++; });
    EXPECT_EQ(n.load(), 16);
}

TEST_F(ThreadPoolTest, MoreWorkersThanThreadsStillCompletes)
{
    std::atomic<int> n{0};
    ComputeParallel::forInterleaved(0, 1000, 32, [&](int, void*) { n++; });
    EXPECT_EQ(n.load(), 1000);
}

// Stopping a pool that deadlocks would hang until the test runner's own
// timeout; a watchdog thread fails the test first with a clear message. A
// hung stop cannot be joined, so the program ends there.
constexpr auto kStopDeadline = std::chrono::seconds(20);

void finishesBeforeDeadline(const char* what, const std::function<void()>& body)
{
    testsupport::finishesBeforeDeadline(what, kStopDeadline, body);
}

TEST(ThreadPoolLifecycle, StopDrainsQueuedTasks)
{
    finishesBeforeDeadline("stopping a pool with queued tasks", [] {
        ThreadPool local;
        local.start(2);
        std::atomic<int> done{0};
        for (int i = 0; i < 200; ++i) local.addTask([&](int, void*) { done++; });
        local.stop();
        EXPECT_EQ(done.load(), 200);
        EXPECT_EQ(local.threadCount(), 0);
    });
}

TEST(ThreadPoolLifecycle, StopRightAfterStartNeverDeadlocks)
{
    // Workers that are still starting take the thread-list lock; stopping
    // must not hold it while it joins them.
    finishesBeforeDeadline("stopping pools right after they started", [] {
        for (int round = 0; round < 50; ++round) {
            ThreadPool local;
            local.start(8);
            local.stop();
        }
    });
}

} // namespace
