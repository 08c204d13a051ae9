// The stitch tool's engine path: the program's own pipeline, headless.
// A single-row project is created and its photos loaded as the program
// loads them (working copies at the default working size), the row is
// stitched by the stitch driver, rendered by the final render and written
// through the program's JPEG writer. The report comes from the stitched
// project's geometry: every photo is warped onto the row's cylinder around
// the camera (its horizon at a fixed fraction of its height, its optical
// axis at the middle of its warped copy) and placed in the row; the final
// render maps the crop quadrilateral of the row onto the output.
#include "bench/stitch/EngineStitch.h"

#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/StreamImage.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/EngineStart.h"
#include "singlerow/OldSingleRowAlign.h"
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/RowPose.h"
#include "singlerow/SRPlaneProjection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace stitchtool {
namespace {

// The program's default working size of single-row photos (megapixels):
// larger photos are aligned and blended on scaled copies and rendered at
// full size.
constexpr int kWorkingMegapixels = 3;
// The warp's sensor size when the project's is unusable (35 mm film), and
// the largest it takes, millimetres.
constexpr int kFilmWidthMm = 36;
constexpr int kFilmHeightMm = 24;
constexpr double kMaxSensorMm = 1e4;
// The largest memory cap STITCH_BUDGET_MB takes.
constexpr long kMaxBudgetMegabytes = 1L << 20;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

// The time of the current stage; the engine's status lines are stamped
// with it.
StageClock* stageClock = nullptr;

void lap(const char* what) { stageClock->lap(what); }

// The host side of the engine: a temporary folder for checkpoints and
// streamed images, and the status line and debug messages on stdout with
// the time since the stage began, so that the driver's inner stages show
// where the time goes.
std::wstring tempFolder;

const wchar_t* hostTempPath() { return tempFolder.c_str(); }

void hostStatus(const wchar_t* text)
{
    std::printf("  %8.3f s  %6.0f MB  %ls\n", stageClock->seconds(), peakMegabytes(), text ? text : L"");
    std::fflush(stdout);
}

void hostDebug(const char* text, int)
{
    std::printf("  %8.3f s  %s\n", stageClock->seconds(), text ? text : "");
    std::fflush(stdout);
}

// The engine's messages (a photo it cannot read or that is damaged) are
// kept, not printed: the first becomes the tool's one-line reason.
std::wstring engineMessage;

int hostError(const wchar_t* text, const wchar_t*)
{
    if (engineMessage.empty()) engineMessage = text ? text : L"";
    return kAnswerOk;
}

// The one question of the stitch is whether to go on with photos that
// barely overlap. A headless stitch cannot look: it answers No and stops
// (through the cancel slot), rather than lay unrelated photos over each
// other.
std::wstring declinedQuestion;

int hostQuestion(const wchar_t* text, const wchar_t*)
{
    if (declinedQuestion.empty()) declinedQuestion = text && *text ? text : L"?";
    return kAnswerNo;
}

int hostCanceled() { return declinedQuestion.empty() ? 0 : 1; }

// "stitch: WHY: the engine's text" (its first line), exit code 1.
int failWith(const char* why, const std::wstring& text)
{
    const QString first = QString::fromStdWString(text).section(QLatin1Char('\n'), 0, 0);
    return fail(qPrintable(QString::fromUtf8(why) + QStringLiteral(": ") + first));
}

// A point of the output panorama.
struct OutPoint {
    double x, y;
};

// The final render's map from output pixels to the row at full size:
// pixel (x, y) shows row point p0 + x * along + y * down.
struct OutputMap {
    double p0x = 0, p0y = 0, ax = 0, ay = 0, dx = 0, dy = 0;
    int width = 0, height = 0;

    explicit OutputMap(const _tmapping& m)
    {
        width = std::max(1, int(m.width));
        height = std::max(1, int(m.height));
        p0x = m.p[0].x;
        p0y = m.p[0].y;
        ax = double(m.p[1].x - m.p[0].x) / width;
        ay = double(m.p[1].y - m.p[0].y) / width;
        dx = double(m.p[2].x - m.p[0].x) / height;
        dy = double(m.p[2].y - m.p[0].y) / height;
    }
    // Whether the map has an inverse.
    bool valid() const { return ax * dy - ay * dx != 0; }
    OutPoint fromRow(double x, double y) const
    {
        const double det = ax * dy - ay * dx;
        const double rx = x - p0x, ry = y - p0y;
        return {(rx * dy - ry * dx) / det, (ax * ry - ay * rx) / det};
    }
    // Output pixels per full-size row pixel along the row.
    double alongScale() const { return 1.0 / std::hypot(ax, ay); }
};

// The camera a posed photo was rendered with, as the report's pinhole
// camera (principal point in the photo's middle, no lens). The lens
// refinement may move the lens centre off the middle, and the render
// follows it, so the solved pose alone puts the photo up to a few pixels
// from where its pixels landed. The reported camera looks along the ray
// the render took for the middle of the photo, its rows along the ray of a
// point to the right of it; its field of view is the render's.
struct RenderedCamera {
    double yaw = 0, pitch = 0, roll = 0, hfov = 0; // degrees
};

// The world ray of surface point (column, line) of a frame, as PANO_MAP
// describes the surface.
void surfaceRay(const PoseFrame& f, double x, double y, double ray[3])
{
    const double yaw = (f.column + x) / f.scale;
    const double v = (f.line + y) / f.scale;
    if (f.angularLines) {
        ray[0] = std::cos(v) * std::sin(yaw);
        ray[1] = std::sin(v);
        ray[2] = std::cos(v) * std::cos(yaw);
    } else {
        ray[0] = std::sin(yaw);
        ray[1] = v;
        ray[2] = std::cos(yaw);
    }
    const double n = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    for (int k = 0; k < 3; ++k)
        ray[k] /= n;
}

bool renderedCamera(const InputImage& in, const _panoconfig& cfg, double ws, int width, int height,
                    RenderedCamera& camera)
{
    const PanoImage* work = in.workImage;
    if (!work || width <= 0 || height <= 0) return false;
    const SingleRowState& st = work->srState;
    // The frame and projection the final render builds for the photo.
    const WarpSettings warp = WarpSettings::fromConfig(cfg);
    PoseFrame frame;
    frame.pose = storedPose(in.projection);
    frame.pose.hfov = rowFieldOfView(cfg, width, height);
    frame.scale = st.poseScale;
    frame.column = st.poseColumn;
    frame.line = st.poseLine;
    frame.width = int32_t(work->width + st.cropLeft + st.cropRight);
    frame.height = int32_t(work->height);
    frame.angularLines = warp.tangentRows;
    const PoseFrame f = scaledFrame(frame, 1.0 / ws, width, height);
    const double c1 = cfg.legacyLensFlag ? cfg.legacyDistortion : 0.0;
    SRPlaneProjection projection(false, width, height, warp.sensorWidth, warp.sensorHeight, cfg.focalLength,
                                 warp.verticalCentre, c1, in.projection.distortion, warp.tangentRows, false, 0.0,
                                 0.0, 0, nullptr);
    projection.usePose(f);
    const PoseRotation rotation(frame.pose);
    // Surface point whose sample is photo point (u, v) (pixel indices),
    // by Newton steps from the pinhole's answer.
    auto surfaceOf = [&](double u, double v, double& x, double& y) {
        photoToFrame(f, rotation, u - (width / 2.0 - 0.5), v - (height / 2.0 - 0.5), x, y);
        for (int step = 0; step < 6; ++step) {
            double px, py, ax, ay, bx, by;
            projection.getPixel(x, y, &px, &py);
            projection.getPixel(x + 1, y, &ax, &ay);
            projection.getPixel(x, y + 1, &bx, &by);
            const double a = ax - px, b = bx - px, c = ay - py, d = by - py, det = a * d - b * c;
            if (!(std::fabs(det) > 1e-12)) return false;
            const double rx = u - px, ry = v - py;
            x += (d * rx - b * ry) / det;
            y += (a * ry - c * rx) / det;
        }
        return std::isfinite(x) && std::isfinite(y);
    };
    const double middleX = width / 2.0 - 0.5, middleY = height / 2.0 - 0.5;
    double x0, y0, x1, y1;
    if (!surfaceOf(middleX, middleY, x0, y0) || !surfaceOf(middleX + width / 8.0, middleY, x1, y1)) return false;
    double z[3], right[3];
    surfaceRay(f, x0, y0, z);
    surfaceRay(f, x1, y1, right);
    // Camera to world: columns x (right), y (down), z (forward).
    const double along = right[0] * z[0] + right[1] * z[1] + right[2] * z[2];
    double x[3] = {right[0] - along * z[0], right[1] - along * z[1], right[2] - along * z[2]};
    const double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (!(n > 0)) return false;
    for (double& v : x)
        v /= n;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    // R = Ry(yaw) Rx(pitch) Rz(roll): yaw from the third column, pitch and
    // roll from the second row.
    camera.yaw = std::atan2(z[0], z[2]) * kDeg;
    camera.pitch = std::asin(std::clamp(-z[1], -1.0, 1.0)) * kDeg;
    camera.roll = std::atan2(x[1], y[1]) * kDeg;
    camera.hfov = frame.pose.hfov;
    return true;
}

// The report of a row placed by its solved poses: each photo's levelled
// pose as the stitch solved it, and the panorama's geometry from the row's
// surface: output pixel (x, y) shows full-size row point p0 + x along +
// y down, which lies at surface column and line (working pixels) row point
// x working scale + the first photo's surface origin less its placement.
bool writePoseReport(const QString& path, const QStringList& files, const PanoramaSingleRow& doc,
                     const PanoramaOptions& options, const _tmapping& mapping)
{
    const double ws = options.workScale > 0 && options.workScale <= 1 ? options.workScale : 1.0;
    const OutputMap map(mapping);
    if (!map.valid() || doc.images.empty() || !doc.images[0]->workImage) return false;
    const SingleRowState& first = doc.images[0]->workImage->srState;
    if (!(first.poseScale > 0)) return false;
    const double surfaceColumn = first.poseColumn + first.cropLeft - first.placeX;
    const double surfaceLine = first.poseLine - first.placeY;
    // Pixels per radian of the output along its rows and down its columns.
    const double scale = first.poseScale / (ws * map.ax);
    const double downScale = first.poseScale / (ws * map.dy);
    const bool spherical = options.config.spherical;
    const double x0exact = (map.p0x * ws + surfaceColumn) / (ws * map.ax);
    const double y0exact =
        (map.p0y * ws + surfaceLine) / (ws * map.dy) + (spherical ? downScale * kPi / 2 : 0.0);
    const long x0 = std::lround(x0exact), y0 = std::lround(y0exact);
    // The report's world turns by the part of a pixel that makes x0 whole.
    const double turn = (x0 - x0exact) / scale * kDeg;
    if (std::getenv("STITCH_DEBUG"))
        std::printf("pose report: scale %.6f down %.6f x0 %.3f y0 %.3f; photo 0 surface %.1f %.1f place %d %d crop "
                    "%d, map p0 %.1f %.1f along %.5f %.5f down %.5f %.5f\n",
                    scale, downScale, x0exact, y0exact, first.poseColumn, first.poseLine, first.placeX, first.placeY,
                    first.cropLeft, map.p0x, map.p0y, map.ax, map.ay, map.dx, map.dy);

    if (std::getenv("STITCH_DEBUG"))
        for (const InputImage* in : doc.images)
            if (const PanoImage* w = in->workImage)
                std::printf("photo surface %.1f %.1f place %d %d crop %d %d overlap %d %d width %d: %.1f %.1f\n",
                            w->srState.poseColumn, w->srState.poseLine, w->srState.placeX, w->srState.placeY,
                            w->srState.cropLeft, w->srState.cropRight, w->srState.overlapX, w->srState.overlapY,
                            int(w->width), w->srState.poseColumn + w->srState.cropLeft - w->srState.placeX,
                            w->srState.poseLine - w->srState.placeY);
    if (std::getenv("STITCH_DEBUG"))
        for (const InputImage* in : doc.images)
            if (const auto* d = in->projection.distortion)
                std::printf("lens %g %g %g %g shifts %g %g %g %g type %d\n", d->a, d->b, d->c, d->d,
                            d->shiftPortrait[0], d->shiftPortrait[1], d->shiftLandscape[0], d->shiftLandscape[1],
                            int(d->lensType));

    FILE* out = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!out) return false;
    for (int i = 0; i < files.size(); ++i) {
        const InputImage* in = i < int(doc.images.size()) ? doc.images[size_t(i)] : nullptr;
        // The photo as loaded (turned by its EXIF orientation), at full size.
        const PanoImage* full = in ? in->image : nullptr;
        const QSize size = full ? QSize(int(full->width), int(full->height)) : QSize();
        if (!in || !in->workImage || !in->workImage->srState.posed || size.isEmpty()) {
            writeDroppedLine(out, i, files[i]);
            continue;
        }
        RenderedCamera camera;
        if (!renderedCamera(*in, options.config, ws, size.width(), size.height(), camera)) {
            // A photo whose middle the render never samples keeps its solved pose.
            const PhotoPose pose = storedPose(in->projection);
            camera = {pose.yaw, pose.pitch, pose.roll, in->projection.fov};
        }
        const double focal = size.width() / (2.0 * std::tan(camera.hfov / kDeg / 2.0));
        writeCamLine(out, i, files[i], camera.yaw + turn, camera.pitch, camera.roll, focal, camera.hfov);
    }
    std::fprintf(out, "PANO_MAP %s %.9f %ld %ld %d %d\n", spherical ? "spherical" : "cylindrical", scale, x0, y0,
                 map.width, map.height);
    std::fclose(out);
    return true;
}

// The report of a stitched project: one CAM line per photo given, and the
// panorama's geometry.
bool writeReport(const QString& path, const QStringList& files, const PanoramaSingleRow& doc,
                 const PanoramaOptions& options, const _tmapping& mapping, bool closed)
{
    const _panoconfig& cfg = options.config;
    const double ws = options.workScale > 0 && options.workScale <= 1 ? options.workScale : 1.0;
    const OutputMap map(mapping);
    if (!map.valid()) return false;
    // The warp's focal length in pixels of the full-size photo: the
    // photo's diagonal over the sensor's (whole millimetres, as the warp
    // takes them) times the focal length in millimetres.
    auto wholeMm = [](double v, int fallback) {
        return std::isfinite(v) && v >= 1 && v < kMaxSensorMm ? int(v) : fallback;
    };
    const double sensorDiagonal =
        std::hypot(wholeMm(cfg.filmWidth, kFilmWidthMm), wholeMm(cfg.filmHeight, kFilmHeightMm));
    const double horizonFraction =
        cfg.verticalCentreSet && std::isfinite(cfg.verticalCentre) ? std::clamp(cfg.verticalCentre, 0.0, 1.0) : 0.5;

    struct Cam {
        bool used = false;
        double focal = 0, width = 0, height = 0;
        OutPoint axis{0, 0};    // the optical axis's column and the photo's horizon row, output pixels
    };
    const int n = int(files.size());
    std::vector<Cam> cams(static_cast<size_t>(n));
    double focalSum = 0;
    int used = 0;
    const bool debug = std::getenv("STITCH_DEBUG") != nullptr;
    for (int i = 0; i < n && i < int(doc.images.size()); ++i) {
        const PanoImage* work = doc.images[size_t(i)]->workImage;
        // The photo as loaded (turned by its EXIF orientation), at full size.
        const PanoImage* full = doc.images[size_t(i)]->image;
        if (!work || !full || full->width <= 0 || full->height <= 0) continue;
        const QSize size(int(full->width), int(full->height));
        const SingleRowState& st = work->srState;
        Cam& c = cams[size_t(i)];
        c.used = true;
        c.width = size.width();
        c.height = size.height();
        c.focal = std::hypot(c.width, c.height) / sensorDiagonal * cfg.focalLength;
        // The middle of the warped copy (its cropped columns included) is
        // the optical axis; the horizon lies at the fraction of the height.
        const double axisX = st.placeX + (st.cropLeft + double(work->width) + st.cropRight) / 2.0 - st.cropLeft;
        const double horizonY = st.placeY + horizonFraction * work->height;
        c.axis = map.fromRow(axisX / ws, horizonY / ws);
        if (debug)
            std::printf("photo %d place %d %d size %d x %d crop %d %d overlap %d %d -> %.2f %.2f\n", i, st.placeX,
                        st.placeY, int(work->width), int(work->height), st.cropLeft, st.cropRight, st.overlapX,
                        st.overlapY, c.axis.x, c.axis.y);
        focalSum += c.focal;
        ++used;
    }
    if (used == 0 || !(focalSum > 0)) return false;
    if (debug)
        for (size_t k = size_t(n); k < doc.images.size(); ++k)
            if (const PanoImage* work = doc.images[k]->workImage)
                std::printf("closing copy place %d %d size %d x %d overlap %d %d\n", work->srState.placeX,
                            work->srState.placeY, int(work->width), int(work->height), work->srState.overlapX,
                            work->srState.overlapY);
    if (debug)
        std::printf("focal %.4f mm film %.3f x %.3f vc %.4f set %d spherical %d ws %.4f rs %.4f map %d x %d "
                    "(%d %d) (%d %d) (%d %d) (%d %d)\n",
                    cfg.focalLength, cfg.filmWidth, cfg.filmHeight, cfg.verticalCentre, int(cfg.verticalCentreSet),
                    int(cfg.spherical), options.workScale, options.renderScale, mapping.width, mapping.height,
                    mapping.p[0].x, mapping.p[0].y, mapping.p[1].x, mapping.p[1].y, mapping.p[2].x, mapping.p[2].y,
                    mapping.p[3].x, mapping.p[3].y);

    // Output pixels per radian: a closed row spans one turn; an open one
    // has the warp's focal length, scaled from the row to the output.
    const double meanFocal = focalSum / used;
    const double scale = closed ? map.width / (2 * kPi) : meanFocal * map.alongScale();
    // The horizon of the panorama: the photos' horizons, averaged.
    double horizon = 0;
    for (const Cam& c : cams)
        if (c.used) horizon += c.axis.y / used;
    const bool spherical = cfg.spherical;
    const long y0 = std::lround(spherical ? scale * kPi / 2 - horizon : -horizon);
    const double horizonRow = spherical ? scale * kPi / 2 - y0 : -double(y0);
    // The output's row direction turns every photo by the same angle.
    const double roll = -std::atan2(mapping.p[1].y - mapping.p[0].y, double(mapping.p[1].x - mapping.p[0].x));

    FILE* out = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!out) return false;
    for (int i = 0; i < n; ++i) {
        const Cam& c = cams[size_t(i)];
        if (!c.used) {
            writeDroppedLine(out, i, files[i]);
            continue;
        }
        const double yaw = c.axis.x / scale;
        // The photo's frame sits below the panorama's horizon by drop; the
        // camera looks up from its frame's horizon to the photo's middle.
        const double drop = (c.axis.y - horizonRow) / scale;
        const double frame = spherical ? -drop : -std::atan(drop);
        const double inFrame = std::atan((horizonFraction - 0.5) * c.height / c.focal);
        const double hfov = 2 * std::atan(c.width / (2 * c.focal));
        writeCamLine(out, i, files[i], yaw * kDeg, (frame + inFrame) * kDeg, roll * kDeg, c.focal, hfov * kDeg);
    }
    std::fprintf(out, "PANO_MAP %s %.9f %d %ld %d %d\n", spherical ? "spherical" : "cylindrical", scale, 0, y0,
                 map.width, map.height);
    std::fclose(out);
    return true;
}

// The settings record as a fresh installation's settings file gives it, in
// the fields a headless stitch reads: overlap limits, the focal-length and
// film defaults, the project option defaults, exposure switches, blending,
// detection and optimisation. New projects copy from it.
// STITCH_AUTO_CORRECT=0 turns the automatic levels off, as the preference
// does: the row's black and white levels stretch the panorama's tones, which
// a score with one gain per channel counts as error.
void useDefaultSettings()
{
    _CONFIG& g = globalConfig;
    g.minOverlap = 10;
    g.maxOverlap = 85;
    g.maxVertOffset = 10;
    g.focalWorkingSide = 128;
    g.alignWorkingSide = 64;
    g.adaptive = 1;
    g.adaptiveMr = 100;
    g.defaultFocalLength = 40.0;
    g.defaultFilmWidth = 36.0;
    g.defaultFilmHeight = 24.0;
    g.optionDefaultHalf = 0.5;
    const int32_t defaults1[4] = {0, 1, 0, 0}, defaults2[4] = {1, 1, 1, 1};
    std::copy(defaults1, defaults1 + 4, g.optionDefaults1);
    std::copy(defaults2, defaults2 + 4, g.optionDefaults2);
    g.exposureAutoMatch = 1;
    const char* autoCorrect = std::getenv("STITCH_AUTO_CORRECT");
    g.exposureAutoCorrect = autoCorrect && std::strcmp(autoCorrect, "0") == 0 ? 0 : 1;
    g.whiteBalanceAutoCorrect = 1;
    g.interpolation = 0;
    g.fillGaps = 2;
    g.defaultDpi = 72;
    g.proposedRenderSize = 250;
    g.detection = 1;
    g.autoOptimize = true;
    g.autoStrongDistortion = true;
    g.optimizeModeR = 0;
    g.optimizeModeF = 1;
    g.previewSize = 1000000;
    g.photoSphereXmp = true;
}

// The focal-length presets the stitch commands give a new project before
// its first stitch while the setting "take the EXIF focal length" is on
// (its default): the first photo's 35 mm equivalent focal length, searched
// within a tolerance that depends on it, on the 35 mm film format. Without
// that EXIF value the project keeps its defaults.
constexpr double kShortFocalMm = 13.0;
constexpr int32_t kShortFocalTolerance = 20;
constexpr int32_t kFocalTolerance = 15;
constexpr int32_t kFocalEstimated = 1;
constexpr int32_t kFocalKnown = 2;
constexpr double kMaxKnownFocalMm = 10000.0;

bool presetExifFocalLength(PanoramaSingleRow& doc, PanoramaOptions& options)
{
    if (doc.images.empty() || !doc.images[0]->metadata.exif) return false;
    double focal35 = 0;
    if (!doc.images[0]->metadata.exif->get35mmFilmFocalLength(&focal35) || !(focal35 > 0)) return false;
    _panoconfig& cfg = options.config;
    cfg.useExif = true;
    cfg.cameraType = 0;
    cfg.focalSearch = kFocalEstimated;
    cfg.focalLength = focal35;
    cfg.focalRange = focal35 < kShortFocalMm ? kShortFocalTolerance : kFocalTolerance;
    options.focalLengthSetting = focal35;
    options.focalSearchSetting = kFocalEstimated;
    return true;
}

// The check only asks whether the last photo overlaps the first: photos
// 800 columns wide still give an overlapping pair hundreds of verified
// matches, at a fourth of the detection's work on the feature path's 1600.
constexpr int kClosureWidth = 800;

// Whether the row closes into a full circle. The program asks the user
// (partial or 360-degree stitch); a careful default decides from the
// photos: a row of three or more whose last photo overlaps the first is
// taken as closed. It needs only the files, so its photos are read and
// their features found while the pool loads the row (closureFeatures);
// rowCloses matches them once the load is done, since the matching runs
// on the pool, and a loop started while another holds the pool runs on its
// caller alone.
std::future<std::unique_ptr<PairFeatures>> closureFeatures(const QStringList& files)
{
    if (files.size() < 3) return {};
    // Without a thread to spare the check runs when it is asked for.
    return std::async(std::launch::async | std::launch::deferred, detectPairFeatures, files.first(), files.last(),
                      kClosureWidth);
}

bool rowCloses(std::future<std::unique_ptr<PairFeatures>>& features)
{
    if (!features.valid()) return false;
    const std::unique_ptr<PairFeatures> pair = features.get();
    return verifiedMatches(*pair) >= kMinPairInliers;
}

} // namespace

int stitchWithEngine(const QString& outDir, const QStringList& files)
{
    if (files.size() > kMaxPhotos) return fail("too many photos");
    engineMessage.clear();
    declinedQuestion.clear();
    StageClock clock;
    stageClock = &clock;
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/stitchXXXXXX"));
    if (!temp.isValid()) return fail("cannot create a temporary folder");
    tempFolder = Utf8ToWString(temp.path().toStdString() + "/");

    tPanoInterface host{};
    host.panoTempPath = hostTempPath;
    host.setStatus = hostStatus;
    host.statusText = hostStatus;
    host.debugOut = hostDebug;
    host.messageBoxError = hostError;
    host.progMsgBoxError = hostError;
    host.messageBoxQuestion = hostQuestion;
    host.canceled = hostCanceled;
    startEngine(&host);
    useDefaultSettings();
    ZTRenderer::DiskStreamImgManager::initialize(tempFolder);
    // The streamed images keep as many blocks in memory as the machine's
    // memory allows (two thirds of it); STITCH_BUDGET_MB caps that for a
    // measurement of what the pipeline needs at least.
    if (const char* cap = std::getenv("STITCH_BUDGET_MB")) {
        const long megabytes = std::strtol(cap, nullptr, 10);
        if (megabytes > 0 && megabytes < kMaxBudgetMegabytes)
            ZTRenderer::DiskStreamImgManager::limitBudget(
                int(std::max<int64_t>(1, int64_t(megabytes) * 1048576 / ZTRenderer::StreamImage::kBlockLimit)));
    }
    // The tool's main has set up the program's format modules.
    if (!Formats || Formats->jpegId < 0) {
        ZTRenderer::DiskStreamImgManager::shutdown();
        return fail("cannot load the image format modules");
    }

    int status = 0;
    {
        PanoramaProject project(1);
        auto* doc = new PanoramaSingleRow(&project, panoSingleRow, L"stitch");
        project.document = doc;
        fillDocumentHooks(*doc);

        std::vector<std::wstring> paths;
        for (const QString& f : files)
            paths.push_back(Utf8ToWString(f.toStdString()));
        std::future<std::unique_ptr<PairFeatures>> closure = closureFeatures(files);
        // Photos are turned by their EXIF orientation, as the setting's
        // default says. The load reports a photo it cannot read, or one
        // whose file is damaged, through the host's message slot.
        const bool loaded = doc->loadImages(paths, true, nullptr, kWorkingMegapixels, false);
        lap("load");
        if (!loaded || doc->images.size() != size_t(files.size())) {
            status = engineMessage.empty() ? fail("cannot load the photos")
                                           : failWith("cannot load the photos", engineMessage);
        } else if (!engineMessage.empty()) {
            // A damaged photo's invented part would show as a grey block.
            status = failWith("a photo is damaged", engineMessage);
        } else {
            // The working depth follows the photos: 16 bits when any is deeper.
            for (InputImage* in : doc->images)
                if (in->workImage && in->workImage->bytesPerPixel != 4) doc->highBitDepth = true;
            // Whether anything gave the focal length a start: without one
            // the stitch estimates it from the photos alone, and says so.
            bool focalStart = presetExifFocalLength(*doc, project.options);
            if (focalStart)
                std::printf("focal length preset from EXIF: %.2f mm (35 mm film)\n",
                            project.options.config.focalLength);
            // STITCH_FOCAL_MM: a known focal length (35 mm film) taken as
            // fixed, as the focal panel's "known" mode does; for measuring
            // the rest of the pipeline apart from the focal-length search.
            if (const char* known = std::getenv("STITCH_FOCAL_MM")) {
                const double mm = std::strtod(known, nullptr);
                if (mm > 0 && mm < kMaxKnownFocalMm) {
                    project.options.config.cameraType = 0;
                    project.options.config.focalSearch = kFocalKnown;
                    project.options.config.focalLength = mm;
                    project.options.focalSearchSetting = kFocalKnown;
                    project.options.focalLengthSetting = mm;
                    std::printf("focal length known: %.3f mm (35 mm film)\n", mm);
                    focalStart = true;
                }
            }
            // STITCH_START_FOCAL_MM: the focal length to start from (35 mm
            // film), searched within the EXIF preset's tolerance, as if the
            // photos' EXIF data had said it; for measuring how far the
            // estimate depends on its start.
            if (const char* start = std::getenv("STITCH_START_FOCAL_MM")) {
                const double mm = std::strtod(start, nullptr);
                if (mm > 0 && mm < kMaxKnownFocalMm) {
                    _panoconfig& cfg = project.options.config;
                    cfg.cameraType = 0;
                    cfg.focalSearch = kFocalEstimated;
                    cfg.focalLength = mm;
                    cfg.focalRange = mm < kShortFocalMm ? kShortFocalTolerance : kFocalTolerance;
                    project.options.focalSearchSetting = kFocalEstimated;
                    project.options.focalLengthSetting = mm;
                    std::printf("focal length start: %.3f mm (35 mm film)\n", mm);
                    focalStart = true;
                }
            }
            if (!focalStart)
                std::printf("focal length: the photos carry no EXIF focal length; estimated by the stitch\n");
            // STITCH_HORIZON: the horizon preset, as a fraction of the photo
            // height from the top (the program's default: the middle).
            if (const char* horizon = std::getenv("STITCH_HORIZON")) {
                const double h = std::strtod(horizon, nullptr);
                if (h > 0 && h < 1) {
                    project.options.config.verticalCentre = h;
                    project.options.config.verticalCentreSet = true;
                    std::printf("horizon preset at %.3f of the height\n", h);
                }
            }
            const bool closed = rowCloses(closure);
            std::printf("row %s\n", closed ? "closed (360 degrees)" : "open");
            lap("closure");
            const bool stitched = doc->Stitch(closed, false, nullptr, nullptr, true);
            lap("stitch");
            if (!declinedQuestion.empty()) {
                status = failWith("the photos share too little overlap (answered No)", declinedQuestion);
            } else if (!stitched && doc->rowOrderStopped() && doc->rowOrder.kind == RowOrder::rightToLeft) {
                status = fail("the photos run right to left: give them in the other order");
            } else if (!stitched && doc->rowOrderStopped()) {
                QString steps;
                for (int i : doc->rowOrder.stepsBack)
                    steps += QStringLiteral(", %1 lies left of %2")
                                 .arg(QFileInfo(files.value(i + 1)).fileName(), QFileInfo(files.value(i)).fileName());
                status = fail(qPrintable(QStringLiteral("the photos are out of order") + steps));
            } else if (!stitched) {
                status = engineMessage.empty() ? fail("the stitch failed")
                                               : failWith("the stitch failed", engineMessage);
            } else {
                // The render panel starts from the crop of the whole row.
                if (!doc->cropSet()) doc->calcCrop(closed);
                // STITCH_RENDER_SCALE: the output size as a fraction of the
                // full one, as the render panel's percentage sets it; a row
                // of large photos is wider than a JPEG's 65,535 pixels.
                if (const char* scale = std::getenv("STITCH_RENDER_SCALE")) {
                    const double s = std::atof(scale);
                    if (s > 0.0 && s <= 1.0) project.options.renderScale = s;
                }
                doc->CalcFOV(tPanoEditMode(kEditModeRenderCrop));
                _tmapping mapping{};
                int w = 0, h = 0;
                doc->projectedRenderSize(w, h, &mapping);
                std::printf("panorama %d x %d, %zu photos, focal %.3f mm\n", w, h, files.size(),
                            project.options.config.focalLength);
                const _panoconfig& tone = project.options.config;
                std::printf("levels black %d white %d, global factor %.4f%s\n", tone.autoBlackLevel,
                            tone.autoWhiteLevel, tone.autoExposureFactor, tone.expCorr ? "" : " (not applied)");
                for (size_t i = 0; i < doc->images.size(); ++i)
                    if (const ZTRegistration::ExposureCorrection* x = doc->images[i]->projection.exposure)
                        std::printf("photo %zu: exposure %+.3f EV%s\n", i, std::log2(x->exposure),
                                    doc->images[i]->workImage && doc->images[i]->workImage->srState.expMatched
                                        ? ""
                                        : " (not matched)");
                const QString pano = outDir + QStringLiteral("/pano.jpg");
                ImgMetadata meta;
                const bool written = Formats->saveDiskRenderImgAndFlash(
                    doc, &meta, Utf8ToWString(pano.toStdString()).c_str(), Formats->jpegId, nullptr, true);
                lap("render");
                if (!written) {
                    status = engineMessage.empty() ? fail("the final render could not be written")
                                                   : failWith("the final render could not be written", engineMessage);
                } else if (!(rowPlacedByPoses(project.options.config)
                                 ? writePoseReport(outDir + QStringLiteral("/cams.txt"), files, *doc,
                                                   project.options, doc->lastRenderMapping)
                                 : writeReport(outDir + QStringLiteral("/cams.txt"), files, *doc, project.options,
                                               doc->lastRenderMapping, closed))) {
                    status = fail("cannot write cams.txt");
                }
                lap("report");
            }
        }
    }
    ZTRenderer::DiskStreamImgManager::shutdown();
    return status;
}

} // namespace stitchtool
