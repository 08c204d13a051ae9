/*
 * Edits the orientation and viewpoint values of the selected image through eight spin boxes.
 * formUpdate copies the image's projection record into the boxes, with updating set so that this
 * does not count as an edit. Yaw, pitch and roll edits are only marked by angleEdited, together
 * with their window and image, and intTimerUpdate stores them when the timer runs out or when
 * another image is about to be shown. Viewpoint edits are stored directly by valEditValueChanged.
 * Both ways end in refresh, which tells the arrangement and schedules a redraw.
 */
#include "toolbox/ToolboxAlignMr.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "dialogs/DialogShellServices.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/PanoramaProject.h"
#include "toolbox/MultiRowArrangement.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QFileInfo>
#include <QTimer>

using namespace kvl;

namespace {

// The link colour of the captions on a light and on a dark theme.
const QString kLightLink = QStringLiteral("#303030");
const QString kDarkLink = QStringLiteral("#d0d0d0");
// Pop-up slider steps, in thousandths: angles and viewpoint offsets.
constexpr int kAngleStep = 100, kAnglePage = 1000;
// An angle therefore moves by 0.1 per step and 1 per page, an offset by 0.01 and 0.1.
constexpr int kOffsetStep = 10, kOffsetPage = 100;

InputImage* selectedImage(MDIChildWin* window)
{
    const auto& images = window->project->document->images;
    const int s = window->project->editor->selectedIndex;
    return s >= 0 && s < int(images.size()) ? images[size_t(s)] : nullptr;
}

// The name comes from image.image when it is set and from the work image otherwise; with neither
// it is empty.
QString fileNameOf(const InputImage& image)
{
    const PanoImage* source = image.image ? image.image : image.workImage;
    return source ? QFileInfo(QString::fromStdWString(source->_fileInfo.path)).fileName() : QString();
}

} // namespace

ToolboxAlignMr::ToolboxAlignMr(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initDialogResources();
    page = new QWidget(owner);
    ui.setupUi(page);
    page->hide();
    const QString degrees = QStringLiteral("°");
    struct Binding {
        SliderPopupLabel* label;
        QDoubleSpinBox* box;
        const char* caption;
        double minimum, maximum;
        bool angle;
    };
    // The captions are only marked for translation here; tr looks them up in the loop below. The
    // angle flag selects the step sizes and the degree sign.
    const Binding bindings[] = {
        {ui.mrYawLabel, ui.mrYawEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "Yaw:"), 0, 360, true},
        {ui.mrPitchLabel, ui.mrPitchEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "Pitch:"), -90, 90, true},
        {ui.mrRollLabel, ui.mrRollEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "Roll:"), 0, 360, true},
        {ui.vpYawLabel, ui.vpYawEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "VP-Yaw:"), -180, 180, true},
        {ui.vpPitchLabel, ui.vpPitchEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "VP-Pitch:"), -180, 180, true},
        {ui.vpXLabel, ui.vpXEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "VP-X:"), -2, 2, false},
        {ui.vpYLabel, ui.vpYEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "VP-Y:"), -2, 2, false},
        {ui.vpZLabel, ui.vpZEdit, QT_TRANSLATE_NOOP("ToolboxAlignMr", "VP-Z:"), -2, 2, false},
    };
    for (const Binding& b : bindings)
        b.label->initPopup(b.box, tr(b.caption), b.angle ? kAngleStep : kOffsetStep, b.minimum, b.maximum, 0.0,
                           b.angle ? kAnglePage : kOffsetPage, b.angle ? degrees : QString());
    ui.displacementBox->setStyleSheet(QStringLiteral(
        "QGroupBox::indicator { width: 16px; height: 16px; }\n"
        "QGroupBox::indicator:unchecked { image: url(:/treeBranch/BMPS/png/branchClosed.png); }\n"
        "QGroupBox::indicator:unchecked:hover { image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }\n"
        "QGroupBox::indicator:checked { image: url(:/treeBranch/BMPS/png/branchOpen.png); }\n"
        "QGroupBox::indicator:checked:hover { image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }"));
    updateStyle();
    intTimer = new QTimer(this);
    intTimer->setSingleShot(true);
    intTimer->setInterval(kUpdateDelayMs);
    connect(intTimer, &QTimer::timeout, this, &ToolboxAlignMr::intTimerUpdate);
    connect(ui.mrYawEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrYawEditValueChanged);
    connect(ui.mrPitchEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrPitchEditValueChanged);
    connect(ui.mrRollEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrRollEditValueChanged);
    for (QDoubleSpinBox* box : {ui.vpYawEdit, ui.vpPitchEdit, ui.vpXEdit, ui.vpYEdit, ui.vpZEdit})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ToolboxAlignMr::valEditValueChanged);
    connect(ui.displacementBox, &QGroupBox::toggled, this, &ToolboxAlignMr::displacementBox_toggled);
    // The flag starts out true in the class, so edits are ignored until the boxes have their
    // ranges and the slots are connected.
    updating = false;
    ui.displacementBox->setChecked(false);
    // Called directly because setChecked emits toggled only when the state changes; the contents
    // and the page height must be set in either case.
    displacementBox_toggled(false);
}

// The order is a contract: projectionField and the value list in formUpdate use the same indices,
// focusBox maps control n to index n - 1, and the first three entries must stay the angles that
// wait for the timer.
std::array<QDoubleSpinBox*, 8> ToolboxAlignMr::boxes() const
{
    return {ui.mrYawEdit, ui.mrPitchEdit, ui.mrRollEdit, ui.vpYawEdit,
            ui.vpPitchEdit, ui.vpXEdit, ui.vpYEdit, ui.vpZEdit};
}

std::array<SliderPopupLabel*, 8> ToolboxAlignMr::captions() const
{
    return {ui.mrYawLabel, ui.mrPitchLabel, ui.mrRollLabel, ui.vpYawLabel,
            ui.vpPitchLabel, ui.vpXLabel, ui.vpYLabel, ui.vpZLabel};
}

// Swaps one theme's link colour for the other inside the caption's markup. It works in both
// directions and changes nothing when the colour already fits, so it can be called repeatedly. A
// caption coloured otherwise, or with the hex digits in another case, is left alone.
void ToolboxAlignMr::updateStyle()
{
    const bool dark = globalConfig.darkTheme;
    for (SliderPopupLabel* label : captions()) {
        QString text = label->linkText();
        if (dark)
            text.replace(kLightLink, kDarkLink);
        else
            text.replace(kDarkLink, kLightLink);
        label->setLinkText(text);
    }
}

void ToolboxAlignMr::formUpdate(PanoramaProject*)
{
    // Edits still waiting for their delay go into the image they were made
    // for before the boxes show another one.
    if (intTimer->isActive()) {
        // This must come before any setValue below, because intTimerUpdate reads the pending
        // angles from the boxes.
        intTimer->stop();
        intTimerUpdate();
    }
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    updating = true;
    const InputImage* image = selectedImage(window);
    // With no image selected the boxes are zeroed and disabled; updating keeps these zeros from
    // being taken for edits.
    if (!image) {
        ui.alignMrBox->hide();
        for (QDoubleSpinBox* box : boxes()) {
            box->setValue(0.0);
            box->setEnabled(false);
        }
        for (SliderPopupLabel* label : captions()) label->setEnabled(false);
        updating = false;
        return;
    }
    ui.alignMrBox->show();
    const int s = window->project->editor->selectedIndex;
    const MultiRowArrangement* arrangement = toolbox->arrangement();
    // Without an arrangement the project index stands in for the position. Position 4 shows as
    // "Bild 5:", and an image with no position (-1) as "Bild 0:".
    const int k = arrangement ? arrangement->orderPosition(s) : s;
    // The photo's file name is shown as it is spelt, never read as markup.
    ui.alignMRLabel->setTextFormat(Qt::PlainText);
    ui.alignMRLabel->setText(latin1Format(tr("Bild %d:"), k + 1) + QStringLiteral("   ") + fileNameOf(*image));
    for (QDoubleSpinBox* box : boxes()) box->setEnabled(true);
    for (SliderPopupLabel* label : captions()) label->setEnabled(true);
    const tImageProjection& p = image->projection;
    const double values[8] = {p.yaw, p.pitch, p.roll, p.vpYaw, p.vpPitch, p.vpX, p.vpY, p.vpZ};
    const auto all = boxes();
    // The boxes may round or clamp what they are given; the record keeps its exact value because
    // updating is still set.
    for (size_t i = 0; i < all.size(); ++i) all[i]->setValue(values[i]);
    updating = false;
}

namespace {

// The values a box holds in the image's projection record: yaw 0 .. VP-Z 7.
double* projectionField(tImageProjection& p, size_t i)
{
    // The order matches boxes(), so box i edits fields[i]. The pointer leads into p itself, so
    // writing through it changes the image; i must be below 8.
    double* const fields[8] = {&p.yaw, &p.pitch, &p.roll, &p.vpYaw, &p.vpPitch, &p.vpX, &p.vpY, &p.vpZ};
    return fields[i];
}

bool isMultiRow(const MDIChildWin* window)
{
    return window && window->project && window->project->document &&
           window->project->document->type == panoMultiRow;
}

} // namespace

// The arrangement is looked up for the given window, not the active one, since delayed edits can
// belong to a window that has lost activation. The window must not be null. update() only
// schedules a paint, so several calls in a row from intTimerUpdate can merge into one.
void ToolboxAlignMr::refresh(MDIChildWin* window, int image)
{
    if (MultiRowArrangement* arrangement = toolbox->windowHost() ? toolbox->windowHost()->arrangement(window) : nullptr)
        arrangement->imageChanged(image);
    if (window->canvas) window->canvas->viewport()->update();
}

void ToolboxAlignMr::angleEdited(int which)
{
    if (updating) return;
    MDIChildWin* window = toolbox->activeWindow();
    if (!isMultiRow(window)) return;
    const int s = window->project->editor->selectedIndex;
    // Edits of another window or image than those pending: the pending ones
    // go in first.
    if (intTimer->isActive() && (pendingWindow != window || pendingIndex != s)) {
        intTimer->stop();
        intTimerUpdate();
    }
    pendingWindow = window;
    pendingIndex = s;
    anglesEdited[size_t(which)] = true;
    // Starting a running timer begins its delay again: edits at 0 and 500 ms are stored together
    // at 1200 ms.
    intTimer->start();
}

// Checks everything anew, because the window may have been closed or images removed during the
// delay. The QPointer turns null by itself when the window is destroyed.
InputImage* ToolboxAlignMr::pendingImage() const
{
    MDIChildWin* window = pendingWindow.data();
    if (!isMultiRow(window) || !window->project->editor) return nullptr;
    auto& images = window->project->document->images;
    return pendingIndex >= 0 && pendingIndex < int(images.size()) ? images[size_t(pendingIndex)] : nullptr;
}

void ToolboxAlignMr::intTimerUpdate()
{
    // The marks are copied and cleared before anything is stored, so they are dropped even if the
    // image is gone, and a call back in from refresh finds nothing left to store.
    const std::array<bool, 3> edited = anglesEdited;
    anglesEdited = {};
    // pendingImage reads pendingWindow, so it has to run before the pointer is cleared below.
    InputImage* image = pendingImage();
    MDIChildWin* window = pendingWindow.data();
    pendingWindow = nullptr;
    if (!image) return;
    tImageProjection& p = image->projection;
    const auto all = boxes();
    for (size_t i = 0; i < 3; ++i) {
        double* field = projectionField(p, i);
        // A box the user did not touch shows the image's value rounded to
        // its decimals and clamped to its range, or a value the view's
        // tool has changed since: it must not overwrite the image's own.
        if (!edited[i] || *field == all[i]->value()) continue;
        *field = all[i]->value();
        refresh(window, pendingIndex);
    }
}

void ToolboxAlignMr::mrYawEditValueChanged(double) { angleEdited(0); }
void ToolboxAlignMr::mrPitchEditValueChanged(double) { angleEdited(1); }
void ToolboxAlignMr::mrRollEditValueChanged(double) { angleEdited(2); }

void ToolboxAlignMr::valEditValueChanged(double)
{
    if (updating) return;
    MDIChildWin* window = toolbox->activeWindow();
    if (!isMultiRow(window)) return;
    InputImage* shown = selectedImage(window);
    if (!shown) return;
    tImageProjection& p = shown->projection;
    // Only the edited value goes in: the other boxes show the image's values
    // rounded and clamped, which must not overwrite them.
    const auto all = boxes();
    // The slot serves five boxes, and sender() tells which one changed. Called directly rather
    // than by a signal, it gets null here, matches no box and stores nothing.
    const QObject* edited = sender();
    bool differs = false;
    // Index 3 is the first viewpoint box; the three angles before it go through the timer.
    for (size_t i = 3; i < all.size(); ++i) {
        double* field = projectionField(p, i);
        if (all[i] != edited || *field == all[i]->value()) continue;
        *field = all[i]->value();
        differs = true;
    }
    if (!differs) return;
    refresh(window, window->project->editor->selectedIndex);
}

void ToolboxAlignMr::displacementBox_toggled(bool open)
{
    ui.displacementContents->setVisible(open);
    // The page gets its new height before adjustSize, so that the tool box fits itself to the new
    // size.
    page->setFixedHeight(open ? kOpenHeight : kClosedHeight);
    toolbox->adjustSize();
}

QAbstractSpinBox* ToolboxAlignMr::focusBox(int control)
{
    if (control < 1 || control > 8) return nullptr;
    // Controls 1 to 3 close the group and 4 to 8 open it. Control 5, for example, opens it and
    // returns the box at index 4, VP-Pitch. A change of state runs displacementBox_toggled, which
    // resizes the page.
    ui.displacementBox->setChecked(control > 3);
    return boxes()[size_t(control - 1)];
}
