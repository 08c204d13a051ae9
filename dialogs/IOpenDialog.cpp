/*
 * Lets the user choose images through TFileDialog and checks whether the first one is a camera RAW
 * file. Execute fills chosenFiles and then calls checkRaw, which probes through Formats and, if
 * the user agrees, hands the path to the rawSettings callback. The callback works on
 * kvl::globalConfig itself, so checkRaw copies the RAW values beforehand and writes them back
 * unless the answer is 1. The getters read chosenFiles as the last Execute left it.
 */
#include "dialogs/IOpenDialog.h"

#include "core/Config.h"
#include "dialogs/FileDialogs.h"
#include "widgets/TFileDialog.h"
#include "core/PathUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

IOpenDialog::RawSettingsRunner IOpenDialog::rawSettings = nullptr;

namespace {

// The RAW block of the settings as the settings dialog changes it.
struct RawValues {
    int32_t sixteenBit, cameraWB, autoWB;
    float brightness;
    int32_t colorProfile, option;

    static RawValues current()
    {
        const kvl::_CONFIG& c = kvl::globalConfig;
        // Filled by position: the order must match the declarations above, with brightness fourth
        // among the integers.
        return {c.raw16Bit, c.rawCameraWB, c.rawAutoWB, c.rawBrightness, c.rawColorProfile, c.rawOption};
    }
    // The switches go back as 0 or 1, brightness and colour space exactly.
    void restore() const
    {
        kvl::_CONFIG& c = kvl::globalConfig;
        c.raw16Bit = sixteenBit != 0;
        c.rawCameraWB = cameraWB != 0;
        c.rawAutoWB = autoWB != 0;
        c.rawBrightness = brightness;
        c.rawColorProfile = colorProfile;
        c.rawOption = option != 0;
    }
};

std::wstring nativePath(const QString& path) { return kvl::fromQString(QDir::toNativeSeparators(path)); }

} // namespace

IOpenDialog::IOpenDialog() : title(tr("Bilder importieren...")) {}

void IOpenDialog::SetFilter(const std::wstring& text) { filterList = kvl::filterNames(text); }

std::wstring IOpenDialog::GetFilter() const { return kvl::filterText(filterList); }

std::wstring IOpenDialog::GetTitle() const { return kvl::fromQString(title); }

std::wstring IOpenDialog::GetFileName() const
{
    return chosenFiles.isEmpty() ? std::wstring() : nativePath(chosenFiles.first());
}

std::wstring IOpenDialog::GetFileNames(std::vector<std::wstring>& files) const
{
    // Sorts a copy, so chosenFiles keeps the dialog's order and first() stays the file that
    // checkRaw probed.
    QStringList sorted = chosenFiles;
    // By character code: capitals before small letters.
    std::sort(sorted.begin(), sorted.end());
    for (const QString& file : sorted)
        files.push_back(nativePath(file));
    // Taken from the first name in sorted order, which GetFileName need not return: with b.jpg and
    // A.jpg chosen in that order, it answers b.jpg, while A.jpg leads here.
    return sorted.isEmpty() ? std::wstring() : kvl::extractFilePath(kvl::fromQString(sorted.first()));
}

bool IOpenDialog::Execute()
{
    // Emptied first, so that a cancelled run leaves no earlier choice for the getters.
    chosenFiles.clear();
    const QString filter = filterList.join(QStringLiteral(";;"));
    if (multiSelect) {
        TFileDialog dialog(PanoMain, title, folder, filter);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (!selectedFilter.isEmpty())
            dialog.selectNameFilter(selectedFilter);
        if (dialog.exec() == QDialog::Accepted) {
            // Kept only on acceptance; the next run preselects this type.
            selectedFilter = dialog.selectedNameFilter();
            chosenFiles = dialog.selectedFiles();
        }
        if (chosenFiles.isEmpty())
            return false;
        // The RAW step has no say in the result: declining the question or cancelling the settings
        // still leaves the files chosen.
        checkRaw();
        return true;
    }
    const QString file = TFileDialog::getOpenFileName(PanoMain, title, folder, filter, &selectedFilter);
    if (file.isNull())
        return false;
    chosenFiles.append(file);
    checkRaw();
    return true;
}

void IOpenDialog::checkRaw()
{
    if (chosenFiles.isEmpty())
        return;
    const QString file = chosenFiles.first();
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return;
    // The file's header through the registry, without pixels: the loader
    // that takes it tells whether it is a camera RAW file.
    probedFormatId = -1;
    if (!Formats)
        return;
    // Starts from defaults, so nothing an earlier probe reported carries over into this one.
    loadOptions = kvl::ImageLoadOptions{};
    const std::wstring path = kvl::fromQString(file);
    if (!Formats->loadImage(path.c_str(), nullptr, nullptr, nullptr, loadOptions, nullptr, nullptr, true, 0,
                            nullptr, false))
        return;
    probedFormatId = loadOptions.formatId;
    if (!Formats->isRaw(probedFormatId))
        return;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(PanoMain, tr("RAW-Parameter"), tr("Möchten Sie die Parameter für den RAW-Import verändern?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    // The settings dialog writes the values while the user previews; only a
    // confirmation keeps them.
    const RawValues before = RawValues::current();
    // Without an installed runner the result is 0, and the restore below rewrites values nobody
    // changed.
    const int result = rawSettings ? rawSettings(PanoMain, kvl::fromQString(file)) : 0;
    if (result != 1)
        before.restore();
}
