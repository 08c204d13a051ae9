// The mask editor's files: a mask is saved as a 1-bit 72-dpi PNG through the
// PNG module's binary command and loaded from any image the modules read,
// masked where the brightest channel is above 127 (see MaskDialog.h).
#include "dialogs/MaskDialog.h"

#include "core/Config.h"
#include "core/FileReplacement.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/WriteFailure.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"
#include "widgets/PlainMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

using namespace kvl;

namespace {

// A channel above this makes a mask file's pixel masked.
constexpr int kMaskedAbove = 127;
// Mask files larger than this are refused before their pixels are taken: a
// damaged header must not claim the memory of a few hundred photos.
constexpr int64_t kMaxMaskFilePixels = int64_t(1) << 30;

// The process's current folder, restored when the file command ends.
class CurrentFolder {
public:
    CurrentFolder() : saved(QDir::currentPath()) {}
    ~CurrentFolder() { QDir::setCurrent(saved); }

private:
    QString saved;
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString maskFilter() { return QObject::tr("Zentrel Maske (*.png)"); }

// The mask of an 8-bit image: set where max(R, G, B) > 127; alpha ignored.
BinaryImage* maskOfPixels(const PanoImage& file)
{
    BinaryImage* b = Mask::newBitmap(file.width, file.height);
    for (int y = 0; y < file.height; ++y) {
        const uint8_t* p = file.line(y);
        for (int x = 0; x < file.width; ++x, p += 4)
            if (std::max({p[0], p[1], p[2]}) > kMaskedAbove) Mask::setBit(*b, x, y);
    }
    return b;
}

} // namespace

QString MaskDialog::maskFilePath(const QString& chosen)
{
    QString path = QDir::toNativeSeparators(chosen);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    return path;
}

bool MaskDialog::saveMaskFile(MaskPanel& panel, const QString& chosen, int* error)
{
    if (error) *error = 0;
    if (!panel.editCopy || chosen.isEmpty() || !Formats || Formats->pngId < 0) return false;
    Mask m;
    m.set(Mask::extract(panel.editCopy, panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy) : nullptr));
    if (!m.bitmap) return false;
    FormatEntryProc entry = Formats->entryOf(Formats->pngId);
    if (!entry) return false;
    const QString path = maskFilePath(chosen);
    // The module writes a temporary beside the file, which replaces it only
    // once complete: a write the disk refuses keeps the earlier mask file.
    FileReplacement replacement(path.toStdString(), FileReplacement::Ending::extension);
    if (!replacement.ready()) {
        if (error) *error = replacement.error();
        return false;
    }
    const std::wstring target = Utf8ToWString(replacement.temporaryPath());
    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    ImageFormats::saveCallbacks(block);
    block.fileName = target.c_str();
    block.filePixelType = 0;
    block.imagePixelType = kFormatBinaryPixelType;
    block.linePixelType = kFormatBinaryPixelType;
    block.width = m.bitmap->width;
    block.height = m.bitmap->height;
    block.xResolution = kFormatDpi72;
    block.yResolution = kFormatDpi72;
    block.saveGetLine = getBinaryImageLine;
    block.saveLineContext = m.bitmap;
    block.saveUnlockLine = unlockBinaryImageLine;
    block.exifContext = nullptr;
    block.colorManaged = 0;
    FormatResultSlot result = 0;
    WaitCursor wait;
    errno = 0;
    entry(fcWriteBinary, &block, &result);
    if (uint32_t(result) == 0) {
        // A writer that failed on the disk leaves the reason in errno.
        if (error) *error = errno;
        return false;
    }
    if (!replacement.commit()) {
        if (error) *error = replacement.error();
        return false;
    }
    globalConfig.maskSaveDir = fromQString(QFileInfo(path).absolutePath());
    return true;
}

void MaskDialog::saveMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    Mask probe;
    probe.set(Mask::extract(panel.editCopy, panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy) : nullptr));
    if (!probe.bitmap) {
        QMessageBox::information(this, tr("Hinweis!"), tr("Das Bild enthält keine Maske zum Speichern."),
                                 QMessageBox::Ok);
        return;
    }
    probe.clear();
    CurrentFolder folder;
    QString start = toQString(globalConfig.maskSaveDir);
    QDir::setCurrent(start);
    // A file the disk refused is told once, with why and where; the dialog
    // comes back on the name the user gave, for another folder or another
    // try once there is room. Cancel ends it.
    for (;;) {
        const QString chosen = QFileDialog::getSaveFileName(this, tr("Maske speichern..."), start, maskFilter());
        if (chosen.isEmpty()) return;
        int error = 0;
        if (saveMaskFile(panel, chosen, &error)) return;
        const QString path = maskFilePath(chosen);
        PlainMessageBox::critical(
            this, tr("Fehler"),
            writeFailureText(tr("Fehler beim Speichern! Bild wurde nicht gespeichert."),
                             {FailedWrite{path.toStdString(), error}}),
            QMessageBox::Ok);
        start = chosen;
    }
}

bool MaskDialog::loadMaskFile(MaskPanel& panel, const QString& chosen)
{
    if (!panel.editCopy) return false;
    QString path = chosen;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    globalConfig.maskSaveDir = fromQString(QFileInfo(path).absolutePath());
    const std::wstring file = fromQString(path);
    ImageLoadOptions probe;
    const bool known = Formats && Formats->loadImage(file.c_str(), nullptr, nullptr, nullptr, probe, nullptr,
                                                     nullptr, true, 0, nullptr, false);
    if (!known) {
        PlainMessageBox::critical(this, tr("Fehler"),
                              tr("Unbekanntes oder ungeeignetes Bildformat für Maske in Datei %1!").arg(path),
                              QMessageBox::Ok);
        return false;
    }
    Mask read;
    if (probe.width > 0 && probe.height > 0 && int64_t(probe.width) * probe.height <= kMaxMaskFilePixels) {
        try {
            WaitCursor wait;
            PanoImage image(probe.width, probe.height, pxBGRA8);
            image._fileInfo.path = file;
            image._fileInfo.options = probe;
            image._fileInfo.options.keepHighBitDepth = false;
            IOProgress::totalWork = 1.0f;
            IOProgress::done = 0.0f;
            if (image.hasMemory() && image.readFromFile(nullptr, nullptr, false) && image.width == probe.width &&
                image.height == probe.height)
                read.set(maskOfPixels(image));
        } catch (const std::bad_alloc&) {
            read.clear();
        }
    }
    // A file that gives no mask leaves the painted one alone.
    if (!read.bitmap) return false;
    const BinaryImage* own = panel.ownNoData ? panel.ownNoData->bitsFor(panel.editCopy) : nullptr;
    Mask::unmask(panel.editCopy, own);
    read.apply(panel.editCopy, own);
    repaintPanel(panel);
    return true;
}

void MaskDialog::loadMask(MaskPanel& panel)
{
    if (!panel.editCopy) return;
    CurrentFolder folder;
    // The chosen path lives in a QString: no length limit, no truncation.
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Maske laden"), toQString(globalConfig.maskSaveDir), maskFilter());
    if (chosen.isEmpty()) return;
    loadMaskFile(panel, chosen);
    repaintPanel(panel);
}
