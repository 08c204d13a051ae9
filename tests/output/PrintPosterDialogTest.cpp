// The poster dialog: its form and tool bar, the section "Print" of the
// settings file, the page layout arithmetic on the PDF printer (600 dpi,
// A4: 4960 pixels over 210 mm), a page without size, and the preview's
// geometry, zoom and fit.
#include "PosterFixture.h"

#include "core/Rect.h"
#include "dialogs/ScrollCanvasWidget.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

using postertest::PosterFixture;

// Each test starts from one 3000 x 1500 picture. Its 2:1 shape matters: the expected poster
// heights below are half the widths, so another size here would break those tables.
class PosterDialog : public PosterFixture {
protected:
    void SetUp() override
    {
        PosterFixture::SetUp();
        // Every quarter of the picture has its own colour, given by quadrant(). The preview test
        // calls the same function with the same size to learn which colour a sampled point must
        // have.
        image = image8(3000, 1500, [](int x, int y) { return quadrant(x, y, 3000, 1500); });
    }
    std::unique_ptr<kvl::PanoImage> image;
};

// Looks up the button the tool bar made for an action. The result is null when there is no tool
// bar or when the action's widget is no QToolButton, so the caller has to check it before use.
QToolButton* toolButton(PrintPosterDialog& d, QAction* action)
{
    auto* bar = d.toolbarWindow->findChild<QToolBar*>();
    return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
}

TEST_F(PosterDialog, FormAndToolBar)
{
    // Two pages are asked for. At that width the 2:1 image is about one page width high, which is
    // less than an upright A4 page, so one row is enough and the label further down reads 2 x 1.
    auto d = shown(image.get(), 2);
    EXPECT_EQ(d->windowTitle(), QString("Druckvorschau"));
    EXPECT_GE(d->minimumWidth(), 680);
    EXPECT_GE(d->minimumHeight(), 480);
    EXPECT_EQ(d->pageControl1->tabText(0), QString("Bild"));
    EXPECT_EQ(d->pageControl1->tabText(1), QString("Einstellungen"));
    EXPECT_EQ(d->pageControl1->currentIndex(), 0);
    EXPECT_EQ(d->positionBox->count(), 9);
    EXPECT_EQ(d->positionBox->itemText(4), QString("Zentriert"));
    EXPECT_EQ(d->positionBox->itemText(8), QString("Rechts-unten"));
    EXPECT_EQ(d->unitBox->itemText(1), QString("Zoll"));
    EXPECT_EQ(d->fillEdit->maximum(), 2.0);
    EXPECT_EQ(d->widthEdit->maximum(), 19999.0);

    struct Button {
        QAction* action;
        const char* text; // shown under the icon; empty for the icon-only ones
    } buttons[] = {{d->printAction, "Drucken"},      {d->printerSetupAction, "Einrichten..."},
                   {d->cancelAction, "Schließen"},   {d->pageSizeAction, ""},
                   {d->zoomInAction, ""},            {d->zoomOutAction, ""}};
    for (const Button& b : buttons) {
        QToolButton* button = toolButton(*d, b.action);
        // An ASSERT rather than an EXPECT, because the next line follows the pointer. The text
        // after it tells which entry of the table failed.
        ASSERT_NE(button, nullptr) << b.text;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
        EXPECT_FALSE(b.action->icon().isNull()) << b.action->objectName().toStdString();
    }
    EXPECT_EQ(d->zoomInAction->toolTip(), QString("Ansicht vergrößern"));
    EXPECT_EQ(d->pagesLabel->text(), QString("Seitenzahl: 2 x 1 Seiten"));
    EXPECT_EQ(d->selectedLabel->text(), QString("2 Seite(n) ausgewählt"));
}

TEST_F(PosterDialog, ContextMenuSelectsAndDeselectsAllPages)
{
    auto d = shown(image.get(), 2);
    ASSERT_EQ(d->pageChecks.size(), 2u);
    // One page is switched off first, so that "select all" has something to change. With both
    // pages still on, the label would read 2 even if the menu did nothing.
    d->pageChecks[0]->setChecked(false);
    EXPECT_EQ(d->selectedLabel->text(), QString("1 Seite(n) ausgewählt"));

    // The order of the steps counts: the first goes from 1 selected page to 2, the second from 2
    // to 0, so both have a visible effect.
    struct Step {
        const char* action;
        const char* label;
    } steps[] = {{"selectAllPagesAction", "2 Seite(n) ausgewählt"}, {"deselectPagesAction", "0 Seite(n) ausgewählt"}};
    for (const Step& step : steps) {
        bool opened = false;
        // The timer has to be set before the click is sent. The menu runs inside sendEvent, and
        // this lambda is what operates it while the test itself is held up there.
        QTimer::singleShot(50, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // An ASSERT in a lambda leaves only the lambda. The flag then stays false, and the
            // check after sendEvent reports that no menu came up.
            ASSERT_NE(menu, nullptr);
            opened = true;
            ASSERT_EQ(menu->actions().size(), 2);
            for (QAction* a : menu->actions())
                if (a->objectName() == step.action) a->trigger();
            // Triggering an action from code does not close a menu. Without this call the menu
            // would stay open and sendEvent would not return.
            menu->close();
        });
        // A right click on the preview, as the desktop delivers it.
        QWidget* viewport = d->previewArea->viewport();
        // The event needs the same point twice: in the viewport's own coordinates and on the
        // screen, where a menu is placed.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 40), viewport->mapToGlobal(QPoint(40, 40)));
        QApplication::sendEvent(viewport, &click);
        EXPECT_TRUE(opened) << step.action;
        EXPECT_EQ(d->selectedLabel->text(), QString::fromUtf8(step.label)) << step.action;
    }
}

// --- settings ---

TEST_F(PosterDialog, SettingsAreReadCorrectedAndWrittenBack)
{
    // One row is a settings file as found and the values the dialog must make of it. Keys that are
    // left out of the stored map take their defaults, for example 8.0 for a border.
    struct Case {
        const char* what;
        QVariantMap stored;
        int unit;
        double left, top, filler;
        bool topIsThird; // the top border ends at a third of the page at the first show
    } cases[] = {
        {"defaults", {}, 0, 8.0, 8.0, 0.0, false},
        {"unknown unit, negative border", {{"BorderUnit", 5}, {"BorderLeft", -3}}, 0, 0.0, 8.0, 0.0, false},
        {"inches above 40", {{"BorderUnit", 1}, {"BorderTop", 55}, {"BorderLeft", 0.5}}, 1, 0.5, 40.0, 0.0, true},
        {"filler above 2", {{"Filler", 3.5}}, 0, 8.0, 8.0, 2.0, false},
        {"filler below 0", {{"Filler", -1}}, 0, 8.0, 8.0, 0.0, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a file. Otherwise keys written back by the case before would
        // still be there, and "defaults" would not be the only row affected by order.
        QFile::remove(settingsPath());
        {
            // The block ends the life of this QSettings before the dialog is built. Its destructor
            // writes pending values to disk, so the dialog finds a complete file.
            QSettings ini(settingsPath(), QSettings::IniFormat);
            ini.beginGroup("Print");
            for (auto it = c.stored.begin(); it != c.stored.end(); ++it) ini.setValue(it.key(), it.value());
        }
        {
            // Built directly and, but for one case, not shown: the values must be read and
            // corrected in the constructor. The block destroys the dialog before the file is read
            // again below.
            PrintPosterDialog d(nullptr, image.get(), 2, nullptr, nullptr, 0);
            // A unit other than the two known ones falls back to 0, as with the stored 5. A
            // negative border becomes 0, and the filler is held between 0 and 2.
            EXPECT_EQ(d.borderUnit, c.unit) << c.what;
            EXPECT_DOUBLE_EQ(d.borderLeft, c.left) << c.what;
            EXPECT_DOUBLE_EQ(d.borderTop, c.top) << c.what;
            EXPECT_DOUBLE_EQ(d.filler, c.filler) << c.what;
            EXPECT_EQ(d.fillEdit->value(), c.filler) << c.what;
            // Two limits apply one after the other. Construction brings 55 inches down to 40; the
            // first show knows the page and lowers the border further, to about 3.9 inches.
            if (c.topIsThird) {
                d.setWindowModality(Qt::NonModal);
                d.show();
                QApplication::processEvents();
                // A third of 7015 pixels, in inches at two decimals.
                EXPECT_NEAR(d.borderTop, 2338.0 / 600.0, 0.006) << c.what;
                // 2338 pixels at 600 dpi are 3.897 inches, which the edit shows as 3.90.
                EXPECT_NEAR(d.topBorderEdit->value(), 3.9, 0.01) << c.what;
                d.close();
            }
        }
        // Closed without a change: the values come back as read, corrected.
        QSettings ini(settingsPath(), QSettings::IniFormat);
        ini.beginGroup("Print");
        // The corrected number is what must be stored, not the one found: a file with unit 5 comes
        // back with unit 0.
        EXPECT_EQ(ini.value("BorderUnit").toInt(), c.unit) << c.what;
        EXPECT_DOUBLE_EQ(ini.value("BorderLeft").toDouble(), c.left) << c.what;
        EXPECT_DOUBLE_EQ(ini.value("Filler").toDouble(), c.filler) << c.what;
        // These keys must exist even where the case stored none of them, so one run of the dialog
        // completes a partial file.
        for (const char* key : {"BorderTop", "BorderRight", "BorderBottom"})
            EXPECT_TRUE(ini.contains(key)) << c.what << " " << key;
        // Left out for the case that was shown, since the page limit has replaced the 40.0 of the
        // table by then.
        if (!c.topIsThird) EXPECT_DOUBLE_EQ(ini.value("BorderTop").toDouble(), c.top) << c.what;
    }
}

// --- layout on the PDF printer ---

TEST_F(PosterDialog, PdfPrinterIsA4At600Dpi)
{
    auto d = shown(image.get(), 2);
    EXPECT_EQ(d->printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(d->printer->resolution(), 600);
    EXPECT_EQ(d->printer->widthMM(), 210);
    EXPECT_EQ(d->printer->heightMM(), 297);
    EXPECT_EQ(d->pageWidth, d->printer->width());
    // 210 mm at 600 dpi are 210 / 25.4 * 600 = 4960.6 pixels. The tolerance of 3 leaves room for
    // the rounding of the paper size.
    EXPECT_NEAR(d->pageWidth, 4960, 3);
    EXPECT_EQ(d->printer->outputFileName(), pdfPath);
    EXPECT_TRUE(PrintPosterDialog::printerAvailable());
}

TEST_F(PosterDialog, SizeEditsConvertTheirUnit)
{
    // Worked on a page of 4960 pixels over 210 mm, with the fraction dropped: 20 mm give 472.4, so
    // 472; 20 inches are 508 mm and give 11998.5, so 11998; 1 mm gives 23.6, so 23. A width of 0
    // is raised to 8 pixels.
    struct Case {
        int unit;
        double value;
        int posterWidth;
    } cases[] = {{0, 20.0, 472}, {1, 20.0, 11998}, {0, 1.0, 23}, {0, 0.0, 8}};
    for (const Case& c : cases) {
        auto d = shown(image.get(), 2);
        usePrinter(*d, exactA4());
        d->unitBox->setCurrentIndex(c.unit);
        // A spin box reports only a change of its value. Going through value + 1 makes sure that
        // the second call is a change, even if the edit already showed the wanted number.
        d->widthEdit->setValue(c.value + 1.0);
        d->widthEdit->setValue(c.value);
        const PosterLayout& p = *d->posterLayout;
        EXPECT_EQ(p.posterRight - p.posterLeft, c.posterWidth) << c.unit << " " << c.value;
        // The height follows at the image's 2:1, at least 8 pixels.
        EXPECT_EQ(p.posterBottom - p.posterTop, std::max(c.posterWidth / 2, 8)) << c.unit << " " << c.value;
    }
}

TEST_F(PosterDialog, PosterSidesNeverFallBelowEight)
{
    // Widths typed in millimetres (rounded up to the edit's two decimals);
    // the image is 2:1, so the height is half the width, but at least 8.
    struct Case {
        // Half of 10 is 5, which is raised to 8. Half of 16 is exactly 8, and from 18 on the
        // height simply follows the width.
        int width, height;
    } cases[] = {{10, 8}, {16, 8}, {18, 9}, {30, 15}};
    for (const Case& c : cases) {
        auto d = shown(image.get(), 2);
        usePrinter(*d, exactA4());
        // Rounding up matters because the dialog drops fractions. Width 10 is 0.4234 mm: typed as
        // 0.43 it gives 10.16 and so 10 pixels, while 0.42 would give 9.92 and so 9.
        d->widthEdit->setValue(std::ceil(c.width * 210.0 / 4960.0 * 100.0) / 100.0);
        const PosterLayout& p = *d->posterLayout;
        EXPECT_EQ(p.posterRight - p.posterLeft, c.width);
        EXPECT_EQ(p.posterBottom - p.posterTop, c.height) << c.width;
        // The other edit shows the new height, in the same unit.
        EXPECT_NEAR(d->heightEdit->value(), (c.height + 1) * 297.0 / 7016, 0.006) << c.width;
    }
}

TEST_F(PosterDialog, SmallerStepsAndStops)
{
    struct Case {
        // The results fit a step of a tenth to the nearest pixel: 12 gives 10.8, so 11, and 8
        // gives 7.2, so 7. At 7 the next step would be 6.3, but the poster no longer shrinks.
        int width, after;
    } cases[] = {{12, 11}, {8, 7}, {7, 7}, {100, 90}};
    for (const Case& c : cases) {
        auto d = shown(image.get(), 2);
        PosterLayout& p = *d->posterLayout;
        // The edges are written straight into the layout, past the edits. Typed widths end at 8
        // pixels, so a starting width of 7 could not be reached through them.
        p.posterLeft = p.posterTop = 0;
        p.posterRight = c.width;
        p.posterBottom = c.width / 2;
        d->on_smaller10Button_clicked();
        EXPECT_EQ(p.posterRight - p.posterLeft, c.after) << c.width;
    }
}

TEST_F(PosterDialog, BordersAreLimitedAndChangeUnit)
{
    auto d = shown(image.get(), 2);
    usePrinter(*d, exactA4());
    d->pageControl1->setCurrentIndex(1);
    // A border may take at most about a third of the page. A third of 4960 pixels is 1653, which
    // is 69.99 mm at two decimals, and both the field and the edit must show that instead of 200.
    d->leftBorderEdit->setValue(200.0);
    EXPECT_DOUBLE_EQ(d->borderLeft, 69.99);
    EXPECT_DOUBLE_EQ(d->leftBorderEdit->value(), 69.99);
    // Back to 8.0, so that all four borders are equal when the unit changes and one expected
    // number serves for the whole loop.
    d->leftBorderEdit->setValue(8.0);

    // The change converts the numbers and keeps two decimals: 8 / 25.4 = 0.315 becomes 0.31.
    d->borderUnitBox->setCurrentIndex(1);
    EXPECT_EQ(d->borderUnit, 1);
    for (QDoubleSpinBox* edit : {d->leftBorderEdit, d->rightBorderEdit, d->topBorderEdit, d->bottomBorderEdit}) {
        EXPECT_DOUBLE_EQ(edit->value(), 0.31) << edit->objectName().toStdString();
        EXPECT_EQ(edit->maximum(), 40.0);
    }
    EXPECT_DOUBLE_EQ(d->borderRight, 0.31);
    // The way back starts from the rounded 0.31, not from the former 8.0: 0.31 * 25.4 = 7.874,
    // shown as 7.87. Switching the unit there and back therefore does not restore the old border.
    d->borderUnitBox->setCurrentIndex(0);
    for (QDoubleSpinBox* edit : {d->leftBorderEdit, d->rightBorderEdit, d->topBorderEdit, d->bottomBorderEdit})
        EXPECT_DOUBLE_EQ(edit->value(), 7.87) << edit->objectName().toStdString();
    EXPECT_DOUBLE_EQ(d->borderBottom, 7.87);
}

TEST_F(PosterDialog, ColumnsRowsAndPlacement)
{
    auto d = shown(image.get(), 2);
    usePrinter(*d, exactA4());
    const kvl::_trect b = d->GetBorderRect();
    const int pw = b.right - b.left;
    const int ph = b.bottom - b.top;
    // 8 mm are 188.95 pixels; the fraction is dropped, so the printable area starts at 188.
    EXPECT_EQ(b.left, int(8.0 * 4960 / 210));
    PosterLayout& p = *d->posterLayout;

    // The limits of a page: exactly two printable widths fit on two columns, one pixel more needs
    // a third, and a poster of one pixel still takes a page.
    struct Grid {
        int width, height, columns, rows;
    } grids[] = {{2 * pw, ph, 2, 1}, {2 * pw + 1, ph, 3, 1}, {pw, ph + 1, 1, 2}, {1, 1, 1, 1}};
    for (const Grid& g : grids) {
        p.posterLeft = p.posterTop = 0;
        p.posterRight = g.width;
        p.posterBottom = g.height;
        d->UpdatePageCount();
        EXPECT_EQ(d->pageColumns, g.columns) << g.width;
        EXPECT_EQ(d->pageRows, g.rows) << g.height;
        // One box for each page. The count must hold before the loop, because with an empty list
        // the checks inside would pass unseen.
        ASSERT_EQ(d->pageChecks.size(), size_t(g.columns * g.rows));
        for (QCheckBox* box : d->pageChecks) {
            EXPECT_TRUE(box->isChecked());
            EXPECT_EQ(box->toolTip(), QString("Diese Seite drucken"));
        }
    }

    // One column and one row, with 5 pixels to spare across and 7 down.
    struct Place {
        // The positions run down each column before going to the next, from left to right. The
        // middle is the spare room halved without fraction (5 / 2 = 2, 7 / 2 = 3); the far side
        // leaves one pixel (4 and 6). Position 9 lies outside the nine entries and centres the
        // poster.
        int position, left, top;
    } places[] = {{0, 0, 0}, {1, 0, 3}, {2, 0, 6}, {3, 2, 0}, {4, 2, 3},
                  {5, 2, 6}, {6, 4, 0}, {7, 4, 3}, {8, 4, 6}, {9, 2, 3}};
    p.posterLeft = p.posterTop = 0;
    p.posterRight = pw - 5;
    p.posterBottom = ph - 7;
    d->UpdatePageCount();
    for (const Place& place : places) {
        d->PositionPosterImg(place.position);
        EXPECT_EQ(p.posterLeft, place.left) << place.position;
        EXPECT_EQ(p.posterTop, place.top) << place.position;
        // Placing moves the poster without resizing it, so both edges of a side have to shift by
        // the same amount.
        EXPECT_EQ(p.posterRight - p.posterLeft, pw - 5);
        EXPECT_EQ(p.posterBottom - p.posterTop, ph - 7);
    }

    // A changed grid brings all pages back selected.
    d->pageChecks[0]->setChecked(false);
    // The left edge still stands at 2 from the last placement, so the poster is 3 * pw - 2 wide.
    // That needs three columns, and the page switched off above must count as selected again.
    p.posterRight = 3 * pw;
    d->UpdatePageCount();
    EXPECT_EQ(d->selectedLabel->text(), QString("3 Seite(n) ausgewählt"));
}

TEST_F(PosterDialog, HugePosterShrinksToAHundredPagesASide)
{
    auto d = shown(image.get(), 2);
    usePrinter(*d, exactA4());
    d->unitBox->setCurrentIndex(1);
    d->widthEdit->setValue(19999.0); // 508 metres
    // The width meets the limit first, since a 2:1 poster on upright pages needs far more columns
    // than rows. The rows are therefore only checked against their upper bound.
    EXPECT_EQ(d->pageColumns, 100);
    EXPECT_LE(d->pageRows, 100);
    EXPECT_EQ(d->pageChecks.size(), size_t(d->pageColumns * d->pageRows));
    const PosterLayout& p = *d->posterLayout;
    // Both sides must shrink by the same factor, or the picture would be distorted.
    EXPECT_NEAR(double(p.posterRight - p.posterLeft) / (p.posterBottom - p.posterTop), 2.0, 0.01);
    // The edits show the poster that will print, not the size typed.
    EXPECT_NEAR(d->widthEdit->value(), (p.posterRight - p.posterLeft + 1) / 4960.0 * 210.0 / 25.4, 0.006);
    // From pixels to inches by way of millimetres: the share of the page's 7016 pixels times 297
    // mm, divided by 25.4. The tolerance covers the edit's two decimals.
    EXPECT_NEAR(d->heightEdit->value(), (p.posterBottom - p.posterTop + 1) / 7016.0 * 297.0 / 25.4, 0.006);
}

TEST_F(PosterDialog, FirstPosterIsAsWideAsAskedUnlessThatNeedsTwoRows)
{
    struct Case {
        // The tall image at one page width would be three page widths high, more than a page. It
        // is therefore fitted to the height of one page, and a request for two columns ends with
        // one.
        int imageWidth, imageHeight, columns;
        int expectColumns, expectRows;
        bool fullHeight;
    } cases[] = {{3000, 1500, 2, 2, 1, false}, {3000, 1500, 1, 1, 1, false}, {1000, 3000, 2, 1, 1, true},
                 {1000, 3000, 1, 1, 1, true}};
    for (const Case& c : cases) {
        // Declared before the dialog, which receives only the pointer. Locals are destroyed in
        // reverse order, so the image outlives the dialog.
        auto img = image8(c.imageWidth, c.imageHeight, [](int, int) { return 0x808080u; });
        auto d = shown(img.get(), c.columns);
        EXPECT_EQ(d->pageColumns, c.expectColumns) << c.imageWidth << " " << c.columns;
        EXPECT_EQ(d->pageRows, c.expectRows) << c.imageWidth << " " << c.columns;
        const kvl::_trect b = d->GetBorderRect();
        const PosterLayout& p = *d->posterLayout;
        if (c.fullHeight)
            EXPECT_EQ(p.posterBottom - p.posterTop, b.bottom - b.top);
        else
            EXPECT_EQ(p.posterRight - p.posterLeft, (b.right - b.left) * c.columns);
    }
}

TEST_F(PosterDialog, PageRectanglesTileTheImage)
{
    auto wide = image8(3000, 1000, [](int, int) { return 0x808080u; });
    auto d = shown(wide.get(), 3);
    ASSERT_EQ(d->pageColumns, 3);
    const kvl::_trect b = d->GetBorderRect();
    for (double overlap : {0.0, 47.0}) {
        // The first image column that no page has shown so far. It links one page to the next, so
        // that a gap or a doubled strip shows up.
        int nextLeft = 0;
        for (int column = 0; column < d->pageColumns; ++column) {
            kvl::_trect s, t;
            // s is the part of the image in image pixels, t the place on the page in printer
            // pixels.
            d->GetImgRect(column, 0, &s, &t, overlap);
            if (column == 0) {
                // The first page has no neighbour on its left, so the overfill leaves it alone: it
                // starts at the poster's own offset inside the border, with image column 0.
                EXPECT_EQ(t.left, d->posterLayout->posterLeft + b.left);
                EXPECT_EQ(s.left, 0);
            } else {
                // The overfill reaches left into the border and shows as much
                // more of the image.
                EXPECT_EQ(t.left, b.left - int(overlap));
                // Image pixels for each printed pixel, about 0.22 here. An overfill of 47 printed
                // pixels thus reaches about 10 image pixels back into the page before.
                const double fx = 3000.0 / (d->posterLayout->posterRight - d->posterLayout->posterLeft);
                EXPECT_NEAR(s.left, nextLeft - overlap * fx, 2.0) << column;
            }
            EXPECT_EQ(t.top, d->posterLayout->posterTop + b.top);
            EXPECT_GE(s.right, s.left);
            // The right edge belongs to the part shown, hence the + 1. After the last page this
            // must come to 3000, which means that column 2999 was printed.
            nextLeft = s.right + 1;
        }
        EXPECT_EQ(nextLeft, 3000);
    }
}

TEST_F(PosterDialog, PageWithoutSizeNeitherCrashesNorPrints)
{
    auto d = shown(image.get(), 2);
    // A printer with a page of 0 x 0: none at all.
    usePrinter(*d, new postertest::MetricPrinter(0, 0, 0, 0));
    EXPECT_EQ(d->pageWidth, 0);
    // The calls from here to renderCanvas have no expectation of their own. What is tested is that
    // they return although the page width is 0.
    d->PositionPosterImg(4);
    kvl::_trect s, t;
    d->GetImgRect(1, 0, &s, &t, 10.0);
    d->on_pageSizeAction_triggered();
    d->on_bigger10Button_clicked();
    d->on_pageWidthButton_clicked();
    d->widthEdit->setValue(12.0);
    QImage canvas(d->previewArea->viewport()->size(), QImage::Format_RGB32);
    d->renderCanvas(&canvas, canvas.rect());
    // No page, no sheet content: the preview shows only sheets and grey.
    const QRgb red = 0xFF0000;
    for (int y = 0; y < canvas.height(); y += 3)
        for (int x = 0; x < canvas.width(); x += 3) ASSERT_NE(canvas.pixel(x, y) & 0xFFFFFF, red);
    // All pages are selected before printing, so an empty selection cannot be the reason that no
    // file appears.
    d->on_selectAllPagesAction_triggered();
    d->on_printAction_triggered();
    EXPECT_FALSE(QFileInfo::exists(pdfPath));
}

TEST_F(PosterDialog, CancelledPrinterSetupChangesNothing)
{
    auto d = shown(image.get(), 2);
    const int width = d->pageWidth, columns = d->pageColumns;
    QPrinter* printer = d->printer;
    bool opened = false;
    // Installed before the action is triggered, because the setup dialog is modal and the call
    // returns only after the dialog has been dismissed.
    dialogtest::ModalDriver driver([&](QWidget* w) {
        opened = true;
        qobject_cast<QDialog*>(w)->reject();
    }, d.get());
    d->on_printerSetupAction_triggered();
    EXPECT_TRUE(opened);
    // The pointer is compared, so the dialog must keep the very same printer object and not just
    // one with equal settings.
    EXPECT_EQ(d->printer, printer);
    EXPECT_EQ(d->pageWidth, width);
    EXPECT_EQ(d->pageColumns, columns);
}

// --- preview ---

class PosterPreview : public PosterDialog {
protected:
    // The x of every sheet's left edge on the canvas row y.
    static std::vector<int> sheetEdges(const QImage& canvas, int y)
    {
        std::vector<int> edges;
        // Starts at 1 because each step looks at the pixel before. Only grey followed by black
        // counts, the step from the background onto a sheet's outline; the way back from black to
        // grey on the right side does not.
        for (int x = 1; x < canvas.width(); ++x)
            if ((canvas.pixel(x - 1, y) & 0xFFFFFF) == 0x808080 && (canvas.pixel(x, y) & 0xFFFFFF) == 0x000000)
                edges.push_back(x);
        return edges;
    }
};

TEST_F(PosterPreview, SheetsSitNinePixelsApartWithTheirCheckBoxes)
{
    auto d = shown(image.get(), 2);
    ASSERT_EQ(d->pageColumns, 2);
    ASSERT_EQ(d->pageRows, 1);
    QImage canvas(d->previewArea->viewport()->size(), QImage::Format_RGB32);
    d->renderCanvas(&canvas, canvas.rect());
    const int W = d->viewPageWidth;
    // The outline starts one pixel before the corner at 4.
    const std::vector<int> edges = sheetEdges(canvas, d->viewOriginY + 1);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0], 3);
    // From one left edge to the next is a sheet's width plus the gap of 9, whatever the zoom makes
    // of the width.
    EXPECT_EQ(edges[1] - edges[0], W + 9);
    EXPECT_EQ(d->pageChecks[1]->pos(), QPoint(4 + W + 9 + 2, 4 + 2));
    EXPECT_EQ(d->pageChecks[0]->pos(), QPoint(6, 6));
    // The image shows on the sheet: the top left quadrant is red.
    const kvl::_trect b = d->GetBorderRect();
    // Printer pixels for each view pixel. Positions on the page are divided by it and then moved
    // by the sheet's corner at 4; the extra 5 pixels step off the edge of the picture.
    const double sx = double(d->pageWidth) / W;
    const int ix = 4 + int((d->posterLayout->posterLeft + b.left) / sx) + 5;
    const int iy = 4 + int((d->posterLayout->posterTop + b.top) / sx) + 5;
    EXPECT_EQ(canvas.pixel(ix, iy) & 0xFFFFFF, 0xFF0000u);

    // Each sheet shows its own share of the image: points across each page's
    // target carry the colour of the image point they stand for.
    for (int column = 0; column < 2; ++column) {
        kvl::_trect s, t;
        d->GetImgRect(column, 0, &s, &t, 0.0);
        const int x0 = 4 + column * (W + 9);
        for (double u : {0.1, 0.3, 0.7, 0.9}) {
            for (double v : {0.1, 0.3, 0.7, 0.9}) {
                const double sx0 = s.left + u * (s.right - s.left), sy0 = s.top + v * (s.bottom - s.top);
                // Near the middle lines of the image, at 1500 and 750, a rounded view position can
                // fall on the neighbouring colour, so points closer than 60 image pixels are not
                // compared.
                if (std::abs(sx0 - 1500) < 60 || std::abs(sy0 - 750) < 60) continue;
                const int vx = x0 + int((t.left + u * (t.right - t.left)) / sx);
                const int vy = 4 + int((t.top + v * (t.bottom - t.top)) / sx);
                EXPECT_EQ(canvas.pixel(vx, vy) & 0xFFFFFF, quadrant(int(sx0), int(sy0), 3000, 1500))
                    << "page " << column << " at " << u << "," << v;
            }
        }
    }
}

TEST_F(PosterPreview, SamplesBothPixelTypesAndLeavesOutsideWhite)
{
    // 8-bit pixels keep their three bytes, 16-bit ones give their high bytes.
    kvl::PanoImage wide(300, 150, kvl::pxBGRA16);
    for (int y = 0; y < 150; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(wide.rows[y]);
        for (int x = 0; x < 300; ++x) {
            // The low bytes tell cutting from rounding: 0x12FF must show as 0x12, where rounding
            // would give 0x13. Together the high bytes make the colour 0xC08012 that the 8-bit
            // image has.
            row[4 * x + 0] = 0x12FF;
            row[4 * x + 1] = 0x8001;
            row[4 * x + 2] = 0xC07F;
            row[4 * x + 3] = 0xFFFF;
        }
    }
    auto narrow = image8(300, 150, [](int, int) { return 0xC08012u; });
    for (kvl::PanoImage* img : {&wide, narrow.get()}) {
        auto d = shown(img, 1);
        QImage canvas(d->previewArea->viewport()->size(), QImage::Format_RGB32);
        // Starts black, so that white below the poster can only come from the drawing itself.
        canvas.fill(0);
        d->renderCanvas(&canvas, canvas.rect());
        kvl::_trect s, t;
        d->GetImgRect(0, 0, &s, &t, 0.0);
        const double sx = double(d->pageWidth) / d->viewPageWidth;
        const int cx = 4 + int((t.left + t.right) / 2 / sx), cy = 4 + int((t.top + t.bottom) / 2 / sx);
        EXPECT_EQ(canvas.pixel(cx, cy) & 0xFFFFFF, 0xC08012u) << img->pixelType;
        // Below the poster the sheet stays white.
        EXPECT_EQ(canvas.pixel(cx, 4 + int(t.bottom / sx) + 4) & 0xFFFFFF, 0xFFFFFFu) << img->pixelType;
    }
}

TEST_F(PosterPreview, ZoomStepsAndFit)
{
    auto d = shown(image.get(), 2);
    struct Step {
        // Each step doubles or halves the zoom, within 12 and 600: 300 goes to 600 and stays
        // there, and 20 stops at 12 instead of 10.
        int from;
        bool in;
        int to;
    } steps[] = {{300, true, 600}, {600, true, 600}, {12, true, 24}, {20, false, 12}, {24, false, 12}, {100, false, 50}};
    for (const Step& s : steps) {
        d->zoomPercent = s.from;
        s.in ? d->on_zoomInAction_triggered() : d->on_zoomOutAction_triggered();
        EXPECT_EQ(d->zoomPercent, s.to) << s.from << (s.in ? " in" : " out");
    }

    // Fit along the grid's longer side in the view.
    struct Fit {
        // 100 divided by the larger count, without fraction: three columns give 33, four give 25.
        // Nine rows would give 11, which is raised to the lowest zoom of 12.
        int columns, rows, zoom;
    } fits[] = {{3, 1, 33}, {1, 9, 12}, {4, 1, 25}, {1, 1, 100}};
    for (const Fit& f : fits) {
        d->pageColumns = f.columns;
        d->pageRows = f.rows;
        d->on_pageSizeAction_triggered();
        EXPECT_EQ(d->zoomPercent, f.zoom) << f.columns << " x " << f.rows;
    }
}

TEST_F(PosterPreview, ResizeScrollsBackToTheTopLeft)
{
    auto d = shown(image.get(), 2);
    // From 200 the zoom goes to 400, which makes the sheets larger than the window and gives the
    // bars something to scroll.
    d->zoomPercent = 200;
    d->on_zoomInAction_triggered();
    QScrollBar* h = d->previewArea->horizontalScrollBar();
    QScrollBar* v = d->previewArea->verticalScrollBar();
    // Without room to scroll the values would be 0 from the start, and the test would pass without
    // showing anything.
    ASSERT_GT(h->maximum(), 0);
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 2);
    d->resize(d->width() + 40, d->height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
}

} // namespace
