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

} // namespace

void extractImageFeatures(std::vector<Feature*>& out, PanoImage* image, double scale, _trect& rect,
                          const _REGISTRATION_CONFIG& settings)
{
    if (!image) return;
    byteImage grey = greyPlane(*image);
    if (grey.data.empty()) return;

    DHIPDetector detector(std::move(grey), settings.responseStep);
    for (int level = 0; level < ZTDetection::kPyramidLevels; ++level) detector.createResponses(level);

    // Owns the points until they are handed to out.
    struct Points {
        std::vector<Feature*> list;
        ~Points()
        {
            for (Feature* f : list) delete f;
        }
    } points;
    detector.findCandidates(rect, settings, points.list);
    for (Feature*& f : points.list) {
        if (!detector.refine(*f, rect, settings)) {
            delete f;
            f = nullptr;
        }
    }
    points.list.erase(std::remove(points.list.begin(), points.list.end(), nullptr), points.list.end());

    const int perFineCell =
        settings.quality == kHighestQuality || settings.maxDetectionSide > kLargeDetectionSide ? 5 : 4;
    DHIPDetector::filterKeypoints(points.list, kFineCell, kFineCell, perFineCell, 0.0f, 0.0f);
    DHIPDetector::filterKeypoints(points.list, kFineCell, kFineCell, perFineCell, 0.5f, 0.5f);
    const int cells = std::max(1, settings.gridCells);
    const float cw = float(detector.width()) / float(cells), ch = float(detector.height()) / float(cells);
    DHIPDetector::filterKeypoints(points.list, cw, ch, settings.featuresPerCell, 0.0f, 0.0f);
    DHIPDetector::filterKeypoints(points.list, cw, ch, settings.featuresPerCell, 0.5f, 0.5f);

    DHIPDescriptor descriptor(detector);
    descriptor.describe(points.list);

    if (scale < 1.0 && scale > 0.0) {
        for (Feature* f : points.list) {
            f->x = float(double(f->x) / scale);
            f->y = float(double(f->y) / scale);
        }
    }
    out.insert(out.end(), points.list.begin(), points.list.end());
    points.list.clear();
}

void sr_detection_loop(int index, void* context)
{
    auto* window = static_cast<DetectionWindow*>(context);
    if (!window || index < 0 || size_t(index) >= window->images.size()) return;
    InputImage* input = window->images[size_t(index)];
    if (!input) return;
    input->features.clearAll();
    // The estimate stops after the detection when cancelled: no photo left
    // need be looked at.
    if (hostCancelled()) return;

    PanoImage* detect = input->workImage ? input->workImage : input->image;
    PanoImage* reference = input->image && !window->workingPixels ? input->image : input->workImage;
    if (!detect || !reference || reference->width <= 0) return;

    std::unique_ptr<PanoImage> scaled;
    const double factor = window->featureDetectionScale;
    if (factor > 0.0 && double(detect->width) > factor * double(detect->width)) {
        scaled.reset(detect->fastDownScale8bit(int(detect->width * factor), int(detect->height * factor)));
        if (!scaled) return;
        detect = scaled.get();
    }
    _trect rect{0, 0, detect->width, detect->height};
    extractImageFeatures(input->features, detect, 1.0, rect, GlobalRegConfig);
    if (detect == reference) return;
    // The reduced copy's sides are whole pixels, so its two axes are reduced
    // by slightly different factors (a 1000 x 1500 photo at 800 pixels: 533
    // across, 800 down); one factor for both would stretch every position
    // down the photo, and the row's focal length with it. The copy's pixel x
    // is the photo seen at (x + 1/4) of its step.
    const double sx = double(reference->width) / double(detect->width);
    const double sy = double(reference->height) / double(detect->height);
    for (Feature* f : input->features) {
        f->x = float((double(f->x) + 0.25) * sx);
        f->y = float((double(f->y) + 0.25) * sy);
    }
}

void sr_detection_progress(int done, int total)
{
    if (panoInterface.setProgress) panoInterface.setProgress(done, 4 * total);
}

void detectWindowFeatures(DetectionWindow& window, int threads)
{
    ComputeParallel::forBlocks(int(window.images.size()), threads, sr_detection_loop, &window,
                               sr_detection_progress, 1);
}

} // namespace kvl::singlerow
