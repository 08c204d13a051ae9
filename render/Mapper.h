// kvl::ZTRenderer::Mapper: maps points between two geometries described by
// mappingTransform records, through a 3D direction (+x right, +y down,
// +z forward; pan 0 towards +z, tilt positive downward). Built for the forward
// direction, transform() maps a pixel of the source record to the target;
// built for the inverse direction, inverseTransform() maps a pixel of the
// target back to its source pixel (the renderer's per-pixel question).
// Thread contract: a constructed mapper is only read by the mapping calls, so
// one mapper serves all worker threads at once. Nothing is allocated.
// Failure: unmappable points come back as (-1, -1, -1) with false (after a
// lens failure p.r keeps the lens function's negative value).
#pragma once

#include "core/MappedPoint.h"
#include "core/MappingTransform.h"

namespace kvl::ZTRenderer {

class Mapper {
public:
    static double maxSphericalViewDeg[4];
    static double maxCylindricalViewDeg[4];
    static const double maxSphericalViewRad[4];
    static const double maxCylindricalViewRad[4];

    mappingTransform forwardFrom;
    mappingTransform forwardTo;
    mappingTransform inverseFrom;
    mappingTransform inverseTo;
    // Kept for the callers that set it: pans at cylindrical and spherical
    // sources are always taken within half a turn of the source's centre,
    // which gives the columns of both the signed and the unsigned pan.
    bool signedPan = false;

    Mapper() = default;
    Mapper(bool inverse, const mappingTransform& from, const mappingTransform& to);
    virtual ~Mapper() = default;

    // Replace one record of a pair and prepare its derived values, so that one
    // mapper can be pointed at several images in turn.
    void setForwardSource(const mappingTransform& from);
    void setForwardTarget(const mappingTransform& to);
    void setInverseSource(const mappingTransform& from);
    void setInverseTarget(const mappingTransform& to);

    bool transform(_t2DR& p) const;
    bool inverseTransform(_t2DR& p) const;
    // Inverse-maps the columns x0, x0 + step, ... below x1 of output row y into
    // buffer[x]; with step >= 2 the skipped columns read as no source.
    void inverseTransformLine(_t2DR* buffer, int x0, int x1, int step, int y) const;

    // Prepares a record as a target.
    static void update(mappingTransform& m, bool = false, bool = false);
    // Prepares a record as a source.
    static void prepareSource(mappingTransform& m);
};

} // namespace kvl::ZTRenderer
