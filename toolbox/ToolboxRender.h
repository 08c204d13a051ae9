// ToolboxRender: the tool-box panel of the finishing step (edit mode 5,
// tool-box action 2). It sets the output size as a share of the crop's full
// resolution (bar, pixel edits, megapixels), the bit depth, interpolation and
// gap filling, and the output files of a panorama too large for memory. The
// tool box's OK renders through okClicked: in memory up to
// kInMemoryMegapixels, else straight into the chosen image file, followed by
// the web page from the same render. GUI thread only; every operation acts on
// the tool box's active document window and does nothing without one.
// Render failures are shown by the document and the format registry; a
// render that ends without a result and without their word or a cancel is
// reported by okClicked.
#pragma once

#include "toolbox/ToolboxBase.h"

#include <cstdint>
#include <string>

#include "ui_ToolboxRender.h"

class QMenu;

namespace kvl {
class PanoramaBase;
}

// Output sizes up to this many whole megapixels are rendered in memory;
// larger ones only straight into a file.
constexpr int kInMemoryMegapixels = 500;

// The interpolation list of the panel: the mode each item stores, and the
// item that shows a mode (modes without an item show as bicubic normal).
int interpolationModeOfItem(int index);
int interpolationItemOfMode(int mode);

// Whether an output of width x height pixels, rendered in memory, fits the
// in-memory limit (the pixel count in whole megapixels at most the limit).
bool rendersInMemory(int64_t width, int64_t height);

class ToolboxRender : public ToolboxBase {
    Q_OBJECT
public:
    explicit ToolboxRender(ToolboxDialog* owner);
    ~ToolboxRender() override;

    QWidget* getWidget() override { return page; }
    void updateStyle() override;
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;
    void okClicked(MDIChildWin* window) override;
    void resetClicked(MDIChildWin* window) override;

    // The option controls from the project; the flags go to initCropSize.
    void initRenderBox(bool recrop, bool propose);
    void updateRenderBoxSize();
    // The size controls (see the .cpp for how they keep in step).
    void updateCropBar();
    void updateCropWidthHeight();
    void updateCropLabel();
    // recrop: compute the crop even when the last render's is stored;
    // propose: a new output size factor from the proposed size.
    void initCropSize(bool recrop, bool propose);

    // Why OK cannot render the window's panorama as the panel stands (no
    // photos, an empty crop, an output too large for memory without a file
    // to go to); empty when it can. The tool box shows it and stays open.
    QString whyNotRendered(MDIChildWin* window) const;

    // Whether OK can go on: true unless the output goes straight to disk
    // into an image file whose format cannot hold it. Such a format opens
    // the save dialog with the types that can; false when it still cannot.
    bool outputWritable(MDIChildWin* window);

    // The output straight to disk of the window's panorama: into imageFile
    // (none when empty) in saveFormatId, then the web page when pageFile is
    // set. Returns false, rendering nothing, when the format cannot hold the
    // output and the save dialog did not change that.
    // Renders straight into the chosen files; notice gets what the user is
    // to hear afterwards (the file written, or that a Cancel left it alone).
    bool renderToFiles(MDIChildWin* window, QString& notice);
    // Whether the disks have room for a render into a file (estimated: the
    // file and the temporary files); when not, the user is told and decides.
    bool roomForFileRender(MDIChildWin* window);

    // The panel's output choices for the direct output, cleared at every
    // showing.
    uint32_t fillColour = 0xFFFFFF; // 0xRRGGBB
    std::wstring imageFile;
    int32_t saveFormatId = 0;
    std::wstring pageFile;

    Ui::renderWidget ui;
    QMenu* editModesMenu = nullptr;

    // The panel whose direct output is running; read by SaveFlashProc.
    static ToolboxRender* CurOwner;

public slots:
    void aspectRatioBoxChanged(int index);
    void cropProjectionBoxIndexChanged(int index);
    void completionBoxIndexChanged(int index);
    void equirectangularButtonClicked();
    void resetFOVButtonClicked();
    void editModesButtonMenu_aboutToShow();
    void cropSizeBarValueChanged(int value);
    void cropSizeEditValueChanged(int value);
    void completionColorButtonClicked();
    void pixelXEditValueChanged(int value);
    void pixelYEditValueChanged(int value);
    void renderSaveImgButtonClicked();
    void renderSaveFlashButtonClicked();

private:
    // The output size of the window's panorama at the current factor.
    static void outputSize(MDIChildWin* window, int& width, int& height);
    // Bytes per pixel of the selected depth (4 or 8) and their RGB share.
    int selectedBytesPerPixel() const;
    void fillEditModesMenu();
    void typedSize(bool width);
    void repaintView(MDIChildWin* window);

    QWidget* page = nullptr;
};

// Called by the direct output with the rendered panorama (kind 1: a stream
// image) and the column shift its file was written with: exports the web
// page CurOwner chose, if any, starting where the file starts.
void SaveFlashProc(void* image, int32_t kind, int32_t columnShift);
