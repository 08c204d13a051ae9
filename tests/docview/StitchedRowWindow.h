// A shown document window holding a real stitch of three sample photos, for
// the tool tests that work on stitched overlaps, layers and hotspots.
#pragma once

#include "ToolWindowFixture.h"

#include "core/Config.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaOptions.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace tooltest {

class StitchedRowWindow : public ToolWindow {
protected:
    void SetUp() override
    {
        ToolWindow::SetUp();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        kvl::globalConfig.maxOverlap = 85;
        w->project->options.initConfig();
        const std::vector<std::wstring> paths = testsupport::moonRowPhotos(3);
        ASSERT_TRUE(row()->loadImages(paths, false, nullptr, 12, true));
        ASSERT_TRUE(row()->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_EQ(w->project->state.stage, kvl::singlerow::kStageStitched);
    }
    void TearDown() override
    {
        ToolWindow::TearDown();
        Formats = nullptr;
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

} // namespace tooltest
