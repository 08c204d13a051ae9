// The rotate dialog: its two angle controls, the placement of the turned
// image in the preview (table), the drawing of preview lines (no data, the
// edges, grid and crop lines), and the dialog with its real preview worker
// over a project's input image: cropping offered or not, the options
// written on OK, the crop choice handed back, and the worker joined on
// closing.
#include "output/RotateDialog.h"

#include "core/PanoImage.h"
#include "filters/CallbackPreview.h"
#include "output/FlatViewOpener.h"
#include "output/RotatePreview.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "tests/dialogs/DialogDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// The four fill colours differ from each other and from the image colours, so a probed pixel tells
// which region drew it.
constexpr uint32_t kBackground = 0x123456;
constexpr uint32_t kWindow = 0xf0f0f0, kShadow = 0x202020, kLight = 0xfefefe;

// The mask keeps the top byte at 0. That byte is the alpha, and 255 there marks a pixel without
// data, so a plain image starts out with data everywhere.
std::unique_ptr<PanoImage> plainImage(int w, int h, uint32_t rgb)
{
    auto image = std::make_unique<PanoImage>(w, h, pxBGRA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->line<uint32_t>(y)[x] = rgb & 0xffffff;
    return image;
}

// Holds only the raw pointer, so the caller keeps the image alive while lines are drawn. Grid and
// crop settings stay at their defaults; the crop test sets only crop and still expects lines, so
// it relies on cropEnabled starting as true.
RotateInputs inputsFor(PanoImage* image)
{
    RotateInputs in;
    in.image = image;
    in.windowColor = kWindow;
    in.shadowColor = kShadow;
    in.lightColor = kLight;
    in.backgroundColor = kBackground;
    return in;
}

// Draws one preview row into a buffer prefilled with 0xdeadbeef, so pixels that drawRotateLine
// leaves alone can be recognised. The default width of 400 matches the preview width given to
// placeRotatedImage in these tests.
std::vector<uint32_t> line(const RotateInputs& in, const RotatePlacement& p, int y, int pw = 400)
{
    std::vector<uint32_t> px(size_t(pw), 0xdeadbeef);
    drawRotateLine(in, p, y, px.data(), pw);
    return px;
}

TEST(RotatePlacement, TheTurnedImageIsCentredAndReducedOnlyWhenItDoesNotFit)
{
    struct Case {
        const char* what;
        int w, h;
        double degrees;
        int boxLeft, boxTop, boxRight, boxBottom;
        bool cropAvailable;
    };
    // The free area is the 400 x 360 preview less one pixel on each side, 398 x 358. The 796 x 358
    // image is halved to 398 x 179; centred, it would span rows 90.5 to 269.5, and the expected
    // box takes the whole rows 90 and 270.
    const Case cases[] = {
        {"a small image at 1:1, centred", 300, 200, 0, 50, 80, 350, 280, true},
        {"exactly the free area", 398, 358, 0, 1, 1, 399, 359, true},
        {"too wide: reduced to the width", 796, 358, 0, 1, 90, 399, 270, true},
        {"a square at 90 degrees", 100, 100, 90, 150, 130, 250, 230, true},
    };
    for (const Case& c : cases) {
        // placeRotatedImage takes radians, while the table, like the dialog, works in degrees.
        const RotatePlacement p = placeRotatedImage(c.w, c.h, 400, 360, c.degrees * M_PI / 180);
        EXPECT_EQ(p.boxLeft, c.boxLeft) << c.what;
        EXPECT_EQ(p.boxTop, c.boxTop) << c.what;
        EXPECT_EQ(p.boxRight, c.boxRight) << c.what;
        EXPECT_EQ(p.boxBottom, c.boxBottom) << c.what;
        EXPECT_EQ(p.cropAvailable, c.cropAvailable) << c.what;
    }
    // At 0 degrees the corners coincide in pairs: no crop line is drawn.
    const RotatePlacement zero = placeRotatedImage(300, 200, 400, 360, 0);
    EXPECT_EQ(zero.cornerX[0], zero.cornerX[1]);
    EXPECT_EQ(zero.cornerX[2], zero.cornerX[3]);
    // A square at 45 degrees: the middle corners coincide, the crop
    // rectangle is one pixel, cropping is not offered.
    const RotatePlacement diamond = placeRotatedImage(200, 200, 400, 360, M_PI / 4);
    // With a side of 200 the corners lie about 141 pixels left and right of the centre and twice
    // on the centre itself, so the two middle values, which bound the crop rectangle, meet.
    EXPECT_EQ(diamond.cornerX[1], diamond.cornerX[2]);
    EXPECT_EQ(diamond.cornerY[1], diamond.cornerY[2]);
    EXPECT_FALSE(diamond.cropAvailable);
    // A larger image at an angle is reduced until its box fits 398 x 358.
    const RotatePlacement big = placeRotatedImage(2000, 1500, 400, 360, 0.3);
    // Unreduced, the turned box would be about 2354 x 2024. The width is the tighter limit: 398 /
    // 2354 is about 0.169, which brings the height to about 342.
    EXPECT_GE(big.boxLeft, 1);
    EXPECT_LE(big.boxRight, 399);
    EXPECT_GE(big.boxTop, 1);
    EXPECT_LE(big.boxBottom, 359);
    // Two pixels of slack allow for rounding the box edges to whole pixels.
    EXPECT_TRUE(big.boxRight - big.boxLeft >= 396 || big.boxBottom - big.boxTop >= 356) << "one side fills";
}

TEST(RotateLines, ImagePixelsFrameAndNoDataAt1To1)
{
    auto image = plainImage(300, 200, 0x00c08040);
    // Image pixel (20, 10) lands at preview (50 + 20, 80 + 10), the probe at (70, 90). It keeps
    // the plain colour in its low bytes, so only the alpha can turn it into background.
    image->line<uint32_t>(10)[20] = 0xff000000u | 0x00c08040; // alpha 255: no data
    RotateInputs in = inputsFor(image.get());
    const RotatePlacement p = placeRotatedImage(300, 200, 400, 360, 0);
    // Box 50..350 x 80..280; image pixel (x - 50, y - 80).
    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    // The frame lies just outside the box: column 49 and row 79 before it, column 350 and row 280
    // after it, since the right and bottom box edges are exclusive.
    const Probe probes[] = {
        {100, 100, 0x00c08040, "an image pixel"},
        {70, 90, kBackground, "a no-data pixel shows the working area"},
        {50, 100, kBackground, "the left edge itself counts as outside"},
        {51, 100, 0x00c08040, "one pixel in"},
        {49, 100, kShadow, "the sunken frame's left side"},
        {350, 100, kLight, "its right side"},
        {10, 100, kWindow, "the window beside the box"},
        {100, 79, kShadow, "the frame's top row"},
        {100, 280, kLight, "its bottom row"},
        {100, 10, kWindow, "above the frame"},
    };
    for (const Probe& pr : probes)
        EXPECT_EQ(line(in, p, pr.y)[size_t(pr.x)] & 0xffffff, pr.colour) << pr.what;
    EXPECT_EQ(line(in, p, 100)[100] >> 24, 0u) << "box pixels are written opaque";

    // The placement is still the valid one from above, so only the missing image can keep the line
    // from being drawn.
    RotateInputs none = inputsFor(nullptr);
    EXPECT_EQ(line(none, p, 100)[100], 0xdeadbeefu) << "without an image the line stays as it was";
}

TEST(RotateLines, SixteenBitImagesShowTheirHighBytes)
{
    auto image = std::make_unique<PanoImage>(100, 100, pxBGRA16);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Each pixel is four 16-bit values in the order blue, green, red, alpha. The green
            // 0x22ff must show as 0x22, which tells taking the high byte from rounding up to 0x23.
            // Column 60 gets full alpha and so has no data.
            uint16_t* px = image->line<uint16_t>(y) + 4 * x;
            px[0] = 0x1111;
            px[1] = 0x22ff;
            px[2] = 0x3300;
            px[3] = x == 60 ? 0xffff : 0;
        }
    RotateInputs in = inputsFor(image.get());
    const RotatePlacement p = placeRotatedImage(100, 100, 400, 360, 0);
    const auto px = line(in, p, p.boxTop + 50);
    EXPECT_EQ(px[size_t(p.boxLeft + 10)] & 0xffffff, 0x332211u);
    EXPECT_EQ(px[size_t(p.boxLeft + 60)] & 0xffffff, kBackground);
}

TEST(RotateLines, GridDotsAndCropDashesInvertThePicture)
{
    auto image = plainImage(200, 200, 0x000000);
    RotateInputs in = inputsFor(image.get());
    // Image and background are both black, so inside the box an inverted pixel is white whether it
    // lies on the turned image or beside it.
    in.backgroundColor = 0x000000;
    const RotatePlacement p = placeRotatedImage(200, 200, 400, 360, 0.3);
    const uint32_t white = 0xffffff;

    in.raster = true;
    // Grid lines lie on multiples of 32, and along them only odd positions are inverted. Column
    // 160 is a grid column too, which the next two rows use.
    const auto gridRow = line(in, p, 160); // 160 = 5 x 32
    EXPECT_EQ(gridRow[151] & white, white) << "odd x on a grid row";
    EXPECT_EQ(gridRow[152] & white, 0u) << "even x between the dots";
    const auto oddRow = line(in, p, 161);
    EXPECT_EQ(oddRow[160] & white, white) << "a grid column on an odd row";
    EXPECT_EQ(oddRow[161] & white, 0u);
    const auto evenRow = line(in, p, 162);
    EXPECT_EQ(evenRow[160] & white, 0u) << "dotted: even rows leave the column";
    in.raster = false;

    in.crop = true;
    const int cx1 = p.cornerX[1], cy1 = p.cornerY[1];
    // If the two outer corners coincided, as at 0 degrees, no crop line would be drawn and the
    // checks below would mean nothing.
    ASSERT_NE(p.cornerX[0], cx1);
    // Dashes follow the bit 4 of the coordinate: row 164 has it set, row 160 has not, so the same
    // column is inverted in one and untouched in the other.
    const auto withDash = line(in, p, 4 + 8 * 20); // y has the bit 4 set
    const auto withoutDash = line(in, p, 8 * 20);
    EXPECT_EQ(withDash[size_t(cx1)] & white, white) << "a vertical crop edge, on a dash";
    EXPECT_EQ(withoutDash[size_t(cx1)] & white, 0u) << "between dashes";
    const auto edgeRow = line(in, p, cy1);
    int inverted = 0;
    // The two vertical crop columns are left out of both counts, because there the vertical edge
    // may invert the pixel as well.
    for (int x = p.boxLeft; x < p.boxRight; ++x)
        inverted += (edgeRow[size_t(x)] & white) == white && x != p.cornerX[1] && x != p.cornerX[2];
    int dashed = 0;
    for (int x = p.boxLeft; x < p.boxRight; ++x)
        dashed += (x & 4) && x != p.cornerX[1] && x != p.cornerX[2];
    EXPECT_EQ(inverted, dashed) << "the horizontal edge runs across the box in dashes of 4";

    // crop stays true here, so this shows that cropEnabled alone suppresses the lines.
    in.cropEnabled = false;
    EXPECT_EQ(line(in, p, 4 + 8 * 20)[size_t(cx1)] & white, 0u) << "no crop lines while cropping is off";
    in.cropEnabled = true;

    // A grid dot on a crop dash gets its colour back: column 64 is both a
    // grid column and a vertical crop edge, row 5 is odd and has the bit 4.
    auto big = plainImage(398, 358, 0x000000);
    RotateInputs both = inputsFor(big.get());
    both.raster = true;
    both.crop = true;
    // The placement is filled in by hand because a crop edge has to fall exactly on a grid column.
    // Row 5 is neither a grid row nor one of the corner rows, so only vertical lines can touch it:
    // 64 is in both sets, 96 = 3 x 32 only in the grid, 200 only a crop edge.
    RotatePlacement q;
    q.mapping = {1, 1, 1, 398, 0, 0, 0, 358, 0};
    q.boxLeft = q.boxTop = 1;
    q.boxRight = 399;
    q.boxBottom = 359;
    q.cornerX = {10, 64, 200, 300};
    q.cornerY = {3, 40, 250, 300};
    const auto row5 = line(both, q, 5);
    EXPECT_EQ(row5[64] & white, 0u) << "inverted twice";
    EXPECT_EQ(row5[96] & white, white) << "a grid dot alone";
    EXPECT_EQ(row5[200] & white, white) << "a crop dash alone";
}

// A project with one square input image, for the dialog with its worker.
class RotateDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        // The tests set the rotate options in the global configuration, and OK writes them too, so
        // TearDown puts the saved copy back for the tests that follow.
        savedConfig = globalConfig;
        doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"/projects/rotate.dud");
        project.document = doc;
        auto* input = new InputImage();
        // release() ends the unique_ptr's ownership; from here on the input image holds the raw
        // pointer.
        input->image = plainImage(200, 200, 0x4080c0).release();
        input->useCount = 1;
        doc->images.push_back(input);
    }
    void TearDown() override { globalConfig = savedConfig; }

    // Waits until the preview has drawn a pass and the dialog has had its events.
    void settle(RotateDialog& d)
    {
        QElapsedTimer t;
        t.start();
        int passes = 0;
        QObject::connect(d.preview, &CallbackPreview::rendered, [&passes] { ++passes; });
        // qWait keeps the event loop running while the worker draws. The limit of five seconds
        // lets a test go on to its checks if no pass arrives.
        while (passes == 0 && t.elapsed() < 5000)
            QTest::qWait(10);
        QTest::qWait(50);
        QApplication::processEvents();
    }

    _CONFIG savedConfig;
    PanoramaProject project;
    singlerow::PanoramaSingleRow* doc = nullptr;
};

TEST_F(RotateDialogFixture, TheEditAndTheDialShowOneAngle)
{
    RotateDialog d(nullptr, RotateSource{doc, 0});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Bild drehen"));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_TRUE(d.windowFlags() & Qt::Tool);
    // The dial counts hundredths of a degree. 0.29 * 100 is slightly below 29 in floating point,
    // so truncation gives 28. The dial's change must not flow back, or the edit would drop to
    // 0.28.
    d.degEdit->setValue(0.29);
    EXPECT_EQ(d.degControl->value(), 28) << "the dial truncates";
    EXPECT_DOUBLE_EQ(d.angle, 0.29);
    EXPECT_DOUBLE_EQ(d.degEdit->value(), 0.29) << "the edit keeps its value";
    d.degControl->setValue(1234);
    EXPECT_DOUBLE_EQ(d.degEdit->value(), 12.34);
    EXPECT_DOUBLE_EQ(d.angle, 12.34);
    d.degEdit->setValue(360);
    d.degEdit->stepUp();
    EXPECT_LT(d.degEdit->value(), 1.0) << "the edit wraps from 360 to 0";
}

TEST_F(RotateDialogFixture, TheWorkerOffersCroppingByTheAngleAndStopsOnClosing)
{
    globalConfig.rotShowRaster = true; // the grid of the first pass
    RotateDialog d(nullptr, RotateSource{doc, 0});
    d.cropBox->setChecked(true);
    d.rasterBox->setChecked(true);
    d.show();
    settle(d);
    EXPECT_TRUE(d.preview->isRunning());
    EXPECT_TRUE(d.cropBox->isEnabled()) << "0 degrees: cropping is offered";
    const QImage at0 = d.preview->snapshot();
    // A 200 x 200 image at 1:1, centred in 400 x 360: box 100..300 x 80..280.
    EXPECT_EQ(at0.pixel(150, 150) & 0xffffff, 0x4080c0u);
    // Inverting flips the 24 colour bits, so 0x4080c0 becomes 0xbf7f3f.
    EXPECT_EQ(at0.pixel(151, 160) & 0xffffff, 0x4080c0u ^ 0xffffffu) << "the grid row 160, odd x";

    d.degEdit->setValue(45);
    settle(d);
    EXPECT_FALSE(d.cropBox->isEnabled()) << "a square at 45 degrees leaves nothing to crop";
    // The box was checked before showing and still is, so the false answer comes from its disabled
    // state.
    EXPECT_FALSE(d.cropChoice()) << "a checked but disabled box crops nothing";

    // OK records both boxes as checked, whatever their enabled state.
    globalConfig.rotCrop = false;
    globalConfig.rotShowRaster = false;
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(globalConfig.rotCrop);
    EXPECT_TRUE(globalConfig.rotShowRaster);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.preview->isRunning()) << "hiding stops and joins the worker";

    // The same dialog object is shown again, still holding 45 degrees from before. Showing it must
    // reset the angle, and the new pass must enable the crop box again.
    d.show();
    settle(d);
    EXPECT_DOUBLE_EQ(d.angle, 0.0) << "the dialog always opens at 0 degrees";
    EXPECT_TRUE(d.cropBox->isEnabled());
    d.hide();
}

TEST_F(RotateDialogFixture, TheOpenerHandsBackAngleAndCropChoice)
{
    globalConfig.rotCrop = true;
    globalConfig.rotShowRaster = false;
    // chooseRotation blocks until its dialog closes, so the driver has to be in place before the
    // call; its function then works the open dialog. fired() is checked afterwards because the
    // expectations inside count only if that function ran.
    dialogtest::ModalDriver driver([](QWidget* w) {
        auto* d = qobject_cast<RotateDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->cropBox->isChecked()) << "checked from the settings";
        EXPECT_FALSE(d->rasterBox->isChecked());
        // 3000 hundredths on the dial are the 30 degrees expected in the returned choice.
        d->degControl->setValue(3000);
        d->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    const RotateChoice choice = chooseRotation(nullptr, doc, 0);
    EXPECT_TRUE(driver.fired());
    EXPECT_TRUE(choice.accepted);
    EXPECT_DOUBLE_EQ(choice.degrees, 30.0);
    EXPECT_TRUE(choice.crop);
}

TEST_F(RotateDialogFixture, WithoutASelectedImageNothingIsDrawn)
{
    // The document holds a single input image at index 0, so index 5 selects none.
    RotateDialog d(nullptr, RotateSource{doc, 5});
    d.show();
    settle(d);
    const QImage shot = d.preview->snapshot();
    EXPECT_EQ(shot.pixel(200, 180) & 0xffffff, 0xffffffu) << "the preview keeps its blank picture";
    EXPECT_TRUE(d.cropBox->isEnabled());
    d.hide();
}

} // namespace
