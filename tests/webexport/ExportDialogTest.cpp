// The export dialog and its viewer settings panel, driven offscreen: the
// forms as built, values in and out, the adaptations to the kind of
// panorama, the dialog's buttons, the panel's handlers, the presets row and
// the dialog command through the entry point.
#include "RecordFixture.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"
#include "webexport/ExportApplet.h"
#include "webexport/ExportFiles.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/InteractiveSettingsWidget.h"
#include "webexport/MainDlg.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"
#include "support/Language.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using kvl::InteractiveSettingsWidget;
using kvl::MainDlg;
using kvl::Settings;

namespace {

// Runs `act` on the next modal window that opens (a message box, an input
// or file dialog) and records its text; gives up after ten seconds, or when
// the watch goes out of scope.
struct ModalWatch {
    QString title;
    QString text;
    int seen = 0;
    std::vector<QPointer<QTimer>> timers;
    ~ModalWatch()
    {
        for (auto& t : timers) delete t.data();
    }
    void expect(std::function<void(QWidget*)> act)
    {
        auto* timer = new QTimer;
        timers.push_back(timer);
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, tries, act] {
            QWidget* modal = QApplication::activeModalWidget();
            bool none = !modal || qobject_cast<MainDlg*>(modal);
            if (none && ++*tries < 1000) return;
            timer->stop();
            timer->deleteLater();
            if (none) return;
            ++seen;
            title = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
            if (auto* input = qobject_cast<QInputDialog*>(modal)) text = input->labelText();
            act(modal);
        });
        timer->start(10);
    }
};

void answer(QWidget* modal, QMessageBox::StandardButton button)
{
    qobject_cast<QMessageBox*>(modal)->button(button)->click();
}

bool gPosition = false;
bool gHeading = false;
void fakeLocation(void*, bool& position, bool& heading)
{
    position = gPosition;
    heading = gHeading;
}
double gScale = 1.0;
double fakeScale()
{
    return gScale;
}
int gPreviewW = 0, gPreviewH = 0;
int fakePreview(void*, double* pan, double* tilt, double* hfov, int w, int h, double, double, void*)
{
    gPreviewW = w;
    gPreviewH = h;
    *pan = 123.0;
    *tilt = -12.5;
    *hfov = 77.0;
    return 1;
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPosition = gHeading = true;
        gScale = 1.0;
        fixture.record.hasLocationDataCb = fakeLocation;
        fixture.record.getDpiScaleCb = fakeScale;
        fixture.setAppDataFolder(appData.wpath());
        kvl::parcd = &fixture.record;
        kvl::viewerProps = kvl::ViewerProperties();
        kvl::viewerProps.imageWidth = 2000;
        kvl::viewerProps.imageHeight = 1000;
        Settings::initConfig();
        Settings::initFov();
    }
    void TearDown() override { kvl::parcd = nullptr; }

    std::unique_ptr<InteractiveSettingsWidget> panel()
    {
        return std::make_unique<InteractiveSettingsWidget>(nullptr, nullptr, kvl::viewerProps);
    }
    std::unique_ptr<MainDlg> dialog(const std::wstring& name = L"pano")
    {
        return std::make_unique<MainDlg>(nullptr, name, kvl::viewerProps);
    }

    RecordFixture fixture;
    testsupport::TempDir appData;
};

TEST_F(Panel, FormsAreBuiltAsDrawn)
{
    QWidget host;
    Ui_interactivesettingswidget form;
    form.setupUi(&host);
    EXPECT_EQ(form.catList->count(), 14);
    EXPECT_EQ(form.tabWidget->count(), 14);
    EXPECT_EQ(form.catList->item(13)->text(), "VR-Modus (beta)");
    EXPECT_EQ(form.tabWidget->widget(11)->objectName(), "mapPage");
    EXPECT_EQ(form.extensionBox->currentText(), "*.js");
    EXPECT_EQ(form.positionBox->currentText(), "zentriert");
    EXPECT_EQ(form.advancedBox->maximumHeight(), 24);
    EXPECT_EQ(form.pan->minimum(), 0);
    EXPECT_EQ(form.pan->maximum(), 360);
    EXPECT_EQ(form.tilt->minimum(), -90);
    EXPECT_EQ(form.tilt->maximum(), 90);
    EXPECT_DOUBLE_EQ(form.hfovMin->minimum(), 0.1);
    EXPECT_EQ(form.hfovMax->maximum(), 165);
    EXPECT_EQ(form.hfov->decimals(), 2);
    EXPECT_TRUE(form.panMin->isReadOnly());
    EXPECT_EQ(form.pageWidthEdit->minimum(), 50);
    EXPECT_EQ(form.pageHeightEdit->maximum(), 4096);
    EXPECT_EQ(form.gmZoomBox->maximum(), 20);
    EXPECT_EQ(form.gmZoomBox->value(), 18);
    EXPECT_EQ(form.restartEdit->maximum(), 1000);
    EXPECT_EQ(form.restartEdit->value(), 5);
    EXPECT_DOUBLE_EQ(form.autoZoomEdit->minimum(), 0.1);
    EXPECT_EQ(form.autoZoomEdit->maximum(), 2);
    EXPECT_DOUBLE_EQ(form.autoZoomEdit->singleStep(), 0.1);
    EXPECT_EQ(form.scaleBox->count(), 19);
    EXPECT_EQ(form.scaleBox->itemText(18), "10%");
    EXPECT_EQ(form.orientationBox->count(), 12);
    EXPECT_EQ(form.mapTypeBox->itemText(0), "Hybrid (Satellit+Straßenkarte) | Google Maps");
    EXPECT_GE(host.minimumWidth(), 800);
    EXPECT_GE(host.minimumHeight(), 514);

    auto dlg = dialog();
    // Every picture the forms and the help texts name is compiled in.
    for (const char* picture :
         {":/icons/BMPS/hidpi/info_24.png", ":/icons/icons/ZentrelIcons/png/save.png",
          ":/icons/icons/ZentrelIcons/png/open.png", ":/icons/icons/ZentrelIcons/png/help2.png",
          ":/toolbar/BMPS/tbdesigns/controls1_s.png", ":/toolbar/BMPS/tbdesigns/controls8_s.png",
          ":/compass/BMPS/compassDesigns/compass60.png", ":/compass/BMPS/compassDesigns/radarToolbar.png",
          ":/treeBranch/BMPS/png/branchOpenHover.png", ":/treeBranch/BMPS/png/upDown.png",
          ":/marker/BMPS/hotspots/marker/marker_lima.png"})
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture;
    EXPECT_EQ(QPixmap(":/toolbar/BMPS/tbdesigns/controls3_s.png").size(), QSize(300, 33));
    EXPECT_EQ(dlg->windowTitle(), "Interaktives HTML5-Panorama/Zoom-Bild speichern...");
    EXPECT_EQ(dlg->minimumSize(), QSize(812, 630));
    EXPECT_EQ(dlg->maximumSize(), QSize(812, 630));
    EXPECT_EQ(dlg->settingsWidget->minimumSize(), QSize(800, 514));
}

TEST_F(Panel, InitThenGetValuesGivesEveryFieldBack)
{
    kvl::_ViewerSettings& c = Settings::aconfig;
    c.TextColor = 0x123456;
    c.ShadowColor = 0x654321;
    c.BackgroundColor = 0x0A0B0C;
    c.ShowHotspots = false;
    c.MouseMode = 1;
    c.TouchMode = 0;
    c.ZoomMode = 1;
    c.AddToolbar = true; // a switched-off toolbar disables its buttons
    c.ShowToolbar = false;
    c.Position = 3;
    c.PlayButton = false;
    c.ShowToolbarFullscreen = false;
    c.TBDesign = 6;
    c.ShowArrowButtons = false;
    c.ShowZoomButtons = false;
    c.AddGyro = true;
    c.GyroEnabled = true;
    c.GyroButton = true;
    c.InfoHTML = L"<b>Grüße</b>";
    c.ShowInfoBox = true;
    c.AddAudioButton = false;
    c.HotspotsButton = true;
    c.Title = L"Berg & Tal";
    c.AutoPlay = true;
    c.PanRate = -3.5;
    c.TiltRate = 1.25;
    c.ZoomRate = 0.5;
    c.Restart = 17;
    c.LogoImage = L"/x/logo.png";
    c.LogoURL = L"https://example.org";
    c.Sound = L"/x/wind.mp3";
    c.AudioAutoplay = false;
    c.AudioLoop = false;
    c.AudioGlobal = true;
    c.ShowWebGLWarning = true;
    c.ExtensionJSON = true;
    c.InfoGlobal = true;
    c.ShortDescription = L"Kurz";
    c.LittlePlanetIntro = true;
    c.AddVrMode = true;
    c.VrGamepadEnabled = false;
    c.VrDisplayType = 1;
    c.AddGallery = true;
    c.GalleryButtons = 2;
    c.GalleryPosition = 1;
    c.GalleryThumbnailVisible = false;
    c.AddMap = true;
    c.AddOrientation = true;
    c.PositionNorth = true;
    c.OrientationElement = 8;
    c.OrientationElementPosition = 2;
    c.MapPosition = 1;
    c.MapType = 2;
    c.MapZoom = 7;
    c.GmAPIKey = L"KEY-0123456789";
    c.MapVisible = true;
    c.MapHideOnMarker = false;
    c.MapRadar = false;
    c.MapZoomControls = false;
    c.MapTypeControls = false;
    c.outputScale = 55;
    c.contextMenu.AddContextMenu = true;
    c.contextMenu.entries = {{1, L"", L""}, {0, L"", L""}, {2, L"", L""}, {3, L"", L""}, {0, L"", L""},
                             {7, L"Über uns", L"alert('hi');"}, {0, L"", L""}, {4, L"", L""},
                             {0, L"", L""}, {5, L"", L""}};
    Settings::fovconfig = {10.0, 120.0, 45.0, -5.0, 70.0};
    fixture.record.jpegQuality = 90;
    fixture.record.pageWidthPx = 800;
    fixture.record.pageHeightPx = 600;
    fixture.record.pageWidthPct = 70;
    fixture.record.pageHeightPct = 60;
    fixture.record.pageInPercent = 1;
    fixture.record.pageFullWindow = 0;
    const kvl::_ViewerSettings stored = c;

    auto p = panel();
    kvl::_ViewerSettings out;
    kvl::_FovSettings fov;
    kvl::_PAQTVRRecord record{};
    p->getValues(&out, &fov, &record);

#define SAME(field) EXPECT_EQ(out.field, stored.field) << #field
    SAME(TextColor); SAME(ShadowColor); SAME(BackgroundColor); SAME(ShowHotspots); SAME(MouseMode);
    SAME(TouchMode); SAME(ZoomMode); SAME(AddToolbar); SAME(ShowToolbar); SAME(Position); SAME(PlayButton);
    SAME(ShowToolbarFullscreen); SAME(TBDesign); SAME(ShowArrowButtons); SAME(ShowZoomButtons); SAME(AddGyro);
    SAME(GyroEnabled); SAME(GyroButton); SAME(InfoHTML); SAME(ShowInfoBox); SAME(AddAudioButton);
    SAME(HotspotsButton); SAME(Title); SAME(AutoPlay); SAME(PanRate); SAME(TiltRate); SAME(ZoomRate);
    SAME(Restart); SAME(LogoImage); SAME(LogoURL); SAME(Sound); SAME(AudioAutoplay); SAME(AudioLoop);
    SAME(AudioGlobal); SAME(ShowWebGLWarning); SAME(ExtensionJSON); SAME(InfoGlobal); SAME(ShortDescription);
    SAME(LittlePlanetIntro); SAME(AddVrMode); SAME(VrGamepadEnabled); SAME(VrDisplayType); SAME(AddGallery);
    SAME(GalleryButtons); SAME(GalleryPosition); SAME(GalleryThumbnailVisible); SAME(AddMap);
    SAME(AddOrientation); SAME(PositionNorth); SAME(OrientationElement); SAME(OrientationElementPosition);
    SAME(MapPosition); SAME(MapType); SAME(MapZoom); SAME(GmAPIKey); SAME(MapVisible); SAME(MapHideOnMarker);
    SAME(MapRadar); SAME(MapZoomControls); SAME(MapTypeControls); SAME(outputScale);
    SAME(contextMenu.AddContextMenu);
#undef SAME
    ASSERT_EQ(out.contextMenu.entries.size(), stored.contextMenu.entries.size());
    for (size_t i = 0; i < out.contextMenu.entries.size(); ++i) {
        EXPECT_EQ(out.contextMenu.entries[i].type, stored.contextMenu.entries[i].type) << i;
        EXPECT_EQ(out.contextMenu.entries[i].caption, stored.contextMenu.entries[i].caption) << i;
        EXPECT_EQ(out.contextMenu.entries[i].action, stored.contextMenu.entries[i].action) << i;
    }
    EXPECT_EQ(fov.hfovMin, 10.0);
    EXPECT_EQ(fov.hfovMax, 120.0);
    EXPECT_EQ(fov.pan, 45.0);
    EXPECT_EQ(fov.tilt, -5.0);
    EXPECT_EQ(fov.hfov, 70.0);
    EXPECT_EQ(record.jpegQuality, 90);
    EXPECT_EQ(record.pageWidthPx, 800);
    EXPECT_EQ(record.pageHeightPx, 600);
    EXPECT_EQ(record.pageWidthPct, 70);
    EXPECT_EQ(record.pageHeightPct, 60);
    EXPECT_EQ(record.pageInPercent, 1);
    EXPECT_EQ(record.pageFullWindow, 0);
    EXPECT_EQ(p->form.pageWidthEdit->value(), 70);
    EXPECT_TRUE(p->form.hideToolbarBox->isChecked());
    EXPECT_EQ(p->form.pixelSizeLabel->text(), QString::fromUtf8("1100x550 Pixel ≈ 0.60 Megapixel"));
}

TEST_F(Panel, ScaleQualityAndMenuEntriesReadBackByTheirSteps)
{
    struct Scale { int stored, index, back; };
    for (Scale s : {Scale{100, 0, 100}, Scale{10, 18, 10}, Scale{97, 0, 100}, Scale{57, 8, 60}, Scale{110, 0, 100},
                    Scale{5, 18, 10}}) {
        Settings::aconfig.outputScale = s.stored;
        auto p = panel();
        EXPECT_EQ(p->form.scaleBox->currentIndex(), s.index) << s.stored;
        EXPECT_EQ(p->getScale(), s.back) << s.stored;
    }
    struct Quality { int stored, back; };
    for (Quality q : {Quality{70, 70}, Quality{75, 80}, Quality{89, 80}, Quality{90, 90}, Quality{100, 90}}) {
        fixture.record.jpegQuality = q.stored;
        auto p = panel();
        EXPECT_EQ(p->getJpegQuality(), q.back) << q.stored;
    }
    struct Menu { std::vector<int> stored, back; };
    for (const Menu& m : {Menu{{1, 0, 2, 3, 0, 4, 0, 5}, {1, 0, 2, 3, 0, 4, 0, 5}}, Menu{{5, 0, 1}, {1, 0, 5}},
                          Menu{{}, {}}, Menu{{6, 0, 0}, {}}}) {
        Settings::aconfig.contextMenu.entries.clear();
        for (int t : m.stored) Settings::aconfig.contextMenu.entries.push_back({t, L"", L""});
        auto p = panel();
        kvl::_ViewerSettings out;
        kvl::_FovSettings fov;
        p->getValues(&out, &fov, nullptr);
        std::vector<int> types;
        for (auto& e : out.contextMenu.entries) types.push_back(e.type);
        EXPECT_EQ(types, m.back);
    }
}

TEST_F(Panel, AdaptsToZoomImagesSpheresAndLocationData)
{
    struct Case {
        const char* name;
        int document, viewType;
        double tiltMin, tiltMax;
        bool position, heading;
        bool zoom, sphere;
    };
    const Case cases[] = {
        {"sphere with data", 0, 0, -90, 90, true, true, false, true},
        {"partial panorama", 0, 0, -20, 20, true, true, false, false},
        {"document", 1, 0, -90, 90, true, true, true, false},
        {"zoom image chosen", 0, 1, -90, 90, true, true, true, false},
        {"no location", 0, 0, -90, 90, false, false, false, true},
        {"heading only", 0, 0, -90, 90, false, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fixture.record.isDocument = k.document;
        kvl::viewerProps.viewType = k.viewType;
        fixture.record.tiltMin = k.tiltMin;
        fixture.record.tiltMax = k.tiltMax;
        gPosition = k.position;
        gHeading = k.heading;
        Settings::aconfig.AddMap = Settings::aconfig.AddOrientation = true;
        Settings::aconfig.LittlePlanetIntro = Settings::aconfig.AddVrMode = true;
        auto p = panel();
        auto& f = p->form;
        for (int row : {2, 10, 13}) {
            EXPECT_EQ(bool(f.catList->item(row)->flags() & Qt::ItemIsEnabled), !k.zoom) << row;
            EXPECT_EQ(f.catList->item(row)->toolTip(),
                      k.zoom ? QString::fromUtf8("nicht verfügbar bei einem 2D-Zoom-Bild") : QString());
        }
        for (QWidget* w : {(QWidget*)f.addGyro, (QWidget*)f.gyroEnabled, (QWidget*)f.gyroButton,
                           (QWidget*)f.miViewItems, (QWidget*)f.miGyroControl, (QWidget*)f.littlePlanetIntroBox,
                           (QWidget*)f.mapRadarBox})
            EXPECT_EQ(w->isHidden(), k.zoom) << w->objectName().toStdString();
        EXPECT_EQ(f.autoPanEdit->maximum(), k.zoom ? 100 : 90);
        EXPECT_EQ(f.autoTiltEdit->minimum(), k.zoom ? -100 : -90);
        EXPECT_EQ(f.autoPanLabel->text(),
                  QString::fromUtf8(k.zoom ? "Horizontal scrollen (%/sek):" : "Auto-Pan-Rate (°/sek):"));
        EXPECT_EQ(f.littlePlanetIntroBox->isEnabled(), k.sphere);
        EXPECT_EQ(f.vrModeBox->isEnabled(), k.sphere);
        EXPECT_EQ(f.miViewItems->isEnabled(), k.sphere);
        EXPECT_EQ(f.addMapBox->isEnabled(), k.position);
        EXPECT_EQ(f.addMapBox->isChecked(), k.position);
        EXPECT_EQ(f.addMapBox->title().endsWith("(keine Daten vorhanden)"), !k.position);
        EXPECT_EQ(f.addOrientationBox->isEnabled(), k.heading);
        EXPECT_EQ(f.addOrientationBox->title(),
                  k.heading ? "Orientierung ausgeben" : "Orientierung ausgeben (keine Daten vorhanden)");
        kvl::_ViewerSettings out;
        kvl::_FovSettings fov;
        p->getValues(&out, &fov, nullptr);
        EXPECT_EQ(out.LittlePlanetIntro, k.sphere);
        EXPECT_TRUE(out.AddVrMode); // kept, even where not offered
        EXPECT_EQ(out.AddMap, k.position);
        EXPECT_EQ(out.AddOrientation, k.heading);
    }
}

// The record carries the project's hotspot list itself: its "show hotspots"
// box is offered exactly when the list holds one.
TEST_F(Panel, HotspotsBoxFollowsTheRecordsList)
{
    kvl::hotSpotv3 door;
    std::vector<kvl::hotSpotv3*> none, one{&door};
    struct Case {
        const char* name;
        std::vector<kvl::hotSpotv3*>* list;
        bool enabled;
    };
    for (const Case& k : {Case{"no list", nullptr, false}, Case{"empty list", &none, false},
                          Case{"one hotspot", &one, true}}) {
        SCOPED_TRACE(k.name);
        fixture.record.hotspots = k.list;
        auto p = panel();
        EXPECT_EQ(p->form.hotspotsBox->isEnabled(), k.enabled);
        EXPECT_TRUE(p->form.hotspotsBox->isHidden());
    }
    fixture.record.hotspots = nullptr;
}

TEST_F(Panel, PageRefreshFollowsItsRules)
{
    // Each case: set up the widgets, show a page, read one widget's state.
    struct Case {
        const char* name;
        int page;
        std::function<void(Ui_interactivesettingswidget&)> setup;
        std::function<bool(Ui_interactivesettingswidget&)> expect;
    };
    using F = Ui_interactivesettingswidget;
    const Case cases[] = {
        {"toolbar off disables the design", 3, [](F& f) { f.addTBBox->setChecked(false); },
         [](F& f) { return !f.designBox->isEnabled() && !f.tbButtonsBox->isEnabled(); }},
        {"info text enables the info box", 3, [](F& f) { f.infoTextEdit->setPlainText("x"); },
         [](F& f) { return f.showInfoBox->isEnabled(); }},
        {"no sound disables the audio button", 3, [](F& f) { f.soundFile->clear(); },
         [](F& f) { return !f.audioButtonBox->isEnabled(); }},
        {"gyro off disables its button", 3, [](F& f) { f.addGyro->setChecked(false); },
         [](F& f) {
             return !f.gyroButton->isEnabled() &&
                    f.gyroButton->toolTip() ==
                        QString::fromUtf8("Unter \"Steuerung\" zunächst die Gyroskop-Steuerung aktivieren");
         }},
        {"sound enables autoplay", 4, [](F& f) { f.soundFile->setText("/a.mp3"); },
         [](F& f) { return f.audioAutoPlay->isEnabled() && f.audioLoop->isEnabled(); }},
        {"gyro on enables the menu item", 8, [](F& f) { f.addGyro->setChecked(true); },
         [](F& f) { return f.miGyroControl->isEnabled(); }},
        {"hidden toolbar disables thumbnails", 9, [](F& f) { f.hideToolbarBox->setChecked(true); },
         [](F& f) { return !f.galleryThumbsVisible->isEnabled(); }},
        {"map with toolbar enables visibility", 11, [](F& f) { f.hideToolbarBox->setChecked(false); },
         [](F& f) { return f.mapVisibleBox->isEnabled(); }},
        {"map without toolbar disables visibility", 11, [](F& f) { f.hideToolbarBox->setChecked(true); },
         [](F& f) { return !f.mapVisibleBox->isEnabled(); }},
    };
    Settings::aconfig.AddMap = true;
    Settings::aconfig.GmAPIKey = L"0123456789";
    for (const Case& k : cases) {
        auto p = panel();
        k.setup(p->form);
        p->form.tabWidget->setCurrentIndex(k.page);
        p->on_tabWidget_currentChanged(0);
        EXPECT_TRUE(k.expect(p->form)) << k.name;
    }
}

TEST_F(Panel, HandlersKeepTheWidgetsConsistent)
{
    gScale = 1.2;
    auto p = panel();
    auto& f = p->form;
    p->show();
    EXPECT_EQ(f.advancedBox->maximumHeight(), 28);
    EXPECT_EQ(f.miCustomItemBox->maximumHeight(), 28);
    f.advancedBox->setChecked(true);
    EXPECT_EQ(f.advancedBox->maximumHeight(), 124);
    f.contextMenuBox->setChecked(true);
    f.miCustomItemBox->setChecked(true);
    EXPECT_EQ(f.miCustomItemBox->maximumHeight(), 139);

    // Page size: each unit keeps its own pair.
    f.pageSizeBox->setChecked(false);
    EXPECT_TRUE(f.pageWidthEdit->isEnabled());
    f.pageSizeUnit->setCurrentIndex(1);
    EXPECT_EQ(f.pageWidthEdit->value(), 80);
    EXPECT_EQ(f.pageHeightEdit->value(), 80);
    f.pageSizeUnit->setCurrentIndex(0);
    EXPECT_EQ(f.pageWidthEdit->value(), 1024);
    EXPECT_EQ(f.pageHeightEdit->value(), 540);
    f.pageWidthEdit->setValue(640);
    f.pageSizeBox->setChecked(true);
    EXPECT_FALSE(f.pageSizeUnit->isEnabled());

    // Thumbnails and map visibility exclude each other; hiding the toolbar
    // clears both.
    f.galleryThumbsVisible->setChecked(true);
    f.mapVisibleBox->setChecked(true);
    EXPECT_FALSE(f.galleryThumbsVisible->isChecked());
    f.galleryThumbsVisible->setChecked(true);
    EXPECT_FALSE(f.mapVisibleBox->isChecked());
    f.hideToolbarBox->setChecked(true);
    EXPECT_FALSE(f.galleryThumbsVisible->isChecked());
    EXPECT_FALSE(f.mapVisibleBox->isChecked());

    f.orientationBox->setCurrentIndex(11);
    EXPECT_TRUE(f.orientationPositionBox->isHidden());
    f.orientationBox->setCurrentIndex(2);
    EXPECT_FALSE(f.orientationPositionBox->isHidden());
    f.mapTypeBox->setCurrentIndex(3);
    EXPECT_TRUE(f.mapTypeControlBox->isHidden());
    f.addGyro->setChecked(false);
    EXPECT_FALSE(f.gyroEnabled->isEnabled());

    // The preview: the window size while the page fills it, else the pixels.
    fixture.record.fovPreviewCb = fakePreview;
    f.hfovMin->setValue(20);
    p->on_previewButton_clicked();
    EXPECT_EQ(gPreviewW, 1600);
    EXPECT_EQ(gPreviewH, 900);
    EXPECT_EQ(f.pan->value(), 123.0);
    EXPECT_EQ(f.tilt->value(), -12.5);
    EXPECT_EQ(f.hfov->value(), 77.0);
    EXPECT_EQ(f.hfovMin->value(), 20.0);
    f.pageSizeBox->setChecked(false);
    p->on_previewButton_clicked();
    EXPECT_EQ(gPreviewW, 640);
    EXPECT_EQ(gPreviewH, 540);
}

TEST_F(Panel, LeavingTheMapPageWithoutAKeyWarnsOnce)
{
    Settings::aconfig.AddMap = true;
    Settings::aconfig.GmAPIKey = L"short";
    auto p = panel();
    ModalWatch watch;
    watch.expect([](QWidget* m) { answer(m, QMessageBox::Ok); });
    p->form.catList->setCurrentRow(11);
    QTest::qWait(50);
    EXPECT_EQ(watch.seen, 0);
    p->form.catList->setCurrentRow(3);
    QTest::qWait(50);
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.text, QString::fromUtf8("Google Maps kann nur im Viewer dargestellt werden, wenn ein Google "
                                            "Maps API-Key eingetragen ist!"));
    ModalWatch second;
    second.expect([](QWidget* m) { answer(m, QMessageBox::Ok); });
    p->form.catList->setCurrentRow(5);
    QTest::qWait(50);
    EXPECT_EQ(second.seen, 0);
}

TEST_F(Panel, PresetsAreSavedChosenAndDeleted)
{
    auto dlg = dialog();
    auto& f = dlg->settingsWidget->form;
    f.titleEdit->setText(QString::fromUtf8("Nachtansicht"));
    f.designBox->setCurrentIndex(4);
    f.miCustomItemBox->setChecked(true);
    f.miCaptionEdit->setText(QString::fromUtf8("Grüße"));

    ModalWatch input;
    input.expect([](QWidget* m) {
        auto* d = qobject_cast<QInputDialog*>(m);
        d->setTextValue("Tour/Nacht\\Innen");
        d->accept();
    });
    QTest::mouseClick(f.saveSettingButton, Qt::LeftButton);
    EXPECT_EQ(input.title, "Einstellungen speichern");
    EXPECT_EQ(input.text, "Bezeichnung:\t\t\t\t\t\t\t");
    QString file = QString::fromStdString(appData.path()) + "appletSettings/Tour_Nacht_Innen.iniq";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(f.settingsBox->currentText(), "Tour_Nacht_Innen");
    EXPECT_TRUE(f.deleteSettingButton->isEnabled());

    // Saving again under that name asks; No writes nothing.
    f.designBox->setCurrentIndex(1);
    QByteArray before = [&] { QFile in(file); in.open(QIODevice::ReadOnly); return in.readAll(); }();
    ModalWatch again, question;
    again.expect([&question](QWidget* m) {
        question.expect([](QWidget* q) { answer(q, QMessageBox::No); });
        qobject_cast<QInputDialog*>(m)->accept();
    });
    QTest::mouseClick(f.saveSettingButton, Qt::LeftButton);
    EXPECT_EQ(question.text, QString::fromUtf8("Die Einstellung 'Tour_Nacht_Innen' überschreiben?"));
    QByteArray after = [&] { QFile in(file); in.open(QIODevice::ReadOnly); return in.readAll(); }();
    EXPECT_EQ(before, after);
    // Yes rewrites it and keeps the list.
    again.expect([&question](QWidget* m) {
        question.expect([](QWidget* q) { answer(q, QMessageBox::Yes); });
        qobject_cast<QInputDialog*>(m)->accept();
    });
    QTest::mouseClick(f.saveSettingButton, Qt::LeftButton);
    EXPECT_EQ(f.settingsBox->count(), 1);
    kvl::PresetValues stored;
    ASSERT_TRUE(kvl::PresetStore::load(L"Tour_Nacht_Innen", stored));
    EXPECT_EQ(stored.TBDesign, 1);
    EXPECT_EQ(stored.ContextMenuCustomCaption, L"Grüße");

    // Editing the title deselects; choosing the preset loads it.
    f.titleEdit->setText("anders");
    EXPECT_EQ(f.settingsBox->currentIndex(), -1);
    EXPECT_FALSE(f.deleteSettingButton->isEnabled());
    f.designBox->setCurrentIndex(7);
    f.settingsBox->setCurrentIndex(0);
    EXPECT_EQ(f.titleEdit->text(), "Nachtansicht");
    EXPECT_EQ(f.designBox->currentIndex(), 1);
    EXPECT_EQ(f.settingsBox->currentIndex(), 0); // loading keeps the choice

    // A new panel lists it; deleting asks and leaves nothing selected.
    auto second = dialog();
    auto& g = second->settingsWidget->form;
    ASSERT_EQ(g.settingsBox->count(), 1);
    EXPECT_EQ(g.settingsBox->currentIndex(), -1);
    g.settingsBox->setCurrentIndex(0);
    ModalWatch remove;
    remove.expect([](QWidget* m) { answer(m, QMessageBox::Yes); });
    QTest::mouseClick(g.deleteSettingButton, Qt::LeftButton);
    EXPECT_EQ(remove.text, QString::fromUtf8("Diese Einstellung wirklich löschen?"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(g.settingsBox->count(), 0);
    EXPECT_EQ(g.settingsBox->currentIndex(), -1);
    EXPECT_FALSE(g.deleteSettingButton->isEnabled());
}

TEST_F(Panel, DialogNamesTypesAndReset)
{
    struct Name { std::wstring in; QString shown; };
    for (const Name& n : {Name{L"pano", "pano.html"}, Name{L"pano.html", "pano.html"},
                          Name{L"pano.HTML", "pano.HTML.html"}, Name{L"a", "a.html"}})
        EXPECT_EQ(dialog(n.in)->ui.filenameEdit->text(), n.shown);

    fixture.record.isDocument = 1;
    Settings::aconfig.MouseMode = Settings::aconfig.TouchMode = 0;
    {
        auto dlg = dialog();
        ASSERT_EQ(dlg->ui.typeBox->count(), 1);
        EXPECT_EQ(dlg->ui.typeBox->itemText(0), "Flaches 2D-Zoom-Bild");
        EXPECT_EQ(kvl::viewerProps.viewType, 0);
        EXPECT_FALSE(dlg->settingsWidget->form.catList->item(13)->flags() & Qt::ItemIsEnabled);
        EXPECT_EQ(dlg->settingsWidget->form.mouseModeBox->currentIndex(), 0);
    }
    fixture.record.isDocument = 0;

    auto dlg = dialog();
    auto& f = dlg->settingsWidget->form;
    ASSERT_EQ(dlg->ui.typeBox->count(), 2);
    f.catList->setCurrentRow(13);
    dlg->ui.typeBox->setCurrentIndex(1);
    EXPECT_EQ(f.catList->currentRow(), 11);
    EXPECT_EQ(f.tabWidget->currentIndex(), 11);
    EXPECT_EQ(kvl::viewerProps.viewType, 1);
    EXPECT_FALSE(f.vrPage->isEnabled());
    dlg->ui.typeBox->setCurrentIndex(0);
    EXPECT_EQ(kvl::viewerProps.viewType, 0);
    EXPECT_TRUE(f.compassPage->isEnabled());

    // Reset brings the page size, quality and settings back.
    f.pageSizeBox->setChecked(false);
    f.pageWidthEdit->setValue(300);
    f.pageSizeUnit->setCurrentIndex(1);
    f.pageWidthEdit->setValue(30);
    f.jpgQualityBox->setCurrentIndex(2);
    f.titleEdit->setText("weg");
    dlg->ui.buttonBox->button(QDialogButtonBox::Reset)->click();
    EXPECT_TRUE(f.pageSizeBox->isChecked());
    EXPECT_EQ(f.pageSizeUnit->currentIndex(), 0);
    EXPECT_EQ(f.pageWidthEdit->value(), 1024);
    EXPECT_EQ(f.pageHeightEdit->value(), 540);
    f.pageSizeUnit->setCurrentIndex(1);
    EXPECT_EQ(f.pageWidthEdit->value(), 80);
    EXPECT_EQ(f.pageHeightEdit->value(), 80);
    EXPECT_EQ(dlg->settingsWidget->getJpegQuality(), 80);
    EXPECT_EQ(f.titleEdit->text(), "");
}

TEST_F(Panel, SaveAsksAboutAnExistingTypedNameAndKeepsTheMapKey)
{
    QString page = QString::fromStdString(appData.path()) + "pano.html";
    QFile(page).open(QIODevice::WriteOnly);
    auto dlg = dialog(page.toStdWString());
    auto& f = dlg->settingsWidget->form;
    dlg->ui.typeBox->setCurrentIndex(1); // drag to move a flat image
    f.titleEdit->setText("Gipfel");
    f.gmApiKeyBox->setCurrentText("KEY0123456");
    QSignalSpy accepted(dlg.get(), &QDialog::accepted);

    ModalWatch no;
    no.expect([](QWidget* m) { answer(m, QMessageBox::No); });
    dlg->ui.buttonBox->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(no.title, "Hinweis");
    EXPECT_EQ(no.text, page + QString::fromUtf8(" besteht bereits.\nMöchten Sie sie ersetzen?"));
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dlg->fileName.empty());
    // The values are taken all the same, the drag modes among them.
    EXPECT_EQ(Settings::aconfig.Title, L"Gipfel");
    EXPECT_EQ(Settings::aconfig.MouseMode, 1);
    EXPECT_EQ(Settings::aconfig.TouchMode, 1);
    EXPECT_EQ(iniReadString(L"Maps", L"GAPIKey", L"", appData.wpath() + L"Zentrel.INI"), L"KEY0123456");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(appData.path()) + "Zentrel.INIq"));

    // A name picked in the save-file dialog was asked about there.
    ModalWatch picker, replace;
    picker.expect([&page, &replace](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->selectFile(page);
        replace.expect([](QWidget* q) { answer(q, QMessageBox::Yes); }); // the file dialog's own question
        static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(dlg->ui.saveFileButton, Qt::LeftButton);
    EXPECT_EQ(picker.title, "Interaktives Panorama/Zoom-Bild speichern...");
    EXPECT_EQ(replace.seen, 1);
    ModalWatch none;
    none.expect([](QWidget* m) { answer(m, QMessageBox::No); });
    dlg->ui.buttonBox->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(QString::fromStdWString(dlg->fileName), page);
    QTest::qWait(50);
    EXPECT_EQ(none.seen, 0);

    // The key is offered the next time.
    auto next = dialog();
    ASSERT_EQ(next->settingsWidget->form.gmApiKeyBox->count(), 1);
    EXPECT_EQ(next->settingsWidget->form.gmApiKeyBox->itemText(0), "KEY0123456");
}

TEST_F(Panel, OnlyALeftClickInTheNameFieldBrowsesAndNoDataFolderKeepsNoKey)
{
    fixture.record.appDataFolder = nullptr;
    auto dlg = dialog();
    {
        ModalWatch watch;
        watch.expect([](QWidget* m) { qobject_cast<QDialog*>(m)->reject(); });
        QTest::mouseClick(dlg->ui.filenameEdit, Qt::RightButton);
        QTest::qWait(50);
        EXPECT_EQ(watch.seen, 0);
    }
    ModalWatch left;
    left.expect([](QWidget* m) { qobject_cast<QDialog*>(m)->reject(); });
    QTest::mouseClick(dlg->ui.filenameEdit, Qt::LeftButton);
    EXPECT_EQ(left.seen, 1);
    EXPECT_EQ(dlg->ui.filenameEdit->text(), "pano.html"); // cancelled: unchanged

    // Without a data folder the key goes nowhere, and nothing breaks.
    dlg->settingsWidget->form.gmApiKeyBox->setCurrentText("KEY0123456789");
    dlg->ui.buttonBox->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Settings::aconfig.GmAPIKey, L"KEY0123456789");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(appData.path()) + "Zentrel.INIq"));
}

// Command 0 through the entry point shows the dialog; Save hands the
// settings into the record and its blobs, Cancel changes nothing.
TEST_F(Panel, DialogCommandRunsTheDialog)
{
    kvl::parcd = nullptr;
    fixture.record.noDialog = 0;
    int64_t io = 0;
    export_applet(kvl::kExportSetConfig, &fixture.record, &io); // wires the library
    ASSERT_NE(kvl::exportHooks().dialog, nullptr);

    fixture.setInitialPath(appData.wpath() + L"Berg");
    QTimer::singleShot(100, [] {
        auto* d = qobject_cast<MainDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->settingsWidget->form.titleEdit->setText("verworfen");
        d->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    export_applet(kvl::kExportShowDialog, &fixture.record, &io);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(Settings::aconfig.Title, L"");
    EXPECT_EQ(fixture.pagePath[0], L'\0');
    EXPECT_EQ(fixture.initialPath[0], L'\0');

    fixture.setInitialPath(appData.wpath() + L"Berg");
    QString shownName;
    QTimer::singleShot(100, [&shownName] {
        auto* d = qobject_cast<MainDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shownName = d->ui.filenameEdit->text();
        auto& f = d->settingsWidget->form;
        f.titleEdit->setText("Berg & Tal");
        f.designBox->setCurrentIndex(5);
        f.jpgQualityBox->setCurrentIndex(2);
        f.pageSizeBox->setChecked(false);
        f.pageWidthEdit->setValue(900);
        d->ui.buttonBox->button(QDialogButtonBox::Save)->click();
    });
    export_applet(kvl::kExportShowDialog, &fixture.record, &io);
    EXPECT_EQ(shownName, QString::fromStdWString(appData.wpath() + L"Berg.html"));
    EXPECT_EQ(std::wstring(fixture.pagePath), appData.wpath() + L"Berg.html");
    EXPECT_EQ(Settings::aconfig.Title, L"Berg & Tal");
    EXPECT_EQ(Settings::aconfig.TBDesign, 5);
    EXPECT_EQ(fixture.record.jpegQuality, 90);
    EXPECT_EQ(fixture.record.pageWidthPx, 900);
    EXPECT_EQ(fixture.record.pageFullWindow, 0);
    EXPECT_TRUE(kvl::viewerProps.accepted);

    // The write step takes what was chosen: the page carries the title and
    // the page size. The configuration files are another part's; here a
    // stand-in answers for them.
    struct NoFiles : kvl::ConfigurationWriter {
        int createJSONandImageData(const std::wstring&, const std::wstring&, const std::wstring&,
                                   const std::wstring&, const std::wstring&, const std::wstring&,
                                   const std::wstring&, const std::wstring&, kvl::_PAQTVRRecord*,
                                   kvl::ViewerProperties&) override
        {
            return 1;
        }
    } noFiles;
    kvl::ConfigurationWriter* real = kvl::exportHooks().configuration;
    kvl::exportHooks().configuration = &noFiles;
    QDir().mkpath(QString::fromStdString(appData.path()) + "prog/ZentrelViewer");
    QFile(QString::fromStdString(appData.path()) + "prog/ZentrelViewer/zentrelViewer.js").open(QIODevice::WriteOnly);
    fixture.setProgramFolder(appData.wpath() + L"prog/");
    ModalWatch summary;
    summary.expect([](QWidget* m) { answer(m, QMessageBox::No); });
    int64_t result = -1;
    export_applet(kvl::kExportSave, &fixture.record, &result);
    kvl::exportHooks().configuration = real;
    EXPECT_EQ(result, kvl::kExportOk);
    EXPECT_EQ(summary.title, "Hinweis");
    QFile written(QString::fromStdString(appData.path()) + "Berg.html");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QByteArray html = written.readAll();
    EXPECT_TRUE(html.contains("<title>Berg &amp; Tal</title>") || html.contains("<title>Berg & Tal</title>"));
    EXPECT_TRUE(html.contains("width: 900px;"));

    // The project's blob carries the chosen settings into the next run.
    uint8_t* blob = nullptr;
    export_applet(kvl::kExportGetConfig, &fixture.record, &blob);
    ASSERT_NE(blob, nullptr);
    std::vector<uint8_t> copy(blob, blob + *reinterpret_cast<int32_t*>(blob));
    export_applet(kvl::kExportFreeConfig, &fixture.record, &io);
    Settings::initConfig();
    uint8_t* in = copy.data();
    export_applet(kvl::kExportSetConfig, &fixture.record, &in);
    EXPECT_EQ(Settings::aconfig.Title, L"Berg & Tal");
    EXPECT_EQ(Settings::aconfig.TBDesign, 5);
}

// The dialog opens centred over the main window, and a page that cannot be
// written is found out while the user can still choose another place: the
// error is shown and the dialog stays open.
TEST_F(Panel, OpensCentredAndStaysOpenWhenThePageCannotBeWritten)
{
    QWidget main;
    main.setGeometry(100, 100, 500, 300);
    main.show();
    MainDlg dlg(&main, appData.wpath() + L"fehlt/pano", kvl::viewerProps);
    // Smaller than drawn, so that the centred dialog fits the offscreen
    // platform's 800 x 600 screen and is not held to its edge.
    dlg.setFixedSize(300, 200);
    dlg.show();
    QApplication::processEvents();
    EXPECT_LE((dlg.geometry().center() - main.geometry().center()).manhattanLength(), 4)
        << dlg.geometry().x() << "," << dlg.geometry().y();

    QSignalSpy accepted(&dlg, &QDialog::accepted);
    ModalWatch error;
    error.expect([](QWidget* m) { answer(m, QMessageBox::Ok); });
    dlg.ui.buttonBox->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(error.title, "Fehler");
    EXPECT_EQ(error.text,
              "Die Datei " + QString::fromStdString(appData.path()) + "fehlt/pano.html kann nicht geschrieben werden!");
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    // Another place goes through, and the test leaves no empty page there.
    const QString page = QString::fromStdString(appData.path()) + "pano.html";
    dlg.ui.filenameEdit->setText(page);
    dlg.ui.buttonBox->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(QString::fromStdWString(dlg.fileName), page);
    EXPECT_FALSE(QFile::exists(page));
}

// The dialog names the files from outside the web folder that Save would
// copy there, and those it refuses (a project may name any file).
TEST_F(Panel, NamesTheOutsideFilesTheExportCopies)
{
    const QString home = QString::fromStdString(appData.path());
    auto file = [&home](const QString& name, const QByteArray& bytes) {
        QFile f(home + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return home + name;
    };
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString logo = home + "logo.png";
    ASSERT_TRUE(picture.save(logo));
    const QString key = file("id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QString wave = file("wind.wav", QByteArray("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0"
                                                     "\x02\0\x10\0" "data\x08\0\0\0",
                                                     44) +
                                              QByteArray(8, '\0'));
    const QString notes = file("notes.mp3", "some notes");
    const std::wstring folder = home.toStdWString();
    testsupport::TempDir outside;
    ASSERT_TRUE(picture.save(QString::fromStdString(outside.path()) + "/logo.png"));
    fixture.record.projectFolder = folder.c_str();
    kvl::hotSpotv3 spot;
    spot.type = kvl::hsBitmap;
    spot.bitmapPath = file("door.png", "not a picture").toStdWString();
    spot.storedInProject = true;
    std::vector<kvl::hotSpotv3*> spots{&spot};
    fixture.record.hotspots = &spots;

    auto dlg = dialog();
    auto& f = dlg->settingsWidget->form;
    QLabel* notice = dlg->ui.outsideFilesLabel;
    const QString refused = "Nicht kopiert, da kein Bild oder keine Audiodatei aus dem Projektordner: ";
    EXPECT_EQ(notice->text(), refused + home + "door.png (Hotspot-Bild)");
    EXPECT_TRUE(notice->isVisibleTo(dlg.get()));
    f.logoImage->setText(key);
    f.soundFile->setText(wave);
    EXPECT_EQ(notice->text(), "Die Ausgabe kopiert diese Dateien in den Webordner: " + wave +
                                  " (Audiodatei)\n" + refused + key + " (Logo), " + home + "door.png (Hotspot-Bild)");
    f.logoImage->setText(logo);
    EXPECT_TRUE(notice->text().startsWith("Die Ausgabe kopiert diese Dateien in den Webordner: " + logo +
                                          " (Logo), " + wave + " (Audiodatei)\n"));
    // A path the project names outside its folder is refused.
    f.logoImage->setText(QString::fromStdString(outside.path()) + "/logo.png");
    EXPECT_TRUE(notice->text().contains(refused + QString::fromStdString(outside.path()) + "/logo.png (Logo)"))
        << notice->text().toStdString();
    // What the user picks in this program is copied under its audio name.
    kvl::rememberChosenFile(notes.toStdWString());
    f.soundFile->setText(notes);
    EXPECT_TRUE(notice->text().startsWith("Die Ausgabe kopiert diese Dateien in den Webordner: " + notes +
                                          " (Audiodatei)"))
        << notice->text().toStdString();
    // A custom menu action, typed or restored, is named while it is on.
    f.contextMenuBox->setChecked(true);
    f.miCustomItemBox->setChecked(true);
    f.miCaptionEdit->setText("Karte");
    f.miActionEdit->setPlainText("window.open('https://example.org/');");
    EXPECT_TRUE(notice->text().endsWith(QString::fromUtf8("\nDie Seite führt beim Klick diese eigenen Menüaktionen aus: "
                                                          "\u201EKarte\u201C: window.open('https://example.org/');")))
        << notice->text().toStdString();
    f.miCustomItemBox->setChecked(false);
    EXPECT_FALSE(notice->text().contains("Menüaktionen"));
    fixture.record.hotspots = nullptr;
    fixture.record.projectFolder = nullptr;
    f.logoImage->clear();
    f.soundFile->clear();
    EXPECT_EQ(notice->text(), "");
    EXPECT_FALSE(notice->isVisibleTo(dlg.get()));
}

// Every category page has a name of its own, in German, English and French.
TEST_F(Panel, CategoryNamesAreDistinctInEveryLanguage)
{
    for (const char* language : {"", "en", "fr"}) {
        QTranslator translator;
        ASSERT_TRUE(testsupport::installLanguage(translator, QLatin1String(language)));
        auto dlg = dialog();
        QListWidget* list = dlg->settingsWidget->form.catList;
        QStringList names;
        for (int row = 0; row < list->count(); ++row) names << list->item(row)->text();
        QStringList distinct = names;
        distinct.removeDuplicates();
        EXPECT_EQ(distinct.size(), names.size()) << language << ": " << names.join(", ").toStdString();
        if (*language) QCoreApplication::removeTranslator(&translator);
    }
}

// Under Xvfb: ZENTREL_SCREENSHOT_DIR=<folder> grabs the dialog on every
// category page into <folder>; ZENTREL_SCREENSHOT_LANG=en or fr shows it
// in that language. Its notice names a picture it copies and a key file it
// refuses.
TEST_F(Panel, Screenshots)
{
    const char* folder = std::getenv("ZENTREL_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "no screenshot folder";
    QTranslator translator;
    const QString language = testsupport::screenshotLanguage();
    if (!language.isEmpty()) {
        ASSERT_TRUE(translator.load("zentrel_" + language, QString::fromUtf8(ZENTREL_BINARY_PATH("/bin"))));
        QCoreApplication::installTranslator(&translator);
    }
    const QString home = QString::fromStdString(appData.path());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(home + "logo.png"));
    QFile key(home + "id_ed25519");
    key.open(QIODevice::WriteOnly);
    key.write("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    key.close();
    Settings::aconfig.LogoImage = (home + "logo.png").toStdWString();
    Settings::aconfig.Sound = key.fileName().toStdWString();
    auto dlg = dialog(L"/home/nutzer/Panoramen/Bergpanorama");
    dlg->show();
    auto& f = dlg->settingsWidget->form;
    f.advancedBox->setChecked(true);
    f.contextMenuBox->setChecked(true);
    for (int row = 0; row < f.catList->count(); ++row) {
        if (row == 12) continue;
        f.catList->setCurrentRow(row);
        QTest::qWait(50);
        QString name = QString("%1/export-dialog%3-%2.png")
                           .arg(QString::fromLocal8Bit(folder))
                           .arg(row, 2, 10, QChar('0'))
                           .arg(language.isEmpty() ? QString() : "-" + language);
        EXPECT_TRUE(dlg->grab().save(name));
    }
    f.addMapBox->setChecked(true);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
