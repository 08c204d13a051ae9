// kvl::ProjectFile: saving and loading a whole project, and the static
// operations around project files that need no document: telling a project
// file from other files, the stored form of an image path, reading a counted
// string, and finding a moved picture through the host. GUI thread;
// altImagePath is used by one load at a time.
#pragma once

#include "project/ProjectFileStream.h"

#include <cstdint>
#include <istream>
#include <string>

namespace kvl {

class PanoramaProject;
struct pano_header;

// Result codes of loading a project besides those of reading its file (0
// read, 2 not a valid project, 5 read error).
constexpr int kProjectMissingImage = 3;
constexpr int kProjectLoadFailed = 4;
constexpr int kProjectCancelled = 6;
constexpr int kProjectSizeChanged = 9;
// A photo's edit history could not be replayed as it was saved; the message
// naming the photo and the edit is in the message buffer.
constexpr int kProjectHistoryNotReplayed = 10;

class ProjectFile {
public:
    // True when the file exists and starts with "PAPF" and a version the
    // reader knows. Reads at most the 16 header bytes.
    static bool isProject(const std::wstring& path);

    // How an image path is stored: only its name when it lies in the project
    // file's folder (compared without regard to case), else the whole path.
    static std::wstring getImgFileName(const std::wstring& projectPath, const std::wstring& imagePath);

    // Writes the project into a version-46 file: 1 when it was written, 0
    // when it failed, the project is null, or the project is stitched
    // (stage 10 and above) but its document has no stitcher to give the
    // stage. The previous file stays whole
    // until the new one is complete. On success the project counts as saved.
    // When the disk would not take the file, *writeError (when given) gets
    // the system's error number of the failed step (0 when it did not say);
    // other failures leave it as it was.
    static long saveProject(const std::wstring& path, PanoramaProject* project, int* writeError = nullptr);

    // Reads a project file into a new project, reloads its photos and has
    // the stitch rebuilt; stream is positioned after the header (already
    // checked by the caller) and is deleted on every path. Result codes: 0
    // read, 2 not a valid project, 3 a photo is missing (its path in
    // missingOut, 1024 wide characters, when given), 4 the photos could not
    // be loaded, 5 a read error, 6 cancelled or the stitch not rebuilt, 9 a
    // photo's size changed, 10 an edit history could not be replayed (the
    // message naming the photo and the edit in missingOut, when given). A
    // rotation, crop or resize that fails stops the load before the stitch is
    // rebuilt on the wrong geometry; a filter that cannot be applied lets the
    // load finish and still gives 10. levelOut receives the stored level before the
    // photos are loaded; altFolder, when given, is where every photo is
    // looked for by its name.
    static int loadSingleRow(std::istream* stream, const pano_header& header, PanoramaProject* project,
                             int* levelOut, wchar_t* missingOut, const wchar_t* altFolder);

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
