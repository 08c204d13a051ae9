// Shows the tool box on each editing page with content (exposure with a
// current photo, tile details with a selected tile, graphics with a flat and
// a projected layer, horizon of an imported panorama with its metadata pose)
// as the program scales it, and grabs it. With ZENTREL_SCREENSHOT_DIR set
// (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_EditPagesScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise the
// test only requires that every page grabs at the dialog's size.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImgMetadata.h"
#include "project/LayerImages.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

using namespace kvl;

namespace {

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

class EditPagesScreenshots : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        tempFolder = temp.wpath();
        panoInterface.panoTempPath = testTempPath;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        addPhotos({{1000, 600}, {1000, 640}, {1000, 600}});
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        Formats = nullptr;
    }
    void grab(const char* name)
    {
        toolbox->show();
        QTest::qWait(50);
        const QPixmap picture = toolbox->grab();
        EXPECT_EQ(picture.size(), toolbox->size()) << name;
        const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/toolbox-") +
                                     QString::fromLatin1(name) + QStringLiteral(".png")));
        }
        toolbox->hide();
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(EditPagesScreenshots, EveryEditingPageGrabs)
{
    auto& images = project().document->images;
    _panoconfig& c = project().options.config;
    c.expCorr = true;
    c.expCorrAmount = 50;
    c.autoExposureFactor = 2.0;
    c.overallEV = 24;
    c.expMatch = true;
    project().options.expMatchAmount = 0.75;
    images[1]->projection.exposure->gain2 = 0.7;
    editor().editMode = kEditBrightness;
    editor().selectedIndex = 1;
    toolbox->SetMode(kEditBrightness, kToolboxStitchPartial);
    grab("exposure");

    auto* overlap = new singlerow::Overlap(images[0]->workImage, images[1]->workImage, false, 0, 2);
    overlap->width = 220;
    overlap->height = 600;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 2; ++k) overlap->tiles.push_back({{k * 110, r * 200, (k + 1) * 110, (r + 1) * 200}, {2, -1}});
    overlap->savedTiles = overlap->tiles;
    overlap->selectedTiles = {3};
    editor().singleRow()->overlaps.push_back(overlap);
    editor().editMode = kEditDetails;
    editor().selectedIndex = 0;
    toolbox->SetMode(kEditDetails, kToolboxStitchPartial);
    grab("details");

    editor().singleRow()->section = {0.0, 360.0, -90.0, 90.0};
    c.repeatFirst = true;
    project().document->layers = new LayerImages;
    for (bool projected : {false, true}) {
        auto* image = new InputImage;
        image->useCount = 1;
        image->image = new PanoImage(200, 100, pxBGRA8);
        image->projection.yaw = 160;
        image->projection.pitch = -10;
        image->projection.fov = 40;
        _LayerImage layer;
        layer.image = image;
        layer.is3D = projected;
        layer.viewX = 0.3;
        layer.viewY = 0.6;
        layer.viewWidth = 0.1;
        project().document->layers->layers.push_back(layer);
    }
    editor().editMode = kEditGraphics;
    editor().selectedIndex = 0;
    toolbox->SetMode(kEditGraphics, kToolboxStitchPartial);
    grab("graphics-flat");
    editor().selectedIndex = 1;
    grab("graphics-projected");

    editor().singleRow()->importedPanoFlag = true;
    const std::string path = temp.file("pano.jpg");
    ImgMetadata meta;
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><GPano:PosePitchDegrees>4</GPano:PosePitchDegrees>"
                               "<GPano:PoseRollDegrees>-2</GPano:PoseRollDegrees></x:xmpmeta>";
    ASSERT_TRUE(formats.save(images[0]->workImage, &meta, Utf8ToWString(path).c_str(), formats.jpegId,
                             packet.c_str(), nullptr, 0));
    images[0]->workImage->_fileInfo.path = Utf8ToWString(path);
    editor().editMode = kEditStraighten;
    editor().selectedIndex = -1;
    toolbox->SetMode(kEditStraighten, kToolboxStitchPartial);
    grab("horizon");
}

} // namespace
