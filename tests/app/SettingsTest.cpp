// The settings file: defaults of a first run, the reading rules of the keys,
// the round trip of every key (store, load, store gives the same file), the
// text form of the flat-view settings under a decimal-comma locale, and the
// restore of the window geometry.
#include "AppFixture.h"

#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "imageio/ColorManagement.h"
#include "singlerow/Overlap.h"
#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "platform/SystemInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <clocale>
#include <sys/stat.h>
#include <functional>

using kvl::globalConfig;

namespace {

// Goes through a QSettings of its own and not through the program's ini functions, so a test
// decides exactly what the program finds. The object is destroyed on return, which writes the key
// to disk; a caller can load right afterwards. A key such as "Form/Left" ends up as Left in the
// section [Form].
void writeRaw(const apptest::Folders& f, const QString& key, const QVariant& value)
{
    QSettings s(f.settingsPath(), QSettings::IniFormat);
    s.setValue(key, value);
}

// Reads past the program's own loading rules, so the tests see what is stored and not what loading
// would make of it. A missing key gives an invalid QVariant, which the memory budget test relies
// on.
QVariant readRaw(const apptest::Folders& f, const QString& key)
{
    QSettings s(f.settingsPath(), QSettings::IniFormat);
    return s.value(key);
}

// Runs the three static loading steps without building a window. The results land in globals
// (globalConfig, ViewFlags, Overlap::vals, ColorManagement), so a test has to look there
// afterwards.
void loadAll()
{
    ZentrelQT::loadSettingsUntilTemp();
    ZentrelQT::loadSettingsStitch();
    ZentrelQT::loadSettingsRest();
}

// Uses EXPECT and not ASSERT because ASSERT can only return from a void function. If the file
// can't be opened the failure is recorded and the caller gets an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(Settings, FirstRunGivesDefaultsAndClosingWritesEveryKey)
{
    apptest::Folders folders;
    {
        // Building the window loads the settings. No file exists yet, so every value checked below
        // has to come from the defaults.
        ZentrelQT main;
        EXPECT_EQ(kvl::ViewFlags::workSpaceProfile, 1);
        EXPECT_EQ(globalConfig.fillColor, 0x444444);
        EXPECT_EQ(globalConfig.interpolation, 0);
        EXPECT_EQ(globalConfig.minOverlap, 10);
        EXPECT_EQ(globalConfig.maxOverlap, 85);
        EXPECT_EQ(globalConfig.previewSize, 1000000);
        EXPECT_EQ(globalConfig.hotspotColor, 0xFFA040);
        EXPECT_FLOAT_EQ(globalConfig.rawBrightness, 1.0f);
        EXPECT_EQ(globalConfig.loadProjDir, OwnFilesDir);
        EXPECT_EQ(globalConfig.importZoomMode, 2);
        EXPECT_EQ(globalConfig.rawOption, 1);
        EXPECT_EQ(kvl::ViewFlags::thumbSize, 196);
        EXPECT_EQ(globalConfig.processId, uint64_t(QCoreApplication::applicationPid()));
        // The position comes back through reference parameters. maximised starts as false so that
        // the true expected below can only have been set by the call.
        int left, top, width, height, screen;
        bool maximised = false;
        ZentrelQT::mainWindowPositionFromInI(left, top, width, height, maximised, screen);
        EXPECT_TRUE(maximised);
        // Neither building the window nor asking for its position may create the file; it first
        // appears with the close below.
        EXPECT_FALSE(QFile::exists(folders.settingsPath()));
        main.close();
    }
    QSettings stored(folders.settingsPath(), QSettings::IniFormat);
    // The count is exact: a key added to or dropped from what is stored on closing must change
    // this number too.
    EXPECT_EQ(stored.allKeys().size(), 112);
    // This key is still read, as a case of the next test shows (true gives interpolation 1), but
    // it is not written any more.
    EXPECT_FALSE(stored.contains(QStringLiteral("Stitch/BicubicCrop")));
    EXPECT_EQ(stored.value(QStringLiteral("Form/LanguageLocale")).toString(), QStringLiteral("system"));
}

TEST(Settings, ReadingRulesMendStoredValues)
{
    // One stored value and the state it must lead to. holds looks at the globals when it is
    // called, so it has to run after loadAll().
    struct Case {
        const char* key;
        QVariant stored;
        std::function<bool()> holds;
    };
    // Several rules meet here. Some keys are clamped: MinOverlap 50 becomes 40 and MaxOverlap 30
    // becomes 40, so the two limits meet at 40 and cannot cross. Others fall back to a fixed value
    // and not to the nearest one: WorkSpaceProfile 3 becomes 0, and Interpolation 13 becomes 1.
    // optimizeModeR keeps only the low byte, 300 - 256 = 44. Text such as "1e9" is no integer and
    // gives the default 10, not the upper limit 30.
    const Case cases[] = {
        {"Stitch/MinOverlap", 50, [] { return globalConfig.minOverlap == 40; }},
        {"Stitch/MaxOverlap", 30, [] { return globalConfig.maxOverlap == 40; }},
        {"Stitch/MaxVertOffset", 31, [] { return globalConfig.maxVertOffset == 30; }},
        {"Stitch/MaxVertOffset", -1, [] { return globalConfig.maxVertOffset == 0; }},
        {"Images/PreviewSize", 100, [] { return globalConfig.previewSize == 200000; }},
        {"Form/ThumbnailSize", 1000, [] { return kvl::ViewFlags::thumbSize == 512; }},
        // A value that is no number takes the key's default.
        {"Form/ThumbnailSize", "abc", [] { return kvl::ViewFlags::thumbSize == 196; }},
        {"Stitch/MinOverlap", "abc", [] { return globalConfig.minOverlap == 10; }},
        {"Stitch/MaxVertOffset", "1e9", [] { return globalConfig.maxVertOffset == 10; }},
        {"Images/MPSR", "drei", [] { return globalConfig.mpsr == 3; }},
        {"Raw/Brightness", 0, [] { return globalConfig.rawBrightness == 1.0f; }},
        {"Raw/Brightness", -2, [] { return globalConfig.rawBrightness == 1.0f; }},
        {"Form/WorkSpaceProfile", 3, [] { return kvl::ViewFlags::workSpaceProfile == 0; }},
        {"Form/WorkSpaceProfile", -1, [] { return kvl::ViewFlags::workSpaceProfile == 0 && globalConfig.fillColor == 0xFFFFFF; }},
        {"Form/WorkSpaceProfile", 2, [] { return globalConfig.fillColor == 0; }},
        {"Stitch/optimizeModeR", 300, [] { return globalConfig.optimizeModeR == 44; }},
        {"Stitch/Interpolation", 2, [] { return globalConfig.interpolation == 0; }},
        {"Stitch/Interpolation", 13, [] { return globalConfig.interpolation == 1; }},
        {"Stitch/Interpolation", -5, [] { return globalConfig.interpolation == 1; }},
        {"Stitch/BicubicCrop", true, [] { return globalConfig.interpolation == 1; }},
        {"Stitch/FillGaps", 7, [] { return globalConfig.fillGaps == 0; }},
        {"Stitch/Detection", 9, [] { return globalConfig.detection == 3; }},
        {"ImageManager/ThumbSize", -4, [] { return globalConfig.imageManagerThumbSize == 0; }},
        {"Stitch/MinTileSize", 4, [] { return kvl::singlerow::Overlap::vals[0] == 8; }},
        {"Stitch/MinTileSize", 40, [] { return kvl::singlerow::Overlap::vals[0] == 32; }},
        {"Stitch/Iterations", 1, [] { return kvl::singlerow::Overlap::vals[1] == 2; }},
        {"Stitch/Iterations", 9, [] { return kvl::singlerow::Overlap::vals[1] == 8; }},
        {"ColorManagement/displayCMSEnabled", 0, [] { return !kvl::ColorManagement::displayTransformEnabled; }},
        {"Export/KeepExif", "false", [] { return !globalConfig.keepExif; }},
        {"Export/KeepExif", "yes", [] { return globalConfig.keepExif; }},
    };
    for (const Case& c : cases) {
        // Each case gets a folder and a file of its own, so the key under test is the only one
        // stored and the case before cannot influence the result.
        apptest::Folders folders;
        writeRaw(folders, QLatin1String(c.key), c.stored);
        loadAll();
        // A lambda can't show the value it compared, so key and stored value are printed to tell
        // which case failed.
        EXPECT_TRUE(c.holds()) << c.key << " = " << c.stored.toString().toStdString();
    }
}

// Loading mends the values in memory and closing stores the memory, so the odd numbers are gone
// from the file after one run: 3 has become 0 and 300 has become 44.
TEST(Settings, MendedValuesAreWrittenBackMended)
{
    apptest::Folders folders;
    writeRaw(folders, QStringLiteral("Form/WorkSpaceProfile"), 3);
    writeRaw(folders, QStringLiteral("Stitch/optimizeModeR"), 300);
    {
        ZentrelQT main;
        main.close();
    }
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/WorkSpaceProfile")).toInt(), 0);
    EXPECT_EQ(readRaw(folders, QStringLiteral("Stitch/optimizeModeR")).toInt(), 44);
}

// Two locales count here: the C library's, used by functions such as printf and strtod, and Qt's
// default one. Both are set to German, so a number written or read by either with a decimal comma
// would show up as a difference.
TEST(Settings, StoreLoadStoreGivesTheSameFileUnderADecimalComma)
{
    apptest::Folders folders;
    // setlocale returns null when the locale is not installed and then leaves the current one in
    // force. The test runs on regardless and reports this at its end.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        ZentrelQT main;
        // The values below differ from the defaults, so a key that is lost on the way cannot go
        // unnoticed by coming back as its default.
        auto& c = globalConfig;
        c.loadProjDir = L"/daten/projekte/";
        c.maskSaveDir = L"/masken/ü/";
        c.useSystemTemp = 0;
        c.tempDir = L"/var/tmp/zentrel/";
        c.minOverlap = 22;
        c.maxOverlap = 77;
        c.interpolation = 7;
        c.fillGaps = 1;
        c.optimizeModeF = -3;
        c.rawBrightness = 1.5f;
        c.hotspotsLastUsed[2] = L"pfeil.png";
        c.graphicsLastUsed[0] = L"logo.png";
        c.showProjectDialog = false;
        c.raw16Bit = 0;
        c.appletJpegQuality = 65;
        // The first ten values are stored in this order, separated by semicolons. The last one,
        // isSet, is not in the text; reading sets it again when the text is complete.
        c.projectionLastUsed[1] = {8, 12.5, -30.25, 90.0, 45.0, 2.5, 3, 1920, 1080, true, true};
        kvl::ViewFlags::thumbSize = 300;
        kvl::ViewFlags::showImgNumber = true;
        kvl::singlerow::Overlap::vals.set(24, 4);
        main.storeSettings();
        const QByteArray first = fileBytes(folders.settingsPath());
        // With a decimal comma this would read 1,5, and a file written under one locale could not
        // be read under another.
        EXPECT_TRUE(first.contains("Brightness=1.5")) << first.toStdString();
        EXPECT_TRUE(first.contains("8;12.5000;-30.2500;90.0000;45.0000;2.5000;3;1920;1080;1;")) << first.toStdString();

        // Wipes the memory so that the checks after loadAll() can only pass with values from the
        // file. thumbSize, showImgNumber and the overlap values live outside globalConfig and have
        // to be reset one by one.
        globalConfig = kvl::_CONFIG();
        kvl::ViewFlags::thumbSize = 196;
        kvl::ViewFlags::showImgNumber = false;
        kvl::singlerow::Overlap::vals.set(16, 6);
        loadAll();
        EXPECT_TRUE(globalConfig.projectionLastUsed[1].isSet);
        EXPECT_DOUBLE_EQ(globalConfig.projectionLastUsed[1].tilt, -30.25);
        EXPECT_FLOAT_EQ(globalConfig.rawBrightness, 1.5f);
        EXPECT_EQ(globalConfig.optimizeModeF, -3);
        // The second store starts without a file. Otherwise keys left over from the first store
        // could hide one that is no longer written.
        QFile::remove(folders.settingsPath());
        main.storeSettings();
        // Compares bytes, so the order of the keys and the format of the numbers have to agree as
        // well as the values.
        EXPECT_EQ(fileBytes(folders.settingsPath()), first);
        main.close();
    }
    // Both locales belong to the whole process. They are put back before the skip below, because
    // GTEST_SKIP leaves the function at once.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    if (!german) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine; checked under the C locale only";
}

TEST(Settings, ProjectionTextIsReadFieldByField)
{
    // isSet tells whether the text counts as complete; holds then looks at the fields that were
    // taken over, which may have changed even when isSet is false.
    struct Case {
        const char* text;
        bool isSet;
        std::function<bool(const kvl::ProjectionSettings&)> holds;
    };
    // A complete text has ten fields, each closed by a semicolon. Without the last semicolon the
    // numbers are still taken (maxHeight is 600) but isSet stays false; an eleventh field also
    // makes it false. In "5;10;20;" the kind is taken and pan stays 0.
    const Case cases[] = {
        {"1;10.0000;20.0000;90.0000;45.0000;5.0000;3;800;600;0;", true,
         [](auto& p) { return p.pan == 10.0 && p.maxHeight == 600; }},
        {"1;10.0000;20.0000;90.0000;45.0000;5.0000;3;800;600;0", false, [](auto& p) { return p.maxHeight == 600; }},
        {"1;10;20;90;45;5;3;800;600;0;extra", false, [](auto&) { return true; }},
        {"1;10;20;90;45;5;3;800;600;0;7;", false, [](auto&) { return true; }},
        {"5;10;20;", false, [](auto& p) { return p.kind == 5 && p.pan == 0.0; }},
        {"256;400;-100;0;0;0;20;5;40000;7;", true,
         [](auto& p) {
             // Values out of range are pulled to the nearest limit: pan 400 to 360, tilt -100 to
             // -90, hfov 0 to 1, interpolation 20 to 12, maxWidth 5 to 10 and maxHeight 40000 to
             // 32000. Any limit that is changed in the reader has to be changed here. The flag 7
             // counts as true, and the text as a whole still counts as set.
             return p.pan == 360.0 && p.tilt == -90.0 && p.hfov == 1.0 && p.planetTilt == 0.0 &&
                    p.planetZoom == 1.0 && p.interpolation == 12 && p.maxWidth == 10 && p.maxHeight == 32000 &&
                    p.validAreaOnly;
         }},
        {"8;1,5;0;120;90;10;1;2400;1500;0;", true, [](auto& p) { return p.pan == 1.0; }},
    };
    for (const Case& c : cases) {
        // A new object for each text, so a field that is not read shows its initial value and not
        // one from the case before.
        kvl::ProjectionSettings p;
        p.fromString(c.text);
        EXPECT_EQ(p.isSet, c.isSet) << c.text;
        EXPECT_TRUE(c.holds(p)) << c.text;
    }
    kvl::ProjectionSettings set;
    set.fromString("1;1;2;3;4;5;6;700;800;1;");
    // The second read clears isSet but leaves the earlier numbers in place, so maxWidth is still
    // 700. Whoever uses the fields has to ask isSet first.
    set.fromString("");
    EXPECT_FALSE(set.isSet);
    EXPECT_EQ(set.maxWidth, 700);
    EXPECT_EQ(set.toString(), "");
}

TEST(Settings, GeometryOffEveryScreenFallsBackToTheFirstScreensDefaults)
{
    // The list of screens is empty until an application object exists, so this comes before the
    // first use of screens().
    dialogtest::application();
    const QRect g = QGuiApplication::screens().first()->geometry();
    const int W = g.width(), H = g.height();
    struct Case {
        int left, top, width, height;
        bool kept;
    };
    // The offsets are taken from the real screen, so the cases hold at any usual resolution. In
    // the last one the centre lies at W - 10 + 2000, far beyond the right edge, although the
    // corner is still visible.
    const Case cases[] = {
        {20, 30, 400, 300, true},
        {W + 500, 30, 400, 300, false},        // top-left on no screen
        {W - 10, 10, 4000, 300, false},        // top-left visible, centre not
    };
    for (const Case& c : cases) {
        apptest::Folders folders;
        writeRaw(folders, QStringLiteral("Form/Left"), c.left);
        writeRaw(folders, QStringLiteral("Form/Top"), c.top);
        writeRaw(folders, QStringLiteral("Form/Width"), c.width);
        writeRaw(folders, QStringLiteral("Form/Height"), c.height);
        // Without this key the window would start maximised, as on a first run.
        writeRaw(folders, QStringLiteral("Form/InitMax"), false);
        int left, top, width, height, screen;
        bool maximised;
        ZentrelQT::mainWindowPositionFromInI(left, top, width, height, maximised, screen);
        EXPECT_FALSE(maximised);
        EXPECT_EQ(screen, 0);
        if (c.kept) {
            EXPECT_EQ(QRect(left, top, width, height), QRect(c.left, c.top, c.width, c.height));
        } else {
            // The default rectangle runs from one tenth to four fifths of the screen: 1000 x 800
            // gives left 100, top 80, width 800 - 100 = 700 and height 640 - 80 = 560. Each
            // division cuts off by itself, so the terms must not be merged: for W = 1024 this
            // gives 819 - 102 = 717, while 7 * W / 10 would give 716.
            EXPECT_EQ(QRect(left, top, width, height), QRect(W / 10, H / 10, 4 * W / 5 - W / 10, 4 * H / 5 - H / 10));
        }
    }
}

TEST(Settings, NegativeWindowPositionIsStoredAsZero)
{
    apptest::Folders folders;
    {
        ZentrelQT main;
        // Only a window that was shown has its place stored, as the next test checks, so the move
        // would not reach the file without this.
        main.show();
        main.move(-50, -20);
        main.storeSettings();
    }
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Left")).toInt(), 0);
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Top")).toInt(), 0);
}

TEST(Settings, AWindowNeverShownKeepsThePlaceTheUserLeftTheWindowAt)
{
    // A batch run closes its window unshown; the next start must find the
    // window where the user left it, not the unshown window's size.
    apptest::Folders folders;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Measured from the screen's own origin, which need not be 0,0 when there are several screens.
    // Half the screen's size keeps the rectangle well inside it.
    const QRect left(screen.x() + 40, screen.y() + 30, screen.width() / 2, screen.height() / 2);
    writeRaw(folders, QStringLiteral("Form/Left"), left.x());
    writeRaw(folders, QStringLiteral("Form/Top"), left.y());
    writeRaw(folders, QStringLiteral("Form/Width"), left.width());
    writeRaw(folders, QStringLiteral("Form/Height"), left.height());
    writeRaw(folders, QStringLiteral("Form/InitMax"), false);
    {
        ZentrelQT main;
        // Differs from the stored size, so storing the unshown window's size by mistake would be
        // noticed.
        main.resize(300, 200);
        main.storeSettings();
    }
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Left")).toInt(), left.x());
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Top")).toInt(), left.y());
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Width")).toInt(), left.width());
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Height")).toInt(), left.height());
    EXPECT_FALSE(readRaw(folders, QStringLiteral("Form/InitMax")).toBool());
    // Shown, the window's own place is stored.
    QRect shown;
    {
        ZentrelQT main;
        main.show();
        main.setGeometry(screen.x() + 10, screen.y() + 20, left.width() + 300, left.height() + 200);
        // Asks the window for its geometry and does not reuse the numbers passed in, since the
        // window system may have adjusted them.
        shown = main.geometry();
        main.storeSettings();
    }
    // If the window had ended up with the old size, the two checks below would pass even with
    // nothing stored. The test stops here in that case.
    ASSERT_NE(shown.size(), left.size());
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Width")).toInt(), shown.width());
    EXPECT_EQ(readRaw(folders, QStringLiteral("Form/Height")).toInt(), shown.height());
}

// ---- the file itself: read once, merged with other writers, written whole ----

namespace {

// Plays the other program that writes the settings file: the old content is replaced completely.
// Callers raise secondsAhead with each write (0, 5, 10), so every version has a clearly different
// time and the change can be noticed even when the writes follow each other within milliseconds.
// An ASSERT failing in here ends only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes, int secondsAhead)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // The bytes are on disk before the time is set: written at the close,
    // they would give the file the current time instead.
    ASSERT_TRUE(file.flush());
    // Another program's write: its own time, even within the same second.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead), QFileDevice::FileModificationTime));
}

// Tells a replaced file from one rewritten in place: renaming a new file over the old one gives
// the path another inode, while writing into the old file keeps it. Gives 0 when the file can't be
// examined.
ino_t inodeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_ino : 0;
}

} // namespace

TEST(SettingsFile, AnotherWritersChangeBetweenReadAndWriteIsReadAndKept)
{
    apptest::Folders folders;
    const QString path = folders.settingsPath();
    writeFile(path, "[Stitch]\nMinOverlap=20\n", 0);
    // This first read matters: from here on the program may hold the content in memory, and the
    // checks below show that it does not cling to it.
    EXPECT_EQ(iniReadInteger(L"Stitch", L"MinOverlap", 10, settingsFile()), 20);

    // A second instance of the program writes while this one runs.
    writeFile(path, "[Stitch]\nMinOverlap=30\n[Other]\nKey=5\n", 5);
    EXPECT_EQ(iniReadInteger(L"Stitch", L"MinOverlap", 10, settingsFile()), 30);
    EXPECT_EQ(iniReadInteger(L"Other", L"Key", 0, settingsFile()), 5);

    // No read comes between this change and the write below, so the write itself has to notice it.
    // Writing out the content read before would bring back Key=5.
    writeFile(path, "[Stitch]\nMinOverlap=30\n[Other]\nKey=6\n", 10);
    iniWriteInteger(L"Form", L"Top", 7, settingsFile());
    const QByteArray stored = fileBytes(path);
    EXPECT_TRUE(stored.contains("Key=6")) << stored.constData();
    EXPECT_TRUE(stored.contains("MinOverlap=30")) << stored.constData();
    EXPECT_TRUE(stored.contains("Top=7")) << stored.constData();
    closeSettingsFiles();
}

TEST(SettingsFile, AWriteReplacesTheFileWholeAndABatchWritesItOnce)
{
    apptest::Folders folders;
    const QString path = folders.settingsPath();
    writeFile(path, "[Stitch]\nMinOverlap=20\n", 0);
    // Taken before the write, since afterwards the old file is no longer reachable under this
    // path.
    const ino_t before = inodeOf(path);
    iniWriteInteger(L"Form", L"Top", 7, settingsFile());
    // Written beside it and renamed over it: never half a file in place.
    EXPECT_NE(inodeOf(path), before);
    // The list must hold this one name only: a temporary file left beside it would show up here.
    EXPECT_EQ(QDir(folders.dir.path() + QStringLiteral("/Zentrel3")).entryList(QDir::Files),
              QStringList{QStringLiteral("Zentrel.INIq")});

    const QByteArray once = fileBytes(path);
    {
        // Holds back the writing to disk until it goes out of scope. The inner block is what ends
        // the batch before the file is read again below.
        SettingsWriteBatch batch;
        iniWriteInteger(L"Form", L"Left", 3, settingsFile());
        iniWriteString(L"Form", L"LanguageLocale", L"fr-FR", settingsFile());
        EXPECT_EQ(fileBytes(path), once) << "nothing is written while the batch lasts";
        EXPECT_EQ(iniReadInteger(L"Form", L"Left", 0, settingsFile()), 3) << "but it reads back at once";
    }
    const QByteArray after = fileBytes(path);
    EXPECT_TRUE(after.contains("Left=3"));
    EXPECT_TRUE(after.contains("LanguageLocale=fr-FR"));
    // The batch did not touch this key, so it must have been carried over from the file.
    EXPECT_TRUE(after.contains("MinOverlap=20"));
    closeSettingsFiles();
}

// Images/MemoryBudgetMB caps the stream images' budget that the machine's
// memory gives; nothing or nonsense leaves the machine's; closing does not
// write the key back, so a file without it stays without it.
TEST(Settings, TheMemoryBudgetCapsTheMachinesAndIsNotWrittenBack)
{
    using kvl::ZTRenderer::DiskStreamImgManager;
    // Worked out from this machine's memory, so the expectations below hold on small and large
    // machines alike.
    const int machine = DiskStreamImgManager::budgetForMemory(kvl::physicalMemorySize());
    struct Case {
        QVariant stored; // invalid: no key
        int blocks;      // the budget in force afterwards
    };
    // The key is in megabytes, the budget in whole blocks: 256 becomes 268435456 bytes, divided by
    // kBlockLimit with the rest cut off, and never more than the machine's own budget. The last
    // case stands for 2^50 bytes, which needs 64-bit arithmetic; a 32-bit product would wrap.
    const Case cases[] = {
        {QVariant(), machine},
        {256, std::min(machine, 256 * 1048576 / kvl::ZTRenderer::StreamImage::kBlockLimit)},
        {1, 1}, // below one block: one block
        {-5, machine},
        {"abc", machine},
        {1 << 30, machine}, // more than the machine has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        apptest::Folders folders;
        if (c.stored.isValid()) writeRaw(folders, QStringLiteral("Images/MemoryBudgetMB"), c.stored);
        {
            // The budget is applied while the window is being built. The block ends the window
            // before the file is examined.
            ZentrelQT main;
            EXPECT_EQ(DiskStreamImgManager::allowedBlocksInMemory.load(), c.blocks);
        }
        EXPECT_EQ(readRaw(folders, QStringLiteral("Images/MemoryBudgetMB")), c.stored);
        // The budget is static and outlives the window, so each round ends by passing 0; a small
        // cap, such as the single block of the third case, must not carry over into the next round
        // or test.
        DiskStreamImgManager::limitBudget(0);
    }
}
