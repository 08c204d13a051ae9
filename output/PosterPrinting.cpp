// Printing the poster: the choice of printer (an installed one, or a PDF
// file where none is installed), the printer dialog, and the selected pages
// with their cut marks, glue strips and image share. The image is scaled in
// bands through one small buffer, so a poster of any size prints with a
// bounded amount of extra memory.
#include "widgets/Translate.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/Rect.h"
#include "dialogs/ProgressDialog.h"
#include "output/PrintPosterDialog.h"
#include "widgets/PlainMessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdint>

using kvl::_trect;

QPrinterInfo PrintPosterDialog::current_printerinfo;
bool PrintPosterDialog::qprinter_valid = false;
QString PrintPosterDialog::pdfFallbackFile;

namespace {

// The PDF printer's resolution: fine enough for a photo print, and the
// pages stay a few thousand pixels wide.
constexpr int kPdfResolution = 600;

// Marks in millimetres: the cut mark's gap to the corner and its far end,
// and the glue strip's inset from the cut line and the page edge.
constexpr double kCutMarkGap = 2.0;
constexpr double kCutMarkEnd = 10.0;
constexpr double kGlueStripInset = 0.6;

const QColor kGlueStripGrey(0xB0, 0xB0, 0xB0);

QPrinter* pdfPrinter()
{
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(kPdfResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Paper has no unprintable edge; the dialog's own borders keep the
    // image off it.
    printer->setFullPage(true);
    if (PrintPosterDialog::pdfFallbackFile.isEmpty()) {
        // A fresh home folder may have no documents folder yet: it is made,
        // and where it cannot be, the home folder takes the file.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
        PrintPosterDialog::pdfFallbackFile = folder + QLatin1Char('/') + qo("Panorama-Bild") + QStringLiteral(".pdf");
    }
    printer->setOutputFileName(PrintPosterDialog::pdfFallbackFile);
    return printer;
}

void printingFailed(QWidget* parent)
{
    QMessageBox::critical(parent, qo("Fehler"), qo("Fehler beim Drucken"), QMessageBox::Ok);
}

// Where no printer is installed every job would go to the same default
// file. As sheets from a printer, an earlier poster is kept: the job takes
// the first free name beside it ("Panorama-Bild-2.pdf", ...).
QString freePdfName(const QString& file)
{
    if (!QFileInfo::exists(file)) return file;
    const QFileInfo info(file);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-');
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = stem + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
    return file;
}

// A PDF written to its end closes with its end-of-file mark; one the disk
// did not take whole stops short of it. A device named as the file is not
// read back.
bool pdfWhole(const QString& file)
{
    QFile pdf(file);
    if (!QFileInfo(file).isFile()) return true;
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 5) return false;
    constexpr qint64 kTail = 64;
    pdf.seek(std::max<qint64>(0, pdf.size() - kTail));
    return pdf.read(kTail).contains("%%EOF");
}

// Where no printer is installed the poster goes into a file: the user is
// told which one.
void tellPdfWritten(QWidget* parent, const QString& file)
{
    PlainMessageBox::information(parent, qo("Hinweis"),
                             qo("Das Poster wurde als PDF-Datei gespeichert:\n%1")
                                 .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())),
                             QMessageBox::Ok);
}

} // namespace

bool PrintPosterDialog::printerAvailable()
{
    // Where no printer is installed, the PDF printer stands in.
    return true;
}

QPrinter* PrintPosterDialog::GetCurrentPrinter(const QString& name)
{
    if (qprinter_valid) return new QPrinter(current_printerinfo, QPrinter::HighResolution);
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!name.isEmpty()) {
        for (const QPrinterInfo& candidate : QPrinterInfo::availablePrinters())
            if (candidate.printerName() == name) info = candidate;
    }
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty()) info = all.first();
    }
    if (info.isNull()) {
        qprinter_valid = false;
        return pdfPrinter();
    }
    current_printerinfo = info;
    qprinter_valid = true;
    return new QPrinter(info, QPrinter::HighResolution);
}

void PrintPosterDialog::on_printerSetupAction_triggered()
{
    QPrintDialog dialog(printer, this);
    // The PDF printer keeps its file choice: that is where the pages go.
    const bool toFile = printer->outputFormat() == QPrinter::PdfFormat;
    dialog.setOption(QAbstractPrintDialog::PrintToFile, toFile);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() == QDialog::Accepted && (printer->width() != pageWidth || printer->height() != pageHeight)) {
        pageSizeChanged();
        UpdatePageCount();
        updateScrollBars();
        UpdateImageControls();
        PositionPosterImg(posterPosition);
        on_pageSizeAction_triggered();
    }
    viewportRepaint();
}

void PrintPosterDialog::on_printAction_triggered()
{
    const auto selected = std::count_if(pageChecks.begin(), pageChecks.end(),
                                        [](QCheckBox* box) { return box->isChecked(); });
    if (selected == 0) {
        QMessageBox::information(this, qo("Hinweis"), qo("Es ist keine Seite zum Drucken ausgewählt!"),
                                 QMessageBox::Ok);
        return;
    }
    if (!printer || !printer->isValid()) return;
    // A printer without a page (none at all) has nowhere to put the image.
    if (printer->width() <= 0 || printer->height() <= 0) return;
    // Only 8- and 16-bit pixels are read for printing; anything else would
    // come out as blank pages.
    if (posterLayout && posterLayout->pixelType != kvl::pxBGRA8 && posterLayout->pixelType != kvl::pxBGRA16) {
        printingFailed(this);
        return;
    }

    printer->setDocName(qo("Panorama-Bild"));
    // The folder of a PDF file chosen in the printer dialog is made too.
    const bool toPdf = printer->outputFormat() == QPrinter::PdfFormat;
    if (toPdf && !qprinter_valid && printer->outputFileName() == pdfFallbackFile)
        printer->setOutputFileName(freePdfName(pdfFallbackFile));
    const QString pdfFile = printer->outputFileName();
    if (toPdf && !pdfFile.isEmpty()) QDir().mkpath(QFileInfo(pdfFile).absolutePath());
    QPainter painter;
    if (!painter.begin(printer)) {
        printingFailed(this);
        return;
    }
    bool first = true;
    for (int row = 0; row < pageRows; ++row) {
        for (int column = 0; column < pageColumns; ++column) {
            const size_t index = size_t(row) * pageColumns + column;
            if (index >= pageChecks.size() || !pageChecks[index]->isChecked()) continue;
            if (!first && !printer->newPage()) {
                painter.end();
                jobFailed(pdfFile);
                return;
            }
            first = false;
            printProgress = new ProgressDialog(this);
            printProgress->setWindowTitle(qo("Drucken..."));
            printProgress->open();
            painter.setBackgroundMode(Qt::TransparentMode);
            if (posterLayout) {
                if (cutMarkers) printCutMarkers(painter, column, row);
                if (glueStrips) printGlueStrips(painter, column, row);
                if (!printImageShare(painter, column, row)) {
                    delete printProgress;
                    printProgress = nullptr;
                    painter.end();
                    jobFailed(pdfFile);
                    return;
                }
            }
            delete printProgress;
            printProgress = nullptr;
        }
    }
    // Ending the job writes it out; a file that cannot be written fails here,
    // or, where the writer does not notice a full disk, ends cut off.
    if (!painter.end() || (toPdf && !pdfWhole(pdfFile))) {
        jobFailed(pdfFile);
        return;
    }

    if (toPdf) tellPdfWritten(this, pdfFile);

    // The next job starts from the platform's defaults for the same printer.
    renewPrinter(false);
}

void PrintPosterDialog::jobFailed(const QString& pdfFile)
{
    const bool toPdf = printer && printer->outputFormat() == QPrinter::PdfFormat;
    // A cut-off PDF is no poster; a device named as the file is left alone.
    if (toPdf && !pdfFile.isEmpty() && QFileInfo(pdfFile).isFile()) QFile::remove(pdfFile);
    printingFailed(this);
    // The printer stays in its error state: the next job on it would end
    // "well" and write nothing.
    renewPrinter(true);
}

void PrintPosterDialog::renewPrinter(bool keepJob)
{
    const QString name = printer ? printer->printerName() : QString();
    const bool toPdf = printer && printer->outputFormat() == QPrinter::PdfFormat;
    const QString file = printer ? printer->outputFileName() : QString();
    const QPageLayout layout = printer ? printer->pageLayout() : QPageLayout();
    delete printer;
    qprinter_valid = false;
    printer = GetCurrentPrinter(name);
    if (keepJob) {
        printer->setPageLayout(layout);
        if (toPdf && printer->outputFormat() == QPrinter::PdfFormat) printer->setOutputFileName(file);
    }
    pageSizeChanged();
    if (posterLayout) {
        UpdatePageCount();
        updateScrollBars();
        UpdateImageControls();
        PositionPosterImg(posterPosition);
        on_pageSizeAction_triggered();
    }
}

void PrintPosterDialog::printCutMarkers(QPainter& painter, int column, int row)
{
    _trect s, d;
    GetImgRect(column, row, &s, &d, 0.0);
    const double x1 = d.left, y1 = d.top, x2 = d.right - 1, y2 = d.bottom - 1;
    const double g = millimetresToPixels(kCutMarkGap);
    const double m = millimetresToPixels(kCutMarkEnd);
    const double w = pageWidth, h = pageHeight;
    const bool lastColumn = column == pageColumns - 1;
    const bool lastRow = row == pageRows - 1;
    painter.setPen(Qt::black);
    auto line = [&](double ax, double ay, double bx, double by) {
        painter.drawLine(int(ax), int(ay), int(bx), int(by));
    };
    // Every page marks its image's top and left cut at both ends; only the
    // poster's outer pages mark its right and bottom edges.
    if (x1 - g >= 0) line(x1 - g, y1, std::max(0.0, x1 - m), y1);
    if (y1 - g >= 0) line(x1, y1 - g, x1, std::max(0.0, y1 - m));
    if (x2 + g <= w) line(x2 + g, y1, std::min(w, x2 + m), y1);
    if (y1 - g >= 0 && lastColumn) line(x2, y1 - g, x2, std::max(0.0, y1 - m));
    if (x1 - g >= 0 && lastRow) line(x1 - g, y2, std::max(0.0, x1 - m), y2);
    if (y2 + g <= h) line(x1, y2 + g, x1, std::min(h, y2 + m));
    if (x2 + g <= w && lastRow) line(x2 + g, y2, std::min(w, x2 + m), y2);
    if (y2 + g <= h && lastColumn) line(x2, y2 + g, x2, std::min(h, y2 + m));
}

void PrintPosterDialog::printGlueStrips(QPainter& painter, int column, int row)
{
    _trect s, d;
    GetImgRect(column, row, &s, &d, 0.0);
    const double inset = millimetresToPixels(kGlueStripInset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGlueStripGrey);
    if (column != pageColumns - 1) {
        const int a = int(d.right + inset), b = int(d.top + inset), c = int(d.bottom - inset + 1);
        const int e = int(pageWidth - inset + 1);
        if (a < e && b < c) painter.drawRect(QRect(QPoint(a, b), QPoint(e - 3, c - 2)));
    }
    if (row != pageRows - 1) {
        const int a = int(d.left + inset), c = int(d.right - inset + 1), b = int(d.bottom + inset);
        const int e = int(pageHeight - inset + 1);
        if (a < c && b < e) painter.drawRect(QRect(QPoint(a, b), QPoint(c - 2, e - 3)));
    }
}

bool PrintPosterDialog::printImageShare(QPainter& painter, int column, int row)
{
    _trect s, d;
    GetImgRect(column, row, &s, &d, millimetresToPixels(filler));
    if (s.right < s.left || s.bottom < s.top) return false;

    const kvl::PanoImage* image = posterLayout->sourceImage;
    const int sw = s.right - s.left + 1;
    const int sh = s.bottom - s.top + 1;
    const double fx = double(d.right + 1 - d.left) / sw;
    const double fy = double(d.bottom + 1 - d.top) / sh;
    const int k = posterbands::wholeStep(fx);
    const int bw = std::min(sw, posterbands::kBlockWidth);
    const int bandRows = std::max(posterbands::bandHeight(bw, k) / 2, 1);
    // No wider than its widest block: with the line limit that keeps it
    // within the buffer bound.
    QImage buffer(bw, bandRows, QImage::Format_RGB32);
    const bool wide = posterLayout->pixelType == kvl::pxBGRA16;
    const bool readable = image && image->rows &&
                          (posterLayout->pixelType == kvl::pxBGRA8 || posterLayout->pixelType == kvl::pxBGRA16);
    const int imageWidth = image ? std::min<int>(posterLayout->imageWidth, image->width) : 0;
    const int imageHeight = image ? std::min<int>(posterLayout->imageHeight, image->height) : 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QProgressBar* bar = printProgress ? printProgress->progressBar() : nullptr;
    const int base = bar ? bar->value() : 0;

    // Each band and block starts where its predecessor ended and absorbs the
    // rounding of those before it, so they tile the target exactly.
    double bandEnd = 0.0;
    for (int y = 0; y <= s.bottom - s.top; y += bandRows) {
        const int nominalY = int(y * fy + 0.5) + d.top;
        const double bandStart = y == 0 ? nominalY : bandEnd;
        const double dy = y == 0 ? 0.0 : nominalY - bandEnd;
        double blockEnd = 0.0;
        double bandHeight = 0.0;
        for (int x = 0; x <= s.right - s.left; x += bw) {
            const int xs = s.left + x;
            const int n = std::min(xs + bw - 1, s.right) - xs + 1;
            int f = 0;
            for (int r = 0; r < bandRows && y + r <= s.bottom - s.top; ++r, ++f) {
                auto* out = reinterpret_cast<uint32_t*>(buffer.scanLine(r));
                const int sourceRow = s.top + y + r;
                const uint8_t* in = readable && sourceRow >= 0 && sourceRow < imageHeight ? image->rows[sourceRow]
                                                                                          : nullptr;
                for (int i = 0; i < n; ++i) {
                    const int sourceColumn = xs + i;
                    if (!in || sourceColumn < 0 || sourceColumn >= imageWidth) {
                        out[i] = 0xFFFFFFFFu;
                    } else if (wide) {
                        const auto* p = reinterpret_cast<const uint16_t*>(in) + size_t(sourceColumn) * 4;
                        out[i] = 0xFF000000u | uint32_t(p[0] >> 8) | uint32_t(p[1] >> 8) << 8 | uint32_t(p[2] >> 8) << 16;
                    } else {
                        const uint8_t* p = in + size_t(sourceColumn) * 4;
                        out[i] = 0xFF000000u | uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                    }
                }
            }
            const int nominalX = int(x * fx + 0.5) + d.left;
            const double blockStart = x == 0 ? nominalX : blockEnd;
            const double dx = x == 0 ? 0.0 : nominalX - blockEnd;
            const int h = int(f * fy + 0.5 + dy);
            const int w = int(dx + n * fx + 0.5);
            painter.drawImage(QRectF(blockStart, bandStart, w, h), buffer, QRectF(0, 0, n, f));
            blockEnd = blockStart + w;
            bandHeight = h;
        }
        bandEnd = bandStart + bandHeight;
        if (bar) bar->setValue(base + int(int64_t(y) * 100 / sh));
    }
    return true;
}
