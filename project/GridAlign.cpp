/*
 * Turns a shooting pattern of rows and columns into starting yaw, pitch, roll and field of view
 * for the photos, and can turn the whole image list so that the pattern's middle faces a chosen
 * heading. Image numbers, cells and poses all go through a Layout computed afresh from the
 * settings and the current image count, so nothing about the pattern is cached. Rows count from
 * the top and columns from the left, whichever corner the shooting began in.
 */
#include "project/GridAlign.h"

#include "core/Config.h"
#include "core/VirtualCamera.h"
#include "project/InputImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNoStepLimit = -1.0;

// Compared with 0 rather than 1, because % yields -1 for a negative odd line, which getImageIdx
// can get from a row outside the pattern.
bool isOdd(int64_t v)
{
    return v % 2 != 0;
}

// Corners 1 and 3 are at the bottom, 2 and 3 at the right; 0 and unknown values therefore count as
// top left.
bool fromBottom(int32_t corner)
{
    return corner == 1 || corner == 3;
}

bool fromRight(int32_t corner)
{
    return corner == 2 || corner == 3;
}

} // namespace

// The pattern as it falls on a list of images. Every product of rows and
// columns is taken in 64 bits: both come from files and the panel, and their
// product must neither wrap nor reach past the images that are there.
struct GridAlign::Layout {
    bool byRows = true;
    int64_t rows = 1, columns = 1;
    int64_t start = 0;
    int64_t onPattern = 0; // photos from the start image on (m)
    int64_t cells = 1;
    int64_t rowsUsed = 0, colsUsed = 0;
    int64_t end = 0; // one past the last photo of the pattern in the list

    int64_t width() const { return byRows ? std::min(onPattern, columns) : colsUsed; }
    int64_t height() const { return byRows ? rowsUsed : std::min(onPattern, rows); }
};

GridAlign::Layout GridAlign::layout(int32_t imageCount) const
{
    Layout l;
    l.byRows = order == 0;
    // A block below 1 is refused by the reader; settings made elsewhere get
    // the smallest pattern rather than a division by zero.
    l.rows = std::max<int64_t>(rows, 1);
    l.columns = std::max<int64_t>(columns, 1);
    l.start = std::max<int64_t>(startImage, 0);
    l.onPattern = int64_t(imageCount) - l.start;
    l.cells = l.rows * l.columns;
    // Rounded up, so that a line just begun counts as used: 10 photos on 3 rows of 4 columns give
    // rowsUsed (4 + 9) / 4 = 3. The clamp at 0 covers a start image past the end of the list.
    const int64_t g = std::max<int64_t>(std::min(l.cells, l.onPattern), 0);
    l.rowsUsed = (l.columns + g - 1) / l.columns;
    l.colsUsed = (l.rows + g - 1) / l.rows;
    l.end = std::min(l.start + l.cells, int64_t(imageCount));
    return l;
}

GridAlign::GridAlign()
{
    reset();
}

GridAlign::~GridAlign() = default;

void GridAlign::reset()
{
    // Assigns only the base part, so the attached lists and the bounds survive. It also overwrites
    // metaData, which is why the configured value is set afterwards.
    static_cast<GridBlock&>(*this) = GridBlock{};
    metaData = globalConfig.useOrientationMetadata;
}

void GridAlign::setMetaDataEnabled(bool enabled, PanoramaMultiRow*)
{
    metaData = enabled;
}

void MetadataOrGridAlign::setMetaDataEnabled(bool enabled, PanoramaMultiRow*)
{
    metaData = enabled;
}

void GridAlign::getGridPosition(int32_t index, int32_t imageCount, int32_t& row, int32_t& column) const
{
    row = column = -1;
    const Layout l = layout(imageCount);
    if (!enabled || index < l.start || index >= l.end)
        return;
    const int64_t k = index - l.start;
    int64_t r, c;
    if (l.byRows) {
        const int64_t line = k / l.columns;
        // A single unfinished row is only as long as its photos: 3 photos on 4 columns are
        // mirrored within columns 0 to 2.
        const int64_t length = std::min(l.onPattern, l.columns);
        r = fromBottom(startCorner) ? l.rowsUsed - 1 - line : line;
        c = k % l.columns;
        if (direction == 1 && isOdd(line))
            c = length - 1 - c;
        if (fromRight(startCorner))
            c = length - 1 - c;
    } else {
        const int64_t line = k / l.rows;
        const int64_t length = std::min(l.onPattern, l.rows);
        c = line;
        r = k % l.rows;
        if (direction == 1 && isOdd(line))
            r = length - 1 - r;
        if (fromBottom(startCorner))
            r = length - 1 - r;
        if (fromRight(startCorner))
            c = l.colsUsed - 1 - c;
    }
    // Both lie within rows and columns, so they fit.
    row = int32_t(r);
    column = int32_t(c);
}

void GridAlign::getImageIdx(int32_t& index, int32_t imageCount, int32_t row, int32_t column) const
{
    const Layout l = layout(imageCount);
    int64_t i;
    if (l.byRows) {
        const int64_t rr = fromBottom(startCorner) ? l.rowsUsed - 1 - row : row;
        int64_t c = fromRight(startCorner) ? l.columns - 1 - column : column;
        if (direction == 1 && isOdd(rr))
            c = l.columns - 1 - c;
        // Whole lines before this one plus the place within it: row 1, column 2 of a zigzag with 4
        // columns from the top left has c = 1 and gives the start image plus 5.
        i = l.start + rr * std::min(l.onPattern, l.columns) + c;
    } else {
        const int64_t cc = fromRight(startCorner) ? l.colsUsed - 1 - column : column;
        int64_t r = fromBottom(startCorner) ? l.rows - 1 - row : row;
        if (direction == 1 && isOdd(cc))
            r = l.rows - 1 - r;
        i = l.start + cc * std::min(l.onPattern, l.rows) + r;
    }
    index = i >= l.start && i < imageCount ? int32_t(i) : -1;
}

void GridAlign::updateGridImages(InputImages& images, double hfov, double vfov)
{
    const std::size_t values = 3 * images.size();
    // lowest() and not min(), which for double is the smallest positive number.
    lowerBounds.assign(values, std::numeric_limits<double>::lowest());
    upperBounds.assign(values, std::numeric_limits<double>::max());
    stepLimits.assign(values, kNoStepLimit);
    if (!enabled)
        return;

    const int32_t n = int32_t(std::min<std::size_t>(images.size(), std::numeric_limits<int32_t>::max()));
    const Layout l = layout(n);
    // A start image at or past the end leaves no photo on the pattern (and
    // no columns to stretch over 360 degrees).
    if (l.onPattern <= 0)
        return;
    const double w = double(l.width());
    const double h = double(l.height());
    const double hstep = horizontalMode == gdStretch360 ? 360.0 / w
                         : horizontalMode == gdOverlap  ? hfov - hfov * horizontalOverlap / 100.0
                                                        : horizontalDistance;
    const double vstep = verticalMode == gdOverlap ? vfov - vfov * verticalOverlap / 100.0 : verticalDistance;
    // The photos' total span, used to centre the pattern. With hfov 60 and 25 percent overlap the
    // step is 45; 4 columns span 240 - 15 * 3 = 195 degrees, so yaw0 is 30 - 97.5 = -67.5 and the
    // columns lie at -67.5, -22.5, 22.5 and 67.5 around horizontalCenter.
    const double extentH = std::max(0.0, w * hfov - (hfov - hstep) * (w - 1));
    const double extentV = std::max(0.0, h * vfov - (vfov - vstep) * (h - 1));
    const double yaw0 = hfov / 2 - extentH / 2 + horizontalCenter;
    const double pitch0 = extentV / 2 - vfov / 2 + verticalCenter;

    for (int64_t i = l.start; i < l.end; ++i) {
        int32_t row, column;
        getGridPosition(int32_t(i), n, row, column);
        InputImage* image = images[std::size_t(i)];
        if (row < 0 || column < 0 || !image)
            continue;
        image->projection.yaw = column * hstep + yaw0;
        image->projection.pitch = pitch0 - row * vstep;
        image->projection.roll = rotation;
        image->projection.fov = hfov;
    }
}

void GridAlign::centerHorizontal()
{
    if (!imageList || imageList->empty() || !enabled)
        return;
    const int32_t n = int32_t(std::min<std::size_t>(imageList->size(), std::numeric_limits<int32_t>::max()));
    const Layout l = layout(n);
    if (l.onPattern <= 0)
        return;
    // One pattern photo that is null or not connected stops the whole operation before a pose has
    // changed.
    for (int64_t i = l.start; i < l.end; ++i) {
        const InputImage* image = (*imageList)[std::size_t(i)];
        if (!image || !connectedList ||
            std::find(connectedList->begin(), connectedList->end(), image) == connectedList->end())
            return;
    }

    // At most one column per photo on the pattern.
    const std::size_t used = std::size_t(l.width());
    std::vector<double> sines(used, 0.0), cosines(used, 0.0);
    std::vector<int32_t> photos(used, 0);
    for (int64_t i = l.start; i < l.end; ++i) {
        int32_t row, column;
        getGridPosition(int32_t(i), n, row, column);
        if (column < 0 || std::size_t(column) >= used)
            continue;
        double yaw = std::fmod((*imageList)[std::size_t(i)]->projection.yaw, 360.0);
        if (yaw > 180.0)
            yaw -= 360.0;
        else if (yaw <= -180.0)
            yaw += 360.0;
        // Headings are averaged as vectors, since a plain mean of 350 and 10 degrees would give
        // 180 instead of 0.
        sines[std::size_t(column)] += std::sin(yaw * kPi / 180.0);
        cosines[std::size_t(column)] += std::cos(yaw * kPi / 180.0);
        ++photos[std::size_t(column)];
    }
    for (std::size_t c = 0; c < used; ++c) {
        if (photos[c] == 0)
            return;
        sines[c] /= photos[c];
        cosines[c] /= photos[c];
    }
    // An odd number of columns has a middle column of its own; an even one
    // is centred between its two middle columns.
    const std::size_t mid = used / 2;
    // Of 4 columns, mid is 2 and columns 1 and 2 are averaged; of 5, column 2 stands alone.
    double s = sines[mid], c = cosines[mid];
    if (used % 2 == 0) {
        s = (sines[mid - 1] + sines[mid]) / 2;
        c = (cosines[mid - 1] + cosines[mid]) / 2;
    }
    double heading = std::atan2(s, c) * 180.0 / kPi;
    if (heading < 0.0)
        heading += 360.0;

    // The same turn goes to all images, including those off the pattern, so their yaw relative to
    // each other is kept.
    for (InputImage* image : *imageList) {
        if (!image)
            continue;
        tImageProjection& p = image->projection;
        p.yaw += horizontalCenter - heading;
        VirtualCamera::normalizeYPR_deg(&p.yaw, &p.pitch, &p.roll);
    }
}

} // namespace kvl
