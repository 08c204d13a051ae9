/*
 * Saves the lens settings of a project under a name and loads them again, one settings file per
 * name in a folder below AppDataDir. Loading goes from the chosen name to its file, then through
 * range checks into the project's options, and last to a refresh of the lens page. Saving turns
 * the typed name into a file name, asks before overwriting and writes the options. The reader and
 * the writer share their key names and a separate numbering of the lens modes, so a change to one
 * needs the same change in the other.
 */
#include "toolbox/FocalPresets.h"

#include "widgets/Translate.h"
#include "widgets/SettingsFile.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/FocalSettingsDialog.h"
#include "docview/MDIChildWin.h"
#include "imageio/PanoramaMetadata.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxFocal.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

using namespace kvl;

namespace {

const std::wstring kSection = L"Settings";

// Ranges a preset's values are brought into before the project takes them.
constexpr double kMinFocal = 1.0, kMaxFocal = 400.0;
constexpr double kMinFilm = 1.0, kMaxFilm = 100.0;
// A converter factor in thousandths outside this range is taken as none.
constexpr int32_t kMinConverter = 5, kMaxConverter = 10000, kNoConverter = 1000;
constexpr double kMaxBarrel = 100.0;
constexpr int32_t kLastFocalMode = 2, kLastCameraType = 5;

// A real read from the file, the default when it is not a finite number.
double readReal(const std::wstring& file, const wchar_t* key, double def)
{
    // NaN has to be caught here because std::clamp passes it through, and turning it into an
    // integer later would be undefined.
    const double v = iniReadFloat(kSection, key, def, file);
    return std::isfinite(v) ? v : def;
}

int32_t readInt(const std::wstring& file, const wchar_t* key, int32_t def)
{
    return iniReadInteger(kSection, key, def, file);
}

bool readBool(const std::wstring& file, const wchar_t* key, bool def)
{
    return iniReadBool(kSection, key, def, file);
}

} // namespace

// AppDataDir is joined without a separator, so it has to end with one. The button handlers stop
// when it is empty, as the path would then be relative.
std::wstring focalPresetFolder() { return AppDataDir + L"focalSettings"; }

// Keeps the typed name a single file name: "a/b" becomes "a_b" instead of pointing into a
// subfolder.
QString focalPresetName(QString typed)
{
    typed.replace(QLatin1Char('\\'), QLatin1Char('_'));
    typed.replace(QLatin1Char('/'), QLatin1Char('_'));
    return typed;
}

std::wstring focalPresetFile(const QString& name) { return focalPresetFolder() + L"/" + fromQString(name) + L".ini"; }

// In the file, number 2 is reserved for strong distortion, so the modes from 2 upwards are stored
// one higher. A stored 3 gives mode 2 and a stored 4 gives 3, while 0 and 1 stay as they are.
int32_t lensModeFromPreset(int32_t stored)
{
    if (stored == 2) return kLensStrongDistortion;
    return stored > 2 ? stored - 1 : stored;
}

int32_t lensModeToPreset(int32_t mode)
{
    // Tested before the shift, since strong distortion has a fixed number of its own. Other modes
    // go the opposite way to lensModeFromPreset: 2 is stored as 3 and comes back as 2.
    if (mode == kLensStrongDistortion) return 2;
    return mode > 1 ? mode + 1 : mode;
}

bool focalPresetUsesExif(const std::wstring& file) { return readBool(file, L"UseExif", false); }

void readFocalPreset(const std::wstring& file, PanoramaOptions& o)
{
    _panoconfig& c = o.config;
    const bool useExif = focalPresetUsesExif(file);
    // The remembered mode follows the mode, so that the next showing of the
    // lens page keeps what the preset chose.
    int32_t mode = readInt(file, L"Search", 0);
    // An unknown mode falls back to 0 rather than to the nearest one, since the numbers are
    // choices and not amounts. The camera type below is treated the same way.
    if (mode < 0 || mode > kLastFocalMode) mode = 0;
    c.focalSearch = mode;
    o.focalSearchSetting = mode;
    // A preset that relies on Exif leaves the project's focal length alone. Otherwise both the
    // current and the remembered value are set.
    if (!useExif) {
        const double f = std::clamp(readReal(file, L"FocalLength", 40.0), kMinFocal, kMaxFocal);
        c.focalLength = f;
        o.focalLengthSetting = f;
    }
    c.focalRange = std::clamp(readInt(file, L"Range", 30), 0, 100);
    const int32_t type = readInt(file, L"Type", 0);
    c.cameraType = type < 0 || type > kLastCameraType ? 0 : type;
    const double width = readReal(file, L"FilmWidth", 36.0);
    const double height = readReal(file, L"FilmHeight", 24.0);
    c.filmWidth = std::clamp(width, kMinFilm, kMaxFilm);
    c.filmHeight = std::clamp(height, kMinFilm, kMaxFilm);
    c.useConverter = readBool(file, L"UseConverter", false);
    const double factor = readReal(file, L"ConverterFactor", kNoConverter);
    // The upper test is below 10001, so that 10000.9 still counts and is cut to 10000. A 5.7
    // becomes 5, while 4.9 is out of range and gives 1000.
    c.converterFactor =
        factor >= kMinConverter && factor < kMaxConverter + 1 ? uint16_t(std::trunc(factor)) : kNoConverter;
    c.spherical = readBool(file, L"Spherical", false);
    // Clamped before the cast, so the number always fits, then cut towards zero: -3.7 becomes -3.
    o.barrelDistortion = int32_t(std::trunc(std::clamp(readReal(file, L"BarrelDistortion", 0.0), -kMaxBarrel, kMaxBarrel)));
    o.lensMode = lensModeFromPreset(readInt(file, L"SRBarrelMode", 1));
    o.lensModeMr = readInt(file, L"MRBarrelMode", 1);
    // The preset file has no keys for these two, so loading sets them to zero instead of keeping
    // what the project had.
    o.falloffParam = 0.0;
    o.rewarpParam = 0.0;
    const int32_t falloff = readInt(file, L"SRFalloffMode", 1);
    // A stored 2 is taken as 1, and other values pass unchanged.
    o.falloffMode = falloff == 2 ? 1 : falloff;
    o.falloffModeMr = readInt(file, L"MRFalloffMode", 1);
}

bool writeFocalPreset(const std::wstring& file, const PanoramaOptions& o)
{
    const _panoconfig& c = o.config;
    iniWriteBool(kSection, L"UseExif", c.useExif, file);
    iniWriteInteger(kSection, L"Search", c.focalSearch, file);
    // Stores the remembered focal length, not the one in the config, which may differ from it.
    iniWriteFloat(kSection, L"FocalLength", o.focalLengthSetting, file);
    iniWriteInteger(kSection, L"Range", c.focalRange, file);
    iniWriteInteger(kSection, L"Type", c.cameraType, file);
    iniWriteFloat(kSection, L"FilmWidth", c.filmWidth, file);
    iniWriteFloat(kSection, L"FilmHeight", c.filmHeight, file);
    iniWriteBool(kSection, L"UseConverter", c.useConverter, file);
    iniWriteFloat(kSection, L"ConverterFactor", double(c.converterFactor), file);
    iniWriteBool(kSection, L"Spherical", c.spherical, file);
    iniWriteFloat(kSection, L"BarrelDistortion", double(o.barrelDistortion), file);
    iniWriteInteger(kSection, L"SRBarrelMode", lensModeToPreset(o.lensMode), file);
    iniWriteInteger(kSection, L"MRBarrelMode", o.lensModeMr, file);
    iniWriteInteger(kSection, L"SRFalloffMode", o.falloffMode, file);
    // This key has to stay the last one written, because the check below reads it back. Its
    // default there is the expected value plus one, so an absent key can never look like a match.
    iniWriteInteger(kSection, L"MRFalloffMode", o.falloffModeMr, file);
    // The settings functions report nothing: the last key read back tells
    // whether the file took them.
    return QFileInfo(toQString(file + L"q")).isFile() &&
           iniReadInteger(kSection, L"MRFalloffMode", o.falloffModeMr + 1, file) == o.falloffModeMr;
}

void ToolboxDialog::on_LoadButton_clicked()
{
    if (!focalPage) return;
    QString name;
    {
        FocalSettingsDialog list(focalPage->getWidget());
        if (host) host->scaleForScreen(&list);
        if (list.exec() != QDialog::Accepted || list.settings->currentRow() < 0 || !list.settings->currentItem())
            return;
        // The name is copied out because the dialog and its list are gone after this block.
        name = list.settings->currentItem()->text();
    }
    MDIChildWin* window = activeWindow();
    if (!window || AppDataDir.empty()) return;
    const std::wstring file = focalPresetFile(name);
    PanoramaProject& project = *window->project;
    // The Exif button is touched only if the picture's metadata has a focal length. setChecked
    // does not emit clicked, so the handler is called directly. It runs before the preset is read,
    // so the preset's values are written last.
    if (project.document->metadata && project.document->metadata->focalLength != 0) {
        focalPage->form().exifButton->setChecked(focalPresetUsesExif(file));
        focalPage->exifButtonClicked();
    }
    readFocalPreset(file, project.options);
    focalPage->parentFormUpdate();
}

void ToolboxDialog::on_SaveButton_clicked()
{
    if (!focalPage || AppDataDir.empty()) return;
    QWidget* parent = focalPage->getWidget();
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, qo("Einstellung speichern"), qo("Bezeichnung:"),
                                                QLineEdit::Normal, QString(), &ok);
    if (!ok || typed.isEmpty()) return;
    const QString name = focalPresetName(typed);
    const std::wstring file = focalPresetFile(name);
    // The settings file is looked up with a "q" after its name, as in writeFocalPreset. The
    // cleaned name is used, so "a/b" also asks when "a_b" exists.
    if (QFileInfo::exists(toQString(file + L"q")) &&
        QMessageBox::question(parent, qo("Hinweis"),
                              qo("Eine Einstellung mit dieser Bezeichnung existiert bereits!\nÜberschreiben?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // Fetched after the dialogs have closed. Without a window nothing is written and the error
    // message below appears.
    MDIChildWin* window = activeWindow();
    bool saved = false;
    if (window && !AppDataDir.empty()) {
        const QString folder = toQString(focalPresetFolder());
        const QFileInfo info(folder);
        bool folderReady = info.isDir();
        if (!folderReady) {
            // A plain file with the folder's name would make mkpath fail, so it is removed first.
            if (info.exists()) QFile::remove(folder);
            folderReady = QDir().mkpath(folder);
        }
        saved = folderReady && writeFocalPreset(file, window->project->options);
    }
    if (!saved)
        QMessageBox::critical(parent, qo("Fehler"),
                              qo("Einstellung konnte nicht gespeichert werden!\nDie Bezeichnung enthielt "
                                 "möglicherweise ein ungültiges Zeichen."),
                              QMessageBox::Ok);
}
