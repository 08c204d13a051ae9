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

#include <QFileInfo>

using namespace kvl;

namespace {

// The link colour of the captions on a light and on a dark theme.
const QString kLightLink = QStringLiteral("#303030");
const QString kDarkLink = QStringLiteral("#d0d0d0");
// Pop-up slider steps, in thousandths: angles and viewpoint offsets.
constexpr int kAngleStep = 100, kAnglePage = 1000;
constexpr int kOffsetStep = 10, kOffsetPage = 100;

const InputImage* selectedImage(MDIChildWin* window)
{
    const auto& images = window->project->document->images;
    const int s = window->project->editor->selectedIndex;
    return s >= 0 && s < int(images.size()) ? images[size_t(s)] : nullptr;
}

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
    connect(ui.mrYawEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrYawEditValueChanged);
    connect(ui.mrPitchEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrPitchEditValueChanged);
    connect(ui.mrRollEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxAlignMr::mrRollEditValueChanged);
    for (QDoubleSpinBox* box : {ui.vpYawEdit, ui.vpPitchEdit, ui.vpXEdit, ui.vpYEdit, ui.vpZEdit})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ToolboxAlignMr::valEditValueChanged);
    connect(ui.displacementBox, &QGroupBox::toggled, this, &ToolboxAlignMr::displacementBox_toggled);
    updating = false;
    ui.displacementBox->setChecked(false);
    displacementBox_toggled(false);
}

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
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    updating = true;
    const InputImage* image = selectedImage(window);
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
    const int k = arrangement ? arrangement->orderPosition(s) : s;
    ui.alignMRLabel->setText(latin1Format(tr("Bild %d:"), k + 1) + QStringLiteral("   ") + fileNameOf(*image));
    for (QDoubleSpinBox* box : boxes()) box->setEnabled(true);
    for (SliderPopupLabel* label : captions()) label->setEnabled(true);
    const tImageProjection& p = image->projection;
    const double values[8] = {p.yaw, p.pitch, p.roll, p.vpYaw, p.vpPitch, p.vpX, p.vpY, p.vpZ};
    const auto all = boxes();
    for (size_t i = 0; i < all.size(); ++i) all[i]->setValue(values[i]);
    updating = false;
}

void ToolboxAlignMr::store(QDoubleSpinBox* box)
{
    if (updating || !box) return;
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    const int s = window->project->editor->selectedIndex;
    auto& images = window->project->document->images;
    if (s < 0 || s >= int(images.size())) return;
    // Only the edited value goes in: a box may show another value clamped
    // to its range, which must not overwrite the image's own.
    tImageProjection& p = images[size_t(s)]->projection;
    double* const fields[8] = {&p.yaw, &p.pitch, &p.roll, &p.vpYaw, &p.vpPitch, &p.vpX, &p.vpY, &p.vpZ};
    const auto all = boxes();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == box) *fields[i] = box->value();
    if (MultiRowArrangement* arrangement = toolbox->arrangement()) arrangement->imageChanged(s);
    if (window->canvas) window->canvas->viewport()->update();
}

void ToolboxAlignMr::mrYawEditValueChanged(double) { store(ui.mrYawEdit); }
void ToolboxAlignMr::mrPitchEditValueChanged(double) { store(ui.mrPitchEdit); }
void ToolboxAlignMr::mrRollEditValueChanged(double) { store(ui.mrRollEdit); }
void ToolboxAlignMr::valEditValueChanged(double) { store(qobject_cast<QDoubleSpinBox*>(sender())); }

void ToolboxAlignMr::displacementBox_toggled(bool open) { ui.displacementContents->setVisible(open); }

QAbstractSpinBox* ToolboxAlignMr::focusBox(int control)
{
    if (control < 1 || control > 8) return nullptr;
    ui.displacementBox->setChecked(control > 3);
    return boxes()[size_t(control - 1)];
}
