/*
 * Runs the flat-view and rotate dialogs modally for a project. Each dialog lives on the stack, is
 * filled before exec and is gone when the function returns, so the rotation result is copied out
 * first.
 */
#include "output/FlatViewOpener.h"

#include "core/PanoImage.h"
#include "output/RectilinearDialog.h"
#include "output/RotateDialog.h"
#include "project/PanoramaOptions.h"
#include "singlerow/PanoramaSingleRow.h"

void openFlatView(QWidget* mainWindow, kvl::PanoramaBase* project, void* displayTransform)
{
    if (!project || !project->result)
        return;
    // Every document of a project window is a single-row stitcher, which
    // holds the panorama's section.
    const kvl::_tFOVSection& section = static_cast<kvl::singlerow::PanoramaSingleRow*>(project)->section;
    // A project without options counts as neither spherical nor closed.
    const bool spherical = project->options && project->options->config.spherical;
    const bool closed = project->options && project->options->config.repeatFirst;
    RectilinearDialog dialog(mainWindow);
    if (mainWindow) {
        dialog.move(mainWindow->pos());
        dialog.resize(mainWindow->size());
        // The maximized flag is added to the dialog's state, keeping its other flags.
        if (mainWindow->isMaximized())
            dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    }
    dialog.setPano(project->result, section.panRight - section.panLeft, section.tiltTop, section.tiltBottom,
                   spherical, closed, displayTransform, project);
    dialog.exec();
}

RotateChoice chooseRotation(QWidget* mainWindow, kvl::PanoramaBase* project, int index)
{
    RotateDialog dialog(mainWindow, RotateSource{project, index});
    dialog.degEdit->setValue(0.0);
    dialog.degControl->setValue(0);
    dialog.cropBox->setChecked(kvl::globalConfig.rotCrop);
    dialog.rasterBox->setChecked(kvl::globalConfig.rotShowRaster);
    RotateChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    // Angle and crop are filled in after a cancel too, so callers must check accepted before using
    // them.
    choice.degrees = dialog.angle;
    choice.crop = dialog.cropChoice();
    return choice;
}
