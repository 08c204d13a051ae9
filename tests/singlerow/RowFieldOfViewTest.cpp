// The field of view a stitched row states (the finishing step's figure, the
// panorama's metadata and the web export's view limits all read it) against
// the scene the photos were taken of: a partial row of the sample photos,
// whose true poses are known, must state the angles its own pixels span.
#include "singlerow/RowPose.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/OldSingleRowAlign.h"
#include "singlerow/PanoramaSingleRow.h"
#include "SingleRowFixture.h"
#include "StreamPoolEnvironment.h"
#include "align/SampleRowPoses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

constexpr double kDeg = 180.0 / 3.14159265358979323846;
// How far a stated angle may lie from the scene's: the poses' own error is
// some hundredths of a degree.
constexpr double kToleranceDeg = 0.1;

class RowFieldOfView : public SingleRowFixture<> {
protected:
    RowFieldOfView() : SingleRowFixture(3, panoSingleRow, L"Reihe") {}
    void SetUp() override
    {
        SingleRowFixture::SetUp();
        panoInterface.messageBoxQuestion = [](const wchar_t*, const wchar_t*) { return kAnswerYes; };
    }

    // Where the middle of photo i landed in the stitched row (working pixels).
    void photoCentre(size_t i, double& column, double& line) const
    {
        const PanoImage* first = doc->images[0]->workImage;
        const PanoImage* w = doc->images[i]->workImage;
        const SingleRowState& st = w->srState;
        PoseFrame frame;
        frame.pose = storedPose(doc->images[i]->projection);
        frame.scale = st.poseScale;
        frame.column = st.poseColumn;
        frame.line = st.poseLine;
        frame.angularLines = WarpSettings::fromConfig(project.options.config).tangentRows;
        frame.focal = 1.0; // the middle maps alike at any focal length
        double x = 0, y = 0;
        photoToFrame(frame, PoseRotation(frame.pose), 0.0, 0.0, x, y);
        column = st.poseColumn + x - (first->srState.poseColumn + first->srState.cropLeft - first->srState.placeX);
        line = st.poseLine + y - (first->srState.poseLine - first->srState.placeY);
    }

    // The tilt (degrees, growing downward) that the stated section gives
    // line y of a picture of height h whose pixels per radian are f.
    double statedTilt(const _tFOVSection& s, double y, double f) const
    {
        if (project.options.config.spherical) return s.tiltTop + y / f * kDeg;
        return std::atan(std::tan(s.tiltTop / kDeg) + y / f) * kDeg;
    }
};

// Five photos of the ring, 144 degrees from the first middle to the last:
// the stated field of view puts the photos' middles as far apart as they
// were turned, and at the tilts they were shot at; a crop off the horizon
// states the tilts of its own edges.
TEST_F(RowFieldOfView, APartialRowStatesTheAnglesItsPixelsSpan)
{
    const std::string folder = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/";
    constexpr int kPhotos = 5;
    std::vector<std::wstring> paths;
    for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img%02d.jpg", i + 1);
        paths.push_back(Utf8ToWString(folder + name));
    }
    ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
    ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
    ASSERT_TRUE(rowPlacedByPoses(project.options.config));
    ASSERT_EQ(doc->images.size(), size_t(kPhotos));
    ASSERT_TRUE(doc->CalcFOV(0));
    const _tFOVSection whole = doc->section;
    const double W = doc->width, H = doc->height;
    const double f = W / ((whole.panRight - whole.panLeft) / kDeg);
    std::printf("stated %.3f x %.3f degrees over %g x %g pixels\n", whole.panRight - whole.panLeft,
                whole.tiltBottom - whole.tiltTop, W, H);

    double c0, l0;
    photoCentre(0, c0, l0);
    for (size_t i = 1; i < size_t(kPhotos); ++i) {
        double c, l;
        photoCentre(i, c, l);
        const double truth = zentrel_test::kSampleRowPoses[i][0] - zentrel_test::kSampleRowPoses[0][0];
        EXPECT_NEAR((c - c0) / f * kDeg, truth, kToleranceDeg) << "photo " << i;
    }
    // Tilts grow downward; the camera looked about 8 degrees down. Each
    // photo's middle is stated at the tilt the stitch put it at, and the
    // row's mean tilt is the scene's as far as the levelling of five photos
    // can know it (a third of a degree off on this row).
    double stated = 0, truth = 0;
    for (size_t i = 0; i < size_t(kPhotos); ++i) {
        double c, l;
        photoCentre(i, c, l);
        EXPECT_NEAR(statedTilt(whole, l, f), -storedPose(doc->images[i]->projection).pitch, 0.01) << "photo " << i;
        stated += statedTilt(whole, l, f) / kPhotos;
        truth -= zentrel_test::kSampleRowPoses[i][1] / kPhotos;
    }
    EXPECT_NEAR(stated, truth, 0.5);

    // A crop in the upper part of the row, far from symmetric about the horizon.
    const double top = 0.15 * H, bottom = 0.45 * H, left = 0.1 * W, right = 0.8 * W;
    doc->cropQuad = _tRotatedRect{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    ASSERT_TRUE(doc->CalcFOV(kEditModeRenderCrop));
    const _tFOVSection crop = doc->section;
    EXPECT_NEAR(crop.panRight - crop.panLeft, (right - left) / f * kDeg, 1e-6);
    EXPECT_NEAR(crop.tiltTop, statedTilt(whole, top, f), 1e-6);
    EXPECT_NEAR(crop.tiltBottom, statedTilt(whole, bottom, f), 1e-6);
}

} // namespace
