// Shows the tool box in each state a user meets it (alignment, blending,
// collapsed, the crop step, multi-row alignment) on a real document window,
// scaled as the program scales it, and grabs it. With ZENTREL_SCREENSHOT_DIR
// set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_ToolboxScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that every state grabs at the dialog's size.
#include "ToolboxFixture.h"

#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxAlignMr.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

using namespace kvl;

namespace {

class ToolboxScreenshots : public ToolboxTest {
protected:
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
};

TEST_F(ToolboxScreenshots, EveryStateGrabs)
{
    addPhotos({{1000, 600}, {1000, 640}, {1000, 600}});
    project().document->images[1]->workImage->srState.overlapX = 220;
    project().document->images[1]->workImage->srState.overlapY = -8;
    project().state.stage = 8;

    editor().editMode = kEditAlign;
    editor().selectedIndex = 0;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    grab("align");

    auto& images = project().document->images;
    auto* overlap = new singlerow::Overlap(images[0]->workImage, images[1]->workImage, false, 0, 2);
    overlap->width = 220;
    overlap->setBlendZone(40, 150);
    editor().singleRow()->overlaps.push_back(overlap);
    editor().editMode = kEditBlending;
    toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
    grab("blend");

    toolbox->SetDetailed(false);
    grab("collapsed");
    toolbox->SetDetailed(true);

    project().state.stage = kStageImagesLoaded;
    editor().editMode = kEditCrop2;
    toolbox->SetMode(kEditCrop, kToolboxCropImage);
    grab("crop");

    ArrangementInOrder arrangement;
    host.multiRow = &arrangement;
    project().document->type = panoMultiRow;
    images[1]->projection.yaw = 36.5;
    images[1]->projection.pitch = -12.25;
    editor().editMode = kEditAlign;
    editor().selectedIndex = 1;
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    toolbox->alignMr->ui.displacementBox->setChecked(true);
    grab("align-multirow");
    host.multiRow = nullptr;
}

} // namespace
