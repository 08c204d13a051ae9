// The worker pool, parallel loops and the global locks.
#include "core/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace kvl {

thread_local int threadPoolSlot = 0;

namespace Multithreading {
std::mutex cs;
std::mutex csn[4];
} // namespace Multithreading

ThreadPool ThreadPool::pool;
int ThreadPool::threadCounter = 0;

std::atomic<bool> ComputeParallel::running{false};
std::atomic<ParallelLoop*> ComputeParallel::loop{nullptr};

namespace {
thread_local ParallelLoop* workingFor = nullptr;
} // namespace

ParallelLoop* ComputeParallel::loopOfThisThread()
{
    return workingFor;
}

// Largest number of pool threads and of workers of one loop.
constexpr int kMaxWorkers = 32;
// The longest a waiting loop's progress callback goes uncalled.
constexpr std::chrono::milliseconds kProgressTick{50};

int idealThreadCount()
{
    int n = int(std::thread::hardware_concurrency());
    return std::clamp(n, 1, kMaxWorkers);
}

// ---------------------------------------------------------------------------
// ThreadPool

void ThreadPool::start(int n)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        running = true;
    }
    std::lock_guard<std::mutex> lock(threadListMutex);
    if (!threads.empty()) return;
    // Workers take slots 1..n; slot 0 belongs to every thread outside the
    // pool, the GUI thread included, so that an inline loop on the GUI thread
    // never shares per-slot scratch with a worker.
    threadCounter = 1;
    threadPoolSlot = 0;
    n = std::clamp(n, 1, kMaxWorkers);
    for (int i = 0; i < n; ++i) threads.emplace_back(&ThreadPool::threadMainLoop, this);
}

void ThreadPool::stop()
{
    std::vector<std::thread> leaving;
    {
        std::lock_guard<std::mutex> listLock(threadListMutex);
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            running = false;
        }
        queueCondition.notify_all();
        leaving.swap(threads);
    }
    // Joined outside the thread-list lock: a worker that is still starting
    // takes that lock to learn its slot.
    for (auto& t : leaving) t.join();
}

int ThreadPool::threadCount()
{
    std::lock_guard<std::mutex> lock(threadListMutex);
    return int(threads.size());
}

void ThreadPool::addTask(LoopBody task)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        tasks.push_back(std::move(task));
    }
    queueCondition.notify_one();
}

void ThreadPool::threadMainLoop()
{
    {
        std::lock_guard<std::mutex> lock(threadListMutex);
        threadPoolSlot = threadCounter++;
    }
    for (;;) {
        LoopBody task;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queueCondition.wait(lock, [this] { return !running || !tasks.empty(); });
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task(0, nullptr);
    }
}

// ---------------------------------------------------------------------------
// ThreadProgress and ParallelLoop

void ThreadProgress::waitForFinish()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (progressFn) {
            // Called without the lock: on the GUI thread the callback may
            // ask the user a question in an event loop of its own, and the
            // workers must be free to report and finish meanwhile. The total
            // is read under it (a loader's report may change it).
            const int all = total;
            lock.unlock();
            progressFn(itemsDone.load(), all);
            lock.lock();
        }
        if (finished == expected) return;
        // A callback is woken at least this often, also while a long item
        // reports nothing: on the GUI thread it is what keeps the window
        // answering (a click on Cancel among them).
        if (progressFn)
            condition.wait_for(lock, kProgressTick);
        else
            condition.wait(lock);
    }
}

void ThreadProgress::notify()
{
    std::lock_guard<std::mutex> lock(mutex);
    condition.notify_one();
}

ParallelLoop::ParallelLoop(int first_, int last_, int workers_, LoopBody body_, void* context_,
                           ProgressFn progressFn, int progressInterval_, bool blocks_)
    : first(first_), last(last_), workers(workers_), progressInterval(progressInterval_),
      blockSize((last_ - first_ + workers_ - 1) / workers_), body(std::move(body_)),
      context(context_), blocks(blocks_)
{
    progress.expected = workers;
    progress.total = last - first;
    progress.progressFn = std::move(progressFn);
}

void ParallelLoop::runWorker()
{
    int k;
    {
        std::lock_guard<std::mutex> lock(slotMutex);
        k = nextSlot;
        if (k >= workers) return;
        nextSlot = k + 1;
    }
    struct WorkingFor {
        ParallelLoop* outer = workingFor;
        explicit WorkingFor(ParallelLoop* loop) { workingFor = loop; }
        ~WorkingFor() { workingFor = outer; }
    } working(this);
    auto item = [this](int i) {
        if (progressInterval > 0) {
            int done = ++progress.itemsDone;
            if (done % progressInterval == 0) progress.notify();
        }
        body(i, context);
    };
    // A body must not throw on a pool thread; should one do so anyway (out of
    // memory), the first exception is handed to the thread that started the
    // loop instead of ending the process.
    try {
        if (inTurn) {
            for (int i; (i = nextItem.fetch_add(1, std::memory_order_relaxed)) < last;) item(i);
        } else if (blocks) {
            int end = std::min(last, first + (k + 1) * blockSize);
            for (int i = first + k * blockSize; i < end; ++i) item(i);
        } else {
            for (int i = first + k; i < last; i += workers) item(i);
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(progress.mutex);
        if (!failure) failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(progress.mutex);
    if (++progress.finished == progress.expected) progress.condition.notify_one();
}

// ---------------------------------------------------------------------------
// ComputeParallel

void ComputeParallel::forInterleaved(int first, int last, int threads, const LoopBody& body,
                                     void* context, const ProgressFn& progress, int progressInterval)
{
    run(first, last, threads, body, context, progress, progressInterval, false);
}

void ComputeParallel::forBlocks(int count, int threads, const LoopBody& body, void* context,
                                const ProgressFn& progress, int progressInterval)
{
    run(0, count, threads, body, context, progress, progressInterval, true);
}

void ComputeParallel::forInTurn(int first, int last, int threads, const LoopBody& body, void* context,
                                const ProgressFn& progress, int progressInterval)
{
    run(first, last, threads, body, context, progress, progressInterval, false, true);
}

void ComputeParallel::run(int first, int last, int threads, const LoopBody& body, void* context,
                          const ProgressFn& progress, int progressInterval, bool blocks, bool inTurn)
{
    if (threads < 1) threads = idealThreadCount();
    int n = last - first;
    if (n <= 0) return;
    int w = std::min(std::min(n, threads), kMaxWorkers);

    // A loop whose caller is woken to report (a callback without an item
    // interval) leaves its caller even for a single worker: run inline, one
    // long item would keep the caller, on the GUI thread the window and its
    // Cancel, silent until it ends.
    const bool wake = progress && progressInterval <= 0;
    bool claimed = false;
    if (w > 1 || wake) {
        bool expected = false;
        claimed = running.compare_exchange_strong(expected, true);
        // Without started workers the queued tasks would never run.
        if (claimed && ThreadPool::pool.threadCount() == 0) {
            running.store(false);
            claimed = false;
        }
    }
    if (!claimed) {
        for (int i = first; i < last; ++i) {
            if (progressInterval > 0 && progress && i % progressInterval == 0) progress(i, last);
            body(i, context);
        }
        return;
    }

    ParallelLoop current(first, last, w, body, context, progress, progressInterval, blocks);
    current.inTurn = inTurn;
    current.nextItem.store(first);
    std::thread single;
    if (w == 1) {
        // One worker beside a caller that must stay awake: a thread of its
        // own, not a pool worker, and the pool is given back. On a worker
        // every loop inside the item would find the pool taken and run on
        // that one thread; a photo's blend took twice as long.
        running.store(false);
        single = std::thread([&current] { current.runWorker(); });
    } else {
        loop.store(&current);
        for (int k = 0; k < w; ++k)
            ThreadPool::pool.addTask([](int, void*) {
                if (ParallelLoop* l = ComputeParallel::loop.load()) l->runWorker();
            });
    }
    current.progress.waitForFinish();
    if (single.joinable()) {
        single.join();
    } else {
        loop.store(nullptr);
        running.store(false);
    }
    if (current.failure) std::rethrow_exception(current.failure);
}

} // namespace kvl
