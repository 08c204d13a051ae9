// kvl::ProjectFile: the static operations around project files that need no
// document: telling a project file from other files, the stored form of an
// image path, reading a counted string, and finding a moved picture through
// the host. The document's save and load build on these and on the section
// codecs. GUI thread; altImagePath is used by one load at a time.
#pragma once

#include "project/ProjectFileStream.h"

#include <string>

namespace kvl {

class ProjectFile {
public:
    // True when the file exists and starts with "PAPF" and a version the
    // reader knows. Reads at most the 16 header bytes.
    static bool isProject(const std::wstring& path);

    // How an image path is stored: only its name when it lies in the project
    // file's folder (compared without regard to case), else the whole path.
    static std::wstring getImgFileName(const std::wstring& projectPath, const std::wstring& imagePath);

    // A counted string; see readCountedString.
    static bool readString(ProjectInStream& in, std::string& text);

    // The path under which a picture exists: as stored, in folder, or in a
    // folder the user names through the host; empty when the user declines.
    // A folder that finds the picture becomes altImagePath.
    static std::wstring checkExistence(const std::wstring& path, const std::wstring& folder);

    // Where moved pictures are looked for during the current load.
    static std::wstring altImagePath;
};

} // namespace kvl
