// The overview on a real document window: fitting the panorama into the
// thumbnail, the rectangle of the visible part (drawn, redrawn unchanged,
// moved with the old pixels restored exactly), scrolling by a drag, the
// pop-up's size beside narrow and wide main windows and the ways it closes,
// and the drop shadow of labels.
#include "FakeDocumentHost.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoPreviewThumb.h"
#include "docview/PanoScrollCanvas.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace kvl;

namespace {

class Overview : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        EditorColors::useArea(1);
        area = std::make_unique<MyMDIArea>();
        area->resize(1000, 700);
        area->show();
        w = new MDIChildWin(nullptr, L"Weit", panoSingleRow, &host);
        area->addSubWindow(w);
        w->show();
        QTest::qWait(20);
        // A 4000 x 1000 panorama of one photo with a vertical gradient.
        auto* image = new InputImage;
        image->workImage = new PanoImage(4000, 1000, pxBGRA8);
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 4000; ++x) image->workImage->line<uint32_t>(y)[x] = uint32_t(y / 4) * 0x010101u;
        image->useCount = 1;
        w->project->document->images.push_back(image);
        w->view->UpdateScrollBars();
        overview.activeDocument = [this]() { return w; };
        overview.eventReceiver = &events;
        overview.mainWindowGeometry = [this]() { return main; };
        overview.thumbnailBarY = []() { return 40; };
    }
    void TearDown() override
    {
        host.quit = true;
        area.reset();
        resetPanoInterface();
    }

    FakeDocumentHost host;
    EventCounter events;
    std::unique_ptr<MyMDIArea> area;
    MDIChildWin* w = nullptr;
    OverviewHost overview;
    QRect main{100, 50, 400, 300};
};

TEST_F(Overview, FitsThePanoramaAndFramesTheVisiblePart)
{
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    thumb.Update();
    EXPECT_EQ(thumb.fitWidth, 240);
    EXPECT_EQ(thumb.fitHeight, 60);
    EXPECT_EQ(thumb.picLeft, 120);
    EXPECT_EQ(thumb.picTop, 2);
    ASSERT_TRUE(thumb.rectDrawn);
    // The view starts at the top left: the frame's top-left corner is the
    // picture's, in the selection colour.
    EXPECT_EQ(thumb.drawnRect[0], 120);
    EXPECT_EQ(thumb.drawnRect[1], 2);
    EXPECT_EQ(thumb.picture.pixel(120, 2) & 0xffffffu, 0xff2a00u);
    EditorColors::img_selected = false;
    thumb.Update();
    EXPECT_EQ(thumb.picture.pixel(120, 2) & 0xffffffu, 0xff0000u);
    EditorColors::img_selected = true;

    // Drawing the same rectangle again changes nothing; moving it puts the
    // old pixels back exactly.
    thumb.rectDrawn = false;
    const int saved[4] = {thumb.drawnRect[0], thumb.drawnRect[1], thumb.drawnRect[2], thumb.drawnRect[3]};
    thumb.Update();
    const QImage framed = thumb.picture.copy();
    thumb.DrawViewRect();
    EXPECT_EQ(thumb.picture, framed);
    w->canvas->horizontalScrollBar()->setValue(1500);
    thumb.DrawViewRect();
    EXPECT_NE(thumb.drawnRect[0], saved[0]);
    w->canvas->horizontalScrollBar()->setValue(0);
    thumb.DrawViewRect();
    EXPECT_EQ(thumb.picture, framed);
}

TEST_F(Overview, DraggingScrollsTheDocument)
{
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    thumb.show();
    thumb.Update();
    QTest::mousePress(&thumb, Qt::LeftButton, {}, QPoint(200, 30));
    const int start = w->canvas->horizontalScrollBar()->value();
    EXPECT_GT(start, 0); // the clicked point came to the middle
    EXPECT_GE(events.viewChanged, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(210, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&thumb, &move);
    // Ten thumbnail pixels are ten times the content per picture pixel.
    const int extent = panoInterface.scrollBars(w->hostHandle(), 1, 3, 0);
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(),
              std::min(w->canvas->horizontalScrollBar()->maximum(), int(10.0 * extent / 240 + start)));
    QTest::mouseRelease(&thumb, Qt::LeftButton, {}, QPoint(210, 30));
    EXPECT_FALSE(thumb.dragging);
}

TEST_F(Overview, PopupSizeFollowsTheMainWindowAndItCloses)
{
    const struct {
        int mainWidth, maxWidth, maxHeight;
    } cases[] = {{400, 400, 200}, {1500, 1200, 600}};
    for (const auto& c : cases) {
        main.setWidth(c.mainWidth);
        PopupOverviewDialog popup(nullptr, &overview);
        overview.popup = &popup;
        popup.show();
        QTest::qWait(20);
        ASSERT_NE(popup.thumb, nullptr);
        EXPECT_LE(popup.width(), c.maxWidth);
        EXPECT_LE(popup.height(), c.maxHeight);
        EXPECT_NEAR(double(popup.width()) / popup.height(), 4.0, 0.05); // the panorama's aspect
        EXPECT_EQ(popup.x(), main.x() + (main.width() - popup.width()) / 2);
        QTest::mouseClick(popup.thumb, Qt::RightButton, {}, QPoint(popup.width() / 2, popup.height() / 2));
        EXPECT_FALSE(popup.isVisible()) << c.mainWidth;
        overview.popup = nullptr;
    }
    PopupOverviewDialog popup(nullptr, &overview);
    overview.popup = &popup;
    PanoPreviewThumb small(nullptr, true, &overview);
    small.resize(480, 64);
    small.Update();
    QTest::mouseDClick(&small, Qt::LeftButton, {}, QPoint(240, 32));
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseDClick(&popup, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(popup.isVisible());
}

TEST(DropShadow, LabelsGetABlurredBlackShadow)
{
    dialogtest::application();
    QLabel label(QStringLiteral("Übersicht"));
    addDropShadow(&label);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(label.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 3);
    EXPECT_EQ(shadow->color(), QColor(Qt::black));
    EXPECT_EQ(shadow->offset(), QPointF(1, 1));
}

} // namespace
