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
// page: the logo, the sound and the hotspot pictures. A project file may
// come from anyone and name any file of the user's, so a path it stores is
// read against the project file's folder and copied only from inside it
// (links followed), and only when the file is what it claims to be: a
// picture that decodes, an audio file by its container. What the user chose
// in this program (a file picker, a preset the user loaded, a hotspot placed
// in this session) is the user's own and may come from anywhere. A copy is
// always named by the export, never by the project.
enum class OutsideFileKind { Logo, Sound, HotspotPicture };
struct OutsideFile {
    OutsideFileKind kind;
    std::wstring path;
    bool copied; // false: refused, the export goes on without it
};
// Remembers a path the user chose in this program, for this process.
void rememberChosenFile(const std::wstring& path);
bool isChosenFile(const std::wstring& path);
// The extension a web page shows a picture under ("jpg", "png", "gif",
// "webp", "bmp") when the plain file decodes whole as one; empty otherwise.
std::wstring pictureExtension(const std::wstring& path);
bool isReadablePicture(const std::wstring& path);
// The extension of an audio file recognised by its container: MPEG audio
// ("mp3", after an ID3v2 tag or not) and ADTS ("aac") by frames in a row,
// Ogg with Vorbis, Opus, FLAC or Speex, WAV with its format chunk, M4A by an
// audio brand, FLAC by its stream information. Empty otherwise.
std::wstring audioExtension(const std::wstring& path);
bool isAudioFile(const std::wstring& path);
// The file an export copies for a logo, sound or hotspot path (its
// canonical path, empty when refused) and the extension its copy gets.
// storedInProject: the path came from a project or another stored source,
// not from the user's choice in this session.
struct OutsideSource {
    std::wstring file;
    std::wstring extension;
};
OutsideSource checkOutsideFile(OutsideFileKind kind, const std::wstring& path, bool storedInProject);
bool mayCopyOutsideFile(OutsideFileKind kind, const std::wstring& path);
// The names of one export's copies: the export's own files are reserved,
// and every copy gets a name of its own from its source's base (cut to
// letters, digits, "-" and "_") and the extension its content earned.
// Names compare without case, as a web server on another system may.
class CopyNames {
public:
    void reserve(const std::wstring& name);
    bool taken(const std::wstring& name) const;
    std::wstring claim(const std::wstring& source, const std::wstring& extension, OutsideFileKind kind);
    void clear();

private:
    std::vector<std::wstring> names;
};
// The names of the export being written (empty outside createAppletFiles).
CopyNames& exportCopyNames();
// What an export with this logo, sound and hotspot list (the record's, may
// be null) copies and refuses, in that order.
std::vector<OutsideFile> outsideFiles(const std::wstring& logo, const std::wstring& sound, const void* hotspots);
// The custom items of the context menu that an export writes: their actions
// run in the page when clicked, so the export names them.
struct _AppletContextMenu;
struct CustomAction {
    std::wstring caption;
    std::wstring action;
};
std::vector<CustomAction> customActions(const _AppletContextMenu& menu);
// The lines that name them: "" when there are none.
QString outsideFilesNotice(const std::vector<OutsideFile>& files, const std::vector<CustomAction>& actions = {});

} // namespace kvl
