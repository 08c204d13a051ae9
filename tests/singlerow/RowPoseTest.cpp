// A row placed by its solved poses: the surface frames of a photo (a photo
// point lands where the warp samples it, at every resolution), and two real
// sample rows stitched through the stitch driver, whose levelled yaw steps
// must match the rows' truth and whose exposure factors must meet every
// overlap's brightness ratio, the closing one too.
#include "singlerow/RowPose.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "singlerow/Overlap.h"
#include "singlerow/SRPlaneProjection.h"
#include "singlerow/StitchLevels.h"
#include "SingleRowFixture.h"
#include "StreamPoolEnvironment.h"
#include "align/SampleRowPoses.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

double wrap180(double a)
{
    a = std::fmod(a + 180.0, 360.0);
    return a < 0 ? a + 180.0 : a - 180.0;
}

TEST(RowPoseFrame, APhotoPointLandsWhereTheWarpSamplesItAtEveryResolution)
{
    const struct Case {
        PhotoPose pose;
        bool angular;
    } cases[] = {
        {{0.0, 0.0, 0.0, 55.0}, false},    {{36.0, -8.2, 0.9, 55.0}, false},
        {{350.0, 9.5, -1.4, 42.0}, true}, {{-80.0, 20.0, 3.0, 70.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pose.yaw);
        const PoseFrame work = poseFrameFor(c.pose, 400, 300, 380.0, c.angular);
        EXPECT_EQ(work.column, std::floor(work.column)) << "neighbours meet at whole columns";
        EXPECT_EQ(work.line, std::floor(work.line));
        EXPECT_EQ(work.height, 300);
        // The full-size frame (twice the working size) covers the same surface.
        const PoseFrame full = scaledFrame(work, 2.0, 800, 600);
        for (const PoseFrame* f : {&work, &full}) {
            const int w = f == &work ? 400 : 800, h = f == &work ? 300 : 600;
            SRPlaneProjection p(false, w, h, 36, 24, 40.0, 0.5, 0, nullptr, c.angular, false, 0, 0, 0, nullptr);
            p.usePose(*f);
            EXPECT_EQ(p.warpedWidth(), f->width);
            const PoseRotation r(c.pose);
            for (const double u : {-0.4, 0.0, 0.3})
                for (const double v : {-0.3, 0.0, 0.4}) {
                    double x, y, sx, sy;
                    photoToFrame(*f, r, u * w, v * h, x, y);
                    EXPECT_GE(x, 0.0);
                    EXPECT_LT(x, f->width);
                    p.getPixel(x, y, &sx, &sy);
                    // Sample index i is the middle of the pixel covering
                    // [i, i + 1), so the optical centre sits at w / 2 - 0.5.
                    EXPECT_NEAR(sx, w / 2.0 - 0.5 + u * w, 1e-6);
                    EXPECT_NEAR(sy, h / 2.0 - 0.5 + v * h, 1e-6);
                }
        }
        // The same surface point at both sizes.
        double wx, wy, fx, fy;
        photoToFrame(work, PoseRotation(c.pose), 50, -20, wx, wy);
        photoToFrame(full, PoseRotation(c.pose), 100, -40, fx, fy);
        EXPECT_NEAR(work.column + wx, (full.column + fx) / 2.0, 1e-6);
        EXPECT_NEAR(work.line + wy, (full.line + fy) / 2.0, 1e-6);
    }
}

TEST(RowPoseFrame, APoseFromADamagedProjectGetsAnEmptyFrame)
{
    const double nan = std::nan("");
    const struct {
        PhotoPose pose;
        double scale;
    } cases[] = {{{nan, 0.0, 0.0, 55.0}, 380.0},
                 {{0.0, 0.0, 0.0, nan}, 380.0},
                 {{0.0, 0.0, 0.0, 55.0}, 1e300},
                 // Finite, but a frame of millions of columns for a 400-px photo.
                 {{0.0, 0.0, 0.0, 55.0}, 1e7}};
    for (const auto& c : cases) {
        const PoseFrame f = poseFrameFor(c.pose, 400, 300, c.scale, false);
        EXPECT_EQ(f.width, 1);
        EXPECT_EQ(f.column, 0.0);
        EXPECT_EQ(f.line, 0.0);
    }
}

// The estimate leaves a row in whatever frame its growth ended in; the
// levelled poses must not depend on it. A closed row of eight photos with
// jitter, turned whole onto its side, upside down and at a slant, levels to
// the same poses as the row as shot, its yaws still running to the right.
TEST(RowLevelling, TheLevelledPosesDoNotDependOnTheFrameTheRowWasSolvedIn)
{
    const double jitter[8][2] = {{-3.1, 0.5}, {-2.5, 0.8}, {-3.5, -0.1}, {-3.7, 0.4},
                                 {-3.4, -0.3}, {-3.4, -0.6}, {-3.3, 0.4}, {-3.3, 0.6}};
    auto levelled = [&](const PhotoPose& turn) {
        const PoseRotation g(turn);
        std::vector<InputImage> photos(8);
        std::vector<InputImage*> row;
        for (int i = 0; i < 8; ++i) {
            const PoseRotation r(PhotoPose{45.0 * i, jitter[i][0], jitter[i][1], 0.0});
            double m[9];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    m[3 * a + b] = g.m[3 * a] * r.m[b] + g.m[3 * a + 1] * r.m[3 + b] + g.m[3 * a + 2] * r.m[6 + b];
            tImageProjection& p = photos[size_t(i)].projection;
            p.pitch = std::asin(std::clamp(-m[5], -1.0, 1.0)) * 180.0 / M_PI;
            p.yaw = std::atan2(m[2], m[8]) * 180.0 / M_PI;
            p.roll = std::atan2(m[3], m[4]) * 180.0 / M_PI;
            row.push_back(&photos[size_t(i)]);
        }
        levelRow(row);
        std::vector<PhotoPose> poses;
        for (const InputImage* p : row)
            poses.push_back({p->projection.yaw, p->projection.pitch, p->projection.roll, 0.0});
        return poses;
    };
    const std::vector<PhotoPose> asShot = levelled({0.0, 0.0, 0.0, 0.0});
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(wrap180(asShot[size_t(i)].yaw - asShot[size_t(i) - 1].yaw), 45.0, 0.1);
    const struct {
        const char* what;
        PhotoPose turn;
    } frames[] = {{"on its side", {0.0, 0.0, 90.0, 0.0}},
                  {"past its side", {0.0, 0.0, 120.0, 0.0}},
                  {"upside down", {30.0, 0.0, 180.0, 0.0}},
                  {"slanted", {181.3, -86.3, 182.7, 0.0}},
                  {"looking down", {97.6, -44.8, 267.4, 0.0}}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        const std::vector<PhotoPose> poses = levelled(f.turn);
        for (size_t i = 0; i < poses.size(); ++i) {
            EXPECT_NEAR(wrap180(poses[i].yaw - asShot[i].yaw), 0.0, 1e-6) << i;
            EXPECT_NEAR(poses[i].pitch, asShot[i].pitch, 1e-6) << i;
            EXPECT_NEAR(wrap180(poses[i].roll - asShot[i].roll), 0.0, 1e-6) << i;
        }
    }
}

// The driver on a sample row of the tests' data, with the settings a fresh
// installation gives.
class RowPoseStitch : public SingleRowFixture<> {
protected:
    RowPoseStitch() : SingleRowFixture(3, panoSingleRow, L"Reihe") {}
    void SetUp() override
    {
        SingleRowFixture::SetUp();
        panoInterface.messageBoxQuestion = [](const wchar_t*, const wchar_t*) { return kAnswerYes; };
    }

    // The photos and true yaws of a row of the tests' data: from its
    // truth.json, or for moon360 (whose truth.json holds four photos) the
    // whole ring's poses.
    static void rowTruth(const std::string& row, std::vector<std::wstring>& paths, std::vector<double>& truth)
    {
        const std::string folder = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/" + row + "/";
        if (row == "moon360") {
            for (int i = 0; i < zentrel_test::kSampleRowPhotos; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "img%02d.jpg", i + 1);
                paths.push_back(Utf8ToWString(folder + name));
                truth.push_back(zentrel_test::kSampleRowPoses[i][0]);
            }
            return;
        }
        QFile file(QString::fromStdString(folder + "truth.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray photos = QJsonDocument::fromJson(file.readAll()).object().value("photos").toArray();
        for (const QJsonValue& p : photos) {
            paths.push_back(Utf8ToWString(folder + p.toObject().value("file").toString().toStdString()));
            truth.push_back(p.toObject().value("yaw_deg").toDouble());
        }
    }

    // Stitches the row's photos (closed or not) and compares every
    // neighbour's yaw step, the closing one too, with the truth.
    void stitchAndCompare(const std::string& row, bool closed, double tolerance)
    {
        std::vector<std::wstring> paths;
        std::vector<double> truth;
        rowTruth(row, paths, truth);
        ASSERT_GE(truth.size(), 3u);
        ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(doc->Stitch(closed, false, nullptr, nullptr, true));
        ASSERT_TRUE(rowPlacedByPoses(project.options.config)) << "the row is placed by its solved poses";
        const size_t n = truth.size();
        ASSERT_EQ(doc->images.size(), closed ? n + 1 : n);
        double squares = 0;
        const size_t steps = closed ? n : n - 1;
        for (size_t i = 0; i < steps; ++i) {
            const size_t j = (i + 1) % n;
            const double found = wrap180(storedPose(doc->images[j]->projection).yaw -
                                         storedPose(doc->images[i]->projection).yaw);
            const double error = wrap180(found - wrap180(truth[j] - truth[i]));
            EXPECT_LE(std::fabs(error), tolerance) << row << ": photos " << i << " and " << j;
            squares += error * error;
        }
        std::printf("%s: yaw steps RMS %.4f degrees\n", row.c_str(), std::sqrt(squares / double(steps)));
        // The photos meet where their poses put them.
        for (size_t i = 1; i < doc->images.size(); ++i)
            EXPECT_TRUE(doc->images[i]->workImage->srState.posed) << i;
        // Their exposures are matched all along the row: every pair's
        // factors, the closing pair's too, meet the brightness ratio of its
        // overlap, so no drift piles up at the end of the row.
        ResponseTables tables;
        tables.build();
        ASSERT_EQ(doc->overlaps.size(), steps);
        for (size_t i = 0; i < steps; ++i) {
            const Overlap& o = *doc->overlaps[i];
            const StripRatio measured = stripBrightnessRatio(o.leftStripHistogram, o.rightStripHistogram, tables);
            ASSERT_GT(measured.weight, 0.0) << row << ": overlap " << i;
            const double left = doc->images[i]->projection.exposure->exposure;
            const double right = doc->images[i + 1]->projection.exposure->exposure;
            EXPECT_TRUE(doc->images[i + 1]->workImage->srState.expMatched) << row << ": photo " << i + 1;
            EXPECT_NEAR(std::log(right / left), measured.logRatio, 0.03) << row << ": overlap " << i;
        }
        if (closed)
            EXPECT_EQ(doc->images[n]->projection.exposure->exposure, doc->images[0]->projection.exposure->exposure);
    }
};

// A partial row of portrait photos shot 9 degrees up with strong barrel
// distortion, and a closed row shot 8 degrees down: both level and step as
// they were taken.
TEST_F(RowPoseStitch, APartialRowShotUpwardsStepsAsItWasTaken) { stitchAndCompare("moon_up7", false, 0.08); }

TEST_F(RowPoseStitch, AClosedRowShotDownwardsStepsAsItWasTakenAllRound) { stitchAndCompare("moon360", true, 0.08); }

} // namespace
