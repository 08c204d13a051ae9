// Saving and loading the stitched row: placements, overlap tiles and blend
// zones, the imported panorama's view, the finished crop and the rebuild of
// the stitch from a loaded file.
#include "singlerow/PanoramaSingleRow.h"

#include "core/RenderDestination.h"
#include "render/PreviewBlit.h"

#include "core/PanoImage.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFileRecords.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/RowPose.h"
#include "align/PanoramaOrientation.h"
#include "core/VirtualCamera.h"
#include "singlerow/EngineStart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl::singlerow {

namespace {
constexpr double kCropUnit = kStoredCropUnit;
// Largest tile count of one stored overlap: more than any overlap can hold
// at 1-pixel tiles of a 65536-pixel-high strip is a damaged file.
constexpr int32_t kMaxStoredTiles = 1 << 24;
constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;
const tP4D kOrigin{0, 0, 0, 1};
// A stored turn of an imported panorama smaller than this, in degrees, is
// the rounding of its matrix, not a turn.
constexpr double kNeutralTurn = 1e-9;
// The narrowest field of view a photo of a row is believed to have when a
// stored gap is judged against the row's turn: narrower than the longest
// lenses on the smallest sensors.
constexpr double kNarrowestRowFieldOfView = 1.0;

// How far a closed row's closing copy may be set apart from the last photo:
// on a row that does not come round, the rest of one turn of the row's
// surface at its focal length (the stitch places it a full turn after the
// first photo), at least a photo's longer side.
int64_t closingGapLimit(const PanoImage& first, const _panoconfig& config)
{
    const int64_t side = std::max(first.width, first.height);
    const double hfov = rowFieldOfView(config, first.width, first.height);
    if (!(hfov > 0.0))
        return side;
    const double half = std::clamp(hfov, kNarrowestRowFieldOfView, 179.0) * M_PI / 360.0;
    const double turn = 2.0 * M_PI * first.width / (2.0 * std::tan(half));
    return std::max(side, int64_t(std::ceil(turn)));
}
} // namespace

void PanoramaSingleRow::StitchAccess::storedPlacements(std::vector<std::array<int32_t, 2>>& placements)
{
    placements.clear();
    for (InputImage* in : doc.images) {
        const PanoImage* w = in ? in->workImage : nullptr;
        placements.push_back(w ? std::array<int32_t, 2>{w->srState.overlapX, w->srState.overlapY}
                               : std::array<int32_t, 2>{0, 0});
    }
}

void PanoramaSingleRow::StitchAccess::storedOverlaps(std::vector<std::vector<uint8_t>>& tiles,
                                                     std::vector<std::array<int32_t, 2>>& values)
{
    tiles.clear();
    values.clear();
    for (Overlap* o : doc.overlaps) {
        const int32_t n = o ? int32_t(o->tiles.size()) : 0;
        std::vector<uint8_t> block(sizeof(int32_t) + size_t(n) * sizeof(_tileoffset));
        std::memcpy(block.data(), &n, sizeof n);
        if (n > 0) std::memcpy(block.data() + sizeof n, o->tiles.data(), size_t(n) * sizeof(_tileoffset));
        tiles.push_back(std::move(block));
        values.push_back(o ? std::array<int32_t, 2>{o->blendStart(), o->blendEnd()} : std::array<int32_t, 2>{0, 0});
    }
}

ImportedView PanoramaSingleRow::StitchAccess::importedView()
{
    ImportedView v;
    v.hfov = doc.importedFov;
    v.verticalCentre = doc.importedHorizon;
    if (!doc.images.empty()) {
        // The turn the straightening gave the panorama's pixels: the file
        // keeps the photo as it was imported, so the turn is made again on
        // opening.
        double yaw = 0, pitch = 0, roll = 0;
        VirtualCamera::getWorldAngles(&doc.horizonMatrix, &yaw, &pitch, &roll);
        v.hasAngles = true;
        v.firstFov = doc.images[0]->projection.fov;
        v.yaw = yaw * kRadToDeg;
        v.pitch = pitch * kRadToDeg;
        v.roll = roll * kRadToDeg;
    }
    return v;
}

void PanoramaSingleRow::StitchAccess::setImportedView(const ImportedView& view)
{
    doc.importedPanoFlag = true;
    if (view.hfov > 0 && view.hfov <= 360) doc.importedFov = view.hfov;
    if (view.verticalCentre >= 0 && view.verticalCentre <= 1) doc.importedHorizon = view.verticalCentre;
    // Angles that are not numbers (a damaged file) turn nothing.
    const bool finite = std::isfinite(view.yaw) && std::isfinite(view.pitch) && std::isfinite(view.roll);
    if (view.hasAngles && finite && !doc.images.empty() &&
        (view.yaw != doc.importedFov / 2 || view.pitch != 0.0 || view.roll != 0.0)) {
        tImageProjection& p = doc.images[0]->projection;
        if (view.firstFov > 0 && view.firstFov <= 360) p.fov = view.firstFov;
        p.yaw = view.yaw;
        p.pitch = view.pitch;
        p.roll = view.roll;
        doc.horizonMatrix = VirtualCamera::getWorldTransform(&kOrigin, view.yaw * kDegToRad, view.pitch * kDegToRad,
                                                             view.roll * kDegToRad);
    }
}

bool PanoramaSingleRow::StitchAccess::renderThumb(uint8_t* bgra, int32_t w, int32_t h)
{
    if (!bgra || w <= 0 || h <= 0) return false;
    const bool hasResult = doc.result && doc.result->hasMemory();
    bool hasPreview = false;
    for (InputImage* in : doc.images) hasPreview = hasPreview || (in->workImage && in->workImage->hasMemory());
    if (!hasResult && !hasPreview) return false;
    // A project saved before rendering gets the preview pictures composed as
    // the view shows them.
    std::memset(bgra, 0, size_t(w) * size_t(h) * 4);
    RenderInByteArray destination(w, h, w * 4, bgra);
    const bool keepFirst = doc.state && doc.state->stage >= kStageBlended && !doc.overlaps.empty();
    renderPanoramaThumb(&doc, 0, 0, &destination, w, h, w, h, keepFirst, int(doc.overlaps.size()));
    return true;
}

StoredCrop PanoramaSingleRow::StitchAccess::appliedCrop()
{
    StoredCrop c;
    c.present = doc.result != nullptr;
    const _tRotatedRect& q = doc.result ? doc.renderedCropQuad : doc.cropQuad;
    for (int k = 0; k < 4; ++k) {
        c.values[2 * k] = int32_t(std::lround(q.p[k].x * kCropUnit));
        c.values[2 * k + 1] = int32_t(std::lround(q.p[k].y * kCropUnit));
    }
    c.closedRowValue = doc.result ? doc.renderedPanOffset : doc.panOffset;
    // The colour is kept whichever way the gaps are filled: a user who
    // switches back to filling with a colour finds the one chosen before.
    if (doc.options) c.fillColour = doc.options->fillColour & 0xFFFFFFu;
    return c;
}

bool PanoramaSingleRow::turnImportedAsStraightened()
{
    // The stored turn, seen from the middle of the panorama as the
    // straighten tool sees it.
    const double c = (section.panRight - section.panLeft) / 2;
    const tmatrix4x4 m = VirtualCamera::getWorldTransform(&kOrigin, c * kDegToRad, 0.0, 0.0) * horizonMatrix;
    double yaw = 0, pitch = 0, roll = 0;
    VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
    tImageProjection& p = images[0]->projection;
    p.yaw = yaw * kRadToDeg;
    p.pitch = pitch * kRadToDeg;
    p.roll = roll * kRadToDeg;
    // The angles come back from the matrix with rounding, and a yaw of half
    // a turn either way: only a real turn resamples the panorama.
    const double yawOff = std::remainder(p.yaw - c, 360.0);
    if (std::fabs(yawOff) > kNeutralTurn || std::fabs(p.pitch) > kNeutralTurn || std::fabs(p.roll) > kNeutralTurn) {
        CalcFOV(tPanoEditMode(0));
        PanoramaOrientation orientation(&images, &engineReprojection());
        const bool spherical = options && options->config.spherical;
        if (!orientation.applyPanoramaStraightenHorizon(images[0], section,
                                                        tTransformType(spherical ? 4 : 2)))
            return false;
    }
    p.yaw = c;
    p.pitch = 0.0;
    p.roll = 0.0;
    return true;
}

bool PanoramaSingleRow::StitchAccess::restoreImportedTurn() { return doc.turnImportedAsStraightened(); }

bool PanoramaSingleRow::StitchAccess::rebuildFromProject(const ProjectRebuild& data)
{
    if (data.imported) {
        // The panorama goes through the stitch as on its import: without
        // it the render has no placed image to map and comes out empty.
        setImportedView(data.importedView);
        if (!doc.options) return false;
        _panoconfig& cfg = doc.options->config;
        const bool repeat = cfg.repeatFirst;
        cfg.expMatch = false;
        cfg.expCorr = false;
        const bool ok = doc.Stitch(false, false, nullptr, nullptr, true);
        cfg.repeatFirst = repeat;
        if (!ok) return false;
        if (!doc.images.empty() && !restoreImportedTurn()) return false;
        cfg.repeatFirst = repeat; // the field of view worked out again may have cleared it
        doc.UpdateImgLUTs();
        return true;
    }
    doc.storedTilesDamaged = false;
    // Sizes from the file are believed only within what the photos can make:
    // the render at most at full resolution, a neighbour overlapped (or set
    // apart) and shifted by at most a photo's longer side, the closing copy
    // of a closed row set apart by at most one turn.
    if (doc.options && !(doc.options->renderScale > 0.0 && doc.options->renderScale <= kMaxStoredRenderScale)) {
        doc.storedTilesDamaged = true;
        return false;
    }
    const size_t n = std::min(data.placements.size(), doc.images.size());
    // A closed row of three images or more ends with the closing copy.
    const PanoImage* first = doc.images.empty() ? nullptr : doc.images[0]->workImage;
    const size_t closing = data.is360 && doc.images.size() > 2 && first && doc.options ? doc.images.size() - 1 : n;
    for (size_t i = 0; i < n; ++i)
        if (PanoImage* w = doc.images[i]->workImage) {
            const int64_t side = std::max(w->width, w->height);
            const int64_t gap = i == closing ? closingGapLimit(*first, doc.options->config) : side;
            const int64_t x = data.placements[i][0], y = data.placements[i][1];
            if (x < -gap || x > side || y < -side || y > side) {
                doc.storedTilesDamaged = true;
                return false;
            }
            w->srState.overlapX = data.placements[i][0];
            w->srState.overlapY = data.placements[i][1];
        }
    std::vector<std::vector<_tileoffset>> tiles;
    for (const std::vector<uint8_t>& block : data.overlapTiles) {
        std::vector<_tileoffset> list;
        // A block the file holds but that does not decode is a damaged
        // record; an empty one (a count of 0) means the overlap had none.
        if (!block.empty() &&
            !decodeTileBlock(QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())), list)) {
            doc.storedTilesDamaged = true;
            return false;
        }
        tiles.push_back(std::move(list));
    }
    const bool ok = doc.Stitch(data.is360, data.fromProject, tiles.empty() ? nullptr : &tiles,
                               data.overlapValues.empty() ? nullptr : &data.overlapValues, data.resetOldAlignment);
    if (!ok) return false;
    // Only now: a photo's old record counts for the photos the driver has
    // just matched again; before the stitch every photo would be neutral.
    convertOldProjectExposure(doc, data);
    doc.UpdateImgLUTs();
    return true;
}

bool PanoramaSingleRow::StitchAccess::restoreFinished(const StoredCrop& crop)
{
    if (!crop.present) return true;
    // A crop reaches at most one panorama's size beyond each edge of the
    // stitched row; farther corners are a damaged file, not a larger render.
    const double W = std::max(doc.width, 1), H = std::max(doc.height, 1);
    for (int k = 0; k < 4; ++k) {
        const double x = crop.values[2 * k] / kCropUnit, y = crop.values[2 * k + 1] / kCropUnit;
        if (x < -W || x > 2 * W || y < -H || y > 2 * H) {
            doc.storedTilesDamaged = true;
            return false;
        }
    }
    for (int k = 0; k < 4; ++k) {
        doc.cropQuad.p[k].x = crop.values[2 * k] / kCropUnit;
        doc.cropQuad.p[k].y = crop.values[2 * k + 1] / kCropUnit;
    }
    doc.panOffset = crop.closedRowValue;
    return doc.render() && doc.result != nullptr;
}

} // namespace kvl::singlerow
