// The single-row stitch driver: PanoramaSingleRow::Stitch and its stages.
// The run reads as its stages: settings, closing copy, working depth, the
// photos backed up, global alignment and the warped checkpoint, overlap
// limits and records, details, warp and blend, exposure matching and levels,
// tables and field of view. The project's stage counter tells which of them
// are done, so the same call resumes a project read back from a file or
// rolled back by the editor.
#include "singlerow/PanoramaSingleRow.h"

#include "core/ExposureCorrection.h"
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/InvEMoR.h"
#include "core/PanoImage.h"
#include "core/Config.h"
#include "core/ThreadPool.h"
#include "imageio/ColorProfile.h"
#include "platform/SystemInfo.h"
#include "project/PanoramaOptions.h"
#include "singlerow/DocumentPlacement.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "singlerow/Overlap.h"
#include "singlerow/OverlapPasses.h"
#include "singlerow/RowPose.h"
#include "singlerow/SingleRowAlign.h"
#include "singlerow/StitchLevels.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kvl {
namespace singlerow {

namespace {

// The status line of the last step, which reports no progress of its own.
constexpr char kExposureStepText[] = QT_TRANSLATE_NOOP("PanoramaSingleRow", "Belichtung angleichen...");

// An overlap whose histogram counts fewer than its right image's pixels over
// this divisor is not measured: too small a strip says little about exposure.
constexpr int kMatchMinShareDivisor = 20;

int elapsedMs(std::chrono::steady_clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                   .count());
}

std::wstring widen(const char* text)
{
    std::wstring out;
    for (const char* c = text; *c; ++c)
        out += wchar_t(static_cast<unsigned char>(*c));
    return out;
}

} // namespace

// What one call of Stitch carries from stage to stage.
struct PanoramaSingleRow::StitchRun {
    bool is360 = false;
    bool fromProject = false;
    const std::vector<std::vector<_tileoffset>>* tiles = nullptr;
    const std::vector<std::array<int32_t, 2>>* zones = nullptr;
    bool clearOldAlignment = false;
};

std::wstring PanoramaSingleRow::warpedCheckpointName() const
{
    char text[128];
    std::snprintf(text, sizeof text, "pan%0llx_%d_%d_%0llx_wp_", (unsigned long long)hostProcessId(),
                  state ? int(state->projectNumber) : 0, threadPoolSlot, (unsigned long long)(uintptr_t)this);
    std::wstring name = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"";
    return name + widen(text);
}

std::unique_ptr<OldSingleRowAlign> PanoramaSingleRow::createAligner(bool useOld)
{
    const OldAlignSettings settings = OldAlignSettings::fromConfig(globalConfig);
    if (useOld || !options)
        return std::make_unique<OldSingleRowAlign>(settings, unwarpedSource);
    FocalRefineSettings refine;
    refine.lensModel = options->lensMode;
    refine.estimateVignetting = options->falloffMode == 1;
    return std::make_unique<SingleRowAlign>(settings, unwarpedSource, images, refine);
}

bool PanoramaSingleRow::Stitch(bool closed360, bool fromProject, const std::vector<std::vector<_tileoffset>>* tiles,
                               const std::vector<std::array<int32_t, 2>>* zones, bool clearAlignment)
{
    if (!state || !options) return false;
    StitchRun run{closed360, fromProject, tiles, zones, clearAlignment};
    outOfMemory = false;
    rowOrder = RowOrder{};
    rowOrderStop = false;
    try {
        return runStitch(run);
    } catch (const std::bad_alloc&) {
        // The stages allocate whole images; when one of them fails the
        // project goes back to its photos as loaded, which frees the
        // intermediate images, and the user is told why.
    }
    try {
        deleteOverlaps();
        dropResult();
        failStitch();
    } catch (const std::bad_alloc&) {
    }
    // The checkpoints go in any case: a reset that could not reload every
    // photo must not leave files behind either.
    removeCheckpoints();
    // An imported panorama, which the reset leaves alone, or a reset that
    // ran out of memory itself: without checkpoints the project is at its
    // photos as loaded all the same.
    state->stage = kStageImagesLoaded;
    outOfMemory = true;
    if (panoInterface.setStatus) {
        const std::wstring text = QCoreApplication::translate("PanoramaSingleRow", kStitchOutOfMemoryText).toStdWString();
        panoInterface.setStatus(text.c_str());
    }
    return false;
}

bool PanoramaSingleRow::failStitch()
{
    if (panoInterface.resetCanceled) panoInterface.resetCanceled();
    reset();
    return false;
}

void PanoramaSingleRow::removeCheckpoints()
{
    for (InputImage* in : images)
        if (in && in->workImage) in->workImage->deleteTmpFile(tmpBothFiles);
}

bool PanoramaSingleRow::runStitch(StitchRun& run)
{
    _panoconfig& cfg = options->config;
    // Settings every run refreshes, whatever the stage.
    options->documentMode = options->documentMode2 = type == panoDocument;
    if (state->stage < kStageWarped && run.clearOldAlignment) state->oldAlignment = false;
    applySensorFormat(cfg.cameraType, cfg.filmWidth, cfg.filmHeight);
    if (state->stage == 0) return false;
    // A run from the photos as loaded is a new stitch; any other resumes one
    // after an edit (details, blending, masks, presets).
    const bool fromPhotos = state->stage < kStageStarted;

    // The closing copy, the working depth and the photos as loaded.
    state->modified = true;
    if (state->stage < kStageStarted) cfg.repeatFirst = run.is360;
    if (run.is360 && images.size() > 1 && state->stage < kStageStarted && !run.fromProject)
        appendClosingCopy();
    else if (state->stage == kStageStarted && cfg.repeatFirst && images.size() > 2)
        maskClosingCopyLikeFirst();
    convertWorkingCopies();
    if (state->stage < kStageStarted) startStitch();
    if (hostCancelled()) return failStitch();

    // Global alignment and the warped checkpoint.
    if (state->stage < kStageWarped && !globalAlign(run.fromProject)) return failStitch();
    if (hostCancelled()) return failStitch();
    SizeUpdate();
    if (panoInterface.repaintActive) panoInterface.repaintActive();
    if (panoInterface.update) panoInterface.update();

    // Overlaps, details, warp and blend. What the alignment's workers freed
    // (the detection's responses and candidates, tens of megabytes each)
    // goes back first: the blend's levels do not take it up, and it would
    // stay beside them.
    releaseFreedHeap();
    if (!detailsAndBlend(run)) return failStitch();

    // Exposure matching and levels.
    if (hostCancelled()) return failStitch();
    bool cancelledLevels = false;
    if (state->stage < kStitchedStage) {
        state->stage = kStitchedStage;
        // The last step reports no progress of its own: it is named, so
        // that the user sees it begin.
        if (panoInterface.setStatus) {
            const std::wstring text =
                QCoreApplication::translate("PanoramaSingleRow", kExposureStepText).toStdWString();
            panoInterface.setStatus(text.c_str());
        }
        // A new stitch starts from every photo's own brightness; a stitch
        // resumed after an edit, and an opened project, keep what the user
        // set by hand.
        if (fromPhotos && !run.fromProject)
            for (InputImage* in : images)
                if (in->projection.exposure) in->projection.exposure->gain2 = 1.0;
        matchExposuresAndLevels();
        cancelledLevels = hostCancelled();
    }

    // Tables, field of view, thumbnail (the tables also after a cancel).
    UpdateImgLUTs();
    if (cancelledLevels || hostCancelled()) return failStitch();
    // The focal length the stitch worked with is the project's from now on.
    cfg.focalSearch = 2;
    CalcFOV(0);
    if (panoInterface.updateThumbnail) panoInterface.updateThumbnail();
    return true;
}

void PanoramaSingleRow::appendClosingCopy()
{
    InputImage* first = images[0];
    auto* copy = new InputImage();
    copy->loadStatus = loadOk;
    bool reloaded = false, readAsReduced = false;
    if (!importedPanoFlag && first->image) {
        PanoImage* full = first->image;
        // A photo 0 without pixels is read again below, and the read takes
        // its own room: none is taken for it here.
        auto* pixels = new PanoImage(full, full->hasMemory());
        pixels->backup = full->backup;
        // A second record naming a temporary file stays image 0's: two
        // records of one file would delete it twice.
        if (full->secondBackup.isSourceFile) pixels->secondBackup = full->secondBackup;
        if (!full->hasMemory()) {
            // Read from its file as the import read it: a JPEG, TIFF or PNG
            // that shrinks to its working copy straight into it (converted
            // as it is read), any other photo whole.
            ColorProfile profile;
            if (pixels->backup.isSourceFile && pixels->backup.orientation == 0 &&
                readsWhileReducing(pixels->_fileInfo.options) && pixels->readHeader(nullptr, &profile)) {
                pixels->setProfile(profile.data, profile.size);
                readAsReduced = true;
            } else {
                pixels->reload(pixels->backup, colorManagement);
                reloaded = true;
            }
        }
        copy->image = pixels;
    } else if (first->workImage) {
        // An imported panorama (or a photo without its full-size image):
        // the working image is all there is.
        auto* pixels = new PanoImage(first->workImage);
        pixels->backup = first->workImage->backup;
        copy->image = pixels;
    }
    if (!copy->image) {
        delete copy;
        return;
    }
    prepareForInsert(copy, false, readAsReduced);
    if (readAsReduced && !copy->workImage) {
        // The file no longer reads as it did at the import: it is read
        // whole, as any other photo, and fares as that read fares.
        copy->loadStatus = loadOk;
        copy->image->_fileInfo.options.loadState = first->image->_fileInfo.options.loadState;
        copy->image->reload(copy->image->backup, colorManagement);
        reloaded = true;
        prepareForInsert(copy, false, false);
    }
    images.push_back(copy);
    ++copy->useCount;
    SizeUpdate();
    if (!importedPanoFlag && first->image) {
        copy->history.copy(first->history);
        if (copy->workImage) copy->history.apply(copy->workImage, nullptr, 1.0, hooks.replayTools());
        if (reloaded && copy->image) copy->image->freeMemory();
        copy->mask.copy(first->mask);
    }
    state->flagE = true;  // the record of the last render is outdated
    state->flagF = false; // ... and no longer valid
    state->flagD = false; // no image is highlighted in the list
    SizeUpdate();
}

void PanoramaSingleRow::maskClosingCopyLikeFirst()
{
    InputImage* first = images.front();
    InputImage* copy = images.back();
    if (!first || !copy || copy == first) return;
    const bool hadMask = copy->mask.bitmap != nullptr;
    copy->mask.copy(first->mask);
    // The alignment puts every photo's mask into its working copy; a mask
    // taken away leaves nothing to put there, so it is lifted here.
    if (hadMask && !copy->mask.bitmap) copy->unmaskWork();
}

void PanoramaSingleRow::convertWorkingCopies()
{
    const tPixelType target = highBitDepth ? pxBGRA16 : pxBGRA8;
    const int32_t targetBytes = highBitDepth ? 8 : 4;
    bool changed = false;
    for (InputImage* in : images) {
        PanoImage* old = in->workImage;
        if (!old || old->bytesPerPixel == targetBytes) continue;
        auto* converted = new PanoImage(old, target);
        // The reload records move with the pixels: deleting the old image
        // would otherwise delete the files they name.
        converted->backup = old->backup;
        converted->secondBackup = old->secondBackup;
        old->backup = BackupFile::empty;
        old->secondBackup = BackupFile::empty;
        in->workImage = converted;
        delete old;
        changed = true;
    }
    if (!changed) return;
    // Overlaps made by an earlier run point at the images just replaced.
    for (size_t k = 0; k < overlaps.size(); ++k) {
        Overlap* o = overlaps[k];
        if (!o || k + 1 >= images.size()) continue;
        o->deleteBlendBuffers();
        o->left = images[k]->workImage;
        o->right = images[k + 1]->workImage;
        o->leftHistogram.image = o->left;
        o->rightHistogram.image = o->right;
    }
}

bool PanoramaSingleRow::globalAlign(bool fromProject)
{
    // Each photo's mask goes into its own working image: all photos at once.
    ComputeParallel::forInterleaved(0, int(images.size()), 0,
                                    [this](int i, void*) { images[size_t(i)]->applyMaskToWork(); });
    std::unique_ptr<OldSingleRowAlign> aligner = createAligner(state->oldAlignment);
    aligner->init(state->stage < kStageAligning && !options->documentMode, &options->config, state->oldAlignment,
                  fromProject);
    aligner->documentProject = options->documentMode;
    state->stage = kStageAligning;
    for (InputImage* in : images) {
        tImageProjection& p = in->projection;
        if (p.exposure) continue;
        p.exposure = new ZTRegistration::ExposureCorrection();
        ZTRegistration::InvEMoR::invalidateCaches();
        p.exposure->updateLUTs();
    }
    std::vector<PanoImage*> work = workImages();
    for (InputImage* in : images) {
        aligner->distortions.push_back(in->projection.distortion);
        aligner->exposures.push_back(in->projection.exposure);
    }
    // A project read back warps its photos by the poses it was placed with;
    // a new alignment decides afresh whether the row is placed by poses.
    if (fromProject)
        aligner->poses = storedRowPoses(images, options->config);
    else
        options->config.reservedB = 0;
    if (fromProject && options->documentMode && documentPlacedFlat(options->config))
        aligner->flatPlacements = storedDocumentPlacements(images);
    // A row that does not run left to right stops before its photos are
    // warped, unless it was read back, is a document's, or the user chose
    // to stitch it as given.
    aligner->stopOutOfOrder = !fromProject && !rowOrderAccepted && !options->documentMode;
    const bool aligned = aligner->align(work, false, !options->lensFixed, options->vignettingFixed);
    rowOrder = aligner->rowOrder;
    rowOrderStop = aligner->stoppedForOrder;
    // The pieces' placements go with the project, so that it is warped the
    // same way when it is read back.
    if (aligned && options->documentMode && aligner->flatPlacements.size() == images.size()) {
        for (size_t i = 0; i < images.size(); ++i)
            storeFlatPlacement(images[i]->projection, aligner->flatPlacements[i]);
        options->config.reservedB = kDocumentPlacedFlat;
    }
    aligner.reset();
    state->flagE = true;
    state->flagF = false;
    if (!aligned) {
        state->stage = kStageWarped;
        return false;
    }
    if (!importedPanoFlag) {
        backupAll(warpedCheckpointName(), true);
    } else if (images.size() == 1 && images[0]->workImage) {
        PanoImage* w = images[0]->workImage;
        w->secondBackup.path = w->backup.path;
        w->secondBackup.width = w->backup.width;
        w->secondBackup.height = w->backup.height;
        w->secondBackup.isSourceFile = w->backup.isSourceFile;
    }
    state->stage = kStageWarped;
    return true;
}

bool PanoramaSingleRow::createOverlaps()
{
    const int n = int(images.size());
    if (n < 2) return true;
    if (hostCancelled()) return false;
    // A new overlap measures the histograms of its two strips, reading its
    // photos only: the overlaps are made at once, and kept only when all
    // of them could be.
    std::vector<std::unique_ptr<Overlap>> made(size_t(n - 1));
    ComputeParallel::forInterleaved(0, n - 1, 0, [&](int i, void*) {
        PanoImage* left = images[size_t(i)]->workImage;
        PanoImage* right = images[size_t(i) + 1]->workImage;
        if (left && right) made[size_t(i)] = std::make_unique<Overlap>(left, right, options->adaptiveBlending, i, n - 1);
    });
    for (std::unique_ptr<Overlap>& o : made)
        overlaps.push_back(o.release());
    return !hostCancelled();
}

bool PanoramaSingleRow::reinitMovedOverlaps()
{
    for (Overlap* o : overlaps) {
        if (hostCancelled()) return false;
        if (o && (o->alignedWidth != o->right->srState.overlapX || o->alignedOffsetY != o->right->srState.overlapY))
            o->Reinit();
    }
    return true;
}

bool PanoramaSingleRow::detailsAndBlend(StitchRun& run)
{
    const int n = int(images.size());
    if (state->stage <= kStageWarped) {
        if (n < 2) {
            state->stage = kStageBlended;
            SizeUpdate();
            return true;
        }
        state->stage = kStageOverlapChecked;
        for (int i = 0; i + 1 < n && !hostCancelled(); ++i)
            MaxOverlapCheck(i);
        SizeUpdate();
        if (hostCancelled()) return false;
        const auto start = std::chrono::steady_clock::now();
        if (!(overlaps.empty() ? createOverlaps() : reinitMovedOverlaps())) return false;
        const bool details = AlignDetailsAll(run.tiles, run.zones);
        debug_message("AlignDetails: %d ms", elapsedMs(start));
        if (storedTilesDamaged) return false;
        if (details) {
            const auto warpStart = std::chrono::steady_clock::now();
            // The stage counter tells the progress window the blend has begun.
            state->stage = kStageBlended;
            WarpNBlendAll();
            debug_message("WarpNBlend: %d ms", elapsedMs(warpStart));
        }
        state->stage = kStageBlended;
        return !hostCancelled();
    }
    // A resumed run.
    if (hostCancelled()) return false;
    bool ok = true;
    if (state->stage < kStageOverlapsCreated) {
        state->stage = kStageOverlapsCreated;
        if (n < 2) ok = false;
        else ok = overlaps.empty() ? createOverlaps() : reinitMovedOverlaps();
    }
    if (hostCancelled()) return false;
    if (state->stage < kStageDetailsAligned) ok = AlignDetailsAll(run.tiles, run.zones);
    if (!ok || storedTilesDamaged || hostCancelled()) return false;
    if (state->stage > kStageDetailsAligned) return true;
    state->stage = kStageBlended;
    return WarpNBlendAll();
}

bool PanoramaSingleRow::AlignDetailsAll(const std::vector<std::vector<_tileoffset>>* tiles,
                                        const std::vector<std::array<int32_t, 2>>* zones)
{
    // Stored tiles go in as blocks; an empty list means the overlap had none
    // stored and is searched again.
    std::vector<QByteArray> blocks;
    if (tiles)
        for (const std::vector<_tileoffset>& list : *tiles)
            blocks.push_back(list.empty() ? QByteArray() : encodeTileBlock(list));
    std::vector<StoredBlendBand> bands;
    if (zones)
        for (const std::array<int32_t, 2>& z : *zones)
            bands.push_back(StoredBlendBand{z[0], z[1]});
    OverlapPasses passes = overlapPasses(state ? &state->stage : nullptr);
    const bool ok = passes.AlignDetailsAll(tiles ? &blocks : nullptr, zones ? &bands : nullptr);
    storedTilesDamaged = passes.storedTilesDamaged();
    return ok;
}

void PanoramaSingleRow::matchNeighbourExposures()
{
    using T = OldSRExposureCorrection;
    ResponseTables tables;
    tables.build();
    std::memcpy(T::inv_emor_lut, tables.inverse, sizeof T::inv_emor_lut);
    std::memcpy(T::emor_lut, tables.forward, sizeof T::emor_lut);
    for (InputImage* in : images)
        if (in->workImage) in->workImage->srState.expMatched = false;

    // The photos proper: a closed row's last image is the closing copy of
    // the first, and its overlap is the pair (last photo, first photo).
    const bool closed = options->config.repeatFirst && images.size() > 2;
    const int photos = int(images.size()) - (closed ? 1 : 0);
    auto photoOf = [&](size_t image) { return closed && int(image) == photos ? 0 : int(image); };

    // Each pair's brightness ratio from its strips as warped, before any
    // table: the pairs are measured independently and solved together, so
    // no pair's error is handed on along the row.
    std::vector<PairBrightness> pairs;
    for (size_t i = 0; i < overlaps.size() && i + 1 < images.size(); ++i) {
        const Overlap* o = overlaps[i];
        const PanoImage* left = images[i]->workImage;
        const PanoImage* right = images[i + 1]->workImage;
        if (!o || !left || !right) continue;
        if (o->rightStripHistogram.count < uint64_t(int64_t(right->width) * right->height / kMatchMinShareDivisor))
            continue;
        const StripRatio r = stripBrightnessRatio(o->leftStripHistogram, o->rightStripHistogram, tables);
        if (r.weight > 0.0) pairs.push_back({photoOf(i), photoOf(i + 1), r.logRatio, r.weight});
    }
    const std::vector<double> logFactor = solveLogExposures(photos, pairs);
    std::vector<bool> measured(size_t(photos), false);
    for (const PairBrightness& p : pairs)
        measured[size_t(p.left)] = measured[size_t(p.right)] = true;

    for (size_t i = 0; i < images.size(); ++i) {
        const int photo = photoOf(i);
        PanoImage* work = images[i]->workImage;
        if (!measured[size_t(photo)] || !work) continue;
        // A brighter photo gets a larger factor: its irradiance is divided
        // by it.
        ZTRegistration::ExposureCorrection* x = images[i]->projection.exposure;
        if (x) x->exposure = std::exp(logFactor[size_t(photo)]);
        exposureLut(x ? x->exposure : 1.0, tables, work->srState.lut);
        work->srState.lutValid = true;
        work->srState.expMatched = true;
    }
}

void PanoramaSingleRow::setGlobalLevels()
{
    // Each photo's histogram is its own: all photos at once, then summed.
    ComputeParallel::forInterleaved(0, int(images.size()), 0, [this](int i, void*) {
        InputImage* in = images[size_t(i)];
        PanoImage* w = in->workImage;
        if (!w) return;
        w->histogram.image = w;
        w->histogram.calculate(in->projection.circularCrop, w->srState.lutValid ? w->srState.lut : nullptr);
    });
    Histogram total;
    double sum = 0.0;
    for (InputImage* in : images) {
        PanoImage* w = in->workImage;
        if (!w) continue;
        const Histogram& h = w->histogram;
        for (int c = 0; c < 4; ++c)
            for (int v = 0; v < 256; ++v)
                total.channel[c].bins[v] += h.channel[c].bins[v];
        total.count += h.count;
        sum += in->projection.exposure ? in->projection.exposure->exposure : 1.0;
    }
    total.evaluate();
    if (images.empty() || !images[0]->workImage) return;
    const double mean = sum / double(images.size());
    ResponseTables tables;
    tables.build();
    const GlobalLevels levels = globalLevels(total, mean, tables);
    options->config.autoBlackLevel = levels.black;
    options->config.autoWhiteLevel = levels.white;
    options->config.autoExposureFactor = levels.gain;
}

void PanoramaSingleRow::refineReplacedImage(int index)
{
    if (index < 0 || size_t(index) >= images.size() || !state || !options) return;
    InputImage* in = images[size_t(index)];
    PanoImage* work = in->workImage;
    if (!work) return;
    // The new photo is warped alone with the row's focal length and the
    // image's own lens and exposure records; its warped checkpoint is
    // written again, since every later roll-back reloads from it.
    std::unique_ptr<OldSingleRowAlign> aligner = createAligner(state->oldAlignment);
    aligner->init(true, &options->config, state->oldAlignment, true);
    aligner->documentProject = options->documentMode;
    aligner->distortions.push_back(in->projection.distortion);
    aligner->exposures.push_back(in->projection.exposure);
    std::vector<PanoImage*> one{work};
    if (rowPlacedByPoses(options->config)) {
        std::vector<InputImage*> photo{in};
        aligner->poses = storedRowPoses(photo, options->config);
    }
    aligner->align(one, true, !options->lensFixed, options->vignettingFixed);
    aligner.reset();
    work->deleteTmpFile(tmpSecondBackupOnly);
    backupImage(size_t(index), warpedCheckpointName(), true);
}

void PanoramaSingleRow::matchExposuresAndLevels()
{
    for (InputImage* in : images)
        if (in->workImage) in->workImage->srState.lutValid = false;
    _panoconfig& cfg = options->config;
    cfg.autoBlackLevel = 0;
    cfg.autoWhiteLevel = 255;
    cfg.autoExposureFactor = 1.0;
    matchNeighbourExposures();
    if (!hostCancelled()) setGlobalLevels();
}

void PanoramaSingleRow::reblendChangedOverlaps(const std::vector<int>& changed)
{
    if (!state || !options || images.size() < 2) return;
    // Every blend lives in the working pixels, so the row goes back to its
    // warped checkpoints (the replaced photos' were just rewritten) and is
    // blended again; only the changed overlaps are searched again, the
    // others keep their tiles.
    const int32_t stage = state->stage;
    dropResult();
    for (Overlap* o : overlaps)
        if (o) o->deleteBlendBuffers();
    reloadAllWarped(true);
    for (int i = 0; i + 1 < int(images.size()); ++i)
        MaxOverlapCheck(i);
    SizeUpdate();
    OverlapPasses passes = overlapPasses();
    for (int k : changed)
        if (k >= 0 && size_t(k) < overlaps.size() && overlaps[size_t(k)]) {
            overlaps[size_t(k)]->Reinit();
            passes.align_details_loop(k);
        }
    reinitRecroppedOverlaps(passes);
    passes.WarpNBlendAll();
    // The rendered panorama shows the old photos: the project is stitched,
    // not rendered. Their exposures were matched on the old photos too: a
    // stitched row matches them again, as opening the saved project does.
    state->stage = std::min(stage, int32_t(kStitchedStage));
    if (stage >= kStitchedStage) {
        matchExposuresAndLevels();
        UpdateImgLUTs();
    }
}

} // namespace singlerow
} // namespace kvl
