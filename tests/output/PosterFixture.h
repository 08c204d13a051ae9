// What the poster dialog's tests share: the application, a settings folder
// of their own, the PDF printer pointed at a file in it, small images of
// both pixel types, and a dialog shown offscreen at a known size.
#pragma once

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/Pixel.h"
#include "dialogs/DialogDriver.h"
#include "output/PrintPosterDialog.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace postertest {

// A printer whose page reports the given size in pixels and millimetres,
// for layout figures that need exact metrics (or none at all).
class MetricPrinter : public QPrinter {
public:
    MetricPrinter(int width, int widthMM, int height, int heightMM)
        : QPrinter(QPrinter::HighResolution), width_(width), widthMM_(widthMM), height_(height), heightMM_(heightMM)
    {
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return width_;
        case PdmWidthMM: return widthMM_;
        case PdmHeight: return height_;
        case PdmHeightMM: return heightMM_;
        default: return QPrinter::metric(m);
        }
    }

private:
    int width_, widthMM_, height_, heightMM_;
};

class PosterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        ASSERT_TRUE(dir.isValid());
        kvl::AppDataDir = kvl::fromQString(dir.path()) + L"/";
        pdfPath = dir.filePath(QStringLiteral("poster.pdf"));
        PrintPosterDialog::pdfFallbackFile = pdfPath;
        PrintPosterDialog::qprinter_valid = false;
    }
    void TearDown() override { PrintPosterDialog::pdfFallbackFile.clear(); }

    QString settingsPath() const { return dir.filePath(QStringLiteral("Zentrel.INIq")); }

    // An 8-bit image whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
    static std::unique_ptr<kvl::PanoImage> image8(int width, int height,
                                                  const std::function<uint32_t(int, int)>& colour)
    {
        auto image = std::make_unique<kvl::PanoImage>(width, height, kvl::pxBGRA8);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = image->rows[y];
            for (int x = 0; x < width; ++x) {
                const uint32_t c = colour(x, y);
                row[4 * x + 0] = uint8_t(c);
                row[4 * x + 1] = uint8_t(c >> 8);
                row[4 * x + 2] = uint8_t(c >> 16);
                row[4 * x + 3] = 255;
            }
        }
        return image;
    }

    // Four quadrants red, green, blue and yellow (top left, top right,
    // bottom left, bottom right).
    static uint32_t quadrant(int x, int y, int width, int height)
    {
        static const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
        return colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
    }

    // A dialog shown offscreen at size with the poster columns pages wide.
    std::unique_ptr<PrintPosterDialog> shown(kvl::PanoImage* image, int columns, QSize size = QSize(900, 700))
    {
        auto d = std::make_unique<PrintPosterDialog>(nullptr, image, columns, nullptr, nullptr, 0);
        d->setWindowModality(Qt::NonModal);
        d->resize(size);
        d->show();
        QApplication::processEvents();
        return d;
    }

    // Puts printer in the dialog's place, as a changed printer set-up would.
    static void usePrinter(PrintPosterDialog& d, QPrinter* printer)
    {
        delete d.printer;
        d.printer = printer;
        d.pageWidth = printer->width();
        d.pageHeight = printer->height();
        d.CheckBorder();
        d.sizePreviewPages();
        d.UpdatePageCount();
        d.updateScrollBars();
        d.PositionPosterImg(d.posterPosition);
        d.UpdateImageControls();
    }
    // A4 at 4960 x 7016 pixels.
    static QPrinter* exactA4() { return new MetricPrinter(4960, 210, 7016, 297); }

    QTemporaryDir dir;
    QString pdfPath;
};

} // namespace postertest
