#include "singlerow/OverlapPasses.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "singlerow/Overlap.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kvl {
namespace singlerow {

namespace {

// Stage counter values the passes set when they start.
constexpr int32_t kStageDetailsAligned = 8;
constexpr int32_t kStageBlended = 9;
// The step the whole-strip tile search starts with.
constexpr int kSearchStep = 16;

void showStatus(const char* text)
{
    if (!panoInterface.setStatus)
        return;
    const std::wstring status = QCoreApplication::translate("PanoramaSingleRow", text).toStdWString();
    panoInterface.setStatus(status.c_str());
}

int fullWarpedWidth(const PanoImage* image)
{
    return image->width + image->srState.cropLeft + image->srState.cropRight;
}

} // namespace

bool decodeTileBlock(const QByteArray& block, std::vector<_tileoffset>& tiles)
{
    tiles.clear();
    int32_t count = 0;
    if (size_t(block.size()) < sizeof count)
        return false;
    std::memcpy(&count, block.constData(), sizeof count);
    if (count < 0 || count > kMaxStoredTiles ||
        size_t(block.size()) - sizeof count < size_t(count) * sizeof(_tileoffset))
        return false;
    tiles.resize(size_t(count));
    if (count > 0)
        std::memcpy(tiles.data(), block.constData() + sizeof count, size_t(count) * sizeof(_tileoffset));
    return true;
}

QByteArray encodeTileBlock(const std::vector<_tileoffset>& tiles)
{
    const int32_t count = int32_t(tiles.size());
    QByteArray block(int(sizeof count + tiles.size() * sizeof(_tileoffset)), '\0');
    std::memcpy(block.data(), &count, sizeof count);
    if (count > 0)
        std::memcpy(block.data() + sizeof count, tiles.data(), tiles.size() * sizeof(_tileoffset));
    return block;
}

bool tilesFitOverlap(const std::vector<_tileoffset>& tiles, int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return false;
    const int64_t area = int64_t(width) * height;
    const int64_t reach = kMaxTileOffsetFactor * std::max<int64_t>(std::max(width, height), 1);
    // Neighbours set apart (a closed row that does not come round) leave an
    // overlap without area, and its search leaves empty tiles on its edge.
    const bool gap = area == 0;
    int64_t covered = 0;
    for (const _tileoffset& t : tiles) {
        const _trect& r = t.rect;
        if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom || r.right > width || r.bottom > height)
            return false;
        if (!gap && (r.left == r.right || r.top == r.bottom))
            return false;
        if (std::abs(int64_t(t.offset.x)) > reach || std::abs(int64_t(t.offset.y)) > reach)
            return false;
        covered += int64_t(r.right - r.left) * (r.bottom - r.top);
        if (covered > area)
            return false;
    }
    return true;
}

void MaxOverlapCheck(PanoImage* left, PanoImage* right)
{
    if (!left || !right || !right->srState.checkPending)
        return;
    right->srState.checkPending = false;
    const int overlap = right->srState.overlapX;
    const int half = std::min(fullWarpedWidth(left), fullWarpedWidth(right)) / 2;
    int g = overlap - half;
    if (g <= 0)
        return;
    // An overlap wider than the smaller photo itself is a poor alignment:
    // cut back a third of it instead of the whole surplus.
    if (overlap < 2 * g)
        g = overlap / 3;
    const int gl = g < left->width ? g : left->width - 1;
    const int gr = g < right->width ? g : right->width - 1;
    left->crop_right(gl);
    right->crop_left(gr);
    right->srState.overlapX = overlap - gl - gr;
}

OverlapRange editableOverlaps(int narrower)
{
    // Small minimum shares stay usable on large photos.
    constexpr int kMinimumCap = 16;
    const int below = std::min(narrower * globalConfig.minOverlap / 100, kMinimumCap);
    // A wider overlap than half would reach into the strip the photo shares
    // with its other neighbour; the blend, done pair by pair, would then
    // depend on the order the pairs are taken in, and a saved project would
    // not replay the window's panorama.
    const int highest = std::min(narrower * globalConfig.maxOverlap / 100, narrower / 2);
    return {below + 1, std::max(highest, below + 1)};
}

void details_prog(int done, int total)
{
    if (panoInterface.setProgress)
        panoInterface.setProgress(done, 2 * total);
}

OverlapPasses::OverlapPasses(const std::vector<PanoImage*>& images, const std::vector<Overlap*>& overlaps,
                             Settings settings, int32_t* stage)
    : images(images), overlaps(overlaps), settings(settings), stage(stage)
{
}

OverlapPasses::~OverlapPasses() = default;

void OverlapPasses::setStage(int32_t value)
{
    if (stage)
        *stage = value;
}

void OverlapPasses::MaxOverlapCheck(int index)
{
    if (index < 0 || size_t(index) + 1 >= images.size())
        return;
    singlerow::MaxOverlapCheck(images[size_t(index)], images[size_t(index) + 1]);
}

bool OverlapPasses::AlignDetailsAll(const std::vector<QByteArray>* storedTiles,
                                    const std::vector<StoredBlendBand>* storedBands)
{
    setStage(kStageDetailsAligned);
    if (images.size() < 2)
        return false;
    showStatus("Details anpassen...");
    tilesA = storedTiles;
    tilesB = storedBands;
    success = true;
    damaged = false;
    ComputeParallel::forBlocks(int(images.size()) - 1, 0, [this](int index, void*) { align_details_loop(index); },
                               nullptr, details_prog);
    tilesA = nullptr;
    tilesB = nullptr;
    return success;
}

void OverlapPasses::align_details_loop(int index)
{
    if (!success)
        return;
    const size_t i = size_t(index);
    std::vector<_tileoffset> stored;
    const bool haveBlock = tilesA && i < tilesA->size() && !(*tilesA)[i].isEmpty();
    const bool haveBand = tilesB && i < tilesB->size();
    if (settings.noDetails || i + 1 >= images.size() || images[i + 1]->srState.overlapX == 0)
        return;
    Overlap* overlap = i < overlaps.size() ? overlaps[i] : nullptr;
    if (!overlap) {
        success = false;
        return;
    }
    PanoImage* right = images[i + 1];
    // A stored block that does not decode, or whose tiles lie outside the
    // overlap the row was rebuilt with, is a damaged file: the rebuild fails
    // rather than warp through rectangles it cannot hold.
    if (haveBlock && !(decodeTileBlock((*tilesA)[i], stored) &&
                       tilesFitOverlap(stored, overlap->width, overlap->height))) {
        damaged = true;
        success = false;
        return;
    }
    if (haveBlock) {
        overlap->tiles = std::move(stored);
        overlap->progressTotal = int32_t(overlap->tiles.size());
        overlap->progressCount = 0;
        right->srState.blended = false;
        if (haveBand)
            overlap->setBlendZone((*tilesB)[i].first, (*tilesB)[i].last);
        return;
    }
    if (!overlap->tiles.empty())
        return;
    try {
        overlap->progressTotal = overlap->leafEstimate();
        overlap->progressCount = 0;
        overlap->finetune_rek(_trect{0, 0, overlap->width, overlap->height}, tpoint{0, 0}, kSearchStep, 0, false);
    } catch (...) {
        // Out of memory in one overlap's search: it keeps the tiles it found
        // and the others go on.
    }
    right->srState.blended = false;
}

Overlap* OverlapPasses::toWarp(int index) const
{
    Overlap* overlap = overlaps[size_t(index)];
    if (!overlap)
        return nullptr;
    overlap->adaptive = settings.blendOverlaps;
    return overlap->right->srState.blended ? nullptr : overlap;
}

void OverlapPasses::warp_right_loop(int index)
{
    Overlap* overlap = toWarp(index);
    if (!overlap)
        return;
    std::unique_ptr<PanoImage> strip = overlap->warpRightStrip();
    if (strip && stripsMeet(index))
        rightStrips[size_t(index)] = std::move(strip);
}

void OverlapPasses::warp_loop(int index)
{
    Overlap* overlap = toWarp(index);
    if (!overlap)
        return;
    const bool kept = size_t(index) < rightStrips.size();
    overlap->warpLeftStrip(kept ? rightStrips[size_t(index)].get() : nullptr);
    if (kept)
        rightStrips[size_t(index)].reset();
}

bool OverlapPasses::stripsMeet(int index) const
{
    const Overlap* overlap = overlaps[size_t(index)];
    const Overlap* next = size_t(index) + 1 < overlaps.size() ? overlaps[size_t(index) + 1] : nullptr;
    return overlap && next && next->left == overlap->right && !next->right->srState.blended &&
           overlap->width > next->leftX0();
}

bool OverlapPasses::WarpNBlendAll()
{
    setStage(kStageBlended);
    if (images.size() < 2)
        return false;
    showStatus("Überblenden...");
    const int n = int(overlaps.size());
    // A photo between two overlaps is warped by both: its left strip by the
    // overlap with its left neighbour, its right strip by the next one, and
    // each reads a few columns beyond its own strip. Warped one overlap
    // after the other, the next overlap sees what the previous one wrote;
    // warped at once, neighbours would read and write the same columns of
    // a narrow photo in any order. So every overlap first warps its right
    // photo's strip (each photo is touched by one overlap), then every
    // overlap warps its left photo's strip and measures the histograms:
    // on any number of workers the pixels one overlap after the other give.
    // A right strip is kept for the histograms only where the next overlap
    // writes into its columns; elsewhere it is read back from the photo.
    rightStrips.clear();
    rightStrips.resize(size_t(n));
    // A worker holds a strip or two (the displacements are made a row at a
    // time), so the warp takes every worker.
    ComputeParallel::forBlocks(n, idealThreadCount(), [this](int index, void*) { warp_right_loop(index); }, nullptr,
                               [n](int done, int) { details_prog(done / 2, n); });
    ComputeParallel::forBlocks(n, idealThreadCount(), [this](int index, void*) { warp_loop(index); }, nullptr,
                               [n](int done, int) { details_prog((n + done) / 2, n); });
    rightStrips.clear();
    // Overlap k blends into photos k and k + 1 only, inside its strip. So
    // the even overlaps can blend at once, then the odd ones, and give the
    // pixels one overlap after the other gives, as long as the two strips
    // on each photo do not share columns; on a photo so narrow that they
    // do, the overlaps blend one after the other.
    bool apart = true;
    for (int k = 0; k + 1 < n; ++k) {
        const Overlap* a = overlaps[size_t(k)];
        const Overlap* b = overlaps[size_t(k) + 1];
        if (a && b && a->right == b->left && a->width > b->leftX0())
            apart = false;
    }
    auto blend = [this](int k) {
        Overlap* overlap = overlaps[size_t(k)];
        // After a cancel the overlaps not yet begun are left: the stitch
        // ends as soon as the ones under way are done.
        if (!overlap || hostCancelled())
            return;
        overlap->adaptive = settings.blendOverlaps;
        if (!overlap->right->srState.blended) {
            overlap->multiband_overlap_blend();
            overlap->right->srState.blended = true;
        }
    };
    bool result = true;
    if (apart) {
        for (int parity = 0; parity < 2 && result; ++parity) {
            const int count = (n - parity + 1) / 2;
            ComputeParallel::forBlocks(count, idealThreadCount(), [&](int i, void*) { blend(2 * i + parity); },
                                       nullptr, [n, parity](int done, int) {
                                           if (panoInterface.setProgress)
                                               panoInterface.setProgress(n - 1 + (parity ? (n + 1) / 2 : 0) + done, 2 * n - 1);
                                       });
            result = !hostCancelled();
        }
    } else {
        // One overlap after the other, each still on a worker: the caller
        // keeps reporting, and so answering, while one blends.
        for (int i = 1; i <= n; ++i) {
            ComputeParallel::forBlocks(1, 1, [&](int, void*) { blend(i - 1); }, nullptr, [n, i](int, int) {
                if (panoInterface.setProgress)
                    panoInterface.setProgress(n + i - 1, 2 * n - 1);
            });
            if (hostCancelled()) {
                result = false;
                break;
            }
        }
    }
    if (panoInterface.clear)
        panoInterface.clear();
    return result;
}

} // namespace singlerow
} // namespace kvl
