// What the flat-view and rotate dialogs take from the rest of the program:
// the start-up wiring installs what the program has, and each service left
// unset has a plain fallback (no printing, the editors' grey, the size-all
// cursor) rather than a silent imitation.
#include "output/OutputDialogServices.h"

#include "app/Startup.h"
#include "tests/dialogs/DialogDriver.h"

#include <QDialog>

#include <gtest/gtest.h>

TEST(OutputDialogServices, UnsetServicesFallBackPlainly)
{
    dialogtest::application();
    const OutputDialogServices saved = outputDialogServices();
    installOutputDialogServices(OutputDialogServices{});
    EXPECT_EQ(missingOutputDialogServices(),
              (std::vector<std::string>{"printPoster", "printerExists", "editorBackground", "directionCursor",
                                        "editLocation", "closeProgress"}));
    EXPECT_FALSE(canPrintPoster());
    EXPECT_EQ(printPoster(nullptr, nullptr, 1, nullptr, nullptr, 0), int(QDialog::Rejected));
    EXPECT_EQ(editorBackgroundColor(), 0x808080u);
    EXPECT_EQ(panCursor(PanDirection::Left).shape(), Qt::SizeAllCursor);
    editProjectLocation(nullptr); // nothing to run, and no crash

    OutputDialogServices s;
    s.editorBackground = [] { return 0xff102030u; };
    s.printerExists = [] { return true; };
    installOutputDialogServices(s);
    EXPECT_EQ(editorBackgroundColor(), 0x102030u) << "only the colour, no alpha";
    EXPECT_FALSE(canPrintPoster()) << "a printer alone is not enough without the poster dialog";
    installOutputDialogServices(saved);
}

// The program's start-up wiring fills every service.
TEST(OutputDialogServices, TheProgramInstallsPosterDialogPrinterCheckAndCursors)
{
    dialogtest::application();
    const OutputDialogServices saved = outputDialogServices();
    installOutputDialogServices(OutputDialogServices{});
    zentrel::programHooks();
    EXPECT_TRUE(missingOutputDialogServices().empty());
    EXPECT_TRUE(canPrintPoster()) << "the PDF printer stands in for a missing one";
    installOutputDialogServices(saved);
}
