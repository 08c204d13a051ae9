// The generic multi-image render of the disk blender: passes of mutually
// non-overlapping images are projected into level 0, reduced, given seams on
// the seam level, weighted and merged into the result pyramid, which is
// collapsed at the end.
#include "blend/DiskBlending.h"

#include "blend/NearestFeatureTransform.h"
#include "blend/PanoInpaint.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"

#include <algorithm>

namespace kvl::ZTRenderer {

namespace {

// Bytes of source pixels that one pass may hold per block of the budget.
constexpr int64_t kPassBytesPerBlock = 22937600;

} // namespace

// On success the caller owns output. On every failure, be it bad input, a failed projection or
// seam, cancelling or a swap error, output stays null and the function returns false.
bool DiskBlending::render(StreamImage*& output, BlendImageSource& images, SeamSource& seams,
                          const BlendProgressFn& prog, const BlendCancelFn& cancel)
{
    output = nullptr;
    progress = prog;
    const int count = images.imageCount();
    if (count <= 0 || !options || width <= 0 || height <= 0) return false;
    const tInpaintMethod method = options->inpaintMethod;

    memoryNeeded(images.firstImageScale());
    const int64_t sourceBytes = std::max<int64_t>(1, images.firstImageBytes());
    // Replaces the option's value with what the block budget allows. With 14 blocks the allowance
    // is 321,126,400 bytes, so a first image of 100,000,000 bytes gives 3 per pass. The lower
    // bound of 1 lets an image larger than the allowance still be rendered.
    options->maxImagesPerPass = int(std::clamp<int64_t>(
        int64_t(DiskStreamImgManager::allowedBlocksInMemory) * kPassBytesPerBlock / sourceBytes, 1, INT32_MAX));
    // Both must be set before the first fillRenderPipeline, which looks only at indices inside
    // imageDone and counts pendingImages down.
    pendingImages = count;
    imageDone.assign(size_t(count), 0);
    swapFailed = false;

    deleteLevels();
    allocPyramid(resultPyramid, 0, false);
    allocPyramid(currentPyramid, 0, false);
    allocPyramid(maskPyramid, 0, true);
    if (options->optimizeSeams) allocPyramid(seamPyramid, seamLevel, false);
    const bool hasSeamLevel = seamLevel < levelCount;

    // Frees the pyramids only. The images of the current pass have to be released before it is
    // called.
    auto fail = [&] {
        deleteLevels();
        return false;
    };
    auto cancelled = [&] { return cancel && cancel() != 0; };

    // The first pass goes straight into the result pyramid: there is nothing yet to blend it with,
    // and its images do not overlap each other.
    std::vector<int> pass;
    fillRenderPipeline(pass, images, false);
    _trect written{0, 0, 0, 0};
    if (!images.projectImages(pass, *resultPyramid[0], written) || cancelled()) {
        images.releasePass(pass);
        return fail();
    }
    buildGaussLaplace(resultPyramid, written);

    // Ends because each fill takes at least one pending image.
    while (pendingImages > 0) {
        fillRenderPipeline(pass, images, false);
        if (!images.projectImages(pass, *currentPyramid[0], written) || cancelled()) {
            images.releasePass(pass);
            return fail();
        }
        buildGauss(currentPyramid, levelCount, written);
        if (hasSeamLevel) {
            _trect seamRect = written;
            // Brings the written area down to the seam level one halving at a time, using the size
            // of each level on the way.
            for (int k = 0; k < seamLevel; ++k) {
                const StreamImage* next = currentPyramid[k + 1];
                seamRect = halveRect(seamRect, next->width, next->height);
            }
            SeamSource::SeamLevels levels;
            levels.result = resultPyramid[seamLevel];
            levels.current = currentPyramid[seamLevel];
            levels.mask = maskPyramid[seamLevel];
            const bool optimize = options->optimizeSeams && !seamPyramid.empty();
            if (optimize) {
                // The seam search gets a summed-up copy, so that resultPyramid keeps its separate
                // levels for the merge. seamPyramid was allocated from seamLevel on, so its index
                // 0 matches resultPyramid[seamLevel].
                copyPyramid(seamPyramid, resultPyramid);
                sumUpPyramid(seamPyramid, false, inpaintNone, false);
                levels.result = seamPyramid[0];
                if (seamPyramid.size() > 1) levels.resultCoarse = seamPyramid[1];
                if (seamLevel + 1 < currentPyramid.size()) levels.currentCoarse = currentPyramid[seamLevel + 1];
            }
            if (!seams.computeSeam(levels, seamRect, wrap360, optimize)) {
                images.releasePass(pass);
                return fail();
            }
            // Needs the mask that computeSeam has just filled at the seam level, and has to be
            // finished before the merge below.
            buildAlphaPyramid(maskPyramid, seamRect, seamLevel);
        }
        buildLaplaceNMerge(written, true);
        if (cancelled()) {
            images.releasePass(pass);
            return fail();
        }
    }
    // fillRenderPipeline releases a pass only when it is called for the next one, so the last pass
    // is released here.
    images.releasePass(pass);

    sumUpPyramid(resultPyramid, true, method, true);
    // Taken out of the pyramid first, so that deleteLevels does not destroy the result along with
    // the other levels.
    StreamImage* result = resultPyramid.take(0);
    checkSwapErrors();
    deleteLevels();
    if (swapFailed || result->ioError) {
        swapFailed = true;
        delete result;
        return false;
    }
    // Either the fill colour is applied to the result or its alpha is set valid, never both.
    if (method == inpaintFillColor) {
        pixel16 colour;
        std::copy(options->fillColor, options->fillColor + 4, colour.c);
        PanoInpaint::fillColorRGBA16(result, colour);
    } else {
        setAlphaValid(result);
    }
    output = result;
    return true;
}

// Builds the masks of the two images first, then lets the transform turn them into the seam in
// levels.mask. A swap error in either step is reported as false, which makes render give up.
bool NearestFeatureSeams::computeSeam(const SeamLevels& levels, _trect& rect, bool wrap360, bool optimize)
{
    NFT nft;
    nft.width = levels.mask->width;
    nft.height = levels.mask->height;
    nft.optimizeSeams = optimize;
    nft.wrap360 = wrap360;
    nft.createImageMasks(levels.result, levels.current, levels.mask, rect);
    // Only the optimized seam is given image content; otherwise the transform has nothing but the
    // mask and the area to work from.
    if (optimize)
        nft.nearestFeatureTransform(levels.mask, &rect, wrap360, levels.result, levels.current, levels.resultCoarse,
                                    levels.currentCoarse, 0);
    else
        nft.nearestFeatureTransform(levels.mask, &rect, wrap360, nullptr, nullptr, nullptr, nullptr, 0);
    return !nft.swapFailed;
}

} // namespace kvl::ZTRenderer
