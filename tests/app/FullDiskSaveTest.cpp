// Saving onto a full disk through the main window's commands: the project
// (Save) and the rendered panorama as an image (Save as image) on a small
// file system that runs full halfway through the write. The error box comes
// up with the program's text, the previous file keeps every byte and no
// temporary file is left beside it; once there is room again the same save
// goes through.
//
// The small file system is a tmpfs of the test's own, mounted in a private
// mount namespace that the process enters before any thread starts (a
// process with threads may no longer enter a new user namespace). Where no
// namespace can be had (a container without the right to mount), a file-size
// limit stands in for the full disk: writes past it fail the same way.
#include "AppFixture.h"
#include "ModalAnswers.h"
#include "support/Language.h"

#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ISaveDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/ProgressDialog.h"
#include "docview/MDIChildWin.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kvl::globalConfig;
using kvl::singlerow::PanoramaSingleRow;

namespace {

const QString kRow = QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/"));
const QString kDiskFull = QString::fromUtf8("Fehler beim Speichern! Datenträger voll oder schreibgeschützt!");
const QString kImageNotSaved = QString::fromUtf8("Fehler beim Speichern! Bild wurde nicht gespeichert.");
const QString kProjectNotSaved = QString::fromUtf8("Fehler beim Speichern! Das Projekt wurde nicht gespeichert.");

// The tmpfs is small: a few panoramas of three photos at half size.
constexpr const char* kTmpfsOptions = "size=8m,mode=0755";

bool writeText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

struct SmallDisk {
    std::string path; // the mounted tmpfs, with "/"; empty when none
    std::string why;  // why there is none
};

void unmountSmallDisk();

// Mounts the tmpfs on folder in a mount namespace of the calling process's
// own; false, with why, when a step fails.
bool enterSmallDisk(const std::string& folder, std::string& why)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    auto fail = [&](const char* step) {
        why = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount here, a user namespace of our own has it.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return fail("no mount namespace (unshare)");
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return fail("no identity in the user namespace");
    }
    // Nothing mounted here may reach the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("private mounts");
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kTmpfsOptions) != 0) return fail("tmpfs");
    return true;
}

SmallDisk makeSmallDisk()
{
    // To try the stand-in where a tmpfs could be had.
    if (std::getenv("ZENTREL_TEST_WITHOUT_TMPFS")) return {{}, "ZENTREL_TEST_WITHOUT_TMPFS is set"};
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/zentrel-disk-XXXXXX";
    if (!mkdtemp(&folder[0])) return {{}, std::string("no folder for the mount: ") + std::strerror(errno)};
    // Tried in a child first: a process left halfway into a new user
    // namespace could no longer write its own files.
    int pipeFds[2];
    std::string why = "the trial could not be started";
    bool works = false;
    if (pipe(pipeFds) == 0) {
        const pid_t child = fork();
        if (child == 0) {
            std::string reason;
            const bool ok = enterSmallDisk(folder, reason);
            if (!ok && ::write(pipeFds[1], reason.data(), reason.size()) < 0) reason.clear();
            _exit(ok ? 0 : 1);
        }
        ::close(pipeFds[1]);
        char text[256] = {};
        const ssize_t n = child > 0 ? ::read(pipeFds[0], text, sizeof text - 1) : -1;
        ::close(pipeFds[0]);
        int status = 0;
        works = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (n > 0) why.assign(text, size_t(n));
    }
    if (!works || !enterSmallDisk(folder, why)) {
        rmdir(folder.c_str());
        return {{}, why};
    }
    std::atexit(unmountSmallDisk);
    return {folder + "/", {}};
}

// Never destroyed: the unmount at exit still needs the path.
const SmallDisk& smallDisk()
{
    static const SmallDisk* disk = new SmallDisk(makeSmallDisk());
    return *disk;
}

void unmountSmallDisk()
{
    const std::string& path = smallDisk().path;
    if (path.empty()) return;
    umount2(path.c_str(), MNT_DETACH);
    rmdir(path.c_str());
}

// Made while the process still has one thread.
const bool smallDiskMadeEarly = !smallDisk().path.empty();

// A disk that can be made full: the small tmpfs, filled with a filler file
// until only `room` bytes are left; or, without it, an ordinary folder and
// a file-size limit of `room` bytes on every file this process writes.
class FullDisk {
public:
    FullDisk()
    {
        if (!smallDisk().path.empty()) {
            folder = QString::fromStdString(smallDisk().path);
        } else {
            ok = spare.isValid();
            folder = spare.path() + QLatin1Char('/');
            std::cout << "[ note ] no tmpfs here (" << smallDisk().why
                      << "); a file-size limit stands in for the full disk\n";
        }
        ::testing::Test::RecordProperty("disk", smallDisk().path.empty() ? "file-size limit" : "tmpfs");
        // The tmpfs outlives a test: each one starts on an empty disk.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) QFile::remove(folder + name);
    }
    ~FullDisk() { makeRoom(); }
    bool tmpfs() const { return !smallDisk().path.empty(); }
    // Leaves at most room bytes for anything written next.
    void fill(size_t room)
    {
        if (!tmpfs()) {
            getrlimit(RLIMIT_FSIZE, &oldLimit);
            previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = oldLimit;
            small.rlim_cur = room;
            limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
            ASSERT_TRUE(limited);
            return;
        }
        const std::string filler = (folder + QStringLiteral("filler")).toStdString();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(4096, 'x');
        for (;;) {
            struct statvfs fs {};
            ASSERT_EQ(statvfs(filler.c_str(), &fs), 0);
            const uint64_t free = uint64_t(fs.f_bavail) * fs.f_bsize;
            if (free <= room) break;
            const size_t n = size_t(std::min<uint64_t>(block.size(), free - room));
            if (::write(fd, block.data(), n) <= 0) break;
        }
        ::close(fd);
        filled = true;
    }
    void makeRoom()
    {
        if (limited) {
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, previousHandler);
            limited = false;
        }
        if (filled) QFile::remove(folder + QStringLiteral("filler"));
        filled = false;
    }
    // The tmpfs mounted read-only, or writable again; false without a tmpfs.
    bool readOnly(bool on)
    {
        if (!tmpfs()) return false;
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
        return mount("tmpfs", smallDisk().path.c_str(), "tmpfs", flags, kTmpfsOptions) == 0;
    }
    // What the box says a full disk is: the tmpfs runs out of room, the
    // stand-in refuses a file past its limit.
    QString fullReason() const
    {
        return tmpfs() ? QString::fromUtf8("Der Datenträger ist voll.")
                       : QStringLiteral("Systemmeldung: ") + QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    // The files on the disk apart from the filler.
    QStringList files() const
    {
        QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        list.removeAll(QStringLiteral("filler"));
        return list;
    }

    QString folder;
    bool ok = true;

private:
    QTemporaryDir spare;
    bool filled = false;
    bool limited = false;
    rlimit oldLimit{};
    void (*previousHandler)(int) = SIG_DFL;
};

// The texts are compared in the program's own German; a run in another
// language is for the pictures.
bool germanRun()
{
    const QString language = testsupport::screenshotLanguage();
    return language.isEmpty() || language == QLatin1String("de");
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the program's modal windows (see ModalAnswers): a message box
// itself, by Yes or OK, keeping its caption, text and look; every other
// window through `act`.
class Answers : public apptest::ModalAnswers {
public:
    explicit Answers(std::function<void(QWidget*)> act)
        : ModalAnswers([this, act](QWidget* w) {
              if (auto* box = qobject_cast<QMessageBox*>(w)) answer(box);
              else act(w);
          })
    {
    }
    QStringList boxes;
    QList<bool> critical;
    QList<QPixmap> pictures;

private:
    void answer(QMessageBox* box)
    {
        boxes << box->windowTitle() + QStringLiteral(" / ") + box->text();
        critical << (box->icon() == QMessageBox::Critical);
        // Kept in memory: while the disk is full nothing more can be written.
        pictures << box->grab();
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button) button = box->button(QMessageBox::Ok);
        if (button)
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        else
            box->close();
    }
};

class FullDiskSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disk.ok);
        ASSERT_TRUE(testsupport::installLanguage(words, testsupport::screenshotLanguage()));
        savedFreeSpace = apptest::buildMainWindow(main);
        kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
        window = apptest::startMainWindow(*main);
        ASSERT_NE(window, nullptr);
        globalConfig.formatsMessage = 0;
        globalConfig.saveImgDir = kvl::fromQString(disk.folder);
        std::vector<std::wstring> paths;
        for (int i = 1; i <= 3; ++i)
            paths.push_back(kvl::fromQString(kRow + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(main->importImageFiles(paths));
        row = dynamic_cast<PanoramaSingleRow*>(window->project->document);
        ASSERT_NE(row, nullptr);
    }
    void TearDown() override
    {
        disk.makeRoom();
        apptest::closeMainWindow(main, savedFreeSpace);
        kvl::ExeDir.clear();
        for (int i = 0; i < shots.size(); ++i) screenshot(shots[i].second, shots[i].first);
    }
    void stitchAndRender()
    {
        window->project->options.renderScale = 0.5;
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_TRUE(row->calcCrop(false));
        ASSERT_TRUE(row->render());
        ASSERT_TRUE(row->result && row->result->hasMemory());
        main->UpdateControls();
    }
    QAction* action(const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    // What the save dialog shows: its path and the first word of its type.
    static QString dialogEntries(QWidget* form)
    {
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("filenameEdit"));
        auto* types = form->findChild<QComboBox*>(QStringLiteral("typeBox"));
        if (!edit || !types) return QStringLiteral("not the save dialog: ") + form->metaObject()->className();
        return edit->text() + QStringLiteral(" | ") + types->currentText().section(QLatin1Char(' '), 0, 0);
    }
    void screenshot(const QPixmap& picture, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        const QString language = testsupport::screenshotLanguage();
        if (!folder.isEmpty())
            EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + (language.isEmpty() ? QStringLiteral("de") : language) +
                                     QLatin1Char('-') + name));
    }
    // The save dialog's choice: JPEG, the path, then Save.
    static void saveAsJpeg(QWidget* form, const QString& path)
    {
        auto* types = form->findChild<QComboBox*>(QStringLiteral("typeBox"));
        ASSERT_NE(types, nullptr);
        const int index = types->findText(QStringLiteral("JPEG"), Qt::MatchContains);
        ASSERT_GE(index, 0);
        types->setCurrentIndex(index);
        SaveDialog->currentPath = path;
        for (auto* buttons : form->findChildren<QDialogButtonBox*>())
            if (QPushButton* b = buttons->button(QDialogButtonBox::Save)) {
                QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                return;
            }
        ADD_FAILURE() << "no Save button";
    }

    FullDisk disk;
    QTranslator words;
    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
    MDIChildWin* window = nullptr;
    PanoramaSingleRow* row = nullptr;
    apptest::FreeSpaceQuery savedFreeSpace = nullptr;
    QList<QPair<QString, QPixmap>> shots;
};

TEST_F(FullDiskSave, SavingTheProjectOntoAFullDiskKeepsThePreviousFile)
{
    const QString file = disk.folder + QStringLiteral("mond.dud");
    {
        Answers first([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        action("actionSaveProjectAs")->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(first.boxes.isEmpty()) << first.boxes.join(QLatin1Char('|')).toStdString();
    }
    ASSERT_EQ(QString::fromStdWString(row->name), file);
    const QByteArray previous = contentOf(file);
    ASSERT_GT(previous.size(), 0);
    // A change that makes the project's file different.
    stitchAndRender();
    ASSERT_TRUE(window->project->state.modified);

    disk.fill(size_t(previous.size() / 2));
    Answers answers([](QWidget* w) {
        ADD_FAILURE() << "unexpected window " << w->metaObject()->className();
        w->close();
    });
    action("actionSaveProject")->trigger();
    answers.stop();
    disk.makeRoom();
    QCoreApplication::processEvents();

    if (germanRun()) EXPECT_EQ(answers.boxes, QStringList{QStringLiteral("Fehler! / ") + kProjectNotSaved + QStringLiteral("\n\n") +
                                         disk.fullReason() + QStringLiteral("\nDatei: ") + file});
    EXPECT_EQ(answers.critical, QList<bool>{true});
    EXPECT_EQ(contentOf(file), previous) << "the previous file keeps every byte";
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("mond.dud")}) << "no temporary is left";
    EXPECT_TRUE(window->project->state.modified) << "the project is not taken for saved";
    EXPECT_EQ(QString::fromStdWString(row->name), file);
    for (const QPixmap& p : answers.pictures) shots << qMakePair(QStringLiteral("full-disk-project.png"), p);

    // With room again the same command saves.
    Answers again([](QWidget* w) { w->close(); });
    action("actionSaveProject")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.boxes.isEmpty()) << again.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(contentOf(file), previous);
    EXPECT_FALSE(window->project->state.modified);
}

TEST_F(FullDiskSave, SavingThePanoramaAsAnImageOntoAFullDiskKeepsThePreviousFile)
{
    stitchAndRender();
    const QString file = disk.folder + QStringLiteral("mond.jpg");
    {
        Answers first([&](QWidget* w) { saveAsJpeg(w, file); });
        action("actionSaveAsImage")->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(first.boxes.isEmpty()) << first.boxes.join(QLatin1Char('|')).toStdString();
    }
    const QByteArray previous = contentOf(file);
    ASSERT_GT(previous.size(), 0);
    // The next save is a different picture: a smaller one.
    window->project->options.renderScale = 0.4;
    ASSERT_TRUE(row->render());

    disk.fill(size_t(previous.size() / 2));
    // The first dialog saves; the one that comes back after the failure is
    // looked at and closed.
    QStringList comeBack;
    Answers answers([&](QWidget* w) {
        if (comeBack.isEmpty() && answers.boxes.isEmpty()) {
            comeBack << QString();
            saveAsJpeg(w, file);
            return;
        }
        comeBack << dialogEntries(w);
        shots << qMakePair(QStringLiteral("full-disk-image-again.png"), w->grab());
        w->close();
    });
    action("actionSaveAsImage")->trigger();
    answers.stop();
    disk.makeRoom();
    QCoreApplication::processEvents();

    const QString replace = QStringLiteral("Hinweis / ") + file +
                            QString::fromUtf8(" besteht bereits.\nMöchten Sie sie ersetzen?");
    // The failure is told once, with why and where.
    if (germanRun()) EXPECT_EQ(answers.boxes, (QStringList{replace, QStringLiteral("Fehler / ") + kImageNotSaved + QStringLiteral("\n\n") +
                                                       disk.fullReason() + QStringLiteral("\nDatei: ") + file}));
    EXPECT_EQ(comeBack, (QStringList{QString(), file + QStringLiteral(" | JPEG")}))
        << "the dialog comes back once, with the name and type the user gave";
    EXPECT_EQ(answers.critical, (QList<bool>{false, true}));
    EXPECT_EQ(contentOf(file), previous) << "the previous file keeps every byte";
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("mond.jpg")}) << "no temporary is left";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QStringList names = {QStringLiteral("full-disk-image-replace.png"), QStringLiteral("full-disk-image-1.png")};
    for (int i = 0; i < answers.pictures.size() && i < names.size(); ++i)
        shots << qMakePair(names[i], answers.pictures[i]);

    // With room again the same save goes through.
    Answers again([&](QWidget* w) { saveAsJpeg(w, file); });
    action("actionSaveAsImage")->trigger();
    QCoreApplication::processEvents();
    if (germanRun()) EXPECT_EQ(again.boxes, QStringList{replace});
    EXPECT_NE(contentOf(file), previous);
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("mond.jpg")});
}

// The layer exports onto a full disk: each says in one box why and which of
// its files were not written, keeps the earlier files byte for byte with no
// temporary left beside them, and brings its dialog back with the name and
// type the user gave; Cancel there ends it.
TEST_F(FullDiskSave, LayerExportsOntoAFullDiskKeepTheEarlierFilesAndBringTheDialogBack)
{
    stitchAndRender();
    // Small layers: three of them and the merged panorama fit the disk.
    window->project->options.renderScale = 0.25;
    ASSERT_TRUE(row->render());
    globalConfig.saveLayerDir = kvl::fromQString(disk.folder);
    struct Case {
        const char* command;
        const char* file;
        QStringList written;
        QString header;
        const char* shot;
    };
    const Case cases[] = {
        {"action_exportPSDLayers", "mond.psd", {"mond.psd"}, kImageNotSaved, "full-disk-layers-psd.png"},
        {"actionExportMultipageTIFF", "mond.tif", {"mond.tif"}, kImageNotSaved, "full-disk-layers-multipage.png"},
        {"actionExportTIFFSeries", "mond.tif", {"mond01.tif", "mond02.tif", "mond03.tif"},
         QString::fromUtf8("Fehler beim Speichern! 3 von 3 Bildern wurden nicht gespeichert."),
         "full-disk-layers-series.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        for (const QString& name : disk.files()) QFile::remove(disk.folder + name);
        const QString file = disk.folder + QLatin1String(c.file);
        auto chooseFile = [&](QWidget* form) {
            SaveLayerDialog->currentPath = file;
            for (auto* buttons : form->findChildren<QDialogButtonBox*>())
                if (QPushButton* b = buttons->button(QDialogButtonBox::Save)) {
                    QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
                    return;
                }
            ADD_FAILURE() << "no Save button";
        };
        {
            Answers first(chooseFile);
            action(c.command)->trigger();
            first.stop();
            ASSERT_TRUE(first.boxes.isEmpty()) << first.boxes.join(QLatin1Char('|')).toStdString();
        }
        ASSERT_EQ(disk.files(), c.written);
        QList<QByteArray> previous;
        int smallest = INT_MAX;
        for (const QString& name : c.written) {
            previous << contentOf(disk.folder + name);
            smallest = std::min(smallest, int(previous.back().size()));
        }
        ASSERT_GT(smallest, 0);

        disk.fill(size_t(smallest / 2));
        QStringList shown;
        Answers answers([&](QWidget* w) {
            shown << dialogEntries(w);
            if (shown.size() == 1) {
                chooseFile(w);
                return;
            }
            if (c.written.size() == 1) shots << qMakePair(QStringLiteral("full-disk-layers-again.png"), w->grab());
            w->close();
        });
        action(c.command)->trigger();
        answers.stop();
        disk.makeRoom();
        QCoreApplication::processEvents();

        QString box = QStringLiteral("Fehler / ") + c.header + QStringLiteral("\n\n") + disk.fullReason();
        for (const QString& name : c.written) box += QStringLiteral("\nDatei: ") + disk.folder + name;
        // The series names no existing file, the single files are asked
        // about first.
        QStringList boxes{box};
        if (c.written.size() == 1)
            boxes.prepend(QStringLiteral("Hinweis / ") + file +
                          QString::fromUtf8(" besteht bereits.\nMöchten Sie sie ersetzen?"));
        if (germanRun()) EXPECT_EQ(answers.boxes, boxes);
        EXPECT_EQ(answers.critical.size(), boxes.size());
        if (!answers.critical.isEmpty()) EXPECT_TRUE(answers.critical.back());
        ASSERT_EQ(shown.size(), 2) << "the dialog comes back once";
        EXPECT_EQ(shown[1], file + QStringLiteral(" | ") + shown[0].section(QStringLiteral(" | "), 1))
            << "with the name and type the user gave";
        for (int k = 0; k < c.written.size(); ++k)
            EXPECT_EQ(contentOf(disk.folder + c.written[k]), previous[k]) << c.written[k].toStdString() << " keeps every byte";
        EXPECT_EQ(disk.files(), c.written) << "no temporary is left";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(!Progress::dialog() || !Progress::dialog()->isVisible()) << "a progress dialog stayed open";
        if (!answers.pictures.isEmpty()) shots << qMakePair(QLatin1String(c.shot), answers.pictures.back());
    }
}

// A disk mounted read-only: the image save and the project save say so and
// name the file; each brings its dialog back with what the user entered,
// and a second try elsewhere saves.
TEST_F(FullDiskSave, SavingOntoAReadOnlyDiskSaysSoAndBringsTheDialogBack)
{
    if (!disk.tmpfs()) GTEST_SKIP() << "no disk of our own to mount read-only";
    stitchAndRender();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString file = disk.folder + QStringLiteral("mond.jpg");
    const QString project = disk.folder + QStringLiteral("mond.dud");
    const QString readOnly = QString::fromUtf8("Der Datenträger ist schreibgeschützt.\nDatei: ");
    ASSERT_TRUE(disk.readOnly(true));

    QStringList shown;
    Answers image([&](QWidget* w) {
        shown << dialogEntries(w);
        if (shown.size() == 1) {
            saveAsJpeg(w, file);
        } else {
            shots << qMakePair(QStringLiteral("read-only-image-again.png"), w->grab());
            saveAsJpeg(w, elsewhere.filePath(QStringLiteral("mond.jpg")));
        }
    });
    action("actionSaveAsImage")->trigger();
    image.stop();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], file + QStringLiteral(" | JPEG"));
    if (germanRun()) EXPECT_EQ(image.boxes, QStringList{QStringLiteral("Fehler / ") + kImageNotSaved + QStringLiteral("\n\n") +
                                       readOnly + file});
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("mond.jpg"))));
    for (const QPixmap& p : image.pictures) shots << qMakePair(QStringLiteral("read-only-image.png"), p);

    QStringList chosen;
    Answers projectSave([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        chosen << dialog->selectedFiles().value(0);
        dialog->selectFile(chosen.size() == 1 ? project : elsewhere.filePath(QStringLiteral("mond.dud")));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        // The same dialog comes back: it is to be answered again.
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->setProperty("answered", false); }, Qt::QueuedConnection);
    });
    action("actionSaveProjectAs")->trigger();
    projectSave.stop();
    ASSERT_TRUE(disk.readOnly(false));
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[1], project) << "the dialog comes back on the name the user chose";
    if (germanRun()) EXPECT_EQ(projectSave.boxes, QStringList{QStringLiteral("Fehler! / ") + kProjectNotSaved + QStringLiteral("\n\n") +
                                             readOnly + project});
    EXPECT_EQ(QString::fromStdWString(row->name), elsewhere.filePath(QStringLiteral("mond.dud")));
    EXPECT_TRUE(disk.files().isEmpty());
    for (const QPixmap& p : projectSave.pictures) shots << qMakePair(QStringLiteral("read-only-project.png"), p);
}

} // namespace
