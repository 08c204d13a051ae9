// kvl::EditBackup: the snapshot of exactly the values an editing mode of a
// project window can change (image placement and pose, exposure, overlay
// layers, detail tiles, blend zones). Entering a mode takes it, the tool
// box's Reset writes it back as often as it is pressed, Cancel and leaving
// the mode discard it; entering a mode again replaces it. One lives in the
// edit-mode controller of every project window, in memory only.
// GUI thread only. Nothing is reported; running out of memory while taking a
// snapshot throws and leaves no snapshot that Reset would write back.
#pragma once

#include "project/PanoramaBase.h"
#include "project/TileOffset.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

class LayerImagesAccess;

namespace singlerow {
class OverlapListAccess;
}

// The edit modes of a project window.
constexpr tPanoEditMode kEditScroll = 0;
constexpr tPanoEditMode kEditSelect = 1;
constexpr tPanoEditMode kEditHorizon = 2;
constexpr tPanoEditMode kEditAlign = 3;
constexpr tPanoEditMode kEditBrightness = 4;
constexpr tPanoEditMode kEditCrop = 5;
constexpr tPanoEditMode kEditHotspots = 6;
constexpr tPanoEditMode kEditStraighten = 7;
constexpr tPanoEditMode kEditGraphics = 8;
constexpr tPanoEditMode kEditCrop2 = 9;
constexpr tPanoEditMode kEditDetails = 10;
constexpr tPanoEditMode kEditBlending = 11;

// What one image (align, brightness, straighten) or one overlap (details,
// blending) had when the snapshot was taken; each mode fills its own members.
struct EditBackupRecord {
    // align: the working copy's overlap offsets in the single-row placement
    int32_t overlapX = 0;
    int32_t overlapY = 0;
    // align, straighten: pose, field of view and the eight values after it
    double yaw = 0.0, pitch = 0.0, roll = 0.0, fov = 0.0;
    double vpYaw = 0.0, vpPitch = 0.0, vpReserved = 0.0, vpX = 0.0, vpY = 0.0, vpZ = 0.0;
    double extra1 = 0.0, extra2 = 0.0;
    // details: the overlap's tile list
    std::vector<_tileoffset> tileOffsets;
    // blending: the overlap's blend zone
    int32_t blendStart = 0;
    int32_t blendEnd = 0;
    // brightness: the exposure model's gain
    double gain = 1.0;
    // The photo's own brightness and white balance, the values of this step
    // set per photo (the exposure panel writes them): without them Reset
    // would leave the user's changes in place.
    double gain2 = 1.0;
    double whiteBalance[3] = {1.0, 1.0, 1.0};

    // Whether the image had a working copy (align) or an exposure model
    // (brightness) when the record was made; only values actually taken are
    // ever written back.
    bool hasOverlapOffsets = false;
    bool hasExposure = false;
};

class EditBackup {
public:
    // Attached to a document: its images and options, the stitcher's
    // overlaps (null when the document has none), the controller's current
    // image or overlap number (-1 none) and the layer list operations (null:
    // the document's own, when it has any). Any of them may be null.
    EditBackup(PanoramaBase* document, int32_t* currentImage, singlerow::OverlapListAccess* overlaps,
               LayerImagesAccess* layerAccess);
    ~EditBackup();
    EditBackup(const EditBackup&) = delete;
    EditBackup& operator=(const EditBackup&) = delete;

    // Discards what is held and takes the snapshot of mode. Modes 3 .. 11
    // without values of their own record only the mode.
    void InitEditBackup(tPanoEditMode newMode);
    // Discards the snapshot (Cancel, or leaving the mode).
    void ExitEditBackup();
    // Writes the snapshot back (the tool box's Reset); the snapshot stays for
    // the next Reset. currentEditMode is the mode the window is in: in crop
    // mode Reset belongs to the crop panel and nothing happens here. What the
    // tool box does around it (the progress window in modes 8, 10 and 11, the
    // size update, repaint and its own controls) stays the tool box's.
    void Restore(tPanoEditMode currentEditMode);

    // The snapshot side of the controller's mode change: leaving align,
    // brightness, details or blending discards the snapshot (leaving details
    // first ends the fine-tuning of every overlap; leaving details or
    // blending clears the current number); entering a mode with a snapshot
    // first has the document brought back to the stage the mode edits and
    // then takes it.
    void switchEditMode(tPanoEditMode leaving, tPanoEditMode entering);

    std::vector<std::unique_ptr<EditBackupRecord>> records;
    InputImages* images = nullptr;
    singlerow::OverlapListAccess* overlaps = nullptr;
    PanoramaBase* document = nullptr;
    LayerImages* layersCopy = nullptr; // owned, through layerAccess
    LayerImagesAccess* layerAccess = nullptr;

    double* overallEVRef = nullptr;
    double* expCorrAmountRef = nullptr;
    double* expMatchAmountRef = nullptr;
    bool* expMatchRef = nullptr;
    bool* expCorrRef = nullptr;
    bool* adaptiveBlendingRef = nullptr;

    double savedOverallEV = 0.0;
    double savedExpCorrAmount = 0.0;
    double savedExpMatchAmount = 0.0;
    bool savedExpMatch = false;
    bool savedExpCorr = false;
    bool savedAdaptiveBlending = false;
    // The options' bytes from the stitching configuration up to the
    // multi-row scale; Reset takes the global white balance from it.
    std::vector<uint8_t> savedOptions;

    int32_t* currentImage = nullptr;
    tPanoEditMode mode = kEditScroll;

private:
    void takeImages(bool overlapOffsets, bool pose, bool exposure);
    void restoreBrightness();
    void restoreImages(bool overlapOffsets);
    void restoreLayers();
    void restoreDetails();
    void restoreBlending();
    int current() const { return currentImage ? *currentImage : -1; }
};

} // namespace kvl
