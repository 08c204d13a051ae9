// The process's own memory figures as the system reports them in
// /proc/self/status, for tests that check what an operation costs in
// resident memory or address space. Linux only; a figure the system does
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

} // namespace testsupport
