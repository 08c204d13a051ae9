// Shared set-up of the tests of the main window's image, editing and view
// commands: the real main window with its start-up project window, photos
// of the moon row loaded into it, and a watcher that acts on the modal
// windows a command opens (passing over the progress dialog).
#pragma once

#include "AppFixture.h"

#include "app/PanoApplication.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/ProgressDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace apptest {

inline const QString kMoonRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

// Acts on every modal window a command opens, except the progress dialog:
// a message box is noted and answered (Yes unless `answer` says otherwise),
// any other window goes to onWindow (closed when none is set).
class ModalWatcher {
public:
    ModalWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start(5);
    }
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || qobject_cast<ProgressDialog*>(w) || w == busy) return;
        busy = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            texts << box->text();
            titles << box->windowTitle();
            if (onBox) onBox(box);
            QAbstractButton* button = box->button(answer);
            if (!button) button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->close();
        } else {
            windows << w->windowTitle();
            if (onWindow)
                onWindow(w);
            else
                w->close();
        }
        busy = nullptr;
    }

    QTimer timer;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<void(QWidget*)> onWindow;
    std::function<void(QMessageBox*)> onBox; // sees each box before it is answered
    QStringList texts, titles, windows;
    QWidget* busy = nullptr;
};

class MainWindowWithPhotos : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFreeSpace = buildMainWindow(main);
        window = startMainWindow(*main);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        closeMainWindow(main, savedFreeSpace);
    }

    void import(int count)
    {
        std::vector<std::wstring> paths;
        for (int i = 1; i <= count; ++i) paths.push_back(photoPath(i));
        ASSERT_TRUE(main->importImageFiles(paths));
        ASSERT_EQ(stage(), 1);
    }
    static std::wstring photoPath(int i)
    {
        return kvl::fromQString(kMoonRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    }
    QAction* action(const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    kvl::PanoramaBase& panorama() { return *window->project->document; }
    kvl::InputImages& images() { return window->project->document->images; }
    kvl::PanoramaEditorHelper& editor() { return *window->project->editor; }
    int stage() const { return window->project->state.stage; }
    void select(const std::vector<int>& chosen)
    {
        for (kvl::InputImage* image : images()) image->selected = false;
        for (int i : chosen) images()[size_t(i)]->selected = true;
    }
    // A mask over the working copy's top-left pixel, applied to its alpha.
    static void giveMask(kvl::InputImage* image)
    {
        kvl::PanoImage* work = image->workImage;
        kvl::BinaryImage* bitmap = kvl::Mask::newBitmap(work->width, work->height);
        kvl::Mask::setBit(*bitmap, 0, 0);
        image->mask.set(bitmap);
        image->applyMaskToWork();
    }
    static int topLeftAlpha(const kvl::InputImage* image) { return image->workImage->line(0)[3]; }
    void screenshot(const QPixmap& picture, const char* name)
    {
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + QLatin1String(name)));
    }

    Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    FreeSpaceQuery savedFreeSpace = nullptr;
};

} // namespace apptest
