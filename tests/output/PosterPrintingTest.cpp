// Printing the poster: the band arithmetic, and whole jobs printed through
// the PDF printer and read back with pdftoppm: which pages, in which order,
// each page's share of the image in its place, glue strips, cut marks, the
// overfill, a smooth gradient across bands and blocks, 16-bit images, the
// failures, and the printer made anew after a job.
#include "PosterFixture.h"

#include "core/Rect.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <csignal>

#include <sys/resource.h>

namespace {

using postertest::PosterFixture;

TEST(PosterBands, WholeStepBandHeightAndBlocks)
{
    struct Step {
        double scale;
        int k;
    } steps[] = {{1.5, 2}, {1.25, 4}, {2.0, 1}, {1.0, 1}, {0.5, 2}, {1.0 / 3.0, 3}, {1.001, 1}, {1.3, 10}, {1.4142135623730951, 70}};
    for (const Step& s : steps) EXPECT_EQ(posterbands::wholeStep(s.scale), s.k) << s.scale;

    struct Band {
        int width, k, limit, height;
    } bands[] = {{1024, 3, 1024, 768}, {1024, 1, 1024, 1024}, {1024, 100, 1024, 800}, {976, 2, 1074, 1024},
                 {100, 3, 4096, 3072}, {1, 1, 4096, 4096}};
    for (const Band& b : bands) {
        EXPECT_EQ(posterbands::lineLimit(b.width), b.limit) << b.width;
        EXPECT_EQ(posterbands::bandHeight(b.width, b.k), b.height) << b.width << " k " << b.k;
        // A band's source rows are a whole number of steps, and its buffer
        // stays within the bound.
        EXPECT_EQ((b.height / 2) % b.k, 0) << b.width << " k " << b.k;
        EXPECT_LE(int64_t(4) * b.width * (b.height / 2), posterbands::kBufferBytes);
    }
}

class PosterPrinting : public PosterFixture {
protected:
    void SetUp() override
    {
        PosterFixture::SetUp();
        pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }

    // The printed pages, rasterised at dpi without anti-aliasing; crop, when
    // given, is the window (in raster pixels) to rasterise.
    std::vector<QImage> pages(int dpi, QRect crop = QRect())
    {
        std::vector<QImage> result;
        if (!QFileInfo::exists(pdfPath)) return result;
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(++renders));
        QProcess p;
        QStringList arguments{"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no", "-png"};
        if (!crop.isNull())
            arguments << "-x" << QString::number(crop.x()) << "-y" << QString::number(crop.y()) << "-W"
                      << QString::number(crop.width()) << "-H" << QString::number(crop.height());
        p.start(pdftoppm, arguments << pdfPath << prefix);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QDir folder(dir.path());
        QStringList names = folder.entryList({QFileInfo(prefix).fileName() + "-*.png"}, QDir::Files, QDir::Name);
        for (const QString& name : names) result.push_back(QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32));
        return result;
    }

    // A poster of exactly columns x rows pages, placed top left, every page
    // selected.
    static void grid(PrintPosterDialog& d, int columns, int rows)
    {
        const kvl::_trect b = d.GetBorderRect();
        PosterLayout& p = *d.posterLayout;
        p.posterLeft = p.posterTop = 0;
        p.posterRight = (b.right - b.left) * columns;
        p.posterBottom = int(p.posterRight / p.aspect());
        d.UpdatePageCount();
        d.PositionPosterImg(0);
        ASSERT_EQ(d.pageColumns, columns);
        ASSERT_EQ(d.pageRows, rows);
    }

    static void selectOnly(PrintPosterDialog& d, std::initializer_list<std::pair<int, int>> pages)
    {
        for (QCheckBox* box : d.pageChecks) box->setChecked(false);
        for (auto [column, row] : pages) d.pageChecks[size_t(row) * d.pageColumns + column]->setChecked(true);
    }

    // The raster pixel of a page pixel.
    static QRgb at(const QImage& page, double x, double y, int dpi)
    {
        return page.pixel(std::clamp(int(x * dpi / 600.0), 0, page.width() - 1),
                          std::clamp(int(y * dpi / 600.0), 0, page.height() - 1));
    }
    static bool near(QRgb a, uint32_t b, int tolerance)
    {
        return std::abs(qRed(a) - int(b >> 16 & 255)) <= tolerance &&
               std::abs(qGreen(a) - int(b >> 8 & 255)) <= tolerance && std::abs(qBlue(a) - int(b & 255)) <= tolerance;
    }
    // True when a dark pixel lies within one raster pixel of the page point.
    static bool darkNear(const QImage& page, double x, double y, int dpi)
    {
        const int cx = int(x * dpi / 600.0), cy = int(y * dpi / 600.0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = cx + dx, py = cy + dy;
                if (px >= 0 && py >= 0 && px < page.width() && py < page.height() && qGray(page.pixel(px, py)) < 80)
                    return true;
            }
        return false;
    }

    // Compares points inside a page's target with the image pixels they
    // show, away from the quadrant edges.
    void expectShare(PrintPosterDialog& d, const QImage& page, int column, int row, int dpi, int w, int h,
                     double overlap)
    {
        kvl::_trect s, t;
        d.GetImgRect(column, row, &s, &t, overlap);
        int checked = 0;
        for (double u : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            for (double v : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const double sx = s.left + u * (s.right - s.left), sy = s.top + v * (s.bottom - s.top);
                if (std::abs(sx - w / 2) < 40 || std::abs(sy - h / 2) < 40) continue;
                const double px = t.left + u * (t.right - t.left), py = t.top + v * (t.bottom - t.top);
                EXPECT_TRUE(near(at(page, px, py, dpi), quadrant(int(sx), int(sy), w, h), 8))
                    << "page " << column << "," << row << " at " << u << "," << v;
                ++checked;
            }
        }
        EXPECT_GT(checked, 5);
    }

    // Prints, answering the notice of where the PDF file went (kept in
    // told); other boxes are left to the test. A fresh job finds no earlier
    // poster in the way.
    void print(PrintPosterDialog& d, bool fresh = true)
    {
        if (fresh) QFile::remove(pdfPath);
        told.clear();
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->text().startsWith(QLatin1String("Das Poster wurde"))) return;
            told << box->text();
            const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            if (!shots.isEmpty()) box->grab().save(shots + QStringLiteral("/poster-pdf-written.png"));
            box->accept();
        });
        answer.start(5);
        d.on_printAction_triggered();
    }

    QStringList told;

    QString pdftoppm;
    int renders = 0;
};

TEST_F(PosterPrinting, OnlyCheckedPagesInOrderEachWithItsShare)
{
    auto img = image8(3000, 2000, [](int x, int y) { return quadrant(x, y, 3000, 2000); });
    auto d = shown(img.get(), 3);
    grid(*d, 3, 2);
    selectOnly(*d, {{1, 0}, {2, 1}});
    EXPECT_EQ(d->selectedLabel->text(), QString("2 Seite(n) ausgewählt"));
    print(*d);
    const std::vector<QImage> printed = pages(40);
    ASSERT_EQ(printed.size(), 2u);
    expectShare(*d, printed[0], 1, 0, 40, 3000, 2000, 0.0);
    expectShare(*d, printed[1], 2, 1, 40, 3000, 2000, 0.0);
    // The left border stays white on a page without overfill.
    EXPECT_TRUE(near(at(printed[0], 60, 3000, 40), 0xFFFFFF, 0));

    // Row by row: the first row's page comes first even when it lies
    // further right.
    selectOnly(*d, {{0, 1}, {2, 0}});
    print(*d);
    const std::vector<QImage> rowWise = pages(40);
    ASSERT_EQ(rowWise.size(), 2u);
    expectShare(*d, rowWise[0], 2, 0, 40, 3000, 2000, 0.0);
    expectShare(*d, rowWise[1], 0, 1, 40, 3000, 2000, 0.0);
}

TEST_F(PosterPrinting, GlueStripsAndCutMarks)
{
    auto img = image8(3000, 2000, [](int, int) { return 0x4080C0u; });
    auto d = shown(img.get(), 3);
    grid(*d, 3, 2);
    print(*d);
    const int dpi = 100;
    const std::vector<QImage> printed = pages(dpi);
    ASSERT_EQ(printed.size(), 6u);
    const double mm = 600.0 / 25.4;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QImage& page = printed[size_t(row) * 3 + column];
            kvl::_trect s, t;
            d->GetImgRect(column, row, &s, &t, 0.0);
            const bool lastColumn = column == 2, lastRow = row == 1;
            const std::string where = std::to_string(column) + "," + std::to_string(row);
            // Strips of grey 176 in the margins right of and below the image.
            const QRgb right = at(page, (t.right + d->pageWidth) / 2.0, (t.top + t.bottom) / 2.0, dpi);
            const QRgb below = at(page, (t.left + t.right) / 2.0, (t.bottom + d->pageHeight) / 2.0, dpi);
            EXPECT_TRUE(near(right, lastColumn ? 0xFFFFFF : 0xB0B0B0, 0)) << where << " right " << std::hex << right;
            EXPECT_TRUE(near(below, lastRow ? 0xFFFFFF : 0xB0B0B0, 0)) << where << " below " << std::hex << below;
            EXPECT_TRUE(near(at(page, (t.left + t.right) / 2.0, (t.top + t.bottom) / 2.0, dpi), 0x4080C0, 8)) << where;

            // The eight marks, each looked for halfway between 2 and 10 mm
            // from its corner.
            const double x1 = t.left, y1 = t.top, x2 = t.right - 1, y2 = t.bottom - 1, m = 6 * mm;
            const bool marks[] = {darkNear(page, x1 - m, y1, dpi), darkNear(page, x1, y1 - m, dpi),
                                  darkNear(page, x2 + m, y1, dpi), darkNear(page, x2, y1 - m, dpi),
                                  darkNear(page, x1 - m, y2, dpi), darkNear(page, x1, y2 + m, dpi),
                                  darkNear(page, x2 + m, y2, dpi), darkNear(page, x2, y2 + m, dpi)};
            const bool expected[] = {true, true, true, lastColumn, lastRow, true, lastRow, lastColumn};
            int count = 0;
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(marks[i], expected[i]) << where << " mark " << i;
                count += marks[i];
            }
            if (lastColumn && lastRow) EXPECT_EQ(count, 8);
            if (column == 1 && row == 0) EXPECT_EQ(count, 4);
        }
    }
}

TEST_F(PosterPrinting, OverfillMovesTheSecondColumnLeft)
{
    auto img = image8(3000, 2000, [](int x, int y) { return quadrant(x, y, 3000, 2000); });
    const int dpi = 100;
    struct Case {
        double filler;
        bool imageInBorder;
    } cases[] = {{0.0, false}, {2.0, true}};
    for (const Case& c : cases) {
        auto d = shown(img.get(), 3);
        grid(*d, 3, 2);
        d->pageControl1->setCurrentIndex(1);
        d->fillEdit->setValue(c.filler);
        d->glueStripsBox->setChecked(false);
        d->cutMarkersBox->setChecked(false);
        selectOnly(*d, {{1, 0}, {0, 0}});
        print(*d);
        const std::vector<QImage> printed = pages(dpi);
        ASSERT_EQ(printed.size(), 2u);
        const kvl::_trect b = d->GetBorderRect();
        const double twoMillimetres = 2.0 * 600 / 25.4;
        kvl::_trect s, t;
        d->GetImgRect(1, 0, &s, &t, d->millimetresToPixels(c.filler));
        EXPECT_EQ(t.left, int(b.left - d->millimetresToPixels(c.filler))) << c.filler;
        // One millimetre left of the printable area, halfway down.
        const QRgb inBorder = at(printed[1], b.left - twoMillimetres / 2, 1500, dpi);
        EXPECT_EQ(!near(inBorder, 0xFFFFFF, 0), c.imageInBorder) << c.filler;
        // The first column's page never moves: its left border stays white.
        EXPECT_TRUE(near(at(printed[0], b.left - twoMillimetres / 2, 1500, dpi), 0xFFFFFF, 0)) << c.filler;
        expectShare(*d, printed[1], 1, 0, dpi, 3000, 2000, d->millimetresToPixels(c.filler));
    }
}

TEST_F(PosterPrinting, GradientShowsNoSeamBetweenBandsOrBlocks)
{
    // 2500 columns make three blocks (1024, 1024, 452); 2100 rows several
    // bands. Read back at the printer's own resolution around the first
    // block boundary, from the image's top to its bottom, so a gap or a
    // doubled line of a single device pixel shows.
    const int w = 2500, h = 2100;
    auto img = image8(w, h, [&](int x, int y) { return uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 | 0x40; });
    auto d = shown(img.get(), 1);
    d->glueStripsBox->setChecked(false);
    d->cutMarkersBox->setChecked(false);
    print(*d);
    kvl::_trect s, t;
    d->GetImgRect(0, 0, &s, &t, 0.0);
    const double fx = double(t.right + 1 - t.left) / w;
    const int seam = t.left + int(1024 * fx);
    ASSERT_GT(t.bottom - t.top, 3 * 384);
    const QRect window(seam - 60, t.top + 2, 120, t.bottom - t.top - 4);
    const std::vector<QImage> printed = pages(600, window);
    ASSERT_EQ(printed.size(), 1u);
    const QImage& strip = printed[0];
    ASSERT_EQ(strip.size(), window.size());
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 1; x < strip.width(); ++x) {
            const int step = qRed(strip.pixel(x, y)) - qRed(strip.pixel(x - 1, y));
            ASSERT_TRUE(step >= -6 && step <= 10) << "x " << window.x() + x << " y " << window.y() + y << " step " << step;
        }
    }
    for (int x = 0; x < strip.width(); x += 7) {
        for (int y = 1; y < strip.height(); ++y) {
            const int step = qGreen(strip.pixel(x, y)) - qGreen(strip.pixel(x, y - 1));
            ASSERT_TRUE(step >= -6 && step <= 10) << "x " << window.x() + x << " y " << window.y() + y << " step " << step;
        }
    }
}

TEST_F(PosterPrinting, SixteenBitImagesPrintTheirHighBytes)
{
    kvl::PanoImage img(400, 200, kvl::pxBGRA16);
    for (int y = 0; y < 200; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(img.rows[y]);
        for (int x = 0; x < 400; ++x) {
            row[4 * x + 0] = 0x12FF; // blue
            row[4 * x + 1] = 0x8001; // green
            row[4 * x + 2] = 0xC07F; // red
            row[4 * x + 3] = 0xFFFF;
        }
    }
    auto d = shown(&img, 1);
    print(*d);
    const std::vector<QImage> printed = pages(40);
    ASSERT_EQ(printed.size(), 1u);
    kvl::_trect s, t;
    d->GetImgRect(0, 0, &s, &t, 0.0);
    EXPECT_TRUE(near(at(printed[0], (t.left + t.right) / 2.0, (t.top + t.bottom) / 2.0, 40), 0xC08012, 3));
}

TEST_F(PosterPrinting, NothingSelectedIsToldAndNothingPrinted)
{
    auto img = image8(300, 200, [](int, int) { return 0x102030u; });
    auto d = shown(img.get(), 2);
    selectOnly(*d, {});
    QString caption, text;
    dialogtest::ModalDriver driver([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    print(*d);
    EXPECT_EQ(caption, QString("Hinweis"));
    EXPECT_EQ(text, QString("Es ist keine Seite zum Drucken ausgewählt!"));
    EXPECT_FALSE(QFileInfo::exists(pdfPath));
}

TEST_F(PosterPrinting, JobThatCannotStartIsAnError)
{
    // A file that cannot be written, and pixels printing cannot read.
    kvl::PanoImage floating(300, 200, kvl::pxBGRAFloat);
    auto img = image8(300, 200, [](int, int) { return 0x102030u; });
    struct Case {
        const char* what;
        kvl::PanoImage* image;
        QString file;
    } cases[] = {{"unwritable file", img.get(), dir.filePath(QStringLiteral("a-file/poster.pdf"))},
                 {"floating-point pixels", &floating, pdfPath}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder that cannot be made: a file has its name.
        QFile blocker(dir.filePath(QStringLiteral("a-file")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PrintPosterDialog::pdfFallbackFile = c.file;
        QFile::remove(pdfPath);
        auto d = shown(c.image, 2);
        QPrinter* before = d->printer;
        QString caption, text;
        dialogtest::ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            box->accept();
        });
        d->on_printAction_triggered();
        EXPECT_EQ(caption, QString("Fehler"));
        EXPECT_EQ(text, QString("Fehler beim Drucken"));
        // A failed job keeps its printer and leaves no file.
        EXPECT_EQ(d->printer, before);
        EXPECT_FALSE(QFileInfo::exists(pdfPath));
    }
}

// Without a printer the poster goes into a PDF file: on a fresh home folder
// without a documents folder the folder is made, and the user is told where
// the file went; a folder chosen for the file that does not exist is made too.
TEST_F(PosterPrinting, APdfOnAFreshHomeFolderIsWrittenAndItsPlaceTold)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const QString fresh = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(fresh));
    qputenv("HOME", QFile::encodeName(fresh));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fresh + QStringLiteral("/.config")));
    auto img = image8(300, 200, [](int, int) { return 0x102030u; });
    struct Case {
        QString fallback;
        QString written;
    } cases[] = {
        {QString(), fresh + QStringLiteral("/Documents/Panorama-Bild.pdf")},
        {dir.filePath(QStringLiteral("new/folder/poster.pdf")), dir.filePath(QStringLiteral("new/folder/poster.pdf"))},
    };
    for (const Case& c : cases) {
        PrintPosterDialog::pdfFallbackFile = c.fallback;
        PrintPosterDialog::qprinter_valid = false;
        auto d = shown(img.get(), 2);
        print(*d);
        EXPECT_TRUE(QFileInfo::exists(c.written)) << c.written.toStdString();
        EXPECT_EQ(told, QStringList{QStringLiteral("Das Poster wurde als PDF-Datei gespeichert:\n") + c.written});
    }
    qputenv("HOME", home);
    if (config.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", config);
}

// Without a printer every job goes to the same default file: an earlier
// poster there is kept and the job takes the next free name.
TEST_F(PosterPrinting, ALaterPdfKeepsTheEarlierPoster)
{
    auto img = image8(300, 200, [](int, int) { return 0x102030u; });
    auto d = shown(img.get(), 2);
    QFile earlier(pdfPath);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier poster");
    earlier.close();
    for (const char* next : {"poster-2.pdf", "poster-3.pdf"}) {
        print(*d, false);
        const QString written = dir.filePath(QString::fromLatin1(next));
        EXPECT_TRUE(QFileInfo::exists(written)) << next;
        EXPECT_EQ(told, QStringList{QStringLiteral("Das Poster wurde als PDF-Datei gespeichert:\n") + written});
    }
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("an earlier poster"));
    // The printer made anew after the job names the default file again.
    EXPECT_EQ(d->printer->outputFileName(), pdfPath);
}

// A job whose file stops taking bytes on the way is told as failed and
// leaves no cut-off PDF; the next job, on the same file, writes the whole
// poster (the failed printer had "printed" it into an empty file).
TEST_F(PosterPrinting, AJobThatFailsOnTheWayLeavesNoFileAndTheNextOnePrints)
{
    auto img = image8(600, 200, [](int, int) { return 0x102030u; });
    struct Case {
        const char* what;
        QString file;
        rlim_t sizeLimit; // RLIM_INFINITY: none
    } cases[] = {{"a file that stops growing", pdfPath, 2048}, {"a file that takes nothing", pdfPath, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = shown(img.get(), 2);
        const int columns = d->pageColumns;
        d->printer->setOutputFileName(c.file);
        QStringList boxes;
        dialogtest::ModalDriver driver([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) boxes << box->text();
            w->close();
        });
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = c.sizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QFile::remove(pdfPath);
        d->on_printAction_triggered();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Fehler beim Drucken")});
        EXPECT_FALSE(QFileInfo::exists(pdfPath));
        // The retry goes where the failed job was to go, on the same pages.
        EXPECT_EQ(d->printer->outputFileName(), c.file);
        EXPECT_EQ(d->pageColumns, columns);

        d->printer->setOutputFileName(pdfPath);
        print(*d);
        EXPECT_EQ(pages(20).size(), 2u);
    }
}

TEST_F(PosterPrinting, PrinterIsMadeAnewAfterAJob)
{
    auto img = image8(300, 200, [](int, int) { return 0x102030u; });
    auto d = shown(img.get(), 2);
    d->printer->setCopyCount(3);
    print(*d);
    EXPECT_EQ(pages(20).size(), 2u);
    EXPECT_EQ(d->printer->copyCount(), 1);
    EXPECT_EQ(d->printer->outputFileName(), pdfPath);
    EXPECT_EQ(d->pageWidth, d->printer->width());
    EXPECT_EQ(d->pageColumns, 2);
}

} // namespace
