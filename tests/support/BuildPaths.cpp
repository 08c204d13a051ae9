#include "support/BuildPaths.h"

#include <mutex>
#include <set>
#include <string>

namespace testsupport {

const char* sourceDir() { return ZENTREL_CHECKOUT_DIR; }
const char* binaryDir() { return ZENTREL_BUILD_DIR; }

namespace {
// The joined paths are kept for the program's life: callers hold the
// pointer as they held the literal it replaces.
const char* intern(std::string path)
{
    static std::mutex lock;
    static std::set<std::string>* paths = new std::set<std::string>;
    std::lock_guard<std::mutex> hold(lock);
    return paths->insert(std::move(path)).first->c_str();
}
} // namespace

const char* sourcePath(const char* tail) { return intern(std::string(sourceDir()) + tail); }
const char* binaryPath(const char* tail) { return intern(std::string(binaryDir()) + tail); }

} // namespace testsupport
