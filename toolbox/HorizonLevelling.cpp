#include "toolbox/HorizonLevelling.h"

#include "align/PanoramaOrientation.h"
#include "core/FOVSection.h"
#include "core/ImageDimension.h"
#include "core/PanoImage.h"
#include "core/VirtualCamera.h"
#include "project/GridAlign.h"
#include "project/InputImage.h"
#include "render/Renderer.h"

#include <cmath>
#include <vector>

using namespace kvl;

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;
// The fine search tries turns this far from the rotate angle (degrees).
constexpr int kFineFrom = 40, kFineTo = 50;
// Above this spread of the best candidate the fine search runs.
constexpr double kFineSpread = 0.1;
// A smaller covered section must beat the current one by this factor.
constexpr double kSectionGain = 1.33;
// Pitch limits of the covered section: cylindrical and spherical.
constexpr double kCylinderPitch = 70.0, kSpherePitch = 90.0;

struct Angles {
    double yaw, pitch, roll, fov;
};

tImageDimension dimensionOf(const InputImage& image)
{
    const PanoImage* p = image.workImage ? image.workImage : image.image;
    return p ? makeImageDimension(p->width, p->height) : tImageDimension{};
}

std::vector<Angles> save(const InputImages& images)
{
    std::vector<Angles> saved;
    for (const InputImage* i : images)
        saved.push_back(i ? Angles{i->projection.yaw, i->projection.pitch, i->projection.roll, i->projection.fov}
                          : Angles{});
    return saved;
}

void restore(InputImages& images, const std::vector<Angles>& saved)
{
    for (size_t k = 0; k < images.size() && k < saved.size(); ++k)
        if (InputImage* i = images[k]) {
            i->projection.yaw = saved[k].yaw;
            i->projection.pitch = saved[k].pitch;
            i->projection.roll = saved[k].roll;
            i->projection.fov = saved[k].fov;
        }
}

// The circular mean of the photos' rolls less offset, degrees; 0 for none.
double meanRoll(const InputImages& images, double offset)
{
    double c = 0.0, s = 0.0;
    for (const InputImage* i : images)
        if (i) {
            c += std::cos((i->projection.roll - offset) * kRad);
            s += std::sin((i->projection.roll - offset) * kRad);
        }
    return c == 0.0 && s == 0.0 ? 0.0 : std::atan2(s, c) / kRad;
}

// The area, square degrees, of the section the photos cover within the
// pitch limit.
double coveredArea(InputImages& images, double limit)
{
    _tFOVSection section{0.0, 360.0, -limit, limit};
    Renderer::getValidSection(images, inputWork, &section);
    return std::fabs((section.panRight - section.panLeft) * (section.tiltBottom - section.tiltTop));
}

// One candidate of upVectorWithSmallestY.
struct Candidate {
    tP4D up;
    int index = 0;
    double spread = 0.0;
    int count = 0;
};

Candidate smallestY(const PanoramaOrientation& o, const InputImages& images, bool checkRoll, double angle)
{
    Candidate c;
    c.up = o.upVectorWithSmallestY(images, checkRoll, c.index, c.spread, c.count, angle);
    return c;
}

tP4D upVector(const PanoramaOrientation& o, const InputImages& images, int which, double angle)
{
    double residual = 0.0, coherence = 0.0, values[3], vectors[9];
    return o.computeUpVector(images, residual, coherence, which, values, vectors, nullptr, angle);
}

} // namespace

void levelHorizonAutomatically(InputImages& images, const LevellingSettings& s)
{
    if (images.empty() || !images[0]) return;
    GridAlign* grid = s.grid;
    const bool gridOn = grid && grid->enabled;
    const double R = grid ? grid->rotation : 0.0;
    PanoramaOrientation orientation(&images);
    const auto centre = [&] {
        if (gridOn)
            grid->centerHorizontal();
        else
            orientation.centerHorizontal(180.0);
    };
    const auto flip = [&] { orientation.transformArbitrary3D(180.0); };

    // Rebased on the first photo: it ends at 0, 0, 0, the others keep their
    // place relative to it.
    const tImageProjection& first = images[0]->projection;
    const tP4D origin{0, 0, 0, 1};
    const tmatrix4x4 T =
        VirtualCamera::getInverseWorldTransform(&origin, first.yaw * kRad, first.pitch * kRad, first.roll * kRad);
    for (InputImage* image : images) {
        if (!image) continue;
        tImageProjection& p = image->projection;
        const tmatrix4x4 m = T * p.getImageMatrix(dimensionOf(*image), 0.0, false);
        double yaw, pitch, roll;
        VirtualCamera::getWorldAngles(&m, &yaw, &pitch, &roll);
        p.yaw = yaw / kRad;
        p.pitch = pitch / kRad;
        p.roll = roll / kRad;
    }
    if (images.size() <= 1) {
        centre();
        return;
    }

    // The best of the eigenvector candidates, a quarter turn either way when
    // the photos may have been shot on their side, and a finer search.
    const tImageDimension d0 = dimensionOf(*images[0]);
    bool checkRoll = true;
    if (R == 0.0 && d0.width >= d0.height && !gridOn && !(s.exifRotation && s.firstOrientation > 1))
        checkRoll = s.gridMetadata && grid ? grid->metaDataEnabled() : false;
    Candidate best = smallestY(orientation, images, checkRoll, R);
    int mode = 0;
    if (best.count == 0 || (best.count == 1 && !checkRoll)) {
        for (int k : {1, 2}) {
            const Candidate t = smallestY(orientation, images, checkRoll, k == 1 ? R + 90.0 : R - 90.0);
            if (t.spread < best.spread) {
                best = t;
                mode = k;
            }
        }
    }
    Candidate fine;
    fine.up = {0.0, 0.0, 1.0, 0.0};
    fine.spread = 1.0;
    if (best.spread > kFineSpread)
        for (int d = kFineFrom; d <= kFineTo; ++d)
            for (double angle : {R + d, R - d}) {
                const Candidate t = smallestY(orientation, images, checkRoll, angle);
                if (t.spread < fine.spread) fine = t;
            }
    bool fineWon = false;
    if (fine.spread > best.spread) {
        orientation.applyUpVector(images, best.up);
    } else {
        orientation.applyUpVector(images, fine.up);
        mode = 0;
        fineWon = true;
    }
    const double m1 = meanRoll(images, R);
    if (std::fabs(m1) >= 135.0 || (m1 > 75.0 && m1 < 105.0 && mode != 0)) flip();
    centre();
    if (checkRoll || fineWon) return;

    // A smaller section covered with another candidate.
    const std::vector<Angles> saved = save(images);
    orientation.centerHorizontal(180.0);
    const double limit = s.spherical ? kSpherePitch : kCylinderPitch;
    const double B = coveredArea(images, limit);
    tP4D U[3];
    for (int k = 0; k < 3; ++k) U[k] = upVector(orientation, images, k, R);
    double A[3];
    for (int k = 0; k < 3; ++k) {
        orientation.applyUpVector(images, U[k]);
        orientation.centerHorizontal(180.0);
        A[k] = coveredArea(images, limit);
        restore(images, saved);
    }
    int j = 2;
    if (A[1] < A[2]) j = 1;
    if (A[0] < A[j]) j = 0;
    if (B > kSectionGain * A[j]) {
        orientation.applyUpVector(images, U[j]);
        if (std::fabs(meanRoll(images, R)) > 135.0) flip();
        centre();
    }

    // Photos over a pole but none in the middle: the smallest eigenvector
    // with the rotate angle and a quarter turn either way.
    orientation.centerHorizontal(180.0);
    bool middle = false, top = false, bottom = false;
    orientation.checkCenterTopBottom(images, middle, top, bottom);
    if ((!top && !bottom) || middle) {
        centre();
        return;
    }
    const double offsets[3] = {R, R + 90.0, R - 90.0};
    tP4D P[3];
    for (int k = 0; k < 3; ++k) P[k] = upVector(orientation, images, -1, offsets[k]);
    for (int k = 0; k < 3; ++k) {
        orientation.applyUpVector(images, P[k]);
        orientation.centerHorizontal(180.0);
        orientation.checkCenterTopBottom(images, middle, top, bottom);
        if (middle || (!top && !bottom)) {
            const bool turned = std::fabs(meanRoll(images, offsets[k])) >= 135.0;
            if (turned || (k > 0 && m1 > 80.0 && m1 < 100.0)) flip();
            if (gridOn)
                orientation.centerHorizontal(grid->horizontalCenter);
            else
                orientation.centerHorizontal(180.0);
            return;
        }
        restore(images, saved);
    }
    restore(images, saved);
    centre();
}
