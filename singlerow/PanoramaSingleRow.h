// kvl::singlerow::PanoramaSingleRow: the panorama document that stitches a
// row of photos in stages. Each stage leaves the project in a state that can
// be restored without redoing the earlier ones: the photos as loaded stay in
// temporary checkpoint files, the warped photos in warped-image backups, and
// the stage counter of the project state records how far the stitch got.
// The crop quadrilateral and the field of view of the stitched row are
// computed here too. The stitching driver (Stitch: alignment, overlap checks,
// details alignment, warp and blend, exposure matching and levels) lives in
// StitchDriver.cpp; its stages are virtual so that a test can stand in for
// one of them.
// GUI thread only; restores report whether every reload succeeded and set
// the stage all the same. A stitch reports failure as false; running out of
// memory during a stitch resets the project and says so in the status line.
#pragma once

#include "core/FOVSection.h"
#include "core/ImageScale.h"
#include "core/Matrix4x4.h"
#include "imageio/LayerSource.h"
#include "project/PanoramaBase.h"
#include "project/ProjectFileStitchAccess.h"
#include "project/TileOffset.h"
#include "singlerow/DocumentPlacement.h"
#include "singlerow/OldSingleRowAlign.h"
#include "singlerow/OverlapList.h"
#include "singlerow/PanoramaRecalc.h"
#include "singlerow/SingleCrop.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace kvl {
namespace singlerow {

class Overlap;
class OverlapPasses;

// The stage counter of a single-row project.
enum tSRStage : int32_t {
    kStageStarted = 2,        // the photos as loaded are backed up
    kStageAligning = 3,       // global alignment under way
    kStageAligned = kStageAligning, // (older name) the restores test against it
    kStageWarped = 5,         // globally aligned, warped-image backups written
    kStageOverlapChecked = 6, // overlap checks done
    kStageOverlapsCreated = 7, // overlap records created (resumed runs)
    kStageDetailsRunning = kStageOverlapsCreated, // (older name)
    kStageDetailsAligned = 8, // details aligned
    kStageBlended = 9,        // warped and blended
    kStageStitched = 10,      // exposure matched, levels set, crop computed
    kStageRendered = 12,      // the result image exists
};

// The status line after a stitch ran out of memory (the project is reset).
constexpr char kStitchOutOfMemoryText[] = QT_TRANSLATE_NOOP(
    "PanoramaSingleRow", "Nicht ausreichend Speicher im System verfügbar! Das Zusammenfügen wurde abgebrochen.");

// Edit mode of the render-and-crop panel: the field of view follows the crop.
constexpr int32_t kEditModeRenderCrop = 5;
// The largest tilt an open row's crop keeps, in radians (1 degree).
constexpr double kMaxOpenRowTilt = 0.017453292519943295;

class PanoramaSingleRow : public PanoramaBase, public RewarpDocument, public LayerRenderSource {
public:
    std::vector<Overlap*> overlaps; // overlap k joins images k and k + 1; owned
    std::vector<void*> secondList;  // released with the document
    // While one input image is cropped on its own, every image of the row
    // waits here in row order (each counted once more); empty otherwise.
    std::vector<InputImage*> parkedImages;
    int32_t panOffset = 0;          // start column of a closed row, working pixels
    int32_t renderedPanOffset = 0;
    _tRotatedRect cropQuad{};       // P0 TL, P1 TR, P2 BR, P3 BL at working scale
    _tRotatedRect renderedCropQuad{};
    _tFOVSection renderedFrame{};   // the row frame over the crop of the last render
    bool importedPanoFlag = false;
    double importedFov = 180.0;
    double importedHorizon = 0.5;
    tmatrix4x4 horizonMatrix = identity4x4();
    bool highBitDepth = false;      // the working copies are 16-bit (the stitch commands set it)
    _tmapping lastRenderMapping{};
    _tFOVSection section;           // the panorama's field of view in degrees
    // Most photos of a pyramid layer the final render maps in one walk over
    // the layer's level 0 (at least one; fewer where their memory together
    // would pass the render's bound). Each walk reads and writes back every
    // block of the level the budget does not keep; each photo of a walk is a
    // full-size photo in memory. Tests compare walks of other sizes.
    size_t photosPerWalk = 2;

    // The parameters of the last successful render.
    struct RenderRecord {
        bool hasRender = false;
        int32_t panOffset = 0;
        _tRotatedRect crop{};
        double renderScale = 0.0;
        int32_t projection = 0;
    } lastRender;

    PanoramaSingleRow(PanoramaProject* project, tPanoramaType type, const std::wstring& name);
    ~PanoramaSingleRow() override;

    // The checkpoint prefix of the loaded photos: temp folder, "pan", pid,
    // document number and address, "_oi_".
    std::wstring checkpointName() const;
    // The checkpoint prefix of the warped photos: temp folder, "pan", pid,
    // document number, worker slot of the calling thread, address, "_wp_".
    std::wstring warpedCheckpointName() const;

    bool startStitch() override;
    bool restoreStarted() override;
    bool restoreGAligned() override;
    bool restoreGAligned(int overlap) override;
    bool restoreExposureCorrected() override;
    // Back to before warp and blend: the result dropped, the released photos
    // reloaded and blended again; unless keepStage, the tone tables are
    // invalid and the stage is details-aligned.
    bool restoreBlended(bool keepStage);
    bool restoreCropped() override;
    void projectedRenderSize(int& width, int& height, _tmapping* mapping) override;
    bool render() override;
    bool renderToDisk(FormatEntryProc writer, _FormatRecord* record, FormatResultSlot* out,
                      RenderedImageCallback streamCallback, bool quiet) override;
    void UpdateImgLUTs() override;
    void UpdateImgLUTs(int image) override;
    bool importedPano() override { return importedPanoFlag; }
    bool calcCrop(bool closedRow) override;
    void prepareForInsert(InputImage* image, bool applyOrientation, bool applyProfile) override;
    bool readsWhileReducing(const ImageLoadOptions& photo) const override;
    // The working copy's size for a photo of width x height.
    void workingSize(int width, int height, int& w, int& h) const;
    void InitRenderToFiles(_SimpleImage* description, int32_t* width, int32_t* height, bool sixteenBit,
                           bool invertAlpha) override;
    void RenderToFile(int32_t k, _SimpleImage* description) override;
    void ExitRenderToFiles() override;
    void reset() override;
    int RenderDiskImage(ZTRenderer::StreamImage** out, bool fillHoles) override;
    bool CalcFOV(tPanoEditMode mode) override;

    // Parks every input image and leaves image `keep` as the only one;
    // false (nothing changed) when keep is not an image of the row.
    bool parkAllBut(int keep);
    // Puts the parked images back as the input images, in their order.
    void unparkImages();
    // The roll-back of tile editing: the result dropped and, when the photos
    // were released, the warped photos reloaded, the overlaps checked and
    // warped and blended again; ends at the details-aligned stage. False when
    // a reload failed.
    bool prepareDetailsEdit();

    // The field of view of quadrilateral q of the stitched row in the row's
    // own frame: pan 0 at the row's left edge, the horizon where the stitch
    // put it, one scale over the whole row (a closed row's crop is one
    // turn). Pictures placed by viewing angles are drawn in it, so that they
    // stay on the scenery whichever crop the user chooses. Pan span 0 where
    // the scale cannot be known. Reads the stitched size: before the render.
    _tFOVSection rowFrame(const _tRotatedRect& q) const;
    // The row's frame over the picture the document shows: the stitched row,
    // or the result of the last render (turned like it for a closed row);
    // `section` for an imported panorama or a row without a crop.
    _tFOVSection shownSection() const;
    // The stitched row's pixels per radian: the surface scale a row placed by
    // its poses was warped with, else from the photos' mean size and the
    // lens; below 0 when it cannot be known.
    double rowFocalPixels() const;
    // The stitched row's line (working pixels from its top) where the level
    // horizon runs: where the poses put it, else the configured horizon.
    double rowHorizonLine() const;

    // Whether the crop quadrilateral is set (top-right or bottom-right x not 0).
    bool cropSet() const { return cropQuad.p[1].x != 0 || cropQuad.p[2].x != 0; }

    // Driver operations, run by the overlap passes over the working photos
    // and the overlaps; a driver may override them.
    // Checks the overlap of images i and i + 1 when the right one is pending.
    virtual void MaxOverlapCheck(int i);
    // Warps and blends every overlap; false when cancelled or not possible.
    virtual bool WarpNBlendAll();
    // Reloads a working copy's warped pixels from its second backup and
    // reports the columns that had been cropped on each side; false when the
    // reload failed.
    virtual bool reloadWarped(PanoImage* work, int32_t& leftCrop, int32_t& rightCrop);
    // Restores the columns cropped on one side from the warped backup.
    virtual void reloadWarpedLeftHalf(PanoImage* work, bool flag);
    virtual void reloadWarpedRightHalf(PanoImage* work, bool flag);
    // The stitching driver: stitches the row from the loaded images stage by
    // stage, resuming after the last stage the project reached (closed row:
    // a copy of image 0 becomes the last image); fromProject works from the
    // stored placements, and tiles and zones, when given, are the stored
    // details tiles and blend zones of each overlap. True when the row is
    // stitched; false at stage 0 (nothing done) and when it failed or was
    // cancelled (the project is then reset to stage 1).
    virtual bool Stitch(bool closed360, bool fromProject, const std::vector<std::vector<_tileoffset>>* tiles,
                        const std::vector<std::array<int32_t, 2>>* zones, bool clearAlignment);
    // Whether the last Stitch ended because memory ran out, so that the
    // command that started it can tell the user why.
    bool stitchRanOutOfMemory() const { return outOfMemory; }
    // Which way the photos of the last Stitch run: a row found running
    // right to left or out of order stops that stitch (false, the project
    // back at its photos, rowOrderStopped) unless rowOrderAccepted was set.
    RowOrder rowOrder;
    bool rowOrderAccepted = false;
    bool rowOrderStopped() const { return rowOrderStop; }
    // Details alignment of every overlap (stored tiles and zones put back
    // when given); sets the stage to details-aligned; false with fewer than
    // two images or a missing overlap.
    virtual bool AlignDetailsAll(const std::vector<std::vector<_tileoffset>>* tiles,
                                 const std::vector<std::array<int32_t, 2>>* zones);
    // The global aligner of one stitch: the older image-comparison aligner
    // when useOld, else the feature-based one.
    virtual std::unique_ptr<OldSingleRowAlign> createAligner(bool useOld);

    // The overlaps as the edit-mode snapshot and the editors reach them.
    OverlapListAccess* overlapListAccess() { return &overlapView; }

    // The final render of the cropped row into a stream image (*out, owned
    // by the caller): 0, or -1 when cancelled or failed (*out null).
    int RenderSingleRow(ZTRenderer::StreamImage** out, _tmapping& mapping, bool wrap, tInterpolationMode mode,
                        bool fillHoles);
    double resolution = 72.0; // dots per inch of the project's result

    // RewarpDocument: photos reloaded at full resolution for the final render.
    bool prepareRewarp(int index, RewarpPhoto& photo) override;
    bool preparesAside(int index) const override;
    Overlap* overlapAt(int k) override;
    double previewScale() const override;
    bool isDocument() const override { return type == panoDocument; }

    // LayerRenderSource: the layered exports of a rendered project.
    int32_t inputImageCount() const override { return int32_t(images.size()); }
    int32_t firstImagePixelType() const override;
    bool hasInMemoryResult() const override { return result && result->hasMemory(); }
    uint8_t* stitchedLine(int32_t y) override;
    int32_t stitchedPixelType() const override { return result ? int32_t(result->pixelType) : 0; }
    const uint8_t* workingProfile(int32_t* length) const override;

    // The thumbnail size of a w x h image: fits 128 x 128, aspect kept.
    static void thumbnailSize(int w, int h, int& tw, int& th);

protected:
    // What saving and loading a project needs of the stitched row.
    class StitchAccess : public ProjectStitchAccess {
    public:
        explicit StitchAccess(PanoramaSingleRow& d) : doc(d) {}
        bool worksIn16Bit() const override { return doc.highBitDepth; }
        void setWorksIn16Bit(bool sixteenBit) override { doc.highBitDepth = sixteenBit; }
        void storedPlacements(std::vector<std::array<int32_t, 2>>& placements) override;
        void storedOverlaps(std::vector<std::vector<uint8_t>>& tiles,
                            std::vector<std::array<int32_t, 2>>& values) override;
        ImportedView importedView() override;
        void setImportedView(const ImportedView& view) override;
        bool renderThumb(uint8_t* bgra, int32_t w, int32_t h) override;
        StoredCrop appliedCrop() override;
        bool rebuildFromProject(const ProjectRebuild& data) override;
        bool restoreFinished(const StoredCrop& crop) override;
        bool storedDataDamaged() const override { return doc.storedTilesDamaged; }

    private:
        // An opened imported panorama: its pixels turned again as the
        // straightening had turned them.
        bool restoreImportedTurn();
        PanoramaSingleRow& doc;
    };
    StitchAccess stitchAccess{*this};
    // Set when a rebuild from a file met stored data that does not fit the
    // photos: overlap tiles that do not decode or lie outside the rebuilt
    // overlaps, placements, a render scale or a crop beyond what the photos
    // can make. Cleared when a rebuild starts.
    bool storedTilesDamaged = false;
    // The render scale of a stored project: the render panel never sets it
    // above full resolution.
    static constexpr double kMaxStoredRenderScale = 1.0;

    // The document's overlaps and warped backups behind the overlap list the
    // editors use; the overlaps stay in `overlaps`.
    class DocumentPixels : public WarpedPixels {
    public:
        explicit DocumentPixels(PanoramaSingleRow& d) : doc(d) {}
        void reloadWarpedRightHalf(PanoImage* image, bool flag) override { doc.reloadWarpedRightHalf(image, flag); }
        void reloadWarpedLeftHalf(PanoImage* image, bool flag) override { doc.reloadWarpedLeftHalf(image, flag); }
        void restoreBlended(bool keepStage) override { doc.restoreBlended(keepStage); }

    private:
        PanoramaSingleRow& doc;
    };
    class DocumentOverlaps : public OverlapList {
    public:
        DocumentOverlaps(PanoramaSingleRow& d, WarpedPixels& pixels) : OverlapList(pixels), doc(d) {}
        int overlapCount() const override { return int(doc.overlaps.size()); }
        Overlap* overlapAt(int k) override
        {
            return k >= 0 && k < overlapCount() ? doc.overlaps[size_t(k)] : nullptr;
        }

    private:
        PanoramaSingleRow& doc;
    };
    DocumentPixels documentPixels{*this};
    // Where the aligners' focal sweeps reload the unwarped photos from: the
    // checkpoints of the photos as loaded.
    BackupReload unwarpedSource;
    DocumentOverlaps overlapView{*this, documentPixels};

    // Replaced photos: each is warped alone and its warped checkpoint
    // rewritten; the overlaps beside them are searched, warped and blended
    // again.
    void refineReplacedImage(int index) override;
    void reblendChangedOverlaps(const std::vector<int>& changed) override;

    // The transform type of the final render: planar for a document,
    // spherical or cylindrical after the options.
    tTransformType renderTransform() const;
    // Sets the final render's placement of every 2D overlay layer from its
    // panorama placement: moved into the crop that mapping renders (its
    // corners at full scale, its size with the render scale) and turned with
    // the crop's slope. Layers placed by viewing angles are left alone.
    void placeOverlayLayers(const _tmapping& mapping);
    // The column shift a closed row rendered at pan offset `offset` gets in
    // an output of `width` columns; 0 for open rows and imported panoramas.
    int renderShift(int offset, int width) const;

    // The recalcs a render maps its photos through: photo i goes through
    // recalcs[slot[i]], or recalcs[0] while slot is empty. Photos mapped in
    // one walk over a level's rows each need a recalc of their own.
    struct RewarpSlots {
        std::vector<PanoramaRecalc*> recalcs;
        std::vector<int> slot;
        PanoramaRecalc& of(int photo) const;
    };
    // Starts decoding the first photos of next (mapped next, in that order)
    // ahead, as many as their recalcs and the memory for them allow.
    void prefetchAhead(const RewarpSlots& rewarps, const std::vector<int>& next) const;
    // Bytes of photo index at full size in memory; 0 without a photo.
    int64_t fullPhotoBytes(int index) const;
    // Carries the photos through their re-warp into a level-0 image along
    // the mapping in one walk over its rows (on the worker pool, from the
    // bottom up with upward); each row takes the photos in their order.
    // Decodes the photos of next ahead meanwhile (prefetchAhead). tables16:
    // a 16-bit exposure table per photo, or none. False when a photo could
    // not be reloaded.
    bool mapRewarped(const RewarpSlots& rewarps, const std::vector<int>& photos, const std::vector<int>& next,
                     ZTRenderer::StreamImage* level0, const _tmapping& mapping,
                     const std::vector<std::vector<uint16_t>>& tables16, tInterpolationMode mode,
                     bool upward = false);
    // 16-bit exposure tables of every photo when the working copies are 16-bit.
    std::vector<std::vector<uint16_t>> exposureTables16();
    // The final render needs the memory of the stitched working copies; they
    // wait in files of their own meanwhile (stashWorkingCopies frees them),
    // since rebuilding them from the warped checkpoints afterwards would
    // blend the whole row again. restoreStashedCopies brings them back, or,
    // when any one cannot come back, leaves every copy without pixels, so
    // that the rebuild runs as before; dropStashedCopies deletes the files.
    void stashWorkingCopies();
    void restoreStashedCopies();
    void dropStashedCopies();
    std::vector<std::wstring> stashedCopies; // per image; empty: not stashed

    struct LayerExport;
    std::unique_ptr<LayerExport> layerExport; // between InitRenderToFiles and ExitRenderToFiles

    void dropResult();
    // The overlap passes over the working photos and the overlaps, with what
    // they take from the project (no details for a document, the
    // adaptive-blending option); stage, when given, receives the stages.
    OverlapPasses overlapPasses(int32_t* stage = nullptr) const;
    void deleteOverlaps();
    // The working photo of every image, in row order.
    std::vector<PanoImage*> workImages() const;
    // Reloads every warped image and grows the overlaps by the crops the
    // reloads report; pending marks every image but the first.
    bool reloadAllWarped(bool markPending);
    // An imported panorama's picture, fresh from its file, turned as the
    // straightening turned it (the turn is kept in horizonMatrix); its pose
    // is left facing the middle of the section.
    bool turnImportedAsStraightened();
    // The stages of Stitch (StitchDriver.cpp).
    struct StitchRun;
    bool runStitch(StitchRun& run);
    bool failStitch();
    bool outOfMemory = false; // the last Stitch ran out of memory
    bool rowOrderStop = false; // the last Stitch stopped for the row's order
    void appendClosingCopy();
    // The closing copy takes the first photo's mask again, as a project
    // opened from its file makes it (the mask may have changed since). Only
    // while the working copies are the photos, before they are warped.
    void maskClosingCopyLikeFirst();
    void convertWorkingCopies();
    bool globalAlign(bool fromProject);
    // Appends the record of every pair (false when cancelled on the way).
    bool createOverlaps();
    // Re-initialises every overlap whose right image moved (false when cancelled).
    bool reinitMovedOverlaps();
    // After a re-crop of the reloaded photos: every overlap whose pair was
    // moved or narrowed (its strip no longer where it was built, or no
    // longer inside both photos) is re-initialised and searched again;
    // the others keep their tiles.
    void reinitRecroppedOverlaps(OverlapPasses& passes);
    bool detailsAndBlend(StitchRun& run);
    void matchNeighbourExposures();
    void setGlobalLevels();
    // The exposure step of the stitch: every photo's exposure matched to its
    // neighbours' and the row's levels set, from the photos as they are now;
    // the brightness the user set by hand stays.
    void matchExposuresAndLevels();
    // Deletes the checkpoint files of every working copy.
    void removeCheckpoints();

    // From the details stage on (fromBlended) or the stitched stage on: drops
    // the result and, when the photos were released, reloads the warped
    // photos, checks the overlaps again and warps and blends them.
    bool rebuildStitched(bool fromBlended = false);
};

} // namespace singlerow
} // namespace kvl
