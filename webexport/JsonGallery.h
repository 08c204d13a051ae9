// The tour of an export folder: the list that the folder's gallery file
// holds, this export's entry first, then one for every earlier export of
// this viewer in the folder, found by reading their parameter files in name
// order without regard to case. The gallery writer calls it on the thread
// that writes the export. Candidates are read by their full path; the
// process's current folder is never changed. Nothing is reported: a file
// that is not an export's parameter file simply gives no entry.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>

namespace kvl {

class JsonGallery {
public:
    // A candidate larger than this is no parameter file of ours (one with
    // hundreds of hotspots stays far below); it is not read.
    static constexpr qint64 kMaxParameterFileBytes = 32 * 1024 * 1024;

    // Appends the entry of the export being written (`paramFile` without
    // folder), then the entries of the other exports in `resourceFolder`.
    static void createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile,
                                  const std::wstring& resourceFolder, const std::wstring& shortDescription,
                                  QJsonObject& location);
    // One entry: "thumbnail" (the export's tile-folder thumbnail), "href",
    // "text" and "location" when not empty.
    static void addGalleryEntry(QJsonArray& gallery, const QString& file, const QString& text,
                                const QJsonObject& location);
    // The names of the folder's plain, visible files ending in ".json",
    // ".jsonp" or ".js" in any case, ordered by name without regard to case;
    // empty for a folder that cannot be listed.
    static void findJsonFiles(const QString& folder, QStringList& files);
    // Appends the entry of folder's `file` when it is an export's parameter
    // file; otherwise nothing.
    static void parseJSON(QJsonArray& gallery, const QString& folder, const QString& file);
    // Members of the object that holds an export's "image".
    static QJsonObject getLocationJson(const QJsonObject& object);
    static QString parseShortDescription(const QJsonObject& object);
};

} // namespace kvl
