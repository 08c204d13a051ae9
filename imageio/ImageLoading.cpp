#include "imageio/ImageLoading.h"

#include "core/HostInterface.h"
#include "core/ThreadPool.h"
#include "imageio/RawExifView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace kvl {

namespace IOProgress {

float totalWork = 0.0f;
std::atomic<float> done{0.0f};
thread_local float imageProgress = 0.0f;

namespace {
// Wake the waiting thread at most this often while loaders report.
constexpr int64_t kNotifyIntervalMs = 32;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

float atomicAdd(std::atomic<float>& target, float amount)
{
    float old = target.load(std::memory_order_relaxed);
    while (!target.compare_exchange_weak(old, old + amount, std::memory_order_relaxed)) {
    }
    return old + amount;
}
} // namespace

void increment(float amount)
{
    // Outside a batch (a photo the render reloads or decodes ahead) there is
    // no load to show: the work that reads the photo shows its own progress.
    if (!(totalWork > 0.0f)) return;
    const float total = atomicAdd(done, amount);
    const int d = int(total * 100.0f);
    const int t = int(totalWork * 100.0f);
    // Only the loop this thread works for: a photo decoded ahead on a thread
    // of its own must not report into whatever loop another thread runs.
    ParallelLoop* loop = ComputeParallel::loopOfThisThread();
    if (!loop) {
        if (panoInterface.setProgress)
            panoInterface.setProgress(d, t);
        return;
    }
    std::lock_guard<std::mutex> lock(loop->progress.mutex);
    loop->progress.itemsDone.store(d);
    loop->progress.total = t;
    const int64_t now = nowMs();
    int64_t& last = loop->progress.lastNotifyMs;
    if (last < 0 || (last > 0 && now - last > kNotifyIntervalMs)) {
        loop->progress.condition.notify_all();
        last = now;
    }
}

} // namespace IOProgress

uint8_t* md_mem = nullptr;
uint8_t* fakeline = nullptr;
std::wstring DiskImageOutputFilenameShort;

uint8_t* md_getline(void*, int32_t y)
{
    if (!md_mem || y < 0 || y >= kMetadataScratchLines)
        return nullptr;
    return md_mem + size_t(kMetadataScratchLineBytes) * size_t(y);
}

void md_unlockline(void*, int32_t) {}

uint8_t* fakeGetLine(void*, int32_t) { return fakeline; }

int32_t dpiToFixed(double dpi)
{
    const double v = std::trunc(dpi * 65536.0);
    if (!(v > double(std::numeric_limits<int32_t>::min())))
        return std::isnan(v) ? 0 : std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

namespace {

constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTypeRational = 5;

} // namespace

int exifResolutionPatch(uint8_t* block, size_t available, double dpi)
{
    RawExifView v;
    if (!v.open(block, available))
        return 0;
    const uint32_t value = uint32_t(std::trunc(double(float(dpi)) * 10.0 + 0.5));
    int patched = 0;
    v.forEachMainEntry([&](size_t entry) {
        const uint32_t tag = v.u16(entry);
        if ((tag != kTagXResolution && tag != kTagYResolution) || v.u16(entry + 2) != kTypeRational)
            return false;
        const size_t at = v.u32(entry + 8);
        if (!v.fits(at, 8))
            return false;
        v.put32(at, value);
        v.put32(at + 4, 10);
        return ++patched == 2;
    });
    return patched;
}

} // namespace kvl
