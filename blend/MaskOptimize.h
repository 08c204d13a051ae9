// kvl::ZTRenderer::MaskOptimize moves a nearest-feature seam onto a cheaper
// course: it traces the borders of the keep-the-result area of the seam mask
// as closed pixel contours, cuts them into movable pieces (the stretches
// inside the overlap), builds a cost image from how much the two images'
// fine detail disagrees, re-routes every piece through the path finder,
// splices the new courses in and redraws the mask by filling the contours.
// One object serves one seam, created by the nearest-feature transform and
// run once on its thread (only the path search uses the pool). Nothing is
// reported: a piece without a new course keeps its old one.
#pragma once

#include "blend/NearestFeatureTransform.h"
#include "blend/SeamContour.h"
#include "core/Rect.h"
#include "core/StreamImage.h"

#include <memory>
#include <vector>

namespace kvl::ZTRenderer {

class MaskOptimize {
public:
    // flags is a copy of the coverage flags (0x40 result, 0x80 new image,
    // 0xC0 overlap), owned from here on and deleted once the cost image is
    // built.
    MaskOptimize(bool wrap360, StreamImage* mask, SeamProgress progress, StreamImage* flags);

    // Rewrites mask inside and around rect. The four level images hold four
    // signed 16-bit words per pixel (B, G, R, inverted alpha): the result
    // and the new image at the seam level and at the coarser optimisation
    // level. The two depth images (floats, the mask's size) become the
    // search's cost maps.
    void run(_trect& rect, StreamImage* resultSeam, StreamImage* imageSeam, StreamImage* resultCoarse,
             StreamImage* imageCoarse, int singleRowOverlap, StreamImage* resultDepth, StreamImage* imageDepth);

    // The contour segments of a piece's new course: from the fixed point
    // before the piece through the course back to the fixed point after it
    // (a whole contour closes on itself).
    static void moveablePath2Contour(const MoveablePath& path, Contour& out);

    // Steps of run, exposed for tests.
    void traceContours(StreamImage* bordered, const _trect& rect);
    void findMoveablePaths();
    std::unique_ptr<StreamImage> buildCostImage(StreamImage* resultSeam, StreamImage* imageSeam,
                                                StreamImage* resultCoarse, StreamImage* imageCoarse);
    void spliceContours();
    void redrawMask();

    bool wrap360;
    std::vector<Contour> contours;
    std::vector<MoveablePath> paths;
    StreamImage* mask;
    SeamProgress progress;
    std::unique_ptr<StreamImage> flags;
    // A swap file of one of run's scratch images (the flags among them)
    // failed: the seam it wrote may be wrong.
    bool swapFailed = false;

private:
    void tick() const
    {
        if (progress)
            progress(-1, -1);
    }
};

} // namespace kvl::ZTRenderer
