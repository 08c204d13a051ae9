// One export written beside its target: every file of the export (page,
// viewer script, logo and sound, graphics, configuration files, the tiles
// folder) goes first into a hidden folder inside the target folder, and only
// when all of them were written does publish() move them into place, the
// way the project and image saves keep the old file until the new one is
// whole. A failure before or during publishing leaves the earlier export in
// the target folder byte for byte and no partial files: the staging folder
// (and what publish set aside) is removed, and publish moves back whatever
// it had already replaced. Renames within one folder need no free space, so
// a full disk stops the export only while it writes.
// Used by the write step (ExportApplet.cpp). GUI thread; failures are
// returned as false, nothing is shown.
#pragma once

#include <string>

namespace kvl {

class ExportStaging {
public:
    // The folder the export lands in (with or without its trailing "/") and
    // the export's base name, which the staging folder's name shows.
    ExportStaging(const std::wstring& targetFolder, const std::wstring& baseName);
    // Removes the staging folder with everything still in it.
    ~ExportStaging();
    ExportStaging(const ExportStaging&) = delete;
    ExportStaging& operator=(const ExportStaging&) = delete;

    // Makes the staging folder; false when the target folder cannot take it.
    bool create();
    // The staging folder with its trailing "/"; empty before create().
    const std::wstring& folder() const { return staging; }
    // Moves every entry of the staging folder over the target folder's entry
    // of the same name; all or nothing.
    bool publish();

    // The prefix of every staging folder's name (hidden, so that the
    // folder's gallery and sizes never count one).
    static const wchar_t* const kPrefix;

private:
    std::wstring target;
    std::wstring base;
    std::wstring staging;
};

} // namespace kvl
