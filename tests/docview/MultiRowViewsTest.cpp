// What a multi-row window's overview and help box show. Nothing in the
// program makes a multi-row document, so the test puts one (the moon360
// photos in two rows) into a window's project before its first showing; the
// window then makes the 3D renderer. The overview frames the 3D or flat
// view's direction on the sphere and a click in it turns the view there;
// the help box names the step by edit mode and tells what the mouse does in
// the tab shown. With ZENTREL_SCREENSHOT_DIR set (under a real X server:
// xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb
// ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_MultiRowViewsTest)
// the window with its help box is written there as PNG files to be looked
// at; ZENTREL_SCREENSHOT_LANG=en or fr shows it in that language.
#include "ToolWindowFixture.h"

#include "../view3d/MultiRowFixture.h"
#include "dialogs/PaintCanvas.h"
#include "docview/PanoPreviewThumb.h"
#include "view3d/PanoramaMultiRow.h"
#include "view3d/Renderer3D.h"
#include "support/Language.h"

#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <string>

using namespace kvl;
using namespace tooltest;

namespace {

class MultiRowViews : public ToolWindow {
protected:
    void SetUp() override
    {
        dialogtest::application();
        kvl::resetPanoInterface();
        installRecorders();
        language = testsupport::screenshotLanguage();
        ASSERT_TRUE(testsupport::installLanguage(translator, language));
        area = std::make_unique<MyMDIArea>();
        area->resize(1100, 800);
        area->show();
        w = new MDIChildWin(nullptr, L"Zwei Reihen", panoMultiRow, &host);
        PanoramaProject* project = w->project;
        delete project->editor;
        delete project->document;
        doc = new PanoramaMultiRow(project, L"Zwei Reihen");
        project->document = doc;
        project->editor = new PanoramaEditorHelper(project, nullptr);
        project->editor->selectedIndex = -1;
        project->state.stage = 5;
        for (int k = 0; k < view3dtest::kPhotos; ++k) add(k, 36.0 * k, 0.0);
        for (int k = 0; k < view3dtest::kPhotos; ++k) add(k, 18.0 + 36.0 * k, 40.0);
        doc->panoramaList.assign(doc->images.begin(), doc->images.end());
        area->addSubWindow(w);
        w->showMaximized();
        QCoreApplication::processEvents();
        ASSERT_NE(w->renderer3D, nullptr);
        overview.activeDocument = [this]() { return w; };
        overview.eventReceiver = &events;
        overview.mainWindowGeometry = [this]() { return main; };
        overview.thumbnailBarY = []() { return 40; };
    }
    void TearDown() override
    {
        ToolWindow::TearDown();
        QCoreApplication::removeTranslator(&translator);
    }

    void add(int k, double yaw, double pitch)
    {
        auto* image = new InputImage;
        image->workImage = view3dtest::picture(view3dtest::photos()[size_t(k % view3dtest::kPhotos)]);
        image->projection.yaw = yaw;
        image->projection.pitch = pitch;
        image->projection.fov = view3dtest::kPhotoFov;
        doc->images.push_back(image);
    }
    void showView(int kind)
    {
        w->project->state.viewMode = kind;
        doc->SizeUpdate();
        w->view->UpdateScrollBars();
        w->canvas->horizontalScrollBar()->setValue(0);
        w->canvas->verticalScrollBar()->setValue(0);
        vp()->repaint();
        QCoreApplication::processEvents();
    }
    TooltipWindow& help() { return *w->renderer->helpWindow(); }
    std::wstring text(void (TooltipWindow::*get)(wchar_t*, size_t), size_t length)
    {
        std::vector<wchar_t> buffer(length);
        (help().*get)(buffer.data(), length);
        return buffer.data();
    }
    // The box as the window paints it, open, for the current state.
    void paintHelp()
    {
        help().shown = true;
        help().closed = false;
        help().rendered = false;
        vp()->repaint();
    }

    PanoramaMultiRow* doc = nullptr;
    QString language;
    QTranslator translator;
    EventCounter events;
    OverviewHost overview;
    QRect main{100, 50, 1500, 900};
};

// ------------------------------------------------------------------ help box

TEST_F(MultiRowViews, HelpBoxNamesTheStepAndTheMouseOfTheTabShown)
{
    const std::wstring headline = L"Mehrreihiges Panorama - ";
    const std::wstring view3D = L"Steuerung der 3D-Ansicht:\n\n-(A) Linke Maustaste:";
    const std::wstring view2D = L"Steuerung der 2D-Ansicht:\n\n-(A) Linke Maustaste:";
    const std::wstring reduced = L"Die Darstellung zeigt die ausgerichteten Bilder in reduzierter Auflösung";
    const struct {
        int stage, tab;
        tPanoEditMode mode;
        std::wstring headline, info;
        bool remark;
    } cases[] = {
        {1, 0, kEditScroll, L"Einzelbilder importieren",
         L"Mit 'Importieren...' können die Einzelbilder für das Panorama geladen werden.\n\nDie Bilder können in "
         L"beliebiger Reihenfolge und Lage vorliegen.\n\nFahren Sie dann mit dem Einstellen der 'Vorgaben' oder "
         L"'Ausrichten' zum Panorama fort.",
         false},
        {1, 1, kEditAlign, L"Einzelbilder importieren", L"Mit 'Importieren...'", false},
        {5, 0, kEditAlign, L"Bildausrichtung bearbeiten", L"Übersicht über die Einzelbilder.\n\nSie können", false},
        {5, 1, kEditAlign, L"Bildausrichtung bearbeiten",
         view3D + L"\nBild greifen und verschieben oder an der Ecke eines Bildes greifen und drehen\n-(B) Rechte "
                  L"Maustaste: Kamera bewegen\n- Mausrad: einzoomen/auszoomen",
         false},
        {5, 1, kEditBrightness, L"Helligkeitskorrektur ändern", view3D + L" Einzelbild auswählen\n-(B) Rechte", false},
        {5, 1, kEditGraphics, L"Grafiken einfügen", view3D + L"\nGrafik greifen und verschieben", false},
        {5, 1, kEditStraighten, L"Horizont begradigen", view3D + L" Kamera bewegen\n-(B)", false},
        {5, 1, kEditCrop, L"Bearbeiten und fertigstellen", view3D + L" Kamera bewegen\n-(B)", true},
        {5, 2, kEditAlign, L"Bildausrichtung bearbeiten", view2D + L"\nBild greifen und verschieben", false},
        {5, 2, kEditBrightness, L"Helligkeitskorrektur ändern", view2D + L" Einzelbild auswählen\n-(B) Rechte "
                                                                         L"Maustaste: Ansicht scrollen",
         false},
        {5, 2, kEditStraighten, L"Horizont begradigen",
         view2D + L" Panorama greifen und verschieben oder drehen\n-(B) Rechte Maustaste: Ansicht scrollen", false},
        {5, 2, kEditGraphics, L"Grafiken einfügen", view2D + L"\nGrafik greifen und verschieben", false},
        {5, 2, kEditBlending, L"Bearbeiten und fertigstellen",
         view2D + L" Ansicht scrollen\n-(B) Rechte Maustaste: Ansicht scrollen\n\nDie Darstellung zeigt eine "
                  L"Vorschau des Panoramas.",
         true},
        {5, 3, kEditScroll, L"Bearbeiten und fertigstellen", L"", true},
        {12, 1, kEditScroll, L"Nachbearbeiten und ausgeben", L"Das Panorama kann nun mit 'Speichern'", false},
        {12, 2, kEditAlign, L"Bildausrichtung bearbeiten", L"Das Panorama kann nun mit 'Speichern'", false},
    };
    for (const auto& c : cases) {
        w->project->state.stage = c.stage;
        w->project->state.viewMode = c.tab;
        w->project->editor->editMode = c.mode;
        help().project = w->project;
        const std::string at = std::to_string(c.stage) + "/" + std::to_string(c.tab) + "/" + std::to_string(c.mode);
        EXPECT_EQ(text(&TooltipWindow::getHeadlineText, 512), headline + c.headline) << at;
        const std::wstring info = text(&TooltipWindow::getInfoText, 1024);
        EXPECT_EQ(info.substr(0, c.info.size()), c.info) << at;
        if (c.info.empty()) EXPECT_TRUE(info.empty()) << at;
        EXPECT_EQ(text(&TooltipWindow::getRemark, 1024).rfind(reduced, 0) == 0, c.remark) << at;
    }
}

// The window's tabs choose what a multi-row window shows; each view comes
// back looking where it was left, and the thumbnails offer their menu only
// before the photos are placed.
TEST_F(MultiRowViews, TheTabsSwitchTheViewAndEachKeepsItsDirection)
{
    w->setTabVisible(w->View3DTab, true);
    w->setTabVisible(w->View2DTab, true);
    w->DisplayModeTab->setCurrentWidget(w->InputImagesTab);
    EXPECT_EQ(w->project->state.viewMode, mrViewArrangement);
    EXPECT_FALSE(w->contextMenuEnabled) << "stage 5: the photos are placed";

    w->DisplayModeTab->setCurrentWidget(w->View3DTab);
    EXPECT_EQ(w->project->state.viewMode, mrView3D);
    w->renderer3D->viewTo(100.0 * M_PI / 180.0, 20.0 * M_PI / 180.0, w->view);
    double pan = 0, tilt = 0, hfov = 0, vfov = 0;
    ASSERT_TRUE(w->renderer3D->getView(&pan, &tilt, &hfov, &vfov, w->view));
    const double panLeft = pan, tiltLeft = tilt;

    // The flat view first shown from the thumbnails looks where 3D looked.
    w->DisplayModeTab->setCurrentWidget(w->InputImagesTab);
    EXPECT_EQ(w->project->state.viewMode, mrViewArrangement);
    w->DisplayModeTab->setCurrentWidget(w->View2DTab);
    EXPECT_EQ(w->project->state.viewMode, mrViewFlat);
    w->renderer3D->viewTo(300.0 * M_PI / 180.0, -30.0 * M_PI / 180.0, w->view);

    // Back in 3D: the direction 3D was left in, not the flat view's.
    w->DisplayModeTab->setCurrentWidget(w->View3DTab);
    ASSERT_TRUE(w->renderer3D->getView(&pan, &tilt, &hfov, &vfov, w->view));
    EXPECT_NEAR(pan, panLeft, 0.5);
    EXPECT_NEAR(tilt, tiltLeft, 0.5);

    // Before the photos are placed the thumbnails have their menu.
    w->project->state.stage = 1;
    w->DisplayModeTab->setCurrentWidget(w->InputImagesTab);
    EXPECT_TRUE(w->contextMenuEnabled);
}

// The bar of display modes as a user meets it: below the view, 47 pixels
// high with its tabs whole, and a click on a tab shows that view.
TEST_F(MultiRowViews, TheDisplayModeBarShowsBelowTheViewAndAClickSwitches)
{
    w->setTabVisible(w->View3DTab, true);
    w->setTabVisible(w->View2DTab, true);
    QCoreApplication::processEvents();
    QTabWidget* bar = w->DisplayModeTab;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 47);
    QTabBar* tabs = bar->tabBar();
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_GT(tabs->height(), 20);
    EXPECT_LE(bar->mapTo(w->centralwidget, tabs->geometry().bottomLeft()).y(), w->centralwidget->height());
    // The view ends where the bar begins.
    const QRect view = w->canvas->geometry();
    EXPECT_LE(view.bottom(), bar->geometry().top());
    EXPECT_GE(view.bottom(), bar->geometry().top() - 2);

    const int index3D = bar->indexOf(w->View3DTab);
    ASSERT_GE(index3D, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index3D).center());
    EXPECT_EQ(w->project->state.viewMode, mrView3D);
    const int indexImages = bar->indexOf(w->InputImagesTab);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(indexImages).center());
    EXPECT_EQ(w->project->state.viewMode, mrViewArrangement);
}

TEST_F(MultiRowViews, HelpBoxShowsItsPictureInTheThreeDAndFlatViewsWhileEditing)
{
    showView(mrView3D);
    w->project->editor->editMode = kEditScroll;
    const struct {
        int stage, tab;
        bool picture;
    } cases[] = {{5, 1, true}, {5, 2, true}, {11, 1, true}, {5, 0, false}, {1, 1, false}, {12, 1, false}};
    for (const auto& c : cases) {
        w->project->state.stage = c.stage;
        showView(c.tab);
        paintHelp();
        TooltipWindow& box = help();
        const int hb = int(4 * box.boxScale + 0.5) + box.getHeadlineHeight();
        const int expected = hb + (c.picture ? 64 : 0) + int(16 * box.boxScale + 0.5) + box.getInfoTextHeight() +
                             box.getRemarkHeight() + int(22 * box.boxScale + 0.5);
        const std::string at = std::to_string(c.stage) + "/" + std::to_string(c.tab);
        EXPECT_EQ(box.boxHeight, expected) << at;
        EXPECT_LE(box.boxHeight, 721) << at;
        // Inside the globe, above the rows of photos: its blue, opaque, red
        // and blue the right way round.
        const uint32_t globe =
            reinterpret_cast<const uint32_t*>(box.boxImage.constScanLine(hb + 8 + 8))[(box.boxWidth - 64) / 2 + 32];
        EXPECT_EQ(globe == 0xff3a5f8au, c.picture) << at << " " << std::hex << globe;
    }
    // The window composes it into its canvas, top right.
    w->project->state.stage = 5;
    w->project->state.viewMode = mrView3D;
    paintHelp();
    const QImage& canvas = w->canvas->paintCanvas->image;
    const int hb = int(4 * help().boxScale + 0.5) + help().getHeadlineHeight();
    EXPECT_EQ(canvas.pixel(canvas.width() - help().boxWidth + (help().boxWidth - 64) / 2 + 32, hb + 16) & 0xffffffu,
              0x3a5f8au);
}

TEST_F(MultiRowViews, HelpBoxScreenshots)
{
    const struct {
        const char* name;
        int tab;
        tPanoEditMode mode;
    } shots[] = {{"help-multirow-3d-align", mrView3D, kEditAlign}, {"help-multirow-2d", mrViewFlat, kEditScroll}};
    for (const auto& s : shots) {
        showView(s.tab);
        w->project->editor->editMode = s.mode;
        paintHelp();
        QTest::qWait(30);
        const QPixmap picture = w->grab();
        EXPECT_EQ(picture.size(), w->size()) << s.name;
        const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (folder.isEmpty()) continue;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        const QString suffix = language.isEmpty() ? QString() : QStringLiteral("-") + language;
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromLatin1(s.name) +
                                 suffix + QStringLiteral(".png")));
    }
}

// ------------------------------------------------------------------ overview

TEST_F(MultiRowViews, OverviewShowsTheSphereOnlyInTheThreeDAndFlatViewsWhileEditing)
{
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    const struct {
        int stage, tab;
        int fitWidth;
    } cases[] = {{5, 1, 120}, {2, 2, 120}, {12, 1, 120}, {5, 0, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        w->project->state.stage = c.stage;
        showView(c.tab);
        thumb.Update();
        const std::string at = std::to_string(c.stage) + "/" + std::to_string(c.tab);
        // 800 x 400 fitted into 476 x 60.
        EXPECT_EQ(thumb.fitWidth, c.fitWidth) << at;
        EXPECT_EQ(thumb.fitHeight, c.fitWidth ? 60 : 0) << at;
        EXPECT_EQ(thumb.rectDrawn, c.fitWidth != 0) << at;
    }
    // The picture is the sphere: the two rows of photos around the horizon
    // and above it, the working-area colour towards the nadir.
    w->project->state.stage = 5;
    showView(mrView3D);
    thumb.rectDrawn = false;
    thumb.Update();
    const uint32_t background = uint32_t(EditorColors::editor_background) & 0xffffffu;
    int photoPixels = 0, nadirPhotoPixels = 0;
    for (int x = thumb.picLeft; x < thumb.picRight; ++x) {
        // Rows of the horizon and of 40 degrees up (30 and 17 of 60).
        for (int y : {thumb.picTop + 30, thumb.picTop + 17})
            photoPixels += (thumb.picture.pixel(x, y) & 0xffffffu) != background;
        nadirPhotoPixels += (thumb.picture.pixel(x, thumb.picBottom - 2) & 0xffffffu) != background;
    }
    EXPECT_GT(photoPixels, 2 * 120 * 9 / 10);
    EXPECT_EQ(nadirPhotoPixels, 0);
}

TEST_F(MultiRowViews, OverviewFramesTheThreeDViewAndAClickTurnsIt)
{
    showView(mrView3D);
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    thumb.show();
    thumb.Update();
    ASSERT_EQ(thumb.fitWidth, 120);
    ASSERT_EQ(thumb.picLeft, 180);
    ASSERT_EQ(thumb.picTop, 2);
    Renderer3D& r = *w->renderer3D;
    r.camera.yaw = 90;
    r.camera.pitch = 0;
    r.camera.fov = 60;
    thumb.DrawViewRect();
    ASSERT_TRUE(thumb.rectDrawn);
    // 60 degrees around 90 are 20 picture pixels around 30; the vertical
    // extent is symmetric around the horizon, 30 pixels down.
    EXPECT_EQ(thumb.drawnRect[0], 180 + 20);
    EXPECT_EQ(thumb.drawnRect[2], 180 + 40);
    EXPECT_NEAR((thumb.drawnRect[1] + thumb.drawnRect[3]) / 2.0, 2 + 30, 1.0);
    EXPECT_LT(thumb.drawnRect[1], 2 + 30 - 5);
    EXPECT_EQ(thumb.picture.pixel(200, thumb.drawnRect[1]) & 0xffffffu, 0xff2a00u);

    // A click turns the 3D view to the point: yaw across 360 degrees, pitch
    // from +90 at the top to -90 at the bottom.
    const int scrolled = w->canvas->horizontalScrollBar()->value();
    const int before = events.viewChanged;
    QTest::mousePress(&thumb, Qt::LeftButton, {}, QPoint(180 + 60, 2 + 15));
    EXPECT_NEAR(r.camera.yaw, 180.0, 1e-9);
    EXPECT_NEAR(r.camera.pitch, 45.0, 1e-9);
    EXPECT_GT(events.viewChanged, before);
    EXPECT_EQ(w->canvas->horizontalScrollBar()->value(), scrolled);
    EXPECT_FALSE(thumb.dragging);
    // Moving with the button held keeps turning it.
    QMouseEvent move(QEvent::MouseMove, QPointF(180 + 90, 2 + 45), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&thumb, &move);
    EXPECT_NEAR(r.camera.yaw, 270.0, 1e-9);
    EXPECT_NEAR(r.camera.pitch, -45.0, 1e-9);
    QTest::mouseRelease(&thumb, Qt::LeftButton, {}, QPoint(180 + 90, 2 + 45));

    // The frame follows the view turned there.
    thumb.DrawViewRect();
    EXPECT_NEAR((thumb.drawnRect[0] + thumb.drawnRect[2]) / 2.0, 180 + 90, 1.0);
    EXPECT_NEAR((thumb.drawnRect[1] + thumb.drawnRect[3]) / 2.0, 2 + 45, 1.0);

    // On the image tab the frame goes and the pixels under it come back.
    thumb.rectDrawn = false;
    thumb.Update();
    w->project->state.viewMode = mrViewArrangement;
    thumb.DrawViewRect();
    EXPECT_FALSE(thumb.rectDrawn);
    const QImage clean = thumb.picture.copy();
    w->project->state.viewMode = mrView3D;
    thumb.DrawViewRect();
    EXPECT_TRUE(thumb.rectDrawn);
    EXPECT_NE(thumb.picture, clean);
    w->project->state.viewMode = mrViewArrangement;
    thumb.DrawViewRect();
    EXPECT_FALSE(thumb.rectDrawn);
    EXPECT_EQ(thumb.picture, clean);
}

TEST_F(MultiRowViews, OverviewClickScrollsTheFlatViewToThePoint)
{
    showView(mrViewFlat);
    PanoPreviewThumb thumb(nullptr, true, &overview);
    thumb.resize(480, 64);
    thumb.show();
    thumb.Update();
    ASSERT_EQ(thumb.fitWidth, 120);
    QTest::mousePress(&thumb, Qt::LeftButton, {}, QPoint(180 + 60, 2 + 30));
    double pan = 0, tilt = 0, hfov = 0, vfov = 0;
    ASSERT_TRUE(w->renderer3D->getView(&pan, &tilt, &hfov, &vfov, w->view));
    EXPECT_NEAR(pan, 180.0, 2.0);
    EXPECT_NEAR(tilt, 0.0, 2.0);
    thumb.DrawViewRect();
    EXPECT_NEAR((thumb.drawnRect[0] + thumb.drawnRect[2]) / 2.0, 180 + 60, 1.5);
}

TEST_F(MultiRowViews, PopupShowsTheSphereFromTheFifthStage)
{
    const struct {
        int stage, mainWidth, width, height;
    } cases[] = {{5, 1500, 800, 400}, {5, 400, 400, 200}, {9, 400, 400, 200}};
    w->project->state.viewMode = mrViewArrangement; // the overview itself shows nothing here
    for (const auto& c : cases) {
        w->project->state.stage = c.stage;
        main.setWidth(c.mainWidth);
        PopupOverviewDialog popup(nullptr, &overview);
        overview.popup = &popup;
        popup.show();
        QTest::qWait(20);
        ASSERT_NE(popup.thumb, nullptr) << c.stage;
        EXPECT_EQ(popup.width(), c.width) << c.mainWidth;
        EXPECT_EQ(popup.height(), c.height) << c.mainWidth;
        popup.close();
        overview.popup = nullptr;
    }
}

} // namespace
