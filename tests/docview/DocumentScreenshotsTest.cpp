// Shows a document window holding the sample photos and the temporary-space
// warning, and grabs both. With ZENTREL_SCREENSHOT_DIR set (run under a real
// X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/docview_DocumentScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that each grab has the window's size.
// The window draws through its own preview renderer.
#include "FakeDocumentHost.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/TempSpaceCheck.h"
#include "platform/SystemInfo.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"

#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kvl;

namespace {

void save(const QPixmap& picture, const char* name)
{
    const QByteArray dir = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + name + ".png"));
}

int64_t neededSpace = 0;
int64_t justEnough(const std::wstring&) { return neededSpace << 20; }
// The system's temporary folder, as the program's own would be.
const wchar_t* rootTemp()
{
    static const std::wstring folder = (QDir::tempPath() + QLatin1Char('/')).toStdWString();
    return folder.c_str();
}

class DocumentScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        panoInterface.panoTempPath = rootTemp;
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        area.resize(1280, 720);
        area.show();
        w = new MDIChildWin(nullptr, L"Mondlandschaft", panoSingleRow, &host);
        area.addSubWindow(w);
        w->show();
        QTest::qWait(50);
        std::vector<std::wstring> names;
        for (int i = 1; i <= 9; ++i)
            names.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img0" +
                                          std::to_string(i) + ".jpg"));
        w->canvas->takeDroppedFiles(names);
        ASSERT_EQ(w->project->document->images.size(), 9u);
    }
    void TearDown() override
    {
        host.quit = true;
        MDIChildWin::freeSpaceQuery = kvl::freeDiskSpace;
        Formats = nullptr;
        resetPanoInterface();
    }

    FakeDocumentHost host;
    MyMDIArea area;
    MDIChildWin* w = nullptr;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(DocumentScreenshots, WindowWithTheSamplePhotos)
{
    w->ZoomTo(3);
    QTest::qWait(100);
    const QPixmap picture = area.grab();
    EXPECT_EQ(picture.size(), area.size());
    save(picture, "document-window-moon360");
}

TEST_F(DocumentScreenshots, TemporarySpaceWarning)
{
    neededSpace = 0;
    MDIChildWin::freeSpaceQuery = [](const std::wstring&) -> int64_t { return -1; };
    w->CheckTempDirSpace(); // fills the estimate's caches
    neededSpace = tempSpaceNeededMB(w->project);
    MDIChildWin::freeSpaceQuery = justEnough;
    bool shown = false;
    dialogtest::ModalDriver driver([&shown](QWidget* box) {
        QTest::qWait(100);
        const QPixmap picture = box->grab();
        EXPECT_EQ(picture.size(), box->size());
        save(picture, "temp-space-warning");
        shown = true;
        QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_TRUE(w->CheckTempDirSpace());
    EXPECT_TRUE(shown);
}

} // namespace
