// A panorama or view section as a target record of the point mapper, built
// directly from radians (the render tests' outputs).
#pragma once

#include "core/MappingTransform.h"

namespace testsupport {

inline kvl::ZTRenderer::mappingTransform panoramaRecord(kvl::tTransformType type, double w, double h, double panMin,
                                                        double panMax, double tiltMin, double tiltMax)
{
    kvl::ZTRenderer::mappingTransform m;
    m.width = w;
    m.height = h;
    m.type = type;
    m.panMin = panMin;
    m.panMax = panMax;
    m.tiltMin = tiltMin;
    m.tiltMax = tiltMax;
    m.setLimits(type == kvl::kTransformCylindrical ? kvl::ZTRenderer::kCylindricalViewRad
                                                   : kvl::ZTRenderer::kSphericalViewRad);
    m.setCommonDerived();
    return m;
}

} // namespace testsupport
