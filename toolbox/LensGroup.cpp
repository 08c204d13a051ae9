/*
 * Copies the lens settings between a project's options and a plain record, in either direction,
 * through one shared field list. The caller's lambda decides which side is written, and the
 * template lets either side be const, so a copy in the wrong direction does not compile. A field
 * added to the record must be listed here too, or it keeps its default when taken and is not put
 * back.
 */
#include "toolbox/LensGroup.h"

namespace {

// One list of the group's fields serves both directions, so that taking and
// putting back can never disagree.
template <class Options, class Group, class Copy>
void eachField(Options& o, Group& g, Copy copy)
{
    auto& c = o.config;
    copy(c.focalLength, g.focalLength);
    copy(c.filmWidth, g.filmWidth);
    copy(c.filmHeight, g.filmHeight);
    copy(c.verticalCentre, g.verticalCentre);
    copy(c.spherical, g.spherical);
    copy(c.verticalCentreSet, g.verticalCentreSet);
    copy(c.useExif, g.useExif);
    copy(c.useConverter, g.useConverter);
    copy(c.focalSearch, g.focalSearch);
    copy(c.focalRange, g.focalRange);
    copy(c.cameraType, g.cameraType);
    copy(c.reservedA, g.reservedA);
    copy(c.reservedB, g.reservedB);
    copy(c.converterFactor, g.converterFactor);
    copy(c.cropWidth, g.cropWidth);
    copy(c.cropHeight, g.cropHeight);
    copy(o.reservedF, g.reservedF);
    copy(o.focalLengthSetting, g.focalLengthSetting);
    copy(o.focalSearchSetting, g.focalSearchSetting);
    copy(o.falloffMode, g.falloffMode);
    copy(o.falloffParam, g.falloffParam);
    copy(o.rewarpParam, g.rewarpParam);
    copy(o.falloffModeMr, g.falloffModeMr);
    copy(o.lensMode, g.lensMode);
    copy(o.barrelDistortion, g.barrelDistortion);
    copy(o.lensModeMr, g.lensModeMr);
    copy(o.detection, g.detection);
    copy(o.autoOptimize, g.autoOptimize);
}

} // namespace

LensGroup LensGroup::of(const kvl::PanoramaOptions& o)
{
    LensGroup g;
    // The option is always the first argument and the record's field the second; here the record
    // is filled, in putBack the roles of the lambda are reversed.
    eachField(o, g, [](const auto& from, auto& to) { to = from; });
    return g;
}

void LensGroup::putBack(kvl::PanoramaOptions& o) const
{
    eachField(o, *this, [](auto& to, const auto& from) { to = from; });
}
