// The process-wide worker pool and its parallel-loop front end. One loop
// occupies the pool at a time; a loop started while another runs (from a
// loop body or another thread) runs inline on its caller. The starting thread
// blocks until the loop ends and runs the progress callback while it waits;
// a loop of one worker whose caller waits to report runs on a thread of its
// own and leaves the pool to the loops inside it.
//
// Worker slots: pool workers hold kvl::threadPoolSlot 1..n; every other
// thread (the GUI thread, preview threads) holds slot 0, so an inline loop on
// the GUI thread never shares per-slot scratch with a worker. Size per-slot
// arrays with ThreadPool::slotCount() (= threadCount() + 1).
//
// Lock order where locks nest: stream-image manager -> Multithreading::cs ->
// ThreadPool::threadListMutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kvl {

extern thread_local int threadPoolSlot;

namespace Multithreading {
// Global lock for shared steps (stream-image eviction, JPEG header reading,
// detail alignment, seam path search).
extern std::mutex cs;
// [1] destination-line writes and seam path search, [2] lazy reload of
// in-memory render sources, [3] stream-image render sources, [0] unused.
extern std::mutex csn[4];
} // namespace Multithreading

using LoopBody = std::function<void(int, void*)>;
using ProgressFn = std::function<void(int, int)>;

class ThreadPool {
public:
    static ThreadPool pool;
    static int threadCounter;

    ThreadPool() = default;
    // A pool still running at process exit is stopped, so that no worker
    // outlives it.
    ~ThreadPool() { stop(); }

    void start(int n);
    void stop();
    int threadCount();
    // Entries a per-slot array needs: the workers plus slot 0 of non-pool threads.
    int slotCount() { return threadCount() + 1; }
    void addTask(LoopBody task);

    std::mutex threadListMutex;

private:
    void threadMainLoop();

    bool running = true;
    std::deque<LoopBody> tasks;
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::vector<std::thread> threads;
};

// The machine's logical processors clamped to 1..32.
int idealThreadCount();

class ThreadProgress {
public:
    std::mutex mutex;
    std::condition_variable condition;
    int expected = 0;
    int finished = 0;
    int total = 0;
    ProgressFn progressFn;
    int64_t lastNotifyMs = -1;
    std::atomic<int> itemsDone{0};

    // Runs on the starting thread: calls the progress callback on entry and
    // after every wake-up, returns when every worker task has finished.
    void waitForFinish();
    void notify();
};

class ParallelLoop {
public:
    ParallelLoop(int first, int last, int workers, LoopBody body, void* context,
                 ProgressFn progress, int progressInterval, bool blocks);

    int first;
    int last;
    int workers;
    int progressInterval;
    int blockSize;
    int nextSlot = 0;
    std::mutex slotMutex;
    ThreadProgress progress;
    LoopBody body;
    void* context;
    bool blocks;
    // Items handed out one at a time in order to whichever worker is free.
    bool inTurn = false;
    std::atomic<int> nextItem{0};
    std::exception_ptr failure; // first exception of a body, guarded by progress.mutex

    void runWorker();
};

class ComputeParallel {
public:
    static void forInterleaved(int first, int last, int threads, const LoopBody& body,
                               void* context = nullptr, const ProgressFn& progress = {},
                               int progressInterval = 0);
    static void forBlocks(int count, int threads, const LoopBody& body, void* context = nullptr,
                          const ProgressFn& progress = {}, int progressInterval = 0);
    // Items first..last-1 taken in increasing order by whichever worker is
    // free next: a worker slowed down by the machine's other work takes
    // fewer, and workers busy at the same time stay on neighbouring items
    // (rows of a stream image then share its few blocks in memory).
    static void forInTurn(int first, int last, int threads, const LoopBody& body, void* context = nullptr,
                          const ProgressFn& progress = {}, int progressInterval = 0);

    static std::atomic<bool> running;
    static std::atomic<ParallelLoop*> loop;

    // The loop whose items the calling thread runs as one of its workers, or
    // null (the thread that waits for a loop, an item run inline, a thread
    // outside the pool). A report from inside an item belongs to this loop:
    // `loop` may be another thread's, which ends, and its record goes, at any
    // moment.
    static ParallelLoop* loopOfThisThread();

private:
    static void run(int first, int last, int threads, const LoopBody& body, void* context,
                    const ProgressFn& progress, int progressInterval, bool blocks, bool inTurn = false);
};

} // namespace kvl
