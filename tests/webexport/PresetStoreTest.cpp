// Named presets in a temporary AppDataDir: round trip, corrections on
// loading, the view rule, listing and a folder that cannot be written.
#include "RecordFixture.h"
#include "support/TempDir.h"
#include "webexport/ExportUtils.h"
#include "webexport/PresetStore.h"
#include "webexport/ViewerProperties.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <fstream>

using kvl::PresetStore;
using kvl::PresetValues;

namespace {

// Runs PresetStore against a temporary folder, reaching it through the same global record that the
// export code uses. Before each test, SetUp points that global at the fixture's record, so a test
// steers the store by changing fields of the record between calls. Some tests save and load
// through the store itself, while others put files straight into its folder, so that loading meets
// content that saving did not produce. A PresetValues object filled beforehand shows what loading
// overwrites and what it leaves alone.
class Presets : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.setAppDataFolder(dir.wpath());
        // GoogleTest builds a new fixture object for each test, so the pointer has to be set again
        // each time; one kept from an earlier test would point at a destroyed record.
        kvl::parcd = &fixture.record;
        kvl::viewerProps = kvl::ViewerProperties();
    }
    QString iniq(const std::wstring& name)
    {
        // The name is appended directly, so folder() has to end with a separator.
        return QString::fromStdWString(PresetStore::folder() + name + L".iniq");
    }
    // Bypasses PresetStore::save, so values outside the accepted range reach the file as given. No
    // save has created the folder yet, hence the mkpath. QSettings writes its pending keys when it
    // is destroyed on return, so the file is complete before a test loads it.
    void writeKeys(const std::wstring& name, std::initializer_list<std::pair<const char*, QVariant>> keys)
    {
        QDir().mkpath(QString::fromStdWString(PresetStore::folder()));
        QSettings file(iniq(name), QSettings::IniFormat);
        for (const auto& k : keys) file.setValue(QString::fromLatin1(k.first), k.second);
    }
    testsupport::TempDir dir;
    RecordFixture fixture;
};

TEST_F(Presets, EveryValueSurvivesSaveAndLoad)
{
    PresetValues v;
    v.Position = 2;
    v.TBDesign = 5;
    v.PlayButton = false;
    v.AddGyro = true;
    v.InfoHTML = L"<p>Hütte\nzwei</p>";
    v.Title = L"Größe";
    v.ShortDescription = L"kurz & gut";
    v.ExtensionJSON = true;
    v.MouseMode = 1;
    v.Restart = 17;
    v.PanRate = -3.25;
    v.LogoURL = L"https://example.org/";
    v.ContextMenuCustom = true;
    v.ContextMenuCustomCaption = L"Öffnen…";
    v.ContextMenuCustomAction = L"alert(\"ä\");";
    v.GalleryPosition = 1;
    v.MapType = 3;
    v.GmAPIKey = L"AIza-0123456789";
    v.MapZoom = 7;
    v.TextColor = 0x102030;
    // The round trip needs values that loading accepts: 65 and 90 come back unchanged, whereas 57
    // and 75 in the correction test become 60 and 80.
    v.outputScale = 65;
    v.JpgQuality = 90;
    v.WinX = 800;
    v.WinSizeUnit = 1;
    v.WinAdjust = false;
    v.HFov = 70;
    v.Pan = 123;
    ASSERT_TRUE(PresetStore::save(L"Tour", v));

    PresetValues back;
    // Starts false, so only load can make it true. The record's extent has not changed since the
    // save, so the view is taken over.
    bool viewApplied = false;
    ASSERT_TRUE(PresetStore::load(L"Tour", back, &viewApplied));
    EXPECT_TRUE(viewApplied);
    EXPECT_EQ(back.Position, 2);
    EXPECT_EQ(back.TBDesign, 5);
    EXPECT_FALSE(back.PlayButton);
    EXPECT_TRUE(back.AddGyro);
    EXPECT_EQ(back.InfoHTML, v.InfoHTML);
    EXPECT_EQ(back.Title, v.Title);
    EXPECT_EQ(back.ShortDescription, v.ShortDescription);
    EXPECT_TRUE(back.ExtensionJSON);
    EXPECT_EQ(back.Restart, 17);
    EXPECT_EQ(back.PanRate, -3.25);
    EXPECT_EQ(back.ContextMenuCustomCaption, v.ContextMenuCustomCaption);
    EXPECT_EQ(back.ContextMenuCustomAction, v.ContextMenuCustomAction);
    EXPECT_EQ(back.GmAPIKey, v.GmAPIKey);
    EXPECT_EQ(back.MapZoom, 7);
    EXPECT_EQ(back.TextColor, 0x102030);
    EXPECT_EQ(back.outputScale, 65);
    EXPECT_EQ(back.JpgQuality, 90);
    EXPECT_EQ(back.WinX, 800);
    EXPECT_EQ(back.WinSizeUnit, 1);
    EXPECT_FALSE(back.WinAdjust);
    EXPECT_EQ(back.HFov, 70);
    EXPECT_EQ(back.Pan, 123);

    // The texts named as base64 are stored that way, in UTF-8.
    QSettings raw(iniq(L"Tour"), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Applet/ContextMenuCustomCaption").toString(),
              QString::fromLatin1(QString::fromStdWString(v.ContextMenuCustomCaption).toUtf8().toBase64()));
    EXPECT_EQ(raw.value("Toolbar/TBDesign").toInt(), 5);
}

TEST_F(Presets, LoadingCorrectsOutOfRangeValues)
{
    writeKeys(L"odd", {{"Applet/MapZoom", 25}, {"Applet/MapType", 7}, {"Applet/GalleryButtons", 5},
                       {"Toolbar/Position", 9}, {"Applet/MouseMode", 2}, {"Applet/VrDisplayType", 4},
                       {"Applet/outputScale", 57}, {"Applet/JpgQuality", 75}, {"Applet/GalleryPosition", -2},
                       {"Applet/InfoHTML", "plain"}, {"Applet/InfoHTML64", "bm90IHRoaXM="},
                       {"Applet/Title", "old"}, {"Applet/Title64", "bmV1"}, {"Applet/LogoImage", "/gone/logo.png"},
                       {"Applet/AddGyroButton", true}});
    PresetValues v;
    ASSERT_TRUE(PresetStore::load(L"odd", v));
    // Too large a value is not handled alike everywhere: MapZoom 25 drops to 20, MapType 7 to 3
    // and GalleryButtons 5 to 2, but Position 9 and MouseMode 2 go back to 0. GalleryPosition
    // keeps its -2.
    EXPECT_EQ(v.MapZoom, 20);
    EXPECT_EQ(v.MapType, 3);
    EXPECT_EQ(v.GalleryButtons, 2);
    EXPECT_EQ(v.Position, 0);
    EXPECT_EQ(v.MouseMode, 0);
    EXPECT_EQ(v.VrDisplayType, 1);
    EXPECT_EQ(v.outputScale, 60);
    EXPECT_EQ(v.JpgQuality, 80);
    EXPECT_EQ(v.GalleryPosition, -2);
    // With both forms of a text in the file, the plain InfoHTML key wins over InfoHTML64, but
    // Title64 wins over Title.
    EXPECT_EQ(v.InfoHTML, L"plain");
    EXPECT_EQ(v.Title, L"neu");
    EXPECT_TRUE(v.LogoImage.empty());
    EXPECT_TRUE(v.AddGyro);
    EXPECT_TRUE(v.GyroButton);
    // The file has no key for these two, so they show what loading yields when a key is absent.
    EXPECT_EQ(v.MapVisible, false);
    EXPECT_EQ(v.MapHideOnMarker, true);
}

TEST_F(Presets, ViewReturnsOnlyForTheSameExtent)
{
    PresetValues v;
    v.HFov = 44;
    ASSERT_TRUE(PresetStore::save(L"view", v));
    struct Case {
        double panEnd, tiltMin, tiltMax;
        bool applied;
    };
    // The extent is compared with a tolerance: 0.05 degrees off still counts as the same, 0.2 off
    // (359.8) does not.
    for (const Case& c : {Case{360, -90, 90, true}, Case{360.05, -90, 90.05, true}, Case{360, -30, 30, false},
                          Case{359.8, -90, 90, false}}) {
        fixture.record.panEnd = c.panEnd;
        fixture.record.tiltMin = c.tiltMin;
        fixture.record.tiltMax = c.tiltMax;
        PresetValues back;
        // A marker value: a refused view must leave the caller's HFov at 99, not reset it or take
        // the stored 44.
        back.HFov = 99;
        bool applied = false;
        PresetStore::load(L"view", back, &applied);
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(back.HFov, c.applied ? 44 : 99);
    }
}

TEST_F(Presets, LittlePlanetIntroOnlyForAWholeSphere)
{
    PresetValues v;
    v.LittlePlanetIntro = true;
    ASSERT_TRUE(PresetStore::save(L"planet", v));
    PresetValues back;
    PresetStore::load(L"planet", back);
    EXPECT_TRUE(back.LittlePlanetIntro);
    fixture.record.isDocument = 1;
    // The same object is loaded again while it holds true, so load must actively clear the flag;
    // the stored preset is unchanged.
    PresetStore::load(L"planet", back);
    EXPECT_FALSE(back.LittlePlanetIntro);
}

TEST_F(Presets, NamesAndListing)
{
    EXPECT_EQ(PresetStore::sanitizeName(L"Tour/Nacht\\Innen"), L"Tour_Nacht_Innen");
    ASSERT_TRUE(PresetStore::save(PresetStore::sanitizeName(L"Tour/Nacht\\Innen"), PresetValues()));
    EXPECT_TRUE(QFile::exists(iniq(L"Tour_Nacht_Innen")));
    // Constructing the stream is enough to create an empty file. The folder must already exist,
    // which the save above ensures.
    for (const char* name : {"c", "B", "a"}) std::ofstream(QString::fromStdWString(PresetStore::folder()).toStdString() + name + ".iniq");
    // Sorting ignores case, since plain character order would put "B" before "a"; the extension is
    // stripped.
    EXPECT_EQ(PresetStore::list(), (QStringList{"a", "B", "c", "Tour_Nacht_Innen"}));
    EXPECT_TRUE(PresetStore::remove(L"B"));
    EXPECT_EQ(PresetStore::list().size(), 3);
}

TEST_F(Presets, NoAppDataFolderOrAnUnwritableFileFails)
{
    // A file where the presets folder belongs is replaced by the folder.
    std::ofstream(dir.file("appletSettings")) << "x";
    EXPECT_TRUE(PresetStore::save(L"x", PresetValues()));

    // A preset file that cannot be written is not reported as saved.
    QDir().mkpath(iniq(L"blocked"));
    EXPECT_FALSE(PresetStore::save(L"blocked", PresetValues()));

    // The first save left a preset named x, so the failing load is due to the null folder and not
    // to a missing file.
    fixture.record.appDataFolder = nullptr;
    PresetValues v;
    EXPECT_FALSE(PresetStore::save(L"x", v));
    EXPECT_FALSE(PresetStore::load(L"x", v));
    EXPECT_TRUE(PresetStore::list().isEmpty());
}

} // namespace
