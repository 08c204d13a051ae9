/*
 * Answers questions about project files and picture paths without needing a document: whether a
 * file is a project of a known version, how a picture's path is stored, and where a moved picture
 * can be found. Storing and finding fit together: a picture beside the project is stored by its
 * bare name, which checkExistence can join to a given folder. The last folder the user named that
 * held a picture stays in the static altImagePath.
 */
#include "project/ProjectFile.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/PathUtils.h"
#include "project/ProjectFileHotspots.h"
#include "project/ProjectFileRecords.h"
#include "project/ProjectFileSections.h"

#include <cstring>
#include <cwchar>
#include <fstream>

namespace kvl {

std::wstring ProjectFile::altImagePath;

namespace {

// Folder buffers of the path dialogs and the comparison hold this many wide
// characters, terminator included.
constexpr size_t kMaxFolderChars = 1024;
// A magic and a version byte: anything shorter is no project.
constexpr std::streamsize kMinHeaderBytes = 5;

// An empty folder becomes the root "/", so checkExistence rules out empty folders before each
// call.
std::wstring withSlash(std::wstring folder)
{
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder;
}

std::wstring fileName(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

bool ProjectFile::isProject(const std::wstring& path)
{
    if (!FileExists(path))
        return false;
    std::ifstream in(WStringToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    uint8_t bytes[kProjectHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A read that meets the end of the file fails, but gcount still tells how much arrived, so a
    // file shorter than the full header can pass if it has the magic and the version byte.
    if (in.gcount() < kMinHeaderBytes)
        return false;
    return std::memcmp(bytes, "PAPF", 4) == 0 && bytes[4] <= kProjectFileVersion;
}

// For a project /a/b/p, the image /A/b/i.jpg is stored as i.jpg, while /a/c/i.jpg keeps its whole
// path.
std::wstring ProjectFile::getImgFileName(const std::wstring& projectPath, const std::wstring& imagePath)
{
    const size_t ps = projectPath.rfind(L'/');
    const size_t is = imagePath.rfind(L'/');
    const std::wstring projectFolder = ps == std::wstring::npos ? std::wstring() : projectPath.substr(0, ps);
    const std::wstring imageFolder = is == std::wstring::npos ? std::wstring() : imagePath.substr(0, is);
    if (projectFolder.size() < kMaxFolderChars && imageFolder.size() == projectFolder.size() &&
        wcscasecmp(projectFolder.c_str(), imageFolder.c_str()) == 0)
        return is == std::wstring::npos ? imagePath : imagePath.substr(is + 1);
    return imagePath;
}

bool ProjectFile::readString(ProjectInStream& in, std::string& text) { return readCountedString(in, text); }

std::wstring ProjectFile::checkExistence(const std::wstring& path, const std::wstring& folder)
{
    // Backslashes become slashes because fileName splits only at a slash.
    std::wstring p = path.substr(0, kMaxFolderChars - 1);
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
    if (!FileExists(p) && !folder.empty())
        p = withSlash(folder) + fileName(p);
    if (FileExists(p))
        return p;
    if (!panoInterface.panAlternativePath)
        return std::wstring();
    // Asks until the named folder holds the picture or the answer is empty. The buffer starts
    // zeroed, so a callback that writes nothing counts as declining.
    for (;;) {
        wchar_t buffer[kMaxFolderChars] = {};
        panoInterface.panAlternativePath(p.c_str(), buffer);
        buffer[kMaxFolderChars - 1] = 0;
        const std::wstring chosen(buffer);
        if (chosen.empty())
            return std::wstring();
        const std::wstring candidate = withSlash(chosen) + fileName(p);
        if (FileExists(candidate)) {
            altImagePath = chosen;
            return candidate;
        }
    }
}

} // namespace kvl
