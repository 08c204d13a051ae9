// The inserted graphics page on a real document window: where a new layer
// lands, the last-used list, the size limits of flat and projected layers,
// the zenith, the switch between flat and projected placement and the
// placement boxes. Layer pictures are PNG files of set sizes read through
// the built format modules, or pictures made in memory.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "project/LayerImages.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxGraphics.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <cmath>

using namespace kvl;

namespace {

constexpr double kPi = 3.141592653589793;

// testTempPath hands out a pointer into this string, so the string sits at namespace scope and
// must not change while a caller still uses that pointer.
std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

class GraphicsPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below already use its window, toolbox
        // and project.
        ToolboxTest::SetUp();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        // globalConfig is shared by the tests of the process, so the list is emptied here and
        // again in TearDown; a leftover entry would shift the positions the list tests compare.
        for (std::wstring& entry : globalConfig.graphicsLastUsed) entry.clear();
        addPhotos({{400, 300}, {400, 300}});
        row = editor().singleRow();
        // A full sphere, together with repeatFirst and spherical below, is the state in which the
        // page offers zenith and nadir. Tests for other states change one of these and call
        // FormUpdate.
        row->section = {0.0, 360.0, -90.0, 90.0};
        project().options.config.repeatFirst = true;
        project().options.config.spherical = true;
        project().state.stage = singlerow::kStageStitched;
        // The renderer counts through the address of the fixture's own counter, so a test can tell
        // that the page asked for a repaint.
        window->setRenderer(new CountingRenderer(&invalidations));
        editor().editMode = kEditGraphics;
        editor().selectedIndex = -1;
        toolbox->SetMode(kEditGraphics, kToolboxStitchPartial);
        toolbox->show();
        // Pending show and layout events run here, so the viewport has its real width before a
        // test measures it.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        toolbox->hide();
        for (std::wstring& entry : globalConfig.graphicsLastUsed) entry.clear();
        ToolboxTest::TearDown();
        // The formats member goes away with the fixture, so the pointer Formats is cleared while
        // the member still exists.
        Formats = nullptr;
    }
    ToolboxGraphics& page() { return *static_cast<ToolboxGraphics*>(toolbox->graphics); }
    Ui::insertGraphicsWidget& ui() { return page().ui; }
    // The layer container is dereferenced without a check. A test may call this only after
    // memoryLayer or addLayerFile has put in a layer.
    std::vector<_LayerImage>& layers() { return project().document->layers->layers; }

    // A PNG picture of w x h pixels in the test folder.
    std::wstring picture(const char* name, int w, int h)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30));
        const std::string path = temp.file(name);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return Utf8ToWString(path);
    }
    // A layer made in memory with a picture of w x h pixels, made current.
    _LayerImage& memoryLayer(int w, int h, bool projected)
    {
        // The image starts with one use, the layer that is pushed below.
        auto* image = new InputImage;
        image->useCount = 1;
        image->image = new PanoImage(w, h, pxBGRA8);
        // Tests recognise these values again: the pan box must show yaw 90, and a refused
        // conversion must leave pitch 10.
        image->projection.yaw = 90;
        image->projection.pitch = 10;
        image->projection.fov = 40;
        // A document may have no layer container yet, so the first layer creates it.
        if (!project().document->layers) project().document->layers = new LayerImages;
        _LayerImage layer;
        layer.image = image;
        layer.is3D = projected;
        layer.viewX = 0.5;
        layer.viewY = 0.5;
        layer.viewWidth = 0.1;
        layers().push_back(layer);
        editor().selectedIndex = int(layers().size()) - 1;
        // The page fills its boxes and limits from the layer here. Fields that a test sets later
        // on the returned reference are not in the boxes until the next update.
        toolbox->FormUpdate();
        // The reference points into the vector, so adding another layer may leave it dangling.
        // Tests with two layers reach the first one through layers()[0] afterwards.
        return layers().back();
    }

    testsupport::TempDir temp;
    // formats keeps to these two lists by address, so they are declared before it and destroyed
    // after it.
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    singlerow::PanoramaSingleRow* row = nullptr;
    int invalidations = 0;
};

TEST_F(GraphicsPage, ANewLayerSitsInTheMiddleOfTheVisiblePart)
{
    // Clearing the lowest bit makes the width even, so that half of it is a whole pixel. With 800
    // the middle of the view is pixel 400 of a panorama 3200 wide, exactly 0.125.
    const int vw = window->canvas->viewport()->width() & ~1;
    ASSERT_GT(vw, 100);
    // The view shows the left quarter of the panorama at zoom step 0.
    project().document->width = 4 * vw;
    page().addLayerFile(picture("logo.png", 40, 20));
    ASSERT_EQ(layers().size(), 1u);
    const _LayerImage& layer = layers()[0];
    EXPECT_FALSE(layer.is3D);
    EXPECT_DOUBLE_EQ(layer.viewX, 0.125);
    EXPECT_DOUBLE_EQ(layer.viewWidth, 0.05);
    EXPECT_DOUBLE_EQ(layer.viewAngle, 0.0);
    // The render placement must start out equal to the view placement.
    EXPECT_DOUBLE_EQ(layer.renderX, layer.viewX);
    EXPECT_DOUBLE_EQ(layer.renderWidth, layer.viewWidth);
    // The projected placement is filled in as well, although the layer starts flat.
    const tImageProjection& p = layer.image->projection;
    EXPECT_DOUBLE_EQ(p.yaw, 160.0);
    EXPECT_DOUBLE_EQ(p.pitch, -10.0);
    EXPECT_DOUBLE_EQ(p.roll, 0.0);
    EXPECT_DOUBLE_EQ(p.fov, 40.0);
    EXPECT_EQ(editor().selectedIndex, 0);
    EXPECT_TRUE(layer.image->selected);
    // The label counts from 1 while selectedIndex counts from 0.
    EXPECT_EQ(ui().grapicsNameLabel->text(), QStringLiteral("Grafik 1:"));
    EXPECT_TRUE(ui().delLayerButton->isEnabled());
    EXPECT_GE(invalidations, 1);
}

TEST_F(GraphicsPage, AViewWiderThanThePanoramaCentresTheLayer)
{
    const int vw = window->canvas->viewport()->width();
    project().document->width = vw / 2;
    page().addLayerFile(picture("logo.png", 40, 20));
    ASSERT_EQ(layers().size(), 1u);
    // The tolerance is one panorama pixel, which allows for whole-pixel rounding when the view is
    // wider than the picture and vw may be odd.
    EXPECT_NEAR(layers()[0].viewX, 0.5, 1.0 / (vw / 2));
}

TEST_F(GraphicsPage, TheLastUsedListKeepsFourFilesNewestFirst)
{
    // p0 to p3 fill the list as p3, p2, p1, p0. Loading p1 again does not move it to the front,
    // and p4 then pushes out p0.
    std::wstring files[5];
    for (int k = 0; k < 5; ++k) files[k] = picture(("p" + std::to_string(k) + ".png").c_str(), 20, 20);
    for (int k = 0; k < 4; ++k) page().addLayerFile(files[k]);
    const std::wstring four[4] = {files[3], files[2], files[1], files[0]};
    EXPECT_TRUE(std::equal(four, four + 4, globalConfig.graphicsLastUsed));
    page().addLayerFile(files[1]); // known: the list stays as it is
    EXPECT_TRUE(std::equal(four, four + 4, globalConfig.graphicsLastUsed));
    page().addLayerFile(files[4]); // a fifth: the oldest goes
    const std::wstring after[4] = {files[4], files[3], files[2], files[1]};
    EXPECT_TRUE(std::equal(after, after + 4, globalConfig.graphicsLastUsed));
    // Four first loads, the repeated one and the fifth file make six: a file already in the list
    // still adds a layer.
    EXPECT_EQ(layers().size(), 6u);
}

TEST_F(GraphicsPage, AFileThatFailsIsDroppedAndTheListClosesUp)
{
    const std::wstring a = picture("a.png", 20, 20), b = picture("b.png", 20, 20);
    const std::wstring gone = Utf8ToWString(temp.file("gone.png"));
    // The list starts as a, gone, empty, b. Dropping the failed file must also close the gap that
    // was there before, giving a, b and two empty entries.
    globalConfig.graphicsLastUsed[0] = a;
    globalConfig.graphicsLastUsed[1] = gone;
    globalConfig.graphicsLastUsed[2] = L"";
    globalConfig.graphicsLastUsed[3] = b;
    page().addLayerFile(a);
    ASSERT_EQ(editor().selectedIndex, 0);
    page().addLayerFile(gone);
    // A failed load clears the selection as well, although the layer of a is still there and was
    // current.
    EXPECT_EQ(editor().selectedIndex, -1);
    EXPECT_FALSE(layers()[0].image->selected);
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_EQ(globalConfig.graphicsLastUsed[0], a);
    EXPECT_EQ(globalConfig.graphicsLastUsed[1], b);
    EXPECT_TRUE(globalConfig.graphicsLastUsed[2].empty());
    EXPECT_TRUE(globalConfig.graphicsLastUsed[3].empty());
    EXPECT_FALSE(ui().delLayerButton->isEnabled());
}

// A damaged picture is told as a damaged photo is on import, and still
// placed; a whole one says nothing.
TEST_F(GraphicsPage, ADamagedPictureIsToldAndStillPlaced)
{
    // The lambda below captures nothing and can reach this vector only because it is static. For
    // the same reason it outlives a run of the test and has to be cleared first.
    static std::vector<std::wstring> shown;
    shown.clear();
    panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t*) {
        shown.push_back(text);
        return kAnswerOk;
    };
    // The varied pixels give the JPEG plenty of scan data, so a cut after a third of the bytes
    // keeps the header and loses the later rows.
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    const QString whole = QString::fromStdString(temp.file("whole.jpg"));
    ASSERT_TRUE(image.save(whole, "JPEG", 90));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString cut = QString::fromStdString(temp.file("cut.jpg"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 3));
    out.close();

    // The whole file goes first: the empty message list proves that the single message checked
    // later comes from the cut file.
    page().addLayerFile(whole.toStdWString());
    EXPECT_TRUE(shown.empty());
    page().addLayerFile(cut.toStdWString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"cut.jpg"), std::wstring::npos);
    EXPECT_NE(shown[0].find(L"beschädigt"), std::wstring::npos) << QString::fromStdWString(shown[0]).toStdString();
    EXPECT_EQ(layers().size(), 2u);
    EXPECT_EQ(editor().selectedIndex, 1);
}

TEST_F(GraphicsPage, ACancelledDialogAddsNothingAndSelectsNone)
{
    // A return of 0 stands for a dialog closed without a choice.
    panoInterface.getOverlayBitmapFilename = [](wchar_t*) { return 0; };
    memoryLayer(20, 20, false);
    globalConfig.graphicsLastUsed[1] = L"/x/a.png";
    page().addLayerButtonClicked();
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_EQ(editor().selectedIndex, -1);
    // The list is closed up even on a cancelled dialog: the entry at position 1 moves to position
    // 0. The layer that was current stays but loses its selection.
    EXPECT_EQ(globalConfig.graphicsLastUsed[0], L"/x/a.png");
}

TEST_F(GraphicsPage, TheMenuNamesTheFilesAndHidesEmptyEntries)
{
    // Entries 1 and 3 stay empty, so the second and fourth actions must be hidden. The files need
    // not exist, as the menu only shows their names and keeps the full path as data.
    globalConfig.graphicsLastUsed[0] = L"/logos/firm.png";
    globalConfig.graphicsLastUsed[2] = L"/logos/tripod.png";
    // Called directly, so the actions are filled without opening a popup.
    page().lastUsedMenu_aboutToShow();
    EXPECT_EQ(ui().actionLastUsed1->text(), QStringLiteral("firm.png"));
    EXPECT_TRUE(ui().actionLastUsed1->isVisible());
    EXPECT_FALSE(ui().actionLastUsed2->isVisible());
    EXPECT_EQ(ui().actionLastUsed3->data().toString(), QStringLiteral("/logos/tripod.png"));
    EXPECT_FALSE(ui().actionLastUsed4->isVisible());
    EXPECT_EQ(ui().addLayerButton->menu(), page().lastUsedMenu);
}

TEST_F(GraphicsPage, ChoosingAnEntryLoadsItsFile)
{
    globalConfig.graphicsLastUsed[0] = picture("firm.png", 30, 10);
    // The action has to be filled from the list before it is triggered, as it would be when the
    // menu opens.
    page().lastUsedMenu_aboutToShow();
    ui().actionLastUsed1->trigger();
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_EQ(layers()[0].path, globalConfig.graphicsLastUsed[0]);
}

// One row of the size test. The typed value is in box units: percent of the panorama width for a
// flat layer, degrees for a projected one.
struct SizeCase {
    const char* name;
    bool closedRow;
    int iw, ih;
    bool projected;
    double typed;
    double stored;   // scale, or field of view for a projected layer
    double boxShows; // the box after the change
    // The box itself may accept more than the picture's limit; the page then stores the limit and
    // writes it back into the box.
    double boxMaximum;
};

class LayerSize : public GraphicsPage, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LayerSize, TheSizeBoxStopsAtThePicturesLimit)
{
    const SizeCase c = GetParam();
    // This must be set before memoryLayer, whose FormUpdate works out the box maximum: 200 for a
    // 200 x 100 picture in an open row, 100 in a closed one.
    project().options.config.repeatFirst = c.closedRow;
    _LayerImage& layer = memoryLayer(c.iw, c.ih, c.projected);
    EXPECT_DOUBLE_EQ(ui().mrSizeEdit->maximum(), c.boxMaximum);
    ui().mrSizeEdit->setValue(c.typed);
    const double stored = c.projected ? layer.image->projection.fov : layer.viewWidth;
    // One tolerance serves both units; the projected limit in the table is rounded to two
    // decimals.
    EXPECT_NEAR(stored, c.stored, 0.005);
    EXPECT_NEAR(ui().mrSizeEdit->value(), c.boxShows, 0.005);
}

// The flat cases in an open row stop at width / height, but not above 1: 100 x 200 gives 0.5, so
// 80 typed becomes 50. For a projected layer the height must stay within 165 degrees too: at 100 x
// 300 the width stops at 2 * atan(tan(82.5°) / 3) = 136.90.
INSTANTIATE_TEST_SUITE_P(
    Pictures, LayerSize,
    ::testing::Values(SizeCase{"twiceAsHigh", false, 100, 200, false, 80, 0.5, 50, 100},
                      SizeCase{"square", false, 100, 100, false, 100, 1.0, 100, 100},
                      SizeCase{"twiceAsWide", false, 200, 100, false, 150, 1.0, 100, 200},
                      SizeCase{"withinTheLimit", false, 100, 200, false, 30, 0.3, 30, 100},
                      SizeCase{"closedRowHalves", true, 200, 100, false, 80, 0.8, 80, 100},
                      SizeCase{"projectedTall", false, 100, 300, true, 165, 136.90, 136.90, 165},
                      SizeCase{"projectedWithin", false, 100, 300, true, 90, 90, 90, 165}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsPage, TheZenithMakesAFlatLayerProjectedLookingUp)
{
    // The button is offered before there is a layer; it depends on the panorama, not on the
    // selection.
    EXPECT_TRUE(ui().zenithButton->isVisibleTo(page().getWidget()));
    _LayerImage& layer = memoryLayer(50, 50, false);
    ASSERT_EQ(ui().mrYawLabel->text(), QStringLiteral("X:"));
    QTest::mouseClick(ui().zenithButton, Qt::LeftButton);
    EXPECT_TRUE(layer.is3D);
    // p refers to the image's own projection, so the check after the nadir click reads the new
    // pitch through it.
    const tImageProjection& p = layer.image->projection;
    EXPECT_DOUBLE_EQ(p.yaw, 180.0);
    EXPECT_DOUBLE_EQ(p.pitch, 90.0);
    EXPECT_DOUBLE_EQ(p.roll, 0.0);
    // The zenith sets its own field of view. It is neither memoryLayer's 40 nor the 36 that a
    // conversion of width 0.1 over 360 degrees would give.
    EXPECT_DOUBLE_EQ(p.fov, 20.0);
    EXPECT_EQ(ui().mrYawLabel->text(), QStringLiteral("Pan:"));
    EXPECT_EQ(ui().mrPitchLabel->text(), QStringLiteral("Tilt:"));
    EXPECT_EQ(ui().mrYawEdit->suffix(), QStringLiteral("°"));
    EXPECT_EQ(ui().typeBox->currentIndex(), 1);
    QTest::mouseClick(ui().nadirButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(p.pitch, -90.0);
}

TEST_F(GraphicsPage, ThePolesAreOfferedOnlyForAFullSphere)
{
    // Each half breaks one condition only: first the section stops short of the poles, then the
    // section is full again but the row is not closed. FormUpdate is needed because the page does
    // not notice changed project data by itself.
    row->section = {0.0, 360.0, -60.0, 60.0};
    toolbox->FormUpdate();
    EXPECT_FALSE(ui().zenithButton->isVisibleTo(page().getWidget()));
    row->section = {0.0, 360.0, -90.0, 90.0};
    project().options.config.repeatFirst = false;
    toolbox->FormUpdate();
    EXPECT_FALSE(ui().nadirButton->isVisibleTo(page().getWidget()));
}

// One conversion. The flat angle is in radians and the projected angles are in degrees; the fields
// of the placement being converted to are left at 0.
struct TurnCase {
    const char* name;
    bool spherical;
    _tFOVSection section;
    bool toProjected;
    double x, y, width, angle;    // flat placement before
    double yaw, pitch, roll, fov; // projected placement before
    double expectA, expectB;      // to projected: yaw, pitch; to flat: x, y
};

class LayerTurn : public GraphicsPage, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(LayerTurn, ConvertsBetweenFlatAndProjected)
{
    const TurnCase c = GetParam();
    project().options.config.spherical = c.spherical;
    row->section = c.section;
    // The layer starts in the opposite placement, since converting to the placement it already has
    // changes nothing.
    _LayerImage& layer = memoryLayer(40, 40, !c.toProjected);
    // These values are set after memoryLayer has updated the page, so the conversion must take
    // them from the layer and not from the boxes.
    layer.viewX = c.x;
    layer.viewY = c.y;
    layer.viewWidth = c.width;
    layer.viewAngle = c.angle;
    tImageProjection& p = layer.image->projection;
    p.yaw = c.yaw;
    p.pitch = c.pitch;
    p.roll = c.roll;
    p.fov = c.fov;
    // Index 1 of the type box is projected, index 0 is flat.
    page().graphicsTypeBoxIndexChanged(c.toProjected ? 1 : 0);
    EXPECT_EQ(layer.is3D, c.toProjected);
    if (c.toProjected) {
        EXPECT_NEAR(p.yaw, c.expectA, 1e-9);
        EXPECT_NEAR(p.pitch, c.expectB, 1e-6);
        EXPECT_NEAR(p.roll, c.angle * 180.0 / kPi, 1e-9);
        // The layer's share of the panorama width becomes degrees, held at 165: width 0.1 of 360
        // gives 36, while width 1.0 would give 360 and is cut.
        EXPECT_NEAR(p.fov, std::min(165.0, c.width * (c.section.panRight - c.section.panLeft)), 1e-9);
    } else {
        EXPECT_NEAR(layer.viewX, c.expectA, 1e-9);
        EXPECT_NEAR(layer.viewY, c.expectB, 1e-6);
        EXPECT_NEAR(layer.viewWidth, c.fov / (c.section.panRight - c.section.panLeft), 1e-12);
        EXPECT_NEAR(layer.viewAngle, c.roll * kPi / 180.0, 1e-12);
    }
}

const _tFOVSection kSphere{0.0, 360.0, -90.0, 90.0};
// The band is symmetric about the horizon, so its middle, y 0.5, is pitch 0.
const _tFOVSection kBand{0.0, 360.0, -30.0, 30.0};

// In a sphere y is linear in pitch: y 0 is 90 degrees, and pitch 45 gives (90 - 45) / 180 = 0.25.
// In a cylinder it follows the tangent: y 0.25 in the 30 degree band is atan(0.5 * tan 30°), about
// 16.1 degrees and not 15. A y far outside comes close to 90 and is held at 89.
INSTANTIATE_TEST_SUITE_P(
    Placements, LayerTurn,
    ::testing::Values(
        // Flat x -0.1 in a full turn lies at 0.9 of the width.
        TurnCase{"wrapsLeftOfTheStart", true, kSphere, true, -0.1, 0.5, 0.1, kPi / 2, 0, 0, 0, 0, 324.0, 0.0},
        TurnCase{"sphericalTopEdge", true, kSphere, true, 0.25, 0.0, 1.0, 0, 0, 0, 0, 0, 90.0, 90.0},
        // a = 0.5 for a symmetric band: y 0.25 lies up in its upper half.
        TurnCase{"cylindricalAbove", false, kBand, true, 0.5, 0.25, 0.1, 0, 0, 0, 0, 0, 180.0,
                 std::atan(-0.5 * std::tan(-30.0 * kPi / 180.0)) * 180.0 / kPi},
        TurnCase{"cylindricalFarAboveStopsAt89", false, kBand, true, 0.5, -1000.0, 0.1, 0, 0, 0, 0, 0, 180.0, 89.0},
        // Projected yaw -36 in a full turn lies at x 0.9.
        TurnCase{"yawLeftOfTheStart", true, kSphere, false, 0, 0, 0, 0, -36.0, 45.0, 30.0, 36.0, 0.9, 0.25},
        TurnCase{"cylindricalBackToFlat", false, kBand, false, 0, 0, 0, 0, 90.0, 0.0, 0.0, 20.0, 0.25, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsPage, AConversionThatCannotBeMadeLeavesTheLayer)
{
    // A cylindrical section ending at the horizon has no place for a pitch.
    project().options.config.spherical = false;
    row->section = {0.0, 360.0, 0.0, 40.0};
    _LayerImage& layer = memoryLayer(40, 40, false);
    layer.viewY = 0.3;
    page().graphicsTypeBoxIndexChanged(1);
    EXPECT_FALSE(layer.is3D);
    // 10 is memoryLayer's starting pitch, so a conversion given up halfway would show here.
    EXPECT_DOUBLE_EQ(layer.image->projection.pitch, 10.0);
    // Converting to the placement it already has changes nothing either.
    page().graphicsTypeBoxIndexChanged(0);
    EXPECT_DOUBLE_EQ(layer.viewY, 0.3);
}

TEST_F(GraphicsPage, TheBoxesPlaceTheCurrentLayer)
{
    _LayerImage& flat = memoryLayer(40, 40, false);
    // Flat positions are shown in percent, so viewX 0.5 reads 50. The roll box is in degrees and
    // is stored in radians.
    EXPECT_DOUBLE_EQ(ui().mrYawEdit->value(), 50.0);
    ui().mrYawEdit->setValue(25.0);
    ui().mrPitchEdit->setValue(75.0);
    ui().mrRollEdit->setValue(90.0);
    EXPECT_DOUBLE_EQ(flat.viewX, 0.25);
    EXPECT_DOUBLE_EQ(flat.viewY, 0.75);
    EXPECT_DOUBLE_EQ(flat.viewAngle, kPi / 2);

    // From here on flat must not be used, because the new layer may have moved the vector's
    // storage.
    _LayerImage& projected = memoryLayer(40, 40, true);
    EXPECT_DOUBLE_EQ(ui().mrYawEdit->value(), 90.0); // shown, not written back
    ui().mrPitchEdit->setValue(-45.0);
    ui().mrRollEdit->setValue(12.0);
    EXPECT_DOUBLE_EQ(projected.image->projection.pitch, -45.0);
    EXPECT_DOUBLE_EQ(projected.image->projection.roll, 12.0);
    EXPECT_DOUBLE_EQ(projected.image->projection.yaw, 90.0);
    EXPECT_DOUBLE_EQ(layers()[0].viewX, 0.25); // the other layer is left alone
}

TEST_F(GraphicsPage, DeletingLeavesNoLayerSelected)
{
    memoryLayer(40, 40, false);
    memoryLayer(20, 40, false);
    // The second layer is current and goes. The selection does not pass to the one that remains.
    QTest::mouseClick(ui().delLayerButton, Qt::LeftButton);
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_EQ(editor().selectedIndex, -1);
    EXPECT_FALSE(ui().delLayerButton->isEnabled());
    EXPECT_FALSE(ui().grapicsNameLabel->isVisibleTo(page().getWidget()));
    EXPECT_FALSE(ui().typeBox->isEnabled());
    // The slot is called directly, because a click on the disabled button would never reach it.
    page().delLayerButtonClicked(); // nothing selected: nothing goes
    EXPECT_EQ(layers().size(), 1u);
}

TEST_F(GraphicsPage, AFlatDocumentOffersNoProjection)
{
    // The type is set before memoryLayer so that its FormUpdate already sees a flat document.
    project().document->type = panoDocument;
    memoryLayer(40, 40, false);
    EXPECT_FALSE(ui().typeBox->isVisibleTo(page().getWidget()));
    EXPECT_FALSE(ui().zenithButton->isVisibleTo(page().getWidget()));
    EXPECT_FALSE(ui().graphicsPrBox->isVisibleTo(page().getWidget()));
    project().document->type = panoSingleRow;
}

} // namespace
