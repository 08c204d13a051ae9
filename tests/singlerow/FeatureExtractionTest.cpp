/*
 * Runs the feature detector on a sample photo and checks what it reports against known geometry.
 * Qt images are converted to the detector's own pixel layout, extracted one at a time or as a
 * window of photos, and compared as lists of points with 64-float descriptors. Ground truth comes
 * from turning and scaling the photo with a known mapping, then applying that mapping forwards to
 * each point. Window tests compare one thread with the worker pool, which is shared process state
 * that has to be started and stopped around them. Registration settings are initialised before
 * detection in each test.
 */
#include "singlerow/FeatureExtraction.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

using namespace kvl;
using kvl::ZTDetection::Feature;

namespace {

const char* kPhoto = ZENTREL_SOURCE_PATH("/tests/data/features/moon-row-01.jpg");

// Owns the features in its list and deletes them. The move constructor empties the source vector,
// so each feature is deleted once; declaring it also removes the copy operations, which would
// otherwise leave two owners of the same pointers.
struct Features {
    std::vector<Feature*> list;
    Features() = default;
    Features(Features&& o) noexcept : list(std::move(o.list)) {}
    ~Features()
    {
        for (Feature* f : list) delete f;
    }
};

// Format_ARGB32 lies in memory as B, G, R, A on a little-endian machine, which is the pxBGRA8
// order, so rows can be copied whole. Alpha has the opposite sense here: Qt's opaque 255 has to
// become 0.
std::unique_ptr<PanoImage> toPano(const QImage& source)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    auto pano = std::make_unique<PanoImage>(img.width(), img.height(), pxBGRA8);
    for (int y = 0; y < img.height(); ++y) {
        std::memcpy(pano->rows[y], img.constScanLine(y), size_t(img.width()) * 4);
        for (int x = 0; x < img.width(); ++x) pano->rows[y][4 * x + 3] = 0; // opaque
    }
    return pano;
}

QImage loadPhoto()
{
    QImage img(QString::fromUtf8(kPhoto));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so only compiles in
    // void functions. A photo that fails to load goes on as a null image, and the callers' feature
    // counts fail after it.
    EXPECT_FALSE(img.isNull()) << kPhoto;
    return img.convertToFormat(QImage::Format_ARGB32);
}

Features extract(PanoImage* image, double scale = 1.0)
{
    Features f;
    _trect rect{0, 0, image->width, image->height};
    InitRegistrationConfig();
    singlerow::extractImageFeatures(f.list, image, scale, rect);
    return f;
}

// Strict equality: same order, same positions and bit-identical descriptors, with no tolerance.
// Response and weight are not compared. Both lists must hold described features, since the
// descriptors are read without a null check.
bool sameFeatures(const Features& a, const Features& b)
{
    if (a.list.size() != b.list.size()) return false;
    for (size_t i = 0; i < a.list.size(); ++i) {
        const Feature& p = *a.list[i];
        const Feature& q = *b.list[i];
        if (p.x != q.x || p.y != q.y || p.scale != q.scale || p.orientation != q.orientation
            || std::memcmp(p.descriptor, q.descriptor, sizeof(float) * 64) != 0)
            return false;
    }
    return true;
}

TEST(FeatureExtraction, ImagesWithoutStructureHaveNoFeatures)
{
    struct Case {
        int w, h;
        tPixelType type;
    } cases[] = {{1, 1, pxBGRA8}, {3, 2, pxBGRA8}, {200, 150, pxBGRA8}, {200, 150, pxBGRA16}, {64, 64, pxBGRAFloat}};
    // The two tiny images are smaller than the smallest descriptor box, about 20 pixels across at
    // scale 1.2. The larger ones take the detector through 8-bit, 16-bit and float pixels.
    for (const Case& c : cases) {
        PanoImage img(c.w, c.h, c.type);
        // Filling by bytes makes every pixel equal whatever the type. For float pixels each
        // component becomes a huge but finite number, about 5e33, so this also covers values far
        // outside the usual range.
        for (int y = 0; y < c.h; ++y) std::memset(img.rows[y], 0x77, size_t(c.w) * img.bytesPerPixel);
        Features f = extract(&img);
        EXPECT_TRUE(f.list.empty()) << c.w << "x" << c.h << " type " << c.type;
    }
    Features none;
    _trect rect{0, 0, 10, 10};
    // A null image must be accepted and leave the list as it was.
    singlerow::extractImageFeatures(none.list, nullptr, 1.0, rect);
    EXPECT_TRUE(none.list.empty());
}

// A real photo: described features in the row's ranges, found the same way
// every time and from 8 or 16 bits per component.
TEST(FeatureExtraction, PhotoGivesRepeatableDescribedFeatures)
{
    auto photo = toPano(loadPhoto());
    Features f = extract(photo.get());
    ASSERT_GT(f.list.size(), 200u);
    // The lookup is by exact float value, so the detector has to report precisely these scales.
    // The set sorts them, and nothing here ties a scale to a particular scaleIndex.
    const std::set<float> scales = {1.2f, 1.6f, 2.0f, 2.4f, 3.2f, 4.0f, 3.6f, 4.8f};
    for (const Feature* p : f.list) {
        ASSERT_NE(p->descriptor, nullptr);
        EXPECT_EQ(p->hasBinaryDescriptor, 0);
        EXPECT_EQ(p->binaryDescriptor, nullptr);
        EXPECT_FLOAT_EQ(p->weight, 0.5f);
        EXPECT_EQ(p->excluded, 0);
        EXPECT_EQ(scales.count(p->scale), 1u) << p->scale;
        EXPECT_LE(p->scaleIndex, 7);
        EXPECT_GE(p->response, 60.0f);
        EXPECT_GE(p->orientation, -float(M_PI));
        EXPECT_LE(p->orientation, float(M_PI));
        // The descriptor box lies inside the photo.
        const float r = 8.5f * p->scale;
        // The box reaches 8.5 times the scale to each side. At x = 100 and scale 4.8 the reach is
        // 40.8, so the columns run from int(59.7) = 59 to int(141.3) = 141, and both must exist in
        // the photo.
        EXPECT_GE(int(p->x - r + 0.5f), 0);
        EXPECT_LT(int(p->x + r + 0.5f), photo->width);
        EXPECT_GE(int(p->y - r + 0.5f), 0);
        EXPECT_LT(int(p->y + r + 0.5f), photo->height);
        // The sum of squares must be 1: descriptors have unit length, which makes distances
        // between them comparable from point to point.
        float n = 0;
        for (int i = 0; i < 64; ++i) n += p->descriptor[i] * p->descriptor[i];
        EXPECT_NEAR(n, 1.0f, 1e-4f);
    }
    // No fine 10 x 10 cell keeps more than 4 points.
    std::map<int, int> perCell;
    // Packs the cell's row and column into one key: x = 437, y = 52 gives 5 * 1000 + 43 = 5043.
    // Keys stay distinct as long as the photo is narrower than 10000 pixels.
    for (const Feature* p : f.list) ++perCell[int(p->y / 10) * 1000 + int(p->x / 10)];
    for (auto [cell, count] : perCell) EXPECT_LE(count, 4) << cell;

    EXPECT_TRUE(sameFeatures(f, extract(photo.get())));

    PanoImage deep(photo->width, photo->height, pxBGRA16);
    for (int y = 0; y < photo->height; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(deep.rows[y]);
        // Multiplying by 257 repeats the byte in both halves, 0x12 becoming 0x1212, so 0 stays 0
        // and 255 becomes exactly 65535. The opaque alpha of 0 is kept too.
        for (int x = 0; x < photo->width * 4; ++x) out[x] = uint16_t(photo->rows[y][x] * 257);
    }
    // 16-bit grey is the component sum over 768, a hair above the 8-bit mean:
    // nearly the same points.
    Features fromDeep = extract(&deep);
    EXPECT_NEAR(double(fromDeep.list.size()), double(f.list.size()), 0.05 * f.list.size());

    // A rectangle keeps the points inside it.
    Features part;
    // The rectangle is left, top, right, bottom, not a width and height; right and bottom are
    // exclusive, as the checks below require.
    _trect rect{100, 50, 400, 300};
    singlerow::extractImageFeatures(part.list, photo.get(), 1.0, rect);
    ASSERT_FALSE(part.list.empty());
    for (const Feature* p : part.list) {
        EXPECT_GE(p->x, 100.0f);
        EXPECT_LT(p->x, 400.0f);
        EXPECT_GE(p->y, 50.0f);
        EXPECT_LT(p->y, 300.0f);
    }
}

TEST(FeatureExtraction, ScaleBelowOneGivesPositionsOfTheLargerImage)
{
    auto photo = toPano(loadPhoto());
    Features one = extract(photo.get(), 1.0);
    // The same pixels go in both times; the scale only says how much they were reduced beforehand.
    // A point found at x = 150 is therefore reported at 150 / 0.5 = 300, while its own scale value
    // stays as detected.
    Features half = extract(photo.get(), 0.5);
    ASSERT_EQ(one.list.size(), half.list.size());
    for (size_t i = 0; i < one.list.size(); ++i) {
        EXPECT_FLOAT_EQ(half.list[i]->x, 2 * one.list[i]->x);
        EXPECT_FLOAT_EQ(half.list[i]->y, 2 * one.list[i]->y);
        EXPECT_EQ(half.list[i]->scale, one.list[i]->scale);
    }
}

// The photo turned by angle about its centre and scaled, on a grey canvas.
QImage turned(const QImage& src, double angle, double scale, int w, int h)
{
    QImage out(w, h, QImage::Format_ARGB32);
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx = src.width() / 2.0, cy = src.height() / 2.0, ox = w / 2.0, oy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = (x - ox) / scale, dy = (y - oy) / scale;
            // Works backwards, from each output pixel to the photo position it shows, so no output
            // pixel is left unset. With y pointing down, a positive angle turns the picture
            // clockwise: at 90 degrees the pixel ten to the right of the centre shows what lay ten
            // above it.
            const double sx = cx + c * dx + s * dy, sy = cy - s * dx + c * dy;
            // floor and not a plain cast: -0.3 must become -1 and be rejected below, where a cast
            // would give 0 and a negative fraction.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix < 0 || iy < 0 || ix + 1 >= src.width() || iy + 1 >= src.height()) {
                line[x] = qRgb(128, 128, 128);
                continue;
            }
            const double fx = sx - ix, fy = sy - iy;
            double v[3] = {0, 0, 0};
            const QRgb p[4] = {src.pixel(ix, iy), src.pixel(ix + 1, iy), src.pixel(ix, iy + 1), src.pixel(ix + 1, iy + 1)};
            // Bilinear weights in the same order as the four pixels in p; they add up to 1. For fx
            // = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
            const double wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            for (int k = 0; k < 4; ++k) {
                v[0] += wgt[k] * qRed(p[k]);
                v[1] += wgt[k] * qGreen(p[k]);
                v[2] += wgt[k] * qBlue(p[k]);
            }
            line[x] = qRgb(int(v[0] + 0.5), int(v[1] + 0.5), int(v[2] + 0.5));
        }
    }
    return out;
}

QImage reencoded(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, "JPG", quality));
    QImage back;
    EXPECT_TRUE(back.loadFromData(bytes, "JPG"));
    return back.convertToFormat(QImage::Format_ARGB32);
}

// Squared distance; leaving out the root does not change which descriptor is nearest. Between
// unit-length descriptors it runs from 0 to 4.
float descriptorDistance(const Feature& a, const Feature& b)
{
    float s = 0;
    for (int i = 0; i < 64; ++i) s += (a.descriptor[i] - b.descriptor[i]) * (a.descriptor[i] - b.descriptor[i]);
    return s;
}

struct Transform {
    double degrees, scale;
    int width, height;
    double minRepeated; // share of points found again within 2.5 pixels
    double minRight;    // share of the points found again whose nearest descriptor is the right one
};

// The photo and the same photo turned, scaled and saved as JPEG again: most
// points are found again, the nearest descriptor of most of those is the
// right point, and their orientations differ by the turn. The detector's
// scales are spaced coarsely, so a zoom of 0.8 finds fewer points again than
// a pure turn.
TEST(FeatureExtraction, TurnedScaledAndReencodedPhotoMatches)
{
    const QImage a = loadPhoto();
    auto pa = toPano(a);
    Features fa = extract(pa.get());
    ASSERT_GT(fa.list.size(), 200u);
    const Transform cases[] = {
        {10.0, 0.8, 700, 560, 0.6, 0.55},
        {10.0, 1.0, 800, 600, 0.7, 0.8},
        {-45.0, 1.0, 800, 600, 0.7, 0.75},
    };
    for (const Transform& t : cases) {
        const double angle = t.degrees * M_PI / 180.0;
        const int bw = t.width, bh = t.height;
        auto pb = toPano(reencoded(turned(a, angle, t.scale, bw, bh), 92));
        Features fb = extract(pb.get());
        ASSERT_GT(fb.list.size(), 200u);

        const double c = std::cos(angle), s = std::sin(angle);
        int considered = 0, repeated = 0, right = 0;
        std::vector<float> turns;
        for (const Feature* p : fa.list) {
            const double dx = p->x - a.width() / 2.0, dy = p->y - a.height() / 2.0;
            // The forward form of the mapping that turned() applies backwards; the two must stay
            // inverse to each other. For 10 degrees, zoom 0.8 and a 700 x 560 canvas, a point 100
            // pixels right of the photo's centre is expected near (428.8, 293.9).
            const double mx = bw / 2.0 + t.scale * (c * dx - s * dy), my = bh / 2.0 + t.scale * (s * dx + c * dy);
            // Points whose neighbourhood reaches the canvas are left out.
            if (mx < 40 || my < 40 || mx > bw - 40 || my > bh - 40) continue;
            ++considered;
            const Feature* nearest = nullptr;
            float best = 1e30f;
            bool found = false;
            // Answers two separate questions in one pass: whether some point lies at the expected
            // place, and which point anywhere in the picture has the closest descriptor. The
            // second search ignores position, so it can pick a wrong point.
            for (const Feature* q : fb.list) {
                if (std::hypot(q->x - mx, q->y - my) < 2.5) found = true;
                const float d = descriptorDistance(*p, *q);
                if (d < best) {
                    best = d;
                    nearest = q;
                }
            }
            // A point that was not found again lowers only the repeatability; the descriptor is
            // judged on the points it could have matched.
            if (!found) continue;
            ++repeated;
            if (std::hypot(nearest->x - mx, nearest->y - my) < 3.0) {
                ++right;
                // Wraps the difference into -pi to pi. Orientations 3.0 and -3.1 differ by 6.1,
                // which becomes about -0.18, the small turn it really is.
                turns.push_back(std::remainder(nearest->orientation - p->orientation, float(2 * M_PI)));
            }
        }
        ASSERT_GT(considered, 150);
        const double repeatability = double(repeated) / considered, matched = double(right) / repeated;
        std::printf("turn %.0f, zoom %.1f: features %zu / %zu, considered %d, found again %.3f, nearest descriptor "
                    "right %.3f of those (%.3f of all)\n",
                    t.degrees, t.scale, fa.list.size(), fb.list.size(), considered, repeatability, matched,
                    double(right) / considered);
        EXPECT_GT(repeatability, t.minRepeated) << t.degrees << " " << t.scale;
        EXPECT_GT(matched, t.minRight) << t.degrees << " " << t.scale;
        std::sort(turns.begin(), turns.end());
        // The median is not pulled away by a few points whose orientation came out quite
        // differently, as a mean would be.
        const float median = turns[turns.size() / 2];
        EXPECT_NEAR(median * 180.0f / float(M_PI), t.degrees, 2.0f);
    }
}

int progressCalls = 0, progressTotal = 0;
// The progress hook passes no context of its own, so the calls are recorded in globals.
void recordProgress(int, int total)
{
    ++progressCalls;
    progressTotal = total;
}

// The window's photos are detected on a reduced copy, the positions come back
// in the photo's own pixels, and a pool of workers finds what one thread finds.
TEST(FeatureExtraction, WindowLoopOnOneThreadAndOnThePool)
{
    const QImage a = loadPhoto();
    // The window only borrows its photos, while the store owns them and must outlive it. Growing
    // the store moves the unique_ptrs but not the InputImages, so the window's pointers stay
    // valid. The middle photo is mirrored to make its content differ from its neighbours'.
    auto makeWindow = [&](singlerow::DetectionWindow& window, std::vector<std::unique_ptr<InputImage>>& store) {
        for (int i = 0; i < 3; ++i) {
            auto input = std::make_unique<InputImage>();
            input->image = toPano(i == 1 ? a.mirrored(true, false) : a).release();
            window.images.push_back(input.get());
            store.push_back(std::move(input));
        }
        window.images.push_back(nullptr); // a hole in the window is skipped
        window.featureDetectionScale = 0.75;
    };
    singlerow::DetectionWindow one, many;
    std::vector<std::unique_ptr<InputImage>> oneStore, manyStore;
    makeWindow(one, oneStore);
    makeWindow(many, manyStore);
    // Old features are dropped before detection.
    oneStore[0]->features.push_back(new Feature);

    const auto saved = panoInterface.setProgress;
    panoInterface.setProgress = recordProgress;
    InitRegistrationConfig();
    singlerow::detectWindowFeatures(one, 1);
    panoInterface.setProgress = saved;
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(progressTotal, 4 * 4);
    ThreadPool::pool.start(4);
    // Without more than one worker the second run would not exercise concurrent detection at all.
    ASSERT_GT(ThreadPool::pool.threadCount(), 1);
    singlerow::detectWindowFeatures(many, 0);

    for (size_t i = 0; i < oneStore.size(); ++i) {
        const auto& l1 = oneStore[i]->features;
        const auto& l2 = manyStore[i]->features;
        ASSERT_GT(l1.size(), 100u);
        ASSERT_EQ(l1.size(), l2.size());
        float maxX = 0;
        for (size_t k = 0; k < l1.size(); ++k) {
            // Exact equality on purpose: neither the order of the points nor a single bit may
            // depend on how the workers are scheduled.
            EXPECT_EQ(l1[k]->x, l2[k]->x);
            EXPECT_EQ(l1[k]->y, l2[k]->y);
            EXPECT_EQ(std::memcmp(l1[k]->descriptor, l2[k]->descriptor, 64 * sizeof(float)), 0);
            EXPECT_NE(l1[k]->descriptor, nullptr);
            maxX = std::max(maxX, l1[k]->x);
        }
        // Detected at 600 pixels, reported in the 800-pixel photo.
        EXPECT_GT(maxX, 620.0f);
        EXPECT_LT(maxX, 800.0f);
    }
}

// A window of more photos than are detected at once (crops of the photo at
// different places, and holes): each photo gets the points that the single
// photo's extraction finds, on one thread and on the pool alike.
TEST(FeatureExtraction, WindowFindsWhatEachPhotoFindsAlone)
{
    const QImage a = loadPhoto();
    constexpr int kPhotos = 27;
    std::vector<std::unique_ptr<InputImage>> store;
    std::vector<Features> alone;
    singlerow::DetectionWindow window;
    InitRegistrationConfig();
    for (int i = 0; i < kPhotos; ++i) {
        if (i % 13 == 5) {
            window.images.push_back(nullptr);
            // An empty entry keeps alone and window.images on the same index; the holes fall at 5
            // and 18, leaving 25 photos.
            alone.emplace_back();
            continue;
        }
        auto input = std::make_unique<InputImage>();
        // The remainders keep each 240 x 180 crop wholly inside the photo. In the 800-pixel width,
        // i = 16 gives 592 % 560 = 32 as the left edge.
        input->image = toPano(a.copy((i * 37) % (a.width() - 240), (i * 23) % (a.height() - 180), 240, 180)).release();
        alone.push_back(extract(input->image));
        window.images.push_back(input.get());
        store.push_back(std::move(input));
    }
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        // The pool is shared by the whole process and the previous test leaves it running.
        // Stopping it first gives the one-thread pass no workers, and the pool pass a fresh start.
        ThreadPool::pool.stop();
        if (threads == 0) ThreadPool::pool.start(4);
        // On the second pass the photos still hold the first pass's features; these have to be
        // replaced, not added to, for the comparison to hold.
        singlerow::detectWindowFeatures(window, threads);
        size_t found = 0;
        for (int i = 0; i < kPhotos; ++i) {
            if (!window.images[size_t(i)]) continue;
            Features got;
            got.list.assign(window.images[size_t(i)]->features.begin(), window.images[size_t(i)]->features.end());
            // EXPECT matters here: got holds pointers that belong to the photo, and an ASSERT
            // would return before the list is cleared, so they would be deleted twice.
            EXPECT_TRUE(sameFeatures(got, alone[size_t(i)])) << "photo " << i;
            found += got.list.size();
            got.list.clear(); // the photo owns them
        }
        // Two empty lists also compare equal, so the total shows that the comparisons had real
        // points to work on.
        EXPECT_GT(found, 20u * kPhotos);
    }
    ThreadPool::pool.stop();
}

} // namespace
