// kvl::ZTRenderer::Projection: renders source images into an output of a
// given size by inverse mapping. Each image gets an inverse Mapper and the
// output rectangles it can cover (Clipping); map() cuts an output area into
// stripes of tileHeight rows and columns of tileWidth, queues the pieces of
// every image per column as one tile group, and runs batches of groups on
// the worker pool. Every row of a piece is inverse-mapped into a per-worker
// coordinate buffer and handed to the render's line writers (ILineWriters).
// The approximate mode maps one pixel in step x step exactly and
// interpolates the rest (previews). ProjectionWrap360 is the form for
// 360-degree sources, whose interpolation must not run across the seam.
// Thread contract: update, map and cleanUp run on one thread; only the tile
// bodies run on the workers, each with its own buffer, writing disjoint
// columns. Failure: none is reported; what cannot be reached is not drawn.
#pragma once

#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/Matrix4x4.h"
#include "core/ProgressInfo.h"
#include "core/Rect.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "render/Mapper.h"

#include <memory>
#include <vector>

namespace kvl::ZTRenderer {

// The line writers of one render, as the tiled projection drives them: the
// render path of the line-writing pipeline offers this.
class ILineWriters {
public:
    virtual ~ILineWriters() = default;
    // Writes columns [x0, x1) of output row y from source `image`; coords is
    // indexed by absolute column and holds source positions (x <= -1: none).
    // Called on worker threads, never twice at once for the same pixels.
    virtual void writeLine(int image, int y, int x0, int x1, _t2DR* coords) = 0;
    // Every row of the stripe whose first row is top has been written.
    virtual void stripeFinished(int top) = 0;
};

// The geometry of one render source: its input image and which of the
// image's objects is rendered. Render sources (RenderImage) carry it;
// sourceGeometries takes it from a list of them.
struct SourceGeometry {
    InputImage* image = nullptr;
    tInputSize size = inputFull;
};

// The geometry of a list of render sources (anything with inputImage and
// inputSize fields).
template <class Sources>
std::vector<SourceGeometry> sourceGeometries(const Sources& sources)
{
    std::vector<SourceGeometry> out;
    out.reserve(sources.size());
    for (const auto& s : sources)
        out.push_back({s.inputImage, s.inputSize});
    return out;
}

// One piece of one image in one column of one stripe; right and bottom
// exclusive.
struct _ProjectionMapTile {
    int left = 0, top = 0, right = 0, bottom = 0;
    int image = 0;
    int stripe = 0;
};

class Projection {
public:
    // Tiles of 129 x 65 and a step of 8 serve every render of the system.
    static constexpr int kTileWidth = 129;
    static constexpr int kTileHeight = 65;
    static constexpr int kStep = 8;
    // At most this many tile groups are queued before a batch runs.
    static constexpr int kMaxBatch = 8096;
    // Outline samples per image edge for the clipping.
    static constexpr int kOutlineSamplesPerEdge = 32;

    Projection(bool approximate = false, int tileWidth = kTileWidth, int tileHeight = kTileHeight,
               int step = kStep);
    virtual ~Projection();
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    // Switches the approximate mode; the line buffers are made again.
    void setApproximate(bool approximate);
    bool isApproximate() const { return approximate; }

    // Prepares one inverse mapper and the output rectangles per source for
    // an output of width x height. forwardTarget and inverseTarget describe
    // the output; rotation goes in front of every image's forward matrix
    // (the clipping frame of a perspective output). signedPan: pans at
    // panoramic sources in (-pi, pi].
    void update(const std::vector<SourceGeometry>& images, int width, int height,
                const mappingTransform& forwardTarget, const mappingTransform& inverseTarget,
                const tmatrix4x4& rotation, bool unused, bool signedPan);
    // The same from caller-made outlines and records; clipFlag gives every
    // image the whole output.
    void update(unsigned count, std::vector<std::vector<_t2DR>>& outlines,
                const std::vector<mappingTransform>& forwardMappings,
                const std::vector<mappingTransform>& inverseMappings, int width, int height,
                const mappingTransform& forwardTarget, const mappingTransform& inverseTarget, bool clipFlag,
                bool signedPan);

    // Renders area of the output through lines. lastImage is drawn last
    // within each stripe (-1: none); reverse reverses the drawing order. With
    // covered, the bounding box of all images within area is stored there
    // first and area is clipped to it. progressFn receives (done, total).
    void map(_trect& area, ILineWriters* lines, int lastImage, bool reverse, _trect* covered,
             const ProgressFn& progressFn, const _tprogress_info* progressInfo);
    // The union of all image rectangles within area, or (-1, -1, -1, -1).
    void getBoundingBox(const _trect& area, _trect* out) const;
    // Back to the unprepared state; frees the line buffers.
    void cleanUp();

    // Read by the renderers and the tests.
    int outWidth = -1;
    int outHeight = -1;
    int batchCapacity = 0;
    int imageCount = 0;
    std::vector<int> drawOrder;
    std::vector<Mapper> mappers;
    std::vector<std::vector<_trect>> imageRects;

protected:
    // The approximate body of one tile group; ProjectionWrap360 keeps its
    // interpolation from running across a 360-degree source's seam.
    virtual void mapTileApprox(const std::vector<_ProjectionMapTile>& group);
    void approximateGroup(const std::vector<_ProjectionMapTile>& group, bool wrapSeam);

    int tileWidth;
    int tileHeight;
    int step;
    bool approximate;

private:
    void updateStructures(unsigned count, int width, int height);
    void makeLineBuffers();
    void freeLineBuffers();
    void mapStripe(const _trect& stripe, int stripeIndex);
    void renderTiles();
    void mapTileExact(const std::vector<_ProjectionMapTile>& group);
    _t2DR* slotBuffer() const;

    void mapLineApprox(const _ProjectionMapTile& piece, int y, _t2DR* row, bool wrapSeam) const;
    void interpolateLine(const Mapper& m, _t2DR* row, int x, int n, int right, int y, bool wrapSeam) const;
    void interpolateColumn(const Mapper& m, _t2DR* ring, int x, int yA, int n, int bottom, bool wrapSeam) const;
    _t2DR& ringAt(_t2DR* ring, int x, int y) const { return ring[size_t(y % (step + 1)) * outWidth + x]; }

    std::vector<std::unique_ptr<_t2DR[]>> lineBuffers; // one per pool slot
    std::vector<std::vector<_ProjectionMapTile>> tileGroups;
    int batchCount = 0;
    int totalTiles = 0;
    int tilesDone = 0;
    // Progress values of the running batch; per object, so that two renders
    // on different threads do not share them.
    int p_start = 0;
    int p_end = 1;
    ILineWriters* lines = nullptr;
    ProgressFn progressFn;
    const _tprogress_info* progressInfo = nullptr;
};

// The tiled projection for 360-degree sources: where the two ends of an
// interpolated run map more than half the source width apart, the run
// crosses the source's seam and is mapped exactly instead.
class ProjectionWrap360 : public Projection {
public:
    using Projection::Projection;

protected:
    void mapTileApprox(const std::vector<_ProjectionMapTile>& group) override;
};

} // namespace kvl::ZTRenderer
