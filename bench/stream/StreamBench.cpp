// Writes and reads back, line by line on the pool, a 16-bit stream image
// several times larger than a budget of 14 blocks, then writes and reads the
// same number of bytes sequentially to one plain file in the same folder,
// once before and once after the stream image. Prints MB/s of all, the
// ratios against the faster plain run and the peak resident memory.
//
//   bench_stream [folder] [image size in budgets, default 8] [budget blocks, default 14] [workers]
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "core/PathUtils.h"
#include "platform/SystemInfo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kvl;
using namespace kvl::ZTRenderer;

namespace {

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A field of /proc/self/status in MiB (VmHWM: peak resident, VmRSS: now).
double statusMiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atof(line + n + 1);
    std::fclose(f);
    return kib / 1024.0;
}

// Photo-like 16-bit content: smooth gradients with noise in the low bits,
// so that the block code finds few runs (the costly case).
inline void makeLine(uint16_t* px, int width, int y)
{
    for (int x = 0; x < width; ++x) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
        h ^= h >> 13;
        px[4 * x + 0] = uint16_t((x + y) * 2 + (h & 0x3F));
        px[4 * x + 1] = uint16_t(x * 3 + ((h >> 6) & 0x3F));
        px[4 * x + 2] = uint16_t(y * 3 + ((h >> 12) & 0x3F));
        px[4 * x + 3] = 0;
    }
}

int64_t filesBytes(const StreamImage* img)
{
    int64_t sum = 0;
    for (const std::wstring& name : img->swapFileNames) {
        struct stat info {};
        if (!name.empty() && stat(WStringToUtf8(name).c_str(), &info) == 0) sum += int64_t(info.st_blocks) * 512;
    }
    return sum;
}

struct PlainTimes {
    double writeSeconds = 0;
    double readSeconds = 0;
};

// The peer: one plain file of `total` bytes, written and read in chunks of
// one block from a buffer of image lines that is already filled (as large as
// a block, so that it comes from memory, not from the cache). Zero times
// when the file cannot be written.
PlainTimes plainFileRun(const std::string& folder, int64_t total, int width)
{
    const int linesPerBlock = StreamImage::kBlockLimit / (width * 8);
    const std::string plainPath = folder + "bench_stream_plain";
    std::vector<uint8_t> chunk(size_t(StreamImage::kBlockLimit));
    for (int y = 0; y < linesPerBlock; ++y)
        makeLine(reinterpret_cast<uint16_t*>(chunk.data()) + size_t(y) * width * 4, width, y);
    PlainTimes times;
    int fd = ::open(plainPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("plain file");
        return times;
    }
    ::sync(); // see the stream image's write phase
    double t0 = seconds();
    for (int64_t done = 0; done < total;) {
        size_t n = size_t(std::min<int64_t>(int64_t(chunk.size()), total - done));
        ssize_t w = ::write(fd, chunk.data(), n);
        if (w <= 0) {
            std::perror("plain write");
            ::close(fd);
            ::unlink(plainPath.c_str());
            return PlainTimes();
        }
        done += w;
    }
    times.writeSeconds = seconds() - t0;
    ::sync();
    t0 = seconds();
    uint64_t plainSum = 0;
    for (int64_t done = 0; done < total;) {
        ssize_t r = ::pread(fd, chunk.data(), chunk.size(), off_t(done));
        if (r <= 0) break;
        plainSum += chunk[0];
        done += r;
    }
    times.readSeconds = seconds() - t0;
    ::close(fd);
    ::unlink(plainPath.c_str());
    (void)plainSum;
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : WStringToUtf8(panoInterface.panoTempPath());
    if (folder.empty() || folder.back() != '/') folder += '/';
    const int budgets = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const int budget = argc > 3 ? std::max(1, std::atoi(argv[3])) : 14;
    const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : idealThreadCount();

    ThreadPool::pool.start(threads);
    DiskStreamImgManager::initialize(Utf8ToWString(folder));
    DiskStreamImgManager::limitBudget(budget);

    // 16,384 pixels of 8 bytes: 250 lines fill one 32,768,000-byte block.
    const int width = 16384;
    const int linesPerBlock = StreamImage::kBlockLimit / (width * 8);
    const int height = budgets * budget * linesPerBlock;

    // The plain file is timed before and after the stream image, which
    // leaves the kernel's page cache and writeback in a different state; the
    // ratios take the faster of the two runs.
    const int64_t plainBytes = int64_t(width) * 8 * height;
    const PlainTimes plainBefore = plainFileRun(folder, plainBytes, width);

    const double baseRss = statusMiB("VmRSS");
    StreamImage* img = StreamImage::create(width, height, pxBGRA16);
    const double imageBytes = double(img->stride) * height;
    const double MB = 1e6;
    std::printf("folder %s, %d workers, free disk %.0f MB\n", folder.c_str(), threads,
                double(freeDiskSpace(Utf8ToWString(folder))) / MB);
    std::printf("image %d x %d, 16-bit, %d blocks of %d bytes, budget %d blocks (%.0f MB), %.0f MB of pixels\n",
                width, height, img->numBlocks, img->blockBytes[0], budget,
                budget * double(StreamImage::kBlockLimit) / MB, imageBytes / MB);

    // Every timed phase starts without dirty pages of earlier work, which the
    // kernel would otherwise write back while the phase runs.
    ::sync();
    double t0 = seconds();
    ComputeParallel::forInterleaved(0, height, threads, [img, width](int y, void*) {
        makeLine(reinterpret_cast<uint16_t*>(img->getLine(y, false)), width, y);
        img->unlockLine(y);
    });
    const double writeSeconds = seconds() - t0;
    const int64_t outAfterWrite = DiskStreamImgManager::totalSwappedOut, inAfterWrite = DiskStreamImgManager::totalSwappedIn;
    const int64_t missesAfterWrite = DiskStreamImgManager::totalCacheMisses;

    std::vector<uint64_t> sums(size_t(ThreadPool::pool.slotCount()), 0);
    std::atomic<int> mismatches{0};
    ::sync();
    t0 = seconds();
    ComputeParallel::forInterleaved(0, height, threads, [&](int y, void*) {
        const uint8_t* line = img->getLine(y, true);
        // Check a few pixels against the generator; sum the whole line.
        uint16_t expect[4 * 4];
        makeLine(expect, 4, y);
        if (std::memcmp(line, expect, sizeof expect) != 0) ++mismatches;
        uint64_t s = 0;
        for (int i = 0; i < img->stride; i += 8) s += *reinterpret_cast<const uint64_t*>(line + i);
        sums[size_t(threadPoolSlot)] += s;
        img->unlockLine(y);
    });
    const double readSeconds = seconds() - t0;
    const double swapMB = double(filesBytes(img)) / MB;
    const bool ioError = img->ioError;
    const int64_t misses = DiskStreamImgManager::totalCacheMisses;
    (void)misses;
    const int64_t swappedOut = DiskStreamImgManager::totalSwappedOut, swappedIn = DiskStreamImgManager::totalSwappedIn;
    delete img;
    const double peak = statusMiB("VmHWM");

    const PlainTimes plainAfter = plainFileRun(folder, plainBytes, width);
    if (plainBefore.writeSeconds <= 0 || plainAfter.writeSeconds <= 0) return 1;
    const double plainWriteSeconds = std::min(plainBefore.writeSeconds, plainAfter.writeSeconds);
    const double plainReadSeconds = std::min(plainBefore.readSeconds, plainAfter.readSeconds);

    const double mb = imageBytes / MB;
    std::printf("stream image: write %.0f MB/s (%.2f s), read %.0f MB/s (%.2f s), swap files %.0f MB, "
                "ioError %d, mismatching lines %d\n",
                mb / writeSeconds, writeSeconds, mb / readSeconds, readSeconds, swapMB, int(ioError),
                mismatches.load());
    std::printf("blocks: writing %lld misses, %lld out, %lld in; reading %lld misses, %lld out, %lld in\n",
                (long long)missesAfterWrite, (long long)outAfterWrite, (long long)inAfterWrite,
                (long long)(DiskStreamImgManager::totalCacheMisses - missesAfterWrite),
                (long long)(swappedOut - outAfterWrite), (long long)(swappedIn - inAfterWrite));
    for (const PlainTimes* plain : {&plainBefore, &plainAfter})
        std::printf("plain file %s: write %.0f MB/s (%.2f s), read %.0f MB/s (%.2f s)\n",
                    plain == &plainBefore ? "before" : "after ", mb / plain->writeSeconds, plain->writeSeconds,
                    mb / plain->readSeconds, plain->readSeconds);
    std::printf("ratio stream/plain: write %.2f, read %.2f, write+read %.2f\n", plainWriteSeconds / writeSeconds,
                plainReadSeconds / readSeconds, (plainWriteSeconds + plainReadSeconds) / (writeSeconds + readSeconds));
    std::printf("peak resident %.0f MiB (before the image %.0f MiB, budget %.0f MiB)\n", peak, baseRss,
                budget * double(StreamImage::kBlockLimit) / 1048576.0);
    DiskStreamImgManager::shutdown();
    ThreadPool::pool.stop();
    return (ioError || mismatches) ? 1 : 0;
}
