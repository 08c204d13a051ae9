#include "platform/SystemInfo.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <thread>

namespace kvl {

uint64_t physicalMemorySize()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

int usableProcessorCount()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int64_t freeDiskSpace(const std::wstring& folder)
{
    struct statvfs info;
    if (folder.empty() || statvfs(QString::fromStdWString(folder).toUtf8().constData(), &info) != 0) return -1;
    return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kvl
