// The state of one export run, carried from the dialog command to the write
// command: the globals parcd (the record of the latest export_applet call)
// and viewerProps. Set by export_applet, read by the dialog, panel, presets,
// settings and writers. GUI thread only; unguarded.
#pragma once

#include <string>

namespace kvl {

struct _PAQTVRRecord;

struct ViewerProperties {
    int viewType = 0; // 1 flat zoom image chosen, else 0
    int imageWidth = 0;
    int imageHeight = 0;
    bool accepted = false; // a target chosen and not yet written
    std::wstring pagePath;
    std::wstring tilesFolder;
    std::wstring resourceFolder;
    std::wstring pageFolder;
    std::wstring baseName;
    std::wstring paramRefPrefix; // always empty: the page names the file relative to itself
    std::wstring tileRefPrefix;  // always empty
    int planetSize = 0;
    int rectWidth[3] = {0, 0, 0};
    int rectHeight[3] = {0, 0, 0};
    int reservedFlags = 0;
};

// Both are exported by the library under these plain names, beside
// export_applet (C linkage gives the symbols no namespace).
extern "C" {
extern __attribute__((visibility("default"))) _PAQTVRRecord* parcd;
extern __attribute__((visibility("default"))) ViewerProperties viewerProps;
}

} // namespace kvl
