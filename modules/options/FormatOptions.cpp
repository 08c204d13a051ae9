/*
 * Holds the two save options in process-wide atomics and lets the user change them. Values from
 * the settings file and from the dialogs pass through the same setters, which force them into the
 * accepted set, so the getters need no check. A confirmed dialog writes both options back, not
 * just its own; loadFormatOptions should therefore run before the first dialog, or the other
 * option's stored value is overwritten by its default.
 */
#include "modules/options/FormatOptions.h"

#include "modules/tiff/TiffFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>

#include <atomic>

namespace kvl::io {

namespace {

std::atomic<int> quality{kJpegDefaultQuality};
std::atomic<int> compression{tiffLzw};

// An empty result means there is nowhere to store settings, and callers then skip the file. The
// name is appended directly, so appDataDir must end with a path separator.
QString settingsFile(const _FormatRecord* r)
{
    if (!r || !r->appDataDir || !*r->appDataDir)
        return QString();
    return QString::fromWCharArray(r->appDataDir) + QStringLiteral("basicfmt.ini");
}

void keep(const _FormatRecord* r)
{
    QString file = settingsFile(r);
    if (file.isEmpty())
        return;
    // QSettings writes its changes out at the latest when it is destroyed at the end of this
    // function.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("JPEG/Quality"), quality.load());
    settings.setValue(QStringLiteral("TIFF/Compression"), compression.load());
}

// Dialogs need a running widget application (the program's).
bool canShowDialogs() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

int jpegQuality() { return quality.load(); }
int tiffCompression() { return compression.load(); }
void setJpegQuality(int q) { quality = q < 1 ? 1 : q > 100 ? 100 : q; }
// A code other than none, ZIP or LZW falls back to LZW.
void setTiffCompression(int c) { compression = c == tiffNone || c == tiffZip ? c : int(tiffLzw); }

// Without a folder the current values stay as they are. A missing key gives the default; a quality
// entry that is not a number reads as 0 and is raised to 1.
void loadFormatOptions(_FormatRecord* r)
{
    QString file = settingsFile(r);
    if (file.isEmpty())
        return;
    QSettings settings(file, QSettings::IniFormat);
    setJpegQuality(settings.value(QStringLiteral("JPEG/Quality"), kJpegDefaultQuality).toInt());
    setTiffCompression(settings.value(QStringLiteral("TIFF/Compression"), int(tiffLzw)).toInt());
}

bool showJpegOptions(_FormatRecord* r)
{
    if (!canShowDialogs())
        return false;
    QDialog dialog(r->parentWidget);
    dialog.setObjectName(QStringLiteral("JpegOptionsDialog"));
    dialog.setWindowTitle(QApplication::translate("FormatOptions", "JPEG-Optionen"));
    auto* form = new QFormLayout(&dialog);
    auto* slider = new QSlider(Qt::Horizontal, &dialog);
    auto* box = new QSpinBox(&dialog);
    slider->setObjectName(QStringLiteral("qualitySlider"));
    box->setObjectName(QStringLiteral("qualityBox"));
    slider->setRange(1, 100);
    box->setRange(1, 100);
    slider->setValue(jpegQuality());
    box->setValue(jpegQuality());
    // Each control drives the other without looping, because setValue emits nothing when the value
    // is unchanged: moving the slider to 70 sets the box to 70, whose signal finds the slider
    // already there.
    QObject::connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    QObject::connect(box, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    form->addRow(QApplication::translate("FormatOptions", "Qualität:"), slider);
    form->addRow(QString(), box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setJpegQuality(box->value());
    keep(r);
    return true;
}

bool showTiffOptions(_FormatRecord* r)
{
    if (!canShowDialogs())
        return false;
    QDialog dialog(r->parentWidget);
    dialog.setObjectName(QStringLiteral("TiffOptionsDialog"));
    dialog.setWindowTitle(QApplication::translate("FormatOptions", "TIFF-Optionen"));
    auto* form = new QFormLayout(&dialog);
    auto* choice = new QComboBox(&dialog);
    choice->setObjectName(QStringLiteral("compressionBox"));
    // The code travels as item data, so the order and translation of the labels can change freely.
    choice->addItem(QApplication::translate("FormatOptions", "Keine"), int(tiffNone));
    choice->addItem(QStringLiteral("LZW"), int(tiffLzw));
    choice->addItem(QStringLiteral("ZIP"), int(tiffZip));
    // findData finds an entry because the setter admits just the three codes listed here; a new
    // code must be added in both places.
    choice->setCurrentIndex(choice->findData(tiffCompression()));
    form->addRow(QApplication::translate("FormatOptions", "Komprimierung:"), choice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setTiffCompression(choice->currentData().toInt());
    keep(r);
    return true;
}

} // namespace kvl::io
