// The process-wide chooser of images to import (several at once) and of a
// finished panorama to import (one). After a choice it probes the first file
// and, for a camera RAW file, offers the RAW development settings, putting
// the settings back when that dialog is cancelled. The format registry fills
// its type list through SetFilter. GUI thread only; cancelling is not an
// error, and no message is shown apart from the RAW question.
#pragma once

#include "core/ImageLoadOptions.h"
#include "imageio/ImageFormats.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

class IOpenDialog : public QObject, public IFormatFilterList {
    Q_OBJECT

public:
    // Runs the RAW development settings dialog for the file, modally, and
    // answers its result (1: confirmed). Installed by the settings dialogs;
    // without one the RAW question has nothing to open.
    using RawSettingsRunner = int (*)(QWidget* parent, const std::wstring& path);

    static RawSettingsRunner rawSettings;

    IOpenDialog();

    QString folder;
    QString title;
    QStringList filterList;
    QStringList chosenFiles;
    QString selectedFilter;
    bool multiSelect = true;
    // Format id of the loader that read the first chosen file at the last
    // probe; -1 before a probe and when it failed.
    int32_t probedFormatId = -1;
    // What the last probe of the first chosen file (an information-only load
    // through the format registry) reported.
    kvl::ImageLoadOptions loadOptions;

    void SetFilter(const std::wstring& text) override;
    std::wstring GetFilter() const override;
    bool Execute();
    std::wstring GetFileName() const;
    std::wstring GetFileNames(std::vector<std::wstring>& files) const;
    std::wstring GetTitle() const;
    void checkRaw();
};
