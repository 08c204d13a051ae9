// Writing one web export into a folder: the copied viewer script, logo and
// sound, the configuration files and tiles (through the configuration
// writer), and the HTML page; plus the names of an export's files, the
// writability test and the sizes listed in the summary. GUI thread; results
// are codes, nothing is thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QString;

class QWidget;

namespace kvl {

struct _PAQTVRRecord;

struct ExportFileNames {
    std::wstring page;
    std::wstring parameters;
    std::wstring controls;
};

// 0 written, 2 failed (tExportResult).
int createAppletFiles(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                      const std::wstring& resourceFolder, const std::wstring& pageName,
                      const std::wstring& paramFile, const std::wstring& controlsFile,
                      const std::wstring& tileRefPrefix, const std::wstring& paramRef);
// 1 written, 0 when the page cannot be written.
int createHtml(const std::wstring& pagePath, const std::wstring& paramFile, const std::wstring& paramRef,
               const _PAQTVRRecord& record);
// The page, parameter and controls names of a base name (the base kept
// whole, dots included).
ExportFileNames createFileNames(const std::wstring& baseName, const std::wstring& extension);
std::wstring getTileFolderName(const std::wstring& folder, const std::wstring& fileName);
// Sum of the sizes of the plain, visible files directly in the folder.
uint64_t sizeOfFilesInDirectory(const std::wstring& folder);
// Size in bytes; 0 when nothing is there.
int64_t fileSize(const std::wstring& path);
// Opens the file read-write (creating it, and removing it again when it was
// not there); on failure shows the error box when a parent is given.
bool isWritable(const std::wstring& path, QWidget* parent);
std::wstring getZentrelViewerJSPath();
std::wstring getControlsTemplatePath();
// The text without its tags ("<" up to the next ">"), in one pass; a "<"
// that no ">" follows stays.
std::string removeTags(const std::string& text);
// The page's escapes: inside a double-quoted script string, and inside a
// double-quoted attribute value.
std::string escapeScriptString(const std::string& text);
std::string escapeAttribute(const std::string& text);

// Files from outside the export folder that an export copies beside the
// page: the logo, the sound and the hotspot pictures. A project file names
// them by full path and may come from anyone, so a path is copied only when
// the user chose it in this program (a file picker, a preset the user
// loaded) or when the file is what it claims to be: a picture the toolkit
// reads, an audio file by its header.
enum class OutsideFileKind { Logo, Sound, HotspotPicture };
struct OutsideFile {
    OutsideFileKind kind;
    std::wstring path;
    bool copied; // false: refused, the export goes on without it
};
// Remembers a path the user chose in this program, for this process.
void rememberChosenFile(const std::wstring& path);
bool isChosenFile(const std::wstring& path);
// A plain file whose bytes the toolkit reads as a picture.
bool isReadablePicture(const std::wstring& path);
// A plain file that begins like an MP3, WAV, Ogg, FLAC, AAC or MP4 audio file.
bool hasAudioHeader(const std::wstring& path);
bool mayCopyOutsideFile(OutsideFileKind kind, const std::wstring& path);
// What an export with this logo, sound and hotspot list (the record's, may
// be null) copies and refuses, in that order.
std::vector<OutsideFile> outsideFiles(const std::wstring& logo, const std::wstring& sound, const void* hotspots);
// The lines that name them: "" when there are none.
QString outsideFilesNotice(const std::vector<OutsideFile>& files);

} // namespace kvl
