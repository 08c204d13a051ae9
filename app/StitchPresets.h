// What the stitch commands need of the focal panel of the tool box: its EXIF
// focal-length button and the presets opened on the way to a stitch, which
// the panel resumes (through the main window's stitch commands) when it
// closes. LensStepPresets implements it over the program's tool box and is
// set on the main window (ZentrelQT::stitchPresets) by the program's wiring;
// without one, a user who wants to set the presets first is told that the
// function is not available and nothing is stitched. GUI thread only.
#pragma once

class MDIChildWin;

class StitchPresets {
public:
    virtual ~StitchPresets() = default;

    // Switches the EXIF focal-length button; when on, the panel takes the
    // focal length from the first photo's EXIF data.
    virtual void setExifFocalLength(MDIChildWin* window, bool on) = 0;
    // Opens the presets (edit mode 2) with the tool-box action that the
    // panel's closing continues with: 1 the partial stitch, 4 the closed row.
    virtual void openBeforeStitch(MDIChildWin* window, int toolboxAction) = 0;
};
