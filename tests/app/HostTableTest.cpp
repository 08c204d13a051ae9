// The application's host table: message-box answers, the cursor numbers
// and the engine's busy pair, the scroll-bar service of a project window,
// and the picture-file slots (separators, Cancel, paths too long for the
// caller's buffer).
#include "AppFixture.h"

#include "app/HostTable.h"
#include "app/ZentrelQT.h"
#include "imageio/ImageFormats.h"
#include "singlerow/EngineStart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>

#include <cwchar>
#include <string>

using kvl::panoInterface;

namespace {

// Each test runs against a shown main window with one fake project window registered and active,
// and with the engine started on the application's host table. The tests reach the slots through
// the global panoInterface and check what changes in the widgets, the buffers and
// kvl::globalConfig.
class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        main->show();
        kvl::tPanoInterface table = zentrel::applicationHostTable();
        kvl::startEngine(&table);
        project = std::make_unique<apptest::FakeProjectWindow>(main->mdiArea);
        main->addProjectWindow(project.get());
        project->sub->show();
        // The cursor test passes nullptr to setCursor and reads the result off this project's
        // viewport.
        main->mdiArea->setActiveSubWindow(project->sub);
    }
    void TearDown() override
    {
        // The main window was given a raw pointer, so the project is taken off it before reset()
        // frees the object. The project goes before the main window because it was built on that
        // window's mdiArea.
        main->removeProjectWindow(project.get());
        project.reset();
        main.reset();
        kvl::startEngine(nullptr);
    }
    QWidget* viewport() { return project->viewCanvas()->viewport(); }

    // Declared first, so it is constructed before SetUp runs and destroyed after both window
    // pointers.
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    std::unique_ptr<apptest::FakeProjectWindow> project;
};

// The driver must exist before the slot is called, because the call does not return until the box
// has been answered. The requested button has to be one the box offers: QMessageBox::button()
// gives null for any other.
int answer(int (*box)(const wchar_t*, const wchar_t*), QMessageBox::StandardButton button)
{
    dialogtest::ModalDriver press([button](QWidget* w) {
        auto* mb = qobject_cast<QMessageBox*>(w);
        // A failed ASSERT inside the lambda leaves only the lambda, not the test that called
        // answer().
        ASSERT_NE(mb, nullptr);
        mb->button(button)->click();
    });
    return box(L"Text", L"Hinweis");
}

// Chooses a file in the open dialog, or cancels when path is empty.
int choose(int (*slot)(wchar_t*), const QString& path, wchar_t* buffer)
{
    dialogtest::ModalDriver pick([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object,
        // after selectFile() has set what it will accept.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    return slot(buffer);
}

} // namespace

TEST_F(Host, MessageBoxesAnswerTheToolkitsButtonCodes)
{
    // The numbers are Qt's StandardButton values written out: Yes is 0x4000, No 0x10000 and Ok
    // 0x400.
    EXPECT_EQ(answer(panoInterface.messageBoxQuestion, QMessageBox::Yes), 16384);
    EXPECT_EQ(answer(panoInterface.messageBoxQuestion, QMessageBox::No), 65536);
    EXPECT_EQ(answer(panoInterface.messageBoxError, QMessageBox::Ok), 1024);
    EXPECT_EQ(panoInterface.palloc(0), nullptr);
    // Compares addresses, not values: the table points into the live configuration at minOverlap.
    EXPECT_EQ(panoInterface.configData, &kvl::globalConfig.minOverlap);
    // The main window's first show made the registry.
    ASSERT_NE(Formats, nullptr);
    EXPECT_EQ(panoInterface.getJPGFilterID(), Formats->jpegId);
    panoInterface.statusText(L"Bilder werden geladen");
    EXPECT_EQ(main->statusBar()->currentMessage(), QStringLiteral("Bilder werden geladen"));
}

TEST_F(Host, AnEngineNoticeCarriesTheInformationIconAndAnErrorTheRedOne)
{
    const struct {
        const wchar_t* caption;
        QMessageBox::Icon icon;
    } cases[] = {{L"Hinweis", QMessageBox::Information}, {L"Fehler", QMessageBox::Critical}};
    for (const auto& c : cases) {
        // Starts at an icon neither case expects, so a box that never appears fails the
        // comparison. The icon is read before the click closes the box.
        QMessageBox::Icon seen = QMessageBox::NoIcon;
        dialogtest::ModalDriver press([&seen](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(mb, nullptr);
            seen = mb->icon();
            mb->button(QMessageBox::Ok)->click();
        });
        panoInterface.messageBoxError(L"Diese Bilder wurden doppelt angegeben und werden weggelassen:", c.caption);
        EXPECT_EQ(seen, c.icon) << QString::fromWCharArray(c.caption).toStdString();
    }
}

TEST_F(Host, CursorNumbersFollowTheirTable)
{
    struct Case {
        int shape;
        Qt::CursorShape expected; // Qt::BitmapCursor: one of the resource cursors
    };
    const Case cases[] = {{0, Qt::PointingHandCursor}, {1, Qt::ArrowCursor},  {2, Qt::ArrowCursor},
                          {7, Qt::SizeBDiagCursor},    {8, Qt::BitmapCursor}, {16, Qt::BitmapCursor},
                          {17, Qt::CrossCursor},       {21, Qt::ClosedHandCursor}};
    for (const Case& c : cases) {
        panoInterface.setCursor(nullptr, c.shape);
        EXPECT_EQ(viewport()->cursor().shape(), c.expected) << c.shape;
    }
    // Numbers 8 and 16 both report BitmapCursor, so the shape cannot tell them apart. The hot spot
    // and the pixmap's cache key show that 8 is the main window's cursorRotate.
    panoInterface.setCursor(nullptr, 8);
    EXPECT_EQ(viewport()->cursor().hotSpot(), QPoint(16, 16));
    EXPECT_EQ(viewport()->cursor().pixmap().cacheKey(), main->cursorRotate.pixmap().cacheKey());
    // Sets a known shape first, so that 22 and -1 can be seen to leave it alone.
    panoInterface.setCursor(nullptr, 3);
    for (int unchanged : {22, -1}) {
        panoInterface.setCursor(nullptr, unchanged);
        EXPECT_EQ(viewport()->cursor().shape(), Qt::SizeAllCursor) << unchanged;
    }
    // The busy pair works on the application-wide override cursor, not the viewport's. A null
    // override at the end shows that one end call undoes one begin call.
    panoInterface.setCursor(nullptr, kvl::kCursorBusyBegin);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    panoInterface.setCursor(nullptr, kvl::kCursorBusyEnd);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Host, ScrollBarCommandsActOnTheCanvas)
{
    project->viewCanvas()->resize(400, 300);
    QScrollBar* h = project->viewCanvas()->horizontalScrollBar();
    const int page = viewport()->width();
    // The second argument picks the bar, 1 horizontal and 0 vertical; the third picks the command:
    // 2 sets the extent, 0 sets the position, 1 reads the position and 3 reads the extent. With a
    // page of 380, an extent of 5000 gives a maximum of 4620. The extent comes first because a
    // scroll bar clamps its value to the current maximum.
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 1, 2, 5000), 0);
    EXPECT_EQ(h->maximum(), 5000 - page);
    EXPECT_EQ(h->pageStep(), page);
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 1, 0, 1234), 0);
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 1, 1, 0), 1234);
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 1, 3, 0), 5000);
    // A value below the page asks for a negative maximum, raised to 0; the
    // extent is kept as given.
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 0, 2, 10), 0);
    EXPECT_EQ(project->viewCanvas()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 0, 3, 0), 10);
    // An unknown command and a null project both answer 0.
    EXPECT_EQ(panoInterface.scrollBars(project.get(), 0, 9, 0), 0);
    EXPECT_EQ(panoInterface.scrollBars(nullptr, 0, 1, 0), 0);
}

TEST_F(Host, PictureFileSlotsHandBackSlashedPathsAndRefuseLongOnes)
{
    const QString folder = folders.dir.path() + QStringLiteral("/bilder");
    QDir().mkpath(folder);
    // The backslash comes back as a slash, and the remembered folder is cut from the converted
    // path, so it ends in /pfeil/.
    const QString odd = folder + QStringLiteral("/pfeil\\rot.png");
    QFile(odd).open(QIODevice::WriteOnly);

    wchar_t buffer[zentrel::kHostPathBuffer];
    // A marker text, so that a cancelled dialog can be seen to leave the buffer untouched.
    std::wcscpy(buffer, L"unverändert");
    kvl::globalConfig.bitmapHotspotsDir = kvl::fromQString(folder) + L"/";
    EXPECT_EQ(choose(panoInterface.getHotspotBitmapFilename, QString(), buffer), 0);
    EXPECT_STREQ(buffer, L"unverändert");

    ASSERT_EQ(choose(panoInterface.getHotspotBitmapFilename, odd, buffer), 1);
    EXPECT_EQ(std::wstring(buffer), kvl::fromQString(folder) + L"/pfeil/rot.png");
    EXPECT_EQ(kvl::globalConfig.bitmapHotspotsDir, kvl::fromQString(folder) + L"/pfeil/");

    // A path that does not fit the caller's 1,024 characters is refused.
    QString deep = folder;
    // Five levels of 241 characters, slash included, add 1,205 to the path, while each name stays
    // below the usual limit of 255.
    for (int i = 0; i < 5; ++i) deep += QLatin1Char('/') + QString(240, QLatin1Char('a' + i));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longFile = deep + QStringLiteral("/bild.png");
    ASSERT_TRUE(QFile(longFile).open(QIODevice::WriteOnly));
    std::wcscpy(buffer, L"unverändert");
    // A refused path must change neither the buffer nor the remembered folder, so both are given
    // known values beforehand.
    kvl::globalConfig.overlayBitmapDir = L"/vorher/";
    EXPECT_EQ(choose(panoInterface.getOverlayBitmapFilename, longFile, buffer), 0);
    EXPECT_STREQ(buffer, L"unverändert");
    EXPECT_EQ(kvl::globalConfig.overlayBitmapDir, L"/vorher/");
}
