/*
 * Keeps a snapshot of the values that one edit mode can change and writes them back on request.
 * switchEditMode drops the snapshot of a finished mode, brings the document to the state the next
 * mode starts from and then has InitEditBackup take a new one. The shared member mode records
 * which kind of snapshot is held, and Restore picks the matching restore function by it. The
 * records are matched by position alone: record k belongs to image k in the align, straighten and
 * brightness modes, and to overlap k in the details and blending modes.
 */
#include "project/EditBackup.h"

#include "core/PanoImage.h"
#include "project/InputImage.h"
#include "project/LayerImagesAccess.h"
#include "project/PanoramaOptions.h"
#include "project/OverlapAccess.h"

#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// The byte range of the options that the brightness snapshot copies: the
// stitching configuration and every member after it up to the multi-row
// scale.
const uint8_t* optionsBegin(const PanoramaOptions& o) { return reinterpret_cast<const uint8_t*>(&o.config); }
// This end is exclusive, so multiRowScale itself is not copied. The range follows the declaration
// order of PanoramaOptions: moving a member across either end changes what the snapshot holds.
const uint8_t* optionsEnd(const PanoramaOptions& o) { return reinterpret_cast<const uint8_t*>(&o.multiRowScale); }

// Must list the same members as putPose; one that is missing here would be overwritten with the
// record's initial value on a reset.
void takePose(EditBackupRecord& r, const tImageProjection& p)
{
    r.yaw = p.yaw;
    r.pitch = p.pitch;
    r.roll = p.roll;
    r.fov = p.fov;
    r.vpYaw = p.vpYaw;
    r.vpPitch = p.vpPitch;
    r.vpReserved = p.vpReserved;
    r.vpX = p.vpX;
    r.vpY = p.vpY;
    r.vpZ = p.vpZ;
    r.extra1 = p.extra1;
    r.extra2 = p.extra2;
}

void putPose(const EditBackupRecord& r, tImageProjection& p)
{
    p.yaw = r.yaw;
    p.pitch = r.pitch;
    p.roll = r.roll;
    p.fov = r.fov;
    p.vpYaw = r.vpYaw;
    p.vpPitch = r.vpPitch;
    p.vpReserved = r.vpReserved;
    p.vpX = r.vpX;
    p.vpY = r.vpY;
    p.vpZ = r.vpZ;
    p.extra1 = r.extra1;
    p.extra2 = r.extra2;
}

// Answers null for a missing list, an index past its end or an empty slot, so restoreDetails can
// ask for image k + 1 without checking the range itself.
PanoImage* workImageOf(InputImages* images, size_t k)
{
    if (!images || k >= images->size() || !(*images)[k]) return nullptr;
    return (*images)[k]->workImage;
}

} // namespace

// A layer access passed in wins over the document's own hook. The Ref pointers lead straight into
// the document's options object and are valid only as long as it lives. They are set together,
// which is why testing overallEVRef alone is enough before using the other exposure pointers.
EditBackup::EditBackup(PanoramaBase* doc, int32_t* current, singlerow::OverlapListAccess* overlapList,
                       LayerImagesAccess* layers)
    : overlaps(overlapList), document(doc), layerAccess(layers ? layers : doc ? doc->hooks.layerImages : nullptr),
      currentImage(current)
{
    if (!document) return;
    images = &document->images;
    if (PanoramaOptions* o = document->options) {
        overallEVRef = &o->config.overallEV;
        expCorrAmountRef = &o->config.expCorrAmount;
        expMatchAmountRef = &o->expMatchAmount;
        expMatchRef = &o->config.expMatch;
        expCorrRef = &o->config.expCorr;
        adaptiveBlendingRef = &o->adaptiveBlending;
    }
}

EditBackup::~EditBackup() { ExitEditBackup(); }

// The layer copy goes back to the access object that made it. The saved option values stay in
// their members, but with mode at kEditScroll Restore no longer reaches them. Calling this twice
// is harmless, since the pointer is cleared.
void EditBackup::ExitEditBackup()
{
    records.clear();
    if (layersCopy && layerAccess) layerAccess->deleteLayers(layersCopy);
    layersCopy = nullptr;
    mode = kEditScroll;
}

void EditBackup::InitEditBackup(tPanoEditMode newMode)
{
    // The old snapshot goes first; should taking the new one run out of
    // memory, mode stays 0 and Reset writes nothing half-taken back.
    ExitEditBackup();

    // Each case saves just what its restore function needs. The three flags of takeImages stand
    // for overlap offsets, pose and exposure, so aligning saves the first two and straightening
    // the pose alone.
    switch (newMode) {
    case kEditAlign:
        takeImages(true, true, false);
        break;
    case kEditStraighten:
        takeImages(false, true, false);
        break;
    case kEditBrightness:
        if (overallEVRef) {
            savedOverallEV = *overallEVRef;
            savedExpCorrAmount = *expCorrAmountRef;
            savedExpMatchAmount = *expMatchAmountRef;
            savedExpMatch = *expMatchRef;
            savedExpCorr = *expCorrRef;
        }
        if (document && document->options)
            savedOptions.assign(optionsBegin(*document->options), optionsEnd(*document->options));
        takeImages(false, false, true);
        break;
    case kEditGraphics:
        if (document && document->layers && layerAccess) layersCopy = layerAccess->copyLayers(document->layers);
        break;
    case kEditDetails:
        if (overlaps) {
            const int n = overlaps->overlapCount();
            for (int k = 0; k < n; ++k) {
                auto r = std::make_unique<EditBackupRecord>();
                // A missing overlap still gets an empty record; without it every later record
                // would move down by one and be restored to the wrong overlap.
                if (singlerow::OverlapAccess* o = overlaps->overlapAt(k)) r->tileOffsets = o->tileOffsets();
                records.push_back(std::move(r));
            }
        }
        break;
    case kEditBlending:
        if (overlaps) {
            if (adaptiveBlendingRef) savedAdaptiveBlending = *adaptiveBlendingRef;
            const int n = overlaps->overlapCount();
            for (int k = 0; k < n; ++k) {
                auto r = std::make_unique<EditBackupRecord>();
                if (singlerow::OverlapAccess* o = overlaps->overlapAt(k)) {
                    r->blendStart = o->blendStart();
                    r->blendEnd = o->blendEnd();
                }
                records.push_back(std::move(r));
            }
        }
        break;
    default:
        break;
    }
    mode = newMode;
}

// Appends one record for each slot of the image list, empty slots included, so that positions keep
// matching. The two has... flags mark values that were really read, and the restore functions skip
// the ones that were not.
void EditBackup::takeImages(bool overlapOffsets, bool pose, bool exposure)
{
    if (!images) return;
    for (InputImage* image : *images) {
        auto r = std::make_unique<EditBackupRecord>();
        if (image) {
            if (overlapOffsets && image->workImage) {
                r->overlapX = image->workImage->srState.overlapX;
                r->overlapY = image->workImage->srState.overlapY;
                r->hasOverlapOffsets = true;
            }
            if (pose) takePose(*r, image->projection);
            if (exposure && image->projection.exposure) {
                const ZTRegistration::ExposureCorrection& e = *image->projection.exposure;
                r->gain = e.gain;
                r->gain2 = e.gain2;
                std::copy(e.whiteBalance, e.whiteBalance + 3, r->whiteBalance);
                r->hasExposure = true;
            }
        }
        records.push_back(std::move(r));
    }
}

// The snapshot's own mode decides what is written back; the argument only holds the call off while
// cropping. The snapshot is kept, so a user can edit on and reset again to the same values.
void EditBackup::Restore(tPanoEditMode currentEditMode)
{
    if (currentEditMode == kEditCrop) return; // the crop panel's own Reset
    switch (mode) {
    case kEditAlign:
        restoreImages(true);
        break;
    case kEditStraighten:
        restoreImages(false);
        break;
    case kEditBrightness:
        restoreBrightness();
        break;
    case kEditGraphics:
        restoreLayers();
        break;
    case kEditDetails:
        restoreDetails();
        break;
    case kEditBlending:
        restoreBlending();
        break;
    default:
        break;
    }
}

void EditBackup::restoreImages(bool overlapOffsets)
{
    if (!images) return;
    // The list may have lost images since the snapshot; record k still
    // belongs to image k.
    const size_t n = std::min(records.size(), images->size());
    for (size_t k = 0; k < n; ++k) {
        InputImage* image = (*images)[k];
        if (!image) continue;
        const EditBackupRecord& r = *records[k];
        // Both sides must have offsets: the work image may have been absent at the snapshot or may
        // be gone now.
        if (overlapOffsets && r.hasOverlapOffsets && image->workImage) {
            image->workImage->srState.overlapX = r.overlapX;
            image->workImage->srState.overlapY = r.overlapY;
        }
        putPose(r, image->projection);
    }
}

void EditBackup::restoreBrightness()
{
    if (overallEVRef) {
        *overallEVRef = savedOverallEV;
        *expCorrAmountRef = savedExpCorrAmount;
        *expMatchAmountRef = savedExpMatchAmount;
        *expMatchRef = savedExpMatch;
        *expCorrRef = savedExpCorr;
    }
    if (document && document->options) {
        PanoramaOptions& o = *document->options;
        // Only the global white balance is taken from the saved bytes. Its place is its distance
        // from the start of the range: were it 200 bytes in and 12 bytes long, the snapshot would
        // need at least 212 bytes. An empty snapshot fails this test and leaves the options alone.
        const size_t at = size_t(reinterpret_cast<const uint8_t*>(o.wbGlobal) - optionsBegin(o));
        if (savedOptions.size() >= at + sizeof o.wbGlobal) std::memcpy(o.wbGlobal, &savedOptions[at], sizeof o.wbGlobal);
    }
    if (images) {
        const size_t n = std::min(records.size(), images->size());
        for (size_t k = 0; k < n; ++k) {
            InputImage* image = (*images)[k];
            const EditBackupRecord& r = *records[k];
            // An image that had no model at the snapshot has no values to get back.
            if (!image || !image->projection.exposure || !r.hasExposure) continue;
            ZTRegistration::ExposureCorrection& e = *image->projection.exposure;
            e.gain = r.gain;
            e.gain2 = r.gain2;
            std::copy(r.whiteBalance, r.whiteBalance + 3, e.whiteBalance);
        }
    }
    // The correction tables are derived from these values; without new ones
    // the view and the render would keep showing the edited brightness.
    if (document) document->UpdateImgLUTs();
}

void EditBackup::restoreLayers()
{
    if (!document || !document->layers || !layersCopy || !layerAccess) return;
    // Copy first: should the copy fail, the document keeps its list.
    LayerImages* fresh = layerAccess->copyLayers(layersCopy);
    // The document gets a copy and not layersCopy itself, which stays here for the next reset. The
    // new list is in place before the old one is deleted, so the document never points to a
    // deleted list.
    LayerImages* old = document->layers;
    document->layers = fresh;
    layerAccess->deleteLayers(old);
}

// Writes the saved tile offsets back and redoes as little picture work as possible. An overlap in
// fine-tuning that is current or unchanged is only redrawn, an unchanged one out of fine-tuning is
// skipped, and the rest are warped and blended again.
void EditBackup::restoreDetails()
{
    if (!overlaps || records.empty()) return;
    const int n = std::min(int(records.size()), overlaps->overlapCount());
    for (int k = 0; k < n; ++k) {
        singlerow::OverlapAccess* o = overlaps->overlapAt(k);
        if (!o) continue;
        const std::vector<_tileoffset>& saved = records[size_t(k)]->tileOffsets;
        // A reference, so assigning to it changes the overlap's own tiles; the comparison has to
        // come before that.
        std::vector<_tileoffset>& tiles = o->tileOffsets();
        const bool unchanged = tiles == saved;
        if (k == current() || unchanged) {
            if (o->inFineTuning()) {
                // The overlap being fine-tuned shows its tiles as a live
                // preview; redrawing them is enough.
                tiles = saved;
                for (size_t t = 0; t < tiles.size(); ++t) o->tile_preview(unsigned(t));
                continue;
            }
            // The current overlap out of fine-tuning whose tiles were changed
            // is warped again like any other: skipping it would keep the edit.
            if (unchanged) continue;
        }
        tiles = saved;
        // Overlap k joins images k and k + 1, so overlap 0 needs the right half of image 0 and the
        // left half of image 1. Both are reloaded before WarpNBlend works on them.
        PanoImage* left = workImageOf(images, size_t(k));
        PanoImage* right = workImageOf(images, size_t(k) + 1);
        if (!left || !right) continue; // nothing to warp
        // The halves come back unblended, so the overlap must count as
        // unblended too: WarpNBlend skips an overlap marked blended.
        right->srState.aligned = false;
        right->srState.blended = false;
        overlaps->reloadWarpedRightHalf(left, true);
        overlaps->reloadWarpedLeftHalf(right, true);
        o->WarpNBlend();
    }
}

// Works in two passes. If the adaptive blending switch was changed, all the zones are put back
// first and the whole picture is then blended anew; after that, single overlaps whose zone still
// differs are handled one by one.
void EditBackup::restoreBlending()
{
    if (!overlaps) return;
    const int n = std::min(int(records.size()), overlaps->overlapCount());
    if (adaptiveBlendingRef) {
        // Must be compared before the next line overwrites the edited value.
        const bool changed = *adaptiveBlendingRef != savedAdaptiveBlending;
        *adaptiveBlendingRef = savedAdaptiveBlending;
        if (changed) {
            for (int k = 0; k < n; ++k)
                if (singlerow::OverlapAccess* o = overlaps->overlapAt(k))
                    o->setBlendZone(records[size_t(k)]->blendStart, records[size_t(k)]->blendEnd);
            if (PanoImage* first = workImageOf(images, 0))
                if (first->hasMemory()) first->freeMemory();
            overlaps->restoreBlended(false);
        }
    }
    for (int k = 0; k < n; ++k) {
        singlerow::OverlapAccess* o = overlaps->overlapAt(k);
        if (!o || !o->adaptiveBlending()) continue;
        const EditBackupRecord& r = *records[size_t(k)];
        // An overlap whose zone already equals the saved one is left alone, which spares a blend.
        if (o->blendStart() == r.blendStart && o->blendEnd() == r.blendEnd) continue;
        o->setBlendZone(r.blendStart, r.blendEnd);
        // Only the overlap being edited holds the strips a quick re-blend
        // starts from; one edited earlier has given them up and gets them
        // rebuilt (and blended with the restored zone) by the stitcher.
        if (o->hasBlendBuffers())
            o->manual_overlap_blend();
        else
            overlaps->restoreBlendedOverlap(k);
    }
}

void EditBackup::switchEditMode(tPanoEditMode leaving, tPanoEditMode entering)
{
    if (leaving == kEditAlign || leaving == kEditBrightness || leaving == kEditDetails || leaving == kEditBlending) {
        if (leaving == kEditDetails && overlaps) {
            const int n = overlaps->overlapCount();
            for (int k = 0; k < n; ++k) {
                singlerow::OverlapAccess* o = overlaps->overlapAt(k);
                // Fine-tuning is ended on the overlaps before the snapshot is dropped and the
                // current index is reset to -1, which no overlap has.
                if (o && o->inFineTuning()) o->exit_manual_finetune();
            }
        }
        ExitEditBackup();
        if ((leaving == kEditDetails || leaving == kEditBlending) && currentImage) *currentImage = -1;
    }

    switch (entering) {
    case kEditAlign:
        if (document) document->restoreGAligned();
        break;
    case kEditBrightness:
    case kEditStraighten:
        if (document) document->restoreExposureCorrected();
        break;
    case kEditGraphics:
        if (document) document->restoreCropped();
        break;
    case kEditBlending:
        if (overlaps) overlaps->restoreBlended(false);
        break;
    case kEditDetails:
        break;
    default:
        return; // no snapshot for the other modes
    }
    // Comes last so that the snapshot shows the document after the calls above, and a reset
    // returns to the state in which the mode began.
    InitEditBackup(entering);
}

} // namespace kvl
