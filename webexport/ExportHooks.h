// What the export run needs of parts of the library that are built
// separately: the configuration writer (parameter, controls and gallery
// files, and through the record's tile writer the tiles) and the export
// dialog with its settings panel, and the viewer elements of the controls
// and gallery files (ViewerElements.h). The library wires whichever it has in
// wireExportHooks(); a missing writer or dialog makes its caller fail with a
// result code, never a silent skip (missing viewer elements are left out of
// the files and warned about, see ViewerElements.h).
#pragma once

#include "webexport/ViewerElements.h"

#include <string>

class QWidget;

namespace kvl {

struct _PAQTVRRecord;
struct ViewerProperties;

class ConfigurationWriter {
public:
    virtual ~ConfigurationWriter() = default;
    // Writes the parameter, controls and gallery files and has the tiles
    // written; 0 on failure.
    virtual int createJSONandImageData(const std::wstring& tilesFolder, const std::wstring& pageFolder,
                                       const std::wstring& resourceFolder, const std::wstring& tileRefPrefix,
                                       const std::wstring& paramFile, const std::wstring& controlsFile,
                                       const std::wstring& unused, const std::wstring& galleryFile,
                                       _PAQTVRRecord* record, ViewerProperties& props) = 0;
};

class ExportDialog {
public:
    virtual ~ExportDialog() = default;
    // Runs the modal dialog; true with the chosen page path when saved.
    virtual bool run(QWidget* parent, const std::wstring& initialName, ViewerProperties& props,
                     std::wstring& fileName) = 0;
};

struct ExportHooks {
    ConfigurationWriter* configuration = nullptr;
    ExportDialog* dialog = nullptr;
    ViewerElements* elements = nullptr;
};

ExportHooks& exportHooks();
// The export dialog with its settings panel (MainDlg.cpp).
ExportDialog* mainDialogRunner();
// The library's one place that fills the hooks it has; export_applet calls
// it before its first command.
void wireExportHooks();

} // namespace kvl
