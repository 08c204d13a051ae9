// The mask editor offscreen: the brush's stencils, stamps and lines, the
// canvas's overlay, partial repaints and scroll bars, and the dialog driven
// with QTest: the opening state, zoom and brush size, painting and the size
// drag with the mouse, shared copies, switching images, paste, delete and
// the photo's own gaps, Cancel and OK.
#include "dialogs/MaskDialog.h"

#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/PanoImage.h"
#include "dialogs/MaskRenderer.h"
#include "dialogs/PaintCanvas.h"
#include "dialogs/ScrollCanvasWidget.h"
#include "dialogs/DialogDriver.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "project/PanoramaDocumentSupport.h"
#include "ui_MaskDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace kvl;

namespace {

// Alpha carries the mask: 0 means a pixel with data, 0xFF a masked one, so the new image starts
// unmasked. The caller owns it, and the tests either wrap it in a unique_ptr or hand it to an
// InputImage.
PanoImage* greyImage(int w, int h, uint8_t grey = 0x80)
{
    auto* p = new PanoImage(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y) {
        uint8_t* r = p->line(y);
        for (int x = 0; x < w; ++x) r[4 * x] = r[4 * x + 1] = r[4 * x + 2] = grey, r[4 * x + 3] = 0;
    }
    return p;
}

uint8_t alphaAt(const PanoImage* p, int x, int y) { return p->line(y)[4 * x + 3]; }

// Counts exact 0xFF alphas. A photo's own gap has the same value in an edit copy and is counted
// too, so an expected number that equals the painted area also proves that there are no strays.
int maskedCount(const PanoImage* p)
{
    int n = 0;
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) n += alphaAt(p, x, y) == 0xFF;
    return n;
}

// A project of photos of the given sizes (full image and working image alike).
struct Project {
    PanoramaProject project;
    testdoc::TestDocument* doc;
    explicit Project(std::initializer_list<std::pair<int, int>> sizes)
    {
        dialogtest::application();
        project.options.initConfig();
        doc = new testdoc::TestDocument(&project, panoSingleRow, L"Masken");
        project.document = doc;
        int n = 0;
        for (auto [w, h] : sizes) {
            auto* in = new InputImage;
            in->image = greyImage(w, h);
            // The number is raised before use, so index 0 becomes bild1.jpg. The tooltip test
            // relies on this when it expects bild2.jpg for column 1.
            in->image->_fileInfo.path = L"/fotos/bild" + std::to_wstring(++n) + L".jpg";
            // The working image is a separate picture, not a second pointer to the photo. A test
            // can therefore give one of them a gap that the other lacks and see which one a
            // write-back touched.
            in->workImage = greyImage(w, h);
            ++in->useCount;
            doc->images.push_back(in);
        }
    }
    InputImage* at(int i) { return doc->images[size_t(i)]; }
};

// --- the brush -----------------------------------------------------------

struct StencilCase {
    // `inside` is the exact number of 0xFF entries expected in the size by size stencil.
    int size, shape, inside;
    // False makes no claim about the edge; the test then skips the check. The size 1 circle has no
    // entries at all and still carries false.
    bool edgeFree; // nothing in row 0 or column 0
};

class Stencil : public ::testing::TestWithParam<StencilCase> {};

// Walks the stencil row by row, entry (i, j) lying at i * size + j, and compares the number of set
// entries with the table. Touching row 0 or column 0 is noted on the way.
TEST_P(Stencil, HasItsEntries)
{
    const StencilCase& c = GetParam();
    MaskBrush brush(c.size, c.shape);
    int inside = 0;
    bool edge = false;
    for (int i = 0; i < c.size; ++i)
        for (int j = 0; j < c.size; ++j)
            if (brush.stencil[size_t(i * c.size + j)] == 0xFF) {
                ++inside;
                edge = edge || i == 0 || j == 0;
            }
    EXPECT_EQ(inside, c.inside);
    if (c.edgeFree) EXPECT_FALSE(edge);
}

// The circle of size 4 has nine entries and none in row 0 or column 0, so they fill the 3 by 3
// block from 1 to 3 completely. A circle of size 1 has no entry and would paint nothing.
INSTANTIATE_TEST_SUITE_P(Brushes, Stencil,
                         ::testing::Values(StencilCase{5, MaskBrush::circular, 9, false},
                                           StencilCase{5, MaskBrush::square, 25, false},
                                           StencilCase{4, MaskBrush::circular, 9, true},
                                           StencilCase{1, MaskBrush::circular, 0, false}));

// A size 9 square centred on (0, 0) reaches from -4 to 4 on both axes. Clipping leaves 0 to 4,
// which is 5 by 5 pixels, so 4 is the last masked coordinate and 5 the first free one. Erasing at
// the same spot must be clipped the same way to bring the count back to zero.
TEST(MaskBrush, StampAtTheCornerWritesTheInnerQuarterOnly)
{
    std::unique_ptr<PanoImage> img(greyImage(20, 20));
    MaskBrush brush(9, MaskBrush::square);
    brush.applyBrush(img.get(), 0, 0, true);
    EXPECT_EQ(maskedCount(img.get()), 5 * 5);
    EXPECT_EQ(alphaAt(img.get(), 4, 4), 0xFF);
    EXPECT_EQ(alphaAt(img.get(), 5, 0), 0);
    brush.applyBrush(img.get(), 0, 0, false);
    EXPECT_EQ(maskedCount(img.get()), 0);
}

// applyLine returns the number of stamps, with both ends included. Size 50 gives a step of 5, so
// 100 pixels take 20 steps and 21 stamps. Size 5 gives a step of 0.5, and 10 pixels again take 21.
TEST(MaskBrush, LineStampsATenthOfTheSizeApart)
{
    std::unique_ptr<PanoImage> img(greyImage(200, 100));
    MaskBrush brush(50, MaskBrush::square);
    EXPECT_EQ(brush.applyLine(img.get(), 0, 50, 100, 50, true), 21);
    // Small brushes step less than a pixel: a line of 10 pixels with size 5
    // takes 21 stamps and leaves no gap.
    std::unique_ptr<PanoImage> small(greyImage(40, 10));
    MaskBrush five(5, MaskBrush::square);
    EXPECT_EQ(five.applyLine(small.get(), 5, 5, 15, 5, true), 21);
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(alphaAt(small.get(), x, 5), 0xFF) << x;
}

// --- the canvas ----------------------------------------------------------

// The application object comes before the first widget.
struct AppFirst {
    // A base class is constructed before the members of the derived class. A call in the body of
    // Canvas's constructor would come too late, since its widget member would already exist, and
    // Qt requires the application object before any widget.
    AppFirst() { dialogtest::application(); }
};

struct Canvas : AppFirst {
    // Declared before the renderer, which takes its address, and so also destroyed after it.
    ScrollCanvasWidget widget{nullptr};
    MaskRenderer renderer{nullptr, &widget, nullptr};
    Canvas(int w, int h)
    {
        widget.resize(w, h);
        // The link runs both ways: the renderer got the widget in its constructor, and the widget
        // learns of the renderer here.
        widget.host = &renderer;
    }
};

// The checker has cells of 8 pixels: (0, 0) and (8, 8) share one shade and (8, 0) has the other.
// Under the red overlay the grey 0x80 turns into a red of 0xC0 in one kind of cell and 0x40, half
// the grey, in the other, with green and blue at zero. The one unmasked pixel must keep its plain
// grey in the middle of a masked area.
TEST(MaskRenderer, MaskedGreyShowsAsACheckerInTheOverlayColour)
{
    Canvas c(64, 64);
    std::unique_ptr<PanoImage> img(greyImage(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) img->line(y)[4 * x + 3] = 0xFF;
    img->line(20)[4 * 20 + 3] = 0; // one unmasked pixel
    c.renderer.image = img.get();
    c.renderer.overlayColour = 0xFF0000;
    QImage canvas(32, 32, QImage::Format_RGB32);
    c.renderer.renderCanvas(&canvas, QRect(0, 0, 32, 32));
    // The top byte is cut off because QImage::pixel reports an opaque alpha for this format, which
    // the expected values leave out.
    auto at = [&](int x, int y) { return canvas.pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(at(0, 0), 0xC00000u);
    EXPECT_EQ(at(8, 0), 0x400000u);
    EXPECT_EQ(at(8, 8), 0xC00000u);
    EXPECT_EQ(at(20, 20), 0x808080u);
}

// A repaint of part of the canvas draws that part's own pixels, not those of
// the canvas's top-left corner.
TEST(MaskRenderer, PartialRepaintDrawsItsOwnRegion)
{
    Canvas c(64, 64);
    auto* img = new PanoImage(40, 40, pxBGRA8);
    std::unique_ptr<PanoImage> own(img);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = img->line(y) + 4 * x;
            // Blue encodes x and green y, so no two pixels are alike and a shifted copy is noticed
            // at once. The largest value is 39 * 5 = 195, which fits a byte. Alpha 0 keeps the
            // overlay's checker out of the comparison.
            p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 5), p[2] = 7, p[3] = 0;
        }
    c.renderer.image = img;
    QImage whole(40, 40, QImage::Format_RGB32), part(40, 40, QImage::Format_RGB32);
    c.renderer.renderCanvas(&whole, QRect(0, 0, 40, 40));
    // A marker for pixels the repaint must leave alone. Its red is 0x12 while the image's red is 7
    // throughout, so a pixel drawn by mistake cannot pass for an untouched one.
    part.fill(0x123456);
    c.renderer.renderCanvas(&part, QRect(10, 20, 8, 6));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The rectangle starts at (10, 20) and is 8 by 6, so it covers x from 10 to 17 and y
            // from 20 to 25.
            const bool inside = x >= 10 && x < 18 && y >= 20 && y < 26;
            EXPECT_EQ(part.pixel(x, y) & 0xFFFFFFu, inside ? whole.pixel(x, y) & 0xFFFFFFu : 0x123456u)
                << x << "," << y;
        }
}

// The renderer's image is still null here. The update has to cope with that and leave both bars at
// a maximum of zero, so there is nothing to scroll.
TEST(MaskRenderer, WithoutImageTheScrollBarsHaveNoRange)
{
    Canvas c(120, 80);
    c.renderer.updateScrollBars();
    EXPECT_EQ(c.widget.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(c.widget.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(c.widget.horizontalScrollBar()->value(), 0);
}

TEST(MaskRenderer, ZoomKeepsThePointUnderThePointer)
{
    Canvas c(200, 200);
    c.widget.show();
    std::unique_ptr<PanoImage> img(greyImage(1000, 1000));
    c.renderer.image = img.get();
    c.renderer.setScale(2.0);
    // The ranges must be set before the values, because a scroll bar clamps a value to its current
    // range.
    c.renderer.updateScrollBars();
    c.widget.horizontalScrollBar()->setValue(100);
    c.widget.verticalScrollBar()->setValue(50);
    // The outline is the pointer position that setScale holds fixed, so it has to be the same
    // point that getImgPos is asked about before and after. Scroll bars take whole numbers, hence
    // the tolerance of one instead of equality.
    c.renderer.outline = {60, 40};
    _tpointd before, after;
    c.renderer.getImgPos(60, 40, before);
    c.renderer.setScale(1.0);
    c.renderer.getImgPos(60, 40, after);
    EXPECT_NEAR(after.x, before.x, 1.0);
    EXPECT_NEAR(after.y, before.y, 1.0);
}

// --- the dialog ----------------------------------------------------------

struct Editor {
    // Declared before the dialog, so that it is destroyed after it; the dialog works on this
    // project's document until it goes.
    Project p;
    std::unique_ptr<MaskDialog> dialog;
    Editor(std::initializer_list<std::pair<int, int>> sizes, int selected = 0, bool dual = false) : p(sizes)
    {
        // globalConfig is shared by all tests in the process, and the dialog reads it while it is
        // built. Both values are therefore set first, or settings left by an earlier test would
        // leak in.
        globalConfig.maskDualView = dual;
        globalConfig.maskBrushSize = 50;
        dialog = std::make_unique<MaskDialog>(nullptr, p.doc, selected);
        dialog->resize(1200, 800);
        dialog->show();
        QApplication::processEvents();
    }
    Ui::MaskDialog* ui() { return dialog->ui; }
    // Sets the left viewport's size and refits.
    void viewport(int w, int h)
    {
        // The viewport is resized directly, which makes the fit independent of the window's layout
        // and style. UpdateZoom must follow so that the fit is computed from the new size.
        ui()->leftImgPanel->viewport()->resize(w, h);
        dialog->UpdateZoom();
    }
};

// The selection goes to the left panel alone. Even in the split view the right one starts with
// index -1 and no edit copy, so code that uses it must allow for null. Indices count from 0 while
// the tooltip counts from 1.
TEST(MaskDialog, OpensOnTheSelectedImageInFitMode)
{
    Editor e({{300, 200}, {300, 200}, {300, 200}}, 2, true);
    EXPECT_EQ(e.dialog->leftPanel.currentIndex, 2);
    EXPECT_EQ(e.dialog->rightPanel.currentIndex, -1);
    EXPECT_EQ(e.dialog->rightPanel.editCopy, nullptr);
    EXPECT_TRUE(e.ui()->fitButton->isChecked());
    EXPECT_EQ(e.ui()->leftImgRow->columnCount(), 3);
    EXPECT_EQ(e.ui()->leftImgRow->item(0, 1)->toolTip(), QStringLiteral("#2 (bild2.jpg)"));
    EXPECT_EQ(e.dialog->windowTitle(), QStringLiteral("Maskierung bearbeiten"));
}

// `label` is the zoom text shown in fit mode; `step` is the position in the zoom table from which
// the buttons and the wheel would carry on.
struct FitCase {
    int w, h;
    const char* label;
    int step;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, PicksTheFitValueAndTheNextStep)
{
    const FitCase& c = GetParam();
    Editor e({{c.w, c.h}});
    e.viewport(800, 600);
    EXPECT_EQ(e.ui()->zoomLabel->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(e.dialog->zoomStep, c.step);
}

// In a viewport of 800 by 600, 4000 by 3000 fits at 800 / 4000 = 20%. For 100 by 100 the tighter
// side decides, 600 / 100 = 600%. A 4 by 3 image would need 200 times its size and is shown at
// 100% instead; its step is 16, one beyond the 15 that belongs to the 1:1 button.
INSTANTIATE_TEST_SUITE_P(Sizes, Fit,
                         ::testing::Values(FitCase{4000, 3000, "Ansicht: 20%", 20},
                                           FitCase{100, 100, "Ansicht: 600%", 11},
                                           FitCase{4, 3, "Ansicht: 100%", 16}));

// Step numbers fall as the magnification grows. Forty clicks are more than the table has steps, so
// each loop runs into its end, 1 for the largest view and 30 for the smallest, and further clicks
// must change nothing.
TEST(MaskDialog, ZoomButtonsStepAndStop)
{
    Editor e({{400, 300}});
    e.ui()->rSizeButton->click();
    EXPECT_FALSE(e.ui()->fitButton->isChecked());
    EXPECT_EQ(e.ui()->zoomLabel->text(), QStringLiteral("Ansicht: 100%"));
    for (int i = 0; i < 40; ++i) e.ui()->zoomInButton->click();
    EXPECT_EQ(e.dialog->zoomStep, 1);
    EXPECT_EQ(e.ui()->zoomLabel->text(), QStringLiteral("Ansicht: 1500%"));
    for (int i = 0; i < 40; ++i) e.ui()->zoomOutButton->click();
    EXPECT_EQ(e.dialog->zoomStep, 30);
}

// The expected sizes are the diagonal times the slider value over 1000, cut to a whole number, but
// at least 4. For 6000 by 4000 the diagonal is about 7211, and 50 gives 360.5, so 360. For 300 by
// 200 the value 1 gives 0.36, which is raised to 4. Both panels' brushes follow the one slider,
// though the right panel shows no image.
TEST(MaskDialog, BrushSizeFollowsTheDiagonal)
{
    struct Row {
        int w, h, value, size;
    };
    for (const Row& r : {Row{6000, 4000, 50, 360}, Row{300, 200, 1, 4}}) {
        Editor e({{r.w, r.h}});
        e.ui()->brushSizeBar->setValue(r.value);
        EXPECT_EQ(e.dialog->leftPanel.renderer->brush->size, r.size) << r.w;
        EXPECT_EQ(e.dialog->rightPanel.renderer->brush->size, r.size);
    }
    // Without a document there is no diagonal to measure, and the dialog must still open and give
    // a fixed size.
    MaskDialog none(nullptr, nullptr);
    EXPECT_EQ(none.brushSizeFor(50), 100);
}

TEST(MaskDialog, LeftButtonPaintsRightButtonErases)
{
    Editor e({{200, 150}});
    // At 1:1 a viewport coordinate is also the image pixel, so the press at (50, 40) can be looked
    // up at the same place in the copy.
    e.ui()->rSizeButton->click();
    e.ui()->brushSizeBar->setValue(1); // brush 4
    QWidget* view = e.ui()->leftImgPanel->viewport();
    PanoImage* copy = e.dialog->leftPanel.editCopy;
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(alphaAt(copy, 50, 40), 0xFF);
    // Ten pixels away is well outside a brush of size 4.
    EXPECT_EQ(alphaAt(copy, 60, 40), 0);
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(50, 40));
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(maskedCount(copy), 0);
}

TEST(MaskDialog, AltDragRaisesTheBrushSize)
{
    Editor e({{400, 300}});
    // The viewport has the image's size, and the brush slider is then set to a known start of 30
    // for the drag.
    e.viewport(400, 300);
    QWidget* view = e.ui()->leftImgPanel->viewport();
    e.ui()->brushSizeBar->setValue(30);
    PanoImage* copy = e.dialog->leftPanel.editCopy;
    QTest::mousePress(view, Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    EXPECT_EQ(maskedCount(copy), 0) << "an Alt press sets no stamp";
    // Built by hand because the move has to carry the held left button and Alt; QTest::mouseMove
    // takes neither.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(view, &move);
    // Two pixels of drag are worth one slider step: 100 pixels to the right add 50 to the starting
    // 30.
    EXPECT_EQ(e.ui()->brushSizeBar->value(), 80);
    QMouseEvent far(QEvent::MouseMove, QPointF(390, 100), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(view, &far);
    // At 290 pixels from the press the sum would be 30 + 145 = 175, and the slider stops at its
    // maximum of 100.
    EXPECT_EQ(e.ui()->brushSizeBar->value(), 100);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::AltModifier, QPoint(390, 100));
    EXPECT_EQ(maskedCount(copy), 0);
}

// Both panels must hold the same pointer, not two equal copies: separate ones would drift apart as
// soon as one side is painted. That is why filling through the right panel is checked on the left.
TEST(MaskDialog, OneImageInBothPanelsSharesOneCopy)
{
    Editor e({{200, 150}, {200, 150}}, 0, true);
    e.dialog->ChangeImage(0, e.dialog->rightPanel);
    ASSERT_NE(e.dialog->leftPanel.editCopy, nullptr);
    EXPECT_EQ(e.dialog->leftPanel.editCopy, e.dialog->rightPanel.editCopy);
    e.dialog->fillMask(e.dialog->rightPanel);
    EXPECT_EQ(maskedCount(e.dialog->leftPanel.editCopy), 200 * 150);
    // Leaving one panel keeps the copy alive for the other.
    e.dialog->ChangeImage(1, e.dialog->rightPanel);
    EXPECT_EQ(maskedCount(e.dialog->leftPanel.editCopy), 200 * 150);
}

// Changing the image writes the edit copy's mask into the InputImage's bitmap, and coming back
// builds the alpha from it again. The copy is fetched anew after each change, since an old pointer
// need not be valid any more. The count of 100 is the whole 10 by 10 stamp, so nothing is lost or
// added on the way.
TEST(MaskDialog, LeavingAnImageAndComingBackKeepsItsMask)
{
    Editor e({{200, 150}, {120, 90}});
    MaskBrush brush(10, MaskBrush::square);
    brush.applyBrush(e.dialog->leftPanel.editCopy, 30, 30, true);
    e.dialog->ChangeImage(1, e.dialog->leftPanel);
    ASSERT_NE(e.p.at(0)->mask.bitmap, nullptr);
    EXPECT_TRUE(Mask::bit(*e.p.at(0)->mask.bitmap, 30, 30));
    e.dialog->ChangeImage(0, e.dialog->leftPanel);
    EXPECT_EQ(alphaAt(e.dialog->leftPanel.editCopy, 30, 30), 0xFF);
    EXPECT_EQ(maskedCount(e.dialog->leftPanel.editCopy), 100);
}

// The clipboard is a static member of the dialog class, so it outlasts the change of image. The
// left half of 200 by 100 becomes the left half of 100 by 50, which is 50 by 50 pixels with x = 49
// as the last masked column and x = 50 as the first free one.
TEST(MaskDialog, PastedMaskIsScaledToTheImage)
{
    Editor e({{200, 100}, {100, 50}});
    PanoImage* a = e.dialog->leftPanel.editCopy;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) a->line(y)[4 * x + 3] = 0xFF; // left half
    e.dialog->copyMask(e.dialog->leftPanel);
    e.dialog->ChangeImage(1, e.dialog->leftPanel);
    e.dialog->pasteMask(e.dialog->leftPanel);
    PanoImage* b = e.dialog->leftPanel.editCopy;
    EXPECT_EQ(maskedCount(b), 50 * 50);
    EXPECT_EQ(alphaAt(b, 49, 49), 0xFF);
    EXPECT_EQ(alphaAt(b, 50, 0), 0);
    // Copying an image without a mask empties the clipboard; pasting it
    // then removes the target's mask.
    e.dialog->ChangeImage(0, e.dialog->leftPanel);
    e.dialog->deleteMask(e.dialog->leftPanel);
    e.dialog->copyMask(e.dialog->leftPanel);
    EXPECT_EQ(MaskDialog::maskClipboard.bitmap, nullptr);
    e.dialog->ChangeImage(1, e.dialog->leftPanel);
    e.dialog->pasteMask(e.dialog->leftPanel);
    EXPECT_EQ(maskedCount(e.dialog->leftPanel.editCopy), 0);
}

// The photo's own gap (a rotated corner) is no mask: Delete and paste keep it
// without data, and the image's mask does not count it.
TEST(MaskDialog, OwnGapsStayApartFromTheMask)
{
    Project p({{60, 40}});
    // Set in the photo before the dialog is built, because the edit copy takes its alpha from
    // there. In the copy a gap and a painted pixel look alike; the photo's own alpha is what tells
    // them apart.
    p.at(0)->image->line(0)[3] = 0xFF; // corner (0, 0) without data of its own
    globalConfig.maskDualView = false;
    MaskDialog dialog(nullptr, p.doc, 0);
    dialog.show();
    QApplication::processEvents();
    PanoImage* copy = dialog.leftPanel.editCopy;
    dialog.fillMask(dialog.leftPanel);
    dialog.deleteMask(dialog.leftPanel);
    EXPECT_EQ(alphaAt(copy, 0, 0), 0xFF);
    EXPECT_EQ(alphaAt(copy, 1, 0), 0);
    // Painted far from the corner, so that OK has a real mask to store and the missing bit at (0,
    // 0) cannot simply come from an empty result.
    MaskBrush brush(4, MaskBrush::square);
    brush.applyBrush(copy, 10, 10, true);
    dialog.ui->okButton->click();
    ASSERT_NE(p.at(0)->mask.bitmap, nullptr);
    EXPECT_FALSE(Mask::bit(*p.at(0)->mask.bitmap, 0, 0));
    EXPECT_TRUE(Mask::bit(*p.at(0)->mask.bitmap, 10, 10));
}

// One image starts without a mask and gets one, the other has one and loses it, so both directions
// are tried with each button. Leaving image 0 already stores its filled mask, which means Cancel
// has to undo a change and not merely drop an edit copy.
TEST(MaskDialog, CancelGivesBackTheMasksOkKeepsThem)
{
    for (const bool ok : {false, true}) {
        Project p({{80, 60}, {80, 60}});
        p.at(1)->mask.set(Mask::newBitmap(80, 60));
        Mask::setBit(*p.at(1)->mask.bitmap, 5, 5);
        // Kept to compare pointers: Cancel must give back this very bitmap, not a new one with the
        // same bits.
        BinaryImage* before = p.at(1)->mask.bitmap;
        globalConfig.maskDualView = false;
        MaskDialog dialog(nullptr, p.doc, 0);
        dialog.show();
        QApplication::processEvents();
        dialog.fillMask(dialog.leftPanel);
        dialog.ChangeImage(1, dialog.leftPanel);
        dialog.deleteMask(dialog.leftPanel);
        (ok ? dialog.ui->okButton : dialog.ui->cancelButton)->click();
        if (ok) {
            ASSERT_NE(p.at(0)->mask.bitmap, nullptr);
            EXPECT_TRUE(Mask::bit(*p.at(0)->mask.bitmap, 79, 59));
            // A mask with no pixel left is stored as null, not as an empty bitmap.
            EXPECT_EQ(p.at(1)->mask.bitmap, nullptr);
        } else {
            EXPECT_EQ(p.at(0)->mask.bitmap, nullptr);
            EXPECT_EQ(p.at(1)->mask.bitmap, before);
        }
    }
}

// The write-back after OK: a painted mask goes into the working image, a
// removed one gives its pixels their data back, the working image's own gap
// stays without data.
TEST(MaskDialog, EditMasksWritesTheWorkingImages)
{
    Project p({{40, 30}, {40, 30}});
    // The gap is made in the working image alone; the photo has data at this pixel. The write-back
    // must therefore remember the working image's own alpha.
    p.at(0)->workImage->line(0)[3] = 0xFF; // the working image's own corner gap
    p.at(1)->mask.set(Mask::newBitmap(40, 30));
    Mask::setBit(*p.at(1)->mask.bitmap, 7, 7);
    p.at(1)->applyMaskToWork();
    // Makes sure the mask really reached the working image first. Otherwise the last expectation
    // would hold even if editMasks wrote nothing back.
    ASSERT_EQ(alphaAt(p.at(1)->workImage, 7, 7), 0xFF);
    globalConfig.maskDualView = false;
    // The driver must exist before editMasks is called, because that call runs the dialog modally
    // and returns after it is closed. The lambda plays the user and has to end with a click that
    // closes it.
    dialogtest::ModalDriver driver([](QWidget* w) {
        auto* dialog = qobject_cast<MaskDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        MaskBrush brush(4, MaskBrush::square);
        brush.applyBrush(dialog->leftPanel.editCopy, 20, 20, true);
        dialog->ChangeImage(1, dialog->leftPanel);
        dialog->deleteMask(dialog->leftPanel);
        dialog->ui->okButton->click();
    });
    EXPECT_TRUE(MaskDialog::editMasks(nullptr, &p.project));
    EXPECT_EQ(alphaAt(p.at(0)->workImage, 20, 20), 0xFF);
    EXPECT_EQ(alphaAt(p.at(0)->workImage, 0, 0), 0xFF);
    EXPECT_EQ(alphaAt(p.at(0)->workImage, 30, 5), 0);
    EXPECT_EQ(alphaAt(p.at(1)->workImage, 7, 7), 0) << "the removed mask's pixel has its data again";
}

// The stored size 500 is cut to 100 and the colour index 9 to 3, the former already in the
// constructor, as the check before show() proves. Settings are kept on Cancel as well, unlike
// masks. The inner block destroys the dialog before the stored values are compared.
TEST(MaskDialog, SettingsAreClampedAndStored)
{
    globalConfig.maskBrushSize = 500;
    globalConfig.maskColorIdx = 9;
    globalConfig.maskBrushShape = -3;
    {
        Project p({{40, 30}});
        MaskDialog dialog(nullptr, p.doc, 0);
        EXPECT_EQ(dialog.ui->brushSizeBar->value(), 100);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.ui->colorMaskBox->currentIndex(), 3);
        EXPECT_EQ(dialog.leftPanel.renderer->overlayColour, 0x0000FFu);
        dialog.ui->brushShapeBox->setCurrentIndex(1);
        dialog.ui->brushSizeBar->setValue(42);
        dialog.ui->cancelButton->click();
    }
    EXPECT_EQ(globalConfig.maskBrushSize, 42);
    EXPECT_EQ(globalConfig.maskColorIdx, 3);
    EXPECT_EQ(globalConfig.maskBrushShape, 1);
}

// A panel's keys: the arrows walk its row, Delete clears the mask; the wheel
// zooms one step per whole turn.
TEST(MaskDialog, KeysAndWheelOfAPanel)
{
    Editor e({{60, 40}, {60, 40}, {60, 40}});
    QTest::keyClick(e.ui()->leftPanel, Qt::Key_Right);
    EXPECT_EQ(e.dialog->leftPanel.currentIndex, 1);
    QTest::keyClick(e.ui()->leftImgPanel, Qt::Key_Right);
    EXPECT_EQ(e.dialog->leftPanel.currentIndex, 2);
    QTest::keyClick(e.ui()->leftPanel, Qt::Key_Right);
    EXPECT_EQ(e.dialog->leftPanel.currentIndex, 2) << "no column after the last";
    QTest::keyClick(e.ui()->leftPanel, Qt::Key_Left);
    EXPECT_EQ(e.dialog->leftPanel.currentIndex, 1);
    e.dialog->fillMask(e.dialog->leftPanel);
    QTest::keyClick(e.ui()->leftPanel, Qt::Key_Delete);
    EXPECT_EQ(maskedCount(e.dialog->leftPanel.editCopy), 0);

    e.ui()->rSizeButton->click();
    auto wheel = [&](int delta) {
        // The empty QPoint is the pixel delta; the turn is passed as the angle delta, where 120 is
        // one notch of a usual wheel.
        QWheelEvent w(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.ui()->leftImgPanel->viewport(), &w);
    };
    // Small turns are added up until they reach 120. From step 15 at 1:1 the first 60 changes
    // nothing and the second completes a notch, giving 14. Then 60 and -60 sum to zero, and -120
    // leads back to 15.
    wheel(60);
    EXPECT_EQ(e.dialog->zoomStep, 15);
    wheel(60);
    EXPECT_EQ(e.dialog->zoomStep, 14);
    wheel(60), wheel(-60);
    EXPECT_EQ(e.dialog->zoomStep, 14) << "half a turn back and forth cancels";
    wheel(-120);
    EXPECT_EQ(e.dialog->zoomStep, 15);
}

} // namespace
