/*
 * Maps pixels of a warped photo back to points of the source photo, and corrects colours for
 * exposure and vignetting by their distance from the photo centre. The constructor derives the
 * focal length, the tilt, the warped width and the lookup tables; usePose or useFlat may then
 * replace the geometry. getPixel tries the flat frame first, then the pose, then the current model
 * and last the old one. The source points it yields are what the applyVignetting functions expect,
 * and these do nothing while correct_ is false.
 */
#include "singlerow/SRPlaneProjection.h"

#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/MappedPoint.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvl::singlerow {

using ZTRegistration::ExposureCorrection;

// Arc cosines at steps of 1 / kAcosScale, filled on the first call; the language makes other
// threads wait until the static is initialised.
const std::vector<double>& acos_lut()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(kAcosEntries);
        // The minimum keeps entries past kAcosScale at acos(1) = 0 instead of not a number.
        for (int i = 0; i < kAcosEntries; ++i)
            t[size_t(i)] = std::acos(std::min(1.0, i / kAcosScale));
        return t;
    }();
    return table;
}

namespace {

// Table value at t in 0..1 of a 1024-entry table, linearly interpolated; the
// last entry at or above 1, the first below 0.
double tableAt(const double* table, double t)
{
    const int last = ExposureCorrection::kLutSize - 1;
    // Negated so that a t that is not a number also takes the first entry and never reaches the
    // cast to int.
    if (!(t > 0))
        return table[0];
    const double pos = t * last;
    // Returning here keeps i + 1 inside the table below.
    if (pos >= last)
        return table[last];
    const int i = int(pos);
    const double frac = pos - i;
    return table[i] + (table[i + 1] - table[i]) * frac;
}

} // namespace

// The order of the steps matters: photoColumn needs f_ and the tilt, the width rule needs
// photoColumn, and the column tables need the final c0_ and warpedWidth_. The old model ignores
// the lens distortion, and the unnamed flag is not used.
SRPlaneProjection::SRPlaneProjection(bool oldModel, int width, int height, int sensorWidth, int sensorHeight,
                                     double focalMm, double centreFraction, double radialAmount,
                                     const ZTRegistration::ImageDistortion* distortion, bool tangentRows, bool,
                                     double vignetteAmount, double vignetteShape, int sixteenBit,
                                     const ExposureCorrection* exposure)
    : oldModel_(oldModel), width_(width), height_(height), tangentRows_(tangentRows),
      distortion_(oldModel ? nullptr : distortion), vignetteAmount_(vignetteAmount), vignetteShape_(vignetteShape)
{
    const double diagonal = std::sqrt(double(width) * width + double(height) * height);
    // Both models keep the diagonal from reaching 0, which f_ divides by: the old one limits the
    // diagonal itself to at least 1, the current one limits each side.
    double sensorDiagonal;
    if (oldModel) {
        sensorDiagonal = std::max(1.0, std::sqrt(double(sensorWidth) * sensorWidth + double(sensorHeight) * sensorHeight));
    } else {
        const double sw = std::max(1, sensorWidth), sh = std::max(1, sensorHeight);
        sensorDiagonal = std::sqrt(sw * sw + sh * sh);
    }
    // The focal length in photo pixels: 6000 x 4000 pixels on a 36 x 24 sensor give 166.67 pixels
    // per unit, so a focal length of 50 becomes 8333.3.
    f_ = diagonal / sensorDiagonal * focalMm;
    cy_ = height * centreFraction;
    const double halfH = height / 2.0;
    if (oldModel) {
        slope_ = (std::min(height * centreFraction, double(height - 1)) - halfH) / f_;
    } else {
        // The fraction is mirrored here, unlike in slope_: a centre at 0.25 of 4000 lines gives
        // (3000 - 2000) / f_, a positive tilt, and 0.5 gives none.
        tilt_ = std::atan((std::min(double(height - 1), (1.0 - centreFraction) * height) - halfH) / f_);
        tanTilt_ = std::tan(tilt_);
        tanTiltOverF_ = tanTilt_ / f_;
    }
    // In the current model a lens distortion replaces the radial amount, so the two are never
    // applied together.
    k_ = (oldModel || !distortion) ? radialAmount / 750.0 : 0.0;

    // Width rule.
    int first = -1, last = -1;
    // Columns that land outside the photo at either end are dropped, since the tangent pushes the
    // outer columns past its edges.
    for (int i = 0; i < width; ++i) {
        const double p = photoColumn(i);
        if (first < 0 && p >= 0)
            first = i;
        if (p < width)
            last = i;
    }
    // In the current model, a width of 6000, f_ of 8333.3 and no tilt give first 121 and last
    // 5879, hence a width of 5759; c0_ then steps back to 120 without changing that width.
    c0_ = std::max(first, 0);
    warpedWidth_ = last - c0_ + 1;
    if (warpedWidth_ >= width) {
        warpedWidth_ = width;
        c0_ = 0;
    } else {
        if (warpedWidth_ < 1) // no column maps into the photo: keep what does
            warpedWidth_ = std::max(last + 1, 1);
        if (c0_ > 0)
            --c0_;
    }
    // The radius that radialRescale leaves unchanged: half the warped width, or with a positive k_
    // the distance to the corner of the warped area.
    radiusNorm_ = warpedWidth_ / 2.0;
    if (k_ > 0)
        radiusNorm_ = std::sqrt(halfH * halfH + radiusNorm_ * radiusNorm_);

    // Column tables of the current model: without the radial correction the
    // horizontal terms depend on the column only.
    if (!oldModel_ && k_ == 0) {
        // One entry more than the width, so that the right border x = warpedWidth_ is also read
        // from the table.
        columnH_.resize(size_t(warpedWidth_) + 1);
        columnHyp_.resize(columnH_.size());
        for (int x = 0; x <= warpedWidth_; ++x) {
            const double h = f_ * std::tan((c0_ + x - width / 2.0) / f_);
            columnH_[size_t(x)] = h;
            columnHyp_[size_t(x)] = std::sqrt(h * h + f_ * f_);
        }
    }

    if (distortion_) {
        lensFrame_.width = width;
        lensFrame_.height = height;
        lensFrame_.focal = focalMm;
        // The pointer is borrowed, not copied: the distortion must outlive this object, because
        // getPixel calls it.
        lensFrame_.distortion = const_cast<ZTRegistration::ImageDistortion*>(distortion_);
        lensFrame_.setCommonDerived();
    }

    // Corrections.
    vcx_ = width / 2.0;
    // Integer division: a height of 4001 gives 2000 here, while the geometry uses 2000.5.
    vcy_ = double(height / 2);
    halfDiagonal_ = diagonal / 2.0;
    correct_ = exposure != nullptr || vignetteAmount != 0.0;
    if (exposure) {
        // Works on a copy, so the caller's exposure keeps its values. Exposure, gains and white
        // balances are set to 1 and the levels to 0 and 255 before the last updateLUTs, which
        // leaves the other copied parameters to shape the tables.
        exposure_.reset(new ExposureCorrection);
        exposure_->copyParameters(*exposure);
        exposure_->updateLUTs();
        exposure_->exposure = 1.0;
        exposure_->gain = exposure_->gain2 = 1.0;
        for (int c = 0; c < 3; ++c)
            exposure_->alignWB[c] = exposure_->whiteBalance[c] = exposure_->referenceWB[c] = 1.0;
        exposure_->blackLevel = 0;
        exposure_->whiteLevel = 255;
        exposure_->updateLUTs();
    } else if (vignetteAmount != 0.0) {
        // Just the table of the depth in use is filled; simpleCorrection gets a null pointer for
        // an empty one.
        if (sixteenBit == 0) {
            table8_.resize(256);
            for (int i = 0; i < 256; ++i) {
                // Levels up to 40 become 0 and levels from 215 on become 255. In between, 128 is
                // stretched to 128 and the power then stores 81.
                const int b = std::clamp((i - 40) * 256 / 175, 0, 255);
                table8_[size_t(i)] = uint16_t(255.0 * std::pow(b / 255.0, 5.0 / 3.0) + 0.5);
            }
        } else {
            table16_.resize(65536);
            for (int i = 0; i < 65536; ++i) {
                // The stretch by 4101 / 4096 takes level 65495 to 65534, so it meets the fixed
                // 65535 that starts at 65496 without a jump.
                const int64_t b = i < 40 ? 0 : i < 65496 ? (int64_t(i - 40) * 4101) / 4096 : 65535;
                table16_[size_t(i)] = uint16_t(65535.0 * std::pow(double(b) / 65535.0, 5.0 / 3.0) + 0.5);
            }
        }
    }
}

SRPlaneProjection::~SRPlaneProjection() = default;

// Switches getPixel to the surface of the pose's frame. The yaw depends on the column alone, so
// its sine and cosine are stored for columns 0 to the width inclusive. The colour correction stays
// as the constructor set it.
void SRPlaneProjection::usePose(const PoseFrame& frame)
{
    pose_.reset(new Pose{frame, PoseRotation(frame.pose), {}, {}});
    pose_->sinYaw.resize(size_t(std::max(frame.width, 0)) + 1);
    pose_->cosYaw.resize(pose_->sinYaw.size());
    for (size_t x = 0; x < pose_->sinYaw.size(); ++x) {
        const double yaw = (frame.column + double(x)) / frame.scale;
        pose_->sinYaw[x] = std::sin(yaw);
        pose_->cosYaw[x] = std::cos(yaw);
    }
    warpedWidth_ = frame.width;
    c0_ = 0;
}

// Switches getPixel to the flat frame, which wins even over a pose set earlier, and turns the
// colour correction off for both depths.
void SRPlaneProjection::useFlat(const FlatFrame& frame)
{
    flat_ = std::make_unique<FlatFrame>(frame);
    warpedWidth_ = frame.width;
    c0_ = 0;
    correct_ = false;
}

// The photo column that column i reaches on line cy_, by the same formulas as getPixel but without
// radial or lens correction. It must not use c0_, which the constructor derives from its results.
double SRPlaneProjection::photoColumn(int i) const
{
    const double half = width_ / 2.0;
    const double u = i - half;
    if (oldModel_) {
        const double s = f_ * std::sin(std::atan(u / f_));
        // s is 0 at the middle column, where u * u / s would be 0 / 0.
        return s == 0 ? half : half + u * u / s;
    }
    const double a2 = std::atan(tanTilt_ / f_ / f_);
    const double c = std::cos(a2 - tilt_);
    const double h = f_ * std::tan(u / f_);
    return c == 0 ? half + h : half + h * std::cos(a2) / c;
}

// Changes the length of (a, b) and keeps its direction. With k_ = 0.1 a point at half of
// radiusNorm_ is scaled by 0.925 to 0.4625, while one at radiusNorm_ stays. A zero vector stays
// zero, because its length is 0 whatever da and db hold.
void SRPlaneProjection::radialRescale(double& a, double& b) const
{
    const double l = std::sqrt(a * a + b * b);
    const double n = l / radiusNorm_;
    const double length = (k_ * n * n + 1.0 - k_) * n * radiusNorm_;
    double da = 1.0, db = 1.0;
    if (l > 0) {
        da = a / l;
        db = b / l;
    }
    a = da * length;
    b = db * length;
}

// Gives the source point of warped pixel (x, y), which may lie outside the photo. The flat, pose
// and current models return the source column; the old model returns its intermediate s instead.
double SRPlaneProjection::getPixel(double x, double y, double* srcX, double* srcY) const
{
    const double halfW = width_ / 2.0, halfH = height_ / 2.0;
    if (flat_) {
        frameToPiece(*flat_, x, y, *srcX, *srcY);
        return *srcX;
    }
    if (pose_) {
        const PoseFrame& f = pose_->frame;
        const int column = int(x);
        double sy, cyaw;
        // Whole columns inside the table use the stored values; a fractional or outlying x is
        // computed by the same formula.
        if (column == x && column >= 0 && size_t(column) < pose_->sinYaw.size()) {
            sy = pose_->sinYaw[size_t(column)];
            cyaw = pose_->cosYaw[size_t(column)];
        } else {
            const double yaw = (f.column + x) / f.scale;
            sy = std::sin(yaw);
            cyaw = std::cos(yaw);
        }
        const double v = (f.line + y) / f.scale;
        double wx = sy, wy = v, wz = cyaw;
        // Without angular lines v is a height on a cylinder of radius 1. With them it is an angle,
        // and the cosine shortens the horizontal part so that the direction keeps length 1.
        if (f.angularLines) {
            const double c = std::cos(v);
            wx *= c;
            wz *= c;
            wy = std::sin(v);
        }
        // Into the camera: the transpose of camera-to-world.
        const double* m = pose_->rotation.m;
        const double cx = m[0] * wx + m[3] * wy + m[6] * wz;
        const double cy = m[1] * wx + m[4] * wy + m[7] * wz;
        const double cz = m[2] * wx + m[5] * wy + m[8] * wz;
        // Written as a negation so that a cz that is not a number is refused too, before the
        // division.
        if (!(cz > 1e-9)) {
            *srcX = *srcY = -1e9; // behind the camera: outside the photo
            return *srcX;
        }
        double h = f.focal * cx / cz, V = f.focal * cy / cz;
        if (distortion_) {
            _t2DR p{h, V, 0.0};
            distortion_->applyInverseLensTypeAndDistortion(p, lensFrame_);
            h = p.x;
            V = p.y;
        }
        // Pixel i of the photo covers [i, i + 1): its optical centre lies
        // between the middle pixels, half a pixel before index width / 2.
        *srcX = halfW - 0.5 + h;
        *srcY = V + halfH - 0.5;
        return *srcX;
    }
    if (!oldModel_) {
        double g = c0_ + x - halfW;
        // The rescale turns about the photo's middle, so y is moved first and its distance from
        // cy_ is taken afterwards.
        if (k_ != 0 && !distortion_) {
            double d = y - halfH;
            radialRescale(d, g);
            y = halfH + d;
        }
        const double dy = y - cy_;
        double h, hyp;
        const int column = int(x);
        if (!columnH_.empty() && column == x && column >= 0 && size_t(column) < columnH_.size()) {
            h = columnH_[size_t(column)];
            hyp = columnHyp_[size_t(column)];
        } else {
            h = f_ * std::tan(g / f_);
            hyp = std::sqrt(h * h + f_ * f_);
        }
        // The height on a cylinder of radius 1. With tangent rows dy / f_ is an angle, and its
        // tangent gives that height; multiplied by hyp it becomes the height u on the flat plane
        // at column h.
        double a = dy / f_;
        if (tangentRows_)
            a = std::tan(a);
        const double u = hyp * a;
        if (tilt_ != 0) {
            const double v = tanTiltOverF_ + u;
            const double ratio = f_ / std::sqrt(v * v + f_ * f_);
            const auto& lut = acos_lut();
            // A damaged project can give a focal length that makes the ratio
            // not a number; it then reads the first entry.
            const size_t index = std::isfinite(ratio) ? size_t(std::clamp(ratio, 0.0, 1.0) * kAcosScale + 0.5) : 0;
            // The table yields angles from 0 up, so the sign of v is put back below; without it,
            // points on either side of the axis would get the same correction.
            double A = lut[std::min(index, lut.size() - 1)];
            if ((v < 0) != (f_ < 0))
                A = -A;
            const double c = std::cos(A - tilt_);
            if (c != 0)
                h = h * std::cos(A) / c;
        }
        const double divisor = u * tanTilt_ + f_;
        double V = divisor != 0 ? (f_ * u - f_ * f_ * tanTilt_) / divisor : 0.0;
        if (distortion_) {
            _t2DR p{h, V, 0.0};
            distortion_->applyInverseLensTypeAndDistortion(p, lensFrame_);
            h = p.x;
            V = p.y;
        }
        *srcX = halfW + h;
        *srcY = V + halfH;
        return *srcX;
    }

    // The old model from here on. The radial rescale works about the photo's middle, after which
    // gy is again measured from cy_.
    double gx, gy;
    if (k_ != 0) {
        double a = c0_ + x - halfW, b = y - halfH;
        radialRescale(a, b);
        gx = a;
        gy = b + halfH - cy_;
    } else {
        gx = c0_ + x - halfW;
        gy = y - cy_;
    }
    // The tilt enters as a focal length that changes linearly with the line and equals f_ on line
    // cy_.
    const double F = f_ + slope_ * (y - cy_);
    const double h = std::sqrt((gx / F) * (gx / F) + 1.0) * F * gx / f_;
    const double D = std::sqrt(F * F + h * h);
    double s, offset;
    if (tangentRows_) {
        // With gy at 0, s would be 0 and the offset 0 / 0; the centre line simply keeps its place.
        if (gy != 0) {
            s = f_ * gy / D;
            offset = std::sqrt((gy / D) * (gy / D) + 1.0) * gy * gy / s;
        } else {
            s = f_;
            offset = 0;
        }
    } else {
        // The offset comes to gy * D / f_, so lines spread further apart as the distance D grows
        // towards the sides.
        s = f_ / D;
        offset = s != 0 ? gy / s : 0.0;
    }
    *srcX = h + halfW;
    *srcY = cy_ + offset;
    return s;
}

// The strength in percent at radius r. Shape 1 grows linearly and shape 0 with the fourth power:
// an amount of 40 at r = 0.5 gives 20 or 2.5.
double SRPlaneProjection::simpleStrength(double r) const
{
    return std::clamp(((1 - vignetteShape_) * r * r * r * r + vignetteShape_ * r) * vignetteAmount_, -100.0, 100.0);
}

// The distance from the vignetting centre as a fraction of the half diagonal: about 1 in the
// photo's corners.
double SRPlaneProjection::radiusAt(double srcX, double srcY) const
{
    // Distances within a photo cannot overflow: the plain root is enough.
    const double dx = srcX - vcx_, dy = srcY - vcy_;
    return std::sqrt(dx * dx + dy * dy) / halfDiagonal_;
}

// Changes blue, green and red in place by way of hue, saturation and value; a fourth element is
// not touched. A positive v lightens and fades the colour, a negative one darkens it: a grey of
// 0.5 becomes 0.6 at v = 20 and 0.4 at v = -20.
template <class C>
void SRPlaneProjection::simpleCorrection(C* bgr, double v, int maxValue, const uint16_t* table) const
{
    const double R = bgr[2] / double(maxValue), G = bgr[1] / double(maxValue), B = bgr[0] / double(maxValue);
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B}), range = mx - mn;
    double hue = 0;
    if (range > 0) {
        if (mx == R)
            hue = (G - B) * 60 / range;
        else if (mx == G)
            hue = (B - R) * 60 / range + 120;
        else
            hue = (R - G) * 60 / range + 240;
        hue = std::fmod(hue, 360.0);
        if (hue < 0)
            hue += 360;
    }
    double sat = mx == 0 ? 0 : range / mx;
    double val = mx;
    if (v >= 0) {
        sat = sat * (100 - v) / 100;
        val = val + (1 - val) * v / 100;
    } else {
        val = val * (v + 100) / 100;
    }
    // Back to red, green, blue.
    if (hue >= 360)
        hue = 0;
    const double sector = hue / 60;
    const int i = int(sector);
    const double fr = sector - i;
    const double p = val * (1 - sat), q = val * (1 - sat * fr), t = val * (1 - sat * (1 - fr));
    double r, g, b;
    switch (i) {
    case 0: r = val, g = t, b = p; break;
    case 1: r = q, g = val, b = p; break;
    case 2: r = p, g = val, b = t; break;
    case 3: r = p, g = q, b = val; break;
    case 4: r = t, g = p, b = val; break;
    default: r = val, g = p, b = q; break;
    }
    int out[3] = {int(b * maxValue + 0.5), int(g * maxValue + 0.5), int(r * maxValue + 0.5)};
    // The table of the other depth is not built: no blend then.
    if (v >= 0 && table) {
        // The table's share of the result is v percent. For 8 bits and v = 20, m is 51: level 153
        // has the table value 123, and (153 * 204 + 123 * 51) / 255 gives 147.
        const int64_t m = std::min(int64_t(v * maxValue / 100), int64_t(maxValue));
        for (int& c : out) {
            // Must come before the lookup, as the level is the index into the table.
            c = std::clamp(c, 0, maxValue);
            c = int((int64_t(c) * (maxValue - m) + int64_t(table[size_t(c)]) * m) / maxValue);
        }
    }
    for (int c = 0; c < 3; ++c)
        bgr[c] = C(std::clamp(out[c], 0, maxValue));
}

// Pixels whose top byte is 255 come back unchanged; for others the top byte is kept and the three
// colour bytes are corrected.
uint32_t SRPlaneProjection::applyVignetting(uint32_t pixel, double srcX, double srcY) const
{
    if (!correct_ || (pixel >> 24) == 255)
        return pixel;
    const double r = radiusAt(srcX, srcY);
    uint8_t c[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)};
    if (exposure_) {
        const ExposureCorrection& e = *exposure_;
        if (!e.vignetting) {
            c[0] = e.lut8B[c[0]];
            c[1] = e.lut8G[c[1]];
            c[2] = e.lut8R[c[2]];
        } else {
            // The tables hold 256 radius rows of 256 levels: r = 0.5 starts at entry 32768, and a
            // radius of 1 or more uses the last row.
            const int row = std::clamp(int(r * 256), 0, 255) * 256;
            c[0] = e.lut8vB[row + c[0]];
            c[1] = e.lut8vG[row + c[1]];
            c[2] = e.lut8vR[row + c[2]];
        }
    } else {
        const double v = simpleStrength(r);
        simpleCorrection(c, v, 255, table8_.empty() ? nullptr : table8_.data());
    }
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// Corrects the pixels marked in take, with the same results as the single-pixel form; that form's
// skip of a top byte of 255 has to be repeated in the table loops.
void SRPlaneProjection::applyVignetting(uint32_t* pixels, const double* srcX, const double* srcY, const bool* take,
                                        int n) const
{
    if (!correct_)
        return;
    if (!exposure_) {
        for (int i = 0; i < n; ++i)
            if (take[i])
                pixels[i] = applyVignetting(pixels[i], srcX[i], srcY[i]);
        return;
    }
    // The exposure's tables, without a call and its tests per pixel.
    const ExposureCorrection& e = *exposure_;
    if (!e.vignetting) {
        const uint8_t *lb = e.lut8B, *lg = e.lut8G, *lr = e.lut8R;
        for (int i = 0; i < n; ++i) {
            const uint32_t pixel = pixels[i];
            if (!take[i] || (pixel >> 24) == 255)
                continue;
            const uint32_t b = lb[pixel & 0xFF], g = lg[(pixel >> 8) & 0xFF], r = lr[(pixel >> 16) & 0xFF];
            pixels[i] = b | g << 8 | r << 16 | (pixel & 0xFF000000u);
        }
        return;
    }
    const uint8_t *lb = e.lut8vB, *lg = e.lut8vG, *lr = e.lut8vR;
    // The table rows of two pixels at a time: radiusAt's root and quotient
    // for both in one instruction each, every lane rounded as alone.
    const double cx = vcx_, cy = vcy_, half = halfDiagonal_;
    auto needs = [&](int i) { return take[i] && (pixels[i] >> 24) != 255; };
    auto correct = [&](int i, double radius) {
        const uint32_t pixel = pixels[i];
        const int row = std::clamp(int(radius * 256), 0, 255) * 256;
        const uint32_t b = lb[row + (pixel & 0xFF)], g = lg[row + ((pixel >> 8) & 0xFF)],
                       r = lr[row + ((pixel >> 16) & 0xFF)];
        pixels[i] = b | g << 8 | r << 16 | (pixel & 0xFF000000u);
    };
    int i = 0;
#if defined(__SSE2__)
    // Stops before an unpaired last pixel, which the plain loop below picks up; without SSE2 that
    // loop does them all.
    for (; i + 1 < n; i += 2) {
        const bool first = needs(i), second = needs(i + 1);
        if (!first && !second)
            continue;
        // A pixel left alone is measured at the centre: its lane is never read.
        const double x0 = first ? srcX[i] : cx, y0 = first ? srcY[i] : cy;
        const double x1 = second ? srcX[i + 1] : cx, y1 = second ? srcY[i + 1] : cy;
        // _mm_set_pd takes the high lane first, so the first pixel sits in the low lane that
        // _mm_cvtsd_f64 reads.
        const __m128d dx = _mm_sub_pd(_mm_set_pd(x1, x0), _mm_set1_pd(cx));
        const __m128d dy = _mm_sub_pd(_mm_set_pd(y1, y0), _mm_set1_pd(cy));
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d r = _mm_div_pd(_mm_sqrt_pd(d2), _mm_set1_pd(half));
        if (first)
            correct(i, _mm_cvtsd_f64(r));
        if (second)
            correct(i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(r, r)));
    }
#endif
    for (; i < n; ++i)
        if (needs(i))
            correct(i, radiusAt(srcX[i], srcY[i]));
}

void SRPlaneProjection::applyVignetting_16(uint64_t* pixels, const double* srcX, const double* srcY,
                                           const bool* take, int n) const
{
    if (!correct_)
        return;
    for (int i = 0; i < n; ++i)
        if (take[i])
            pixels[i] = applyVignetting_16(pixels[i], srcX[i], srcY[i]);
}

// The 16-bit form computes the exposure correction through linear light instead of reading a
// finished table per radius.
uint64_t SRPlaneProjection::applyVignetting_16(uint64_t pixel, double srcX, double srcY) const
{
    if (!correct_ || (pixel >> 48) == 65535)
        return pixel;
    const double r = radiusAt(srcX, srcY);
    uint16_t c[4] = {uint16_t(pixel), uint16_t(pixel >> 16), uint16_t(pixel >> 32), uint16_t(pixel >> 48)};
    if (exposure_) {
        // 65280 is 255 * 256: with an exposure, a top value from there on returns a pixel with all
        // bits set.
        if (c[3] >= 65280)
            return ~uint64_t(0);
        const ExposureCorrection& e = *exposure_;
        double m = e.invExposure;
        // Dividing by the falloff brightens what the lens darkened: a table value of 0.5 doubles
        // m.
        if (e.vignetting)
            m /= tableAt(e.vignetteLut, r);
        // In the channel order of c: blue, green, red, with green as the reference.
        const double divisor[3] = {e.blueFactor, 1.0, e.redFactor};
        for (int k = 0; k < 3; ++k) {
            const double linear = tableAt(e.invResponseLut, c[k] / 65535.0);
            // The level is made linear, scaled, and sent back through the response; tableAt holds
            // an x outside 0..1 to the table's ends.
            const double x = linear * m / divisor[k];
            c[k] = uint16_t(std::clamp(tableAt(e.response16, x), 0.0, 65535.0));
        }
    } else {
        const double v = simpleStrength(r);
        simpleCorrection(c, v, 65535, table16_.empty() ? nullptr : table16_.data());
    }
    return uint64_t(c[0]) | uint64_t(c[1]) << 16 | uint64_t(c[2]) << 32 | uint64_t(c[3]) << 48;
}

} // namespace kvl::singlerow
