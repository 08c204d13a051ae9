// The process's own memory figures as the system reports them in
// /proc/self/status, for tests that check what an operation costs in
// resident memory or address space, and the peak an operation reaches.
// Linux only; a figure the system does
// not report reads as -1.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

// The value of a field such as "VmRSS:", "VmHWM:" or "VmSize:", in KiB.
inline long processStatusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Whether this kernel lets a test reset the peak resident mark (VmHWM).
inline bool peakResetWorks()
{
    std::ofstream reset("/proc/self/clear_refs");
    return bool(reset << "5" << std::flush);
}

// Peak resident growth of fn in KiB: the kernel's high-water mark is reset
// to the current size first, so earlier work does not hide a peak.
template <class F>
long peakGrowthKiB(F fn)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    const long before = processStatusKiB("VmRSS:");
    fn();
    return processStatusKiB("VmHWM:") - before;
}

} // namespace testsupport
