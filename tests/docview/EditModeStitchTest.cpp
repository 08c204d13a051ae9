// The edit-mode controller on a real stitch of sample photos: each step's
// roll-back ends at the stage the step edits, and leaving puts the snapshot
// away.
#include "docview/PanoramaEditorHelper.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. The constant has no
// other use than to run the registration during static initialisation, before the tests start.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

struct StageCase {
    tPanoEditMode mode;
    int expectedStage;
};

// One full stitch per parameter. The fixture owns the project by value but creates the row and the
// editor helper on the heap, so TearDown has to delete both.
class EditModeStitch : public ::testing::TestWithParam<StageCase> {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        project.options.initConfig();
        row = new PanoramaSingleRow(&project, panoSingleRow, L"Mond");
        project.document = row;
        project.editor = new PanoramaEditorHelper(&project, row);
    }
    void TearDown() override
    {
        // The helper was built with a pointer to the row, so it goes first. Both project pointers
        // are then nulled, because the project itself is destroyed later, with the fixture's
        // members.
        delete project.editor;
        project.editor = nullptr;
        delete project.document;
        project.document = nullptr;
        Formats = nullptr;
        resetPanoInterface();
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    // Takes the addresses of the two lists, so it has to be declared after them: members are built
    // in declaration order and destroyed in reverse.
    ImageFormats formats{&openList, &saveList};
    PanoramaProject project{5};
    PanoramaSingleRow* row = nullptr;
};

TEST_P(EditModeStitch, RollsBackToTheStageTheStepEdits)
{
    const StageCase c = GetParam();
    const std::vector<std::wstring> paths = testsupport::moonRowPhotos(3);
    ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
    ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
    // The roll-back is measured from the finished stitch; without this check an aborted stitch
    // could already stand at the expected stage.
    ASSERT_EQ(project.state.stage, kStageStitched);

    PanoramaEditorHelper* editor = project.editor;
    editor->enterEditMode(c.mode, 1);
    EXPECT_EQ(editor->editMode, c.mode);
    EXPECT_EQ(project.state.stage, c.expectedStage);
    EXPECT_EQ(editor->selectedIndex, 1);
    EXPECT_EQ(editor->backup.mode, c.mode);
    for (InputImage* image : row->images) {
        // Asserted rather than expected, since the next line dereferences the pointer.
        ASSERT_NE(image->workImage, nullptr);
        EXPECT_TRUE(image->workImage->hasMemory()); // released photos came back
    }

    // Going back to scrolling is how a step is left: the backup's mode becomes kEditScroll and its
    // records are dropped.
    editor->enterEditMode(kEditScroll, 0);
    EXPECT_EQ(editor->editMode, kEditScroll);
    EXPECT_EQ(editor->backup.mode, kEditScroll);
    EXPECT_TRUE(editor->backup.records.empty());
}

// Alignment goes back furthest, to the warped photos. Details and blending share a stage, as both
// start from aligned details.
INSTANTIATE_TEST_SUITE_P(Cases, EditModeStitch,
                         ::testing::Values(StageCase{kEditAlign, kStageWarped},
                                           StageCase{kEditDetails, kStageDetailsAligned},
                                           StageCase{kEditBlending, kStageDetailsAligned}));

} // namespace
