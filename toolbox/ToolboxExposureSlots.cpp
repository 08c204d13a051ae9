// The exposure page's controls: each writes its value into the project's
// options or the current photo's exposure model and refreshes.
#include "toolbox/ToolboxExposure.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"

#include <QSignalBlocker>

#include <cmath>
#include <memory>

using namespace kvl;

namespace {

// The factor of a slider position, in 1/80 EV.
double stepsFactor(int v) { return std::pow(2.0, v / 80.0); }

} // namespace

// Shared tail of the slots that change the exposure model: the slot stores its value first,
// because the lookup tables, the canvas and the form are all brought up to date from here. Without
// an active window nothing happens.
void ToolboxExposure::refreshAfter(Changed what, QSlider* quiet)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaBase* document = window->project->document;
    switch (what) {
    case Changed::Switch:
        // The argument tells UpdateImgLUTs how far the change reaches: -1 for the switches, -2 for
        // panorama-wide amounts, otherwise the photo's index. An index of -1 would make the same
        // call as a switch, so the Image slots first make sure there is a current photo.
        document->UpdateImgLUTs(-1);
        break;
    case Changed::Panorama:
        document->UpdateImgLUTs(-2);
        break;
    case Changed::Image:
        document->UpdateImgLUTs(window->project->editor->selectedIndex);
        break;
    }
    // The renderer is marked invalid after the tables have changed and before the canvas repaints,
    // because repaint() draws at once instead of queueing.
    if (window->renderer) window->renderer->setInvalid();
    if (window->canvas) window->canvas->viewport()->repaint();
    {
        // A slider holds whole steps, a box does not: 0.33 EV is 26.4 steps. If the form update
        // moved the slider to 26, its signal could store 26 over the typed value, so the box slots
        // pass their slider here to be silenced. The inner scope ends the silence before the host
        // is notified.
        std::unique_ptr<QSignalBlocker> blocker;
        if (quiet) blocker = std::make_unique<QSignalBlocker>(quiet);
        parentFormUpdate();
    }
    window->notifyHost(MDIChildWin::kOverviewEvent);
}

void ToolboxExposure::expCorrCheckClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.config.expCorr = ui.expCorrCheck->isChecked();
    refreshAfter(Changed::Switch);
}

void ToolboxExposure::expMatchCheckClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.config.expMatch = ui.expMatchCheck->isChecked();
    refreshAfter(Changed::Switch);
}

void ToolboxExposure::exposureNoBandBoxClicked()
{
    if (updating) return;
    // The setting belongs to the program run: it is stored before a window
    // is looked for.
    globalConfig.exposureViewMode = ui.exposureNoBandBox->isChecked() ? 1 : 0;
    MDIChildWin* window = toolbox->activeWindow();
    // Only a repaint: the view mode is not part of the project, so neither the tables nor the form
    // are refreshed.
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

void ToolboxExposure::expCorrAmBarValueChanged(int value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.config.expCorrAmount = value;
    refreshAfter(Changed::Panorama);
}

// Box and slider both give whole numbers in the same unit, so nothing is lost by passing the value
// on, and no slider has to be silenced.
void ToolboxExposure::expCorrAmBoxValueChanged(int value) { expCorrAmBarValueChanged(value); }

void ToolboxExposure::manualOverallEVBarValueChanged(int value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    // Stored in slider steps of 1/80 EV, not as a factor.
    window->project->options.config.overallEV = value;
    refreshAfter(Changed::Panorama);
}

void ToolboxExposure::manualOverallEVBoxValueChanged(double value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    // The box counts in EV and the option in steps: 0.5 becomes 40, the same as slider position
    // 40.
    window->project->options.config.overallEV = 80.0 * value;
    // The spin box writes a minus by itself but no plus; zero stays without a sign.
    ui.manualOverallEVBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Panorama, ui.manualOverallEVBar);
}

void ToolboxExposure::expMatchAmBarValueChanged(int value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    // The control counts in percent, the option as a fraction: 75 is stored as 0.75.
    window->project->options.expMatchAmount = value / 100.0;
    refreshAfter(Changed::Panorama);
}

void ToolboxExposure::expMatchAmBoxValueChanged(int value) { expMatchAmBarValueChanged(value); }

// Writes the gain but does not refresh; the calling slot does that afterwards. A photo without an
// exposure model is left alone.
void ToolboxExposure::setBrightness(double factor)
{
    MDIChildWin* window = toolbox->activeWindow();
    InputImage* image = currentImage();
    if (!window || !image || !image->projection.exposure) return;
    image->projection.exposure->gain2 = factor;
    // The last photo of a closed row is the first one again: the two must
    // keep one brightness.
    PanoramaBase* document = window->project->document;
    const int i = window->project->editor->selectedIndex, n = int(document->images.size());
    const bool closedRow = document->type == panoSingleRow && !document->importedPano() &&
                           window->project->options.config.repeatFirst && n > 1;
    // With 12 photos, index 0 also writes photo 11 and index 11 also writes photo 0; index 5 has
    // no twin. The n > 1 above keeps a lone photo from being its own twin.
    if (closedRow && (i == 0 || i == n - 1)) {
        InputImage* twin = document->images[size_t(i == 0 ? n - 1 : 0)];
        if (twin && twin->projection.exposure) twin->projection.exposure->gain2 = factor;
    }
}

void ToolboxExposure::expMatchBrightBarValueChanged(int value)
{
    if (updating || !currentImage()) return;
    // The gain is the reciprocal of the slider's factor: position 80 is +1 EV and stores 0.5,
    // position -80 stores 2.0.
    setBrightness(1.0 / stepsFactor(value));
    refreshAfter(Changed::Image);
}

void ToolboxExposure::expMatchBrightBoxValueChanged(double value)
{
    if (updating || !currentImage()) return;
    // Same reciprocal as the slider's, but the value is already in EV and is not divided by 80.
    setBrightness(1.0 / std::pow(2.0, value));
    ui.expMatchBrightBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Image, ui.expMatchBrightBar);
}

void ToolboxExposure::wbMatchCheckClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.wbMatch = ui.wbMatchCheck->isChecked();
    refreshAfter(Changed::Switch);
}

void ToolboxExposure::wbGlobalRedBarValueChanged(int value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    // White balance factors are stored directly, not as reciprocals: position 80 gives 2.0. Index
    // 0 is red and 2 is blue.
    window->project->options.wbGlobal[0] = stepsFactor(value);
    refreshAfter(Changed::Panorama);
}

void ToolboxExposure::wbGlobalRedBoxValueChanged(double value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    // 0.25 typed here gives about 1.19, as does slider position 20.
    window->project->options.wbGlobal[0] = std::pow(2.0, value);
    ui.wbGlobalRedBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Panorama, ui.wbGlobalRedBar);
}

void ToolboxExposure::wbGlobalBlueBarValueChanged(int value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.wbGlobal[2] = stepsFactor(value);
    refreshAfter(Changed::Panorama);
}

void ToolboxExposure::wbGlobalBlueBoxValueChanged(double value)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (updating || !window) return;
    window->project->options.wbGlobal[2] = std::pow(2.0, value);
    ui.wbGlobalBlueBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Panorama, ui.wbGlobalBlueBar);
}

// The channel is used as an index without a range check; the slots pass 0 for red and 2 for blue.
void ToolboxExposure::setImageWhiteBalance(int channel, double factor)
{
    // Only this photo: the copy at the end of a closed row keeps its own.
    InputImage* image = currentImage();
    if (image && image->projection.exposure) image->projection.exposure->whiteBalance[channel] = factor;
}

void ToolboxExposure::wbImgRedBarValueChanged(int value)
{
    InputImage* image = currentImage();
    // The exposure model is checked here as well as in the setter, so that a photo without one
    // causes no refresh.
    if (updating || !image || !image->projection.exposure) return;
    setImageWhiteBalance(0, stepsFactor(value));
    refreshAfter(Changed::Image);
}

void ToolboxExposure::wbImgRedBoxValueChanged(double value)
{
    InputImage* image = currentImage();
    if (updating || !image || !image->projection.exposure) return;
    setImageWhiteBalance(0, std::pow(2.0, value));
    ui.wbImgRedBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Image, ui.wbImgRedBar);
}

void ToolboxExposure::wbImgBlueBarValueChanged(int value)
{
    InputImage* image = currentImage();
    if (updating || !image || !image->projection.exposure) return;
    setImageWhiteBalance(2, stepsFactor(value));
    refreshAfter(Changed::Image);
}

void ToolboxExposure::wbImgBlueBoxValueChanged(double value)
{
    InputImage* image = currentImage();
    if (updating || !image || !image->projection.exposure) return;
    // The exponent may be negative: -1 halves the blue factor to 0.5, and 0 gives the neutral 1.0.
    setImageWhiteBalance(2, std::pow(2.0, value));
    ui.wbImgBlueBox->setPrefix(value > 0 ? QStringLiteral("+") : QString());
    refreshAfter(Changed::Image, ui.wbImgBlueBar);
}
