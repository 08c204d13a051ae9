/*
 * Does the bookkeeping of a multi-row panorama: its size in each view mode, the neighbours of an
 * image, and a snapshot of the arrangement that can be put back. Two lists run through it: callers
 * pass indices into images, while order and neighbours come from panoramaList, so the lookups
 * translate between the two. SizeUpdate derives the size from the view mode, the stage and the
 * grid and reports a change through the host interface. Changes to images or poses are reported to
 * the listener.
 */
#include "view3d/PanoramaMultiRow.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// tan(70 degrees): the cylindrical panorama shows +-70 degrees of tilt.
constexpr double kTan70 = 2.747477419454621;
// The flat panorama's width is limited so that its buffers stay allocatable
// whatever field of view a damaged pose claims.
constexpr double kMaxFlatWidth = 1 << 16;

} // namespace

PanoramaMultiRow::PanoramaMultiRow(PanoramaProject* project, const std::wstring& name)
    : PanoramaBase(project, panoMultiRow, name), match(&images)
{
    // The address of this object's own list is stored, so the list must live as long as the
    // alignment uses it.
    alignment.imageList = &images;
}

PanoramaMultiRow::~PanoramaMultiRow() = default;

// Null is rejected first, as it would otherwise match an empty entry in the list.
int PanoramaMultiRow::listPosition(const InputImage* image) const
{
    if (!image) return -1;
    const auto it = std::find(panoramaList.begin(), panoramaList.end(), image);
    return it == panoramaList.end() ? -1 : int(it - panoramaList.begin());
}

int PanoramaMultiRow::viewMode() const { return state ? state->viewMode : mrViewArrangement; }

// Width in pixels of a full 360 degree turn at the resolution of the first image: 1000 pixels over
// 60 degrees give 6000. Returns 0 when there is no image, no work image or no usable field of
// view.
double PanoramaMultiRow::pixelsPerTurn() const
{
    const InputImage* first = panoramaList.empty() ? (images.empty() ? nullptr : images[0]) : panoramaList[0];
    if (!first || !first->workImage) return 0.0;
    const double fov = first->projection.fov;
    // Written as !(fov > 0) so that NaN is rejected along with zero and negative values.
    if (!(fov > 0.0) || !std::isfinite(fov)) return 0.0;
    // A field of view of 1 degree at 1000 pixels would ask for 360000 and is cut to 65536.
    return std::min(kMaxFlatWidth, std::floor(360.0 / std::min(360.0, fov) * first->workImage->width));
}

// Returns the width and sets height. With a side of 100, spacing 10 and 5 columns, 7 thumbnails
// need 2 rows: height 230, width 560. An empty table still measures one spacing each way.
int PanoramaMultiRow::tableExtent(int count, int& height) const
{
    const int T = thumbSide, s = thumbSpacing, C = std::max(4, int(tableColumns));
    const int rows = count > 0 ? (count - 1) / C + 1 : 0;
    height = rows * (T + s) + s;
    return std::min(count, C) * (T + s) + s;
}

void PanoramaMultiRow::SizeUpdate()
{
    const int32_t oldWidth = width, oldHeight = height;
    const int mode = viewMode();
    const int stage = state ? state->stage : 0;
    // The arrangement's extent is computed only up to stage 4; later stages reuse the last extent
    // below.
    if (mode == mrViewArrangement && stage <= 4) {
        const int n = int(images.size());
        const int T = thumbSide, s = thumbSpacing, fs = headlineHeight;
        if (!alignment.enabled) {
            int h = 0;
            extentWidth = tableExtent(n, h);
            extentHeight = h;
        } else {
            // The grid block with its headline, then the other images in a
            // table below it (the positions of the arrangement).
            const int g = std::clamp(int(alignment.startImage), 0, n);
            const int R = std::max(1, int(alignment.rows)), Q = std::max(1, int(alignment.columns));
            const int K = n - g;
            // 64 bits, because the product of rows and columns may exceed an int.
            const int64_t cells = int64_t(R) * Q;
            const int nGrid = int(std::min<int64_t>(K, cells));
            // Order 0 fills row by row, order 1 column by column, and the filled direction rounds
            // up. With 3 rows, 4 columns and 10 images, order 0 uses (3 + 10) / 4 = 3 rows and
            // order 1 uses (2 + 10) / 3 = 4 columns.
            const int rowsUsed = alignment.order == 0 ? (Q - 1 + nGrid) / Q : std::min(K, R);
            const int colsUsed = alignment.order == 1 ? (R - 1 + nGrid) / R : std::min(K, Q);
            // Counts the images before the start image as well as those that no longer fit into
            // the grid.
            const int rest = n - nGrid;
            int tableHeight = 0;
            const int tableWidth = tableExtent(rest, tableHeight);
            extentWidth = std::max(colsUsed * (T + 2 * s) + 2 * s, tableWidth);
            extentHeight = rowsUsed * (T + 2 * s) + 2 * s + fs + (rest > 0 ? tableHeight + 16 + fs + s : 0);
        }
    }
    if (mode == mrViewArrangement) {
        width = extentWidth;
        height = extentHeight;
    } else if (mode == mrViewFlat) {
        const double turn = pixelsPerTurn();
        width = int32_t(turn);
        // A turn of 6000 gives a height of 3000 for the sphere's 180 degrees, and 5247 for the
        // cylinder, whose height grows with the tangent of the tilt.
        height = int32_t(spherical ? turn / 2.0 : 2.0 * kTan70 * turn / kTwoPi);
    } else {
        width = height = 0;
    }
    if ((width != oldWidth || height != oldHeight) && panoInterface.updateThumbnail) panoInterface.updateThumbnail();
}

int PanoramaMultiRow::orderPosition(int image) const
{
    if (image < 0 || size_t(image) >= images.size()) return -1;
    return listPosition(images[size_t(image)]);
}

// Returns an index into images. With images A, B, C and panoramaList C, A, the image before A is
// C, index 2. The test k < 1 covers both an unlisted image and the first one; the order does not
// wrap round.
int PanoramaMultiRow::previousConnected(int image) const
{
    const int k = orderPosition(image);
    if (k < 1) return -1;
    const auto it = std::find(images.begin(), images.end(), panoramaList[size_t(k - 1)]);
    return it == images.end() ? -1 : int(it - images.begin());
}

int PanoramaMultiRow::getNextConnected(int image) const
{
    const int k = orderPosition(image);
    // The negative test must come first: -1 as size_t plus 1 wraps to 0 and would pass the size
    // test.
    if (k < 0 || size_t(k) + 1 >= panoramaList.size()) return -1;
    const auto it = std::find(images.begin(), images.end(), panoramaList[size_t(k + 1)]);
    return it == images.end() ? -1 : int(it - images.begin());
}

void PanoramaMultiRow::imageChanged(int image)
{
    if (image < 0 || size_t(image) >= images.size()) return;
    if (state) state->modified = true;
    if (listener) listener->arrangementChanged();
}

// Overwrites any earlier snapshot. Poses are stored by position in images, and restoreArrangement
// matches them the same way.
void PanoramaMultiRow::keepArrangement()
{
    keptGrid = alignment;
    keptPoses.clear();
    for (const InputImage* i : images) {
        const tImageProjection& p = i->projection;
        // Any field added to Pose must be filled here and written back in restoreArrangement.
        keptPoses.push_back({p.yaw, p.pitch, p.roll, p.fov, p.vpYaw, p.vpPitch, p.vpX, p.vpY, p.vpZ});
    }
    kept = true;
}

void PanoramaMultiRow::restoreArrangement()
{
    if (!kept) return;
    // Assigns only the GridBlock part, leaving the other members of alignment untouched.
    static_cast<GridBlock&>(alignment) = keptGrid;
    // Images added or removed since are left as they are.
    const size_t n = std::min(keptPoses.size(), images.size());
    for (size_t k = 0; k < n; ++k) {
        tImageProjection& p = images[k]->projection;
        const Pose& o = keptPoses[k];
        p.yaw = o.yaw;
        p.pitch = o.pitch;
        p.roll = o.roll;
        p.fov = o.fov;
        p.vpYaw = o.vpYaw;
        p.vpPitch = o.vpPitch;
        p.vpX = o.vpX;
        p.vpY = o.vpY;
        p.vpZ = o.vpZ;
    }
    // The snapshot is used up, so a second call does nothing until keepArrangement runs again. The
    // listener is told last, when grid and poses agree.
    kept = false;
    if (listener) listener->arrangementChanged();
}

void PanoramaMultiRow::InitRenderToFiles(_SimpleImage*, int32_t* w, int32_t* h, bool, bool)
{
    if (w) *w = 0;
    if (h) *h = 0;
}

int PanoramaMultiRow::RenderDiskImage(ZTRenderer::StreamImage** out, bool)
{
    if (out) *out = nullptr;
    return -1;
}

} // namespace kvl
