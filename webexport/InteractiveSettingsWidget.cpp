/*
 * Fills the settings panel from the shared viewer and field-of-view settings and the export
 * record, and writes the widgets back into such records on request. The constructor prepares texts
 * and styles, lets init load the values, and then lists the presets under the updating flag. init
 * and getValues are opposite directions of one path and have to cover the same fields. Colours and
 * page sizes pass through members instead of widgets alone. Which controls are usable depends on
 * the image kind, on its location data and on other ticks; the last is refreshed when a page is
 * opened.
 */
#include "webexport/InteractiveSettingsWidget.h"

#include "project/Hotspots.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// The library's pictures live in its own resource file; a static build of
// the library registers them only when asked to.
void initWebExportResources()
{
    static bool done = false;
    if (done) return;
    // The macro declares a function of the global namespace, so it must not be expanded inside
    // kvl. That is why this function stands outside it.
    Q_INIT_RESOURCE(webexport);
    done = true;
}

namespace kvl {

namespace {

// The context name is the same one that the QT_TRANSLATE_NOOP marks below use. helpText can
// therefore receive untranslated literals and have them looked up here at run time.
QString qtr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The scale box lists 100 % down to 10 % in steps of 5.
constexpr int kScaleMax = 100;
// With the other two constants this gives (100 - 10) / 5 + 1 = 19 entries, index 0 for 100 % and
// index 18 for 10 %. The items in the form have to match, since only the index is converted.
constexpr int kScaleMin = 10;
constexpr int kScaleStep = 5;
// A panorama counts as a full sphere within rounding of its extent.
constexpr double kFullPan = 359.99;
// An extent of 179.995 degrees still counts as full, one of 179.5 does not.
constexpr double kFullTilt = 179.99;
// The two compass designs that sit inside the toolbar have no position.
constexpr int kToolbarCompass = 10;
// Both numbers are indices of the orientation box and of kCompassPictures, where they are the last
// two entries. Inserting a design before them shifts them.
constexpr int kToolbarRadar = 11;
// OpenStreetMap offers no map-type control.
constexpr int kOpenStreetMap = 3;

// Row numbers in the category list. They have to follow the order of the items in the form, or the
// constructor disables or hides the wrong category.
enum CatRow { rowFov = 2, rowCompass = 10, rowFloorplan = 12, rowVr = 13 };
// Page indices of the tab widget, used to pick what on_tabWidget_currentChanged refreshes. They
// are counted separately from the rows above and have to follow the page order in the form.
enum Page { pageControls = 3, pageAudio = 4, pageMenu = 8, pageGallery = 9, pageMap = 11 };

// Replaces the tick of a group box by a tree branch picture, open when ticked and closed when not.
const char kBranchSheet[] =
    "QGroupBox::indicator { width: 16px; height: 16px; }"
    "QGroupBox::indicator:unchecked { image: url(:/treeBranch/BMPS/png/branchClosed.png); }"
    "QGroupBox::indicator:unchecked:hover { image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }"
    "QGroupBox::indicator:checked { image: url(:/treeBranch/BMPS/png/branchOpen.png); }"
    "QGroupBox::indicator:checked:hover { image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }";

// The right padding of 18 pixels keeps the text clear of the drop-down button.
const char kComboSheet[] =
    "QComboBox { border-radius: 7px; border: 1px solid #b9b9b9; padding: 0px 18px 0px 3px; }"
    "QComboBox::drop-down { border-radius: 5px; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 #6baffa, stop: 1.0 #0f58ff); }"
    "QComboBox::down-arrow { width: 12px;height: 22px; image: url(:/treeBranch/BMPS/png/upDown.png); }";

// Sets text and background together, so the help boxes stay readable under a dark palette too.
const char kHelpSheet[] =
    "QLabel { border-radius: 3px; border-width: 1px; border-style: solid; border-color: #96c8fd; margin: 4px; "
    "padding: 4px; background-color: #c1dfff; color: #244b73;  }";

// Paired with the items of the orientation box by position alone, so a new design needs its
// picture at the same index.
const char* const kCompassPictures[] = {
    "compass60.png",     "compass96.png",     "compass48.png", "compact32.png",
    "compassDial60.png", "compassDial96.png", "compassDial48.png", "radar60.png",
    "radar96.png",       "radar48.png",       "compassToolbar.png", "radarToolbar.png",
};

// Expects the untranslated literals and translates them itself. Both texts go into the page as
// HTML, so markup in them takes effect and a literal quote or ampersand has to be written as an
// entity.
QString helpText(const char* title, const char* body)
{
    return QStringLiteral("<html><head/><body><table width=\"100%\"><tr valign=\"middle\"><td width=\"24\">"
                          "<img src=\":/icons/BMPS/hidpi/info_24.png\" width=\"24\"/></td><td><b>") +
           qtr(title) + QStringLiteral("</b></td></tr><tr><td colspan=\"2\">") + qtr(body) +
           QStringLiteral("</td></tr></table></body></html>");
}

QString compassTooltip(const char* picture)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                          "p, li { white-space: pre-wrap; }\n"
                          "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8pt; "
                          "font-weight:400; font-style:normal;\">\n"
                          "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
                          "-qt-block-indent:0; text-indent:0px;\"><img src=\":/compass/BMPS/compassDesigns/") +
           QLatin1String(picture) + QStringLiteral("\" /></p></body></html>");
}

} // namespace

// The order matters: resources before the form, the form before anything that touches a widget,
// and init before the preset list, so that the list is filled while the panel already shows the
// stored settings.
InteractiveSettingsWidget::InteractiveSettingsWidget(QDialog* dialog, QWidget* parent, ViewerProperties& properties)
    : QWidget(parent), dialog(dialog), properties(properties)
{
    // The style sheets and help texts below name pictures from this resource, so it has to be
    // registered before they are used.
    initWebExportResources();
    form.setupUi(this);
    form.miCustomItemBox->setStyleSheet(QLatin1String(kBranchSheet));

    form.fovInfoLabel->setText(helpText(
        QT_TRANSLATE_NOOP("QObject", "Sichtfeld und Blickrichtung einstellen."),
        QT_TRANSLATE_NOOP(
            "QObject",
            "<p><hr>Die Blickrichtung zu Beginn kann mittels 'Pan' und 'Tilt' eingestellt werden.</p><p>Das Sichtfeld "
            "zu Beginn sowie die minimalen und maximalen Werte für das Ein- und Auszoomen können über die Felder in "
            "der "
            "Zeile 'HFov' eingestellt werden.</p>")));
    form.infoBoxInfoLabel->setText(
        helpText(QT_TRANSLATE_NOOP("QObject", "Optionales Feld für Hinweise, Informationen mit Text und Bildern."),
                 QT_TRANSLATE_NOOP(
                     "QObject",
                     "<p><hr>Die Informations-Box wird optional beim Start oder beim Klick auf die Info-Schaltfläche "
                     "eingeblendet.</p><p>Das Feld kann beliebigen HTML-formatierten Text und Bilder enthalten.</p>")));
    form.galleryInfoLabel->setText(helpText(
        QT_TRANSLATE_NOOP("QObject",
                          "Fügt Vorschaubilder und Navigation für den Wechsel zwischen verschiedenen Panoramen hinzu."),
        QT_TRANSLATE_NOOP(
            "QObject",
            "<p><hr>Beim Speichern erfasst Zentrel alle weiteren Panoramen im gleichen Ausgabe-Ordner und erstellt "
            "daraus eine Galerie aller Panoramen in diesem Ordner.</p><p>Es werden Navigationsschaltflächen für den "
            "Wechsel in das vorherige/nächste Panorama sowie Vorschaubilder aller interaktiven Panoramen im "
            "Ausgabe-Ordner erstellt und zum Panorama hinzugefügt.</p>")));
    form.mapInfoLabel->setText(helpText(
        QT_TRANSLATE_NOOP("QObject", "Fügt eine Karte hinzu."),
        QT_TRANSLATE_NOOP(
            "QObject",
            "<p><hr>Beim Speichern erfasst Zentrel alle weiteren Panoramen im gleichen Ausgabe-Ordner und zeigt deren "
            "Position in einer Karte an, wenn diese Ortsinformation enthalten.</p>")));
    form.vrInfoLabel->setText(helpText(
        QT_TRANSLATE_NOOP("QObject", "Fügt einen &quot;Virtual Reality&quot;-Modus für 360x180°-Panoramen hinzu."),
        QT_TRANSLATE_NOOP(
            "QObject",
            "<p><hr>Bietet einen VR-Modus an, so dass Panoramen mit Mobilgeräten und VR-Headsets wie etwa Google "
            "Cardboard, GearVR oder Stand-Alone VR-Headsets wie Oculus Go betrachtet werden können.</p><p>Nutzt WebXR, "
            "wenn vom Browser unterstützt, ansonsten erfolgt die VR-Darstellung durch eine Emulation mittels "
            "Split-Screen, etwa für Smartphones, die mit Google Cardboard genutzt werden.</p>")));
    for (QLabel* help : {form.fovInfoLabel, form.infoBoxInfoLabel, form.galleryInfoLabel, form.mapInfoLabel,
                         form.vrInfoLabel})
        help->setStyleSheet(QLatin1String(kHelpSheet));

    form.advancedBox->setStyleSheet(QLatin1String(kBranchSheet));
    form.advancedBox->setChecked(false);

    // A default QPalette carries the application's colours. The disabled colour is read once here;
    // updateStyle renews only the header labels, not these titles.
    QString disabledTitle = QStringLiteral("QGroupBox::title:disabled { color: ") +
                            QPalette().color(QPalette::Disabled, QPalette::Text).name() + QStringLiteral(" }");
    for (QGroupBox* box : {form.contextMenuBox, form.galleryNavGroup, form.thumbnailGroup, form.vrModeBox})
        box->setStyleSheet(disabledTitle);
    form.designBox->setStyleSheet(QLatin1String(kComboSheet));
    form.orientationBox->setStyleSheet(QLatin1String(kComboSheet));

    // What the application cannot do is not offered.
    if (parcd && !parcd->fovPreviewCb) form.previewButton->hide();
    // The buttons are hidden only when a record exists and lacks the callback. Without a record
    // they stay visible.
    if (parcd && !parcd->editLocationDataCb) {
        form.editLocationButton->hide();
        form.editLocationButton_2->hide();
    }

    init();

    // From here to the end, list and row changes fire signals. The flag keeps the preset slot from
    // loading a file over the values init has just shown.
    updating = true;
    initPresets();
    if (parcd && parcd->appDataFolder) {
        // Folder and file name are joined without a separator, so appDataFolder has to end with
        // one. A missing key reads as empty and adds no blank entry to the box.
        std::wstring key = iniReadString(L"Maps", L"GAPIKey", std::wstring(),
                                         std::wstring(parcd->appDataFolder) + L"Zentrel.INI");
        if (!key.empty()) form.gmApiKeyBox->addItem(toQ(key));
    }

    QPalette p = palette();
    // The mask drops the alpha byte, which would otherwise give eight digits: 0xFF308CC6 becomes
    // 308CC6. The row height is one and a half times the font height in whole pixels, so 17 gives
    // 25.
    QString sheet = QStringLiteral("QListWidget::item { background-color: transparent; height: %3px; } "
                                   "QListWidget::item:selected, QListWidget::item:selected:!active { color: #%2; "
                                   "background-color: #%1; } QListWidget::item {selection-background-color: #%1; "
                                   "selection-color: #%2; }")
                        .arg(QString::asprintf("%06X", p.color(QPalette::Highlight).rgb() & 0xFFFFFF),
                             QString::asprintf("%06X", p.color(QPalette::HighlightedText).rgb() & 0xFFFFFF),
                             QString::number(QFontMetrics(form.catList->font()).height() * 3 / 2));
    form.catList->setStyleSheet(sheet);
    updateStyle();

    form.floorplanPage->hide();
    // The row is hidden and not removed, so the rows after it keep their numbers; rowVr stays 13.
    form.catList->item(rowFloorplan)->setHidden(true);
    form.catList->setCurrentRow(0);
    form.tabWidget->setCurrentIndex(0);
    bool zoom = isZoomImage();
    // Viewing direction, compass and VR make no sense for a flat zoom image, so these rows are
    // greyed out there.
    for (int row : {int(rowFov), int(rowCompass), int(rowVr)}) enableCatListItem(row, !zoom);
    updating = false;
}

InteractiveSettingsWidget::~InteractiveSettingsWidget() = default;

// Either source is enough: the record marks the image as a document, or the viewer properties hold
// a view type other than 0. Without a record only the properties decide.
bool InteractiveSettingsWidget::isZoomImage() const
{
    return (parcd && parcd->isDocument != 0) || properties.viewType != 0;
}

// False without a record. The tilt limits may come in either order because of fabs, while the pan
// end has to be the larger value. Pan from -180 to 180 and tilt from 90 to -90 give 360 and 180,
// which pass.
bool InteractiveSettingsWidget::isFullSphere() const
{
    return !isZoomImage() && parcd && parcd->panEnd - parcd->panStart >= kFullPan &&
           std::fabs(parcd->tiltMax - parcd->tiltMin) >= kFullTilt;
}

// Both answers are false unless the application supplies a callback that says otherwise. The
// callback is asked on each call, so newly entered location data shows up at the next tab update.
void InteractiveSettingsWidget::location(bool& hasPosition, bool& hasHeading) const
{
    hasPosition = hasHeading = false;
    if (parcd && parcd->hasLocationDataCb) parcd->hasLocationDataCb(parcd->panoramaBase, hasPosition, hasHeading);
}

// Fills every page from the stored settings. Several steps depend on earlier ones: ranges come
// before values, the sound path before the audio button, and the map type before the map tab
// update.
void InteractiveSettingsWidget::init()
{
    const _ViewerSettings& c = Settings::aconfig;
    const _FovSettings& f = Settings::fovconfig;
    bool zoom = isZoomImage();
    bool sphere = isFullSphere();

    // Has to be set before the first tab update below, which gives this palette to the group boxes
    // that lack location data.
    noDataPalette.setBrush(QPalette::Disabled, QPalette::WindowText,
                           QBrush(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText)));
    form.titleEdit->setText(toQ(c.Title));
    form.descriptionEdit->setText(toQ(c.ShortDescription));
    // Hotspots are always shown; the box stays for the preset files.
    form.hotspotsBox->hide();
    form.hotspotsBox->setChecked(c.ShowHotspots);
    form.showWebGLWarning->setChecked(c.ShowWebGLWarning);
    form.extensionBox->setCurrentIndex(c.ExtensionJSON ? 1 : 0);
    setScale(c.outputScale);

    // Quality and page size belong to the export record and not to the viewer settings. Without a
    // record those widgets keep what the form gave them.
    if (parcd) {
        setJpegQuality(parcd->jpegQuality);
        pageSize[0] = parcd->pageWidthPx;
        pageSize[1] = parcd->pageHeightPx;
        pageSize[2] = parcd->pageWidthPct;
        pageSize[3] = parcd->pageHeightPct;
        form.pageSizeUnit->setCurrentIndex(parcd->pageInPercent ? 1 : 0);
        showPageSizePair();
        form.pageSizeBox->setChecked(parcd->pageFullWindow != 0);
    }

    form.mouseModeBox->setCurrentIndex(c.MouseMode);
    form.touchModeBox->setCurrentIndex(c.TouchMode);
    form.zoomToBox->setCurrentIndex(c.ZoomMode);
    form.addTBBox->setChecked(c.AddToolbar);
    form.hideToolbarBox->setChecked(!c.ShowToolbar);
    form.autoPlayBox->setChecked(c.AutoPlay);

    form.restartEdit->setValue(c.Restart);
    // Sets the limits before the rates are filled in, because a spin box cuts values to its range.
    // A stored rate of 95 for a zoom image fits the limit of 100 but would be cut to 90 under the
    // other one.
    updateAutoplayForZoomImage(zoom);
    form.autoPanEdit->setValue(c.PanRate);
    form.autoTiltEdit->setValue(c.TiltRate);
    form.autoZoomEdit->setValue(c.ZoomRate);

    form.littlePlanetIntroBox->setEnabled(sphere);
    form.littlePlanetIntroBox->setToolTip(
        sphere ? qtr("Ein Kugelpanorama zu Beginn von einer LittlePlanet - Ansicht auf das eingestellte Sichtfeld "
                    "schwenken.")
               : qtr("Nur für 360x180°-Kugelpanoramen verfügbar."));
    // The tick needs a full sphere as well as the setting. getValues reads this box without asking
    // whether it is enabled, so for other images it then writes false.
    form.littlePlanetIntroBox->setChecked(sphere && c.LittlePlanetIntro);

    form.logoImage->setText(toQ(c.LogoImage));
    form.logoUrlEdit->setText(toQ(c.LogoURL));
    form.soundFile->setText(toQ(c.Sound));
    form.audioAutoPlay->setChecked(c.AudioAutoplay);
    form.audioLoop->setChecked(c.AudioLoop);
    form.audioGlobalBox->setChecked(c.AudioGlobal);
    // Called directly because setText signals nothing when the text stays the same, as with an
    // empty path in an empty field.
    on_soundFile_textChanged(form.soundFile->text());

    textColor = c.TextColor;
    shadowColor = c.ShadowColor;
    backgroundColor = c.BackgroundColor;
    UpdateColorButton(form.txtClrButton, QColor::fromRgb(QRgb(textColor)));
    UpdateColorButton(form.shadowClrButton, QColor::fromRgb(QRgb(shadowColor)));
    UpdateColorButton(form.bgClrButton, QColor::fromRgb(QRgb(backgroundColor)));

    // The record holds the project's hotspot list itself, not its owner.
    auto hotspots = parcd ? static_cast<const std::vector<hotSpotv3*>*>(parcd->hotspots) : nullptr;
    // No record, no list and an empty list are treated alike.
    form.hotspotsBox->setEnabled(hotspots && !hotspots->empty());

    form.designBox->setCurrentIndex(c.TBDesign);
    form.positionBox->setCurrentIndex(c.Position);
    form.playButtonBox->setChecked(c.PlayButton);
    form.toolbarFullscreenBox->setChecked(c.ShowToolbarFullscreen);
    form.arrowButtonBox->setChecked(c.ShowArrowButtons);
    form.zoomButtonBox->setChecked(c.ShowZoomButtons);
    form.addGyro->setChecked(c.AddGyro);
    form.gyroEnabled->setChecked(c.GyroEnabled);
    form.gyroButton->setChecked(c.GyroButton);
    // This state matters beyond the display, since getValues counts the tick only while the box is
    // enabled.
    if (form.addGyro->isEnabled()) form.gyroEnabled->setEnabled(form.addGyro->isChecked());

    updateButtonsForZoomImage(zoom);
    form.miViewItems->setEnabled(sphere);

    form.showInfoBox->setEnabled(!c.InfoHTML.empty());
    form.showInfoBox->setChecked(c.ShowInfoBox);
    // Reads the field and not the setting, so it has to come after the sound path has been filled
    // in.
    form.audioButtonBox->setEnabled(!form.soundFile->text().isEmpty());
    form.audioButtonBox->setChecked(c.AddAudioButton);
    form.hotspotsButton->setChecked(c.HotspotsButton);
    form.infoTextEdit->setPlainText(toQ(c.InfoHTML));
    form.infoGlobalBox->setChecked(c.InfoGlobal);

    form.contextMenuBox->setChecked(c.contextMenu.AddContextMenu);
    form.contextMenuEntriesBox->setEnabled(c.contextMenu.AddContextMenu);
    // The loop below only sets ticks. Clearing all of them first makes an entry that is absent
    // from the stored menu show as unticked.
    for (QCheckBox* box : {form.miAbout, form.miFullScreen, form.miGyroControl, form.miViewItems})
        box->setChecked(false);
    form.miCustomItemBox->setChecked(false);
    form.miCaptionEdit->clear();
    form.miActionEdit->clear();
    // Called directly because unticking a box that is already unticked signals nothing, and the
    // parts depending on it still have to be brought in line.
    on_miCustomItemBox_toggled(false);
    // Turns the stored entry list back into ticks. Normal and little planet view share one box,
    // since getValues writes them as a pair. The order of the entries is not kept, and of several
    // custom entries the last one's texts remain in the fields.
    for (const _contextMenuEntry& entry : c.contextMenu.entries) {
        switch (entry.type) {
        case cmFullscreen: form.miFullScreen->setChecked(true); break;
        case cmNormalView:
        case cmLittlePlanetView: form.miViewItems->setChecked(true); break;
        case cmGyroscope: form.miGyroControl->setChecked(true); break;
        case cmAbout: form.miAbout->setChecked(true); break;
        case cmCustom:
            form.miCustomItemBox->setChecked(true);
            form.miCaptionEdit->setText(toQ(entry.caption));
            form.miActionEdit->setPlainText(toQ(entry.action));
            break;
        // Separators end up here as well. They have no widget, and getValues places them anew.
        default: break;
        }
    }

    form.vrModeBox->setEnabled(sphere);
    form.vrModeBox->setToolTip(sphere ? qtr("Darstellung für VR-Headsets anbieten.")
                                      : qtr("Nur für 360x180°-Kugelpanoramen verfügbar."));
    form.vrModeBox->setChecked(c.AddVrMode);
    form.vrGamepadBox->setChecked(c.VrGamepadEnabled);
    form.vrDisplayType->setCurrentIndex(c.VrDisplayType);

    form.addGalleryBox->setChecked(c.AddGallery);
    form.galleryNavBox->setCurrentIndex(c.GalleryButtons);
    form.thumbnailPositionBox->setCurrentIndex(c.GalleryPosition);

    form.addOrientationBox->setChecked(c.AddOrientation);
    updateOrientationTab();
    form.positionNorthBox->setChecked(c.PositionNorth);
    form.orientationBox->setCurrentIndex(c.OrientationElement);
    form.orientationPositionBox->setCurrentIndex(c.OrientationElementPosition);
    // The position fields are hidden for indices 10 and 11 and shown for the others.
    bool inToolbar = c.OrientationElement == kToolbarCompass || c.OrientationElement == kToolbarRadar;
    form.orientationPositionBox->setVisible(!inToolbar);
    form.orientationPositionLabel->setVisible(!inToolbar);

    form.addMapBox->setChecked(c.AddMap);
    form.mapPositionBox->setCurrentIndex(c.MapPosition);
    form.mapTypeBox->setCurrentIndex(c.MapType);
    form.gmApiKeyBox->setCurrentText(toQ(c.GmAPIKey));
    form.gmZoomBox->setValue(c.MapZoom);
    form.mapVisibleBox->setChecked(c.MapVisible);
    form.mapHideBox->setChecked(c.MapHideOnMarker);
    form.mapRadarBox->setChecked(c.MapRadar);
    form.mapZoomControlBox->setChecked(c.MapZoomControls);
    form.mapTypeControlBox->setChecked(c.MapTypeControls);
    // Reads the index of the map type box to decide on the type control, so it has to follow the
    // lines that set it.
    updateMapTab();

    // Bounded by both the box and the table, so a box with more items than the twelve pictures
    // leaves the extra ones without a tooltip.
    for (int i = 0; i < form.orientationBox->count() && i < int(std::size(kCompassPictures)); ++i)
        form.orientationBox->setItemData(i, compassTooltip(kCompassPictures[i]), Qt::ToolTipRole);

    // After the map boxes: the thumbnails win over the map's visibility.
    form.galleryThumbsVisible->setChecked(c.GalleryThumbnailVisible);
    // Both updates depend only on the location data and the present widget state, so running them
    // again is harmless and settles the boxes after the changes since the first calls.
    updateOrientationTab();
    updateMapTab();

    // The four values show the extent of the panorama. getValues does not read them back.
    if (parcd) {
        form.panMin->setValue(parcd->panStart);
        form.panMax->setValue(parcd->panEnd);
        form.tiltMin->setValue(parcd->tiltMin);
        form.tiltMax->setValue(parcd->tiltMax);
    }
    form.hfovMin->setValue(f.hfovMin);
    form.hfovMax->setValue(f.hfovMax);
    form.pan->setValue(f.pan);
    form.tilt->setValue(f.tilt);
    form.hfov->setValue(f.hfov);
}

// Reads the widgets into the caller's records. config and fov have to be valid pointers, while
// record may be null. Most ticks are taken as they stand, even from disabled boxes; only the
// gyroscope group is masked.
void InteractiveSettingsWidget::getValues(_ViewerSettings* config, _FovSettings* fov, _PAQTVRRecord* record)
{
    _ViewerSettings& c = *config;
    c.TBDesign = form.designBox->currentIndex();
    c.Position = form.positionBox->currentIndex();
    c.PlayButton = form.playButtonBox->isChecked();
    c.ShowToolbarFullscreen = form.toolbarFullscreenBox->isChecked();
    c.ShowArrowButtons = form.arrowButtonBox->isChecked();
    c.ShowZoomButtons = form.zoomButtonBox->isChecked();
    // A ticked but disabled gyroscope box counts as off. The button's tick, for example, survives
    // in the panel when the gyroscope control is switched off, but false is written.
    c.AddGyro = form.addGyro->isChecked() && form.addGyro->isEnabled();
    c.GyroEnabled = form.gyroEnabled->isChecked() && form.gyroEnabled->isEnabled();
    c.GyroButton = form.gyroButton->isChecked() && form.gyroButton->isEnabled();
    c.ShowInfoBox = form.showInfoBox->isChecked();
    c.AddAudioButton = form.audioButtonBox->isChecked();
    c.HotspotsButton = form.hotspotsButton->isChecked();
    c.InfoHTML = fromQ(form.infoTextEdit->toPlainText());
    c.InfoGlobal = form.infoGlobalBox->isChecked();
    c.Title = fromQ(form.titleEdit->text());
    c.ShortDescription = fromQ(form.descriptionEdit->text());
    c.ShowHotspots = form.hotspotsBox->isChecked();
    c.ShowWebGLWarning = form.showWebGLWarning->isChecked();
    c.ExtensionJSON = form.extensionBox->currentIndex() == 1;
    c.MouseMode = form.mouseModeBox->currentIndex();
    c.TouchMode = form.touchModeBox->currentIndex();
    c.ZoomMode = form.zoomToBox->currentIndex();
    c.outputScale = getScale();
    // Without a record, quality and page size are skipped and the rest is still written.
    if (record) {
        record->jpegQuality = getJpegQuality();
        record->pageInPercent = form.pageSizeUnit->currentIndex() != 0;
        record->pageWidthPx = pageSize[0];
        record->pageHeightPx = pageSize[1];
        record->pageWidthPct = pageSize[2];
        record->pageHeightPct = pageSize[3];
        record->pageFullWindow = form.pageSizeBox->isChecked() ? 1 : 0;
    }
    c.AddToolbar = form.addTBBox->isChecked();
    c.ShowToolbar = !form.hideToolbarBox->isChecked();
    c.AutoPlay = form.autoPlayBox->isChecked();
    c.Restart = form.restartEdit->value();
    c.PanRate = form.autoPanEdit->value();
    c.TiltRate = form.autoTiltEdit->value();
    c.ZoomRate = form.autoZoomEdit->value();
    c.LittlePlanetIntro = form.littlePlanetIntroBox->isChecked();
    c.LogoImage = fromQ(form.logoImage->text());
    c.LogoURL = fromQ(form.logoUrlEdit->text());
    c.Sound = fromQ(form.soundFile->text());
    c.AudioAutoplay = form.audioAutoPlay->isChecked();
    c.AudioLoop = form.audioLoop->isChecked();
    c.AudioGlobal = form.audioGlobalBox->isChecked();
    c.TextColor = textColor;
    c.ShadowColor = shadowColor;
    c.BackgroundColor = backgroundColor;
    c.contextMenu.AddContextMenu = form.contextMenuBox->isChecked();
    c.contextMenu.ContextMenuReserved = false;

    std::vector<_contextMenuEntry>& entries = c.contextMenu.entries;
    // The caller may pass a config that already holds a menu, such as the one init read; without
    // clearing, its entries would appear twice.
    entries.clear();
    // Puts a separator before a group only if something precedes it, so the menu cannot begin with
    // one. Full screen, views and About give six entries: full screen, separator, normal, little
    // planet, separator, About. About alone gives one.
    auto add = [&entries](int type, bool separated) {
        if (separated && !entries.empty()) entries.push_back({cmSeparator, {}, {}});
        entries.push_back({type, {}, {}});
    };
    if (form.miFullScreen->isChecked()) add(cmFullscreen, false);
    if (form.miViewItems->isChecked()) {
        add(cmNormalView, true);
        add(cmLittlePlanetView, false);
    }
    if (form.miCustomItemBox->isChecked()) {
        add(cmCustom, true);
        // add pushes the separator first and the entry last, so back() is the custom entry. Both
        // texts have to be set before the next add.
        entries.back().caption = fromQ(form.miCaptionEdit->text());
        entries.back().action = fromQ(form.miActionEdit->toPlainText());
    }
    if (form.miGyroControl->isChecked()) add(cmGyroscope, true);
    if (form.miAbout->isChecked()) add(cmAbout, true);

    c.AddVrMode = form.vrModeBox->isChecked();
    c.VrGamepadEnabled = form.vrGamepadBox->isChecked();
    c.VrDisplayType = form.vrDisplayType->currentIndex();
    c.AddGallery = form.addGalleryBox->isChecked();
    c.GalleryButtons = form.galleryNavBox->currentIndex();
    c.GalleryPosition = form.thumbnailPositionBox->currentIndex();
    c.GalleryThumbnailVisible = form.galleryThumbsVisible->isChecked();
    c.AddOrientation = form.addOrientationBox->isChecked();
    c.PositionNorth = form.positionNorthBox->isChecked();
    c.OrientationElement = form.orientationBox->currentIndex();
    c.OrientationElementPosition = form.orientationPositionBox->currentIndex();
    c.AddMap = form.addMapBox->isChecked();
    c.MapPosition = form.mapPositionBox->currentIndex();
    c.MapType = form.mapTypeBox->currentIndex();
    c.GmAPIKey = fromQ(form.gmApiKeyBox->currentText());
    c.MapZoom = form.gmZoomBox->value();
    c.MapVisible = form.mapVisibleBox->isChecked();
    c.MapHideOnMarker = form.mapHideBox->isChecked();
    c.MapRadar = form.mapRadarBox->isChecked();
    c.MapZoomControls = form.mapZoomControlBox->isChecked();
    c.MapTypeControls = form.mapTypeControlBox->isChecked();

    fov->hfovMin = form.hfovMin->value();
    fov->hfovMax = form.hfovMax->value();
    fov->pan = form.pan->value();
    fov->tilt = form.tilt->value();
    fov->hfov = form.hfov->value();
}

void InteractiveSettingsWidget::setScale(int percent)
{
    // An out-of-range percentage would leave the box without an item.
    int s = std::clamp(percent, kScaleMin, kScaleMax);
    // The whole-number division rounds towards the larger scale: 97 gives 3 / 5 = 0, which is 100
    // %, and 42 gives 58 / 5 = 11, which is 45 %.
    form.scaleBox->setCurrentIndex((kScaleMax - s) / kScaleStep);
    // Called directly because choosing the index that is already current signals nothing, while
    // the pixel size still has to be shown.
    updateScaleLabels(0, 0);
}

// Reverses setScale, so index 4 gives 80. It relies on an item being selected: index -1 would come
// out as 105.
int InteractiveSettingsWidget::getScale() const
{
    return kScaleMax - kScaleStep * form.scaleBox->currentIndex();
}

// Up to 70 selects the first level, 71 to 89 the second, 90 and above the third.
void InteractiveSettingsWidget::setJpegQuality(int quality)
{
    form.jpgQualityBox->setCurrentIndex(quality <= 70 ? 0 : quality < 90 ? 1 : 2);
}

// Returns the level's fixed number and not the one set before, so 85 comes back as 80. No
// selection also counts as the middle level.
int InteractiveSettingsWidget::getJpegQuality() const
{
    switch (form.jpgQualityBox->currentIndex()) {
    case 0: return 70;
    case 2: return 90;
    default: return 80;
    }
}

// A row the list does not have is ignored. The tooltip gives the reason for a greyed row and is
// emptied again when the row becomes available.
void InteractiveSettingsWidget::enableCatListItem(int row, bool enabled)
{
    QListWidgetItem* item = form.catList->item(row);
    if (!item) return;
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    item->setToolTip(enabled ? QString() : qtr("nicht verfügbar bei einem 2D-Zoom-Bild"));
}

// These controls are hidden, not just disabled. The casts give the differing widget classes the
// one type that the braced list needs.
void InteractiveSettingsWidget::updateButtonsForZoomImage(bool zoom)
{
    for (QWidget* w : {static_cast<QWidget*>(form.addGyro), static_cast<QWidget*>(form.gyroEnabled),
                       static_cast<QWidget*>(form.gyroButton), static_cast<QWidget*>(form.miViewItems),
                       static_cast<QWidget*>(form.miGyroControl), static_cast<QWidget*>(form.littlePlanetIntroBox),
                       static_cast<QWidget*>(form.mapRadarBox)})
        w->setVisible(!zoom);
}

// For a zoom image the rates are percent of the image per second, otherwise degrees per second,
// hence the different labels and limits. Narrowing the range also cuts a value already in the box:
// 95 becomes 90 under the smaller limit.
void InteractiveSettingsWidget::updateAutoplayForZoomImage(bool zoom)
{
    int limit = zoom ? 100 : 90;
    form.autoPanLabel->setText(zoom ? qtr("Horizontal scrollen (%/sek):") : qtr("Auto-Pan-Rate (°/sek):"));
    form.autoTiltLabel->setText(zoom ? qtr("Vertikal scrollen (%/sek):") : qtr("Auto-Tilt-Rate (°/sek):"));
    for (QDoubleSpinBox* box : {form.autoPanEdit, form.autoTiltEdit}) {
        box->setMaximum(limit);
        box->setMinimum(-limit);
    }
}

// Ties the compass box to the heading. Without one the tick is removed, not merely greyed, because
// getValues reads the tick without asking whether the box is enabled. The tick does not come back
// by itself when a heading is added later.
void InteractiveSettingsWidget::updateOrientationTab()
{
    bool position = false, heading = false;
    location(position, heading);
    if (!heading) form.addOrientationBox->setChecked(false);
    form.addOrientationBox->setTitle(heading ? qtr("Orientierung ausgeben")
                                             : qtr("Orientierung ausgeben (keine Daten vorhanden)"));
    form.addOrientationBox->setEnabled(heading);
    form.addOrientationBox->setPalette(heading ? plainPalette : noDataPalette);
}

// Follows updateOrientationTab but depends on the position, so a panorama can offer a map and no
// compass, or the reverse.
void InteractiveSettingsWidget::updateMapTab()
{
    bool position = false, heading = false;
    location(position, heading);
    if (!position) form.addMapBox->setChecked(false);
    form.addMapBox->setTitle(position ? qtr("Standort in Karte anzeigen")
                                      : qtr("Standort in Karte anzeigen (keine Daten vorhanden)"));
    form.addMapBox->setEnabled(position);
    form.addMapBox->setPalette(position ? plainPalette : noDataPalette);
    form.mapTypeControlBox->setVisible(form.mapTypeBox->currentIndex() != kOpenStreetMap);
}

// Paints a plain swatch with a dark frame at the button's icon size. Coordinates start at 0, so
// the last column of a swatch 16 pixels wide is 15, which is why the lines end at w - 1 and h - 1.
void InteractiveSettingsWidget::UpdateColorButton(QPushButton* button, const QColor& colour)
{
    QSize size = button->iconSize();
    int w = size.width(), h = size.height();
    QPixmap swatch(w, h);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, 0, h - 1);
    painter.drawLine(0, h - 1, 0, 0);
    // Painting has to be finished before the pixmap is handed on, since it must not be copied
    // while a painter is still active on it.
    painter.end();
    button->setIcon(QIcon(swatch));
}

// Ignores both arguments and works from the scale box and the image properties, so any caller can
// trigger it with dummy values.
void InteractiveSettingsWidget::updateScaleLabels(int, int)
{
    int w = 0, h = 0;
    Settings::outputDimension(float(getScale()), properties, w, h);
    QString text = qtr("%dx%d Pixel ≈ %.2f Megapixel");
    // The factors are converted to double before multiplying, since 50000 by 50000 pixels exceeds
    // a 32-bit int.
    QString filled = QString::asprintf("%d|%d|%.2f", w, h, double(w) * double(h) / 1000000.0);
    QStringList parts = filled.split(QLatin1Char('|'));
    // Each call replaces the first %d still present, so width is filled in first and height
    // second. A translation has to keep both, in that order.
    text.replace(text.indexOf(QLatin1String("%d")), 2, parts[0]);
    text.replace(text.indexOf(QLatin1String("%d")), 2, parts[1]);
    int at = text.indexOf(QLatin1String("%.2f"));
    // The number is written in the user's locale: 6000 by 3000 pixels show as 18.00 or 18,00. A
    // translation without this placeholder simply goes without the megapixel value.
    if (at >= 0) text.replace(at, 4, QLocale().toString(double(w) * double(h) / 1000000.0, 'f', 2));
    form.pixelSizeLabel->setText(text.left(511));
}

// Judges the theme by its base colour. The sum of the three channels runs from 0 to 765, and 384
// is about the middle: white gives 765 and dark grey headers, a base of 30, 30, 30 gives 90 and
// light ones.
void InteractiveSettingsWidget::updateStyle()
{
    QColor base = QApplication::palette().color(QPalette::Base);
    QString sheet = base.red() + base.green() + base.blue() < 384 ? QStringLiteral("QLabel { color: #AAAAAA; }")
                                                                  : QStringLiteral("QLabel { color: #555555; }");
    for (QLabel* header : {form.headerLabelCommon, form.headerLabelFov, form.headerLabelControls,
                           form.headerLabelAudio, form.headerLabelInfoBox, form.headerLabelAutoPlay,
                           form.headerLabelControl, form.headerLabelMenu, form.headerLabelGallery,
                           form.headerLabelCompass, form.headerLabelMap, form.headerLabelFloorplan,
                           form.headerLabelVR, form.headerLabelSize})
        header->setStyleSheet(sheet);
}

void InteractiveSettingsWidget::changeEvent(QEvent* event)
{
    // updateStyle sets sheets on the child labels and not on this widget, so it does not bring
    // about the same event here again.
    if (event->type() == QEvent::StyleChange) updateStyle();
    QWidget::changeEvent(event);
}

// Tests only the length of the key, fewer than ten characters counting as none, and does not look
// at the chosen map type. It informs the user and returns nothing, so it cannot stop an export.
void InteractiveSettingsWidget::apiKeyWarning()
{
    if (form.addMapBox->isChecked() && form.gmApiKeyBox->currentText().size() < 10)
        QMessageBox::warning(this, qtr("Warnung"),
                             qtr("Google Maps kann nur im Viewer dargestellt werden, wenn ein Google Maps API-Key "
                                "eingetragen ist!"),
                             QMessageBox::Ok);
}

// Ignores its argument and asks the tab widget, so loadSetting can call it to refresh the page in
// view. It changes enabled states and tooltips but no ticks or values.
void InteractiveSettingsWidget::on_tabWidget_currentChanged(int)
{
    bool zoom = isZoomImage();
    QString gyroTip = qtr("Steuerung mittels Bewegungssensor ein/aus");
    QString gyroFirst = qtr("Unter \"Steuerung\" zunächst die Gyroskop-Steuerung aktivieren");
    switch (form.tabWidget->currentIndex()) {
    case pageControls: {
        bool t = form.addTBBox->isChecked();
        // Reads the text field and not the stored setting as init does, so text entered on another
        // page counts as soon as this page is opened.
        form.showInfoBox->setEnabled(!form.infoTextEdit->toPlainText().isEmpty());
        form.audioButtonBox->setEnabled(!form.soundFile->text().isEmpty());
        // Without a toolbar its design, position and buttons have nothing to act on and are greyed
        // out together.
        for (QWidget* w : {static_cast<QWidget*>(form.designLabel), static_cast<QWidget*>(form.positionLabel),
                           static_cast<QWidget*>(form.designBox), static_cast<QWidget*>(form.positionBox),
                           static_cast<QWidget*>(form.hideToolbarBox), static_cast<QWidget*>(form.tbButtonsBox)})
            w->setEnabled(t);
        // Skipped for a zoom image, where updateButtonsForZoomImage has hidden the gyroscope
        // controls.
        if (!zoom) {
            bool gyro = form.addGyro->isChecked();
            form.gyroButton->setEnabled(gyro);
            form.gyroButton->setToolTip(gyro ? gyroTip : gyroFirst);
        }
        break;
    }
    case pageAudio: {
        // Autoplay and loop keep their ticks while greyed out, so entering a sound path again
        // brings back the earlier choice.
        bool sound = !form.soundFile->text().isEmpty();
        form.audioAutoPlay->setEnabled(sound);
        form.audioLoop->setEnabled(sound);
        break;
    }
    case pageMenu: {
        bool gyro = !zoom && form.addGyro->isChecked();
        form.miGyroControl->setEnabled(gyro);
        // Three cases: a usable entry explains itself, a zoom image gets no tooltip, and otherwise
        // the text tells the user to switch on the gyroscope control first.
        form.miGyroControl->setToolTip(gyro ? gyroTip : zoom ? QString() : gyroFirst);
        break;
    }
    case pageGallery:
        // Showing the thumbnails at the start can be chosen only while the toolbar is not set to
        // be hidden.
        form.galleryThumbsVisible->setEnabled(!form.hideToolbarBox->isChecked());
        break;
    case pageMap:
        // The map needs both conditions: it has to be switched on, and the toolbar must not be
        // hidden.
        form.mapVisibleBox->setEnabled(form.addMapBox->isChecked() && !form.hideToolbarBox->isChecked());
        break;
    default:
        break;
    }
}

} // namespace kvl
