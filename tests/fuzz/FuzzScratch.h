// Where the fuzz targets that must hand their input over as a file write it:
// TMPDIR when it is set, else /dev/shm when the system has that RAM-backed
// folder, else /tmp. A target writes a file or two per input, a hundred and
// more a second; on a disk that is most of the time spent.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzscratch {

inline std::string root()
{
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir)
        return dir;
    if (access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

// root()/zentrel-fuzz-<process>-<name>: each fuzzing process its own files.
inline std::string file(const char* name)
{
    return root() + "/zentrel-fuzz-" + std::to_string(getpid()) + "-" + name;
}

} // namespace fuzzscratch
