// kvl::PanoramaEditorHelper: the edit-mode controller of one project window.
// Entering a workflow step rolls the single-row project back to the stage the
// step edits, takes the snapshot that the tool box's Reset and Cancel write
// back, and remembers the mode and the selected image or overlap; it also
// moves the selected photos in the row and one side of a rotated crop.
// It changes only the project: the window's tool and panel follow in
// MDIChildWin::EditMode. GUI thread only; preconditions that fail leave
// everything as it was, roll-back failures are the stitcher's to report.
#pragma once

#include "project/EditBackup.h"
#include "project/ImgHistory.h"
#include "singlerow/SingleCrop.h"

#include <cstdint>
#include <vector>

namespace kvl {

class PanoImage;
class PanoramaBase;
class PanoramaProject;
struct ProjectState;
class hotSpotv3;

namespace singlerow {
class PanoramaSingleRow;
}

// Inset of the crop rectangle of an input image cropped on its own, pixels.
constexpr int kInputCropInset = 10;

class PanoramaEditorHelper {
public:
    // Bound to the project's panorama (row: its single-row part, the same
    // object, or null for a panorama without one) and its state block.
    PanoramaEditorHelper(PanoramaProject* project, singlerow::PanoramaSingleRow* row);
    ~PanoramaEditorHelper();
    PanoramaEditorHelper(const PanoramaEditorHelper&) = delete;
    PanoramaEditorHelper& operator=(const PanoramaEditorHelper&) = delete;

    // Mode 0 leaves the current mode; any other mode is entered with image
    // or overlap v selected when its precondition holds.
    void enterEditMode(tPanoEditMode mode, int v);
    // Selects another overlap or image inside the current mode and rolls the
    // project to it; false when the mode has nothing to roll.
    bool EditOV(int index);
    // Moves the selected photos, in their order, in front of the photo at
    // position (n appends them).
    void insertSelectedAt(int position);
    // Moves side 0 left, 1 right, 2 top or 3 bottom of rect by offset along
    // its normal; 1 when left and right were exchanged, 2 for top and
    // bottom, else 0.
    static int moveCropLine(double offset, int side, _tRotatedRect& rect);

    // The hotspots and the result's edit history that entering a geometry or
    // colour step took away stay here until the step ends: Cancel puts them
    // back with restoreResultData, leaving the mode otherwise drops them.
    void restoreResultData();
    bool holdsResultData() const { return !heldHotspots.empty() || !heldHistory.records.empty(); }
    // The finishing step entered on a rendered panorama keeps that panorama
    // aside: Cancel with the crop unchanged puts it back as it was (true),
    // with its hotspots and edit history; a new render or any other way out
    // drops it.
    bool restoreRendered();
    void dropHeldRender();
    bool holdsRender() const { return heldRender != nullptr; }
    // The single-row document the controller rolls (null for a panorama
    // without one): the blend panel edits its overlaps.
    singlerow::PanoramaSingleRow* singleRow() const { return row; }

    bool reorderEnabled = true;
    int32_t selectedIndex = 0;
    EditBackup backup;
    PanoramaBase* panorama = nullptr;
    tPanoEditMode editMode = kEditScroll;
    ProjectState* state = nullptr;

private:
    void leaveMode();
    // Takes the hotspots and the result's history out of the project.
    void holdResultData();
    void dropHeldResultData();
    void markCropOutdated();
    void updateThumbnail();
    int imageCount() const;
    int stage() const;

    singlerow::PanoramaSingleRow* row = nullptr;
    std::vector<hotSpotv3*> heldHotspots;
    ImgHistory heldHistory;
    // The rendered panorama and what it was rendered for.
    void holdRender();
    PanoImage* heldRender = nullptr;
    double heldCrop[4] = {0, 0, 0, 0};
    double cropOnEntry[4] = {0, 0, 0, 0};
    int32_t heldWidth = 0;
    int32_t heldHeight = 0;
};

} // namespace kvl
