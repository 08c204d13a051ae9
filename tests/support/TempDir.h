// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; } // ends in "/"
    std::wstring wpath() const { return std::wstring(path_.begin(), path_.end()); }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

} // namespace testsupport
