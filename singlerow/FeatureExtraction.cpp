#include "singlerow/FeatureExtraction.h"

#include "align/DHIPDescriptor.h"
#include "align/DHIPDetector.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"

#include <algorithm>
#include <memory>

namespace kvl::singlerow {

namespace {

using ZTDetection::byteImage;
using ZTDetection::DHIPDescriptor;
using ZTDetection::DHIPDetector;
using ZTDetection::Feature;

// Fine thinning grid: cells of this many pixels.
constexpr float kFineCell = 10.0f;
// Working sizes above this keep one more point per fine cell.
constexpr int32_t kLargeDetectionSide = 600;
// The quality level that always keeps the larger count.
constexpr int32_t kHighestQuality = 3;

// Mean of the three colour components, alpha ignored. Other pixel kinds than
// 8 and 16 bits per component give an empty plane.
byteImage greyPlane(const PanoImage& image)
{
    if (image.width <= 0 || image.height <= 0 || !image.rows) return byteImage();
    byteImage grey(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* out = &grey.data[size_t(y) * grey.width];
        if (image.pixelType == pxBGRA8) {
            const uint8_t* p = image.rows[y];
            for (int x = 0; x < image.width; ++x, p += 4)
                out[x] = uint8_t(float(int(p[0]) + int(p[1]) + int(p[2])) / 3.0f);
        } else if (image.pixelType == pxBGRA16) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(image.rows[y]);
            for (int x = 0; x < image.width; ++x, p += 4)
                out[x] = uint8_t(float(int(p[0]) + int(p[1]) + int(p[2])) / 768.0f);
        } else {
            return byteImage();
        }
    }
    return grey;
}

// Points found on a detector, owned until they are handed over.
struct OwnedPoints {
    std::vector<Feature*> list;
    ~OwnedPoints()
    {
        for (Feature* f : list) delete f;
    }
};

// The detector of a photo's grey plane, its maps not filled yet; null when
// the photo has no usable pixels.
std::unique_ptr<DHIPDetector> makeDetector(const PanoImage& image, const _REGISTRATION_CONFIG& settings)
{
    byteImage grey = greyPlane(image);
    if (grey.data.empty()) return nullptr;
    return std::make_unique<DHIPDetector>(std::move(grey), settings.responseStep);
}

// The candidates of the filled maps inside rect, refined and thinned, into
// points.
void findPoints(const DHIPDetector& detector, const _trect& rect, const _REGISTRATION_CONFIG& settings,
                std::vector<Feature*>& points)
{
    detector.findCandidates(rect, settings, points);
    for (Feature*& f : points) {
        if (!detector.refine(*f, rect, settings)) {
            delete f;
            f = nullptr;
        }
    }
    points.erase(std::remove(points.begin(), points.end(), nullptr), points.end());

    const int perFineCell =
        settings.quality == kHighestQuality || settings.maxDetectionSide > kLargeDetectionSide ? 5 : 4;
    DHIPDetector::filterKeypoints(points, kFineCell, kFineCell, perFineCell, 0.0f, 0.0f);
    DHIPDetector::filterKeypoints(points, kFineCell, kFineCell, perFineCell, 0.5f, 0.5f);
    const int cells = std::max(1, settings.gridCells);
    const float cw = float(detector.width()) / float(cells), ch = float(detector.height()) / float(cells);
    DHIPDetector::filterKeypoints(points, cw, ch, settings.featuresPerCell, 0.0f, 0.0f);
    DHIPDetector::filterKeypoints(points, cw, ch, settings.featuresPerCell, 0.5f, 0.5f);
}

// Moves the described points (nulls skipped) to the end of out, positions
// divided by scale when it lies below 1.
void handOver(std::vector<Feature*>& points, double scale, std::vector<Feature*>& out)
{
    points.erase(std::remove(points.begin(), points.end(), nullptr), points.end());
    if (scale < 1.0 && scale > 0.0) {
        for (Feature* f : points) {
            f->x = float(double(f->x) / scale);
            f->y = float(double(f->y) / scale);
        }
    }
    out.insert(out.end(), points.begin(), points.end());
    points.clear();
}

// One photo of the window between the passes of its detection.
struct WindowPhoto {
    InputImage* input = nullptr;
    std::unique_ptr<DHIPDetector> detector;
    _trect rect{0, 0, 0, 0};
    // The factors from the detected copy's pixels to the reported ones.
    double sx = 1.0, sy = 1.0;
    bool rescale = false;
    OwnedPoints points;
};

// A photo's detector on the reduced copy of its image, with its maps sized;
// none when cancelled or without usable pixels. The photo's old features go
// in any case.
void prepareWindowPhoto(const DetectionWindow& window, int index, WindowPhoto& photo)
{
    InputImage* input = window.images[size_t(index)];
    if (!input) return;
    input->features.clearAll();
    // The estimate stops after the detection when cancelled: no photo left
    // need be looked at.
    if (hostCancelled()) return;

    PanoImage* detect = input->workImage ? input->workImage : input->image;
    PanoImage* reference = input->image && !window.workingPixels ? input->image : input->workImage;
    if (!detect || !reference || reference->width <= 0) return;

    std::unique_ptr<PanoImage> scaled;
    const double factor = window.featureDetectionScale;
    if (factor > 0.0 && double(detect->width) > factor * double(detect->width)) {
        scaled.reset(detect->fastDownScale8bit(int(detect->width * factor), int(detect->height * factor)));
        if (!scaled) return;
        detect = scaled.get();
    }
    photo.detector = makeDetector(*detect, GlobalRegConfig);
    if (!photo.detector) return;
    for (int level = 0; level < ZTDetection::kPyramidLevels; ++level) photo.detector->allocateResponses(level);
    photo.input = input;
    photo.rect = {0, 0, detect->width, detect->height};
    // The reduced copy's sides are whole pixels, so its two axes are reduced
    // by slightly different factors (a 1000 x 1500 photo at 800 pixels: 533
    // across, 800 down); one factor for both would stretch every position
    // down the photo, and the row's focal length with it. The copy's pixel x
    // is the photo seen at (x + 1/4) of its step.
    photo.rescale = detect != reference;
    photo.sx = double(reference->width) / double(detect->width);
    photo.sy = double(reference->height) / double(detect->height);
}

// Photos whose detectors are alive at once (about 8 MB each at the pose
// estimate's detection side).
constexpr int kWindowGroup = 12;
// Rows of a level's maps in one item of the response pass.
constexpr int kResponseBand = 32;
// Points described in one item of the descriptor pass.
constexpr int kDescribeRun = 64;

// One group of the window's photos: each pass an item list of its own on
// the pool. A photo's maps are cut into bands and its points into runs, so
// that the last photos of the group do not leave workers idle (twelve
// photos on eight workers, one each, kept four of them waiting through half
// of the detection).
void detectGroup(DetectionWindow& window, int from, int to, int threads)
{
    std::vector<WindowPhoto> photos(size_t(to - from));
    ComputeParallel::forInTurn(0, int(photos.size()), threads,
                               [&](int k, void*) { prepareWindowPhoto(window, from + k, photos[size_t(k)]); });
    if (hostCancelled()) return;

    struct Band {
        WindowPhoto* photo;
        int level, first;
    };
    std::vector<Band> bands;
    for (WindowPhoto& photo : photos) {
        if (!photo.detector) continue;
        for (int level = 0; level < ZTDetection::kPyramidLevels; ++level)
            for (int y = 0; y < photo.detector->levels[level].image.height; y += kResponseBand)
                bands.push_back({&photo, level, y});
    }
    const int count = int(window.images.size());
    const int done = from;
    const int photoCount = to - from;
    ComputeParallel::forInTurn(
        0, int(bands.size()), threads,
        [&](int b, void*) {
            const Band& band = bands[size_t(b)];
            band.photo->detector->createResponseRows(band.level, band.first, band.first + kResponseBand);
        },
        nullptr,
        [&](int d, int total) {
            sr_detection_progress(done + int(int64_t(d) * photoCount / std::max(total, 1)), count);
        },
        1);
    if (hostCancelled()) return;

    ComputeParallel::forInTurn(0, int(photos.size()), threads, [&](int k, void*) {
        WindowPhoto& photo = photos[size_t(k)];
        if (photo.detector) findPoints(*photo.detector, photo.rect, GlobalRegConfig, photo.points.list);
    });

    struct Run {
        WindowPhoto* photo;
        size_t first, end;
    };
    std::vector<Run> runs;
    for (WindowPhoto& photo : photos)
        for (size_t i = 0; i < photo.points.list.size(); i += kDescribeRun)
            runs.push_back({&photo, i, std::min(i + kDescribeRun, photo.points.list.size())});
    ComputeParallel::forInTurn(0, int(runs.size()), threads, [&](int r, void*) {
        const Run& run = runs[size_t(r)];
        std::vector<Feature*>& list = run.photo->points.list;
        // The descriptor's patch buffers are its own: one for each run.
        DHIPDescriptor descriptor(*run.photo->detector);
        for (size_t i = run.first; i < run.end; ++i) {
            if (!descriptor.describe(*list[i])) {
                delete list[i];
                list[i] = nullptr;
            }
        }
    });

    for (WindowPhoto& photo : photos) {
        if (!photo.input) continue;
        std::vector<Feature*>& features = photo.input->features;
        const size_t start = features.size();
        handOver(photo.points.list, 1.0, features);
        if (!photo.rescale) continue;
        for (size_t i = start; i < features.size(); ++i) {
            Feature* f = features[i];
            f->x = float((double(f->x) + 0.25) * photo.sx);
            f->y = float((double(f->y) + 0.25) * photo.sy);
        }
    }
}

} // namespace

void extractImageFeatures(std::vector<Feature*>& out, PanoImage* image, double scale, _trect& rect,
                          const _REGISTRATION_CONFIG& settings)
{
    if (!image) return;
    const std::unique_ptr<DHIPDetector> detector = makeDetector(*image, settings);
    if (!detector) return;
    for (int level = 0; level < ZTDetection::kPyramidLevels; ++level) detector->createResponses(level);
    OwnedPoints points;
    findPoints(*detector, rect, settings, points.list);
    DHIPDescriptor(*detector).describe(points.list);
    handOver(points.list, scale, out);
}

void sr_detection_progress(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, 4 * total);
}

void detectWindowFeatures(DetectionWindow& window, int threads)
{
    const int count = int(window.images.size());
    for (int from = 0; from < count; from += kWindowGroup) {
        detectGroup(window, from, std::min(count, from + kWindowGroup), threads);
        if (hostCancelled()) return;
    }
}

} // namespace kvl::singlerow
