// The multi-row document: the arrangement order the tool box reads, keeping
// and restoring the arrangement around the lens step, telling its views of a
// changed pose, and the sizes it gives its views (bounded whatever a damaged
// pose claims).
#include "MultiRowFixture.h"

#include "docview/TooltipWindow.h"
#include "../dialogs/DialogDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kvl;
using namespace view3dtest;

namespace {

// Neighbours come back as image indices, not as list positions, and the order does not wrap: the
// first entry has no previous image and the last has no next.
TEST(MultiRowDocument, ArrangementOrderIsThePanoramaList)
{
    MultiRow doc;
    for (int k = 0; k < 5; ++k) doc.add(k, 36 * k, 0);
    auto& I = doc.document->images;
    doc.document->panoramaList = {I[3], I[0], I[4]}; // 1 and 2 are not in the panorama
    PanoramaMultiRow& d = *doc.document;
    EXPECT_EQ(d.type, panoMultiRow);
    struct Case {
        int image, position, previous, next;
    };
    // Image 0 sits at position 1 between images 3 and 4, hence {0, 1, 3, 4}. Images outside the
    // list (1) and indices outside the five images (-1, 9) answer -1 to all three queries.
    const Case cases[] = {{3, 0, -1, 0}, {0, 1, 3, 4}, {4, 2, 0, -1}, {1, -1, -1, -1}, {-1, -1, -1, -1}, {9, -1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(d.orderPosition(c.image), c.position);
        EXPECT_EQ(d.previousConnected(c.image), c.previous);
        EXPECT_EQ(d.getNextConnected(c.image), c.next);
    }
}

TEST(MultiRowDocument, RestoreTakesBackPosesAndGrid)
{
    dialogtest::application();
    MultiRow doc;
    doc.twoRows();
    PanoramaMultiRow& d = *doc.document;
    d.alignment.rows = 2;
    // The snapshot has to be taken before the edits below; image 3 then stands at yaw 36 * 3 = 108
    // with vpX 0.
    d.keepArrangement();
    d.images[3]->projection.yaw = 7;
    d.images[3]->projection.vpX = 0.25;
    d.alignment.rows = 5;
    d.restoreArrangement();
    EXPECT_EQ(d.images[3]->projection.yaw, 108);
    EXPECT_EQ(d.images[3]->projection.vpX, 0);
    EXPECT_EQ(d.alignment.rows, 2);
    // Without a kept arrangement, restoring changes nothing.
    d.images[3]->projection.yaw = 9;
    // The first restore used up the kept arrangement, so this second call must leave yaw 9 alone
    // instead of going back to 108 again.
    d.restoreArrangement();
    EXPECT_EQ(d.images[3]->projection.yaw, 9);
}

TEST(MultiRowDocument, ChangedPoseRendersTheViewsAnew)
{
    dialogtest::application();
    MultiRow doc;
    doc.twoRows();
    QImage canvas(200, 100, QImage::Format_RGB32);
    Renderer3D renderer(&doc.project, &canvas, nullptr);
    renderer.helpBox->shown = false;
    doc.project.state.stage = 9;
    doc.project.state.viewMode = mrView3D;
    renderer.render(doc.document, &doc.view, &canvas, canvas.rect());
    // The render has to leave a valid 3D buffer first, otherwise the check after imageChanged
    // would prove nothing.
    ASSERT_TRUE(renderer.valid3D);
    doc.document->images[0]->projection.yaw += 3;
    // The yaw was written straight into the projection, so this call is what reports the change:
    // it drops the rendered view and marks the project modified.
    doc.document->imageChanged(0);
    EXPECT_FALSE(renderer.valid3D);
    EXPECT_FALSE(renderer.flat.valid);
    EXPECT_TRUE(doc.project.state.modified);
}

TEST(MultiRowDocument, FlatSizeFollowsTheFirstImage)
{
    struct Case {
        double fov;
        bool spherical;
        int width, height;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The width is the work picture's width scaled to a full turn: 160 * 360 / 55 = 1047.27, cut
    // to 1047. A spherical view is half as high, 523; a cylindrical one has its own height. At fov
    // 1e-300 the quotient is far beyond the int range, so the bound of 65536 must apply before any
    // conversion to int.
    const Case cases[] = {
        {55.0, true, 1047, 523},
        {55.0, false, 1047, 915},
        {360.0, true, 160, 80},
        // A damaged pose: no size, or a bounded one.
        {0.0, true, 0, 0},
        {nan, true, 0, 0},
        {1e-300, true, 65536, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fov << " " << c.spherical);
        MultiRow doc;
        // Replaces the fixture's 55 degrees before SizeUpdate reads the pose.
        doc.add(0, 0, 0)->projection.fov = c.fov;
        doc.document->panoramaList = {doc.document->images[0]};
        doc.document->spherical = c.spherical;
        doc.project.state.viewMode = mrViewFlat;
        doc.document->SizeUpdate();
        EXPECT_EQ(doc.document->width, c.width);
        EXPECT_EQ(doc.document->height, c.height);
    }
}

TEST(MultiRowDocument, TableExtentHoldsEveryThumbnail)
{
    MultiRow doc;
    doc.twoRows();
    PanoramaMultiRow& d = *doc.document;
    d.tableColumns = 6;
    d.thumbSide = 196;
    d.thumbSpacing = 4;
    d.SizeUpdate();
    // Each cell is 196 + 4 = 200 pixels, and one more spacing closes the far edge: 1204 wide.
    // Twenty images need four rows, the last holding two, so the height is 804.
    EXPECT_EQ(d.width, 6 * 200 + 4);
    EXPECT_EQ(d.height, 4 * 200 + 4); // 20 images in rows of 6
}

} // namespace
