// The final render of the single-row document and its entry points.
#include "singlerow/PanoramaSingleRow.h"

#include "blend/Blender.h"
#include "blend/BlenderOptions.h"
#include "blend/NearestFeatureTransform.h"
#include "blend/PanoInpaint.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/RenderDestination.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "imageio/BmpIO.h"
#include "imageio/ExifInfo.h"
#include "imageio/FileRemoval.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImgMetadata.h"
#include "imageio/PanoramaMetadata.h"
#include "platform/SystemInfo.h"
#include "project/LayerImages.h"
#include "project/PanoramaOptions.h"
#include "project/ProjectFileRecords.h"
#include "render/LayerRender.h"
#include "singlerow/DiskBlendingSR.h"
#include "singlerow/FinalRender.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "singlerow/Overlap.h"
#include "singlerow/RenderLineSources.h"
#include "singlerow/RowPose.h"
#include "singlerow/SRPlaneProjection.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace kvl::singlerow {

using ZTRenderer::BudgetCap;
using ZTRenderer::StreamImage;

namespace {

// Stream-image blocks the final render keeps in memory for its pyramid
// passes. They walk the levels row by row, so a few blocks of each of its
// three pyramids are all they work on at a time; a 12-photo row of 12
// megapixels merges in 1.0 s with seven and 1.25 s with six, while twelve
// cost 190 MB more and saved nothing beyond that.
constexpr int kRenderBlocks = 7;
// Blocks kept while the photos are mapped: the workers stay within a block
// or two of level 0, and the memory the pyramid passes use goes to the
// photos of the walk and those decoded ahead meanwhile.
constexpr int kMapBlocks = 2;
// Stream-image blocks kept in memory while a rendered panorama is written:
// the writer reads its rows once, in order, a block's rows at a time.
constexpr int kWriteBlocks = 4;
// Full-size photos decoded ahead of one photo being mapped take at most this
// much memory together (one photo of 12 megapixels, two of 8). With one
// 12-megapixel photo ahead the workers wait only for the first photo of a
// row, as with two. The next one is decoded ahead whatever its size.
constexpr int64_t kAheadBytes = 67108864;
// Full-size photos mapped in one walk over a layer's level 0 take at most
// this much memory together, and so do the photos decoded ahead for the
// next walk (two photos of up to 12 megapixels). A larger photo has a walk
// of its own.
constexpr int64_t kWalkBytes = 100663296;
// Render results that the entry points answer with a message.
constexpr int kRenderOutOfMemory = 1;
constexpr int kRenderDiskFull = 2;
// Transform types of the blender.
constexpr int kTransformPlanar = 512;
constexpr int kTransformSpherical = 4;
constexpr int kTransformCylindrical = 2;

const char* const kNoMemoryText =
    QT_TRANSLATE_NOOP("QObject", "Nicht ausreichend Speicher im System verfügbar!\nVersuchen Sie das Panorama mit "
                                 "verkleinerten Ausgangsbildern neu zu erzeugen!");
const char* const kNoDiskText =
    QT_TRANSLATE_NOOP("QObject", "Nicht ausreichend temporärer Speicher auf der Festplatte verfügbar!\nBitte "
                                 "ändern Sie das Laufwerk zum Speichern temporärer Dateien.");

void renderErrorBox(const char* text)
{
    if (panoInterface.messageBoxError)
        panoInterface.messageBoxError(QCoreApplication::translate("QObject", text).toStdWString().c_str(),
                                      QCoreApplication::translate("QObject", "Fehler").toStdWString().c_str());
}

void progress(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, total);
}

// A render that cannot go on: allocation or swap failures.
struct RenderFailure {
    int code;
};

// The in-memory copy of a rendered panorama (its columns turned by `shift`)
// that holds, besides itself, no more than the blocks the render left in
// memory: those are copied first, then the others one at a time, and every
// block goes once its rows are copied, unwritten (the stream image is
// dropped afterwards). Throws std::bad_alloc when the copy has no memory.
PanoImage* inMemoryCopy(StreamImage* image, tPixelType type, int shift)
{
    auto copy = std::make_unique<PanoImage>(image->width, image->height, type);
    if (!copy->hasMemory()) throw std::bad_alloc();
    const int n = image->numBlocks;
    std::vector<int> order;
    order.reserve(size_t(n));
    for (int b = 0; b < n; ++b)
        if (image->blocks[size_t(b)]) order.push_back(b);
    for (int b = 0; b < n; ++b)
        if (!image->blocks[size_t(b)]) order.push_back(b);
    for (int b : order) {
        const int first = b * image->linesPerBlock;
        ZTRenderer::Blender::streamRowsToPanoImage(image, copy.get(), first, first + image->linesPerBlock, shift);
        image->discardBlock(b);
    }
    return copy.release();
}

} // namespace

Overlap* PanoramaSingleRow::overlapAt(int k)
{
    return k >= 0 && k < int(overlaps.size()) ? overlaps[size_t(k)] : nullptr;
}

double PanoramaSingleRow::previewScale() const
{
    return options && options->workScale > 0 ? options->workScale : 1.0;
}

// A photo's edits replay with the host's progress, the filter plug-in and a
// shared rescaling cache file, none of which may run beside the render's
// thread: such a photo is prepared in turn; an unedited one ahead of it.
bool PanoramaSingleRow::preparesAside(int index) const
{
    return index >= 0 && index < int(images.size()) && images[size_t(index)]->history.records.empty();
}

bool PanoramaSingleRow::prepareRewarp(int index, RewarpPhoto& photo)
{
    if (index < 0 || index >= int(images.size())) return false;
    InputImage* in = images[size_t(index)];
    PanoImage* work = in->workImage;
    if (!work) return false;
    PanoImage* full = in->image && previewScale() < 1.0 ? in->image : work;
    // Without its pixels in memory the working copy comes back from the
    // photo as loaded, not yet warped.
    const bool unwarped = full != work || !full->hasMemory();
    std::unique_ptr<PanoImage> source;
    if (full->hasMemory()) {
        source.reset(new PanoImage(full));
    } else {
        source.reset(new PanoImage(full));
        BackupFile file = full->backup;
        if (!source->reload(file, colorManagement)) return false;
        if (full != work) in->history.apply(source.get(), nullptr, previewScale(), hooks.replayTools());
    }
    in->mask.apply(source.get());
    photo.workWidth = int32_t(work->width + work->srState.cropLeft + work->srState.cropRight);
    // A photo placed by its pose is warped from the full-size photo onto the
    // same surface as its working copy, at full resolution.
    const SingleRowState& st = work->srState;
    if (unwarped && st.posed && options && st.poseScale > 0) {
        const _panoconfig& cfg = options->config;
        const WarpSettings ws = WarpSettings::fromConfig(cfg);
        PoseFrame frame;
        frame.pose = storedPose(in->projection);
        frame.pose.hfov = rowFieldOfView(cfg, source->width, source->height);
        frame.scale = st.poseScale;
        frame.column = st.poseColumn;
        frame.line = st.poseLine;
        frame.width = photo.workWidth;
        frame.height = work->height;
        frame.angularLines = ws.tangentRows;
        const double c1 = cfg.legacyLensFlag ? cfg.legacyDistortion : 0.0;
        photo.projection = std::make_unique<SRPlaneProjection>(
            false, source->width, source->height, ws.sensorWidth, ws.sensorHeight, cfg.focalLength, ws.verticalCentre,
            c1, in->projection.distortion, ws.tangentRows, false, 0.0, 0.0, work->bytesPerPixel == 8 ? 1 : 0,
            in->projection.exposure);
        photo.projection->usePose(scaledFrame(frame, 1.0 / previewScale(), source->width, source->height));
    }
    // A document piece placed on the page by turn and shift goes into the
    // same frame as its working copy, from the full-size piece.
    if (unwarped && st.flat && type == panoDocument) {
        FlatFrame frame;
        frame.placement = FlatPlacement{st.flatAngle, st.flatX, st.flatY};
        frame.column = st.poseColumn;
        frame.line = st.poseLine;
        frame.width = photo.workWidth;
        frame.height = work->height;
        photo.projection = std::make_unique<SRPlaneProjection>(false, source->width, source->height, 36, 24, 40.0,
                                                               0.5, 0.0, nullptr, false, false, 0.0, 0.0,
                                                               work->bytesPerPixel == 8 ? 1 : 0, nullptr);
        photo.projection->useFlat(scaledFlatFrame(frame, 1.0 / previewScale(), source->width, source->height));
    }
    photo.source = std::move(source);
    photo.placement = work;
    return true;
}

std::vector<std::vector<uint16_t>> PanoramaSingleRow::exposureTables16()
{
    std::vector<std::vector<uint16_t>> tables;
    if (images.empty() || !options || !images[0]->workImage || images[0]->workImage->bytesPerPixel != 8)
        return tables;
    const SRExposureSettings s{&options->config, options->expMatchAmount};
    tables.resize(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        tables[i].resize(65536);
        for (int v = 0; v < 65536; ++v)
            tables[i][size_t(v)] = uint16_t(v);
        OldSRExposureCorrection::fillImgLUT_16(s, images[i], tables[i].data());
    }
    return tables;
}

PanoramaRecalc& PanoramaSingleRow::RewarpSlots::of(int photo) const
{
    const int k = photo >= 0 && size_t(photo) < slot.size() ? slot[size_t(photo)] : 0;
    return *recalcs[size_t(k)];
}

void PanoramaSingleRow::prefetchAhead(const RewarpSlots& rewarps, const std::vector<int>& next) const
{
    // The next photo always; the ones after it only while the photos made
    // ready ahead stay within their bound: each is a full-size photo in
    // memory beside the render's own blocks. Ahead of walks of several
    // photos they may take what a walk's photos take.
    const size_t most = std::max(PanoramaRecalc::kPhotosAhead, rewarps.recalcs.size());
    const int64_t bound = rewarps.recalcs.size() > 1 ? kWalkBytes : kAheadBytes;
    int64_t bytes = 0;
    for (size_t k = 0; k < next.size() && k < most; ++k) {
        const int index = next[k];
        if (index < 0 || index >= int(images.size())) break;
        bytes += fullPhotoBytes(index);
        if (k > 0 && bytes > bound) break;
        rewarps.of(index).prefetch(index);
    }
}

int64_t PanoramaSingleRow::fullPhotoBytes(int index) const
{
    if (index < 0 || size_t(index) >= images.size() || !images[size_t(index)]) return 0;
    const InputImage* in = images[size_t(index)];
    const PanoImage* full = in->image ? in->image : in->workImage;
    return full ? int64_t(full->width) * int64_t(full->height) * int64_t(full->bytesPerPixel) : 0;
}

bool PanoramaSingleRow::mapRewarped(const RewarpSlots& rewarps, const std::vector<int>& photos,
                                    const std::vector<int>& next, StreamImage* level0, const _tmapping& mapping,
                                    const std::vector<std::vector<uint16_t>>& tables16, tInterpolationMode mode,
                                    bool upward)
{
    std::vector<std::pair<PanoramaRecalc*, _wpd_record*>> started;
    auto finish = [&started] {
        for (auto& [recalc, rec] : started)
            recalc->exit_rewarp(rec);
        started.clear();
    };
    const double ws = previewScale();
    std::vector<MapLineContext> lines;
    for (int i : photos) {
        PanoramaRecalc& rewarp = rewarps.of(i);
        _wpd_record* rec = rewarp.init_rewarp(i, mode);
        if (!rec) {
            finish();
            return false;
        }
        started.push_back({&rewarp, rec});
        if (!rec->placement) {
            finish();
            return false;
        }
        MapLineContext c;
        const SingleRowState& st = rec->placement->srState;
        c.setUp(mapping, st.placeX / ws, st.placeY / ws, rec->fullWidth, double(rec->height));
        c.sixteenBit = rec->source && rec->source->bytesPerPixel == 8;
        c.table16 = size_t(i) < tables16.size() ? tables16[size_t(i)].data() : nullptr;
        c.table8 = st.lutValid ? st.lut : nullptr;
        c.rewarp = &rewarp;
        c.destination = level0;
        lines.push_back(c);
    }
    prefetchAhead(rewarps, next);
    const int h = std::min<int>(mapping.height, int(level0->height));
    // Rows in turn: the workers stay within a block or two of the level, so
    // that the blocks a walk leaves behind are the ones the next walk,
    // the other way, starts in.
    ComputeParallel::forInTurn(
        0, h, idealThreadCount(),
        [&](int k, void*) {
            for (const MapLineContext& c : lines)
                mapline(upward ? h - 1 - k : k, c);
        },
        nullptr, [](int, int) { progress(-1, -1); }, 100);
    finish();
    return true;
}

tTransformType PanoramaSingleRow::renderTransform() const
{
    if (type == panoDocument) return tTransformType(kTransformPlanar);
    return tTransformType(options && options->config.spherical ? kTransformSpherical : kTransformCylindrical);
}

void PanoramaSingleRow::placeOverlayLayers(const _tmapping& mapping)
{
    if (!layers) return;
    const double ws = options ? options->workScale : 1.0;
    const double rs = options && options->renderScale > 0.0 ? options->renderScale : 1.0;
    double W = width, H = height;
    if (ws > 0.0 && ws < 1.0) {
        W = std::floor(W / ws + 0.5);
        H = std::floor(H / ws + 0.5);
    }
    const double cw = std::floor(mapping.width / rs + 0.5), ch = std::floor(mapping.height / rs + 0.5);
    if (!(W > 0.0 && H > 0.0 && cw > 0.0 && ch > 0.0)) return;
    // The mapping's corners: top left, top right, bottom left, bottom right.
    const auto slope = [&mapping](int from, int to) {
        const auto &a = mapping.p[from], &b = mapping.p[to];
        return b.x != a.x ? double(b.y - a.y) / double(b.x - a.x) : 0.0;
    };
    const double a = std::atan((slope(0, 1) + slope(2, 3)) / 2.0);
    const double c = std::cos(-a), s = std::sin(-a);
    for (_LayerImage& layer : layers->layers) {
        if (layer.is3D) continue;
        // In widths of the panorama, from the crop's top left corner.
        const double x = layer.viewX - mapping.p[0].x / W;
        const double y = (layer.viewY - mapping.p[0].y / H) * H / W;
        layer.renderX = (x * c - y * s) * W / cw;
        layer.renderY = (x * s + y * c) * W / ch;
        layer.renderWidth = layer.viewWidth * W / cw;
        double angle = layer.viewAngle - a;
        if (angle < 0.0)
            angle += 2.0 * ZTRenderer::kPi;
        else if (angle > 2.0 * ZTRenderer::kPi)
            angle -= 2.0 * ZTRenderer::kPi;
        layer.renderAngle = angle;
    }
}

int PanoramaSingleRow::renderShift(int offset, int w) const
{
    if (offset == 0 || !options || !options->config.repeatFirst || importedPanoFlag) return 0;
    return panColumnShift(offset, options->renderScale, options->workScale, w);
}

int PanoramaSingleRow::RenderSingleRow(StreamImage** out, _tmapping& mapping, bool wrap, tInterpolationMode mode,
                                       bool fillHoles)
{
    *out = nullptr;
    SizeUpdate();
    mapping.width = std::max(mapping.width, kMinRenderSide);
    mapping.height = std::max(mapping.height, kMinRenderSide);
    lastRenderMapping = mapping;
    if (panoInterface.setStatus)
        panoInterface.setStatus(
            QCoreApplication::translate("QObject", "Panoramabild berechnen").toStdWString().c_str());
    progress(0, 100);
    const int n = int(images.size());
    if (n == 0 || !options) return -1;
    if (n >= 2) stashWorkingCopies();
    // What the stitch's workers freed goes back before the levels and the
    // full-size photos take their share.
    releaseFreedHeap();
    // The render's own share of the stream images' budget, whatever the
    // budget allows otherwise; a tighter cap stays.
    const BudgetCap renderCap(kRenderBlocks);

    const std::vector<std::vector<uint16_t>> tables = exposureTables16();
    const bool sixteen = !tables.empty();

    _tFOVSection blendSection = section;
    if (type == panoDocument) blendSection = {0, double(width), 0, double(height)};
    const tTransformType transform = renderTransform();

    // The final render's blend settings are the overlap blender's without
    // seam optimisation, with the project's hole filling.
    ZTRenderer::BlenderOptions bo = Overlap::blendOptions(false, 0);
    bo.inpaintMethod = fillHoles ? tInpaintMethod(options->fillGaps) : inpaintNone;
    for (int k = 0; k < 4; ++k)
        bo.fillColor[k] = uint16_t(((options->fillColour >> (8 * k)) & 0xFF) << 8);

    // The pyramid layers: photos of one layer never touch. An open row has
    // two, the even and the odd photos; a closed ring three.
    std::vector<std::vector<int>> layerPhotos;
    if (wrap && n > 1) {
        layerPhotos = ringLayers(n);
    } else {
        layerPhotos.resize(2);
        for (int i = 0; i < n; ++i)
            layerPhotos[size_t(i % 2)].push_back(i);
    }
    // A layer's photos go into its level 0 a few at a time, in one walk over
    // the level's rows each, as many as fit kWalkBytes together: the next
    // walk's photos are decoded while one walk is mapped.
    const size_t perWalk = std::max<size_t>(1, photosPerWalk);
    std::vector<std::vector<std::vector<int>>> walks(layerPhotos.size());
    std::vector<int> order;
    RewarpSlots rewarps;
    rewarps.slot.assign(size_t(n), 0);
    size_t slotCount = 1;
    for (size_t l = 0; l < layerPhotos.size(); ++l) {
        int64_t walkBytes = 0;
        for (int i : layerPhotos[l]) {
            const int64_t bytes = fullPhotoBytes(i);
            if (walks[l].empty() || walks[l].back().size() >= perWalk || walkBytes + bytes > kWalkBytes) {
                walks[l].emplace_back();
                walkBytes = 0;
            }
            rewarps.slot[size_t(i)] = int(walks[l].back().size());
            walks[l].back().push_back(i);
            walkBytes += bytes;
            slotCount = std::max(slotCount, walks[l].back().size());
            order.push_back(i);
        }
    }
    std::vector<std::unique_ptr<PanoramaRecalc>> recalcs;
    for (size_t k = 0; k < slotCount; ++k) {
        recalcs.push_back(std::make_unique<PanoramaRecalc>(*this));
        rewarps.recalcs.push_back(recalcs.back().get());
    }
    // The first photos are decoded while the levels are set up.
    if (n > 1) prefetchAhead(rewarps, order);

    placeOverlayLayers(mapping);

    std::unique_ptr<DiskBlendingSR> blender;
    const int w = mapping.width, h = mapping.height;
    const double ws = previewScale();
    const _trect whole{0, 0, w, h};
    int result = -1;
    try {
        blender = std::make_unique<DiskBlendingSR>(blendSection, transform, w, h, wrap, bo);
        DiskBlendingSR& b = *blender;
        // The blender's and the seam finder's own loops keep the window
        // answering but leave the bar where the render's marks put it: their
        // counts start from nothing in every pass and would run it from empty
        // to full dozens of times.
        b.progress = [](int, int) { progress(-1, -1); };
        b.allocPyramid(b.resultPyramid, 0, false);
        b.allocPyramid(b.currentPyramid, 0, false);
        b.allocPyramid(b.maskPyramid, 0, true);
        // Level 0 of a layer starts out as the no-data pixel, which its
        // fresh blocks are filled with (and the current layer's blocks again
        // when a merge discards them): no pass over the level fills it.
        const int32_t noData = wrap && n > 1 ? ZTRenderer::fillAllBits : ZTRenderer::fillTransparentWhite;
        b.resultPyramid[0]->fillMode = noData;
        b.currentPyramid[0]->fillMode = noData;
        const int L = b.levelCount, s = b.seamLevel;

        // The one photo of a render without neighbours, from its own copy.
        auto mapSingle = [&](int i, StreamImage* level0) {
            InputImage* in = images[size_t(i)];
            PanoImage* img = ws < 1.0 && in->image ? in->image : in->workImage;
            if (!img) throw RenderFailure{-1};
            if (!img->hasMemory()) {
                BackupFile file = in->workImage->backup;
                if (!img->reload(file, colorManagement)) throw RenderFailure{-1};
                if (img != in->workImage) {
                    img->copySingleRowState(*in->workImage);
                    in->history.apply(img, nullptr, ws, hooks.replayTools());
                    in->workImage->freeMemory();
                }
            }
            std::unique_ptr<PanoImage> eight;
            if (!sixteen && img->bytesPerPixel > 4) eight.reset(new PanoImage(img, tPixelType(4)));
            PanoImage* mapped = eight ? eight.get() : img;
            in->mask.apply(mapped);
            DiskBlendingSR::map2pyramidSingle(mapped, level0, &mapping, mode,
                                              sixteen ? tables[size_t(i)].data() : nullptr,
                                              bo.inpaintMethod == inpaintPyramid);
            img->freeMemory();
        };
        auto checkCancel = [&] {
            if (hostCancelled()) throw RenderFailure{-1};
        };
        std::unique_ptr<ZTRenderer::NFT> nft;
        auto makeNft = [&] {
            nft = std::make_unique<ZTRenderer::NFT>();
            nft->width = int32_t(b.maskPyramid[s]->width);
            nft->height = int32_t(b.maskPyramid[s]->height);
            nft->optimizeSeams = false;
            nft->progress = [](int, int) { progress(-1, -1); };
        };
        // The result pyramid's Laplacian bands wait for the first merge,
        // which walks its levels anyway: nothing before reads its colours.
        bool resultGaussian = false;
        // The next layer's first walk but for its first photo, decoded once
        // the merge is past level 0 (see mapLayer); after the first layer,
        // where no merge comes between two layers, once the result's
        // Gaussian level 1 is built.
        std::vector<int> afterFirstLevel;
        auto decodeNextWalk = [&] {
            prefetchAhead(rewarps, afterFirstLevel);
            afterFirstLevel.clear();
        };
        // Joins the current layer into the result layer; overlaps: (index, invert).
        auto merge = [&](const int marks[5], const std::vector<std::pair<int, bool>>& drawn) {
            checkCancel();
            if (!nft) makeNft();
            // Gaussian levels only: nothing before the merge reads the
            // current layer's colours, and the merge makes each stripe its
            // Laplacian band as it reaches it.
            b.buildGauss(b.currentPyramid, L, whole);
            checkCancel();
            _trect r{0, 0, 0, 0};
            nft->createImageMasks(b.resultPyramid[s], b.currentPyramid[s], b.maskPyramid[s], r);
            progress(marks[0], 100);
            checkCancel();
            const int grow = 1 << std::max(0, L - s);
            const int sw = int(b.maskPyramid[s]->width), sh = int(b.maskPyramid[s]->height);
            r.left = std::max(0, r.left - grow);
            r.top = std::max(0, r.top - grow);
            r.right = std::min(sw, r.right + grow);
            r.bottom = std::min(sh, r.bottom + grow);
            if (wrap && (r.left == 0 || r.right == sw)) {
                r.left = 0;
                r.right = sw;
            }
            nft->nearestFeatureTransform(b.maskPyramid[s], &r, wrap, nullptr, nullptr, nullptr, nullptr, 1);
            progress(marks[1], 100);
            checkCancel();
            if (drawn.empty()) {
                b.buildAlphaPyramid(b.maskPyramid, r, s);
            } else {
                // The levels below the seam level are made again from level 0
                // once the overlaps' masks are drawn into it: here the seam
                // goes up to level 0 only.
                struct LevelView {
                    ZTRenderer::PmdImage<StreamImage> levels;
                    ~LevelView()
                    {
                        while (!levels.empty()) levels.take(levels.size() - 1); // not owned
                    }
                } upper;
                for (int k = 0; k <= s && k < b.maskPyramid.size(); ++k)
                    upper.levels.push_back(b.maskPyramid[k]);
                b.buildAlphaPyramid(upper.levels, r, s);
            }
            for (const auto& [j, invert] : drawn)
                if (Overlap* o = overlapAt(j)) DiskBlendingSR::mapBinary2Alpha(o, b.maskPyramid[0], &mapping, invert, ws);
            progress(marks[2], 100);
            if (!drawn.empty()) b.buildAlphaPyramid(b.maskPyramid, whole, 0);
            const int blurs[4] = {0, 1, 2, 2};
            for (int k = 1; k < b.maskPyramid.size(); ++k)
                for (int t = 0; t < (k < 4 ? blurs[k] : 3); ++t)
                    DiskBlendingSR::maskBlur(b.maskPyramid[k]);
            checkCancel();
            progress(marks[3], 100);
            b.laplaceAndMerge(whole, resultGaussian, decodeNextWalk);
            resultGaussian = false;
            checkCancel();
            progress(marks[4], 100);
        };

        // A layer's walks one after the other, each the other way up from
        // the one before and the last from the bottom up: the blocks of the
        // level that one walk leaves in memory are the ones the next walk
        // (after the last, the pyramid's build from the top) starts in.
        auto mapLayer = [&](size_t layer, StreamImage* level0, int first, int span) {
            const BudgetCap mapCap(kMapBlocks);
            // What a layer that no merge followed left here is decoded in its turn.
            afterFirstLevel.clear();
            if (n == 1) {
                if (layer == 0) {
                    progress(first, 100);
                    mapSingle(0, level0);
                }
                return;
            }
            const std::vector<std::vector<int>>& layerWalks = walks[layer];
            const int count = int(layerWalks.size());
            for (int k = 0; k < count; ++k) {
                const std::vector<int>& photos = layerWalks[size_t(k)];
                progress(first + span * photos[0] / n, 100);
                const auto at = std::find(order.begin(), order.end(), photos.back());
                std::vector<int> next(at == order.end() ? at : at + 1, order.end());
                // Photos decoded ahead for the next layer wait through the
                // merge, the render's fullest stretch: one at most. The rest
                // of the next layer's first walk is decoded once the merge is
                // past level 0, where it peaks (after the first layer, once
                // the result's level 1 is built), so that the walk does not
                // start by waiting for it.
                if (k == count - 1 && next.size() > 1) {
                    const size_t nextWalk = layer + 1 < walks.size() && !walks[layer + 1].empty()
                                                ? walks[layer + 1].front().size()
                                                : 1;
                    afterFirstLevel.assign(next.begin() + 1, next.begin() + long(std::min(nextWalk, next.size())));
                    next.resize(1);
                }
                if (!mapRewarped(rewarps, photos, next, level0, mapping, tables, mode, (count - 1 - k) % 2 == 0))
                    throw RenderFailure{-1};
            }
        };

        bool collapse = true;
        if (!(wrap && n > 1)) {
            mapLayer(0, b.resultPyramid[0], 0, 20);
            checkCancel();
            if (n > 1 || bo.inpaintMethod == inpaintPyramid) {
                b.buildGauss(b.resultPyramid, L, whole, decodeNextWalk);
                resultGaussian = true;
                checkCancel();
                ZTRenderer::DiskStreamImgManager::trimToBudget();
                mapLayer(1, b.currentPyramid[0], 40, 20);
                std::vector<std::pair<int, bool>> drawn;
                for (int j = 0; j + 1 < n; ++j)
                    drawn.push_back({j, (j & 1) != 0});
                const int marks[5] = {77, 80, 83, 85, 90};
                merge(marks, drawn);
            } else {
                collapse = false;
            }
        } else {
            mapLayer(0, b.resultPyramid[0], 0, 15);
            checkCancel();
            b.buildGauss(b.resultPyramid, L, whole, decodeNextWalk);
            resultGaussian = true;
            checkCancel();
            ZTRenderer::DiskStreamImgManager::trimToBudget();
            const int m = n - 1;
            for (int p = 0; p < 2; ++p) {
                // In the second pass the merge of the first has discarded
                // level 0 of the current pyramid: it reads as no data again.
                mapLayer(size_t(p + 1), b.currentPyramid[0], 30 * p + 30, 7);
                std::vector<std::pair<int, bool>> drawn;
                for (int j = 0; j < m; ++j) {
                    if (p == 0 && (j % 3 == 0 || j == m - 1)) drawn.push_back({j, j == m - 1});
                    if (p == 1 && (j % 3 == 1 || j % 3 == 2) && !(n % 3 == 0 && j > m - 2))
                        drawn.push_back({j, j % 3 == 2});
                }
                const int marks[5] = {30 * p + 52, 30 * p + 53, 30 * p + 55, 30 * p + 57, 30 * p + 60};
                merge(marks, drawn);
            }
        }
        // The output's alpha is set opaque in the collapse's last pass,
        // unless the holes are to be filled with a colour: they are found
        // by their alpha.
        const bool colourHoles = bo.inpaintMethod == inpaintFillColor;
        if (collapse) b.sumUpPyramid(b.resultPyramid, false, bo.inpaintMethod, true, !colourHoles);
        progress(95, 100);
        checkCancel();
        StreamImage* output = b.resultPyramid.take(0);
        b.checkSwapErrors();
        b.deleteLevels();
        if (b.swapFailed || output->ioError) {
            delete output;
            throw RenderFailure{kRenderDiskFull};
        }
        if (colourHoles) {
            pixel16 colour;
            std::copy(bo.fillColor, bo.fillColor + 4, colour.c);
            PanoInpaint::fillColorRGBA16(output, colour);
        } else if (!collapse) {
            ZTRenderer::DiskBlending::setAlphaValid(output);
        }
        // The inserted graphics go on top of the finished panorama.
        if (layers && !layers->layers.empty()) {
            RenderInStreamImage destination(output);
            // Pictures placed by angles stay on the scenery the editor showed them on.
            const _tFOVSection frame =
                type != panoDocument && renderedFrame.panRight > renderedFrame.panLeft ? renderedFrame : blendSection;
            LayerRender::renderLayers(layers->layers, &destination, tInterpolationMode(2), w, h, true, &frame,
                                      transform, 0.0, whole, wrap, false);
            if (output->ioError) {
                delete output;
                throw RenderFailure{kRenderDiskFull};
            }
        }
        *out = output;
        result = 0;
    } catch (const RenderFailure& f) {
        result = f.code;
    } catch (const std::bad_alloc&) {
        result = kRenderOutOfMemory;
    }
    blender.reset();
    progress(0, 1);
    return result;
}

void PanoramaSingleRow::stashWorkingCopies()
{
    dropStashedCopies();
    stashedCopies.assign(images.size(), std::wstring());
    const std::wstring prefix = checkpointName() + L"stash_";
    // One copy per worker: each writes a file of its own.
    ComputeParallel::forInTurn(0, int(images.size()), 0, [&](int k, void*) {
        const size_t i = size_t(k);
        PanoImage* w = images[i]->workImage;
        if (!w || !w->hasMemory()) return;
        const std::wstring path = prefix + std::to_wstring(i) + L".bmp";
        if (BmpIO::saveAsRGBBMP(w, path.c_str()))
            stashedCopies[i] = path;
        else
            tDeleteFileW(path.c_str()); // a partial file; the copy is rebuilt instead
        w->freeMemory();
    });
}

void PanoramaSingleRow::restoreStashedCopies()
{
    if (stashedCopies.size() != images.size()) {
        dropStashedCopies();
        return;
    }
    // One copy per worker: each reads a file of its own.
    std::atomic<bool> all{true};
    ComputeParallel::forInTurn(0, int(images.size()), 0, [&](int k, void*) {
        const size_t i = size_t(k);
        PanoImage* w = images[i]->workImage;
        if (!all || !w || w->hasMemory()) return;
        if (stashedCopies[i].empty()) {
            all = false;
            return;
        }
        BackupFile file;
        file.path = stashedCopies[i];
        file.isSourceFile = false;
        file.width = w->width;
        file.height = w->height;
        // The pixels as they were written: no colour conversion on the way back.
        if (!w->reload(file, nullptr)) all = false;
    });
    if (!all)
        for (InputImage* in : images)
            if (in->workImage && in->workImage->hasMemory()) in->workImage->freeMemory();
    dropStashedCopies();
}

void PanoramaSingleRow::dropStashedCopies()
{
    for (const std::wstring& path : stashedCopies)
        if (!path.empty()) tDeleteFileW(path.c_str());
    stashedCopies.clear();
}

int PanoramaSingleRow::RenderDiskImage(StreamImage** out, bool fillHoles)
{
    dropResult();
    // The panorama is rendered from the crop as the project file keeps it
    // (fixed point), so that a saved project renders the same pixels again
    // when it is opened.
    for (auto& corner : cropQuad.p) {
        corner.x = std::round(corner.x * kStoredCropUnit) / kStoredCropUnit;
        corner.y = std::round(corner.y * kStoredCropUnit) / kStoredCropUnit;
    }
    int w = 0, h = 0;
    _tmapping mapping{};
    projectedRenderSize(w, h, &mapping);
    if (importedPanoFlag) {
        CalcFOV(0);
        const double span = section.panRight - section.panLeft;
        if (options && (span < 359.9999 || span > 360.0001)) options->config.repeatFirst = false;
    }
    const bool wrap = options && options->config.repeatFirst;
    const tInterpolationMode mode = tInterpolationMode(options ? options->config.interpolation : 0);
    if (state) {
        state->renderStarted = true;
        state->flagE = false;
    }
    // The render works in the crop's field of view, as the finishing step
    // shows it, whichever step set the section last: a batch run or an
    // opened project writes the same panorama and metadata as the window.
    // Pictures placed by angles keep to the row's own frame.
    if (!importedPanoFlag) CalcFOV(kEditModeRenderCrop);
    renderedFrame = importedPanoFlag ? section : rowFrame(cropQuad);
    const int r = RenderSingleRow(out, mapping, wrap, mode, fillHoles);
    if (r == 0) {
        if (state) state->flagF = true;
        lastRender.hasRender = true;
        lastRender.panOffset = panOffset;
        lastRender.crop = cropQuad;
        lastRender.renderScale = options ? options->renderScale : 1.0;
        lastRender.projection = options ? options->renderProjection : 0;
    }
    return r;
}

bool PanoramaSingleRow::render()
{
    if (!cropSet() || !state || !options) return false;
    StreamImage* image = nullptr;
    const int r = RenderDiskImage(&image, true);
    if (r == 0 && image) {
        const int shift = renderShift(panOffset, int(image->width));
        bool converted = true;
        try {
            result = inMemoryCopy(image, tPixelType(options->pixelType), shift);
        } catch (const std::bad_alloc&) {
            result = nullptr;
            delete image;
            image = nullptr;
            converted = false;
        }
        if (!converted) {
            restoreStashedCopies();
            progress(0, 1);
            renderErrorBox(kNoMemoryText);
            return false;
        }
        if (!images.empty()) {
            ImgMetadata& m = images[0]->metadata;
            double exifDpi = 0;
            if (m.exif && (m.dpi <= 0 || m.dpi == kDefaultImageDpi) && m.exif->getXResolution(exifDpi) && exifDpi > 0)
                m.dpi = exifDpi;
            resolution = m.dpi;
        }
        if (image->ioError) {
            // A level that could not be read back: the copy holds fill, not the panorama.
            delete result;
            result = nullptr;
            delete image;
            restoreStashedCopies();
            progress(0, 1);
            renderErrorBox(kNoDiskText);
            return false;
        }
    }
    delete image;
    // The render's workers freed their buffers: the window keeps the result
    // for as long as the project is open, without that garbage beside it.
    releaseFreedHeap();
    if (r == kRenderOutOfMemory || r == kRenderDiskFull) {
        restoreStashedCopies();
        progress(0, 1);
        if (panoInterface.messageBoxError) renderErrorBox(r == kRenderOutOfMemory ? kNoMemoryText : kNoDiskText);
        return false;
    }
    if (panoInterface.resetCanceled) panoInterface.resetCanceled();
    if (!result) {
        state->stage = kStageStitched;
        restoreStashedCopies();
        restoreCropped();
    } else {
        // The rendered project shows the panorama; going back rebuilds the row.
        dropStashedCopies();
    }
    SizeUpdate();
    if (result) {
        renderedCropQuad = cropQuad;
        renderedPanOffset = options->config.repeatFirst && !importedPanoFlag ? panOffset : 0;
        state->stage = kStageRendered;
        state->modified = true;
    }
    if (!importedPanoFlag) CalcFOV(0);
    return result != nullptr;
}

bool PanoramaSingleRow::renderToDisk(FormatEntryProc writer, _FormatRecord* record, FormatResultSlot* out,
                                     RenderedImageCallback streamCallback, bool quiet)
{
    if (!cropSet() || !state || !options) return false;
    StreamImage* image = nullptr;
    const int r = RenderDiskImage(&image, true);
    // The start column the saved file and the page's tiles share; a page
    // exported without an image file starts there too.
    const int shift = r == 0 && image ? renderShift(panOffset, int(image->width)) : 0;
    if (r != 0) {
        if (out) *out = 1;
        if (r == kRenderOutOfMemory || r == kRenderDiskFull) {
            delete image;
            restoreStashedCopies();
            if (!quiet) {
                progress(0, 1);
                if (panoInterface.messageBoxError)
                    renderErrorBox(r == kRenderOutOfMemory ? kNoMemoryText : kNoDiskText);
            }
            return false;
        }
    } else if (!record || !record->fileName || record->fileName[0] == 0) {
        if (out) *out = 1;
    } else {
        // The line getter converts to 8 and 16 bits only; half and float
        // outputs are written as 16-bit.
        const tPixelType type = highBitDepth ? pxBGRA16 : pxBGRA8;
        // The writer walks the panorama's rows once, in order: a few blocks
        // serve it, and the ones it has passed need not stay in memory.
        const BudgetCap writeCap(kWriteBlocks);
        // The same start column as the in-memory panorama of render().
        DiskRenderLines lines(image, int32_t(image->width), type, shift);
        // The writer's thread only encodes; the lines come converted.
        lines.readAhead();
        std::memset(record->reserved020, 0, sizeof record->reserved020);
        record->imagePixelType = type;
        record->linePixelType = type;
        record->width = int32_t(image->width);
        record->height = int32_t(image->height);
        const double dpi = images.empty() ? resolution : images[0]->metadata.dpi;
        record->xResolution = record->yResolution = int32_t(dpi * 65536);
        record->saveGetLine = _srdisk_render_get_line;
        record->saveLineContext = &lines;
        record->saveUnlockLine = nullptr;
        const tTransformType transform = renderTransform();
        LocationInformation* where = location();
        const double heading = where && where->hasDirection ? where->direction : 0.0;
        const std::string xmp = PanoramaMetadata::createXMPZentrelProperties(
            globalConfig.photoSphereXmp, transform, int(image->width), int(image->height), section, heading);
        record->xmpPacket = xmp.c_str();
        writer(4, record, out);
        record->xmpPacket = nullptr;
        record->saveGetLine = nullptr;
        record->saveLineContext = nullptr;
        // A writer that was refused its lines has written no file, whatever
        // it answers; nor is the page exported after a Cancel.
        if (lines.cancelled) {
            if (out) *out = 0;
            streamCallback = nullptr;
        }
    }
    if (streamCallback && image && !hostCancelled()) streamCallback(image, 1, shift);
    delete image;
    state->stage = kStageStitched;
    restoreStashedCopies();
    restoreCropped();
    return r == 0;
}

} // namespace kvl::singlerow
