// kvl::singlerow::OverlapList: the overlaps of a single-row project in row
// order (overlap k between images k and k + 1), as the edit-mode snapshot
// and the editors reach them. It owns the overlaps; reloading warped pixels
// from the backups and redoing the whole warp-and-blend stage belong to the
// document, which it reaches through WarpedPixels. The operations reach the
// overlaps through overlapCount and overlapAt only, so a list that views
// overlaps owned elsewhere overrides those two. GUI thread only.
#pragma once

#include "project/OverlapAccess.h"
#include "singlerow/Overlap.h"

#include <memory>
#include <vector>

namespace kvl {

class PanoImage;

namespace singlerow {

// The document side: the warped backups of the working copies and the
// warp-and-blend stage.
class WarpedPixels {
public:
    virtual ~WarpedPixels() = default;
    // Put back the columns an overlap warp changed: the right or the left
    // part of a working copy, from its warped backup.
    virtual void reloadWarpedRightHalf(PanoImage* image, bool flag) = 0;
    virtual void reloadWarpedLeftHalf(PanoImage* image, bool flag) = 0;
    // Rolls back to before warp-and-blend and, with rewarp, does it again.
    virtual void restoreBlended(bool rewarp) = 0;
};

class OverlapList : public OverlapListAccess {
public:
    explicit OverlapList(WarpedPixels& pixels) : pixels_(pixels) {}

    std::vector<std::unique_ptr<Overlap>> overlaps;

    int overlapCount() const override { return int(overlaps.size()); }
    Overlap* overlapAt(int k) override;
    void restoreBlended(bool rewarp) override { pixels_.restoreBlended(rewarp); }
    // Blend editing of overlap k: the others give up their strips, k's two
    // warped halves come back, its strips are warped again into its blend
    // buffers and blended with its current zone.
    void restoreBlendedOverlap(int k) override;
    void reloadWarpedRightHalf(PanoImage* image, bool flag) override { pixels_.reloadWarpedRightHalf(image, flag); }
    void reloadWarpedLeftHalf(PanoImage* image, bool flag) override { pixels_.reloadWarpedLeftHalf(image, flag); }

    // Tile editing of overlap k, when its right photo is blended: the others
    // leave tile editing, k's two warped halves come back from the
    // checkpoints and k enters manual fine-tuning (tiles searched when it
    // has none).
    void restoreLAligned(int k);

    // Leaving blend editing: no overlap keeps strips.
    void deleteBlendBuffers();

private:
    WarpedPixels& pixels_;
};

} // namespace singlerow
} // namespace kvl
