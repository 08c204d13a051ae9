// The blend panel on a row of sample photos stitched for real: a slider
// change is blended into its own overlap before the next one is taken up
// and leaves the view as a whole repaint would show it,
// and a change of the blend method rolls every overlap back and blends them
// again with the new method.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/PaintCanvas.h"
#include "docview/PanoScrollCanvas.h"
#include "imageio/ImageFormats.h"
#include "singlerow/Overlap.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxBlend.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QCryptographicHash>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace kvl;
using namespace kvl::singlerow;
using testsupport::pixelsOf;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

class StitchedRow : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        project().options.initConfig();
        const std::vector<std::wstring> paths = testsupport::moonRowPhotos(3);
        row = editor().singleRow();
        ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        editor().enterEditMode(kEditBlending, 0);
        ASSERT_EQ(editor().editMode, kEditBlending);
        ASSERT_EQ(row->overlaps.size(), 2u);
        toolbox->SetMode(kEditBlending, kToolboxStitchPartial);
        toolbox->show();
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
        Formats = nullptr;
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    PanoramaSingleRow* row = nullptr;
};

TEST_F(StitchedRow, ASliderChangeIsBlendedIntoItsOwnOverlapBeforeNextMoves)
{
    Overlap* first = row->overlaps[0];
    ASSERT_TRUE(first->hasBlendBuffers());
    const QByteArray before = pixelsOf(first->right);
    QSlider* width = toolbox->blend->ui.blendWidthBar;
    width->setValue(width->value() > 50 ? 10 : 90);
    const int start = first->blendStart(), end = first->blendEnd();
    EXPECT_EQ(pixelsOf(first->right), before); // nothing blended yet

    QTest::mouseClick(toolbox->nextButton, Qt::LeftButton);
    EXPECT_EQ(editor().selectedIndex, 1);
    EXPECT_NE(pixelsOf(first->right), before); // the old overlap took the new band
    EXPECT_EQ(first->blendStart(), start);
    EXPECT_EQ(first->blendEnd(), end);
    EXPECT_FALSE(first->hasBlendBuffers());
    EXPECT_TRUE(row->overlaps[1]->hasBlendBuffers());
    EXPECT_EQ(toolbox->blend->ui.blendStatus->text(), QStringLiteral("Bild 2 und 3:"));
    EXPECT_FALSE(toolbox->nextButton->isEnabled());
    EXPECT_TRUE(toolbox->prevButton->isEnabled());
}

// The view after a slider change shows the new band only: what the step
// repaints of the overlap is what a repaint of the whole view shows.
TEST_F(StitchedRow, ASliderChangeLeavesNoTraceOfTheOldBandInTheView)
{
    QWidget* viewport = window->canvas->viewport();
    viewport->repaint();
    const QImage& shown = window->canvas->paintCanvas->image;
    ASSERT_FALSE(shown.isNull());
    QSlider* width = toolbox->blend->ui.blendWidthBar;
    QSlider* position = toolbox->blend->ui.blendPosBar;
    width->setValue(20);
    toolbox->blend->blendTimerUpdate();
    position->setValue(position->maximum());
    toolbox->blend->blendTimerUpdate();
    const QImage partly = shown.copy();
    viewport->repaint();
    EXPECT_EQ(partly, shown);
}

TEST_F(StitchedRow, ChangingTheMethodBlendsEveryOverlapAgainWithIt)
{
    project().options.adaptiveBlending = false;
    const int events = documentHost.events.overview;
    dialogtest::ModalDriver yes([](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        message->button(QMessageBox::Yes)->click();
    });
    toolbox->blend->ui.blendMultibandBox->setCurrentIndex(1);
    EXPECT_TRUE(yes.fired());
    EXPECT_TRUE(project().options.adaptiveBlending);
    EXPECT_EQ(host.busyShown, 1);
    EXPECT_EQ(host.busyClosed, 1);
    EXPECT_EQ(documentHost.events.overview, events + 1);
    EXPECT_EQ(project().state.stage, kStageDetailsAligned);
    for (InputImage* image : row->images) EXPECT_TRUE(image->workImage->hasMemory());
    for (Overlap* o : row->overlaps) EXPECT_TRUE(o->adaptiveBlending());
    EXPECT_TRUE(row->overlaps[0]->hasBlendBuffers()); // the selected overlap is edited again
    EXPECT_FALSE(row->overlaps[1]->hasBlendBuffers());
}

} // namespace
