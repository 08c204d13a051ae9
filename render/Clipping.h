// kvl::ZTRenderer::Clipping: which output pixels one source image can cover.
// The tiled projection asks it once per image before rendering: the image's
// outline is mapped forward into the output and the rectangles that enclose
// the result, clipped to the output area, are appended to a list. Flat and
// direction outputs take the box of the mapped outline; perspective outputs
// clip triangles of the image against the view frustum in direction space
// first; every other output works in pan and tilt, minding the 360-degree
// seam and the poles. The rectangles are conservative: they may hold pixels
// the image does not reach, never miss one it does.
// Thread contract: a local object per image on one thread. Failure: none is
// reported; an image that cannot reach the area gets no rectangle.
#pragma once

#include "core/MappedPoint.h"
#include "core/MappingTransform.h"
#include "core/Rect.h"
#include "render/Mapper.h"

#include <vector>

namespace kvl {

class LineDrawer;

// A triangle of the perspective method: per vertex a viewing direction, its
// output pixel and whether the forward mapping accepted it.
struct _tTriangle {
    struct Vertex {
        _t2DR direction; // X, Y, Z of the direction in x, y, r
        _t2DR projected; // output pixel
        bool visible = false;
    };
    Vertex v[3];
};

namespace ZTRenderer {

// a x + b y + c z + d >= 0 on the kept side; the value is the distance.
struct Plane {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;

    double distance(const _t2DR& p) const { return a * p.x + b * p.y + c * p.r + d; }
};

class Clipping {
public:
    // Frustum planes of a perspective target (near, left, right, top,
    // bottom); empty for every other target.
    std::vector<Plane> planes;
    // Forward mapper from the image to the output. boundingBox changes the
    // types and the source lens of its records for the length of a call.
    Mapper mapper;
    bool wholeArea = false;

    Clipping(const mappingTransform& source, const mappingTransform& target, bool wholeArea);

    // Appends up to two rectangles (one for flat and perspective outputs)
    // within area to rects. The outline (image pixels) is overwritten with
    // what the method made of it, except with wholeArea. The drawer is unused.
    void boundingBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects,
                     LineDrawer* drawer = nullptr);
    // Appends the grown, clamped box of the path's points when it meets area.
    bool boundingBoxOfPath(const std::vector<_t2DR>& path, const _trect& area, std::vector<_trect>& rects);
    // Clips a triangle against the planes, projects the pieces and appends
    // every piece that may touch area.
    void culling(_tTriangle triangle, std::vector<_tTriangle>& out, const _trect& area);

private:
    void flatBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects);
    void planarBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects);
    void angleBox(std::vector<_t2DR>& outline, const _trect& area, std::vector<_trect>& rects);
    void project(_tTriangle::Vertex& v) const;
};

} // namespace ZTRenderer
} // namespace kvl
