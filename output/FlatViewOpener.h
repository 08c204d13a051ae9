// How the main window's commands run the two dialogs of this folder over a
// project window's project: the flat view over the rendered panorama, and
// the rotate dialog over a selected input image. The commands call these;
// they read nothing back of the flat view (it keeps its settings through
// the project and the settings record). GUI thread only.
#pragma once

class QWidget;

namespace kvl {
class PanoramaBase;
}

// Runs the flat-view dialog modally over the project's panorama, placed and
// sized like the main window; displayTransform is the display colour
// transform when display colour management is on, else null. Does nothing
// without a rendered panorama.
void openFlatView(QWidget* mainWindow, kvl::PanoramaBase* project, void* displayTransform);

// What the rotate dialog was closed with.
struct RotateChoice {
    bool accepted = false;
    double degrees = 0.0;
    bool crop = false;
};
// Runs the rotate dialog over input image `index` of the project, its
// options checked from the settings record.
RotateChoice chooseRotation(QWidget* mainWindow, kvl::PanoramaBase* project, int index);
