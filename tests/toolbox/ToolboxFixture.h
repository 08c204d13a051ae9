// The tool box on a real document window: a recording host that hands the
// tool box one MDIChildWin (with its real project record, editor, view and
// canvas) as the active window and counts what the tool box asks of the main
// window; helpers that give the window's document photos of chosen sizes.
#pragma once

#include "../docview/FakeDocumentHost.h"
#include "app/ZentrelQT.h"
#include "widgets/DpiScale.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/MultiRowArrangement.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"
#include "support/Language.h"

#include <QLineEdit>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A view renderer that draws nothing and counts how often the view was
// marked out of date.
class CountingRenderer : public kvl::ViewRenderer {
public:
    explicit CountingRenderer(int* invalidations) : count(invalidations) {}
    void render(kvl::PanoramaBase*, kvl::DisplayProps*, QImage*, QRect) override {}
    void setInvalid() override { ++*count; }
    bool helpClosed() const override { return true; }
    void setHelpClosed(bool) override {}

private:
    int* count;
};

class RecordingHost : public ToolboxWindowHost {
public:
    MDIChildWin* activeWindow() override { return window; }
    MultiRowArrangement* arrangement(MDIChildWin*) override { return multiRow; }
    QWidget* mainWindow() override { return main; }
    void disableAll() override { ++disables; }
    void enableAll() override { ++enables; }
    void updateControls() override { ++controlUpdates; }
    void showBusy() override { ++busyShown; }
    void closeBusy() override { ++busyClosed; }
    void scaleForScreen(QWidget* widget) override
    {
        if (scale) dpiScale(widget, false);
    }
    void stitchPartial() override { ++stitches; }
    void renderPanorama() override { ++renders; }
    // The main window's own notice and name proposal.
    void formatLimitNotice() override { ZentrelQT::FormatLimitMessage(); }
    std::wstring nameFromSource(kvl::PanoramaBase& panorama) override
    {
        return ZentrelQT::SuggestNameFromSource(panorama);
    }

    MDIChildWin* window = nullptr;
    MultiRowArrangement* multiRow = nullptr;
    QWidget* main = nullptr;
    bool scale = true; // as the program scales; off: the form's own geometry
    int disables = 0, enables = 0, controlUpdates = 0, busyShown = 0, busyClosed = 0;
    int stitches = 0, renders = 0;
};

// Installs the program's translation into `language` ("en", "fr"; empty:
// its own German). The pages take their texts when they are built, so this
// comes before the tool box is; the translator removes itself when it goes.
inline void installLanguage(QTranslator& translator, const QString& language)
{
    ASSERT_TRUE(testsupport::installLanguage(translator, language));
}

// Three photos of a multi-row project connected in their own order, for the
// panels that step along the arrangement.
class ArrangementInOrder : public MultiRowArrangement {
public:
    int orderPosition(int image) const override { return image; }
    int previousConnected(int image) const override { return image - 1; }
    int getNextConnected(int image) const override { return image + 1 < 3 ? image + 1 : -1; }
    void imageChanged(int) override {}
    void keepArrangement() override {}
    void restoreArrangement() override {}
};

class ToolboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        kvl::resetPanoInterface();
        kvl::panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        kvl::globalConfig.minOverlap = 10;
        kvl::globalConfig.maxOverlap = 85;
        kvl::globalConfig.maxVertOffset = 10;
        area = std::make_unique<MyMDIArea>();
        area->resize(1000, 700);
        area->show();
        window = new MDIChildWin(nullptr, L"Test", kvl::panoSingleRow, &documentHost);
        area->addSubWindow(window);
        window->show();
        host.window = window;
        toolbox = std::make_unique<ToolboxDialog>(nullptr, &host);
        // The window's own layout events (canvas resizes tell the main
        // window too) are over before a test counts anything.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        toolbox.reset();
        documentHost.quit = true;
        area.reset();
        kvl::resetPanoInterface();
    }

    kvl::PanoramaProject& project() { return *window->project; }
    kvl::PanoramaEditorHelper& editor() { return *window->project->editor; }

    // Appends photo records whose working copies have these sizes (pixels
    // allocated, contents undefined), named img1.jpg, img2.jpg, ...
    void addPhotos(const std::vector<std::pair<int, int>>& sizes)
    {
        auto& images = project().document->images;
        for (const auto& size : sizes) {
            auto* image = new kvl::InputImage;
            image->useCount = 1;
            image->workImage = new kvl::PanoImage(size.first, size.second, kvl::pxBGRA8);
            image->workImage->_fileInfo.path = L"/photos/img" + std::to_wstring(images.size() + 1) + L".jpg";
            images.push_back(image);
        }
        project().document->SizeUpdate();
    }

    FakeDocumentHost documentHost;
    std::unique_ptr<MyMDIArea> area;
    MDIChildWin* window = nullptr;
    RecordingHost host;
    std::unique_ptr<ToolboxDialog> toolbox;
};
