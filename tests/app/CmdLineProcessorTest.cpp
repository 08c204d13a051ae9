// The command line: the word scan as a table of cases, the usage text, and
// batch runs of the built program on a project stitched and rendered from
// sample photos: outputs written whole, failures with their exit code and one
// line on standard error, and nothing half-written left behind.
#include "app/CmdLineProcessor.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "imageio/LocationInformation.h"
#include "project/PanoramaProject.h"
#include "project/ProjectFile.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using namespace kvl;

namespace {

// The program the build made, beside the test programs.
QString builtProgram() { return QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/Zentrel")); }

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// --- the word scan ---

struct ScanCase {
    const char* what;
    QStringList words;  // without the program's path
    CommandLine::Mode mode;
    QString project, jpeg, web, folder;
    int documentMode;
    QStringList images;
    bool quit;
};

const QMap<QString, QByteArray> parameterFiles = {
    {QStringLiteral("params.txt"), QByteArray("-md \"My Photos/a.jpg\" b.jpg\n")},
    {QStringLiteral("self.txt"), QByteArray("-P self.txt c.jpg")},
    {QStringLiteral("lines.txt"), QByteArray("x.jpg\ny.jpg\n")},
    {QStringLiteral("empty.txt"), QByteArray()},
};

TEST(CommandLineWords, EachCaseAsksForWhatItSays)
{
    using M = CommandLine::Mode;
    const QString none;
    const ScanCase cases[] = {
        {"-h first", {"-h"}, M::Usage, none, none, none, none, 0, {}, true},
        {"-help first", {"-help", "a.jpg"}, M::Usage, none, none, none, none, 0, {}, true},
        {"-h later is ignored", {"a.jpg", "-h"}, M::Images, none, none, none, none, 0, {"a.jpg"}, false},
        {"batch outputs", {"-x", "-oi", "out.html", "-o", "out.jpg", "pano.dud"}, M::Project, "pano.dud", "out.jpg",
         "out.html", none, 0, {}, true},
        {"-oix counts as -o", {"-oix", "f", "pano.dud"}, M::Project, "pano.dud", "f", none, none, 0, {}, false},
        {"-oi without its file", {"pano.dud", "-oi"}, M::Project, "pano.dud", none, none, none, 0, {}, false},
        {"the last word is the project", {"a.jpg", "pano.dud"}, M::Project, "pano.dud", none, none, none, 0, {},
         false},
        {"a project followed by -x", {"-oi", "out.html", "-o", "out.jpg", "pano.dud", "-x"}, M::Project, "pano.dud",
         "out.jpg", "out.html", none, 0, {}, true},
        {"an option's argument is no project", {"a.jpg", "-o", "x.dud", "-x"}, M::Images, none, none, none, none, 0,
         {"a.jpg"}, true},
        {"the first project wins", {"one.dud", "-x", "two.dud"}, M::Project, "one.dud", none, none, none, 0, {}, true},
        {"document of two images", {"-md", "a.jpg", "b.jpg"}, M::Images, none, none, none, none, 1, {"a.jpg", "b.jpg"},
         false},
        {"a later -ms wins", {"-md", "a.jpg", "-ms", "b.jpg"}, M::Images, none, none, none, none, 0,
         {"a.jpg", "b.jpg"}, false},
        {"initial folder", {"-i", "DIR", "rel.jpg"}, M::Images, none, none, none, "DIR", 0, {"rel.jpg"}, false},
        {"outputs ignored for images", {"-o", "x.jpg", "-oi", "x.html", "a.jpg"}, M::Images, none, none, none, none, 0,
         {"a.jpg"}, false},
        {"parameter file", {"-P", "params.txt"}, M::Images, none, none, none, none, 1, {"My Photos/a.jpg", "b.jpg"},
         false},
        {"a parameter file naming itself", {"-P", "self.txt"}, M::Images, none, none, none, none, 0, {"c.jpg"}, false},
        {"one name per line is one word", {"a.jpg", "-P", "lines.txt"}, M::Images, none, none, none, none, 0,
         {"a.jpg", "x.jpg\ny.jpg"}, false},
        {"an unreadable parameter file is an image", {"-P", "missing.txt"}, M::Images, none, none, none, none, 0,
         {"missing.txt"}, false},
        {"an empty parameter file", {"a.jpg", "-P", "empty.txt"}, M::Images, none, none, none, none, 0, {"a.jpg"},
         false},
        {"images and quit", {"-x", "a.jpg", "-q", ""}, M::Images, none, none, none, none, 0, {"a.jpg"}, true},
    };
    const ParameterFileReader readFile = [](const QString& path, QByteArray& bytes) {
        if (!parameterFiles.contains(path)) return false;
        bytes = parameterFiles.value(path);
        return true;
    };
    const ProjectFileTest isProject = [](const QString& path) { return path.endsWith(QLatin1String(".dud")); };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = parseCommandLine(QStringList{"/opt/Zentrel"} + c.words, readFile, isProject);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.program, QStringLiteral("/opt/Zentrel"));
        EXPECT_EQ(line.project, c.project);
        EXPECT_EQ(line.jpegPath, c.jpeg);
        EXPECT_EQ(line.webPath, c.web);
        EXPECT_EQ(line.initialFolder, c.folder);
        EXPECT_EQ(line.documentMode, c.documentMode);
        EXPECT_EQ(line.images, c.images);
        EXPECT_EQ(line.quit, c.quit);
    }
}

TEST(CommandLineWords, ParameterFileWordsKeepQuotedBlanks)
{
    EXPECT_EQ(parameterFileWords("-md \"My Photos/a.jpg\" b.jpg"),
              (QStringList{"-md", "My Photos/a.jpg", "b.jpg"}));
    EXPECT_EQ(parameterFileWords("  a.jpg   b.jpg \n"), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(parameterFileWords("\""), QStringList{});
    EXPECT_EQ(parameterFileWords(QByteArray()), QStringList{});
}

// --- batch runs of the program ---

struct Outcome {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};

std::wstring tempFolder;
const wchar_t* testTempPath() { return tempFolder.c_str(); }

class Batch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new testsupport::TempDir;
        tempFolder = folder->wpath();
        resetPanoInterface();
        panoInterface.panoTempPath = testTempPath;
        panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
        panoInterface.writeJPG2Mem = moduleWriteJPG2Mem;
        panoInterface.freeJPGMem = moduleFreeJPGMem;
        FormatFilterList openList, saveList;
        ImageFormats formats{&openList, &saveList};
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        Formats = &formats;
        globalConfig.defaultFocalLength = 40.0;
        globalConfig.defaultFilmWidth = 36.0;
        globalConfig.defaultFilmHeight = 24.0;
        globalConfig.minOverlap = 10;
        globalConfig.maxOverlap = 85;
        globalConfig.maxVertOffset = 10;
        // A rendered project (level 3) and a stitched one without a panorama.
        for (const bool rendered : {false, true}) {
            PanoramaProject project(1);
            project.options.initConfig();
            auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
            project.document = doc;
            std::vector<std::wstring> paths;
            for (const char* name : {"img01.jpg", "img02.jpg", "img03.jpg"})
                paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/" + name));
            ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
            ASSERT_TRUE(doc->Stitch(false, false, nullptr, nullptr, true));
            ASSERT_TRUE(doc->calcCrop(false));
            if (rendered) {
                // Where the panorama was taken, as the location dialog sets it.
                LocationInformation* location = doc->location();
                ASSERT_NE(location, nullptr);
                location->latitude = 47.5;
                location->longitude = 11.25;
                location->hasPosition = 1;
                location->positionEdited = 1;
                ASSERT_TRUE(doc->render());
                panoramaWidth = doc->result->width;
                panoramaHeight = doc->result->height;
            }
            const std::string file = folder->file(rendered ? "rendered.dud" : "stitched.dud");
            ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(file), &project), 1);
        }
        // A project of photos of its own, one of which is cut short after
        // the save: it still loads, grey where the photo's data end.
        {
            std::vector<std::wstring> paths;
            ASSERT_NO_FATAL_FAILURE(saveTwoPhotos("photos", "damaged.dud", paths));
            ASSERT_EQ(paths.size(), 2u);
            ASSERT_TRUE(QFile::resize(QString::fromStdWString(paths[1]), 3000));
        }
        // A project saved beside its photos, which it names without a folder.
        {
            std::vector<std::wstring> paths;
            ASSERT_NO_FATAL_FAILURE(saveTwoPhotos("beside", "beside/beside.dud", paths));
            const QString beside = QString::fromStdString(folder->file("beside"));
            QFile saved(beside + QStringLiteral("/beside.dud"));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            ASSERT_FALSE(saved.readAll().contains(beside.toUtf8())) << "the photos are stored by name alone";
        }
        Formats = nullptr;
        resetPanoInterface();
        // A project file cut after its header: recognised, but not readable.
        QFile whole(QString::fromStdString(folder->file("rendered.dud")));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(QString::fromStdString(folder->file("cut.dud")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(64));
        cut.close();
        QFile empty(QString::fromStdString(folder->file("empty.dud")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(QString::fromStdString(folder->file("bad.jpg")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("no picture\n");
    }
    // A project of two of the moon photos, copied into the test folder's
    // subfolder, saved as projectName there; paths are the copies.
    static void saveTwoPhotos(const char* subfolder, const char* projectName, std::vector<std::wstring>& paths)
    {
        const QString photos = QString::fromStdString(folder->file(subfolder));
        ASSERT_TRUE(QDir().mkpath(photos));
        for (const char* name : {"img01.jpg", "img02.jpg"}) {
            const QString copy = photos + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/data/moon360/")) + QLatin1String(name), copy));
            paths.push_back(copy.toStdWString());
        }
        PanoramaProject project(1);
        project.options.initConfig();
        auto* doc = new singlerow::PanoramaSingleRow(&project, panoSingleRow, L"Reihe");
        project.document = doc;
        ASSERT_TRUE(doc->loadImages(paths, false, nullptr, 12, true));
        ASSERT_EQ(ProjectFile::saveProject(Utf8ToWString(folder->file(projectName)), &project), 1);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(folder, nullptr);
        out = QString::fromStdString(folder->path()) + QStringLiteral("out-") +
              QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/web")));
    }

    static QString project(const char* name) { return QString::fromStdString(folder->file(name)); }

    // Runs the program with the words, in a home of its own, on the
    // off-screen platform or, with noScreen, with no display named at all.
    Outcome run(const QStringList& words, bool noScreen = false, const QString& program = builtProgram(),
                const QString& language = QStringLiteral("de_DE")) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(folder->path()) + QStringLiteral("home");
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        // The program's temporary files stay in this run's own folder, apart
        // from every other run's on the machine.
        QDir().mkpath(home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        if (noScreen) {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        // The user's language: the one line of a failure is written in it.
        env.insert(QStringLiteral("LANGUAGE"), language);
        env.insert(QStringLiteral("LANG"), language + QStringLiteral(".UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(out);
        process.start(program, words);
        Outcome r;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return r;
        }
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.errorLines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    // Every file under the output folder, relative to it.
    QStringList written() const
    {
        QStringList files;
        QDir root(out);
        std::function<void(const QString&)> walk = [&](const QString& sub) {
            for (const QFileInfo& e : QDir(out + sub).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (e.isDir()) walk(sub + QLatin1Char('/') + e.fileName());
                else files << root.relativeFilePath(e.absoluteFilePath());
            }
        };
        walk(QString());
        return files;
    }

    // Every file under the output folder with its bytes.
    std::map<QString, QByteArray> contents() const
    {
        std::map<QString, QByteArray> all;
        for (const QString& name : written()) {
            QFile f(out + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly)) all[name] = f.readAll();
        }
        return all;
    }

    static testsupport::TempDir* folder;
    static int panoramaWidth, panoramaHeight;
    QString out;
};

testsupport::TempDir* Batch::folder = nullptr;
int Batch::panoramaWidth = 0;
int Batch::panoramaHeight = 0;

TEST_F(Batch, HelpPrintsTheUsageAndQuits)
{
    const Outcome r = run({"-help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, usageText(builtProgram()));
    EXPECT_TRUE(r.out.contains(QStringLiteral("-oi <file>    Save rendered panorama as interactive HTML5 panorama\n")));
}

TEST_F(Batch, ARenderedProjectIsSavedAsJpegOfThePanoramasSize)
{
    ASSERT_GT(panoramaWidth, 0);
    // Any other word beginning "-o" names the JPEG too.
    for (const QStringList& words : {QStringList{"-x", "-o", "pano.jpg", project("rendered.dud")},
                                     QStringList{"-oix", "pano.jpg", project("rendered.dud"), "-x"}}) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        QFile::remove(out + QStringLiteral("/pano.jpg"));
        const Outcome r = run(words);
        EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(written(), QStringList{"pano.jpg"});
        const QImage jpeg(out + QStringLiteral("/pano.jpg"));
        EXPECT_EQ(jpeg.width(), panoramaWidth);
        EXPECT_EQ(jpeg.height(), panoramaHeight);
        // The metadata the window's save gives it: the photo's EXIF with the
        // project's location (its latitude reference "N" in either byte
        // order) and the panorama's XMP properties.
        QFile file(out + QStringLiteral("/pano.jpg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int exif = bytes.indexOf(QByteArray("Exif\0\0", 6));
        ASSERT_GT(exif, 0) << "an EXIF block";
        EXPECT_TRUE(bytes.indexOf(QByteArray("\x00\x01\x00\x02\x00\x00\x00\x02N\x00", 10), exif) > exif ||
                    bytes.indexOf(QByteArray("\x01\x00\x02\x00\x02\x00\x00\x00N\x00", 10), exif) > exif)
            << "the GPS latitude reference";
        EXPECT_GT(bytes.indexOf("http://ns.adobe.com/xap/1.0/"), 0) << "the XMP packet";
        // Written under a private temporary name first, the picture still
        // gets the mode of any new file of the user (a web server must be
        // able to read it).
        const mode_t mask = umask(0);
        umask(mask);
        struct stat saved {};
        ASSERT_EQ(stat(QFile::encodeName(out + QStringLiteral("/pano.jpg")).constData(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 0777, 0666 & ~mask);
    }
}

// The words as a user types them: the web export first, then the JPEG, the
// project, and "-x" last; both written, and the program quits by itself with
// 0, asking nothing.
TEST_F(Batch, WebAndJpegOfARenderedProjectThenQuit)
{
    ASSERT_GT(panoramaWidth, 0);
    const Outcome r = run({"-oi", "web/pano.html", "-o", "pano.jpg", project("rendered.dud"), "-x"});
    EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines.isEmpty()) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    const QStringList files = written();
    for (const char* name : {"pano.jpg", "web/pano.html", "web/zentrelViewer.js"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(name))) << name << ": " << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& f : files) EXPECT_FALSE(f.contains(QLatin1String(".zentrel-"))) << f.toStdString();
    const QImage jpeg(out + QStringLiteral("/pano.jpg"));
    EXPECT_EQ(jpeg.width(), panoramaWidth);
    EXPECT_EQ(jpeg.height(), panoramaHeight);
    QFile page(out + QStringLiteral("/web/pano.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("zentrelViewer.js"));
}

// Two exports in one folder: the second leaves the first as it was. Then a
// third whose page cannot be written (a folder has its name), asked for with
// a JPEG: it fails with its one line, and the folder keeps every byte of
// both exports, with no file of the failed one in it, nor the JPEG, which is
// put in place only once the web export is.
TEST_F(Batch, AWebExportThatFailsLeavesTheFolderAndItsEarlierExports)
{
    ASSERT_GT(panoramaWidth, 0);
    Outcome r = run({"-oi", "web/first.html", project("rendered.dud"), "-x"});
    ASSERT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    const std::map<QString, QByteArray> first = contents();
    r = run({"-oi", "web/second.html", project("rendered.dud"), "-x"});
    ASSERT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    const std::map<QString, QByteArray> both = contents();
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(both.count(name)) << name.toStdString();
        EXPECT_EQ(both.at(name), bytes) << name.toStdString();
    }
    for (const char* name : {"web/second.html", "web/first.html", "web/zentrelViewer.js"})
        EXPECT_TRUE(both.count(QString::fromLatin1(name))) << name;

    ASSERT_TRUE(QDir(out).mkpath(QStringLiteral("web/third.html")));
    r = run({"-oi", "web/third.html", "-o", "pano.jpg", project("rendered.dud"), "-x"});
    EXPECT_NE(r.exitCode, 0);
    ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines[0].startsWith(QStringLiteral("Der Web-Export web/third.html ist fehlgeschlagen")))
        << r.errorLines[0].toStdString();
    EXPECT_EQ(contents(), both);
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/web/third.html")).isDir());
    EXPECT_TRUE(QDir(out + QStringLiteral("/web")).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral(".zentrel"))
                    .isEmpty());
}

// A server or a build job has no display: the batch line runs there all the
// same, with nothing on stderr.
TEST_F(Batch, WithoutADisplayTheBatchLineStillRuns)
{
    ASSERT_GT(panoramaWidth, 0);
    const Outcome r = run({"-x", "-o", "pano.jpg", project("rendered.dud")}, true);
    EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines.isEmpty()) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(written(), QStringList{"pano.jpg"});
}

// Images named with "-i" load into a project of their own; "-x" then quits
// with 0, as nothing failed.
TEST_F(Batch, ImagesFoundThroughTheInitialFolderLoadAndQuit)
{
    const Outcome r = run({"-x", "-i", ZENTREL_SOURCE_PATH("/tests/data/moon360"), "img01.jpg", "img02.jpg"});
    EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines.isEmpty()) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(written().isEmpty());
}

// A project that loads, with nothing asked of it, is a batch run done.
TEST_F(Batch, AProjectAloneLoadsAndQuits)
{
    const Outcome r = run({project("stitched.dud"), "-x"});
    EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines.isEmpty()) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(written().isEmpty());
}

// Photos stored by name alone are found beside the project, whichever
// folder the run starts in and however the project is named.
TEST_F(Batch, APhotoBesideTheProjectIsFoundFromAnyFolder)
{
    for (const QString& name : {project("beside/beside.dud"), QStringLiteral("../beside/beside.dud")}) {
        SCOPED_TRACE(name.toStdString());
        const Outcome r = run({name, "-x"});
        EXPECT_EQ(r.exitCode, 0) << r.errorLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.errorLines.isEmpty()) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    }
}

// A photo damaged since the save loads as the window loads it, after its
// notice; the run goes on, and the notice is on the error stream.
TEST_F(Batch, APhotoDamagedSinceTheSaveIsNamedButTheRunGoesOn)
{
    const Outcome r = run({project("damaged.dud"), "-x"});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.errorLines[0].startsWith(QStringLiteral("Die Datei ")) &&
                r.errorLines[0].contains(QStringLiteral("/photos/img02.jpg ist beschädigt")))
        << r.errorLines[0].toStdString();
}

TEST_F(Batch, FailuresExitNonZeroWithOneLineAndWriteNothing)
{
    struct Case {
        const char* what;
        QStringList words;
        const char* line;
    };
    QDir(out).mkpath(QStringLiteral("taken.jpg"));
    const Case cases[] = {
        {"no rendered panorama", {"-x", "-o", "pano.jpg", project("stitched.dud")},
         "Das Projekt enthält kein berechnetes Panorama; es wurde nichts gespeichert."},
        {"a missing project", {"-x", "-o", "pano.jpg", project("nothere.dud")}, "Die Projektdatei "},
        // The output's folder is checked before the project is even read.
        {"a missing folder before a missing project", {"-x", "-o", "nofolder/pano.jpg", project("nothere.dud")},
         "Der Ordner "},
        {"a missing web folder before a damaged project", {"-x", "-oi", "noweb/pano.html", project("cut.dud")},
         "Der Ordner "},
        {"images that fail", {"-x", project("bad.jpg")}, "Die Bilder konnten nicht geladen werden"},
        {"a damaged project", {"-x", "-o", "pano.jpg", project("cut.dud")}, "Das Panorama-Projekt "},
        {"a damaged project and no output", {project("cut.dud"), "-x"}, "Das Panorama-Projekt "},
        {"an empty file named as a project", {project("empty.dud"), "-x"}, "Die Datei "},
        {"a relative name outside the folder", {"-x", "img01.jpg"}, "Das Bild img01.jpg wurde nicht gefunden."},
        {"a missing folder", {"-x", "-o", "nofolder/pano.jpg", project("rendered.dud")}, "Der Ordner "},
        {"a folder in the JPEG's place", {"-x", "-o", "taken.jpg", project("rendered.dud")},
         "Die Datei taken.jpg kann nicht geschrieben werden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(c.words);
        EXPECT_NE(r.exitCode, 0);
        ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.errorLines[0].startsWith(QString::fromUtf8(c.line))) << r.errorLines[0].toStdString();
        // A sentence, not a code.
        EXPECT_FALSE(r.errorLines[0].contains(QRegularExpression(QStringLiteral("\\(\\d+\\)"))))
            << r.errorLines[0].toStdString();
        EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/taken.jpg")).isDir());
    }
}

// The same failures for a user of English: the whole line is English.
TEST_F(Batch, AFailureIsOneSentenceInTheUsersLanguage)
{
    struct Case {
        const char* what;
        QStringList words;
        const char* line;
    };
    const Case cases[] = {
        {"no rendered panorama", {"-x", "-o", "pano.jpg", project("stitched.dud")},
         "The project holds no rendered panorama; nothing was saved."},
        {"a damaged project", {"-x", "-o", "pano.jpg", project("cut.dud")}, "The panorama project "},
        {"a missing folder", {"-x", "-o", "nofolder/pano.jpg", project("rendered.dud")}, "The folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run(c.words, false, builtProgram(), QStringLiteral("en_US"));
        EXPECT_NE(r.exitCode, 0);
        ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.errorLines[0].startsWith(QString::fromUtf8(c.line))) << r.errorLines[0].toStdString();
        for (const char* german : {"Projekt ", "Ordner ", "Datei ", "nicht "})
            EXPECT_FALSE(r.errorLines[0].contains(QString::fromUtf8(german))) << r.errorLines[0].toStdString();
    }
}

// A copy of the program folder with some of its files left out, as an
// installation that lost them would be.
class Installation {
public:
    explicit Installation(const QStringList& leftOut)
    {
        const QDir bin = QFileInfo(builtProgram()).absoluteDir();
        QStringList files = {QFileInfo(builtProgram()).fileName()};
        for (const QString& pattern : {QStringLiteral("lib*.so*"), QStringLiteral("*.qm")})
            files += bin.entryList({pattern}, QDir::Files);
        for (const QString& sub : {QStringLiteral("io"), QStringLiteral("ZentrelViewer")})
            for (const QString& name : QDir(bin.filePath(sub)).entryList(QDir::Files))
                files << sub + QLatin1Char('/') + name;
        for (const QString& file : files) {
            if (leftOut.contains(file)) continue;
            const QString target = dir.filePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(bin.filePath(file), target)) ADD_FAILURE() << "cannot copy " << file.toStdString();
            QFile::setPermissions(target, QFile(bin.filePath(file)).permissions());
        }
    }
    QString program() const { return dir.filePath(QFileInfo(builtProgram()).fileName()); }
    QString path(const QString& file) const { return dir.filePath(file); }

private:
    QTemporaryDir dir;
};

// A batch run never waits for a person: where the program would show a box
// (no filter plug-in, no format module), it writes one line to stderr in the
// user's language and ends with a failure, before doing any of its job.
TEST_F(Batch, ABrokenInstallationEndsTheRunWithOneLine)
{
    ASSERT_GT(panoramaWidth, 0);
    struct Case {
        const char* what;
        QStringList leftOut;
        const char* named; // the file the line names
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        {"no filter plug-in", {"libfilters.so.1"}, "libfilters.so.1", "Das Filter-Modul ", "The filter module "},
        {"no basic format module", {"io/basicfmt.ifm"}, "io/basicfmt.ifm", "Das Bildformat-Modul ",
         "The image format module "},
        {"no camera format module", {"io/sensorfmt.ifm"}, "io/sensorfmt.ifm", "Das Bildformat-Modul ",
         "The image format module "},
        {"no filter plug-in and no format module", {"libfilters.so.1", "io/basicfmt.ifm"}, "io/basicfmt.ifm",
         "Das Bildformat-Modul ", "The image format module "},
    };
    for (const Case& c : cases) {
        const Installation installed(c.leftOut);
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : " (German)"));
            QElapsedTimer clock;
            clock.start();
            const Outcome r = run({"-x", "-o", "pano.jpg", project("rendered.dud")}, false, installed.program(),
                                  english ? QStringLiteral("en_US") : QStringLiteral("de_DE"));
            // -1: it did not end within the deadline, or it crashed.
            EXPECT_GT(r.exitCode, 0);
            EXPECT_LT(clock.elapsed(), 60000);
            ASSERT_EQ(r.errorLines.size(), 1) << r.errorLines.join(QLatin1Char('\n')).toStdString();
            const QString& line = r.errorLines[0];
            EXPECT_TRUE(line.startsWith(QString::fromUtf8(english ? c.english : c.german))) << line.toStdString();
            EXPECT_TRUE(line.contains(installed.path(QString::fromLatin1(c.named)))) << line.toStdString();
            EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(' ')).toStdString();
        }
    }
}

} // namespace
