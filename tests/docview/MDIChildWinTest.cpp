// The document window offscreen: the project record of a new window, the
// title, closing with and without the save question, the last window's
// replacement, activeSubWindow, the keys of the details and hotspot modes,
// rotating photos and the temporary-space check.
#include "docview/MDIChildWin.h"

#include "FakeDocumentHost.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "docview/DisplayProps.h"
#include "docview/MyMDIArea.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/TempSpaceCheck.h"
#include "docview/ViewHotspotAccess.h"
#include "platform/SystemInfo.h"
#include "imageio/ColorManagement.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "../dialogs/DialogDriver.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

using namespace kvl;

namespace {

// Shared setting for the window tests: a real MDI area offscreen, with a fake host that counts and
// records what the windows ask of it. The interface table is global, so it is reset both before
// and after each test to keep one test's entries out of the next.
class DocumentWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first widget is built.
        dialogtest::application();
        resetPanoInterface();
        panoInterface.scrollBars = PanoScrollCanvas::scrollBarsOf;
        area = std::make_unique<MyMDIArea>();
        area->resize(1000, 700);
        area->show();
    }
    void TearDown() override
    {
        // Quitting is announced before the area goes, because closing the last window otherwise
        // asks the host for a replacement project.
        host.quit = true;
        area.reset();
        resetPanoInterface();
    }
    // The area owns the new window, so callers never delete it. Showing it is part of the set-up:
    // the first showing creates w->view, which several tests write to directly.
    MDIChildWin* open(const std::wstring& name = L"Panorama 1")
    {
        auto* w = new MDIChildWin(nullptr, name, panoSingleRow, &host);
        area->addSubWindow(w);
        w->show();
        return w;
    }
    // The tests run no main event loop, so a closed window's deferred deletion would stay queued.
    // Delivering that event type explicitly destroys the window here, and only then does a
    // QPointer to it read null.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Photos without pictures: enough for the title and the controller.
    static void addImages(MDIChildWin* w, int count, int width = 0, int height = 0, tPixelType type = pxBGRA8)
    {
        for (int i = 0; i < count; ++i) {
            auto* image = new InputImage;
            // Without a width the photo has neither picture nor preview. With one, the two are
            // separate objects of the same size, so a test can tell whether an operation treated
            // both.
            if (width > 0) {
                image->image = new PanoImage(width, height, type);
                image->workImage = new PanoImage(width, height, type);
            }
            image->useCount = 1;
            w->project->document->images.push_back(image);
        }
    }

    // The windows keep a pointer to the host, so it is declared before the area: members are
    // destroyed in reverse order and the host outlives every window.
    FakeDocumentHost host;
    std::unique_ptr<MyMDIArea> area;
};

TEST_F(DocumentWindow, NewWindowHoldsAnEmptySingleRowProject)
{
    // Set before the window is opened, since the project takes its number from the host's document
    // count on creation.
    host.documents = 4;
    MDIChildWin* w = open();
    PanoramaProject* p = w->project;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->document, nullptr);
    EXPECT_EQ(p->document->type, panoSingleRow);
    EXPECT_EQ(p->state.stage, 0);
    EXPECT_EQ(p->state.projectNumber, 4);
    EXPECT_TRUE(p->document->images.empty());
    ASSERT_NE(p->document->hotspots, nullptr);
    EXPECT_TRUE(p->document->hotspots->list.empty());
    ASSERT_NE(p->document->layers, nullptr);
    EXPECT_TRUE(p->document->layers->layers.empty());
    EXPECT_TRUE(p->document->layers->spherical2D);
    EXPECT_EQ(p->document->width, 0);
    EXPECT_EQ(p->document->height, 0);
    EXPECT_EQ(p->metadata.resolution, 72.0);
    ASSERT_NE(p->editor, nullptr);
    EXPECT_EQ(p->editor->editMode, kEditScroll);
    EXPECT_EQ(p->editor->selectedIndex, 0);
    // The program-wide monitor profile stays null, yet the document's own colour management must
    // still hold a usable RGB profile.
    EXPECT_EQ(ColorManagement::hMonitorProfile, nullptr);
    EXPECT_NE(p->document->colorManagement->monitorProfile, nullptr);
    EXPECT_EQ(cmsGetColorSpace(p->document->colorManagement->monitorProfile), cmsSigRgbData);

    EXPECT_EQ(w->inner->minimumSize(), QSize(393, 213));
    // The tab bar keeps its three tabs but takes no room in a new window.
    EXPECT_EQ(w->DisplayModeTab->height(), 0);
    EXPECT_EQ(w->DisplayModeTab->count(), 3);
    EXPECT_EQ(w->DisplayModeTab->tabText(0), QString("Einzelbilder"));
    EXPECT_EQ(w->DisplayModeTab->tabText(1), QString("3D-Ansicht"));
    EXPECT_EQ(w->DisplayModeTab->tabText(2), QString("2D-Ansicht"));
    EXPECT_TRUE(w->isMaximized());
    ASSERT_NE(w->view, nullptr); // the first showing made the view state
    EXPECT_EQ(w->view->zoom, 0);
    EXPECT_EQ(w->view->insertIndex, -1);
    EXPECT_EQ(p->document->hotspots->viewAccess, flatViewHotspotAccess());
    EXPECT_GT(host.updates, 0);

    // The list of animation properties is shared by all windows, so a second window must not add
    // its entries again: the size stays 10.
    open(L"Panorama 2");
    EXPECT_EQ(Hotspots::animProperties.size(), 10u);
}

TEST_F(DocumentWindow, FirstUnmaximisingGivesTheSizeHint)
{
    MDIChildWin* w = open();
    // The window opens maximised and has no earlier normal geometry to go back to, so the first
    // showNormal has to supply a size. The pending flag is cleared by that, which limits the
    // effect to one time.
    w->showNormal();
    EXPECT_EQ(w->size(), QSize(640, 480));
    EXPECT_FALSE(w->restoreSizePending);
    // A size that differs from the hint, so that a second use of the hint would be noticed.
    w->resize(700, 500);
    w->showMaximized();
    w->showNormal();
    EXPECT_NE(w->size(), QSize(640, 480)); // later ones keep the window's geometry
}

// One state of a project and the title it must produce; width and height are those of the
// document, before any scaling for the title.
struct TitleCase {
    int stage;
    int images;
    int zoom;
    int width, height;
    double scale;
    const char* expected;
};

class Title : public DocumentWindow, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, FollowsStageAndZoom)
{
    const TitleCase c = GetParam();
    MDIChildWin* w = open(L"Berge");
    addImages(w, c.images);
    w->project->state.stage = c.stage;
    w->project->document->width = c.width;
    w->project->document->height = c.height;
    w->project->options.workScale = c.scale;
    w->view->zoom = c.zoom;
    // The fields above are written directly, so the title has to be refreshed by hand.
    w->UpdateTitle();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.expected));
}

// Zoom z from 0 upwards shows as 1:(z + 1), so 3 gives 1:4, and a negative one as (1 - z):1, so -6
// gives 7:1. Both 12 and -7 fall outside that and show 1:12. At stages 5 and 10 the size is
// divided by the work scale, 1001 / 0.5 = 2002 and 333 / 0.25 = 1332, and marked as a preview; at
// stage 12 it is shown as it is. Stage 0 shows the name alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Title,
    ::testing::Values(TitleCase{0, 0, 0, 0, 0, 1.0, "Berge"}, TitleCase{1, 5, 3, 0, 0, 1.0, "Berge - 5 Einzelbilder <1:4>"},
                      TitleCase{1, 5, -6, 0, 0, 1.0, "Berge - 5 Einzelbilder <7:1>"},
                      TitleCase{1, 5, 12, 0, 0, 1.0, "Berge - 5 Einzelbilder <1:12>"},
                      TitleCase{1, 5, -7, 0, 0, 1.0, "Berge - 5 Einzelbilder <1:12>"},
                      TitleCase{5, 2, 0, 1001, 300, 0.5, "Berge [2002x600 Pixel] (Vorschau) <1:1>"},
                      TitleCase{10, 2, 10, 333, 100, 0.25, "Berge [1332x400 Pixel] (Vorschau) <1:11>"},
                      TitleCase{12, 2, 1, 4000, 1000, 0.5, "Berge [4000x1000 Pixel] <1:2>"}));

// Answers the next message box with button and reports what it showed.
struct BoxAnswer {
    QString title, text;
    QMessageBox::StandardButton preselected = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
};
// Create the driver before the call that opens the box, because that call blocks until the box is
// answered. The lambda holds seen by reference, so seen has to outlive the driver, and the driver
// must be kept until the call returns.
std::unique_ptr<dialogtest::ModalDriver> answerBox(QMessageBox::StandardButton button, BoxAnswer& seen)
{
    return std::make_unique<dialogtest::ModalDriver>([button, &seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.preselected = box->standardButton(box->defaultButton());
        seen.format = box->textFormat();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

TEST_F(DocumentWindow, UnchangedProjectClosesWithoutAQuestion)
{
    // A second document stays open so that closing B is not the closing of the last window.
    open(L"A");
    QPointer<MDIChildWin> w = open(L"B");
    EXPECT_TRUE(w->close());
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(host.newProjects, 0); // another document is left
}

// A changed project without photos has nothing a save could write (the save
// refuses it): asking would offer a Yes that keeps the window open for good.
TEST_F(DocumentWindow, AChangedProjectWithoutPhotosClosesWithoutAQuestion)
{
    open(L"A");
    QPointer<MDIChildWin> w = open(L"Leer");
    w->project->state.modified = true;
    BoxAnswer seen;
    // The driver is armed although no box is expected: should one appear, it is answered and
    // reported as a failure instead of blocking the test.
    auto driver = answerBox(QMessageBox::Yes, seen);
    EXPECT_TRUE(w->close());
    flushDeletes();
    EXPECT_FALSE(driver->fired()) << seen.text.toStdString();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(host.saves, 0);
}

// One answer to the save question and its outcome: whether the window closes, how many saves were
// tried, and which steps the host recorded for the toolbox.
struct CloseCase {
    QMessageBox::StandardButton answer;
    bool saveSucceeds;
    bool toolbox;
    bool closes;
    int saves;
    std::vector<std::string> steps;
};

class CloseChanged : public DocumentWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseChanged, AsksToSaveWithYesPreselected)
{
    const CloseCase c = GetParam();
    open(L"Other");
    QPointer<MDIChildWin> w = open(L"Berge");
    // The question is asked only for a changed project that has photos, so both the images and the
    // modified flag are needed.
    addImages(w, 2);
    area->setActiveSubWindow(w);
    w->project->state.modified = true;
    host.saveSucceeds = c.saveSucceeds;
    host.toolbox = c.toolbox;
    BoxAnswer seen;
    auto driver = answerBox(c.answer, seen);
    const bool closed = w->close();
    flushDeletes();
    EXPECT_TRUE(driver->fired());
    EXPECT_EQ(seen.title, QString("Warnung"));
    EXPECT_EQ(seen.text, QString::fromUtf8("Änderungen am Projekt Berge speichern?"));
    EXPECT_EQ(seen.preselected, QMessageBox::Yes);
    EXPECT_EQ(closed, c.closes);
    // A refused close must also leave the window object alive, not just return false.
    EXPECT_EQ(w.isNull(), c.closes);
    EXPECT_EQ(host.saves, c.saves);
    EXPECT_EQ(host.steps, c.steps);
}

// A failed save counts as one attempt but keeps the window open, as Cancel does, and neither
// records a step. A step is recorded only when the window really closes and the toolbox is on.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseChanged,
    ::testing::Values(CloseCase{QMessageBox::Cancel, true, true, false, 0, {}},
                      CloseCase{QMessageBox::Yes, true, false, true, 1, {}},
                      CloseCase{QMessageBox::Yes, false, false, false, 1, {}},
                      CloseCase{QMessageBox::Yes, true, true, true, 1, {"ready-or-ok"}},
                      // a discarded project's step ends as Cancel ends it
                      CloseCase{QMessageBox::No, true, true, true, 0, {"cancel"}},
                      CloseCase{QMessageBox::No, true, false, true, 0, {}}));

// The project's name comes from its file: a name that looks like markup is
// asked about as it is spelt, not drawn as a headline or a picture.
TEST_F(DocumentWindow, TheSaveQuestionShowsAMarkupLikeProjectNameAsText)
{
    // Each round opens its own further document, so the window under test is never the last one.
    for (const std::wstring name : {L"<h1>x</h1>.dud", L"<img src=/etc/zentrel-test.png>"}) {
        open(L"Other");
        QPointer<MDIChildWin> w = open(name);
        addImages(w, 2);
        area->setActiveSubWindow(w);
        w->project->state.modified = true;
        BoxAnswer seen;
        auto driver = answerBox(QMessageBox::No, seen);
        EXPECT_TRUE(w->close());
        flushDeletes();
        ASSERT_TRUE(driver->fired());
        EXPECT_EQ(seen.text, QStringLiteral("Änderungen am Projekt %1 speichern?").arg(QString::fromStdWString(name)));
        // The text comparison alone would not notice a rendered headline, because text() returns
        // the string as it was set. With automatic detection Qt would take such a name for rich
        // text, so the plain format is checked separately.
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.preselected, QMessageBox::Yes);
    }
}

TEST_F(DocumentWindow, ClosingTheLastWindowOpensANewProjectUnlessQuitting)
{
    // This is the only document, so closing it must make the host start a new project.
    QPointer<MDIChildWin> w = open();
    w->close();
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(host.newProjects, 1);

    // The counter is not reset: it has to stay at 1 when the last window closes while quitting.
    host.quit = true;
    w = open();
    w->close();
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(host.newProjects, 1);
}

TEST_F(DocumentWindow, ActiveSubWindowFollowsTheRule)
{
    // Without any sub-window the override must cope with having nothing to answer.
    MyMDIArea empty;
    EXPECT_EQ(empty.activeSubWindow(), nullptr);

    MDIChildWin* a = open(L"A");
    MDIChildWin* b = open(L"B");
    area->setActiveSubWindow(a);
    EXPECT_EQ(area->activeSubWindow(), a);
    area->setActiveSubWindow(b);
    EXPECT_EQ(area->activeSubWindow(), b);

    // Qt keeps the last active sub-window current while another window is
    // active; the rule answers it then.
    QDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(area->activeSubWindow(), area->currentSubWindow());
}

struct KeyCase {
    tPanoEditMode mode;
    Qt::Key key;
    const char* action; // "" = passes to the canvas
};

class ModeKeys : public DocumentWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ModeKeys, GoToThePanelOrPass)
{
    const KeyCase c = GetParam();
    MDIChildWin* w = open();
    w->project->editor->editMode = c.mode;
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    // The call goes through QObject, where eventFilter is public, and as a virtual call still
    // reaches the window's own filter. A result of true means the key was consumed, false that the
    // canvas gets it.
    const bool filtered = static_cast<QObject*>(w)->eventFilter(w->canvas, &press);
    EXPECT_EQ(filtered, *c.action != 0);
    if (*c.action)
        EXPECT_EQ(host.keys, std::vector<std::string>{c.action});
    else
        EXPECT_TRUE(host.keys.empty());
}

// The mode decides, not the key: Left moves the detail but passes in hotspot mode, and Delete does
// the reverse. The number after "move" gives the direction: 0 up, 1 down, 2 left, 3 right.
INSTANTIATE_TEST_SUITE_P(Cases, ModeKeys,
                         ::testing::Values(KeyCase{kEditDetails, Qt::Key_Left, "move2"},
                                           KeyCase{kEditDetails, Qt::Key_Up, "move0"},
                                           KeyCase{kEditDetails, Qt::Key_Right, "move3"},
                                           KeyCase{kEditDetails, Qt::Key_Down, "move1"},
                                           KeyCase{kEditDetails, Qt::Key_PageUp, "next"},
                                           KeyCase{kEditDetails, Qt::Key_PageDown, "previous"},
                                           KeyCase{kEditDetails, Qt::Key_0, "reset"},
                                           KeyCase{kEditDetails, Qt::Key_Delete, ""},
                                           KeyCase{kEditHotspots, Qt::Key_Delete, "delete"},
                                           KeyCase{kEditHotspots, Qt::Key_Left, ""},
                                           KeyCase{kEditScroll, Qt::Key_Left, ""},
                                           KeyCase{kEditCrop, Qt::Key_Delete, ""}));

TEST_F(DocumentWindow, ArrowKeysOfOtherModesScrollTheCanvas)
{
    MDIChildWin* w = open();
    // The new window has no photos, so the scroll bar is given a range by hand; with an empty
    // range the value could not move.
    w->canvas->horizontalScrollBar()->setRange(0, 500);
    w->canvas->horizontalScrollBar()->setValue(0);
    // Unlike the direct filter call in ModeKeys, this sends the key through normal delivery, so it
    // passes the filter first and then has to reach the canvas.
    QTest::keyClick(w->canvas, Qt::Key_Right);
    EXPECT_GT(w->canvas->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(host.keys.empty());
}

TEST_F(DocumentWindow, OpenImgAlignEventOpensTheOverlap)
{
    MDIChildWin* w = open();
    // The event queue takes ownership of the event, so it is allocated with new and not deleted
    // here. The next line delivers it at once, limited to this window and this type.
    QCoreApplication::postEvent(w, new OpenImgAlignEvent(3));
    QCoreApplication::sendPostedEvents(w, OpenImgAlignEvent::kType);
    EXPECT_EQ(host.alignOpened, 3);
}

TEST_F(DocumentWindow, RotateTurnsPhotosOnlyBeforeStitching)
{
    MDIChildWin* w = open();
    // The pictures are 40 x 10, so a quarter turn shows as swapped width and height.
    addImages(w, 2, 40, 10);
    PanoramaBase* p = w->project->document;
    p->images[1]->selected = true;
    w->project->state.stage = kStageImagesLoaded;

    // With true only the selected photo turns, here the second one. Picture and preview must turn
    // together, and the turn adds one record to that photo's history.
    w->rotate(90, true);
    EXPECT_EQ(p->images[0]->image->width, 40);
    EXPECT_EQ(p->images[1]->image->width, 10);
    EXPECT_EQ(p->images[1]->image->height, 40);
    EXPECT_EQ(p->images[1]->workImage->width, 10);
    EXPECT_EQ(p->images[1]->history.records.size(), 1u);
    EXPECT_TRUE(p->images[0]->history.records.empty());
    EXPECT_TRUE(w->project->state.modified);
    // The shared rotation values count 400 to the full circle: 90 degrees is 100, and the 270
    // further down is 300.
    EXPECT_EQ(PanoramaBase::rot_all, 100);
    EXPECT_EQ(PanoramaBase::rot_pos, 100);

    // Cleared so that the next call has to set the flag itself.
    w->project->state.modified = false;
    // With false the selection no longer limits the call. A turn by 45 degrees leaves the first
    // photo 40 pixels wide but still marks the project as changed.
    w->rotate(45, false);
    EXPECT_EQ(p->images[0]->image->width, 40);
    EXPECT_TRUE(w->project->state.modified);

    // A picture the rotation cannot turn keeps its history and preview.
    addImages(w, 1, 40, 10, pxBGR8);
    // The added photo has the type pxBGR8. Its preview must stay unturned along with the picture,
    // and no history record may claim a turn that did not happen, although rot_pos still moves on.
    w->rotate(270, false);
    EXPECT_EQ(p->images[2]->image->width, 40);
    EXPECT_EQ(p->images[2]->workImage->width, 40);
    EXPECT_TRUE(p->images[2]->history.records.empty());
    EXPECT_EQ(PanoramaBase::rot_pos, 300);

    w->project->state.modified = false;
    w->project->state.stage = 2;
    // Read afresh, because the calls above may have changed the width of this photo.
    const int width = p->images[0]->image->width;
    w->rotate(90, false);
    EXPECT_EQ(p->images[0]->image->width, width);
    EXPECT_FALSE(w->project->state.modified);
}

// The temporary-space check with a free space the test chooses.
int64_t freeBytes = 0;
// Stands in for the disk query and ignores the path, so a test sets the answer through freeBytes
// just before the check.
int64_t chosenFreeSpace(const std::wstring&) { return freeBytes; }
// The system's temporary folder, as the program's own would be.
const wchar_t* rootTemp()
{
    // The string is static because the caller gets a bare pointer into it; a local string would be
    // gone on return. The slash is appended since tempPath() ends without one.
    static const std::wstring folder = (QDir::tempPath() + QLatin1Char('/')).toStdWString();
    return folder.c_str();
}

class TempSpace : public DocumentWindow {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the interface table, and the temporary
        // path below must be put in after that.
        DocumentWindow::SetUp();
        panoInterface.panoTempPath = rootTemp;
        MDIChildWin::freeSpaceQuery = chosenFreeSpace;
        w = open(L"Berge");
        addImages(w, 3, 1200, 800, pxBGR8);
        w->project->state.stage = kStageImagesLoaded;
        // Computed once the photos and the stage are in place, as the estimate depends on the
        // project's contents.
        needed = tempSpaceNeededMB(w->project);
    }
    void TearDown() override
    {
        // The query is a static member, so without this the chosen free space would stay in force
        // for later tests. The temporary path needs no such line, as the base class resets the
        // whole table.
        MDIChildWin::freeSpaceQuery = kvl::freeDiskSpace;
        DocumentWindow::TearDown();
    }
    MDIChildWin* w = nullptr;
    int64_t needed = 0;
};

TEST_F(TempSpace, EstimateCountsThePhotosThreeAndAHalfTimesAndTheBlender)
{
    // Three photos of 1200 x 800 at 3 bytes a pixel make 8,640,000 bytes. The lower bound is 3.6
    // times that, 31,104,000 bytes or 29 whole MB; the upper one is only a sanity limit of 4096
    // MB.
    const int64_t s = 3 * 1200 * 800 * 3;
    EXPECT_GE(needed, (3 * s + 6 * s / 10) >> 20);
    EXPECT_LT(needed, 1 << 12);
}

TEST_F(TempSpace, MoreFreeSpacePassesSilently)
{
    // The estimate is in MB and the query answers in bytes, hence the shift by 20. One MB more
    // than needed is enough to pass.
    freeBytes = (needed + 1) << 20;
    EXPECT_TRUE(w->CheckTempDirSpace());
    // A negative answer means the free space is unknown, and the check then lets the work go on
    // without asking.
    freeBytes = -1; // the file system does not answer
    EXPECT_TRUE(w->CheckTempDirSpace());
}

TEST_F(TempSpace, EqualSpaceAsksAndYesChoosesAnotherFolder)
{
    // Exactly the needed amount does not count as enough, so this is the largest whole number of
    // MB that still asks.
    freeBytes = needed << 20;
    for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        BoxAnswer seen;
        auto driver = answerBox(answer, seen);
        // Yes means another folder is wanted, so the check returns false; No accepts the risk and
        // returns true.
        EXPECT_EQ(w->CheckTempDirSpace(), answer == QMessageBox::No);
        EXPECT_TRUE(driver->fired());
        EXPECT_EQ(seen.title, QString("Unzureichender Speicherplatz"));
        EXPECT_EQ(seen.preselected, QMessageBox::Yes);
        EXPECT_TRUE(seen.text.startsWith(QString::fromUtf8("Auf Laufwerk /: ist möglicherweise")));
        // A single arg() fills both places because it replaces every occurrence of %1, which fits
        // here only because the needed and the free space are equal.
        EXPECT_TRUE(seen.text.contains(QString::fromUtf8("Es werden ungefähr %1 MB benötigt, %1 MB stehen zur "
                                                         "Verfügung.")
                                           .arg(needed)));
    }
}

} // namespace
