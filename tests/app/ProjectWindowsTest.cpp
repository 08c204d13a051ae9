// The main window with real document windows: the first show (format
// modules and filter menu), the custom events, the numbering of project
// windows, image import of a real photo row (unreadable photos among them
// through the import action), save and open of a project file, and the
// messages of failed loads and saves.
#include "AppFixture.h"

#include "app/CmdLineProcessor.h"
#include "app/PanoApplication.h"
#include "app/ZentrelQT.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/MainWindowEvents.h"
#include "dialogs/ProjectTypeDialog.h"
#include "dialogs/UpdateCheckDialog.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/ImageFormats.h"
#include "output/PFilters.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "support/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QChildEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using kvl::fromQString;
using kvl::globalConfig;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));

// Closes every modal window the program opens (except the progress window),
// noting its class and, for a message box, its text.
class ModalRecorder {
public:
    ModalRecorder()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            // The progress window is the program's own frame around the work.
            if (w->inherits("ProgressDialog")) return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                texts << box->text();
                titles << box->windowTitle();
                // What stands behind the box while it is up.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->inherits("ProgressDialog")) progressBehind = true;
                if (ZentrelQT* shell = ZentrelQT::current)
                    for (QMdiSubWindow* sub : shell->mdiArea->subWindowList())
                        if (sub->isVisible() && sub->windowTitle().isEmpty()) untitledBehind = true;
                box->close();
            } else {
                classes << QString::fromLatin1(w->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        timer.start(10);
    }
    QTimer timer;
    QStringList classes;
    QStringList texts;
    QStringList titles;
    bool progressBehind = false;
    bool untitledBehind = false;
};

// Answers each message box once with the given button (its first button
// where it has none), showing it to seen first.
struct BoxAnswers {
    BoxAnswers(QMessageBox::StandardButton answer, std::function<void(QMessageBox*)> seen)
    {
        QObject::connect(&timer, &QTimer::timeout, [answer, seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            seen(box);
            QAbstractButton* button = box->button(answer);
            if (!button) button = box->buttons().value(0);
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        });
        timer.start(10);
    }
    QTimer timer;
};

class ProjectWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        // The settings load of the constructor sets both.
        globalConfig.autoUpdateCheck = false;
        globalConfig.showProjectDialog = false;
        main->show();
    }
    void TearDown() override
    {
        delete labDialog;
        labDialog = nullptr;
        main.reset();
    }

    MDIChildWin* active() { return dynamic_cast<MDIChildWin*>(main->activeProjectWindow()); }
    std::vector<MDIChildWin*> windows()
    {
        std::vector<MDIChildWin*> list;
        for (QMdiSubWindow* sub : main->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* w = qobject_cast<MDIChildWin*>(sub)) list.push_back(w);
        return list;
    }
    // Runs the start-up event as the program posts it when the command line
    // opened no window.
    void startUp()
    {
        QChildEvent event(QEvent::Type(kStartupEvent), nullptr);
        QCoreApplication::sendEvent(main.get(), &event);
        QCoreApplication::processEvents();
    }
    static std::vector<std::wstring> rowPaths()
    {
        std::vector<std::wstring> paths;
        for (int i = 10; i >= 1; --i) paths.push_back(fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        return paths;
    }
    // Two of the row's photos copied into the test folder's subfolder,
    // imported into the active window and saved as the project projectName
    // (under the test folder): photos are the copies, file the project.
    void saveTwoPhotos(const QString& subfolder, const QString& projectName, std::vector<std::wstring>& photos,
                       std::wstring& file)
    {
        const QString dir = folders.dir.path() + QLatin1Char('/') + subfolder + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(dir));
        for (const char* name : {"img01.jpg", "img02.jpg"}) {
            ASSERT_TRUE(QFile::copy(kRow + QLatin1String(name), dir + QLatin1String(name)));
            photos.push_back(fromQString(dir + QLatin1String(name)));
        }
        MDIChildWin* first = active();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(main->importImageFiles(photos));
        file = fromQString(folders.dir.path() + QLatin1Char('/') + projectName);
        ASSERT_TRUE(main->saveProjectTo(first, file));
    }
    static std::vector<std::wstring> imagePaths(MDIChildWin* w)
    {
        std::vector<std::wstring> paths;
        for (kvl::InputImage* image : w->project->document->images) paths.push_back(image->image->_fileInfo.path);
        return paths;
    }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
};

TEST_F(ProjectWindows, TheFirstShowLoadsTheFormatsAndBuildsTheFilterMenu)
{
    ASSERT_NE(Formats, nullptr);
    EXPECT_GE(Formats->jpegId, 0);
    EXPECT_GE(Formats->tiffId, 0);
    EXPECT_GE(Formats->rawId, 0);
    EXPECT_EQ(globalConfig.lastSaveFormat, Formats->jpegId);
    ASSERT_NE(FX, nullptr);
    ASSERT_EQ(FX->count, 6);

    QMenu* menu = main->findChild<QMenu*>(QStringLiteral("menuOptimize"));
    ASSERT_NE(menu, nullptr);
    std::vector<int> ids;
    int separatorAt = -1;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            separatorAt = int(ids.size());
        else if (action->data().toInt() >= 1801)
            ids.push_back(action->data().toInt());
    }
    EXPECT_EQ(ids, (std::vector<int>{1801, 1802, 1803, 1804, 1805, 1806}));
    EXPECT_EQ(separatorAt, 2);
}

struct EventRow {
    const char* name;
    int type;
    bool startupPending;
    bool showProjectDialog;
    bool withSplash;
    QStringList modals;       // the modal windows in the order they ran
    int windows;              // project windows afterwards
    bool startupPendingAfter; // startupPending afterwards
};

TEST_F(ProjectWindows, EachEventDoesItsStepsInOrder)
{
    const QString splash = QStringLiteral("QDialog");
    const QString typeDialog = QStringLiteral("ProjectTypeDialog");
    const EventRow rows[] = {
        {"start-up: new window, then splash", 1713, true, false, true, {splash}, 1, false},
        {"start-up: splash, then project type", 1713, true, true, true, {splash, typeDialog}, 1, false},
        {"start-up after a file request: no splash", 1713, false, false, true, {}, 1, false},
        {"project type again, when wanted", 1712, false, true, false, {typeDialog}, 0, false},
        {"project type again, not wanted", 1712, false, false, false, {}, 0, false},
        {"command line start: splash only", 1714, true, true, true, {splash}, 0, true},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        if (row.withSplash) labDialog = new QDialog(main.get());
        main->startupPending = row.startupPending;
        globalConfig.showProjectDialog = row.showProjectDialog;
        ModalRecorder recorder;
        QChildEvent event(QEvent::Type(row.type), nullptr);
        QCoreApplication::sendEvent(main.get(), &event);
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.classes, row.modals);
        EXPECT_EQ(int(windows().size()), row.windows);
        EXPECT_EQ(main->startupPending, row.startupPendingAfter);
        EXPECT_EQ(projTypeDialog, nullptr);
    }
}

// The start and the command-line start ask the update service quietly when
// the automatic check is on, and leave the main window usable; the service
// here takes the request and never answers.
TEST_F(ProjectWindows, StartsAskTheUpdateServiceOnlyWhenTheAutomaticCheckIsOn)
{
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost));
    QList<QByteArray> requests;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QObject::connect(&service, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = service.nextPendingConnection()) {
            sockets.emplace_back(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, [&requests, socket] {
                const QByteArray head = socket->readAll();
                requests << head.left(head.indexOf("\r\n"));
            });
        }
    });
    const QUrl previous = UpdateCheckDialog::serviceAddress;
    UpdateCheckDialog::serviceAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort()));
    for (int type : {1713, 1714}) {
        for (bool automatic : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (automatic ? " on" : " off"));
            TearDown();
            SetUp();
            globalConfig.autoUpdateCheck = automatic;
            QSettings(QStringLiteral("Zentrel"), QStringLiteral("Update")).remove(QStringLiteral("lastCheck"));
            requests.clear();
            ModalRecorder recorder;
            QChildEvent event(QEvent::Type(type), nullptr);
            QCoreApplication::sendEvent(main.get(), &event);
            QCoreApplication::processEvents();
            EXPECT_TRUE(recorder.texts.isEmpty()) << recorder.texts.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(main->isEnabled());
            if (automatic) {
                ASSERT_EQ(requests.size(), 1);
                EXPECT_TRUE(requests[0].startsWith("GET /zentrel_update.xml?version=")) << requests[0].toStdString();
                EXPECT_TRUE(requests[0].contains("&lc=")) << requests[0].toStdString();
            } else {
                EXPECT_TRUE(requests.isEmpty());
            }
        }
    }
    UpdateCheckDialog::serviceAddress = previous;
}

TEST_F(ProjectWindows, KindEventsSetTheKindOnlyUpToStageTwo)
{
    startUp();
    MDIChildWin* w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Neues Panorama 1"));
    struct Row {
        int stage;
        int event;
        kvl::tPanoramaType before, after;
    } rows[] = {
        {0, 1705, kvl::panoSingleRow, kvl::panoDocument},
        {0, 1704, kvl::panoDocument, kvl::panoSingleRow},
        {2, 1705, kvl::panoSingleRow, kvl::panoDocument},
        {3, 1705, kvl::panoSingleRow, kvl::panoSingleRow},
        {5, 1704, kvl::panoDocument, kvl::panoDocument},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stage * 10000 + r.event);
        w->project->state.stage = r.stage;
        w->project->document->type = r.before;
        QCoreApplication::postEvent(main.get(), new QEvent(QEvent::Type(r.event)));
        QCoreApplication::processEvents();
        EXPECT_EQ(w->project->document->type, r.after);
        EXPECT_EQ(main->taskBox->currentIndex(), r.after == kvl::panoDocument ? 1 : 0);
    }
    w->project->state.stage = 0;
}

TEST_F(ProjectWindows, ImportedPhotosComeInPathOrderAndSaveAndOpenGiveThemBack)
{
    startUp();
    MDIChildWin* first = active();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(main->importImageFiles(rowPaths()));
    ASSERT_EQ(first->project->document->images.size(), 10u);
    std::vector<std::wstring> sorted = rowPaths();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(imagePaths(first), sorted);
    EXPECT_EQ(first->project->state.stage, 1);
    EXPECT_EQ(globalConfig.importDir, fromQString(kRow));
    EXPECT_EQ(ZentrelQT::SuggestNameFromSource(*first->project->document), L"img01_pano");
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("Neues Panorama 1 - 10 Einzelbilder")))
        << first->windowTitle().toStdString();

    const std::wstring file = fromQString(folders.dir.path() + QStringLiteral("/mond.dud"));
    ASSERT_TRUE(main->saveProjectTo(first, file));
    EXPECT_TRUE(first->project->state.flagB);

    // An empty new window goes when a project loads; one with photos stays.
    main->onNewProject();
    ASSERT_EQ(windows().size(), 2u);
    EXPECT_EQ(windows().back()->windowTitle(), QStringLiteral("Neues Panorama 2"));
    ModalRecorder recorder;
    main->loadProject(file, false);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows().size(), 2u);
    MDIChildWin* loaded = windows().back();
    EXPECT_EQ(imagePaths(loaded), sorted);
    EXPECT_EQ(loaded->project->state.stage, first->project->state.stage);
    EXPECT_EQ(loaded->project->document->name, file);
    EXPECT_TRUE(loaded->project->state.flagB);
    EXPECT_FALSE(loaded->project->state.modified);
    EXPECT_EQ(globalConfig.loadProjDir, fromQString(folders.dir.path() + QStringLiteral("/")));

    // A loaded project saves to its own file without asking.
    QFile::remove(QString::fromStdWString(file));
    EXPECT_TRUE(main->saveProject(loaded));
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(file)));
    EXPECT_TRUE(recorder.texts.isEmpty()) << recorder.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(recorder.classes.isEmpty());

    // The load took number 3, so the next new project is number 4.
    main->onNewProject();
    EXPECT_EQ(windows().back()->windowTitle(), QStringLiteral("Neues Panorama 4"));
}

// A project whose photos moved opens once the user points it at their new
// folder, and counts as changed: unsaved, the next open would ask again.
// Opened a second time, in any spelling of its path, its window comes to
// the front: a second window on the file would let either window's save
// overwrite the other's work.
TEST_F(ProjectWindows, MovedPhotosAreFoundAndASecondOpenShowsTheOpenWindow)
{
    startUp();
    const QString dir = folders.dir.path();
    std::vector<std::wstring> photos;
    std::wstring file;
    ASSERT_NO_FATAL_FAILURE(saveTwoPhotos(QStringLiteral("fotos"), QStringLiteral("mond.dud"), photos, file));
    // The program is started again, and the photos' folder was renamed.
    TearDown();
    SetUp();
    // The question reaches the user through the program's host table.
    zentrel::installHostTable(zentrel::programHooks());
    startUp();
    ASSERT_TRUE(QDir(dir).rename(QStringLiteral("fotos"), QStringLiteral("fotos-neu")));

    // Yes to the search, and the photos' new folder in the folder dialog.
    QStringList questions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("answered").toBool()) return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            w->setProperty("answered", true);
            questions << box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QMetaObject::invokeMethod(yes ? yes : box->buttons().value(0), "click", Qt::QueuedConnection);
        } else if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
            w->setProperty("answered", true);
            chooser->setDirectory(dir + QStringLiteral("/fotos-neu"));
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
        }
    });
    answer.start(10);
    main->loadProject(file, false);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QString::fromStdWString(photos[0]))) << questions[0].toStdString();
    ASSERT_EQ(windows().size(), 1u);
    MDIChildWin* loaded = windows().back();
    ASSERT_EQ(loaded->project->document->images.size(), 2u);
    EXPECT_TRUE(QString::fromStdWString(imagePaths(loaded)[0]).contains(QStringLiteral("/fotos-neu/")));
    EXPECT_EQ(loaded->project->document->name, file);
    EXPECT_TRUE(loaded->project->state.modified);

    for (const QString& spelling : {QString::fromStdWString(file), dir + QStringLiteral("/./mond.dud")}) {
        SCOPED_TRACE(spelling.toStdString());
        main->onNewProject();
        ASSERT_NE(active(), loaded);
        main->loadProject(fromQString(spelling), false);
        QCoreApplication::processEvents();
        EXPECT_EQ(active(), loaded);
        const std::vector<MDIChildWin*> open = windows();
        EXPECT_EQ(std::count_if(open.begin(), open.end(),
                                [](MDIChildWin* w) { return !w->project->document->images.empty(); }),
                  1);
        EXPECT_TRUE(loaded->project->state.modified) << "the open window keeps its change";
    }
    EXPECT_EQ(questions.size(), 1);
}

// Two maximised project windows: choosing the other one in the window menu
// makes it the active one and leaves the program answering. Asking for the
// active window while the switch was under way used to start a switch back,
// and the two chased each other for good; a watchdog ends the test then.
TEST_F(ProjectWindows, SwitchingBetweenMaximisedWindowsEndsOnTheChosenOne)
{
    std::atomic<bool> finished{false};
    std::thread watchdog([&finished] {
        for (int i = 0; i < 300 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (finished) return;
        std::fprintf(stderr, "FAILED: switching between maximised windows did not end within 30 s\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    });
    startUp();
    MDIChildWin* first = active();
    ASSERT_NE(first, nullptr);
    first->showMaximized();
    QCoreApplication::processEvents();
    main->onNewProject();
    QCoreApplication::processEvents();
    MDIChildWin* second = active();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->isMaximized());
    for (MDIChildWin* chosen : {first, second, first}) {
        main->setActiveSubWindow(chosen);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(active(), chosen);
        EXPECT_TRUE(chosen->isMaximized());
    }
    finished = true;
    watchdog.join();
}

// A project named relative to the current folder (as on the command line)
// opens: the load works from the project's folder, where the name given
// no longer leads.
TEST_F(ProjectWindows, AProjectNamedRelativeToTheCurrentFolderOpens)
{
    startUp();
    const QString dir = folders.dir.path();
    std::vector<std::wstring> photos;
    std::wstring file;
    ASSERT_NO_FATAL_FAILURE(saveTwoPhotos(QStringLiteral("sub"), QStringLiteral("sub/mond.dud"), photos, file));
    MDIChildWin* first = active();
    first->project->state.modified = false;
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    ModalRecorder recorder;
    main->loadProject(L"sub/mond.dud", false);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QDir::currentPath(), QDir(dir).canonicalPath()) << "the current folder is given back";
    QDir::setCurrent(before);
    EXPECT_TRUE(recorder.texts.isEmpty()) << recorder.texts.join(QLatin1Char('|')).toStdString();
    MDIChildWin* loaded = active();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(imagePaths(loaded), photos);
    EXPECT_EQ(loaded->project->document->name, file);
    EXPECT_TRUE(loaded->project->state.flagB);
}

// Through the import action and its file dialog, a choice with photos that
// cannot be read: one error box names each of them, a line each in the
// order of the import, and every other photo is imported in its place in
// that order; the project window shows them.
TEST_F(ProjectWindows, TheImportActionNamesUnreadablePhotosAndImportsTheOthers)
{
    // The loader reports through the program's host table, as in the program.
    zentrel::installHostTable(zentrel::programHooks());
    startUp();
    MDIChildWin* w = active();
    ASSERT_NE(w, nullptr);
    const QString folder = folders.dir.path() + QStringLiteral("/fotos/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names = {QStringLiteral("img01.jpg"), QStringLiteral("img02.jpg"), QStringLiteral("img03.jpg"),
                               QStringLiteral("img02b.jpg"), QStringLiteral("leer.jpg")};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::copy(kRow + names[i], folder + names[i]));
    {
        QFile text(folder + names[3]);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("kein Bild, nur Text");
        QFile empty(folder + names[4]);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    globalConfig.importDir = fromQString(folder);

    QStringList boxes, dialogs;
    bool critical = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible() || m->property("answered").toBool() || m->inherits("ProgressDialog")) return;
        m->setProperty("answered", true);
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            boxes << box->windowTitle() + QStringLiteral(" / ") + box->text();
            critical = box->icon() == QMessageBox::Critical;
            const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            if (!shots.isEmpty()) EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/import-unreadable-photos.png")));
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
            return;
        }
        dialogs << QString::fromLatin1(m->metaObject()->className());
        auto* dialog = qobject_cast<QFileDialog*>(m);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit) {
            m->close();
            return;
        }
        // The choice as a person types it into the dialog: quoted names.
        edit->setText(QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    timer.start(10);
    main->findChild<QAction*>(QStringLiteral("actionImportImages"))->trigger();
    QCoreApplication::processEvents();
    timer.stop();

    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TFileDialog")});
    const QString unreadable = QStringLiteral("Unbekanntes Bildformat in Datei %1!");
    // Each unreadable photo leaves its gap in the row, and the user hears where.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Fehler / ") + unreadable.arg(folder + names[3]) + QLatin1Char('\n') +
                                      unreadable.arg(folder + names[4]),
                                  QStringLiteral("Hinweis / Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:\n"
                                                 "img02b.jpg: zwischen img02.jpg und img03.jpg\nleer.jpg: am Ende der "
                                                 "Reihe, in einer geschlossenen 360°-Reihe zwischen img03.jpg und "
                                                 "img01.jpg\n\nDie Nachbarbilder einer Lücke überlappen sich meist "
                                                 "nicht und werden dort mit einer harten Kante aneinandergefügt. Für "
                                                 "ein lückenloses Panorama laden Sie an ihrer Stelle ein vollständiges "
                                                 "Bild.")}));
    std::vector<std::wstring> imported;
    for (int i : {0, 1, 2}) imported.push_back(fromQString(folder + names[i]));
    EXPECT_EQ(imagePaths(w), imported);
    for (kvl::InputImage* image : w->project->document->images) EXPECT_TRUE(image->workImage != nullptr);
    EXPECT_EQ(w->project->state.stage, 1);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Neues Panorama 1 - 3 Einzelbilder")))
        << w->windowTitle().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    kvl::resetPanoInterface();
}

// A photo given twice (the same file, or a copy under another name, also in
// a later import) is left out and named; a photo of another pixel size is
// named with its size and the row's, and the answer decides whether it stays;
// when it goes, the user hears where the row now has its gap.
TEST_F(ProjectWindows, TheImportLeavesOutPhotosGivenTwiceAndAsksAboutAnotherSize)
{
    zentrel::installHostTable(zentrel::programHooks());
    startUp();
    const QString folder = folders.dir.path() + QStringLiteral("/fotos/");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"})
        ASSERT_TRUE(QFile::copy(kRow + QLatin1String(name), folder + QLatin1String(name)));
    ASSERT_TRUE(QFile::copy(kRow + QStringLiteral("img02.jpg"), folder + QStringLiteral("kopie.jpg")));
    const QImage small = QImage(kRow + QStringLiteral("img04.jpg")).scaled(560, 420);
    ASSERT_TRUE(small.save(folder + QStringLiteral("klein.jpg"), "JPEG", 92));
    // Photos come in path order: this one lies between the first two.
    ASSERT_TRUE(small.save(folder + QStringLiteral("img01b.jpg"), "JPEG", 92));
    // A photo whose file ends halfway through its data.
    {
        QFile whole(kRow + QStringLiteral("img03.jpg"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(folder + QStringLiteral("img02c.jpg"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }
    auto path = [&](const char* name) { return fromQString(folder + QLatin1String(name)); };
    const QString cutQuestion =
        QStringLiteral("Achtung / Die Bilddaten dieser Dateien enden vorzeitig:\n%1\n\nDer fehlende Teil eines "
                       "solchen Bildes bleibt leer; wo die Nachbarbilder ihn überdecken, füllen sie ihn. Den lesbaren "
                       "Teil der Bilder verwenden? Mit „Nein“ werden sie weggelassen.")
            .arg(folder + QStringLiteral("img02c.jpg"));
    // Yes to leaving a photo out: where the row now has its gap, before a
    // stitch joins its neighbours.
    auto gapNotice = [](const QString& lines) {
        return QStringLiteral("Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:\n%1\n\nDie Nachbarbilder "
                              "einer Lücke überlappen sich meist nicht und werden dort mit einer harten Kante "
                              "aneinandergefügt. Für ein lückenloses Panorama laden Sie das Bild in der Größe der "
                              "übrigen.")
            .arg(lines);
    };

    struct Case {
        const char* what;
        std::vector<std::wstring> first, second; // second: a later import
        QMessageBox::StandardButton answer;
        QStringList boxes;
        std::vector<std::wstring> kept;
    } cases[] = {
        {"the same file twice", {path("img01.jpg"), path("img02.jpg"), path("img02.jpg")}, {}, QMessageBox::Yes,
         {QStringLiteral("Hinweis / Diese Bilder wurden doppelt angegeben und werden weggelassen:\n%1 (zweimal angegeben)")
              .arg(folder + QStringLiteral("img02.jpg"))},
         {path("img01.jpg"), path("img02.jpg")}},
        {"a copy under another name", {path("img01.jpg"), path("img02.jpg"), path("kopie.jpg")}, {}, QMessageBox::Yes,
         {QStringLiteral("Hinweis / Diese Bilder wurden doppelt angegeben und werden weggelassen:\n"
                         "%1 (gleicher Inhalt wie img02.jpg)")
              .arg(folder + QStringLiteral("kopie.jpg"))},
         {path("img01.jpg"), path("img02.jpg")}},
        {"a photo the project already has", {path("img01.jpg"), path("img02.jpg")}, {path("img02.jpg"), path("img03.jpg")},
         QMessageBox::Yes,
         {QStringLiteral("Hinweis / Diese Bilder wurden doppelt angegeben und werden weggelassen:\n%1 (zweimal angegeben)")
              .arg(folder + QStringLiteral("img02.jpg"))},
         {path("img01.jpg"), path("img02.jpg"), path("img03.jpg")}},
        {"another size at the end, left out", {path("img01.jpg"), path("img02.jpg"), path("klein.jpg")}, {},
         QMessageBox::Yes,
         {QStringLiteral("Achtung / Diese Bilder haben eine andere Pixelgröße als die übrigen (800 x 600 Pixel):\n"
                         "%1: 560 x 420 Pixel\n\nBilder verschiedener Größe ergeben kein richtiges Panorama. "
                         "Diese Bilder weglassen?")
              .arg(folder + QStringLiteral("klein.jpg")),
          QStringLiteral("Hinweis / ") + gapNotice(QStringLiteral(
              "klein.jpg: am Ende der Reihe, in einer geschlossenen 360°-Reihe zwischen img02.jpg und img01.jpg"))},
         {path("img01.jpg"), path("img02.jpg")}},
        {"another size in the middle, left out", {path("img01.jpg"), path("img01b.jpg"), path("img02.jpg")}, {},
         QMessageBox::Yes,
         {QStringLiteral("Achtung / Diese Bilder haben eine andere Pixelgröße als die übrigen (800 x 600 Pixel):\n"
                         "%1: 560 x 420 Pixel\n\nBilder verschiedener Größe ergeben kein richtiges Panorama. "
                         "Diese Bilder weglassen?")
              .arg(folder + QStringLiteral("img01b.jpg")),
          QStringLiteral("Hinweis / ") + gapNotice(QStringLiteral("img01b.jpg: zwischen img01.jpg und img02.jpg"))},
         {path("img01.jpg"), path("img02.jpg")}},
        {"another size, kept", {path("img01.jpg"), path("img02.jpg"), path("klein.jpg")}, {}, QMessageBox::No,
         {QStringLiteral("Achtung / Diese Bilder haben eine andere Pixelgröße als die übrigen (800 x 600 Pixel):\n"
                         "%1: 560 x 420 Pixel\n\nBilder verschiedener Größe ergeben kein richtiges Panorama. "
                         "Diese Bilder weglassen?")
              .arg(folder + QStringLiteral("klein.jpg"))},
         {path("img01.jpg"), path("img02.jpg"), path("klein.jpg")}},
    };
    const Case cutCases[] = {
        {"a photo cut short, its readable part kept", {path("img02.jpg"), path("img02c.jpg"), path("img03.jpg")}, {},
         QMessageBox::Yes, {cutQuestion}, {path("img02.jpg"), path("img02c.jpg"), path("img03.jpg")}},
        {"a photo cut short, left out", {path("img02.jpg"), path("img02c.jpg"), path("img03.jpg")}, {},
         QMessageBox::No,
         {cutQuestion,
          QStringLiteral("Hinweis / Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:\nimg02c.jpg: zwischen "
                         "img02.jpg und img03.jpg\n\nDie Nachbarbilder einer Lücke überlappen sich meist nicht und "
                         "werden dort mit einer harten Kante aneinandergefügt. Für ein lückenloses Panorama laden Sie "
                         "an ihrer Stelle ein vollständiges Bild.")},
         {path("img02.jpg"), path("img03.jpg")}},
    };
    std::vector<const Case*> all;
    for (const Case& c : cases) all.push_back(&c);
    for (const Case& c : cutCases) all.push_back(&c);
    int shot = 0;
    for (const Case* each : all) {
        const Case& c = *each;
        SCOPED_TRACE(c.what);
        main->onNewProject();
        MDIChildWin* w = active();
        ASSERT_NE(w, nullptr);
        QStringList boxes;
        BoxAnswers answers(c.answer, [&](QMessageBox* box) {
            boxes << box->windowTitle() + QStringLiteral(" / ") + box->text();
            const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/import-screening-%1.png").arg(++shot)));
        });
        main->importImageFiles(c.first);
        if (!c.second.empty()) main->importImageFiles(c.second);
        QCoreApplication::processEvents();
        answers.timer.stop();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(imagePaths(w), c.kept);
        EXPECT_TRUE(w->windowTitle().contains(QStringLiteral(" - %1 Einzelbilder").arg(c.kept.size())))
            << w->windowTitle().toStdString();
    }
    kvl::resetPanoInterface();
}

// The first photo read sets the row's working scale. When the import's
// question leaves a large first photo out, the photos kept are worked at the
// scale their own size gives, not shrunk for the one that went.
TEST_F(ProjectWindows, APhotoLeftOutForItsSizeDoesNotSetTheRowsScale)
{
    zentrel::installHostTable(zentrel::programHooks());
    const int megapixels = globalConfig.mpsr;
    globalConfig.mpsr = 3;
    startUp();
    const QString folder = folders.dir.path() + QStringLiteral("/fotos/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // 6.75 megapixels, sorted before the row's photos of 0.48.
    ASSERT_TRUE(QImage(kRow + QStringLiteral("img04.jpg")).scaled(3000, 2250).save(folder + "a-gross.jpg", "JPEG", 90));
    std::vector<std::wstring> paths{fromQString(folder + "a-gross.jpg")};
    for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"}) {
        ASSERT_TRUE(QFile::copy(kRow + QLatin1String(name), folder + QLatin1String(name)));
        paths.push_back(fromQString(folder + QLatin1String(name)));
    }
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "left out" : "kept");
        main->onNewProject();
        MDIChildWin* w = active();
        ASSERT_NE(w, nullptr);
        QStringList asked;
        BoxAnswers answers(answer, [&](QMessageBox* box) { asked << box->text(); });
        main->importImageFiles(paths);
        QCoreApplication::processEvents();
        answers.timer.stop();
        // The question gives the sizes of the files, whatever scale the row
        // is worked at.
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked[0].contains(QStringLiteral("(800 x 600 Pixel)"))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("a-gross.jpg: 3000 x 2250 Pixel"))) << asked[0].toStdString();
        const auto& images = w->project->document->images;
        if (answer == QMessageBox::Yes) {
            ASSERT_EQ(imagePaths(w), std::vector<std::wstring>(paths.begin() + 1, paths.end()));
            EXPECT_DOUBLE_EQ(w->project->options.workScale, 1.0);
            for (kvl::InputImage* image : images) {
                ASSERT_NE(image->workImage, nullptr);
                EXPECT_EQ(int(image->workImage->width), 800);
                EXPECT_EQ(int(image->workImage->height), 600);
            }
        } else {
            // Kept, the large photo still sets the scale, as it is first.
            ASSERT_EQ(imagePaths(w), paths);
            EXPECT_LT(w->project->options.workScale, 1.0);
        }
    }
    globalConfig.mpsr = megapixels;
    kvl::resetPanoInterface();
}

TEST_F(ProjectWindows, PropertiesShowThePhotoBeforeBlendingAndThePanoramaAfter)
{
    startUp();
    MDIChildWin* w = active();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(main->importImageFiles(rowPaths()));
    ModalRecorder recorder;
    // No photo selected: nothing to show yet.
    w->project->editor->selectedIndex = -1;
    main->findChild<QAction*>("actionImageProperties")->trigger();
    w->project->editor->selectedIndex = 2;
    main->findChild<QAction*>("actionImageProperties")->trigger();
    main->findChild<QAction*>("actionPanoProps")->trigger(); // below stage 9: nothing
    w->project->state.stage = 9;
    main->findChild<QAction*>("actionImageProperties")->trigger();
    main->findChild<QAction*>("actionPanoProps")->trigger();
    EXPECT_EQ(recorder.classes, QStringList({"PicInfoDialog", "PanoInfoDialog", "PanoInfoDialog"}));
    EXPECT_TRUE(recorder.texts.isEmpty());
}

TEST_F(ProjectWindows, TheCommandLineOpensImagesAndProjectsInWindows)
{
    // Images named on the command line go into the window of start-up.
    int exitCode = -1;
    const std::vector<std::wstring> row = rowPaths();
    QStringList words{QStringLiteral("Zentrel")};
    for (size_t i = 0; i < 3; ++i) words << QString::fromStdWString(row[i]);
    EXPECT_FALSE(processCommandLine(*main, words, exitCode));
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(windows().size(), 1u);
    MDIChildWin* first = active();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->project->document->images.size(), 3u);
    EXPECT_EQ(first->project->state.stage, 1);
    EXPECT_EQ(first->project->editor->editMode, kvl::kEditSelect);

    // A project file opens in a window of its own, named after the file.
    const std::wstring file = fromQString(folders.dir.path() + QStringLiteral("/drei.dud"));
    ASSERT_TRUE(main->saveProjectTo(first, file));
    ModalRecorder recorder;
    EXPECT_FALSE(processCommandLine(*main, {QStringLiteral("Zentrel"), QString::fromStdWString(file)}, exitCode));
    EXPECT_EQ(exitCode, 0);
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->project->document->name, file);
    EXPECT_EQ(active()->project->document->images.size(), 3u);
    EXPECT_TRUE(recorder.texts.isEmpty()) << recorder.texts.join(QLatin1Char('|')).toStdString();

    // A file that is no project says so and exits non-zero.
    const QString junk = folders.dir.path() + QStringLiteral("/kaputt.dud");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PAPF", 4);
    f.close();
    processCommandLine(*main, {QStringLiteral("Zentrel"), junk}, exitCode);
    EXPECT_NE(exitCode, 0);
}

TEST_F(ProjectWindows, TheCommandLineFindsRelativeImagesInTheInitialFolderAndMakesADocument)
{
    // Names relative to "-i"'s folder; the current folder is the same after.
    const QString current = QDir::currentPath();
    int exitCode = -1;
    EXPECT_FALSE(processCommandLine(*main,
                                    {QStringLiteral("Zentrel"), QStringLiteral("-md"), QStringLiteral("-i"), kRow,
                                     QStringLiteral("img01.jpg"), QStringLiteral("img02.jpg")},
                                    exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QDir::currentPath(), current);
    MDIChildWin* w = active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->project->document->type, kvl::panoDocument);
    ASSERT_EQ(w->project->document->images.size(), 2u);
    EXPECT_EQ(QFileInfo(QString::fromStdWString(imagePaths(w)[0])).canonicalFilePath(),
              QFileInfo(kRow + QStringLiteral("img01.jpg")).canonicalFilePath());
}

TEST_F(ProjectWindows, FailedLoadsSayWhyAndLeaveAnUnmodifiedWindow)
{
    const QString dir = folders.dir.path();
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return fromQString(f.fileName());
    };
    QByteArray newer("PAPF", 4);
    newer.append(char(47)).append(QByteArray(11, '\0'));
    QByteArray damaged("PAPF", 4);
    damaged.append(char(46)).append(QByteArray(11, '\0')).append("kaputt");
    const std::wstring missing = fromQString(dir + QStringLiteral("/fehlt.dud"));
    struct Row {
        std::wstring path;
        QString message;
    } rows[] = {
        {write(QStringLiteral("neu.dud"), newer), QStringLiteral("Kein gültiges Panorama-Projekt!")},
        {missing, QStringLiteral("Datei %1 nicht gefunden!").arg(QString::fromStdWString(missing))},
        {write(QStringLiteral("kaputt.dud"), damaged), QStringLiteral("Fehlerhaftes Panorama-Projekt!")},
    };
    for (const Row& r : rows) {
        ModalRecorder recorder;
        main->loadProject(r.path, false);
        QCoreApplication::processEvents();
        // One box, titled, that names the file and says why.
        ASSERT_EQ(recorder.texts.size(), 1);
        EXPECT_TRUE(recorder.texts[0].endsWith(r.message)) << recorder.texts[0].toStdString();
        EXPECT_TRUE(recorder.texts[0].contains(QString::fromStdWString(r.path))) << recorder.texts[0].toStdString();
        EXPECT_EQ(recorder.titles, QStringList{QStringLiteral("Fehler")});
        // The box stands alone: the load's progress window is closed and
        // the window left behind already carries its new project's name.
        EXPECT_FALSE(recorder.progressBehind);
        EXPECT_FALSE(recorder.untitledBehind);
        // Each load replaces the empty window the failed one before left.
        ASSERT_EQ(windows().size(), 1u);
        EXPECT_FALSE(windows().back()->project->state.modified);
        EXPECT_TRUE(windows().back()->project->document->images.empty());
        // The window left for a new project carries a new project's name,
        // in its title and for the next save.
        const QString expected = QStringLiteral("Neues Panorama %1").arg(main->documentCount());
        EXPECT_EQ(QString::fromStdWString(windows().back()->project->document->name), expected);
        EXPECT_EQ(windows().back()->windowTitle(), expected);
        EXPECT_FALSE(windows().back()->project->state.flagB);
    }
}

// The import's questions about a photo of another size, the notice of the
// gap it leaves and the failed-open box speak the user's language: in
// English and French no German is left in them. Pictures of each go to
// ZENTREL_SCREENSHOT_DIR, to be looked at.
TEST_F(ProjectWindows, ImportAndOpenMessagesInEveryLanguage)
{
    const QString folder = folders.dir.path() + QStringLiteral("/photos/");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"img01.jpg", "img02.jpg"})
        ASSERT_TRUE(QFile::copy(kRow + QLatin1String(name), folder + QLatin1String(name)));
    ASSERT_TRUE(QImage(kRow + QStringLiteral("img03.jpg")).scaled(560, 420).save(folder + QStringLiteral("img01b.jpg"), "JPEG", 92));
    QByteArray damaged("PAPF", 4);
    damaged.append(char(46)).append(QByteArray(11, '\0')).append("kaputt");
    QFile broken(folder + QStringLiteral("kaputt.dud"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(damaged);
    broken.close();
    const QString shots = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    // Words that only the German texts of these boxes hold.
    const QStringList german{QStringLiteral("Bilder"), QStringLiteral("Lücke"), QStringLiteral("Fehler"),
                             QStringLiteral("Panorama-Projekt")};
    for (const QString language : {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")}) {
        SCOPED_TRACE(language.toStdString());
        TearDown();
        QTranslator words;
        ASSERT_TRUE(testsupport::installLanguage(words, language));
        SetUp();
        zentrel::installHostTable(zentrel::programHooks());
        startUp();
        QStringList seen;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            seen << box->windowTitle() + QLatin1Char('\n') + box->text();
            if (!shots.isEmpty())
                EXPECT_TRUE(box->grab().save(shots + QStringLiteral("/messages-%1-%2.png").arg(language).arg(seen.size())));
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QMetaObject::invokeMethod(yes ? yes : box->buttons().value(0), "click", Qt::QueuedConnection);
        });
        answer.start(10);
        main->importImageFiles({fromQString(folder + QStringLiteral("img01.jpg")),
                                fromQString(folder + QStringLiteral("img01b.jpg")),
                                fromQString(folder + QStringLiteral("img02.jpg"))});
        main->loadProject(fromQString(broken.fileName()), false);
        QCoreApplication::processEvents();
        answer.stop();
        ASSERT_EQ(seen.size(), 3) << seen.join(QStringLiteral(" | ")).toStdString();
        for (const QString& text : seen)
            for (const QString& word : german)
                EXPECT_EQ(text.contains(word), language == QLatin1String("de") && text.contains(word))
                    << text.toStdString();
        EXPECT_TRUE(seen[1].contains(QStringLiteral("img01.jpg")) && seen[1].contains(QStringLiteral("img02.jpg")))
            << "the gap is placed between its neighbours";
        EXPECT_TRUE(seen[2].contains(broken.fileName())) << "the box names the file";
    }
}

TEST_F(ProjectWindows, AFileRequestIsLoadedThroughTheMainWindowsOwnEvent)
{
    const std::wstring missing = fromQString(folders.dir.path() + QStringLiteral("/vom-system.dud"));
    ModalRecorder recorder;
    QCoreApplication::postEvent(main.get(), new OpenProjectEvent(missing));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->startupPending);
    EXPECT_EQ(recorder.texts,
              QStringList{QStringLiteral("Datei %1 nicht gefunden!").arg(QString::fromStdWString(missing))});
}

TEST_F(ProjectWindows, AFailedWriteIsReportedAndTheProjectKeepsItsName)
{
    startUp();
    MDIChildWin* w = active();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(main->importImageFiles({fromQString(kRow + QStringLiteral("img01.jpg"))}));
    const std::wstring name = w->project->document->name;
    ModalRecorder recorder;
    EXPECT_FALSE(main->saveProjectTo(w, L"/kein/ordner/da/x.dud"));
    QCoreApplication::processEvents();
    // Why and where: a folder that is not there is no full disk.
    EXPECT_EQ(recorder.texts, QStringList{QString::fromUtf8("Fehler beim Speichern! Das Projekt wurde nicht gespeichert.\n\n"
                                                            "Der Ordner existiert nicht.\nDatei: /kein/ordner/da/x.dud")});
    EXPECT_EQ(w->project->document->name, name);
    EXPECT_FALSE(w->project->state.flagB);
}

// A picture of the imported row for a person to look at, written to
// ZENTREL_SCREENSHOT_DIR when set (run under Xvfb for the real look).
TEST_F(ProjectWindows, PictureOfTheImportedRow)
{
    main->resize(1600, 1000);
    startUp();
    ASSERT_TRUE(main->importImageFiles(rowPaths()));
    QTest::qWait(300);
    QTemporaryDir fallback;
    QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = fallback.path();
    const QPixmap picture = main->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/moon360-imported.png")));
}

} // namespace
