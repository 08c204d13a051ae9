// The stitch tool's feature-placement path, on a row of photos with the
// default settings. The photos are detected, matched and verified pair
// by pair, placed one by one beside their best partner with an adjustment
// after each, and a final robust pass fits the lens; the row is levelled,
// every photo is rendered into an equirectangular panorama through the tiled
// projection with each photo's exposure and the lens' vignetting, both
// fitted in the photos' overlaps, undone, and the photos are cross-faded
// towards their edges. Writes OUT_FOLDER/pano.jpg
// and OUT_FOLDER/cams.txt (one CAM line per photo, DROPPED for a photo left
// out, and the PANO_MAP line of the panorama's geometry).
#include "bench/stitch/EngineStitch.h"
#include "bench/stitch/PhotoFiles.h"
#include "align/FeatureMatch.h"
#include "align/ImageAdjustment.h"
#include "align/MinimizeExposureTask.h"
#include "align/TrustRegionLM.h"
#include "align/MatchingImgPair.h"
#include "align/PanoramaOrientation.h"
#include "align/RegistrationConfig.h"
#include "align/RowPlacement.h"
#include "core/ExposureCorrection.h"
#include "core/InvEMoR.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/RenderDestination.h"
#include "core/ThreadPool.h"
#include "imageio/JpegRead.h"
#include "project/InputImage.h"
#include "render/Projection.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"
#include "singlerow/FeatureExtraction.h"
// After the engine headers: Qt defines macros the engine uses as names.
#include "bench/common/PanoFromQImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <malloc.h>
#include <sys/mman.h>

using namespace kvl;
using namespace kvl::ZTRegistration;

namespace stitchtool {
namespace {

// The field of view the photos start from when nothing says otherwise.
constexpr double kStartFov = 50.0;
// Photos are aligned on working images at most this wide; the panorama is
// rendered from the full photos.
constexpr int kWorkWidth = 1600;
// Bounds on untrusted input.
constexpr int64_t kMaxPanoPixels = int64_t(1) << 31;
constexpr int kMaxPhotoSide = 65535;
// The blend weight of a layer pixel, in the fourth byte of its colour.
constexpr int kFullWeight = 255;
// The panorama is blended and written this many rows at a time.
constexpr int kBandRows = 64;
constexpr int kJpegQuality = 92;
// Pixels added around each photo's computed box.
constexpr int kBoxMargin = 2;
// Full photos decoded ahead of the one being rendered, each on its own
// thread and holding a whole photo in memory; one keeps up with the render.
constexpr int kDecodeAhead = 1;
// Scanlines asked of the JPEG decoder at a time.
constexpr int kDecodeRows = 16;
// The most the JPEG decoder shrinks a photo by while decoding it.
constexpr unsigned kMaxDecodeShrink = 8;
constexpr double kPi = 3.14159265358979323846;
// Photometric fit: the working images are rendered into a panorama this
// many times coarser than the working scale, pixel pairs of overlapping
// photos are taken on a grid of this stride where both photos weigh at
// least kMinSampleWeight and the neighbourhood is flat, and at most this
// many per pair.
constexpr double kFitCoarsening = 4.0;
constexpr int kSampleStride = 1;
constexpr int kMinSampleWeight = 16;
constexpr int kMaxSampleSpread = 12;
constexpr int kDarkestSample = 10, kBrightestSample = 245;
constexpr size_t kMaxSamplesPerPair = 400;
// The vignetting is fitted from this many samples over all pairs; with
// fewer, but at least kMinExposureSamples a photo, the exposures alone are,
// and with fewer still the photos stay as they are.
constexpr size_t kMinVignettingSamples = 500;
constexpr size_t kMinExposureSamples = 10;
// Linear light to sRGB through a table this fine.
constexpr int kEncodeEntries = 16384;
// Steps of the correction's gain over the squared radius.
constexpr int kGainSteps = 2048;

struct Photo {
    QString file;
    int width = 0, height = 0;           // full photo
    InputImage input;                    // working image and pose
    double workScale = 1.0;              // working width over full width
    bool placed = false;
    int damage = 0;                      // what reading the file found (kFormatDamage*)
};

using benchsupport::toPano;

// Zeroed pixels straight from the system, in huge pages where it gives
// them: a layer is tens of megabytes, and faulting it in page by page costs
// more than rendering it. The pages are first touched by the workers that
// render into them.
class LayerPixels {
public:
    LayerPixels() = default;
    LayerPixels(const LayerPixels&) = delete;
    LayerPixels& operator=(const LayerPixels&) = delete;
    LayerPixels(LayerPixels&& other) noexcept { swap(other); }
    LayerPixels& operator=(LayerPixels&& other) noexcept
    {
        swap(other);
        return *this;
    }
    ~LayerPixels() { release(); }

    // False when the system has no room.
    bool allocate(size_t count)
    {
        release();
        const size_t size = std::max<size_t>(count * sizeof(pixel8), 1);
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        madvise(p, size, MADV_HUGEPAGE); // advice only; plain pages work too
        first = static_cast<pixel8*>(p);
        bytes = size;
        return true;
    }

    pixel8* data() const { return first; }
    pixel8& operator[](size_t i) const { return first[i]; }

private:
    void release()
    {
        if (first)
            munmap(first, bytes);
        first = nullptr;
        bytes = 0;
    }
    void swap(LayerPixels& other) noexcept
    {
        std::swap(first, other.first);
        std::swap(bytes, other.bytes);
    }

    pixel8* first = nullptr;
    size_t bytes = 0;
};

// One photo rendered into the panorama: its rectangle, and its colours
// with their blend weight in the fourth byte (0: the photo does not count
// there; kFullWeight: full weight).
struct Layer {
    _trect rect{-1, -1, -1, -1};
    LayerPixels pixels;
    // Distance from the photo's centre over its half diagonal, per pixel;
    // kept only for the photometric fit.
    std::vector<float> radius;
    int w() const { return rect.right - rect.left; }
    int h() const { return rect.bottom - rect.top; }
};

// Where a JPEG decode puts its rows: allocate(width, height) makes room
// (false: refuse the photo), row(y) is where row y goes, as 4-byte BGRX.
struct DecodeTarget {
    std::function<bool(int, int)> allocate;
    std::function<uint8_t*(int)> row;
};

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool damaged = false;
};

void jumpOnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void keepJpegWarnings(j_common_ptr) {}

// The warnings after which libjpeg has invented rows or blocks (grey) to
// go on; such a photo is left to the format modules, which name the damage.
void noteJpegDamage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_HUFF_BAD_CODE:
        reinterpret_cast<JpegErrors*>(info->err)->damaged = true;
        break;
    default:
        break;
    }
}

// Ends a decode of a progressive file built with endless scans.
void limitJpegScans(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        jumpOnJpegError(info);
}

// Decodes a colour or grey JPEG file straight into target, skipping the
// copies and conversions of the general image reader; *fullSize receives
// the photo's size. With minWidth above 0 the decoder shrinks the photo by
// 2, 4 or 8 in its own transform as far as the width stays at least
// minWidth, which is much cheaper than decoding it whole. False when the
// file is not such a JPEG, is damaged or too large; the caller then falls
// back to the program's format modules, which report what is wrong.
bool decodeJpeg(const QString& path, const DecodeTarget& target, int minWidth, QSize* fullSize)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    unsigned char magic[2] = {0, 0};
    if (std::fread(magic, 1, 2, file) != 2 || magic[0] != 0xFF || magic[1] != 0xD8) {
        std::fclose(file);
        return false;
    }
    std::rewind(file);
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    progress.progress_monitor = limitJpegScans;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnJpegError;
    errors.base.output_message = keepJpegWarnings;
    errors.base.emit_message = noteJpegDamage;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    info.progress = &progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool colour = info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB ||
                        info.jpeg_color_space == JCS_GRAYSCALE;
    if (!colour || info.image_width > JDIMENSION(kMaxPhotoSide) || info.image_height > JDIMENSION(kMaxPhotoSide) ||
        info.image_width == 0 || info.image_height == 0)
        jumpOnJpegError(reinterpret_cast<j_common_ptr>(&info));
    *fullSize = QSize(int(info.image_width), int(info.image_height));
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = 1;
    while (minWidth > 0 && info.scale_denom < kMaxDecodeShrink &&
           int(info.image_width) / int(info.scale_denom * 2) >= minWidth)
        info.scale_denom *= 2;
    jpeg_calc_output_dimensions(&info);
    if (!target.allocate(int(info.output_width), int(info.output_height)))
        jumpOnJpegError(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    JSAMPROW rows[kDecodeRows];
    while (info.output_scanline < info.output_height) {
        const int first = int(info.output_scanline);
        const int count = std::min<int>(kDecodeRows, int(info.output_height) - first);
        for (int r = 0; r < count; ++r)
            rows[r] = target.row(first + r);
        jpeg_read_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return !errors.damaged;
}

// A photo as a QImage of 32-bit pixels at least minWidth wide where the
// photo is (0: whole), through the direct JPEG decode where it applies and
// the program's format modules otherwise; *fullSize receives the photo's
// own size, *damage what the module found wrong with the file's data.
QImage readPhoto(const QString& path, int minWidth, QSize* fullSize, int* damage)
{
    *damage = 0;
    QImage image;
    const DecodeTarget target{[&](int w, int h) {
                                  image = QImage(w, h, QImage::Format_RGB32);
                                  return !image.isNull();
                              },
                              [&](int y) { return image.scanLine(y); }};
    if (decodeJpeg(path, target, minWidth, fullSize))
        return image;
    image = QImage();
    *fullSize = QSize();
    const std::unique_ptr<PanoImage> photo = readPhotoFile(path, damage);
    if (!photo)
        return image;
    image = QImage(int(photo->width), int(photo->height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* out = image.scanLine(y);
        std::memcpy(out, photo->line(y), size_t(image.width()) * 4);
        for (int x = 0; x < image.width(); ++x)
            out[4 * x + 3] = 0xFF;
    }
    *fullSize = image.size();
    return image;
}

// A full photo as an opaque BGRA panorama image (null when unreadable).
std::unique_ptr<PanoImage> readFullPhoto(const QString& path)
{
    try {
        std::unique_ptr<PanoImage> image;
        // A failed allocation ends the decode through the decoder, which
        // closes the file.
        const DecodeTarget target{[&](int w, int h) {
                                      try {
                                          image = std::make_unique<PanoImage>(w, h, pxBGRA8);
                                      } catch (const std::bad_alloc&) {
                                          return false;
                                      }
                                      return true;
                                  },
                                  [&](int y) { return image->line(y); }};
        QSize fullSize;
        if (decodeJpeg(path, target, 0, &fullSize)) {
            // The decoder fills the fourth byte; here it means opaque.
            benchsupport::markOpaque(*image);
            return image;
        }
        int damage = 0;
        return readPhotoFile(path, &damage);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double linearToSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// Undoes a photo's exposure and vignetting in linear light: the photos are
// sRGB-encoded, their darkening happened before the encoding.
struct PhotometricCorrection {
    double exposure = 1.0;            // the photo's factor over the panorama's
    double k2 = 0, k4 = 0, k6 = 0;    // vignetting 1 + k2 r^2 + k4 r^4 + k6 r^6
    const float* toLinear = nullptr;  // 256 entries, in units of toSrgb's steps
    const uint8_t* toSrgb = nullptr;  // kEncodeEntries entries over 0..1
    // The gain at squared radius (kGainSteps - 1) * i / kGainSteps, i < kGainSteps,
    // made by prepare(); the squared radius stays below 1 inside the photo.
    std::vector<float> gainByRadius2;

    void prepare()
    {
        gainByRadius2.resize(kGainSteps);
        for (int i = 0; i < kGainSteps; ++i) {
            const double r2 = double(i) / (kGainSteps - 1);
            const double v = std::max(kMinVignettingFactor, 1 + r2 * (k2 + r2 * (k4 + r2 * k6)));
            gainByRadius2[size_t(i)] = float(1.0 / (exposure * v));
        }
    }

    // Corrects pixel p at squared radius r2 (over the half diagonal).
    void apply(pixel8& p, double r2) const
    {
        const float gain = gainByRadius2[size_t(std::min(kGainSteps - 1, int(float(r2) * (kGainSteps - 1) + 0.5f)))];
        for (int c = 0; c < 3; ++c) {
            const float x = toLinear[p.c[c]] * gain;
            p.c[c] = toSrgb[x >= float(kEncodeEntries - 1) ? kEncodeEntries - 1 : int(x + 0.5f)];
        }
    }
};

struct SrgbTables {
    float toLinear[256];
    std::vector<uint8_t> toSrgb;
    SrgbTables() : toSrgb(kEncodeEntries)
    {
        for (int v = 0; v < 256; ++v)
            toLinear[v] = float(srgbToLinear(v / 255.0) * (kEncodeEntries - 1));
        for (int i = 0; i < kEncodeEntries; ++i)
            toSrgb[size_t(i)] = uint8_t(std::lround(255.0 * linearToSrgb(double(i) / (kEncodeEntries - 1))));
    }
};

// The line writers of one photo's layer: the render path samples the photo
// into the layer, and the weight of every pixel it reaches is put in the
// fourth byte, from the photo position the projection hands over (0 where
// the photo has no data). Pixels the projection never reaches keep the
// weight 0 the layer starts with.
class WeightedLayerLines : public ZTRenderer::ILineWriters {
public:
    // correction (optional) is applied to every pixel reached; radius
    // (optional, stride entries a row) receives each pixel's radius.
    WeightedLayerLines(RenderPath& path, pixel8* first, int stride, int photoWidth, int photoHeight,
                       const PhotometricCorrection* correction, float* radius)
        : path(path), first(first), stride(stride), photoWidth(photoWidth), photoHeight(photoHeight),
          half(std::min(photoWidth, photoHeight) / 2.0), correction(correction), radius(radius),
          inverseHalfDiagonal2(4.0 / (double(photoWidth) * photoWidth + double(photoHeight) * photoHeight))
    {
    }

    void writeLine(int image, int y, int x0, int x1, _t2DR* coords) override
    {
        pixel8* line = first + size_t(y) * size_t(stride);
        // The render marks pixels it finds no data for with 255.
        for (int x = x0; x < x1; ++x)
            setInvalid(line[x]);
        path.writeLine(image, y, x0, x1, coords);
        for (int x = x0; x < x1; ++x) {
            uint8_t& weight = line[x].c[3];
            const _t2DR& p = coords[x];
            const bool covered = weight != 255 && p.x > -1.0;
            weight = 0;
            if (!covered)
                continue;
            const double dx = p.x - photoWidth / 2.0, dy = p.y - photoHeight / 2.0;
            const double r2 = (dx * dx + dy * dy) * inverseHalfDiagonal2;
            if (correction)
                correction->apply(line[x], r2);
            if (radius)
                radius[size_t(y) * size_t(stride) + size_t(x)] = float(std::sqrt(r2));
            const double edge = std::min(std::min(p.x, photoWidth - p.x), std::min(p.y, photoHeight - p.y));
            const double w = std::clamp(edge / half, 0.0, 1.0);
            // A pixel inside the photo keeps at least the smallest weight,
            // so that where it is alone it still shows.
            if (w > 0)
                weight = uint8_t(std::max(1L, std::lround(w * w * kFullWeight)));
        }
    }

    void stripeFinished(int top) override { path.stripeFinished(top); }

private:
    RenderPath& path;
    pixel8* first;
    int stride;
    int photoWidth, photoHeight;
    double half;
    const PhotometricCorrection* correction;
    float* radius;
    double inverseHalfDiagonal2;
};

double luminance(const pixel8& p) { return 0.114 * p.c[0] + 0.587 * p.c[1] + 0.299 * p.c[2]; }

// Writes a width x height RGB JPEG, kBandRows rows at a time: fill(y0,
// rows, band) puts rows y0 .. y0 + rows - 1 into band.
bool writeJpegBands(const QString& path, int width, int height,
                    const std::function<void(int, int, uint8_t*)>& fill)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> band(size_t(width) * 3 * kBandRows);
    std::vector<JSAMPROW> rows(kBandRows);
    for (int y0 = 0; y0 < height; y0 += kBandRows) {
        const int count = std::min(kBandRows, height - y0);
        fill(y0, count, band.data());
        for (int r = 0; r < count; ++r)
            rows[size_t(r)] = band.data() + size_t(r) * width * 3;
        jpeg_write_scanlines(&info, rows.data(), JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

// Features of a working image, taken by the photo.
void detectFeatures(InputImage& input)
{
    PanoImage* work = input.workImage;
    _trect rect{0, 0, work->width, work->height};
    std::vector<ZTDetection::Feature*> found;
    singlerow::extractImageFeatures(found, work, 1.0, rect);
    for (auto* f : found)
        input.features.push_back(f);
}

// Renders the photo's image (its working image slot) alone into its own box
// of the panorama (two parts for a photo across the panorama's seam), with
// weights that fall towards the photo's edges, through correction when
// given. False when out of memory.
bool renderLayer(InputImage& input, const _tFOVSection& section, double step, int panoW, int panoH, Layer& layer,
                 const PhotometricCorrection* correction, bool keepRadius)
{
    double pMin, pMax, tMin, tMax;
    Renderer::imgBoundingBox(&input, inputWork, &pMin, &pMax, &tMin, &tMax, &section);
    if (pMax < pMin)
        pMax += 360.0;
    int left = int(std::floor((pMin - section.panLeft) / step)) - kBoxMargin;
    int right = int(std::ceil((pMax - section.panLeft) / step)) + kBoxMargin;
    if (right - left >= panoW) {
        left = 0;
        right = panoW;
    }
    // The box keeps its width when its left edge wraps round to the
    // panorama's right end.
    const int boxWidth = std::min(right - left, panoW);
    left = (left % panoW + panoW) % panoW;
    right = left + boxWidth;
    const int top = std::max(0, int(std::floor((-tMax - section.tiltTop) / step)) - kBoxMargin);
    const int bottom = std::min(panoH, int(std::ceil((-tMin - section.tiltTop) / step)) + kBoxMargin);
    if (bottom > top) {
        layer.rect = {left, top, right, bottom};
        // Weight 0 until the render reaches a pixel.
        if (!layer.pixels.allocate(size_t(layer.w()) * layer.h()))
            return false;
        if (keepRadius)
            layer.radius.assign(size_t(layer.w()) * layer.h(), 0.f);
        std::vector<RenderImage> list(1);
        list[0].inputImage = &input;
        list[0].inputSize = inputWork;
        list[0].imageData = input.workImage;
        list[0].setInterpolator(ipBilinear, false);
        // Panorama columns x0..x1 (within one turn) into layer column c0.
        auto renderPart = [&](int x0, int x1, int c0) {
            const _tFOVSection sub{section.panLeft + x0 * step, section.panLeft + x1 * step,
                                   section.tiltTop + top * step, section.tiltTop + bottom * step};
            const int partW = x1 - x0;
            RenderInByteArray dest(partW, layer.h(), layer.w() * 4,
                                   reinterpret_cast<uint8_t*>(layer.pixels.data() + c0));
            tmapLineInfo info;
            info.images = &list;
            info.destination = &dest;
            info.blendMethod = blendFill;
            RenderPath path(list, &dest, linePlain, stripeNone, &info);
            WeightedLayerLines lines(path, layer.pixels.data() + c0, layer.w(), input.workImage->width,
                                     input.workImage->height, correction,
                                     keepRadius ? layer.radius.data() + c0 : nullptr);
            ZTRenderer::Projection projection(true);
            projection.update(ZTRenderer::sourceGeometries(list), partW, layer.h(),
                              Renderer::getMapping(partW, layer.h(), &sub, kTransformSpherical),
                              Renderer::getInverseMapping(partW, layer.h(), &sub, kTransformSpherical),
                              identity4x4(), false, false);
            _trect area{0, 0, partW, layer.h()};
            projection.map(area, &lines, -1, false, nullptr, {}, nullptr);
        };
        if (right <= panoW) {
            renderPart(left, right, 0);
        } else {
            renderPart(left, panoW, 0);
            renderPart(0, right - panoW, panoW - left);
        }
    }
    return true;
}

// Pixel pairs of photos a and b where both layers show the same panorama
// pixel with enough weight, on flat ground, neither too dark nor too bright;
// record indices ia and ib.
void sampleOverlap(const Layer& A, const Layer& B, int panoW, int32_t ia, int32_t ib,
                   std::vector<ZTRegistration::_ExposureSample>& out)
{
    std::vector<ZTRegistration::_ExposureSample> found;
    const int y0 = std::max(A.rect.top, B.rect.top) + 1, y1 = std::min(A.rect.bottom, B.rect.bottom) - 1;
    auto flat = [](const Layer& L, int c, int y) {
        double lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const pixel8& p = L.pixels[size_t(y + dy - L.rect.top) * L.w() + size_t(c + dx)];
                if (p.c[3] < kMinSampleWeight)
                    return false;
                const double l = luminance(p);
                lo = std::min(lo, l);
                hi = std::max(hi, l);
            }
        return hi - lo <= kMaxSampleSpread && lo >= kDarkestSample && hi <= kBrightestSample;
    };
    for (int y = y0 - y0 % kSampleStride + kSampleStride; y < y1; y += kSampleStride)
        for (int ca = 1; ca + 1 < A.w(); ++ca) {
            const int x = (A.rect.left + ca) % panoW;
            if (x % kSampleStride != 0)
                continue;
            const int cb = ((x - B.rect.left) % panoW + panoW) % panoW;
            if (cb < 1 || cb + 1 >= B.w())
                continue;
            if (!flat(A, ca, y) || !flat(B, cb, y))
                continue;
            const size_t pa = size_t(y - A.rect.top) * A.w() + size_t(ca);
            const size_t pb = size_t(y - B.rect.top) * B.w() + size_t(cb);
            ZTRegistration::_ExposureSample s;
            s.imageA = ia;
            s.imageB = ib;
            std::memcpy(&s.colourA, &A.pixels[pa], 4);
            std::memcpy(&s.colourB, &B.pixels[pb], 4);
            s.radiusA = A.radius[pa];
            s.radiusB = B.radius[pb];
            found.push_back(s);
        }
    const size_t every = found.size() / kMaxSamplesPerPair + 1;
    for (size_t i = 0; i < found.size(); i += every)
        out.push_back(found[i]);
}

// Each photo's exposure and the vignetting the photos share, fitted on their
// working images rendered into a coarse panorama over the given section, in
// linear light: the sRGB samples are re-recorded through the response the
// fit holds. Exposures are divided by their geometric mean, so that the
// panorama keeps the photos' average brightness. Photos not in used get the
// identity.
std::vector<PhotometricCorrection> fitPhotometry(const std::vector<std::unique_ptr<Photo>>& photos,
                                                 const std::vector<size_t>& used, _tFOVSection section,
                                                 double workStep, const SrgbTables& srgb, int workers)
{
    std::vector<PhotometricCorrection> out(photos.size());
    for (auto& c : out) {
        c.toLinear = srgb.toLinear;
        c.toSrgb = srgb.toSrgb.data();
        c.prepare();
    }
    if (used.size() < 2)
        return out;
    const double span = section.panRight - section.panLeft;
    const int coarseW = std::max(2, int(std::lround(span / (workStep * kFitCoarsening))));
    const double step = span / coarseW;
    const int coarseH = std::max(2, int(std::lround((section.tiltBottom - section.tiltTop) / step)));
    std::vector<Layer> layers(used.size());
    for (size_t i = 0; i < used.size(); ++i)
        if (!renderLayer(photos[used[i]]->input, section, step, coarseW, coarseH, layers[i], nullptr, true))
            return out;

    double fwd[MinimizeExposureTask::kLutEntries], inv[MinimizeExposureTask::kLutEntries];
    InvEMoR::createInvEMoRLut(inv, ExposureCorrection::default_emor);
    InvEMoR::createInvEMoRLut(inv, fwd, ExposureCorrection::default_emor, 0);
    uint8_t record[256];
    for (int v = 0; v < 256; ++v) {
        const double t = std::min(1.0, srgbToLinear(v / 255.0)) * (MinimizeExposureTask::kLutEntries - 1);
        const int i = std::min(int(t), MinimizeExposureTask::kLutEntries - 2);
        record[v] = uint8_t(std::clamp(std::lround(255.0 * (fwd[i] + (fwd[i + 1] - fwd[i]) * (t - i))), 0L, 255L));
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t a = 0; a < layers.size(); ++a)
        for (size_t b = a + 1; b < layers.size(); ++b)
            if (layers[a].rect.left >= 0 && layers[b].rect.left >= 0)
                pairs.emplace_back(a, b);
    std::vector<std::vector<_ExposureSample>> found(pairs.size());
    ComputeParallel::forInterleaved(0, int(pairs.size()), workers, [&](int i, void*) {
        const auto [a, b] = pairs[size_t(i)];
        sampleOverlap(layers[a], layers[b], coarseW, int32_t(a), int32_t(b), found[size_t(i)]);
    });
    std::vector<_ExposureSample> samples;
    for (const auto& f : found)
        samples.insert(samples.end(), f.begin(), f.end());
    if (samples.size() < kMinExposureSamples * used.size())
        return out;
    for (auto& s : samples)
        for (uint32_t* c : {&s.colourA, &s.colourB}) {
            uint8_t b[4];
            std::memcpy(b, c, 4);
            b[0] = record[b[0]];
            b[1] = record[b[1]];
            b[2] = record[b[2]];
            b[3] = 0xff;
            std::memcpy(c, b, 4);
        }

    std::vector<_ImgExposureParams> records(used.size());
    for (auto& r : records)
        std::copy(ExposureCorrection::default_emor, ExposureCorrection::default_emor + 5, r.emor);
    records[0].fixedExposure = true;
    MinimizeExposureTask task(int(records.size()), records.data(), samples.data(), int(samples.size()),
                              samples.size() >= kMinVignettingSamples, false);
    SolverOptions options;
    options.useHuberLoss = true;
    solverTerminationType code;
    TrustRegionLM().solve(&task, options, &code, task.pattern(), task.dependencyCount);
    task.readSolution(records.data());
    double meanLog = 0;
    for (const auto& r : records)
        meanLog += std::log(r.exposure);
    meanLog /= double(records.size());
    for (size_t i = 0; i < used.size(); ++i) {
        PhotometricCorrection& c = out[used[i]];
        c.exposure = records[i].exposure / std::exp(meanLog);
        if (records[i].vignettingOn) {
            c.k6 = records[i].vignetting[0];
            c.k4 = records[i].vignetting[1];
            c.k2 = records[i].vignetting[2];
        }
        c.prepare();
        std::printf("photo %zu: exposure %+.3f EV, vignetting %.3f %.3f %.3f\n", used[i], std::log2(c.exposure),
                    c.k2, c.k4, c.k6);
    }
    std::printf("photometric fit on %zu samples\n", samples.size());
    return out;
}

} // namespace

std::unique_ptr<PairFeatures> detectPairFeatures(const QString& fileA, const QString& fileB, int width)
{
    auto pair = std::make_unique<PairFeatures>();
    width = std::max(width, 1);
    // The two photos are read and their points found side by side, on
    // threads of their own: the pool may be loading the row meanwhile.
    auto detect = [width](InputImage& input, const QString& file) {
        QSize size;
        int damage = 0;
        const QImage q = readPhoto(file, width, &size, &damage);
        if (q.isNull() || damage != 0 || size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide)
            return false;
        input.workImage =
            toPano(q.width() > width ? q.scaledToWidth(width, Qt::SmoothTransformation) : q).release();
        input.projection.fov = kStartFov;
        detectFeatures(input);
        return true;
    };
    std::future<bool> second =
        std::async(std::launch::async | std::launch::deferred, detect, std::ref(pair->b), std::cref(fileB));
    const bool firstOk = detect(pair->a, fileA);
    pair->ok = second.get() && firstOk;
    return pair;
}

int verifiedMatches(PairFeatures& photos)
{
    if (!photos.ok)
        return 0;
    InputImage& a = photos.a;
    InputImage& b = photos.b;
    InputImages images{&a, &b};
    ZTMatching::FeatureMatch(&GlobalRegConfig).matchImageListFeatures(images, nullptr, nullptr, {});
    const int32_t matches = ZTMatching::MatchingImgPair::countMatches(images, 0, 1);
    if (matches <= 0)
        return 0;
    ZTMatching::MatchingImgPair pair(images, 0, 1, tpoint{a.workImage->width, a.workImage->height},
                                     tpoint{b.workImage->width, b.workImage->height}, 0.0, 0.0, matches, nullptr,
                                     nullptr);
    std::vector<ZTMatching::MatchingImgPair*> list{&pair};
    ZTMatching::verifyPairs(list, GlobalRegConfig, nullptr, {});
    return pair.inlierCount;
}

int verifiedMatches(const QString& fileA, const QString& fileB)
{
    return verifiedMatches(*detectPairFeatures(fileA, fileB, kWorkWidth));
}

int stitchByFeatures(const QString& outDir, const QStringList& files)
{
    if (files.size() > kMaxPhotos)
        return fail("too many photos");

    // As many as the pool has (the driver starts it, STITCH_WORKERS sets it).
    const int workers = std::max(1, ThreadPool::pool.threadCount());
    StageClock timer, total;

    // Load, in parallel: the working images the alignment works on. The full
    // photos are read again when they are rendered.
    std::vector<std::unique_ptr<Photo>> photos;
    for (const QString& file : files) {
        photos.push_back(std::make_unique<Photo>());
        photos.back()->file = file;
    }
    std::vector<char> loaded(photos.size(), 0);
    ComputeParallel::forInterleaved(0, int(photos.size()), workers, [&](int k, void*) {
        Photo& ph = *photos[size_t(k)];
        QSize fullSize;
        const QImage q = readPhoto(ph.file, kWorkWidth, &fullSize, &ph.damage);
        if (q.isNull() || fullSize.width() > kMaxPhotoSide || fullSize.height() > kMaxPhotoSide)
            return;
        ph.width = fullSize.width();
        ph.height = fullSize.height();
        if (q.width() > kWorkWidth)
            ph.input.workImage = toPano(q.scaledToWidth(kWorkWidth, Qt::SmoothTransformation)).release();
        else
            ph.input.workImage = toPano(q).release();
        ph.workScale = double(ph.input.workImage->width) / ph.width;
        ph.input.projection.fov = kStartFov;
        loaded[size_t(k)] = 1;
    });
    for (size_t k = 0; k < photos.size(); ++k) {
        if (!loaded[k])
            return fail(qPrintable(QStringLiteral("cannot read photo ") + photos[k]->file));
        // A damaged photo's invented part would be stitched as a grey block.
        if (photos[k]->damage != 0)
            return fail(qPrintable(damageReason(photos[k]->file, photos[k]->damage)));
    }
    timer.lap("load");

    // Detect, a photo per worker; match and verify.
    InputImages images;
    for (auto& ph : photos)
        images.push_back(&ph->input);
    ComputeParallel::forInterleaved(0, int(images.size()), workers,
                                    [&](int k, void*) { detectFeatures(*images[size_t(k)]); });
    // The detectors' pyramids, freed on the workers, would otherwise stay
    // with the workers' heaps through the render.
    malloc_trim(0);
    timer.lap("detect");
    ZTMatching::FeatureMatch(&GlobalRegConfig).matchImageListFeatures(images, nullptr, nullptr, {});
    const int32_t n = int32_t(images.size());
    std::vector<std::unique_ptr<ZTMatching::MatchingImgPair>> ownedPairs;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t matches = ZTMatching::MatchingImgPair::countMatches(images, i, j);
            if (matches <= 0)
                continue;
            const PanoImage* a = images[size_t(i)]->workImage;
            const PanoImage* b = images[size_t(j)]->workImage;
            ownedPairs.push_back(std::make_unique<ZTMatching::MatchingImgPair>(
                images, i, j, tpoint{a->width, a->height}, tpoint{b->width, b->height}, 0.0, 0.0, matches, nullptr,
                nullptr));
        }
    std::vector<ZTMatching::MatchingImgPair*> all, pairs;
    for (auto& p : ownedPairs)
        all.push_back(p.get());
    ZTMatching::verifyPairs(all, GlobalRegConfig, nullptr, {});
    for (auto* p : all)
        if (p->inlierCount >= kMinPairInliers)
            pairs.push_back(p);
    timer.lap("match");
    if (pairs.empty())
        return fail("no two photos overlap");

    // Place the photos one by one, each beside its best partner, adjusting
    // after each; a final robust pass with the lens.
    std::vector<_AdjustLens> lenses(1);
    lenses[0].lensType = 1;
    lenses[0].fitLens = true;
    ImageAdjustment adjust(&images, &lenses, nullptr);
    double mean = 0.0;
    const std::vector<int32_t> placed = placeRowPhotos(adjust, n, pairs, &mean);
    for (int32_t i : placed)
        photos[size_t(i)]->placed = true;
    std::printf("aligned %zu of %d photos, mean residual %.3f px\n", placed.size(), n, mean);
    timer.lap("align");

    // Level the row: the photos' common up direction becomes the vertical.
    InputImages used;
    for (auto& ph : photos)
        if (ph->placed)
            used.push_back(&ph->input);
    {
        PanoramaOrientation orient(&used);
        int chosen = 0, levelCount = 0;
        double residual = 0.0;
        tP4D up = orient.upVectorWithSmallestY(used, true, chosen, residual, levelCount, 0.0);
        orient.applyUpVector(used, up);
        orient.centerHorizontal(180.0);
    }
    timer.lap("level");

    // The panorama: equirectangular at the photos' own scale, over what the
    // photos cover (angles, the same from the working images). The working
    // images' focal length is scaled to the full photos, which are the ones
    // rendered.
    const Photo& ref = *photos[size_t(placed[0])];
    const double workFocal =
        ref.input.workImage->width / (2.0 * std::tan(ref.input.projection.fov * kPi / 360.0));
    const double fullFocal = workFocal / ref.workScale;
    _tFOVSection section{0.0, 360.0, -90.0, 90.0};
    Renderer::getValidSection(used, inputWork, &section);
    const double pixelsPerDegree = fullFocal * kPi / 180.0;
    const int64_t panoW64 = int64_t(std::lround((section.panRight - section.panLeft) * pixelsPerDegree));
    const int64_t panoH64 = int64_t(std::lround((section.tiltBottom - section.tiltTop) * pixelsPerDegree));
    if (panoW64 < 2 || panoH64 < 2 || panoW64 * panoH64 > kMaxPanoPixels)
        return fail("the panorama's size is out of bounds");
    const int panoW = int(panoW64), panoH = int(panoH64);
    section.tiltBottom = section.tiltTop + (section.panRight - section.panLeft) * panoH / panoW;
    std::printf("panorama %d x %d, pans %.3f..%.3f, tilts %.3f..%.3f\n", panoW, panoH, section.panLeft,
                section.panRight, section.tiltTop, section.tiltBottom);
    // The report's geometry counts whole pixels from the ray origin: the
    // spherical output's pixel x shows pan panLeft + (x + 0.5) / scale and
    // tilt (downward) tiltTop + (y + 0.5) / scale, so the section is moved by
    // the fraction of a pixel that makes both offsets whole.
    const double scale = pixelsPerDegree * 180.0 / kPi;
    const long x0 = std::lround(section.panLeft * kPi / 180.0 * scale + 0.5);
    const long y0 = std::lround((section.tiltTop * kPi / 180.0 + kPi / 2.0) * scale + 0.5);
    section.panLeft = (x0 - 0.5) / scale * 180.0 / kPi;
    section.panRight = section.panLeft + panoW / scale * 180.0 / kPi;
    section.tiltTop = ((y0 - 0.5) / scale - kPi / 2.0) * 180.0 / kPi;
    section.tiltBottom = section.tiltTop + panoH / scale * 180.0 / kPi;

    // Render each photo alone into its own box of the panorama (two parts
    // for the photo across the panorama's seam) and keep it with weights
    // that fall towards the photo's edges. The next full photo is decoded
    // on its own thread while the workers render the current one,
    // and each goes once rendered. The projection maps every eighth pixel
    // exactly and interpolates between, well inside a pixel at these scales.
    const double step = 1.0 / pixelsPerDegree; // degrees per pixel
    std::vector<Layer> layers(photos.size());
    std::vector<size_t> toRender;
    for (size_t k = 0; k < photos.size(); ++k)
        if (photos[k]->placed)
            toRender.push_back(k);
    std::vector<std::future<std::unique_ptr<PanoImage>>> decoded(toRender.size());
    auto decodeAhead = [&](size_t i) {
        if (i < toRender.size())
            decoded[i] = std::async(std::launch::async, readFullPhoto, photos[toRender[i]]->file);
    };
    for (size_t i = 0; i < size_t(kDecodeAhead); ++i)
        decodeAhead(i);
    // The photometric fit, on the working images, while the first full
    // photos are decoded.
    const SrgbTables srgb;
    const std::vector<PhotometricCorrection> corrections =
        fitPhotometry(photos, toRender, section, step / ref.workScale, srgb, workers);
    timer.lap("photometry");
    for (size_t i = 0; i < toRender.size(); ++i) {
        const size_t k = toRender[i];
        Photo& ph = *photos[k];
        std::unique_ptr<PanoImage> full = decoded[i].get();
        decodeAhead(i + kDecodeAhead);
        if (!full || full->width != ph.width || full->height != ph.height)
            return fail(qPrintable(QStringLiteral("cannot read photo ") + ph.file));
        delete ph.input.workImage;
        ph.input.workImage = full.release();
        if (!renderLayer(ph.input, section, step, panoW, panoH, layers[k], &corrections[k], false))
            return fail("out of memory for the panorama");
        delete ph.input.workImage;
        ph.input.workImage = nullptr;
    }
    timer.lap("warp");

    // Blend: weighted mean of the photos at every panorama pixel, a band of
    // rows at a time, each band written to the JPEG file as it is done.
    auto blendRow = [&](int y, uint8_t* out) {
        std::fill(out, out + size_t(panoW) * 3, uint8_t(0));
        std::vector<float> acc(size_t(panoW) * 4, 0.f);
        for (const Layer& L : layers) {
            if (L.rect.left < 0 || y < L.rect.top || y >= L.rect.bottom)
                continue;
            for (int c = 0; c < L.w(); ++c) {
                const size_t i = size_t(y - L.rect.top) * L.w() + c;
                const float w = L.pixels[i].c[3];
                if (w <= 0.f)
                    continue;
                float* a = &acc[size_t((L.rect.left + c) % panoW) * 4];
                a[0] += w * L.pixels[i].c[2];
                a[1] += w * L.pixels[i].c[1];
                a[2] += w * L.pixels[i].c[0];
                a[3] += w;
            }
        }
        for (int x = 0; x < panoW; ++x) {
            const float* a = &acc[size_t(x) * 4];
            if (a[3] <= 0.f)
                continue;
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = uint8_t(std::clamp(a[c] / a[3] + 0.5f, 0.f, 255.f));
        }
    };
    if (!writeJpegBands(outDir + "/pano.jpg", panoW, panoH, [&](int y0, int rows, uint8_t* band) {
            ComputeParallel::forBlocks(rows, workers, [&](int r, void*) {
                blendRow(y0 + r, band + size_t(r) * panoW * 3);
            });
        }))
        return fail("cannot write pano.jpg");
    timer.lap("blend+write");

    // The report: poses in degrees, focal length in pixels of the photo.
    FILE* cams = std::fopen(QFile::encodeName(outDir + "/cams.txt").constData(), "w");
    if (!cams)
        return fail("cannot write cams.txt");
    for (size_t k = 0; k < photos.size(); ++k) {
        const Photo& ph = *photos[k];
        if (!ph.placed) {
            writeDroppedLine(cams, int(k), ph.file);
            continue;
        }
        const double focal = fullFocal;
        const double hfov = 2.0 * std::atan(ph.width / (2.0 * focal)) * 180.0 / kPi;
        writeCamLine(cams, int(k), ph.file, ph.input.projection.yaw, ph.input.projection.pitch,
                     ph.input.projection.roll, focal, hfov);
    }
    std::fprintf(cams, "PANO_MAP spherical %.9f %ld %ld %d %d\n", scale, x0, y0, panoW,
                 panoH);
    std::fclose(cams);
    total.lap("total");
    return 0;
}

} // namespace stitchtool
