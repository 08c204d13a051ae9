/*
 * mkdtemp makes a fresh folder when the object is built; the destructor deletes the whole tree and
 * drops errors, as it must not throw.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/zentrel-test-XXXXXX";
    if (!mkdtemp(base.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = base + "/";
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport
