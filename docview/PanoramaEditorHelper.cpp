/*
 * Takes a panorama into and out of its edit modes, so that each step starts from a fitting
 * intermediate state and can be undone. enterEditMode checks stage and photo count, has backup
 * take its snapshot where the mode uses one, restores the pixels to work on and sets result data
 * aside; leaveMode ends the step and drops what is still held. Hotspots, history and render are
 * moved between panorama and helper, not copied, so one side owns them at a time. Anything to be
 * brought back must therefore be restored before leaveMode runs.
 */
#include "docview/PanoramaEditorHelper.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ImgMetadata.h"
#include "imageio/PanoramaMetadata.h"
#include "project/Hotspots.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"

#include <algorithm>
#include <utility>

namespace kvl {

using singlerow::PanoramaSingleRow;

// Project and row may be null; imageCount and stage then report 0, which the checks in
// enterEditMode rely on. backup gets the address of selectedIndex, not its value.
PanoramaEditorHelper::PanoramaEditorHelper(PanoramaProject* project, PanoramaSingleRow* singleRow)
    : backup(project ? project->document : nullptr, &selectedIndex,
             singleRow ? singleRow->overlapListAccess() : nullptr, nullptr),
      panorama(project ? project->document : nullptr), state(project ? &project->state : nullptr),
      row(singleRow)
{
}

// What is still held here belongs to the helper alone, so nobody else would free it.
PanoramaEditorHelper::~PanoramaEditorHelper()
{
    dropHeldResultData();
    dropHeldRender();
}

int PanoramaEditorHelper::imageCount() const { return panorama ? int(panorama->images.size()) : 0; }

int PanoramaEditorHelper::stage() const { return state ? state->stage : 0; }

void PanoramaEditorHelper::updateThumbnail()
{
    if (panoInterface.updateThumbnail) panoInterface.updateThumbnail();
}

// Called on entering horizon, align and straighten, which change the geometry; brightness, details
// and blending leave the crop valid.
void PanoramaEditorHelper::markCropOutdated()
{
    if (!state) return;
    state->flagE = true;  // the crop no longer fits the geometry
    state->flagF = false; // no crop of the user is stored for it
    state->flagD = false; // no lens change pending for the crop panel
}

void PanoramaEditorHelper::holdResultData()
{
    if (!panorama) return;
    // A second step entered without leaving keeps what the first took: that
    // is what Cancel has to bring back.
    if (Hotspots* h = panorama->hotspots) {
        heldHotspots.insert(heldHotspots.end(), h->list.begin(), h->list.end());
        // Only the container is emptied, not Hotspots::clear, since the entries now belong to
        // heldHotspots. current is reset because it could refer to an entry that has left the
        // list.
        h->list.clear();
        h->current = nullptr;
    }
    auto& records = panorama->resultHistory.records;
    heldHistory.records.insert(heldHistory.records.end(), records.begin(), records.end());
    records.clear();
}

void PanoramaEditorHelper::dropHeldResultData()
{
    if (!heldHotspots.empty()) {
        Hotspots scratch;
        // The swap leaves heldHotspots empty, so a second call does nothing; the scratch object
        // then disposes of the entries the way a panorama's own list does.
        scratch.list.swap(heldHotspots);
        scratch.clear();
    }
    heldHistory.clear();
}

// Call it only after holdResultData: the present hotspots are cleared even if none were held. The
// history differs, as its records are replaced only when some were held.
void PanoramaEditorHelper::restoreResultData()
{
    if (!panorama) {
        dropHeldResultData();
        return;
    }
    if (Hotspots* h = panorama->hotspots) {
        // Whatever the step added goes; the list before it comes back.
        h->clear();
        h->list.swap(heldHotspots);
    }
    if (!heldHistory.records.empty()) {
        panorama->resultHistory.clear();
        panorama->resultHistory.records.swap(heldHistory.records);
    }
    dropHeldResultData();
}

// Takes over the finished render together with the crop and size that belong to it. Below the
// rendered stage, or without a result, nothing is held and restoreRendered will return false.
void PanoramaEditorHelper::holdRender()
{
    dropHeldRender();
    if (!panorama || !state || state->stage < singlerow::kStageRendered || !panorama->result) return;
    heldRender = panorama->result;
    // With the pointer cleared, work on the panorama during the step cannot free or overwrite the
    // held picture.
    panorama->result = nullptr;
    std::copy(panorama->crop, panorama->crop + 4, heldCrop);
    heldWidth = panorama->width;
    heldHeight = panorama->height;
}

void PanoramaEditorHelper::dropHeldRender()
{
    delete heldRender;
    heldRender = nullptr;
}

// Cancels a crop step without rendering again. It returns false and changes nothing if no render
// is held, the mode is not crop, or any of the four crop values differs from cropOnEntry.
bool PanoramaEditorHelper::restoreRendered()
{
    if (!heldRender || !panorama || !state || editMode != kEditCrop) return false;
    // A crop moved in the step no longer matches the panorama rendered.
    if (!std::equal(panorama->crop, panorama->crop + 4, cropOnEntry)) return false;
    delete panorama->result;
    panorama->result = heldRender;
    // Ownership is back with the panorama; a pointer left here would make leaveMode delete the
    // picture being shown.
    heldRender = nullptr;
    std::copy(heldCrop, heldCrop + 4, panorama->crop);
    // A rendered row shows its panorama: the working pixels the step brought
    // back go again, as the render leaves them (a way back rebuilds them).
    if (panorama->images.size() >= 2)
        for (InputImage* in : panorama->images)
            if (in && in->workImage) in->workImage->freeMemory();
    panorama->width = heldWidth;
    panorama->height = heldHeight;
    state->stage = singlerow::kStageRendered;
    restoreResultData();
    return true;
}

// Ends the current step and keeps its edit. The old editMode picks the clean-up and is passed to
// backup, so it must not be reset before the switch.
void PanoramaEditorHelper::leaveMode()
{
    switch (editMode) {
    case kEditAlign:
    case kEditBrightness:
    case kEditDetails:
        backup.switchEditMode(editMode, kEditScroll);
        break;
    case kEditBlending:
        if (row)
            for (singlerow::Overlap* o : row->overlaps)
                if (o) o->deleteBlendBuffers();
        backup.switchEditMode(editMode, kEditScroll);
        break;
    case kEditCrop2:
        // Brings back the photos that parkAllBut set aside on entry.
        if (row) row->unparkImages();
        break;
    default:
        break; // the snapshots of straighten and graphics end with the tool box
    }
    editMode = kEditScroll;
    // Leaving without Cancel keeps the edit: what no longer fits it goes.
    dropHeldResultData();
    dropHeldRender();
}

// Enters a mode for photo or overlap v. If the stage or the photo count does not allow the mode,
// the call returns with editMode and selectedIndex unchanged, so a caller can compare editMode to
// see whether it worked.
void PanoramaEditorHelper::enterEditMode(tPanoEditMode mode, int v)
{
    const int n = imageCount();
    const int s = stage();
    // n photos in a row have n - 1 overlaps, so the last index is n - 2: with 5 photos, v = 9
    // becomes 3 and v = -1 becomes 0. It needs n of at least 2, which the cases using it check
    // first.
    const auto overlapIndex = [&]() { return v < 0 ? 0 : std::min(v, n - 2); };

    switch (mode) {
    case kEditScroll:
        leaveMode();
        return;
    case kEditSelect:
        if (s != kStageImagesLoaded) return;
        editMode = mode;
        // A negative v passes through and means no selection; a v past the end becomes the last
        // photo.
        selectedIndex = v < n ? v : n - 1;
        return;
    case kEditHorizon:
        if (!panorama) return;
        if (!panorama->importedPano() && s >= singlerow::kStageStarted) panorama->restoreStarted();
        editMode = mode;
        selectedIndex = v < 0 ? 0 : v >= n ? n - 1 : v;
        holdResultData();
        markCropOutdated();
        return;
    case kEditAlign:
        // One photo has no overlap to align.
        if (s < singlerow::kStageWarped || n < 2) return;
        backup.switchEditMode(kEditScroll, mode); // global roll-back, then the snapshot
        editMode = mode;
        selectedIndex = overlapIndex();
        panorama->restoreGAligned(selectedIndex);
        updateThumbnail();
        holdResultData();
        markCropOutdated();
        return;
    case kEditBrightness:
        if (s < singlerow::kStageBlended || n < 1) return;
        backup.switchEditMode(kEditScroll, mode);
        editMode = mode;
        selectedIndex = v < 0 ? 0 : std::min(v, n - 1);
        updateThumbnail();
        holdResultData();
        return;
    case kEditCrop:
        if (s < singlerow::kStageStitched || n < 1) return;
        // The order matters: the render and its crop are set aside before restoreCropped works on
        // the panorama, and cropOnEntry is copied after it. restoreRendered can then compare with
        // the crop the step really began with.
        holdRender();
        panorama->restoreCropped();
        std::copy(panorama->crop, panorama->crop + 4, cropOnEntry);
        editMode = mode;
        selectedIndex = v;
        holdResultData();
        return;
    case kEditHotspots:
        if (s < singlerow::kStageStitched) return;
        editMode = mode;
        selectedIndex = v;
        return;
    case kEditStraighten:
        if (n < 1) return;
        backup.switchEditMode(kEditScroll, mode);
        editMode = mode;
        selectedIndex = -1;
        updateThumbnail();
        holdResultData();
        markCropOutdated();
        return;
    case kEditGraphics:
        if (s < singlerow::kStageStitched || n < 1) return;
        backup.switchEditMode(kEditScroll, mode);
        editMode = mode;
        selectedIndex = v;
        updateThumbnail();
        holdResultData();
        return;
    case kEditCrop2: {
        if (s > kStageImagesLoaded || n < 1 || v < 0 || v >= n || !row) return;
        // If parking fails the mode is not entered, so leaveMode has nothing to unpark. Afterwards
        // the remaining photo is images[0], whatever v was.
        if (!row->parkAllBut(v)) return;
        if (PanoImage* w = row->images[0]->workImage) {
            const double width = w->width, height = w->height;
            double l = kInputCropInset, r = width - kInputCropInset;
            double t = kInputCropInset, b = height - kInputCropInset;
            // A photo no wider than twice the inset would give a crossed or empty rectangle, so
            // that axis uses the full width, 0 to width - 1. Height is treated separately in the
            // same way.
            if (r <= kInputCropInset) {
                l = 0;
                r = width - 1;
            }
            if (b <= kInputCropInset) {
                t = 0;
                b = height - 1;
            }
            // Corners run clockwise from the top left.
            row->cropQuad = {{{l, t}, {r, t}, {r, b}, {l, b}}};
        }
        editMode = mode;
        selectedIndex = v;
        return;
    }
    case kEditDetails:
        if (s < singlerow::kStageDetailsAligned || n < 2 || !row || panorama->type == panoDocument) return;
        row->prepareDetailsEdit();
        // A project that was further along falls back to this stage, because later results no
        // longer hold once details are edited.
        state->stage = singlerow::kStageDetailsAligned;
        editMode = mode;
        backup.switchEditMode(kEditScroll, mode);
        selectedIndex = overlapIndex();
        static_cast<singlerow::OverlapList*>(row->overlapListAccess())->restoreLAligned(selectedIndex);
        updateThumbnail();
        holdResultData();
        return;
    case kEditBlending:
        if (s < singlerow::kStageDetailsAligned || n < 2 || !row) return;
        backup.switchEditMode(kEditScroll, mode); // restoreBlended(false), then the snapshot
        editMode = mode;
        selectedIndex = overlapIndex();
        row->overlapListAccess()->restoreBlendedOverlap(selectedIndex);
        updateThumbnail();
        holdResultData();
        return;
    default:
        return;
    }
}

// Moves to another overlap or photo without leaving the mode. The index is not clamped here, so
// the caller must pass a valid one; it is stored even in modes that return false.
bool PanoramaEditorHelper::EditOV(int index)
{
    if (editMode == kEditScroll) return false;
    selectedIndex = index;
    switch (editMode) {
    case kEditAlign:
        if (panorama) panorama->restoreGAligned(index);
        return true;
    case kEditBrightness:
        return true;
    case kEditDetails:
        if (row) static_cast<singlerow::OverlapList*>(row->overlapListAccess())->restoreLAligned(index);
        return true;
    case kEditBlending:
        if (row) row->overlapListAccess()->restoreBlendedOverlap(index);
        return true;
    default:
        return false;
    }
}

// Gathers the selected photos, in their present order, into one block at gap a, where 0 is before
// the first photo and n after the last. With A B C D E, B and D selected and a = 4, B moves first
// (A C D B E, a becomes 3), then D (A C B D E, a becomes 2).
void PanoramaEditorHelper::insertSelectedAt(int a)
{
    if (!panorama || panorama->images.empty()) return;
    InputImages& list = panorama->images;
    const int n = int(list.size());
    const int k = int(std::count_if(list.begin(), list.end(), [](InputImage* i) { return i->selected; }));
    if (k == 0) return;
    InputImage* const first = list[0];

    // Neighbours are swapped one pair at a time so that selectedIndex stays with its photo.
    const auto swapAt = [&](int p) {
        std::swap(list[size_t(p)], list[size_t(p + 1)]);
        if (selectedIndex == p)
            selectedIndex = p + 1;
        else if (selectedIndex == p + 1)
            selectedIndex = p;
    };
    for (int j = 0; j < k; ++j) {
        const int target = a + j;
        int e = 0;
        // Finds the first selected photo outside the block already built, which covers a up to but
        // not including target.
        for (int i = 0; i < n; ++i)
            if (list[size_t(i)]->selected && (i < a || i >= target)) {
                e = i;
                break;
            }
        if (target < 0 || target > n || e == target) continue;
        if (e < target)
            for (int p = e; p < target - 1; ++p) swapAt(p);
        else
            for (int p = e - 1; p >= target; --p) swapAt(p);
        // A photo taken from the left of the gap shifts everything between one place down, so the
        // block's start moves with it.
        if (e < a) --a;
    }
    panorama->SizeUpdate();
    updateThumbnail();
    // A new first photo means that the camera check has to be repeated with its EXIF data.
    if (list[0] != first && panorama->metadata) panorama->metadata->checkDigicam(list[0]->metadata.exif);
}

// Moves one side of a rotated rectangle, 0 left, 1 right, 2 top, 3 bottom, while the others stay
// on their lines. The offset counts along x for left and right and along y for top and bottom, not
// at right angles to the side. From (0,0), (100,0), (100,50), (0,50), side 0 with offset 10 puts
// the left corners at x = 10.
int PanoramaEditorHelper::moveCropLine(double offset, int side, _tRotatedRect& rect)
{
    auto& p = rect.p;
    // Keeps the slope below from dividing by zero when the top edge has no width.
    if (p[1].x == p[0].x) p[1].x += 1.0;
    const double m = (p[1].y - p[0].y) / (p[1].x - p[0].x);
    const double t = 1.0 + m * m;
    // Where the line x + m y = c meets y = m x + b.
    const auto meet = [&](double c, double b, double& x, double& y) {
        // With slope 0.5, t is 1.25; c = 10 and b = 0 give the point (8, 4), and 8 + 0.5 * 4 is 10
        // again.
        x = (c - m * b) / t;
        y = (b + m * c) / t;
    };
    switch (side) {
    case 0: {
        const double c = p[3].x + m * p[3].y + offset;
        meet(c, p[0].y - m * p[0].x, p[0].x, p[0].y);
        meet(c, p[2].y - m * p[2].x, p[3].x, p[3].y);
        break;
    }
    case 1: {
        const double c = p[2].x + m * p[2].y + offset;
        const double b0 = p[0].y - m * p[0].x, b2 = p[2].y - m * p[2].x;
        meet(c, b0, p[1].x, p[1].y);
        meet(c, b2, p[2].x, p[2].y);
        break;
    }
    case 2: {
        const double b = p[0].y - m * p[0].x + offset;
        // Both cross lines are taken from the old corners before either corner is overwritten.
        const double a0 = p[0].x + m * p[0].y, a1 = p[1].x + m * p[1].y;
        meet(a0, b, p[0].x, p[0].y);
        meet(a1, b, p[1].x, p[1].y);
        break;
    }
    case 3: {
        const double b = p[3].y - m * p[3].x + offset;
        const double a3 = p[3].x + m * p[3].y, a2 = p[2].x + m * p[2].y;
        meet(a3, b, p[3].x, p[3].y);
        meet(a2, b, p[2].x, p[2].y);
        break;
    }
    default:
        return 0;
    }
    // A side dragged onto or past its opposite would turn the rectangle over, so the corners are
    // swapped back into order. The result 2 reports a top and bottom swap, 1 a left and right
    // swap; the moved line then has the opposite side number. Side 0 of the rectangle above with
    // offset 120 lands at x = 120, beyond 100, and returns 1 with the left side at 100.
    if (p[0].y >= p[3].y) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
        return 2;
    }
    if (p[0].x >= p[1].x) {
        std::swap(p[0], p[1]);
        std::swap(p[3], p[2]);
        return 1;
    }
    return 0;
}

} // namespace kvl
