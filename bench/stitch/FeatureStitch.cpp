// The stitch tool's feature-placement path, on a row of photos with the
// default settings. The photos are detected, matched and verified pair
// by pair, placed one by one beside their best partner with an adjustment
// after each, and a final robust pass fits the lens; the row is levelled,
// every photo is rendered into an equirectangular panorama through the tiled
// projection, the exposure of the photos is matched in their overlaps and
// the photos are cross-faded towards their edges. Writes OUT_FOLDER/pano.jpg
// and OUT_FOLDER/cams.txt (one CAM line per photo, DROPPED for a photo left
// out, and the PANO_MAP line of the panorama's geometry).
#include "bench/stitch/EngineStitch.h"
#include "align/FeatureMatch.h"
#include "align/ImageAdjustment.h"
#include "align/MatchingImgPair.h"
#include "align/PanoramaOrientation.h"
#include "align/RegistrationConfig.h"
#include "align/RowPlacement.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "core/RenderDestination.h"
#include "core/ThreadPool.h"
#include "project/InputImage.h"
#include "render/Mapper.h"
#include "render/RenderImage.h"
#include "render/RenderPath.h"
#include "render/Renderer.h"
#include "singlerow/FeatureExtraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <jpeglib.h>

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
// Exposure matching: pixels of an overlap compared at this stride, and the
// least number of samples a pair needs to count.
constexpr int kGainStride = 2;
constexpr int kMinGainSamples = 500;
constexpr int kGainIterations = 500;
// The blend weight of a layer pixel, in the fourth byte of its colour.
constexpr int kFullWeight = 255;
// The panorama is blended and written this many rows at a time.
constexpr int kBandRows = 64;
constexpr int kJpegQuality = 92;
// Pixels added around each photo's computed box.
constexpr int kBoxMargin = 2;
constexpr double kPi = 3.14159265358979323846;

struct Photo {
    QString file;
    int width = 0, height = 0;           // full photo
    InputImage input;                    // working image and pose
    double workScale = 1.0;              // working width over full width
    bool placed = false;
};

std::unique_ptr<PanoImage> toPano(const QImage& source)
{
    const QImage q = source.convertToFormat(QImage::Format_RGB32);
    auto img = std::make_unique<PanoImage>(q.width(), q.height(), pxBGRA8);
    for (int y = 0; y < q.height(); ++y) {
        const uint8_t* in = q.constScanLine(y);
        uint8_t* out = img->line(y);
        std::memcpy(out, in, size_t(q.width()) * 4);
        for (int x = 0; x < q.width(); ++x)
            out[4 * x + 3] = 0; // opaque
    }
    return img;
}

// One photo rendered into the panorama: its rectangle, and its colours
// with their blend weight in the fourth byte (0: the photo does not count
// there; kFullWeight: full weight).
struct Layer {
    _trect rect{-1, -1, -1, -1};
    std::vector<pixel8> pixels;
    double gain = 1.0;
    int w() const { return rect.right - rect.left; }
    int h() const { return rect.bottom - rect.top; }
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

} // namespace

int verifiedMatches(const QString& fileA, const QString& fileB)
{
    InputImage a, b;
    for (auto [input, file] : {std::pair{&a, &fileA}, std::pair{&b, &fileB}}) {
        QImageReader reader(*file);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxPhotoSide || size.height() > kMaxPhotoSide)
            return 0;
        if (size.width() > kWorkWidth)
            reader.setScaledSize(QSize(kWorkWidth, int(std::lround(double(size.height()) * kWorkWidth / size.width()))));
        const QImage q = reader.read();
        if (q.isNull())
            return 0;
        input->workImage = toPano(q).release();
        input->projection.fov = kStartFov;
        detectFeatures(*input);
    }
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

int stitchByFeatures(const QString& outDir, const QStringList& files)
{
    if (files.size() > kMaxPhotos)
        return fail("too many photos");

    const int workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    StageClock timer, total;

    // Load, in parallel: the working images the alignment works on. The full
    // photos are read again one at a time when they are rendered.
    std::vector<std::unique_ptr<Photo>> photos;
    for (const QString& file : files) {
        photos.push_back(std::make_unique<Photo>());
        photos.back()->file = file;
    }
    std::vector<char> loaded(photos.size(), 0);
    ComputeParallel::forInterleaved(0, int(photos.size()), workers, [&](int k, void*) {
        Photo& ph = *photos[size_t(k)];
        QImageReader reader(ph.file);
        const QImage q = reader.read();
        if (q.isNull() || q.width() > kMaxPhotoSide || q.height() > kMaxPhotoSide)
            return;
        ph.width = q.width();
        ph.height = q.height();
        if (q.width() > kWorkWidth)
            ph.input.workImage = toPano(q.scaledToWidth(kWorkWidth, Qt::SmoothTransformation)).release();
        else
            ph.input.workImage = toPano(q).release();
        ph.workScale = double(ph.input.workImage->width) / ph.width;
        ph.input.projection.fov = kStartFov;
        loaded[size_t(k)] = 1;
    });
    for (size_t k = 0; k < photos.size(); ++k)
        if (!loaded[k])
            return fail(qPrintable(QStringLiteral("cannot read photo ") + photos[k]->file));
    timer.lap("load");

    // Detect, match and verify.
    InputImages images;
    for (auto& ph : photos) {
        detectFeatures(ph->input);
        images.push_back(&ph->input);
    }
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
    const ZTRenderer::mappingTransform panoRecord =
        Renderer::getInverseMapping(panoW, panoH, &section, kTransformSpherical);

    // Render each photo alone into its own box of the panorama (two parts
    // for the photo across the panorama's seam) and keep it with weights
    // that fall towards the photo's edges. Each full photo is read just
    // before it is rendered and goes once rendered.
    const double step = 1.0 / pixelsPerDegree; // degrees per pixel
    std::vector<Layer> layers(photos.size());
    for (size_t k = 0; k < photos.size(); ++k) {
        Photo& ph = *photos[k];
        if (!ph.placed)
            continue;
        const QImage full = QImageReader(ph.file).read();
        if (full.width() != ph.width || full.height() != ph.height)
            return fail(qPrintable(QStringLiteral("cannot read photo ") + ph.file));
        delete ph.input.workImage;
        ph.input.workImage = toPano(full).release();
        double pMin, pMax, tMin, tMax;
        Renderer::imgBoundingBox(&ph.input, inputWork, &pMin, &pMax, &tMin, &tMax, &section);
        if (pMax < pMin)
            pMax += 360.0;
        Layer& layer = layers[k];
        int left = int(std::floor((pMin - section.panLeft) / step)) - kBoxMargin;
        int right = int(std::ceil((pMax - section.panLeft) / step)) + kBoxMargin;
        if (right - left >= panoW) {
            left = 0;
            right = panoW;
        }
        left = (left % panoW + panoW) % panoW;
        right = left + std::min(right - left, panoW);
        const int top = std::max(0, int(std::floor((-tMax - section.tiltTop) / step)) - kBoxMargin);
        const int bottom = std::min(panoH, int(std::ceil((-tMin - section.tiltTop) / step)) + kBoxMargin);
        if (bottom <= top)
            continue;
        layer.rect = {left, top, right, bottom};
        layer.pixels.resize(size_t(layer.w()) * layer.h());
        for (pixel8& p : layer.pixels)
            setInvalid(p);
        std::vector<RenderImage> list(1);
        list[0].inputImage = &ph.input;
        list[0].inputSize = inputWork;
        list[0].imageData = ph.input.workImage;
        list[0].setInterpolator(ipBilinear, false);
        // Panorama columns x0..x1 (within one turn) into layer column c0.
        auto renderPart = [&](int x0, int x1, int c0) {
            _tFOVSection sub{section.panLeft + x0 * step, section.panLeft + x1 * step, section.tiltTop + top * step,
                             section.tiltTop + bottom * step};
            RenderInByteArray dest(x1 - x0, layer.h(), layer.w() * 4,
                                   reinterpret_cast<uint8_t*>(layer.pixels.data() + c0));
            tmapLineInfo info;
            info.images = &list;
            info.destination = &dest;
            info.blendMethod = blendFill;
            RenderPath path(list, &dest, linePlain, stripeNone, &info);
            Renderer::projectImages(ZTRenderer::sourceGeometries(list), &path,
                                    makeImageDimension(x1 - x0, layer.h()), nullptr, &sub, kTransformSpherical, {},
                                    nullptr);
        };
        if (right <= panoW) {
            renderPart(left, right, 0);
        } else {
            renderPart(left, panoW, 0);
            renderPart(0, right - panoW, panoW - left);
        }
        const tImageDimension dim = makeImageDimension(ph.width, ph.height);
        const ZTRenderer::Mapper toPhoto(true, ph.input.projection.getInverseMapping(dim, 0, true), panoRecord);
        const double half = std::min(ph.width, ph.height) / 2.0;
        ComputeParallel::forBlocks(layer.h(), workers, [&](int y, void*) {
            for (int c = 0; c < layer.w(); ++c) {
                uint8_t& weight = layer.pixels[size_t(y) * layer.w() + c].c[3];
                const bool covered = weight != 255; // the render marks no data with 255
                weight = 0;
                _t2DR p{double((left + c) % panoW), double(y + top), 0.0};
                if (!covered || !toPhoto.inverseTransform(p))
                    continue;
                const double edge = std::min(std::min(p.x, ph.width - p.x), std::min(p.y, ph.height - p.y));
                const double w = std::clamp(edge / half, 0.0, 1.0);
                // A pixel inside the photo keeps at least the smallest weight,
                // so that where it is alone it still shows.
                if (w > 0)
                    weight = uint8_t(std::max(1L, std::lround(w * w * kFullWeight)));
            }
        });
        delete ph.input.workImage;
        ph.input.workImage = nullptr;
    }
    timer.lap("warp");

    // Exposure: one gain per photo so that overlapping photos agree, in the
    // log domain, least squares over the pairs with the mean gain held at 1.
    struct Link {
        size_t a, b;
        double logRatio, samples;
    };
    std::vector<Link> links;
    for (size_t a = 0; a < layers.size(); ++a)
        for (size_t b = a + 1; b < layers.size(); ++b) {
            const Layer &A = layers[a], &B = layers[b];
            if (A.rect.left < 0 || B.rect.left < 0)
                continue;
            const int y0 = std::max(A.rect.top, B.rect.top), y1 = std::min(A.rect.bottom, B.rect.bottom);
            double sa = 0, sb = 0, count = 0;
            for (int ca = 0; ca < A.w(); ca += kGainStride) {
                const int cb = ((A.rect.left + ca - B.rect.left) % panoW + panoW) % panoW;
                if (cb >= B.w())
                    continue;
                for (int y = y0; y < y1; y += kGainStride) {
                    const size_t ia = size_t(y - A.rect.top) * A.w() + ca;
                    const size_t ib = size_t(y - B.rect.top) * B.w() + cb;
                    if (A.pixels[ia].c[3] == 0 || B.pixels[ib].c[3] == 0)
                        continue;
                    sa += luminance(A.pixels[ia]);
                    sb += luminance(B.pixels[ib]);
                    ++count;
                }
            }
            if (count >= kMinGainSamples && sa > 0 && sb > 0)
                links.push_back({a, b, std::log(sa / sb), count});
        }
    std::vector<double> logGain(layers.size(), 0.0);
    for (int it = 0; it < kGainIterations; ++it) {
        for (size_t k = 0; k < layers.size(); ++k) {
            double num = 0, den = 0;
            for (const Link& l : links) {
                // log g_a + log m_a = log g_b + log m_b
                if (l.a == k) {
                    num += l.samples * (logGain[l.b] - l.logRatio);
                    den += l.samples;
                } else if (l.b == k) {
                    num += l.samples * (logGain[l.a] + l.logRatio);
                    den += l.samples;
                }
            }
            if (den > 0)
                logGain[k] = num / den;
        }
        double m = 0;
        int c = 0;
        for (size_t k = 0; k < layers.size(); ++k)
            if (layers[k].rect.left >= 0) {
                m += logGain[k];
                ++c;
            }
        for (double& g : logGain)
            g -= c ? m / c : 0.0;
    }
    for (size_t k = 0; k < layers.size(); ++k)
        layers[k].gain = std::exp(logGain[k]);
    timer.lap("exposure");

    // Blend: weighted mean of the photos at every panorama pixel, a band of
    // rows at a time, each band written to the JPEG file as it is done.
    auto blendRow = [&](int y, uint8_t* out) {
        std::fill(out, out + size_t(panoW) * 3, uint8_t(0));
        std::vector<float> acc(size_t(panoW) * 4, 0.f);
        for (const Layer& L : layers) {
            if (L.rect.left < 0 || y < L.rect.top || y >= L.rect.bottom)
                continue;
            const float g = float(L.gain);
            for (int c = 0; c < L.w(); ++c) {
                const size_t i = size_t(y - L.rect.top) * L.w() + c;
                const float w = L.pixels[i].c[3];
                if (w <= 0.f)
                    continue;
                float* a = &acc[size_t((L.rect.left + c) % panoW) * 4];
                a[0] += w * g * L.pixels[i].c[2];
                a[1] += w * g * L.pixels[i].c[1];
                a[2] += w * g * L.pixels[i].c[0];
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
