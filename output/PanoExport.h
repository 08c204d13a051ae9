// The application's side of the web export: PanoExport fills the export
// record from the settings and the project, hands the project's stored
// viewer settings to the library, runs its dialog and write commands and
// takes the results back into the project and the settings; the record's
// callbacks (JPEG writing, tiles through kvl::ttiledImageExport, resource
// pictures, location) are here too.
// GUI thread, one export at a time (the record is one global). Failures are
// returned as the library's result codes and shown unless quiet.
#pragma once

#include "webexport/PAQTVRRecord.h"

#include <QString>

#include <string>

class QJsonObject;
class QWidget;

namespace kvl {
class PanoramaBase;
}

class PanoExport {
public:
    // Runs the export dialog for a panorama rendered at width x height; the
    // chosen page path, or an empty text when cancelled or refused.
    static wchar_t* exportAppletShowDialog(kvl::PanoramaBase* panorama, int width, int height, bool noDialog,
                                           const std::wstring& initialPath);
    // Writes the web export of the rendered image (kind 0 in memory, 1
    // stream image); the library's result code (0 written). A stream image
    // straight from the render is the closed row as rendered: its tiles are
    // cut with the columns turned by columnShift, as its saved file was.
    static int exportAppletSaveImage(kvl::PanoramaBase* panorama, void* image, int imageKind, bool quiet,
                                     int columnShift = 0);

    // Fills a record of the caller's (the main window's web-export command
    // keeps its own) by the rules every export follows: settings, the
    // project's section and view, callbacks and folders. initialPath is the
    // caller's buffer of kvl::kRecordPathChars characters for the page
    // proposed (initial, or when empty the export folder and project name);
    // false, with nothing to run, when a path does not fit.
    static bool fillRecord(kvl::_PAQTVRRecord& record, kvl::PanoramaBase* panorama, int width, int height,
                           bool noDialog, const std::wstring& initial, wchar_t* initialPath);
    // Replaces the project's viewer blobs with the library's current ones.
    static void storeLibraryBlobs(kvl::PanoramaBase* panorama);

    // The folder and name proposed for the page, without extension.
    static std::wstring proposedOutputPath(kvl::PanoramaBase* panorama);
    // The message shown for a failed write (empty for 0).
    static QString errorMessage(int result);

    static void setMainWindow(QWidget* window) { mainWindow = window; }
    static kvl::_PAQTVRRecord& record() { return rec; }

    // The record's callbacks.
    static int WriteJPEG(void* image, const wchar_t* file, int width, int height, void* colorManagement);
    static int ShowJPEGOptions(void* parent);
    static int WriteTiledImageData(void* image, int imageKind, const wchar_t* destFolder, const wchar_t* urlPrefix,
                                   const wchar_t* baseName, QJsonObject& json, int width, int height,
                                   int notSpherical, int outputKind, int quality, double hfov, double minTilt,
                                   double maxTilt, int spherical, void* colorManagement, int planetSize,
                                   int* viewWidths, int* viewHeights);
    static int ExportResourceHotspot(const wchar_t* source, wchar_t* target);
    static double GetDpiScale();
    static void ApplyDpiScale(void* widget, bool withPosition);
    static void GetJsonLocationData(void* panorama, void* jsonObject, bool position, bool heading);
    static void HasLocationData(void* panorama, bool& hasPosition, bool& hasHeading);
    // Opens the location dialog of the active project window over parent;
    // the panorama argument is not used.
    static void EditLocationData(void* panorama, void* parent);
    // The flat-view dialog in field-of-view mode over the record's in-memory
    // panorama, for a viewer of width x height: 1 with the chosen view in
    // pan, tilt and hfov, 0 when cancelled (or without such a panorama).
    static int fovPreview(void* record, double* pan, double* tilt, double* hfov, int width, int height,
                          double hfovMin, double hfovMax, void* colorManagement);

    // The size WriteJPEG saves for an image of width x height.
    static void limitJpegSize(int& width, int& height);

private:
    static void fillFromProject(kvl::_PAQTVRRecord& record, kvl::PanoramaBase* panorama);

    static kvl::_PAQTVRRecord rec;
    static QWidget* mainWindow;
    // The running export's turn of a stream image's columns, for the tile
    // writer the library calls back (the record's layout is the library's).
    static int streamColumnShift;
};

// The file-name part of a path, extension included.
std::wstring ExtractFileName(const std::wstring& path);
