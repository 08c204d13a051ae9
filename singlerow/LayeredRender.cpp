// The layered export of a rendered single-row project: every photo warped
// into the frame of the rendered panorama as a layer of its own, unblended,
// so that the layers lie exactly over the panorama. One export at a time.
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/LayerExport.h"

#include "blend/Blender.h"
#include "blend/BlenderOptions.h"
#include "core/DiskStreamImgManager.h"
#include "core/PanoImage.h"
#include "core/StreamImage.h"
#include "imageio/ExportLayers.h"
#include "project/PanoramaOptions.h"
#include "singlerow/DiskBlendingSR.h"
#include "singlerow/FinalRender.h"
#include "singlerow/Overlap.h"
#include "singlerow/RenderLineSources.h"

#include <algorithm>
#include <cstring>

namespace kvl::singlerow {

using ZTRenderer::StreamImage;

namespace {
// Blocks the copy back into memory leaves to the stream images.
constexpr int kLayerExitBlocks = 14;
// Interpolation of the layers.
constexpr tInterpolationMode kLayerInterpolation = tInterpolationMode(1);

void fillNoData(StreamImage* image)
{
    for (int y = 0; y < int(image->height); ++y) {
        std::memset(image->getLine(y, false), 0xFF, size_t(image->width) * 8);
        image->unlockLine(y);
    }
}
} // namespace

int32_t PanoramaSingleRow::firstImagePixelType() const
{
    if (images.empty() || !images[0]->workImage) return 0;
    return int32_t(images[0]->workImage->pixelType);
}

uint8_t* PanoramaSingleRow::stitchedLine(int32_t y)
{
    if (!hasInMemoryResult() || y < 0 || y >= int32_t(result->height)) return nullptr;
    return result->line(y);
}

const uint8_t* PanoramaSingleRow::workingProfile(int32_t* length) const
{
    const int32_t n = workingProfileSize();
    if (length) *length = n;
    return n > 0 ? workingProfileData() : nullptr;
}

void PanoramaSingleRow::InitRenderToFiles(_SimpleImage* description, int32_t* outW, int32_t* outH, bool sixteenBit,
                                          bool invertAlpha)
{
    layerExport.reset();
    const int32_t w = result ? int32_t(result->width) : 0, h = result ? int32_t(result->height) : 0;
    if (outW) *outW = w;
    if (outH) *outH = h;
    if (w <= 0 || h <= 0 || !result->hasMemory() || !options) return;
    auto e = std::make_unique<LayerExport>();
    e->width = w;
    e->height = h;
    e->tables = exposureTables16();
    // Every working copy holds its pixels while the layers are mapped.
    for (size_t i = 0; i < images.size(); ++i) {
        PanoImage* work = images[i]->workImage;
        if (!work || work->hasMemory()) continue;
        BackupFile file = work->backup;
        if (work->reload(file, colorManagement)) e->reloadedWork.push_back(i);
    }
    _tFOVSection s = section;
    if (type == panoDocument) s = {0, double(w), 0, double(h)};
    // The frame's blender: the overlap blender's settings, filling holes with
    // transparent black.
    e->options = Overlap::blendOptions(false, 0);
    const tTransformType transform = renderTransform();
    e->blender = std::make_unique<DiskBlendingSR>(s, transform, w, h, false, e->options);
    // The result's pixels wait in a stream image while the layers use memory.
    e->resultCopy.reset(StreamImage::create(w, h, int32_t(result->pixelType)));
    const size_t rowBytes = size_t(w) * size_t(result->bytesPerPixel);
    for (int y = 0; y < h; ++y) {
        std::memcpy(e->resultCopy->getLine(y, false), result->line(y), rowBytes);
        e->resultCopy->unlockLine(y);
    }
    result->freeMemory();
    ZTRenderer::DiskStreamImgManager::updateAllowedMemoryBlocks();
    e->rewarp = std::make_unique<PanoramaRecalc>(*this);
    e->layer.reset(StreamImage::create(w, h, 8192, ZTRenderer::fillTransparentWhite));
    e->lines = std::make_unique<Render2FileProcs::LayerLines>(e->layer.get(), w, sixteenBit, invertAlpha);
    e->shift = renderShift(renderedPanOffset, w);
    layerExport = std::move(e);
    // The series export reads every layer through the shared description.
    layerExport->describe(&ExportLayers::render2f);
    if (description) {
        layerExport->describe(description);
        fillNoData(layerExport->layer.get());
    }
}

void PanoramaSingleRow::RenderToFile(int32_t k, _SimpleImage* description)
{
    LayerExport* e = layerExport.get();
    if (!e || k < 0 || k >= int32_t(images.size())) return;
    fillNoData(e->layer.get());
    InputImage* in = images[size_t(k)];
    PanoImage* source = importedPanoFlag || !in->image ? in->workImage : in->image;
    const uint16_t* table = e->tables.empty() ? nullptr : e->tables[size_t(k)].data();
    if (images.size() > 1) {
        // The layers are asked for in order: the next photos are decoded meanwhile.
        std::vector<int> next;
        for (int32_t j = k + 1; j < int32_t(images.size()); ++j)
            next.push_back(j);
        mapRewarped({{e->rewarp.get()}, {}}, {k}, next, e->layer.get(), lastRenderMapping, e->tables,
                    kLayerInterpolation);
    } else if (source) {
        std::unique_ptr<PanoImage> photo(new PanoImage(1, 1, tPixelType(source->pixelType)));
        BackupFile file = source->backup;
        if (photo->reload(file, nullptr)) {
            photo->copySingleRowState(*source);
            // Layers hold colours at pyramid scale like the panorama's levels.
            DiskBlendingSR::map2pyramidSingle(photo.get(), e->layer.get(), &lastRenderMapping, kLayerInterpolation,
                                              table, true);
        }
    }
    if (source && source != in->workImage && source->hasMemory()) source->freeMemory();
    e->applyShift();
    // Without a description of its own the caller reads the shared one.
    e->describe(description ? description : &ExportLayers::render2f);
}

void PanoramaSingleRow::ExitRenderToFiles()
{
    std::unique_ptr<LayerExport> e = std::move(layerExport);
    // The shared description named lines that are about to go.
    ExportLayers::render2f = {};
    if (!e) return;
    e->lines.reset();
    e->layer.reset();
    e->rewarp.reset();
    e->tables.clear();
    // A cap set before (by the settings) is put back afterwards, not lifted.
    const int savedCap = ZTRenderer::DiskStreamImgManager::budgetLimit();
    ZTRenderer::DiskStreamImgManager::limitBudget(savedCap > 0 ? std::min(savedCap, kLayerExitBlocks)
                                                               : kLayerExitBlocks);
    ZTRenderer::DiskStreamImgManager::trimToBudget();
    try {
        if (result && e->resultCopy)
            ZTRenderer::Blender::streamToPanoImage(e->resultCopy.get(), tPixelType(result->pixelType),
                                                   int(e->resultCopy->height), result, 0);
    } catch (...) {
        ZTRenderer::DiskStreamImgManager::limitBudget(savedCap);
        throw;
    }
    ZTRenderer::DiskStreamImgManager::limitBudget(savedCap);
    e->resultCopy.reset();
    e->blender.reset();
    // Held working copies would also make the panorama's size that of the
    // photos' row again rather than the result's.
    for (size_t i : e->reloadedWork)
        if (i < images.size() && images[i]->workImage && images[i]->workImage->hasMemory())
            images[i]->workImage->freeMemory();
}

} // namespace kvl::singlerow
