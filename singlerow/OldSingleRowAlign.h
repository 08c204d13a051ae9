// The older image-comparison alignment of a single row: every photo is
// warped onto the row's cylinder, then each right photo's horizontal overlap
// with its left neighbour and its vertical offset are found by comparing
// reduced, embossed copies of the pair, first coarsely over the allowed
// range, then refined at ever finer scales. Without a known focal length, it
// is first estimated by warping one well-overlapping pair at a sweep of focal
// lengths and keeping the one at which the pair matches best.
//
// One aligner per alignment run, on the GUI thread; the warps and the pair
// searches run on the worker pool. Progress, status texts, the cancel flag
// and the small-overlap question go through the host table.
#pragma once

#include "core/ImageScale.h"
#include "singlerow/ImageCompare.h"
#include "singlerow/DocumentPlacement.h"
#include "singlerow/RowOrder.h"
#include "singlerow/RowPose.h"

#include <cstdint>
#include <vector>

namespace kvl {

class PanoImage;
struct _panoconfig;
struct _CONFIG;

namespace ZTRegistration {
class ImageDistortion;
class ExposureCorrection;
} // namespace ZTRegistration

namespace singlerow {

// Smaller side the reduced copies keep at least: for the overlap search and
// for the focal-length sweep.
constexpr int alignWorkingSide = 64;
constexpr int focalWorkingSide = 128;
// A pair overlapping more than this share of the narrower photo is taken
// for the focal sweep at once (percent).
constexpr int kTakePairOverlapPercent = 18;
// Focal range of the sweep, millimetres.
constexpr double kMinSweepFocal = 10.0;
constexpr double kMaxSweepFocal = 280.0;

// The settings of the overlap search ("Stitch" section): the overlap widths
// tried (percent of the narrower photo) and the vertical offsets (percent of
// the lower photo), and the focal length assumed when none is given.
struct OldAlignSettings {
    int minOverlap = 10;    // 5 .. 40
    int maxOverlap = 85;    // 40 .. 95
    int maxVertOffset = 10; // 0 .. 30
    double defaultFocal = 40.0;

    // From the settings record, each value clamped to its range.
    static OldAlignSettings fromConfig(const _CONFIG& config);
    OldAlignSettings clamped() const;
};

// What a warp takes of the project's configuration.
struct WarpSettings {
    int sensorWidth = 36; // millimetres
    int sensorHeight = 24;
    double verticalCentre = 0.5; // optical centre as a fraction of the height
    bool tangentRows = false;    // the configuration's projection flag

    static WarpSettings fromConfig(const _panoconfig& config);
};

// Brings back the unwarped pixels of a photo that the focal estimate warped.
class UnwarpedSource {
public:
    virtual bool reloadUnwarped(PanoImage* image) = 0;

protected:
    ~UnwarpedSource() = default;
};

// Reloads from the photo's own backup (without colour management).
class BackupReload : public UnwarpedSource {
public:
    bool reloadUnwarped(PanoImage* image) override;
};

namespace GlobalAlign {
// Warps the image onto the row's cylinder in place (current model) with
// focal length f (mm), the radial correction c1 and the simple vignetting
// correction of amount c3 x 100 and shape c2; rows on the worker pool. With
// recordOutline the valid region is written into both outlines.
void focal_correction(PanoImage* image, const WarpSettings& settings,
                      const ZTRegistration::ImageDistortion* distortion,
                      const ZTRegistration::ExposureCorrection* exposure, bool recordOutline, bool useCallback,
                      tImageScale::ProgressProc callback, double f, double c1, double c2, double c3);
// Warps the image by its solved pose onto the row's surface (the frame says
// where), with the lens model and corrections of focal_correction, and
// records the frame and the photo's inner outline in the image's placement.
void focal_correction_pose(PanoImage* image, const WarpSettings& settings,
                           const ZTRegistration::ImageDistortion* distortion,
                           const ZTRegistration::ExposureCorrection* exposure, const PoseFrame& frame, double f,
                           double c1, double c2, double c3);
// Warps a document piece into its frame on the page (bilinear; no lens
// model and no corrections) and records the frame and the piece's inner
// outline in the image's placement.
void focal_correction_flat(PanoImage* image, const FlatFrame& frame);
// The same with the older model, no lens model and no exposure record, row
// by row on the calling thread.
void focal_correction_old(PanoImage* image, const WarpSettings& settings, bool recordOutline, bool useCallback,
                          tImageScale::ProgressProc callback, double f, double c1, double c2, double c3);
} // namespace GlobalAlign

class OldSingleRowAlign {
public:
    int bestShiftX = 0, bestShiftY = 0;
    int bestWindowLow = 0, bestWindowHigh = 0, bestWindowShift = 0;
    double minFocal = kMinSweepFocal, maxFocal = kMaxSweepFocal;
    double bestScore = 1e10;
    double bestFocal = -1.0;
    double fineLow = 0, fineHigh = 0;

    // A document project is not warped onto the row's surface: its
    // overlaps are searched, each pair is refined to a turn and a fractional
    // shift, and each piece is warped onto the page by its placement.
    bool documentProject = false;
    // The document's piece placements, by index (working pixels): given one
    // per piece (a project read back), the pieces are warped by them and the
    // overlaps follow; otherwise filled by the alignment.
    std::vector<FlatPlacement> flatPlacements;
    // The simple vignetting correction of the warps (amount c3, shape c2),
    // used when the configuration enables it.
    double vignetteAmount = 0, vignetteShape = 0;
    // Per-photo lens model and photometric model for the final warps, by
    // index (either may be shorter than the image list or hold nulls).
    std::vector<const ZTRegistration::ImageDistortion*> distortions;
    std::vector<const ZTRegistration::ExposureCorrection*> exposures;
    // The solved, levelled pose of every photo, by index: when it holds one
    // per photo, each photo is warped by its own pose onto the row's surface
    // and the neighbours' offsets follow from the poses instead of a search.
    std::vector<PhotoPose> poses;
    // Which way the row runs, when the feature estimate could tell; with
    // stopOutOfOrder a row that does not run left to right ends the
    // alignment there (false, stoppedForOrder set).
    RowOrder rowOrder;
    bool stopOutOfOrder = false;
    bool stoppedForOrder = false;

    OldSingleRowAlign(const OldAlignSettings& settings, UnwarpedSource& unwarped);
    virtual ~OldSingleRowAlign() = default;

    // Refines the focal length when asked, warps every photo (not a single
    // photo unless single, not a document) and finds every neighbour's
    // overlap; false when the refinement failed or the user cancelled.
    virtual bool align(std::vector<PanoImage*>& images, bool single, bool b1, bool b2);
    virtual void init(bool refineFocal, _panoconfig* config, bool oldModel, bool keepOffsets);
    // Estimates the focal length from the photos first .. last; writes it into
    // the configuration and sets the focal mode to 2 (known).
    virtual bool RefineFocalLength(std::vector<PanoImage*>& images, int first, int last, bool b1, bool b2);

    // Finds R's overlap width and vertical offset against L and sets its
    // aligned mark.
    void alignImage(PanoImage* L, PanoImage* R, bool progress);

    _panoconfig* config() const { return config_; }

protected:
    // Whether the stitch rebuilds a project read from its file (the stored
    // offsets and lens stand).
    bool keepsOffsets() const { return keepOffsets_; }
    const OldAlignSettings& settings() const { return settings_; }

private:
    // Warps every photo by its pose and, unless the stored offsets stand,
    // places each right neighbour from the two frames.
    void warpByPoses(std::vector<PanoImage*>& images, double c1, double c2, double c3);
    // Places and warps the pieces of a document (see flatPlacements).
    void placeDocument(std::vector<PanoImage*>& images);
    void warp(PanoImage* image, double f, const ZTRegistration::ImageDistortion* distortion,
              const ZTRegistration::ExposureCorrection* exposure, bool outline, bool progress, double c1, double c2,
              double c3);
    double sweepFocal(PanoImage* Ls, PanoImage* Rs, double phi, double texture, int& windowLow, int& windowHigh,
                      int& windowShift, int& shift, int& rowShift);

    OldAlignSettings settings_;
    UnwarpedSource& unwarped_;
    bool refineFocal_ = false;
    _panoconfig* config_ = nullptr;
    bool oldModel_ = false;
    bool keepOffsets_ = false;
    int previousFocalMode_ = 0;
};

} // namespace singlerow
} // namespace kvl
