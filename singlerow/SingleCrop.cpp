/*
 * Turns a rotated rectangle into a mapping record of output size and four source corners, then has
 * the image scaler resample the picture through it. Both entry points meet in the same routine,
 * which checks the rectangle before it reports status or touches pixels. A second image goes
 * through a scaled copy of that record and the same cache file, so the two runs must follow one
 * another.
 */
#include "singlerow/SingleCrop.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/ImageScale.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <string>

namespace kvl::singlerow {

namespace {

// Rounded length of an edge, or -1 when it cannot be a crop side.
int sideLength(double dx, double dy)
{
    // Adding 0.5 makes the later cast round: 99.6 becomes 100, while 0.4 gives 0.9 and is refused.
    // The range is tested before the cast, as converting an oversized double to int is undefined.
    const double length = std::hypot(dx, dy) + 0.5;
    if (!std::isfinite(length) || length < 1.0 || length >= double(kMaxCropSide) + 1.0)
        return -1;
    return int(length);
}

// Corner coordinates may lie outside the image (those pixels get no data),
// but must fit the record's ints.
bool fitsInt(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }

} // namespace

std::wstring cropCachePath()
{
    // The name is appended without a separator, so the host's folder must end in one; without a
    // host callback the path is relative.
    std::wstring path = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"";
    return path + L"pan_crop";
}

bool cropMapping(const _tRotatedRect& rect, _tmapping& mapping)
{
    for (const auto& p : rect.p)
        if (!fitsInt(p.x) || !fitsInt(p.y))
            return false;
    // Only the two edges meeting at P0 are measured; P2 is taken to complete the rectangle.
    const int w = sideLength(rect.p[1].x - rect.p[0].x, rect.p[1].y - rect.p[0].y);
    const int h = sideLength(rect.p[3].x - rect.p[0].x, rect.p[3].y - rect.p[0].y);
    if (w < 0 || h < 0)
        return false;
    mapping.width = w;
    mapping.height = h;
    // The rectangle's corners run around its outline, the record's row by row, hence the swap of
    // the last two.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        mapping.p[i].x = int32_t(rect.p[order[i]].x);
        mapping.p[i].y = int32_t(rect.p[order[i]].y);
    }
    return true;
}

bool SingleCrop(tbaseImageData* first, tbaseImageData* second, const _tRotatedRect& rect, bool)
{
    if (!first || first->width <= 0 || first->height <= 0)
        return false;
    if (rect.p[1].x == 0 && rect.p[2].x == 0)
        return false;
    _tmapping mapping;
    if (!cropMapping(rect, mapping))
        return false;
    if (panoInterface.setStatus) {
        const std::wstring text = QCoreApplication::translate("QObject", "Zuschneiden").toStdWString();
        panoInterface.setStatus(text.c_str());
    }
    // The ratios are taken before the first image is mapped, since cropping replaces its size.
    double sx = 1.0, sy = 1.0;
    if (second) {
        sx = double(second->width) / first->width;
        sy = double(second->height) / first->height;
    }
    const std::wstring cache = cropCachePath();
    const bool mapped =
        tImageScale::mapWithCache(first, &mapping, cache.c_str(), ipBilinear, 0, 0, panoInterface.setProgress);
    if (second) {
        _tmapping scaled;
        // A thin crop keeps at least one pixel: width 3 at ratio 0.1 would otherwise round to 0.
        scaled.width = std::max(1, int(mapping.width * sx + 0.5));
        scaled.height = std::max(1, int(mapping.height * sy + 0.5));
        for (int i = 0; i < 4; ++i) {
            scaled.p[i].x = int32_t(mapping.p[i].x * sx);
            scaled.p[i].y = int32_t(mapping.p[i].y * sy);
        }
        tImageScale::mapWithCache(second, &scaled, cache.c_str(), ipBilinear, 0, 0, nullptr);
    }
    return mapped;
}

bool SingleRowCrop::cropRotated(tbaseImageData* image, tbaseImageData* second, const double corners[8])
{
    _tRotatedRect rect;
    for (int i = 0; i < 4; ++i) {
        rect.p[i].x = corners[2 * i];
        rect.p[i].y = corners[2 * i + 1];
    }
    return SingleCrop(image, second, rect);
}

SingleRowCrop& SingleRowCrop::instance()
{
    static SingleRowCrop crop;
    return crop;
}

} // namespace kvl::singlerow
