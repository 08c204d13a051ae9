// The wait cursor of whole-file writes and saves goes through the host's
// cursor slot as a begun and ended pair; it ends before any error box and is
// asked for by a whole-file write only on the GUI thread.
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/PanoImage.h"
#include "imageio/BmpIO.h"
#include "imageio/ImageFormats.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <thread>
#include <vector>

using namespace kvl;

namespace {

// Both recorders append to this one list, so a test can check the order of cursor changes and
// error boxes together.
std::vector<std::string> events;

void recordCursor(void*, int shape)
{
    events.push_back(shape == kCursorBusyBegin ? "begin" : shape == kCursorBusyEnd ? "end" : "other");
}
int recordError(const wchar_t*, const wchar_t*)
{
    events.push_back("error box");
    return kAnswerOk;
}

class BusyCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPanoInterface();
        events.clear();
        panoInterface.setCursor = recordCursor;
        panoInterface.messageBoxError = recordError;
    }
    // Takes the recorders out again, so later tests in the process do not log into this list.
    void TearDown() override { resetPanoInterface(); }
};

TEST_F(BusyCursorTest, ScopesNestAndRestoreEndsEarlyOnce)
{
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            // The early end is logged here, and the destructor of inner must then add none: two
            // begins are matched by exactly two ends once outer is gone.
            inner.restore();
            EXPECT_EQ(events, (std::vector<std::string>{"begin", "begin", "end"}));
        }
        // Built with false, the scope logs neither a begin nor an end.
        BusyCursor hidden(false);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "begin", "end", "end"}));
}

TEST_F(BusyCursorTest, AWholeFileWriteShowsItOnTheGuiThreadOnly)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Qt treats the thread that creates the application object as the main thread, so the direct
    // write below counts as GUI work and the worker's does not.
    QCoreApplication app(argc, argv);
    testsupport::TempDir dir;
    tbaseImageData image(4, 3, pxBGRA8);
    const std::wstring path = dir.wpath() + L"a.bmp";
    ASSERT_TRUE(BmpIO::saveAsRGBBMP(&image, path.c_str()));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));

    events.clear();
    bool ok = false;
    std::thread worker([&] { ok = BmpIO::saveAsRGBBMP(&image, path.c_str()); });
    // The join makes it valid to read ok and events here without a lock.
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(events.empty()) << "a worker asked for the cursor";
}

TEST_F(BusyCursorTest, AFailedSaveEndsTheCursorBeforeTheErrorBox)
{
    FormatFilterList open, save;
    ImageFormats formats(&open, &save);
    PanoImage image(4, 3, pxBGRA8);
    EXPECT_FALSE(formats.save(&image, nullptr, L"/no/such/entry.tif", 12345, nullptr, nullptr, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "error box"}));
    // The global must not keep pointing at the local formats object, which dies when this test
    // returns.
    Formats = nullptr;
}

} // namespace
