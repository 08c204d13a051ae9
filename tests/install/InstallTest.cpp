// cmake --install into a fresh prefix: the program runs from there as it runs
// from the build folder (modules, plug-in, viewer script and translations
// found beside it, libraries through its run path), and a desktop knows it
// as the program of project files.

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <string>

using namespace kvl;

namespace {

// Registration happens while statics are initialized, before main can start the tests. GoogleTest
// takes ownership of the environment and deletes it, so nothing here may free the pointer.
const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// Owns the characters testTempPath hands out. An assignment can move them, so the folder is set
// before the callback is installed and stays unchanged while stitching runs.
std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

// An exitCode of -1 covers a run without a normal end: not started, timed out or crashed. One
// comparison with 0 is therefore enough for a caller.
struct ProcessRun {
    int exitCode = -1;
    QString out, err;
};

// Blocks until the program has ended. QProcess gathers both output channels while it waits, so a
// talkative child can't stall on a full pipe. On a timeout out and err stay empty, although
// something may have been printed.
ProcessRun runProcess(const QString& program, const QStringList& words, const QString& folder,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, words);
    ProcessRun r;
    // The wait fails after three minutes, and also when the program could not be started. After
    // kill() the second wait lets the child end before the QProcess is destroyed.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    // exitCode() means nothing after a crash, so that case is mapped to -1 rather than passed on.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture object for each test, so the shared installation lives in static
// members. The tests only read the prefix and write their own results beside it in the folder,
// which keeps them independent of their order.
class Installed : public ::testing::Test {
protected:
    // One install for all cases of the program.
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir;
        // The blanks bring out places where the path is handled without quoting, as in the Exec
        // line of the desktop entry.
        prefix = QString::fromStdString(folder->file("prefix with blank"));
        const ProcessRun r = runProcess(QStringLiteral(ZENTREL_CMAKE),
                                 {QStringLiteral("--install"), QString::fromUtf8(ZENTREL_BINARY_DIR),
                                  QStringLiteral("--prefix"), prefix},
                                 QString::fromStdString(folder->path()));
        installed = r.exitCode == 0;
        installLog = r.out + r.err;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running against a half-filled prefix, and
    // the installer's output becomes its message.
    void SetUp() override { ASSERT_TRUE(installed) << installLog.toStdString(); }

    static QString at(const QString& relative) { return prefix + QLatin1Char('/') + relative; }
    static QString program() { return at(QStringLiteral("bin/Zentrel")); }

    // A project of three of the moon photos, stitched and rendered, saved in
    // the test folder; its panorama's size.
    static QString renderedProject(int& width, int& height)
    {
        // Works inside the test process with the modules of the build folder, so the installed
        // program later gets a project it had no part in making. An empty return means failure,
        // and width and height are written only once rendering has succeeded.
        const std::string file = folder->file("rendered.dud");
        tempFolder = folder->wpath();
        resetPanoInterface();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        FormatFilterList openList, saveList;
        ImageFormats formats{&openList, &saveList};
        // The ASSERT macros return without a value and can't stand in a function that returns a
        // QString, so a failed setup is recorded here and the function goes on.
        EXPECT_TRUE(formats.setup(Utf8ToWString(ZENTREL_BINARY_PATH("/bin/io/"))).ok());
        // Formats points at a local object, so it has to be cleared before this function returns.
        Formats = &formats;
        // 40 mm on film 36 mm wide gives a rectilinear horizontal view of 2 * atan(18 / 40), about
        // 48.5 degrees.
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        bool saved = false;
        {
            // The inner block destroys the project while Formats and the callbacks are still set;
            // clearing them comes after it.
            PanoramaProject project(1);
            project.options.initConfig();
            auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
            project.document = doc;
            std::vector<std::wstring> paths;
            for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"})
                paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
            // The chain stops at the first step that fails, so cropping never follows a failed
            // stitch and rendering never a failed crop. In that case saved stays false.
            if (doc->loadImages(paths, false, nullptr, 12, true) && doc->Stitch(false, false, nullptr, nullptr, true) &&
                doc->calcCrop(false) && doc->render()) {
                width = doc->result->width;
                height = doc->result->height;
                saved = ProjectFile::saveProject(Utf8ToWString(file), &project) == 1;
            }
        }
        Formats = nullptr;
        resetPanoInterface();
        return saved ? QString::fromStdString(file) : QString();
    }

    // The program's environment: a home of its own, no display, English.
    static QProcessEnvironment programEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(folder->file("home"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QDir().mkpath(home + QStringLiteral("/tmp"));
        // Qt warns on stderr when the runtime folder is open to others, and the batch test expects
        // stderr to be empty.
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        // Nothing may come from the build folder through the loader's paths.
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        return env;
    }

    static testsupport::TempDir* folder;
    static QString prefix;
    static bool installed;
    static QString installLog;
};

testsupport::TempDir* Installed::folder = nullptr;
QString Installed::prefix;
bool Installed::installed = false;
QString Installed::installLog;

// isFile() follows symbolic links, so a name such as libfilters.so.1 passes as a link only if its
// target was installed too.
TEST_F(Installed, EverythingTheProgramLoadsLiesWhereItLooks)
{
    const QString lib = QStringLiteral(ZENTREL_INSTALL_LIBDIR "/");
    for (const QString& name :
         {QStringLiteral("bin/Zentrel"), QStringLiteral("bin/libfilters.so.1"), QStringLiteral("bin/io/basicfmt.ifm"),
          QStringLiteral("bin/io/sensorfmt.ifm"), lib + QStringLiteral("libquillet.so.1"),
          QStringLiteral("bin/zentrel_de.qm"), QStringLiteral("bin/zentrel_en.qm"), QStringLiteral("bin/zentrel_fr.qm"),
          QStringLiteral("bin/ZentrelViewer/zentrelViewer.js"), QStringLiteral("bin/Zentrel Handbuch.pdf"),
          QStringLiteral("bin/Zentrel Manual.pdf"), QStringLiteral("bin/Zentrel Manuel.pdf"),
          QStringLiteral("bin/ZentrelViewer/Documentation.pdf"), QStringLiteral("bin/ZentrelViewer/Dokumentation.pdf"),
          QStringLiteral("bin/ZentrelViewer/Documentation du visualiseur.pdf"),
          QStringLiteral("share/applications/zentrel.desktop"), QStringLiteral("share/mime/packages/zentrel-project.xml"),
          QStringLiteral("share/icons/hicolor/16x16/apps/zentrel.png"),
          QStringLiteral("share/icons/hicolor/32x32/apps/zentrel.png")})
        EXPECT_TRUE(QFileInfo(at(name)).isFile()) << name.toStdString();
    // The installed data files are the built ones (binaries differ in their run path).
    for (const char* name : {"ZentrelViewer/zentrelViewer.js", "zentrel_fr.qm", "zentrel_de.qm", "Zentrel Manual.pdf"})
        EXPECT_EQ(contentOf(at(QStringLiteral("bin/")) + QLatin1String(name)),
                  contentOf(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")) + QLatin1String(name)))
            << name;
    EXPECT_FALSE(QImage(at(QStringLiteral("share/icons/hicolor/32x32/apps/zentrel.png"))).isNull());
    EXPECT_TRUE(QFileInfo(program()).isExecutable());
}

// The installed program and libraries find each other relative to the
// prefix, never through the build folder.
TEST_F(Installed, RunPathsLeadIntoThePrefixOnly)
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    ASSERT_FALSE(readelf.isEmpty()) << "readelf (binutils) is part of the build tools";
    QStringList binaries = {program()};
    for (const QFileInfo& lib : QDir(at(QStringLiteral(ZENTREL_INSTALL_LIBDIR))).entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
        binaries << lib.absoluteFilePath();
    for (const QString& binary : binaries) {
        const ProcessRun r = runProcess(readelf, {QStringLiteral("-d"), binary}, QString::fromStdString(folder->path()));
        ASSERT_EQ(r.exitCode, 0) << binary.toStdString();
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(ZENTREL_BINARY_DIR))) << binary.toStdString() << "\n" << r.out.toStdString();
        // The opening bracket makes this the first entry of the run path; more may follow, as no
        // closing bracket is asked for. The loader replaces $ORIGIN with the folder of the binary,
        // so the entry leads from bin back into the prefix wherever that lies.
        if (binary == program())
            EXPECT_TRUE(r.out.contains(QStringLiteral("[$ORIGIN/../" ZENTREL_INSTALL_LIBDIR)))
                << r.out.toStdString();
    }
}

TEST_F(Installed, TheBatchLineOfTheInstalledProgramWritesThePanorama)
{
    int width = 0, height = 0;
    const QString project = renderedProject(width, height);
    ASSERT_FALSE(project.isEmpty());
    const QString out = QString::fromStdString(folder->file("out"));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/web")));
    const ProcessRun r = runProcess(program(), {"-oi", "web/pano.html", "-o", "pano.jpg", project, "-x"}, out, programEnvironment());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A warning from Qt or the loader would fail this too, hence the prepared environment.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QImage jpeg(out + QStringLiteral("/pano.jpg"));
    EXPECT_EQ(jpeg.width(), width);
    EXPECT_EQ(jpeg.height(), height);
    EXPECT_TRUE(contentOf(out + QStringLiteral("/web/pano.html")).contains("zentrelViewer.js"));
    // The export copies the viewer script from the installed program's folder.
    EXPECT_EQ(contentOf(out + QStringLiteral("/web/zentrelViewer.js")),
              contentOf(at(QStringLiteral("bin/ZentrelViewer/zentrelViewer.js"))));
    // A project file starts with the magic the file type names.
    EXPECT_TRUE(contentOf(project).startsWith("PAPF"));
}

TEST_F(Installed, TheDesktopOpensProjectFilesWithTheInstalledProgram)
{
    const QString entry = at(QStringLiteral("share/applications/zentrel.desktop"));
    // The check below compares whole lines, so a stray blank or carriage return at the end is a
    // mismatch. The path must stand in quotes because the prefix has blanks, with %f outside them;
    // arg() fills %1 and leaves %f alone.
    const QStringList lines = QString::fromUtf8(contentOf(entry)).split(QLatin1Char('\n'));
    // The file manager puts the project's path in place of %f: the program's
    // one argument, which opens it.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1\" %f").arg(QFileInfo(program()).absoluteFilePath())))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-zentrel-project;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=zentrel")));
    // The type name must match the MimeType line of the desktop entry, or the desktop can't
    // connect the two. The PAPF rule recognises a project by content, the *.dud rule by name.
    const QByteArray type = contentOf(at(QStringLiteral("share/mime/packages/zentrel-project.xml")));
    EXPECT_TRUE(type.contains("<mime-type type=\"application/x-zentrel-project\">"));
    EXPECT_TRUE(type.contains("<glob pattern=\"*.dud\"/>"));
    EXPECT_TRUE(type.contains("<match type=\"string\" offset=\"0\" value=\"PAPF\"/>"));
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Skipping ends the test, so this stands after the checks that need no extra tool.
    if (validate.isEmpty()) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils, scripts/deps.sh) is not installed";
    const ProcessRun r = runProcess(validate, {entry}, QString::fromStdString(folder->path()));
    EXPECT_EQ(r.exitCode, 0) << (r.out + r.err).toStdString();
    // The validator can print hints and warnings and still exit with 0, so its output has to be
    // empty as well.
    EXPECT_TRUE((r.out + r.err).trimmed().isEmpty()) << (r.out + r.err).toStdString();
}

} // namespace
