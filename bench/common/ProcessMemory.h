// The process's resident memory as the kernel counts it, for the drivers
// that print it per stage.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchsupport {

// A "Name:  1234 kB" line of /proc/self/status in megabytes; 0 when unknown.
inline double statusMegabytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    const size_t length = std::strlen(name);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, name) == 0) return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    return 0;
}

// Peak resident memory so far, megabytes.
inline double peakMegabytes() { return statusMegabytes("VmHWM:"); }
// Resident memory now, megabytes.
inline double residentMegabytes() { return statusMegabytes("VmRSS:"); }

} // namespace benchsupport
