// The library's two run steps behind export_applet: the dialog step
// (command 0) chooses the page and the settings, the write step (command 1)
// checks the target, writes the export, reports the written view back into
// the record and offers to open the page. GUI thread, one export at a time.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

struct _PAQTVRRecord;

int showDialog(_PAQTVRRecord* record);
// tExportResult.
int executeSave(_PAQTVRRecord* record);

// What the write step lists after a successful export.
struct ExportSummary {
    struct Row {
        QString name;
        int64_t kilobytes;
    };
    std::vector<Row> rows; // the files in the order listed
    QString list;  // one "name            (n KB)\n" line per entry
    int64_t totalKB = 0;
    QString message; // the whole question text
    QString richMessage; // the same, its list a table with the sizes aligned
};
ExportSummary exportSummary(const std::wstring& folder, const std::wstring& pageName, const std::wstring& paramFile,
                            const std::wstring& controlsFile = std::wstring());

} // namespace kvl
