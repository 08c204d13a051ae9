// What saving and loading a whole project needs of the parts of a document
// that live outside the project model: the single-row stitcher (its working
// depth, the row placements and overlap tiles it keeps, the imported
// panorama's view, the thumbnail render, and rebuilding the stitch from a
// loaded file) and the overlay layer list. Whoever offers them sets them on
// the document (PanoramaBase::hooks). A document without them saves and loads
// everything the project model holds itself: a stitched project then loads
// its photos, options and stored data, and reports that the stitch could not
// be rebuilt; saving a stitched project without the stitcher fails, since
// its stage could not be written.
// Also the JPEG encoder of the thumbnail through the image-format modules.
// GUI thread only.
#pragma once

#include "project/ProjectFileContents.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

class PanoramaBase;

// What a loaded file gives the stitcher to rebuild a stitched project. The
// images of the document already carry their lens, viewpoint and exposure
// records; the closed row's repeat of the first image is in the list.
struct ProjectRebuild {
    int32_t version = 0;
    bool imported = false;
    bool is360 = false;       // the row is closed
    bool fromProject = false; // work from the stored placements and tiles
    bool resetOldAlignment = false;
    std::vector<std::array<int32_t, 2>> placements; // per list entry
    std::vector<std::vector<uint8_t>> overlapTiles; // per overlap: int32 count, then 24-byte tiles
    std::vector<std::array<int32_t, 2>> overlapValues;
    std::vector<OldExposureRecord> oldExposure;     // files up to version 41: one per entry, converted
    // Files before the response model's version: the old match records as
    // stored, one per entry. The rebuild has them converted into the
    // single-row exposure model and the tables rebuilt (UpdateImgLUTs).
    std::vector<OldExposureRecord> oldMatchRecords;
    ImportedView importedView;
};

class ProjectStitchAccess {
public:
    virtual ~ProjectStitchAccess() = default;

    // The stitcher works in 16 bits per channel.
    virtual bool worksIn16Bit() const = 0;
    virtual void setWorksIn16Bit(bool sixteenBit) = 0;

    // Save: the placement of every list entry as the file keeps it, and
    // every overlap's tile block and two values.
    virtual void storedPlacements(std::vector<std::array<int32_t, 2>>& placements) = 0;
    virtual void storedOverlaps(std::vector<std::vector<uint8_t>>& tiles,
                                std::vector<std::array<int32_t, 2>>& values) = 0;
    // An imported panorama's field of view, vertical centre, the first
    // image's field of view and the orientation as angles in degrees.
    virtual ImportedView importedView() = 0;
    // Load: the imported flag with the view read from the file (level 1
    // and above; hasAngles tells whether the angles were stored). Stored
    // angles other than the neutral ones go to the first image and the
    // document's orientation.
    virtual void setImportedView(const ImportedView& view) = 0;
    // Renders the panorama into w x h BGRA pixels (line length 4 w); false
    // when there is nothing to show.
    virtual bool renderThumb(uint8_t* bgra, int32_t w, int32_t h) = 0;
    // The crop applied to the finished panorama (values times 256), its
    // closed-row value and fill colour.
    virtual StoredCrop appliedCrop() = 0;

    // Runs the stitch on the loaded images from the stored parameters and
    // puts back the exposure values the stitch recomputes; false when it
    // failed or was cancelled.
    virtual bool rebuildFromProject(const ProjectRebuild& data) = 0;
    // After a failed rebuildFromProject or restoreFinished: true when it
    // failed on stored data the file cannot have held intact (overlap tiles,
    // placements, render scale or crop beyond what the photos can make), so
    // that the load reports a damaged file rather than a cancel.
    virtual bool storedDataDamaged() const { return false; }
    // Level 3: sets the requested crop of the finished panorama and renders
    // it again; false when that failed or was cancelled.
    virtual bool restoreFinished(const StoredCrop& crop) = 0;
};

class ProjectLayerAccess {
public:
    virtual ~ProjectLayerAccess() = default;

    // The layer list as records; paths as given by the layer list (the save
    // stores them relative to the project file's folder where they lie in
    // it).
    virtual void storedLayers(std::vector<StoredLayer>& layers) = 0;
    // Loads the picture of a stored layer found at path and appends the
    // layer; false leaves it out.
    virtual bool restoreLayer(const StoredLayer& layer, const std::wstring& path) = 0;
};

// The thumbnail encoder through the JPEG module's memory compression (the
// host's writeJPG2Mem and freeJPGMem slots): a block of *size bytes the
// release frees, or null when no registry or JPEG module is there or the
// encoding failed.
uint8_t* moduleWriteJPG2Mem(uint8_t* pixels, int width, int height, int* size);
int moduleFreeJPGMem(uint8_t* block);

} // namespace kvl
