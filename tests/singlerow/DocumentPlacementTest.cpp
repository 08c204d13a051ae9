// Document pieces on the page: a piece point lands where its placement puts
// it through the warp's frame at every resolution; a pair of pieces cut from
// one textured page at a known turn and fractional shift is placed to a
// small fraction of a pixel; and the moon_doc sample page stitched as a
// document through the stitch driver puts every piece within half a pixel
// of its truth.json placement, and a project read back keeps them there.
#include "singlerow/DocumentPlacement.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/SRPlaneProjection.h"
#include "SingleRowFixture.h"
#include "StreamPoolEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

constexpr double kDegree = 3.14159265358979323846 / 180.0;

void place(const FlatPlacement& p, double x, double y, double& ox, double& oy)
{
    const double c = std::cos(p.angle * kDegree), s = std::sin(p.angle * kDegree);
    ox = c * x - s * y + p.x;
    oy = s * x + c * y + p.y;
}

TEST(DocumentPlacementFrame, APiecePointLandsWhereItsPlacementPutsItAtEveryResolution)
{
    const FlatPlacement cases[] = {{0.0, 0.0, 0.0}, {0.8, 631.4, 17.25}, {-1.3, -12.7, 40.5}, {3.0, 1900.9, -3.1}};
    for (const FlatPlacement& c : cases) {
        SCOPED_TRACE(c.angle);
        const FlatFrame work = flatFrameFor(c, 450, 300);
        EXPECT_EQ(work.column, std::floor(work.column)) << "neighbours meet at whole page points";
        EXPECT_EQ(work.line, std::floor(work.line));
        // The frame is centred on the piece: its middle lands within half a
        // pixel of the frame's.
        double mx, my;
        place(c, 225.0, 150.0, mx, my);
        EXPECT_LE(std::fabs(mx - (work.column + 225.0)), 0.5);
        EXPECT_LE(std::fabs(my - (work.line + 150.0)), 0.5);
        const FlatFrame full = scaledFlatFrame(work, 2.0, 900, 600);
        for (const FlatFrame* f : {&work, &full}) {
            const double k = f == &work ? 1.0 : 2.0;
            SRPlaneProjection p(false, f->width, f->height, 36, 24, 40.0, 0.5, 0, nullptr, false, false, 0, 0, 0,
                                nullptr);
            p.useFlat(*f);
            EXPECT_EQ(p.warpedWidth(), f->width);
            EXPECT_TRUE(p.flat());
            for (const double u : {10.0, 200.0, 440.0})
                for (const double v : {5.0, 151.0, 290.0}) {
                    // Piece point (u, v) in working pixels lies at page point
                    // q; the frame's sample there shows the piece's sample
                    // k (u, v) - 0.5 (sample i is the middle of pixel i).
                    double qx, qy, sx, sy;
                    place(c, u, v, qx, qy);
                    p.getPixel(k * (qx - work.column) - 0.5, k * (qy - work.line) - 0.5, &sx, &sy);
                    EXPECT_NEAR(sx, k * u - 0.5, 1e-6);
                    EXPECT_NEAR(sy, k * v - 0.5, 1e-6);
                }
        }
        // The inner box lies inside the turned piece and inside the frame
        // but for the few pixels the turn moves the edges.
        double box[4];
        flatInnerBox(work, 450, 300, box);
        const double slack = 450 * std::sin(std::fabs(c.angle) * kDegree) + 1.0;
        EXPECT_GE(box[0], -slack);
        EXPECT_GE(box[1], -slack);
        EXPECT_LE(box[2], 450 + slack);
        EXPECT_LE(box[3], 300 + slack);
        EXPECT_GT(box[2] - box[0], 450 - 2 * slack);
        EXPECT_GT(box[3] - box[1], 300 - 2 * slack);
    }
}

TEST(DocumentPlacementFrame, ChainedPiecesAreLevelledByTheirMeanTurn)
{
    const std::vector<FlatPlacement> pairs = {{0.6, 300.2, 4.5}, {-0.2, 310.7, -2.25}};
    const std::vector<FlatPlacement> pieces = chainPlacements(pairs, {400, 400, 400}, {300, 300, 300});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NEAR(pieces[0].angle + pieces[1].angle + pieces[2].angle, 0.0, 1e-9);
    // Each pair still holds: piece k + 1's points where pair k puts them
    // in piece k.
    for (size_t k = 0; k < pairs.size(); ++k)
        for (const double u : {0.0, 380.0})
            for (const double v : {0.0, 290.0}) {
                double lx, ly, ax, ay, bx, by;
                place(pairs[k], u, v, lx, ly);
                place(pieces[k], lx, ly, ax, ay);
                place(pieces[k + 1], u, v, bx, by);
                EXPECT_NEAR(ax, bx, 1e-9);
                EXPECT_NEAR(ay, by, 1e-9);
            }
}

// A page of value noise at two scales: detail everywhere, nothing repeats.
double lattice(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xFFFF) / 65535.0;
}

double noise(double x, double y, double cell, uint32_t seed)
{
    const double gx = x / cell, gy = y / cell;
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    const double fx = gx - ix, fy = gy - iy;
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

double page(double x, double y) { return 40 + 110 * noise(x, y, 9.0, 1) + 80 * noise(x, y, 3.0, 2); }

// A piece of w x h cut from the page at the placement; brightness scaled
// by gain (pieces differ in exposure).
std::unique_ptr<PanoImage> cutPiece(const FlatPlacement& at, int w, int h, double gain)
{
    auto piece = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double px, py;
            place(at, x + 0.5, y + 0.5, px, py);
            const int v = std::clamp(int(std::lround(gain * page(px, py))), 0, 255);
            uint8_t* q = piece->line(y) + 4 * x;
            q[0] = q[1] = q[2] = uint8_t(v);
            q[3] = 0;
        }
    return piece;
}

TEST(DocumentPlacementPair, APairCutAtAKnownTurnAndShiftIsPlacedToAFractionOfAPixel)
{
    const FlatPlacement cases[] = {{0.0, 280.0, 0.0}, {0.7, 281.35, 9.6}, {-1.1, 279.5, -6.25}, {0.35, 300.8, 2.4}};
    for (const FlatPlacement& truth : cases) {
        SCOPED_TRACE(truth.angle);
        const std::unique_ptr<PanoImage> left = cutPiece({0, 0, 0}, 400, 360, 1.0);
        const std::unique_ptr<PanoImage> right = cutPiece(truth, 400, 360, 1.15);
        // The overlap search's whole pixels.
        const int overlapX = 400 - int(std::lround(truth.x)), overlapY = int(std::lround(truth.y));
        FlatPlacement found;
        ASSERT_TRUE(refinePair(*left, *right, overlapX, overlapY, found));
        EXPECT_NEAR(found.angle, truth.angle, 0.02);
        // Compared where it matters: the right piece's corners.
        for (const double u : {0.0, 400.0})
            for (const double v : {0.0, 360.0}) {
                double tx, ty, fx, fy;
                place(truth, u, v, tx, ty);
                place(found, u, v, fx, fy);
                EXPECT_LT(std::hypot(tx - fx, ty - fy), 0.15) << u << ", " << v;
            }
    }
}

TEST(DocumentPlacementPair, APairWithoutTextureOrOverlapKeepsTheWholePixelPlacement)
{
    auto flat = std::make_unique<PanoImage>(300, 200, pxBGRA8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* q = flat->line(y) + 4 * x;
            q[0] = q[1] = q[2] = 120;
            q[3] = 0;
        }
    const std::unique_ptr<PanoImage> textured = cutPiece({0, 0, 0}, 300, 200, 1.0);
    const struct {
        const PanoImage* left;
        const PanoImage* right;
        int overlapX, overlapY;
    } cases[] = {
        {flat.get(), flat.get(), 90, 3},          // nothing to place
        {textured.get(), textured.get(), 10, 0},  // an overlap too narrow for a patch
        {textured.get(), textured.get(), -40, 2}, // no overlap at all
    };
    for (const auto& c : cases) {
        FlatPlacement found{9, 9, 9};
        EXPECT_FALSE(refinePair(*c.left, *c.right, c.overlapX, c.overlapY, found));
        EXPECT_EQ(found.angle, 0.0);
        EXPECT_EQ(found.x, double(300 - c.overlapX));
        EXPECT_EQ(found.y, double(c.overlapY));
    }
}

// The stitch driver on the moon_doc sample page, as a document.
class DocumentStitch : public SingleRowFixture<> {
protected:
    DocumentStitch() : SingleRowFixture(1, panoDocument, L"Seite") {}
    void SetUp() override
    {
        SingleRowFixture::SetUp();
        panoInterface.messageBoxQuestion = [](const wchar_t*, const wchar_t*) { return kAnswerYes; };
    }

    // The pieces and their affine placements (piece to page) from truth.json.
    static void pageTruth(std::vector<std::wstring>& paths, std::vector<std::vector<double>>& affines)
    {
        const std::string folder = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon_doc/";
        QFile file(QString::fromStdString(folder + "truth.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray photos = QJsonDocument::fromJson(file.readAll()).object().value("photos").toArray();
        for (const QJsonValue& p : photos) {
            paths.push_back(Utf8ToWString(folder + p.toObject().value("file").toString().toStdString()));
            const QJsonArray rows = p.toObject().value("affine_piece_to_pano").toArray();
            std::vector<double> a;
            for (const QJsonValue& row : rows)
                for (const QJsonValue& v : row.toArray())
                    a.push_back(v.toDouble());
            affines.push_back(a);
        }
    }

    // The largest distance of a piece corner from its truth once one turn
    // and shift takes the stitched page onto the truth's.
    double largestCornerError(const std::vector<std::vector<double>>& affines)
    {
        std::vector<double> sx, sy, tx, ty;
        for (size_t i = 0; i < doc->images.size(); ++i) {
            const SingleRowState& st = doc->images[i]->workImage->srState;
            EXPECT_TRUE(st.flat) << "piece " << i << " is placed on the page";
            const FlatPlacement p{st.flatAngle, st.flatX, st.flatY};
            const std::vector<double>& a = affines[i];
            for (const double u : {0.0, 900.0})
                for (const double v : {0.0, 900.0}) {
                    double x, y;
                    place(p, u, v, x, y);
                    sx.push_back(x);
                    sy.push_back(y);
                    tx.push_back(a[0] * u + a[1] * v + a[2]);
                    ty.push_back(a[3] * u + a[4] * v + a[5]);
                }
        }
        const double n = double(sx.size());
        double msx = 0, msy = 0, mtx = 0, mty = 0;
        for (size_t k = 0; k < sx.size(); ++k) {
            msx += sx[k] / n;
            msy += sy[k] / n;
            mtx += tx[k] / n;
            mty += ty[k] / n;
        }
        double dot = 0, cross = 0;
        for (size_t k = 0; k < sx.size(); ++k) {
            const double ax = sx[k] - msx, ay = sy[k] - msy, bx = tx[k] - mtx, by = ty[k] - mty;
            dot += ax * bx + ay * by;
            cross += ax * by - ay * bx;
        }
        const double t = std::atan2(cross, dot), c = std::cos(t), s = std::sin(t);
        double worst = 0;
        for (size_t k = 0; k < sx.size(); ++k) {
            const double x = c * (sx[k] - msx) - s * (sy[k] - msy) + mtx;
            const double y = s * (sx[k] - msx) + c * (sy[k] - msy) + mty;
            worst = std::max(worst, std::hypot(x - tx[k], y - ty[k]));
        }
        return worst;
    }
};

TEST_F(DocumentStitch, EveryPieceOfTheSamplePageLandsWithinHalfAPixelOfItsTruth)
{
    std::vector<std::wstring> paths;
    std::vector<std::vector<double>> affines;
    pageTruth(paths, affines);
    ASSERT_EQ(paths.size(), 4u);
    ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    ASSERT_EQ(doc->images.size(), 4u);
    ASSERT_EQ(project.options.workScale, 1.0) << "the pieces are stitched at their own size";
    EXPECT_TRUE(documentPlacedFlat(project.options.config));
    EXPECT_LT(largestCornerError(affines), 0.5);
    // The placements the project file keeps are the ones the pieces were
    // warped with, and neighbours meet where their frames do.
    for (size_t i = 0; i < doc->images.size(); ++i) {
        const SingleRowState& st = doc->images[i]->workImage->srState;
        const FlatPlacement stored = storedFlatPlacement(doc->images[i]->projection);
        EXPECT_EQ(stored.angle, st.flatAngle);
        EXPECT_EQ(stored.x, st.flatX);
        EXPECT_EQ(stored.y, st.flatY);
        if (i > 0) {
            const SingleRowState& left = doc->images[i - 1]->workImage->srState;
            EXPECT_EQ(st.overlapY, int(st.poseLine - left.poseLine));
        }
    }
}

TEST_F(DocumentStitch, APageReadBackIsWarpedByItsStoredPlacementsAndADamagedOneIsSearchedAgain)
{
    std::vector<std::wstring> paths;
    std::vector<std::vector<double>> affines;
    pageTruth(paths, affines);
    ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
    // As a project file leaves them: placements stored and marked, one of
    // them out of place on purpose, so that using it shows.
    std::vector<FlatPlacement> given = {{0.1, 0, 0}, {-0.4, 630.5, 20.25}, {0.2, 1262.0, 12.0}, {0.0, 1890.0, 15.0}};
    for (size_t i = 0; i < given.size(); ++i)
        storeFlatPlacement(doc->images[i]->projection, given[i]);
    project.options.config.reservedB = kDocumentPlacedFlat;
    EXPECT_EQ(storedDocumentPlacements(doc->images).size(), 4u);
    // A damaged value: nothing stored is used.
    const double damaged[] = {std::nan(""), 1e300, -std::numeric_limits<double>::infinity()};
    for (const double bad : damaged) {
        storeFlatPlacement(doc->images[2]->projection, {bad, 1262.0, 12.0});
        EXPECT_TRUE(storedDocumentPlacements(doc->images).empty());
        storeFlatPlacement(doc->images[2]->projection, {0.2, bad, 12.0});
        EXPECT_TRUE(storedDocumentPlacements(doc->images).empty());
    }
    storeFlatPlacement(doc->images[2]->projection, given[2]);
    ASSERT_TRUE(doc->Stitch(false, true, nullptr, nullptr, false));
    for (size_t i = 0; i < given.size(); ++i) {
        const SingleRowState& st = doc->images[i]->workImage->srState;
        ASSERT_TRUE(st.flat);
        EXPECT_EQ(st.flatAngle, given[i].angle);
        EXPECT_EQ(st.flatX, given[i].x);
        EXPECT_EQ(st.flatY, given[i].y);
    }
}

} // namespace
