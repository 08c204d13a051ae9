/*
 * Connects the dialog's controls to a preview drawn on another thread. A change to an angle
 * control or check box writes the new value into the shared record under its lock, releases the
 * lock and asks for a new pass. Showing the dialog resets the angle and fills the record before
 * the worker starts; hiding it stops the worker. The worker's verdict on cropping comes back as a
 * posted event, which enables or disables the crop box.
 */
#include "output/RotateDialog.h"

#include "core/Config.h"
#include "dialogs/DialogShellServices.h"
#include "filters/CallbackPreview.h"
#include "output/OutputDialogServices.h"
#include "output/RotatePreview.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"

#include <QSignalBlocker>

#include <cmath>
#include <mutex>

namespace {

constexpr QRect kPreviewGeometry(10, 10, 400, 360);
constexpr int kDialSteps = 100; // the dial counts hundredths of a degree

double radians(double degrees) { return degrees / 180.0 * M_PI; }

} // namespace

RotateDialog::RotateDialog(QWidget* parent, RotateSource src) : QDialog(parent), source(src)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    preview = new CallbackPreview(groupBox);
    preview->setGeometry(kPreviewGeometry);
    preview->setLineCallback(&RotateCallback);
    rotDlg = this;
    RotateImgPreview = preview;
    shellDpiScale(this);
}

RotateDialog::~RotateDialog()
{
    // The worker has to stop before the pointers are cleared and the widgets go, because its
    // callback loads both pointers.
    preview->Stop();
    RotateDialog* self = this;
    // Clears the pointer only if it still names this dialog; one constructed later has put itself
    // there and must stay. A failed exchange overwrites its first argument, hence the local copy.
    rotDlg.compare_exchange_strong(self, nullptr);
    CallbackPreview* mine = preview;
    RotateImgPreview.compare_exchange_strong(mine, nullptr);
}

void RotateDialog::Render() { preview->Render(); }

void RotateDialog::setAngle(double degrees)
{
    angle = degrees;
    std::lock_guard<std::mutex> guard(RotPrevVals.lock);
    RotPrevVals.inputs.angle = radians(angle);
}

void RotateDialog::on_degEdit_valueChanged(double value)
{
    setAngle(value);
    {
        // Unblocked, the dial would signal back and replace the angle with its own coarser value:
        // 12.345 degrees puts the dial at 1234, which reads back as 12.34.
        const QSignalBlocker quiet(degControl);
        degControl->setValue(int(angle * kDialSteps));
    }
    Render();
}

void RotateDialog::on_degControl_valueChanged(int position)
{
    setAngle(position / double(kDialSteps));
    {
        const QSignalBlocker quiet(degEdit);
        degEdit->setValue(angle);
    }
    Render();
}

void RotateDialog::on_cropBox_stateChanged(int)
{
    {
        std::lock_guard<std::mutex> guard(RotPrevVals.lock);
        RotPrevVals.inputs.crop = cropBox->isChecked();
    }
    Render();
}

void RotateDialog::on_rasterBox_stateChanged(int)
{
    {
        std::lock_guard<std::mutex> guard(RotPrevVals.lock);
        RotPrevVals.inputs.raster = rasterBox->isChecked();
    }
    Render();
}

void RotateDialog::on_buttonBox_accepted()
{
    // Saved on acceptance alone, so cancelling keeps the old settings. The tick is stored even
    // while the box is disabled, unlike in cropChoice.
    kvl::globalConfig.rotCrop = cropBox->isChecked();
    kvl::globalConfig.rotShowRaster = rasterBox->isChecked();
    accept();
}

void RotateDialog::showEvent(QShowEvent* event)
{
    angle = 0.0;
    {
        std::lock_guard<std::mutex> guard(RotPrevVals.lock);
        RotateInputs& in = RotPrevVals.inputs;
        in.angle = 0.0;
        // Cleared first, so that a missing project or an index out of range leaves the callback
        // with nothing to draw.
        in.image = nullptr;
        kvl::PanoramaBase* project = source.project;
        if (project && source.index >= 0 && source.index < int(project->images.size()) &&
            project->images[size_t(source.index)]) {
            // The working copy holds the pixels once a photo is in a
            // project; the photo as loaded has given its memory back.
            const kvl::InputImage* photo = project->images[size_t(source.index)];
            in.image = photo->workImage ? photo->workImage : photo->image;
            in.colorManagement = project->colorManagement;
        }
        const QPalette& p = palette();
        in.windowColor = p.color(QPalette::Window).rgb();
        in.shadowColor = p.color(QPalette::Shadow).rgb();
        in.lightColor = p.color(QPalette::Light).rgb();
        in.backgroundColor = editorBackgroundColor();
        in.crop = cropBox->isChecked();
        in.cropEnabled = cropBox->isEnabled();
        in.raster = kvl::globalConfig.rotShowRaster;
    }
    preview->Start();
    {
        // The record already holds angle 0 and the worker has been started, so neither control
        // needs to report this reset.
        const QSignalBlocker quietEdit(degEdit);
        const QSignalBlocker quietDial(degControl);
        degEdit->setValue(angle);
        degControl->setValue(int(angle * kDialSteps));
    }
    QDialog::showEvent(event);
}

void RotateDialog::hideEvent(QHideEvent* event)
{
    preview->Stop();
    QDialog::hideEvent(event);
}

void RotateDialog::customEvent(QEvent* event)
{
    if (event->type() != kCropAvailableEvent && event->type() != kCropUnavailableEvent)
        return;
    const bool available = event->type() == kCropAvailableEvent;
    if (cropBox->isEnabled() == available)
        return;
    cropBox->setEnabled(available);
    {
        std::lock_guard<std::mutex> guard(RotPrevVals.lock);
        RotPrevVals.inputs.cropEnabled = available;
    }
    // The crop lines follow the box's state.
    Render();
}
