// The main window's print action: with a rendered panorama in the active
// project window it opens the poster dialog two pages wide, in the main
// window's place and size; without one it opens nothing.
#include "AppFixture.h"

#include "app/PanoApplication.h"
#include "app/ZentrelQT.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "dialogs/FileDialogs.h"
#include "docview/MDIChildWin.h"
#include "output/PrintPosterDialog.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>

#include <memory>

namespace {

// Starts a main window as the program would and drives its print action on a hand-made result
// instead of a stitched one. The fixture shows the window, publishes it through the global
// PanoMain and sends the startup event, after which a project window is active. A test then gives
// that window's document a result and a stage, refreshes the controls and triggers the action,
// while a driver reads and rejects the modal dialog. PanoMain and the PDF path are global, so the
// teardown clears them before the window goes.
class PrintAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        // Both switches are set before the startup event below, so they already hold when the
        // window handles it.
        kvl::globalConfig.autoUpdateCheck = false;
        kvl::globalConfig.showProjectDialog = false;
        main->setGeometry(40, 50, 1100, 760);
        main->show();
        PanoMain = main.get();
        PrintPosterDialog::pdfFallbackFile = folders.dir.filePath(QStringLiteral("poster.pdf"));
        PrintPosterDialog::qprinter_valid = false;
        QChildEvent event(QEvent::Type(kStartupEvent), nullptr);
        // The event lives on the stack, so it must be sent and handled at once; a posted event
        // would be deleted by the queue.
        QCoreApplication::sendEvent(main.get(), &event);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        PanoMain = nullptr;
        PrintPosterDialog::pdfFallbackFile.clear();
        main.reset();
    }
    QAction* printAction() { return main->findChild<QAction*>(QStringLiteral("actionPrintPanorama")); }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
};

TEST_F(PrintAction, OpensThePosterDialogTwoPagesWideOverTheMainWindow)
{
    auto* window = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
    ASSERT_NE(window, nullptr);
    auto* result = new kvl::PanoImage(3000, 1000, kvl::pxBGRA8);
    // Filled row by row through the row pointers, 4 bytes for each of 3000 pixels, so 12000 bytes
    // a row.
    for (int y = 0; y < 1000; ++y) std::fill(result->rows[y], result->rows[y] + 4 * 3000, uint8_t(200));
    window->project->document->result = result; // the document owns it
    window->project->state.stage = 12;
    // Must follow the result and the stage, since the action's enabled state is worked out from
    // the project at this call.
    main->UpdateControls();
    ASSERT_TRUE(printAction()->isEnabled());

    // The values are copied out while the dialog is open. If an assertion ends the driver's
    // function early they stay 0, and the comparisons with 2 and 1 fail.
    int columns = 0, rows = 0;
    QRect geometry;
    QSize minimum;
    QString title;
    // The driver has to exist before the trigger, which does not return until the modal dialog is
    // closed.
    dialogtest::ModalDriver driver([&](QWidget* w) {
        auto* dialog = qobject_cast<PrintPosterDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        columns = dialog->pageColumns;
        rows = dialog->pageRows;
        geometry = dialog->geometry();
        minimum = dialog->minimumSize();
        title = dialog->windowTitle();
        dialog->reject();
    }, main.get());
    printAction()->trigger();
    EXPECT_TRUE(driver.fired());
    EXPECT_EQ(title, QString("Druckvorschau"));
    EXPECT_EQ(columns, 2);
    // The larger of each dimension counts: a minimum of 1200 x 600 against a window of 1100 x 760
    // would give 1200 x 760.
    EXPECT_EQ(rows, 1);
    // As large as the main window, never below its own minimum.
    EXPECT_EQ(geometry.size(), main->size().expandedTo(minimum));
}

TEST_F(PrintAction, WithoutARenderedPanoramaNothingOpens)
{
    auto* window = dynamic_cast<MDIChildWin*>(main->activeProjectWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->project->document->result, nullptr);
    // The slot is called directly because triggering a disabled action does nothing, which would
    // leave the slot's own check untested.
    main->on_actionPrintPanorama_triggered();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
