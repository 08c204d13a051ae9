// An export record as the application fills it, with its own path buffers,
// for the tests of the web-export library.
#pragma once

#include "webexport/PAQTVRRecord.h"

#include <cstring>
#include <cwchar>
#include <string>

// Gives a test a record whose string pointers refer to storage the fixture itself owns: two fixed
// wide-character arrays and three strings. The constructor wires in the arrays, and each folder
// setter replaces its string and then the record's pointer. The record is therefore usable only
// while this object lives, and a copied fixture's record would still point into the original.
struct RecordFixture {
    kvl::_PAQTVRRecord record{};
    wchar_t initialPath[kvl::kRecordPathChars] = {};
    wchar_t pagePath[kvl::kRecordPathChars] = {};
    std::wstring programFolder;
    std::wstring appDataFolder;
    std::wstring projectFolder;

    RecordFixture()
    {
        std::memset(&record, 0, sizeof(record));
        record.initialPath = initialPath;
        record.pagePath = pagePath;
        record.width = 2000;
        record.height = 1000;
        record.panStart = 0.0;
        record.panEnd = 360.0;
        record.tiltMin = -90.0;
        record.tiltMax = 90.0;
        record.closed360 = 1;
        record.viewHfovMin = 5.0;
        record.viewHfovMax = 165.0;
        record.pageWidthPx = 1024;
        record.pageHeightPx = 540;
        record.pageWidthPct = 80;
        record.pageHeightPct = 80;
        record.pageFullWindow = 1;
        record.jpegQuality = 80;
    }

    void setInitialPath(const std::wstring& path)
    {
        // Copies at most kRecordPathChars - 1 characters, so the last element keeps its initial
        // zero and the path stays terminated.
        std::wcsncpy(initialPath, path.c_str(), kvl::kRecordPathChars - 1);
    }
    void setProgramFolder(const std::wstring& folder)
    {
        programFolder = folder;
        record.programFolder = programFolder.c_str();
    }
    void setProjectFolder(const std::wstring& folder)
    {
        projectFolder = folder;
        // An empty folder becomes a null pointer here, unlike in the other two setters.
        record.projectFolder = projectFolder.empty() ? nullptr : projectFolder.c_str();
    }
    void setAppDataFolder(const std::wstring& folder)
    {
        appDataFolder = folder;
        record.appDataFolder = appDataFolder.c_str();
    }
};
