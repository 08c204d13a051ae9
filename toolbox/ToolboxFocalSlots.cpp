// The lens page's controls: each writes its option of the active project
// and refreshes the page; the grid page's preview follows the lens data
// while the grid arrangement is on.
#include "toolbox/ToolboxFocal.h"

#include "widgets/Translate.h"
#include "core/Config.h"
#include "dialogs/CamEditDialog.h"
#include "docview/MDIChildWin.h"
#include "imageio/CamDB.h"
#include "imageio/PanoramaMetadata.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QMessageBox>

#include <cmath>

using namespace kvl;

namespace {

// Film or sensor size of each camera type, millimetres.
struct FilmSize {
    double width, height;
};
// The index is the camera type that camTypeBoxIndexChanged reads from its combo, so the rows must
// keep the order and number of that combo's entries. Type 2, for example, gives 30.2 by 10 mm.
constexpr FilmSize kFilmSizes[] = {{36, 24}, {36, 24}, {30.2, 10}, {30.2, 16.7}, {25.2, 16.7}, {36, 24}};

} // namespace

// The window is used without a null test, so callers check it first.
void ToolboxFocal::gridPreview(MDIChildWin* w, bool full)
{
    if (full && !w->project->document->images.empty()) updateHFovLabel();
    if (w->project->document->alignment.enabled && gridPage) gridPage->updatePreview(w);
}

// Stores the mode in both the working configuration and the project's setting, then refreshes the
// page. While updating is set it returns before writing, so signals raised in that time change
// nothing.
void ToolboxFocal::setFocalMode(int mode)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->options.config.focalSearch = mode;
    w->project->options.focalSearchSetting = mode;
    parentFormUpdate();
}

// Writes the range without a refresh. The value lasts until exifButtonClicked or
// camTypeBoxIndexChanged takes the EXIF focal length and sets a range of its own.
void ToolboxFocal::estEditValueChanged(int value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->options.config.focalRange = value;
}

// The argument is ignored and the combo read instead, so exifButtonClicked can call this directly
// after moving the combo with its signals blocked. The combo's order has to match modes 0, 1 and 2
// used below.
void ToolboxFocal::focalLengthModeIndexChanged(int) { setFocalMode(ui.focalLengthMode->currentIndex()); }
void ToolboxFocal::focLenUnRadioClicked() { setFocalMode(0); }
void ToolboxFocal::focLenEsRadioClicked() { setFocalMode(1); }
void ToolboxFocal::focLenExRadioClicked() { setFocalMode(2); }

void ToolboxFocal::filmWidthValueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->options.config.filmWidth = value;
    gridPreview(w, false);
}

void ToolboxFocal::filmHeightValueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->options.config.filmHeight = value;
    gridPreview(w, false);
}

// Enters or edits the photo's camera in the camera database. It acts only when EXIF names make and
// model, the focal length is known and cameraModel is still empty; otherwise the click does
// nothing.
void ToolboxFocal::defineButtonClicked()
{
    MDIChildWin* w = window();
    if (!w || !Digicams) return;
    PanoramaBase& document = *w->project->document;
    PanoramaMetadata& meta = *document.metadata;
    if (meta.exifMake.empty() || meta.exifModel.empty() || !meta.cameraModel.empty() || meta.focalLength == 0) return;
    const int found = Digicams->getDigicam(meta.exifMake, meta.exifModel);
    _digicam camera;
    if (found >= 0) {
        // The dialog edits a copy, so cancelling it leaves the database entry as it was.
        camera = Digicams->cameras[size_t(found)];
    } else {
        camera.makeName = camera.exifMake = meta.exifMake;
        camera.modelName = camera.exifModel = meta.exifModel;
        // A camera not found in the database starts without focal ranges and with a neutral crop
        // factor.
        camera.focalMin = camera.focalMax = camera.focal35Min = camera.focal35Max = 0;
        camera.cropFactor = 1.0;
        camera.conversionMode = camFocalEquivalent;
    }
    if (!CamEditDialog::edit(page, camera)) return;
    if (found >= 0)
        Digicams->cameras[size_t(found)] = camera;
    else
        Digicams->cameras.push_back(camera);
    Digicams->saveDB(Digicams->programDbPath);
    Digicams->saveDB(Digicams->userDbPath);
    // The metadata is checked against the saved entry before updateCamBox runs, because that
    // method builds its lines from the metadata. Without a first photo the check gets a null
    // pointer.
    meta.checkDigicam(document.images.empty() || !document.images[0] ? nullptr : document.images[0]->metadata.exif);
    updateCamBox();
    parentFormUpdate();
}

void ToolboxFocal::converterBoxClicked()
{
    MDIChildWin* w = window();
    if (!w) return;
    _panoconfig& c = w->project->options.config;
    c.useConverter = ui.converterBox->isChecked();
    // The focal length has to be worked out again from the EXIF value, since the converter scales
    // it: 50 mm with a stored factor of 1400 becomes 70 mm.
    if (c.useExif) takeExifFocalLength(*w->project->document);
    parentFormUpdate();
    gridPreview(w, false);
}

void ToolboxFocal::converterEditValueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    _panoconfig& c = w->project->options.config;
    // The factor is kept in thousandths, which takeExifFocalLength divides out again: 1.4 is
    // stored as 1400. Adding 0.5 before cutting rounds to the nearest step, and 16 bits hold
    // factors up to 65.535.
    c.converterFactor = uint16_t(std::trunc(value * 1000.0 + 0.5));
    if (c.useExif) takeExifFocalLength(*w->project->document);
    // The box only shows the result: typing a focal length would drop the
    // EXIF value that produced it.
    const QSignalBlocker quiet(ui.focalLength);
    ui.focalLength->setValue(c.useExif ? c.focalLength : w->project->options.focalLengthSetting);
    gridPreview(w, true);
}

void ToolboxFocal::cropImgButtonClicked()
{
    MDIChildWin* w = window();
    if (!w) return;
    if (!circularCrop) {
        QMessageBox::information(page, qo("Hinweis"), qo("Diese Funktion ist in dieser Version nicht verfügbar."));
        return;
    }
    circularCrop->openCircularCrop(page, *w->project);
}

void ToolboxFocal::focalLengthValueChanged(double value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    PanoramaProject& project = *w->project;
    _panoconfig& c = project.options.config;
    c.focalLength = value;
    project.options.focalLengthSetting = value;
    // Only a value equal to the photo's 35-mm focal length leaves the EXIF choice standing; a
    // different one counts as typed in by hand.
    if (value != project.document->metadata->focalLength35) c.useExif = false;
    if (globalConfig.autoStrongDistortion) {
        int32_t& lens = lensModeOf(*project.document);
        bool changed = false;
        // At 15.99 mm or less a regular lens becomes kind 2, but strongLensApplied lets this
        // happen only once, so a regular kind picked afterwards survives further edits in that
        // range. From 16 mm on, a regular lens goes to kind 1 each time. Kinds that isRegularLens
        // rejects are left alone.
        if (isRegularLens(lens) && value <= kWideAngleLimit && !project.state.strongLensApplied) {
            lens = 2;
            project.state.strongLensApplied = true;
            changed = true;
        } else if (isRegularLens(lens) && value > kWideAngleLimit) {
            lens = 1;
            changed = true;
        }
        if (changed) parentFormUpdate();
    }
    gridPreview(w, true);
}

void ToolboxFocal::detectionBoxIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    w->project->options.detection = ui.detectionBox->currentIndex();
}

void ToolboxFocal::badCPRemovalBoxClicked()
{
    MDIChildWin* w = window();
    if (!w) return;
    w->project->options.autoOptimize = ui.badCPRemovalBox->isChecked();
}

void ToolboxFocal::metaDataAlignBoxClicked()
{
    MDIChildWin* w = window();
    if (!w || w->project->document->type != panoMultiRow) return;
    w->project->document->alignment.setMetaDataEnabled(ui.metaDataAlignBox->isChecked());
    parentFormUpdate();
}

void ToolboxFocal::vignettingBoxClicked()
{
    MDIChildWin* w = window();
    if (!w) return;
    falloffModeOf(*w->project->document) = ui.vignettingBox->isChecked() ? 1 : 0;
}

void ToolboxFocal::projComboBoxIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    // Entry 1 is the sphere; another index, even -1 for no selection, means the cylinder.
    const bool spherical = ui.projComboBox->currentIndex() == 1;
    w->project->options.config.spherical = spherical;
    const QString tip = spherical ? qo("Panorama wird auf eine Kugelform projiziert")
                                  : qo("Panorama wird auf eine Zylinderform projiziert");
    ui.projComboBox->setToolTip(tip);
    ui.projComboBox->setStatusTip(tip);
}

void ToolboxFocal::lensComboIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    int32_t& lens = lensModeOf(*w->project->document);
    const int32_t index = ui.lensCombo->currentIndex();
    // A combo without a selection reports -1, which must not be stored as a lens kind.
    if (index < 0) return;
    // The old kind is copied first because lens is a reference into the document and changes with
    // the assignment below.
    const int32_t before = lens;
    lensIndex = lens = index;
    // Both ways between a regular lens and a fisheye the page changes its
    // rows; the refresh shows them at once.
    if (before != index) {
        parentFormUpdate();
        repaintCanvas(w);
    }
    gridPreview(w, false);
}

void ToolboxFocal::horizonEditValueChanged(int value)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    // The control counts in percent from the opposite end to the stored fraction: 30 is stored as
    // 0.7, and 100 as 0.
    w->project->options.config.verticalCentre = (100 - value) / 100.0;
    repaintCanvas(w);
}

void ToolboxFocal::camTypeBoxIndexChanged(int)
{
    MDIChildWin* w = window();
    if (!w || updating) return;
    _panoconfig& c = w->project->options.config;
    const int type = ui.camTypeBox->currentIndex();
    if (type < 0) return;
    c.cameraType = type;
    if (type == 0 && c.useExif) {
        // The first call stores mode 1 and refreshes the page. The second reads the combo only
        // after that refresh, so what it then shows is what stays stored.
        setFocalMode(1);
        setFocalMode(ui.focalLengthMode->currentIndex());
        c.focalRange = 10;
        takeExifFocalLength(*w->project->document);
    }
    // Choosing a type replaces both sizes, including ones typed in before.
    c.filmWidth = kFilmSizes[type].width;
    c.filmHeight = kFilmSizes[type].height;
    parentFormUpdate();
    gridPreview(w, false);
}

void ToolboxFocal::gridAlignButtonClicked()
{
    // The request goes to the tool box, so it is ignored while the page sits in another parent.
    if (page->parentWidget() != toolbox) return;
    // SetMode is called with the mode and action already in force, so this flag is what asks for
    // the grid page and has to be set before the call.
    toolbox->gridAlignRequested = true;
    toolbox->SetMode(toolbox->editMode, toolbox->action);
}
