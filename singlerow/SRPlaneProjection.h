// kvl::singlerow::SRPlaneProjection: the mapping between the single-row
// surface (a vertical cylinder around the camera) and one photo: the size of
// the photo once warped onto the surface, the inverse mapping from a warped
// pixel to a position in the photo, and the correction of each sample for
// vignetting and camera response. Two geometric models: the current one, with
// lens model, optical centre and tilt, and an older one with a simple radial
// correction, kept for older projects. Built for one photo, then only read:
// getPixel and the corrections are called from every worker at once.
#pragma once

#include "core/MappingTransform.h"
#include "singlerow/DocumentPlacement.h"
#include "singlerow/RowPose.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kvl {

namespace ZTRegistration {
class ImageDistortion;
class ExposureCorrection;
} // namespace ZTRegistration

namespace singlerow {

// Entries of the shared arc-cosine table of the tilt step, and its index
// scale: index = integer part of (ratio x kAcosScale + 0.5).
constexpr int kAcosEntries = 262145;
constexpr double kAcosScale = 262144.0;
// The shared table, built on first use (thread-safe) and only read after.
const std::vector<double>& acos_lut();

class SRPlaneProjection {
public:
    // oldModel: the older geometry; width, height: the photo; sensor sides
    // in whole millimetres; focalMm; centreFraction: vertical optical centre
    // as a fraction of the height; radialAmount: simple radial correction
    // (0 none; used by the current model only without a lens model);
    // distortion: the lens model or null; tangentRows: rows placed by the
    // tangent of their vertical angle; vignetteAmount, vignetteShape: the
    // simple vignetting correction (amount 0 none); sixteenBit: build the
    // 16-bit correction table; exposure: the photo's photometric model or
    // null (a private copy is kept that removes vignetting and linearises
    // the response only).
    SRPlaneProjection(bool oldModel, int width, int height, int sensorWidth, int sensorHeight, double focalMm,
                      double centreFraction, double radialAmount, const ZTRegistration::ImageDistortion* distortion,
                      bool tangentRows, bool unused, double vignetteAmount, double vignetteShape, int sixteenBit,
                      const ZTRegistration::ExposureCorrection* exposure);
    ~SRPlaneProjection();

    // Warps by the photo's solved pose instead of the tilt model: warped
    // pixel (x, y) shows surface point (frame column + x, frame line + y);
    // the warped width becomes the frame's and the first column 0. The lens
    // model and the corrections stay.
    void usePose(const PoseFrame& frame);
    bool posed() const { return pose_ != nullptr; }
    // Warps a document piece into its frame on the page instead: warped
    // sample (x, y) shows the piece where the frame says; the warped width
    // becomes the frame's. No lens model and no corrections apply.
    void useFlat(const FlatFrame& frame);
    bool flat() const { return flat_ != nullptr; }
    SRPlaneProjection(const SRPlaneProjection&) = delete;
    SRPlaneProjection& operator=(const SRPlaneProjection&) = delete;

    // Width of the warped photo and the photo column its first column shows
    // from (the first column of the width rule).
    int warpedWidth() const { return warpedWidth_; }
    int firstColumn() const { return c0_; }
    double focalPixels() const { return f_; }

    // The photo position (srcX, srcY) that warped pixel (x, y) shows; returns
    // srcX (current model) or the local scale (older model).
    double getPixel(double x, double y, double* srcX, double* srcY) const;

    // The pixel sampled at (srcX, srcY) of the photo, corrected (8-bit BGRA
    // packed b | g << 8 | r << 16 | a << 24; 16-bit likewise in 16-bit
    // fields). Pixels without data pass unchanged.
    uint32_t applyVignetting(uint32_t pixel, double srcX, double srcY) const;
    uint64_t applyVignetting_16(uint64_t pixel, double srcX, double srcY) const;
    // The same for n pixels in place, at their photo positions; pixels
    // whose flag is false stay as they are.
    void applyVignetting(uint32_t* pixels, const double* srcX, const double* srcY, const bool* take, int n) const;
    void applyVignetting_16(uint64_t* pixels, const double* srcX, const double* srcY, const bool* take,
                            int n) const;
    bool corrects() const { return correct_; }

private:
    double photoColumn(int i) const; // the width rule's p(i)
    void radialRescale(double& a, double& b) const;
    inline double radiusAt(double srcX, double srcY) const;
    // Strength of the simple correction at radius r, -100 .. 100.
    double simpleStrength(double r) const;
    // The simple correction of one pixel's colours (0..maxValue) at strength v.
    template <class C>
    void simpleCorrection(C* bgr, double v, int maxValue, const uint16_t* table) const;

    bool oldModel_;
    int width_, height_;
    double f_;
    double cy_;
    double tilt_ = 0, tanTilt_ = 0, tanTiltOverF_ = 0; // current model
    double slope_ = 0;                                 // older model
    double k_ = 0;
    bool tangentRows_;
    int c0_ = 0;
    int warpedWidth_ = 0;
    double radiusNorm_ = 1;
    std::vector<double> columnH_, columnHyp_; // per warped column, without radial correction
    const ZTRegistration::ImageDistortion* distortion_;
    ZTRenderer::mappingTransform lensFrame_;

    double vcx_, vcy_, halfDiagonal_;
    double vignetteAmount_, vignetteShape_;
    bool correct_;
    std::unique_ptr<ZTRegistration::ExposureCorrection> exposure_;
    std::vector<uint16_t> table8_, table16_;
    struct Pose {
        PoseFrame frame;
        PoseRotation rotation;
        std::vector<double> sinYaw, cosYaw; // per whole warped column
    };
    std::unique_ptr<Pose> pose_;
    std::unique_ptr<FlatFrame> flat_;
};

} // namespace singlerow
} // namespace kvl
