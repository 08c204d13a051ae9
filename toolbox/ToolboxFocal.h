// ToolboxFocal: the tool-box page of the lens step (edit mode 2). It tells
// the stitcher which camera and lens took the photos: the focal length and
// how well it is known, film or sensor size, the lens kind, a converter
// lens, vignetting, projection and horizon height, and in its advanced box
// the detection quality, control-point optimisation, the way to the grid
// arrangement page and placing by drone gimbal metadata. Every value lives
// in the active project's options; the page keeps only its updating flag,
// the lens index last shown and the two flags of the stitch it may resume
// and of the grid page it may give way to. OK and Cancel leave the step and
// either resume the stitch that opened it, return to image selection, or
// stitch again. GUI thread only; nothing is reported, a missing window
// leaves every call without effect.
#pragma once

#include "toolbox/ToolboxBase.h"

#include <cstdint>
#include <string>

#include "ui_ToolboxFocal.h"

class ToolboxGridAlign;

namespace kvl {
class PanoramaBase;
class PanoramaOptions;
}

// The two stitch commands of the main window that the page resumes when it
// closes a lens step opened on the way to a stitch.
class StitchCommands {
public:
    virtual ~StitchCommands() = default;
    virtual void stitchPartial() = 0;
    virtual void stitchClosedRow() = 0;
};

// Opens the circular fisheye crop dialog for a project's photos.
class CircularCropOpener {
public:
    virtual ~CircularCropOpener() = default;
    virtual void openCircularCrop(QWidget* parent, kvl::PanoramaProject& project) = 0;
};

// Whether an XMP packet carries the three drone gimbal angles, each as an
// element or as an attribute with its quoted value.
bool xmpHasGimbalAngles(const std::string& xmp);
// Whether every photo of the document carries them; the answer is kept with
// the document and worked out again only when its list of paths changed.
// Photos without a packet of their own are read from their files.
bool allPhotosHaveGimbalAngles(kvl::PanoramaBase& document);

class ToolboxFocal : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxFocal(ToolboxDialog* owner);

    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;
    void onHide() override {}
    void okClicked(MDIChildWin* window) override;
    void cancelClicked(MDIChildWin* window) override;

    void updateHFovLabel();
    void updateCamBox();
    // The text cut to 140 pixels in the widget's font, ending in "..".
    static QString shortenString(QWidget* widget, QString text, int unused = 0);

    Ui::focalWidget& form() { return ui; }

    int lensIndex = 0;
    // Set by the stitch commands that opened the page; OK and Cancel resume
    // that stitch.
    bool stitchPending = false;
    // The grid arrangement page, refreshed when lens data change while the
    // grid is on; set by the tool box that builds both.
    ToolboxGridAlign* gridPage = nullptr;
    // The main window's stitch commands; null until the program wires them.
    StitchCommands* stitchCommands = nullptr;
    // The circular crop dialog; null until the program wires it.
    CircularCropOpener* circularCrop = nullptr;

public slots:
    void advancedBox_toggled(bool);
    void exifButtonClicked();
    // The slots of the controls.
    void estEditValueChanged(int value);
    void focalLengthModeIndexChanged(int);
    void focLenUnRadioClicked();
    void focLenEsRadioClicked();
    void focLenExRadioClicked();
    void filmWidthValueChanged(double value);
    void filmHeightValueChanged(double value);
    void defineButtonClicked();
    void converterBoxClicked();
    void converterEditValueChanged(double value);
    void cropImgButtonClicked();
    void focalLengthValueChanged(double value);
    void detectionBoxIndexChanged(int);
    void badCPRemovalBoxClicked();
    void metaDataAlignBoxClicked();
    void vignettingBoxClicked();
    void projComboBoxIndexChanged(int);
    void lensComboIndexChanged(int);
    void horizonEditValueChanged(int value);
    void camTypeBoxIndexChanged(int);
    void gridAlignButtonClicked();

private:
    // The window the slots act on: the active one with a project, or null.
    MDIChildWin* window() const;
    void setFocalMode(int mode);
    // Both focal lengths from the EXIF 35-mm value, with the converter.
    void takeExifFocalLength(kvl::PanoramaBase& document);
    // The grid page's preview when the grid is on; full: the field of view
    // first.
    void gridPreview(MDIChildWin* window, bool full);
    void repaintCanvas(MDIChildWin* window);
    void finish(MDIChildWin* window, bool confirmed);

    QWidget* page = nullptr;
    Ui::focalWidget ui;
    bool updating = false;
};

// The lens kind of the project's sort, 128 (older files) read as 1.
int shownLensKind(const kvl::PanoramaBase& document);
// The lens and vignetting modes of the project's sort (single-row and
// document projects share one, multi-row projects have their own).
int32_t& lensModeOf(kvl::PanoramaBase& document);
int32_t& falloffModeOf(kvl::PanoramaBase& document);
// The regular lens kinds, the older files' 128 among them.
bool isRegularLens(int32_t kind);
// The largest focal length that counts as a wide angle whose lens needs the
// strong-distortion model, mm.
constexpr double kWideAngleLimit = 15.99;
