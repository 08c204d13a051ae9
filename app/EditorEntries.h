// What the main window's commands open of the editors and services that
// live with their own windows: the mask editor over a project's photos and
// the manual update check. Their owners implement it and set it on the main
// window (ZentrelQT::editorEntries); without one, the command tells the
// user that the function is not available and changes nothing. GUI thread
// only.
#pragma once

class QWidget;

namespace kvl {
class PanoramaBase;
}

class EditorEntries {
public:
    virtual ~EditorEntries() = default;

    // Runs the mask editor modally over the project's photos, placed like
    // mainWindow, starting at photo `current`; dark picks the info label's
    // dark background. The brush settings are already within their ranges.
    // true when it was closed with OK (the masks as edited stay on the
    // photos), false on Cancel.
    virtual bool runMaskEditor(QWidget* mainWindow, kvl::PanoramaBase* panorama, int current, bool dark) = 0;

    // Asks the update service whether a newer version exists, waiting at
    // most timeoutSeconds; intervalDays 0 asks whatever the last check was.
    // The two flags say whether an up-to-date answer and a failure are
    // shown to the user.
    virtual void checkForUpdates(QWidget* parent, bool reportUpToDate, int timeoutSeconds, int intervalDays,
                                 bool reportFailures) = 0;
};
