#include "imageio/ImageLoading.h"

#include "core/HostInterface.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace kvl {

void ImageLoadOptions::resetReported()
{
    width = height = 0;
    xResolution = yResolution = 0;
    pixelType = 0;
    loaderValueA = loaderValueB = 0;
    formatId = -1;
    useRawOptions = false;
    rawOptions = _RawLoadOptions();
}

namespace IOProgress {

float totalWork = 1.0f;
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
    const float total = atomicAdd(done, amount);
    const int d = int(total * 100.0f);
    const int t = int(totalWork * 100.0f);
    ParallelLoop* loop = ComputeParallel::loop.load();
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

// Where the TIFF header starts inside a raw block: length word and "Exif\0\0".
constexpr size_t kRawTiffBase = 8;
// Directories followed at most; a real block has two.
constexpr int kMaxDirectories = 8;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTypeRational = 5;

struct RawView {
    uint8_t* base; // TIFF header
    size_t size;   // bytes from the header to the end of the block
    bool bigEndian;

    bool has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
    uint32_t get16(size_t o) const
    {
        return bigEndian ? uint32_t(base[o]) << 8 | base[o + 1] : uint32_t(base[o + 1]) << 8 | base[o];
    }
    uint32_t get32(size_t o) const
    {
        return bigEndian ? get16(o) << 16 | get16(o + 2) : get16(o + 2) << 16 | get16(o);
    }
    void put32(size_t o, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            base[o + size_t(bigEndian ? i : 3 - i)] = uint8_t(v >> (24 - 8 * i));
    }
};

} // namespace

int exifResolutionPatch(uint8_t* block, size_t available, double dpi)
{
    if (!block || available < 2)
        return 0;
    const size_t length = std::min(size_t(block[0]) << 8 | block[1], available);
    if (length < 12 || length < kRawTiffBase + 8)
        return 0;
    RawView v{block + kRawTiffBase, length - kRawTiffBase, false};
    const uint8_t* h = v.base;
    size_t ifd;
    if (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42 && h[4] == 0 && h[5] == 0) {
        v.bigEndian = true;
        ifd = v.get16(6);
    } else if (h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0 && h[6] == 0 && h[7] == 0) {
        ifd = v.get16(4);
    } else {
        return 0;
    }
    const uint32_t value = uint32_t(std::trunc(double(float(dpi)) * 10.0 + 0.5));
    size_t visited[kMaxDirectories];
    int patched = 0;
    for (int dir = 0; dir < kMaxDirectories && ifd != 0; ++dir) {
        for (int k = 0; k < dir; ++k)
            if (visited[k] == ifd)
                return patched;
        visited[dir] = ifd;
        if (!v.has(ifd, 2))
            return patched;
        const size_t count = v.get16(ifd);
        size_t entry = ifd + 2;
        for (size_t i = 0; i < count && v.has(entry, 12); ++i, entry += 12) {
            const uint32_t tag = v.get16(entry);
            if ((tag != kTagXResolution && tag != kTagYResolution) || v.get16(entry + 2) != kTypeRational)
                continue;
            const size_t at = v.get32(entry + 8);
            if (!v.has(at, 8))
                continue;
            v.put32(at, value);
            v.put32(at + 4, 10);
            if (++patched == 2)
                return patched;
        }
        // The next directory's offset follows the last entry.
        const size_t next = ifd + 2 + count * 12;
        if (!v.has(next, 4))
            return patched;
        ifd = v.get32(next);
    }
    return patched;
}

} // namespace kvl
