// The preview renderer in a real document window: the sample photos dropped
// on the window show as thumbnails, and after a real stitch as the panorama
// preview under the overlays of each edit mode and the help box, then as the
// rendered result; the overview thumbnail and its pop-up show the same
// panorama. With ZENTREL_SCREENSHOT_DIR set (under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_PreviewWindowTest)
// every state is also written there as a PNG to be looked at.
#include "FakeDocumentHost.h"
#include "core/Config.h"
#include "core/EditorColors.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "dialogs/PaintCanvas.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoPreviewThumb.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/PreviewRenderer.h"
#include "docview/TooltipWindow.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QDir>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kvl;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

void save(const QPixmap& picture, const char* name)
{
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

// Share of the canvas rectangle whose pixels differ from the working-area
// background.
double covered(const QImage& canvas, QRect r)
{
    r &= canvas.rect();
    if (r.isEmpty()) return 0;
    const uint32_t background = uint32_t(EditorColors::editor_background) & 0xffffffu;
    int64_t n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((canvas.pixel(x, y) & 0xffffffu) != background) ++n;
    return double(n) / (int64_t(r.width()) * r.height());
}

int countColour(const QImage& canvas, uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if ((canvas.pixel(x, y) & 0xffffffu) == colour) ++n;
    return n;
}

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        globalConfig.overlayTooltip = true;
        EditorColors::useArea(1);
        area.resize(1280, 720);
        area.show();
        w = new MDIChildWin(nullptr, L"Mondlandschaft", panoSingleRow, &host);
        area.addSubWindow(w);
        w->show();
        QTest::qWait(50);
        const std::vector<std::wstring> names = testsupport::moonRowPhotos(9);
        w->canvas->takeDroppedFiles(names);
        ASSERT_EQ(w->project->document->images.size(), 9u);
    }
    void TearDown() override
    {
        host.quit = true;
        Formats = nullptr;
        resetPanoInterface();
    }

    // Enters an edit mode as the main window does and paints the canvas.
    const QImage& show(tPanoEditMode mode, int index)
    {
        w->project->editor->enterEditMode(mode, index);
        w->EditMode(mode);
        w->canvas->viewport()->repaint();
        QTest::qWait(30);
        return w->canvas->paintCanvas->image;
    }
    bool stitch()
    {
        auto* row = static_cast<singlerow::PanoramaSingleRow*>(w->project->document);
        return row->Stitch(true, false, nullptr, nullptr, true);
    }

    testsupport::TempDir temp;
    FakeDocumentHost host;
    MyMDIArea area;
    MDIChildWin* w = nullptr;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(PreviewWindow, ImportedPhotosShowAsThumbnailsUnderTheHelpBox)
{
    auto* renderer = dynamic_cast<PreviewRenderer*>(w->renderer);
    ASSERT_NE(renderer, nullptr); // the window made its own renderer
    w->ZoomTo(3);
    const QImage& canvas = show(kEditSelect, -1);
    std::vector<_trect> rects;
    imgSelectPositions(&rects, w->project->document, w->view);
    ASSERT_EQ(rects.size(), 9u);
    // The thumbnails left of the help box hold the photos.
    const int boxLeft = canvas.width() - renderer->helpBox->boxWidth;
    int shown = 0;
    for (const _trect& r : rects) {
        if (r.right >= boxLeft || r.right > canvas.width()) continue;
        EXPECT_GT(covered(canvas, QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))), 0.95);
        ++shown;
    }
    EXPECT_GT(shown, 2);
    EXPECT_EQ(renderer->helpBox->boxWidth, 178);
    wchar_t text[512];
    renderer->helpBox->getHeadlineText(text, 512);
    EXPECT_EQ(std::wstring(text), L"Einreihiges Panorama - Einzelbilder importieren");
    EXPECT_EQ(renderer->helpBox->getRemarkHeight(), 0);
    save(area.grab(), "preview-mode1-thumbnails");
}

// Pixels of the selection colour, as the anti-aliased painter leaves them
// on a one-pixel line: strong red, little green and blue.
int countSelection(const QImage& canvas)
{
    int n = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb c = canvas.pixel(x, y);
            if (qRed(c) > 150 && qRed(c) > 2 * qGreen(c) && qRed(c) > 2 * qBlue(c)) ++n;
        }
    return n;
}

TEST_F(PreviewWindow, StitchedRowShowsUnderEachModesOverlaysAndAsResult)
{
    ASSERT_TRUE(stitch());
    auto* renderer = dynamic_cast<PreviewRenderer*>(w->renderer);
    ASSERT_NE(renderer, nullptr);
    PanoramaBase* p = w->project->document;
    w->ZoomFullHeight();

    const QImage& cropping = show(kEditCrop, 0);
    ASSERT_EQ(w->project->editor->editMode, kEditCrop);
    // Left of the help box the view is the panorama, not background.
    const int panoramaBottom = zoomToWindow(p->height, w->view->zoom) - w->view->scrollPosition(false);
    const QRect body(0, 0, cropping.width() - renderer->helpBox->boxWidth,
                     std::min(panoramaBottom, cropping.height()));
    EXPECT_GT(covered(cropping, body), 0.9);
    EXPECT_GT(countSelection(cropping), 200); // the crop band and its guides
    wchar_t text[1024];
    renderer->helpBox->getHeadlineText(text, 512);
    EXPECT_EQ(std::wstring(text), L"Einreihiges Panorama - Bearbeiten und fertigstellen");
    renderer->helpBox->getRemark(text, 1024);
    EXPECT_EQ(std::wstring(text).rfind(L"Die Darstellung zeigt eine verkleinerte Vorschau", 0), 0u);
    save(area.grab(), "preview-mode5-crop");

    show(kEditScroll, 0);
    ASSERT_TRUE(p->render());
    w->project->state.stage = 12;
    w->ZoomFullHeight();
    const QImage& finished = show(kEditScroll, 0);
    const int resultBottom = zoomToWindow(p->result->height, w->view->zoom) - w->view->scrollPosition(false);
    EXPECT_GT(covered(finished, QRect(0, 0, finished.width() - 180, std::min(resultBottom, finished.height()))), 0.9);
    renderer->helpBox->getHeadlineText(text, 512);
    EXPECT_EQ(std::wstring(text), L"Einreihiges Panorama - Nachbearbeiten und ausgeben");
    EXPECT_EQ(renderer->helpBox->getRemarkHeight(), 0);
    save(area.grab(), "preview-mode0-result");

    // The overview of the same panorama, and its pop-up.
    OverviewHost overview;
    overview.activeDocument = [this]() { return w; };
    overview.mainWindowGeometry = [this]() { return area.geometry(); };
    overview.thumbnailBarY = []() { return 0; };
    PopupOverviewDialog popup(nullptr, &overview);
    overview.popup = &popup;
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    thumb.show();
    thumb.Update();
    // The wide row fills the width less the frame, in its aspect ratio.
    EXPECT_EQ(thumb.fitWidth, 476);
    EXPECT_EQ(thumb.fitHeight, int(double(p->result->height) * 476 / p->result->width));
    EXPECT_TRUE(thumb.rectDrawn);
    save(thumb.grab(), "overview-thumbnail");
    QTest::mouseDClick(&thumb, Qt::LeftButton, {}, QPoint(240, 32));
    QTest::qWait(100);
    ASSERT_TRUE(popup.isVisible());
    ASSERT_NE(popup.thumb, nullptr);
    EXPECT_LE(popup.width(), 1024);
    EXPECT_LE(popup.height(), 512);
    save(popup.grab(), "overview-popup");
    QTest::mouseDClick(popup.thumb, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(50);
    EXPECT_FALSE(popup.isVisible());

    // Back to the preview pictures: the details tiles and the overlaps.
    show(kEditDetails, 1);
    ASSERT_EQ(w->project->editor->editMode, kEditDetails);
    save(area.grab(), "preview-mode10-details");
    show(kEditScroll, 0);
    const QImage& aligned = show(kEditAlign, 1);
    ASSERT_EQ(w->project->editor->editMode, kEditAlign);
    EXPECT_GT(covered(aligned, body), 0.9);
    EXPECT_GT(countSelection(aligned), 200); // the current overlap's frame
    save(area.grab(), "preview-mode3-alignment");
}

} // namespace
