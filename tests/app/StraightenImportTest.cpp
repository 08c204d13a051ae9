// An imported panorama straightened before it is rendered, end to end
// through the main window: the import dialog's horizon button opens the
// straighten mode with its tool and the tool box's straighten-then-render
// action, a drag in the view turns the panorama, and Ready re-projects the
// turned picture and goes on to the render step.
#include "AppFixture.h"
#include "ImageMenuFixture.h"

#include "app/PanoImportDialog.h"
#include "app/Startup.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/Progress.h"
#include "docview/MDIChildWin.h"
#include "docview/Mouse3DHandler.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using kvl::singlerow::PanoramaSingleRow;

namespace {

// Builds a fresh main window with its tool box for each test and records which of two actions
// fire, so a test can check the sequence of steps and not only the final mode. The helpers make a
// picture to import, send mouse events to the view and copy pixels for comparison.
class StraightenImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFreeSpace = apptest::buildMainWindow(main);
        zentrel::programHooks().makeToolbox(*main);
        window = apptest::startMainWindow(*main);
        // A fatal failure in SetUp skips the test body, so the tests may use window and Toolbox
        // without checking them again. TearDown still runs in that case.
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Toolbox, nullptr);
        for (const char* name : {"actionRender", "actionEditMRHorizon"}) {
            QAction* action = main->findChild<QAction*>(name);
            ASSERT_NE(action, nullptr);
            // Names are appended in the order the actions fire, repeats included. Comparing the
            // whole list therefore also proves that neither action fired twice or in the wrong
            // order. Other actions leave no trace here.
            QObject::connect(action, &QAction::triggered, [this, action] { triggered << action->objectName(); });
        }
    }
    void TearDown() override
    {
        apptest::closeMainWindow(main, savedFreeSpace);
    }

    // A 2:1 picture with a horizon, a sky and upright posts, without the
    // properties a saved panorama carries: the import asks.
    std::wstring panorama()
    {
        QImage image(1200, 600, QImage::Format_RGB32);
        image.fill(QColor(110, 150, 210));
        QPainter p(&image);
        // The ground starts at row 300, half the height, so the horizon lies level in the middle.
        // The posts stand at x = 20, 120 up to 1120 and span rows 180 to 420, 120 above and 120
        // below the horizon, so a turn in any direction moves strong edges.
        p.fillRect(0, 300, 1200, 300, QColor(90, 120, 60));
        for (int x = 20; x < 1200; x += 100) p.fillRect(x, 180, 12, 240, QColor(40, 30, 20));
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString path = folders.dir.path() + "/horizon.jpg";
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(image.save(path, "JPEG", 95));
        return path.toStdWString();
    }
    QWidget* viewport() const { return window->canvas->viewport(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), button, held, Qt::NoModifier);
        // sendEvent delivers at once, so the view has handled the event when this returns and the
        // caller can check the effect straight away.
        QCoreApplication::sendEvent(viewport(), &e);
    }
    std::vector<uint8_t> pixels(const kvl::PanoImage* p) const
    {
        // Copies row by row through line(), taking only width times bytesPerPixel bytes of each,
        // so the result does not depend on how rows are spaced in memory. Being a copy, it stays
        // valid when the picture it came from is replaced.
        std::vector<uint8_t> out;
        for (int y = 0; y < p->height; ++y)
            out.insert(out.end(), p->line(y), p->line(y) + size_t(p->width) * size_t(p->bytesPerPixel));
        return out;
    }

    // Mean absolute difference per byte; pictures of other sizes differ by 255.
    static double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        // Two empty pictures also count as different, which avoids a division by zero and keeps a
        // missing picture from passing as a match. Otherwise byte differences of 0, 2, 1 and 1
        // give 1.0.
        if (a.size() != b.size() || a.empty()) return 255.0;
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
        return sum / double(a.size());
    }

    // Declared before main so that it is destroyed after it: members go in reverse order.
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    QStringList triggered;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
};

TEST_F(StraightenImport, TheHorizonButtonLeadsThroughTheTurnToAReprojectedRender)
{
    ASSERT_TRUE(main->importPanoramaFile(window, panorama(), false));
    auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    auto* row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    ASSERT_NE(row, nullptr);

    QTest::mouseClick(dialog->horizonButton, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(triggered, QStringList({"actionEditMRHorizon"}));
    EXPECT_EQ(window->project->editor->editMode, kvl::kEditStraighten);
    auto* tool = dynamic_cast<kvl::Mouse3DHandler*>(window->tool);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->toolMode, 7);
    ASSERT_TRUE(Toolbox->isVisible());
    EXPECT_EQ(Toolbox->currentTool, Toolbox->horizon);
    EXPECT_EQ(Toolbox->action, kToolboxStraightenImport);
    EXPECT_EQ(Toolbox->windowTitle(), QStringLiteral("Horizont begradigen"));
    EXPECT_TRUE(main->isEnabled());

    // Turn the panorama: sideways and a little down.
    kvl::tImageProjection& pose = row->images[0]->projection;
    // At rest the yaw is half the section's width and pitch and roll are 0. The drag must leave
    // this pose and Ready must return to it.
    const double w = row->section.panRight - row->section.panLeft;
    EXPECT_DOUBLE_EQ(pose.yaw, w / 2);
    QCoreApplication::processEvents();
    // For looking at: ZENTREL_SCREENSHOT_DIR under a real X server.
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(main->grab().save(shots + "/straighten-import-before.png"));
    }
    const QPoint a(viewport()->width() / 3, viewport()->height() / 3);
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // Five moves of 12 by 3 pixels end at an offset of (60, 15), the very point where the button
    // is released, so the release itself adds no movement.
    for (int k = 1; k <= 5; ++k)
        mouse(QEvent::MouseMove, a + QPoint(12 * k, 3 * k), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, a + QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(pose.yaw, w / 2);
    // How a drag splits into pitch and roll is left open; a change in either will do.
    EXPECT_TRUE(pose.pitch != 0.0 || pose.roll != 0.0);
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(main->grab().save(shots + "/straighten-import-main.png"));
        EXPECT_TRUE(Toolbox->grab().save(shots + "/straighten-import-toolbox.png"));
    }
    const kvl::PanoImage* picture = row->images[0]->image ? row->images[0]->image : row->images[0]->workImage;
    ASSERT_NE(picture, nullptr);
    // Taken after the drag and before Ready, so a difference found later comes from Ready and not
    // from the drag.
    const std::vector<uint8_t> before = pixels(picture);

    // Ready bakes the turn into the picture, then stitches and opens the
    // render step.
    QTest::mouseClick(Toolbox->ReadyButton, Qt::LeftButton);
    EXPECT_TRUE(window->project->state.flagC) << "the project is marked straightened";
    EXPECT_DOUBLE_EQ(pose.yaw, w / 2);
    EXPECT_DOUBLE_EQ(pose.pitch, 0.0);
    EXPECT_DOUBLE_EQ(pose.roll, 0.0);
    // Fetched again, since the pointer from before Ready may no longer be the current picture.
    picture = row->images[0]->image ? row->images[0]->image : row->images[0]->workImage;
    EXPECT_NE(pixels(picture), before);
    EXPECT_EQ(triggered, QStringList({"actionEditMRHorizon", "actionRender"}));
    EXPECT_EQ(window->project->editor->editMode, kvl::kEditCrop);
    EXPECT_EQ(Toolbox->action, kToolboxRender);
    EXPECT_EQ(Progress::dialog(), nullptr);
}

// The straightening is baked into the picture; opening the step again after
// the render, to fine-tune, starts from the straightened picture, and Ready
// with nothing turned keeps it.
TEST_F(StraightenImport, OpeningTheStepAgainAfterTheRenderKeepsTheStraightening)
{
    ASSERT_TRUE(main->importPanoramaFile(window, panorama(), false));
    auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
    ASSERT_NE(dialog, nullptr);
    auto* row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(dialog->horizonButton, Qt::LeftButton);
    ASSERT_EQ(window->project->editor->editMode, kvl::kEditStraighten);
    const QPoint a(viewport()->width() / 3, viewport()->height() / 3);
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 5; ++k)
        mouse(QEvent::MouseMove, a + QPoint(12 * k, 3 * k), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, a + QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    // Looks the picture up on every call, because the steps below may replace it; a stored pointer
    // could go stale.
    auto picture = [row] {
        return row->images[0]->image ? row->images[0]->image : row->images[0]->workImage;
    };
    const std::vector<uint8_t> original = pixels(picture());
    QTest::mouseClick(Toolbox->ReadyButton, Qt::LeftButton);
    ASSERT_EQ(window->project->editor->editMode, kvl::kEditCrop);
    const std::vector<uint8_t> straightened = pixels(picture());
    ASSERT_NE(straightened, original);
    ASSERT_TRUE(row->render());
    ASSERT_TRUE(row->result && row->result->hasMemory());
    // Kept as a copy to compare with the second render, which writes to row->result again.
    const std::vector<uint8_t> rendered = pixels(row->result);

    {
        // Has to exist before the trigger, because a modal question holds up trigger() until it is
        // answered. The block ends the watcher right afterwards.
        apptest::ModalWatcher watcher; // Yes to "the render is lost"
        main->findChild<QAction*>("actionEditMRHorizon")->trigger();
    }
    ASSERT_EQ(window->project->editor->editMode, kvl::kEditStraighten);
    ASSERT_NE(picture(), nullptr);
    // The turn comes back from the kept matrix, whose angles round in
    // their last digits: a few pixels may differ by a level.
    EXPECT_LT(meanDifference(pixels(picture()), straightened), 0.01) << "the step opens on the straightened picture";
    // The counterpart to the check above: being close to the straightened picture means something
    // only if the unstraightened one is clearly further away, here by more than one level per byte
    // on average.
    EXPECT_GT(meanDifference(pixels(picture()), original), 1.0);
    QTest::mouseClick(Toolbox->ReadyButton, Qt::LeftButton);
    // A mean of 0.01 allows, for example, one byte in a hundred to be off by one level, so Ready
    // with no new turn must leave the picture practically unchanged.
    EXPECT_LT(meanDifference(pixels(picture()), straightened), 0.01);
    ASSERT_TRUE(row->calcCrop(false));
    ASSERT_TRUE(row->render());
    ASSERT_TRUE(row->result && row->result->hasMemory());
    EXPECT_LT(meanDifference(pixels(row->result), rendered), 0.01) << "the render of the straightened picture again";
}

// The other way out of the import dialog: closing it leads to the crop step directly, and the
// single recorded action shows that the horizon step was not passed through on the way.
TEST_F(StraightenImport, CloseGoesOnToCroppingWithoutTheStraightenAction)
{
    ASSERT_TRUE(main->importPanoramaFile(window, panorama(), false));
    auto* dialog = static_cast<PanoImportDialog*>(main->panoImportDialog);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->closeButton, Qt::LeftButton);
    EXPECT_EQ(triggered, QStringList({"actionRender"}));
    EXPECT_EQ(window->project->editor->editMode, kvl::kEditCrop);
    // The cast gives null both for no tool and for a tool of another type, so this rules out only
    // the turning tool.
    EXPECT_EQ(dynamic_cast<kvl::Mouse3DHandler*>(window->tool), nullptr);
    EXPECT_EQ(Toolbox->action, kToolboxRender);
}

} // namespace
