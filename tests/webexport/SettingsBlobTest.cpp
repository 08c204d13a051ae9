// The two project blobs: the layout the writer produces, every stored
// version read back, and hostile blobs that must restore nothing.
#include "RecordFixture.h"
#include "webexport/SettingsBlob.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using kvl::Settings;
using kvl::_ViewerSettings;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads by memcpy because the blob is packed without padding: the title's count, for one, sits at
// the odd offset 141. The caller must make sure that four bytes exist at the offset.
int32_t i32At(const Bytes& b, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The current settings as a version-14 blob (a complete image of the record).
Bytes snapshot()
{
    uint8_t* blob = Settings::getConfigAsBinary();
    int32_t length = 0;
    std::memcpy(&length, blob, 4);
    // The length at offset 0 counts the whole blob including itself, so blob + length is its end.
    // The bytes have to be copied out before freeBinaryConfig is called.
    Bytes copy(blob, blob + length);
    Settings::freeBinaryConfig();
    return copy;
}

// The writer reads only the static Settings::aconfig, so the given settings are swapped in for the
// call and the former ones put back. Tests compare settings through these bytes, which covers what
// the blob stores.
Bytes snapshotOf(const _ViewerSettings& c)
{
    _ViewerSettings saved = Settings::aconfig;
    Settings::aconfig = c;
    Bytes b = snapshot();
    Settings::aconfig = saved;
    return b;
}

// Builds a blob by hand, independently of the library's writer. The calls append the payload in
// stored order without padding or tags, and finish puts the header in front.
class Packer {
public:
    void i32(int32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void byte(uint8_t v) { bytes.push_back(v); }
    void text(const std::wstring& s)
    {
        QByteArray utf8 = QString::fromStdWString(s).toUtf8();
        // The prefix counts UTF-8 bytes, not characters: "Größe" has 5 characters but is stored
        // with the count 7.
        i32(utf8.size());
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    }
    // Leaves the payload untouched and returns header plus payload. The stored length includes the
    // 8 header bytes, so seven integers (28 bytes) give a length of 36.
    Bytes finish(int32_t version)
    {
        Bytes out(8);
        int32_t length = int32_t(bytes.size() + 8);
        std::memcpy(out.data(), &length, 4);
        std::memcpy(out.data() + 4, &version, 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
    Bytes bytes;

private:
    void put(const void* v, size_t n)
    {
        auto p = static_cast<const uint8_t*>(v);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// One stored item: the version that added it and how it is packed; it also
// records in `want` what reading it must give.
struct Item {
    int since;
    // Packing and expectation happen in one call, so `want` must start from the defaults and each
    // item must be applied to it once.
    std::function<void(Packer&, _ViewerSettings& want)> pack;
};

Item intItem(int since, int32_t _ViewerSettings::*field, int32_t value)
{
    return {since, [=](Packer& p, _ViewerSettings& w) { p.i32(value); w.*field = value; }};
}
// Stores the opposite of what `want` holds at that moment and flips it there too, so the value
// always differs from the starting one. Applying the item twice would flip it back.
Item flagItem(int since, bool _ViewerSettings::*field)
{
    return {since, [=](Packer& p, _ViewerSettings& w) { p.byte(!(w.*field)); w.*field = !(w.*field); }};
}
Item textItem(int since, std::wstring _ViewerSettings::*field, const std::wstring& value)
{
    return {since, [=](Packer& p, _ViewerSettings& w) { p.text(value); w.*field = value; }};
}

// Two extremes: an entry with a non-ASCII caption and an action, and one with empty texts that
// takes just 12 bytes, its type and two zero counts.
const std::vector<kvl::_contextMenuEntry> kEntries = {{7, L"Über", L"alert(1)"}, {0, L"", L""}};

// Every item in stored order, each with a value distinct from its default.
std::vector<Item> storedItems()
{
    using S = _ViewerSettings;
    // The order is the blob's own: integers, then doubles, then single bytes, then strings.
    // Position alone identifies a value, so a new item must go exactly where the format has it.
    // Its value must also be one that restoring leaves alone, as the scale 45 is; an out-of-range
    // one would come back changed.
    std::vector<Item> items = {
        intItem(1, &S::TextColor, 0x123456), intItem(1, &S::ShadowColor, 0x654321), intItem(1, &S::MouseMode, 0),
        intItem(1, &S::TouchMode, 0), intItem(1, &S::Position, 3), intItem(1, &S::TBDesign, 6),
        intItem(1, &S::Restart, 77),
        {3, [](Packer& p, S&) { p.i32(int32_t(kEntries.size())); }},
        intItem(5, &S::GalleryButtons, 2), intItem(5, &S::GalleryPosition, 0),
        intItem(8, &S::OrientationElement, 9), intItem(8, &S::OrientationElementPosition, 2),
        intItem(9, &S::MapPosition, 1), intItem(9, &S::MapType, 3), intItem(9, &S::MapZoom, 11),
        intItem(11, &S::VrDisplayType, 1), intItem(13, &S::BackgroundColor, 0x0A0B0C),
        intItem(14, &S::outputScale, 45),
        {1, [](Packer& p, S& w) { p.f64(3.5); p.f64(-1.25); p.f64(0.5); w.PanRate = 3.5; w.TiltRate = -1.25; w.ZoomRate = 0.5; }},
    };
    // Each of these flags takes one byte, and the list order is the stored order.
    for (bool S::*f : {&S::AddToolbar, &S::ShowToolbar, &S::ShowHotspots, &S::PlayButton, &S::ShowToolbarFullscreen,
                       &S::ShowArrowButtons, &S::ShowZoomButtons, &S::AddGyro, &S::GyroEnabled, &S::ShowInfoBox,
                       &S::AddAudioButton, &S::AudioAutoplay, &S::AudioLoop, &S::ShowWebGLWarning, &S::AutoPlay,
                       &S::LittlePlanetIntro})
        items.push_back(flagItem(1, f));
    items.push_back(flagItem(2, &S::HotspotsButton));
    // Written out by hand because the two flags belong to the nested contextMenu rather than to
    // the settings themselves.
    items.push_back({3, [](Packer& p, S& w) {
                         p.byte(0);
                         p.byte(1);
                         w.contextMenu.AddContextMenu = false;
                         w.contextMenu.ContextMenuReserved = true;
                     }});
    items.push_back(flagItem(3, &S::GyroButton));
    items.push_back(flagItem(3, &S::AddVrMode));
    items.push_back(flagItem(5, &S::AddGallery));
    items.push_back(flagItem(5, &S::GalleryThumbnailVisible));
    items.push_back(flagItem(6, &S::InfoGlobal));
    items.push_back(flagItem(6, &S::AudioGlobal));
    items.push_back({7, [](Packer& p, S& w) { p.byte(1); w.ZoomMode = 1; }});
    for (bool S::*f : {&S::AddMap, &S::AddOrientation, &S::PositionNorth})
        items.push_back(flagItem(8, f));
    for (bool S::*f : {&S::MapVisible, &S::MapHideOnMarker, &S::MapRadar, &S::MapZoomControls, &S::MapTypeControls})
        items.push_back(flagItem(9, f));
    // This byte is stored inverted: 0 reads back as true, and the default record writes 1.
    items.push_back({10, [](Packer& p, S& w) { p.byte(0); w.ExtensionJSON = true; }});
    items.push_back(flagItem(11, &S::VrGamepadEnabled));
    items.push_back({12, [](Packer& p, S&) { p.byte(0x5A); }}); // reserved, ignored
    items.push_back(textItem(1, &S::Title, L"Größe"));
    items.push_back(textItem(1, &S::LogoFile, L"logo.png"));
    items.push_back(textItem(1, &S::LogoImage, L"/pics/logo.png"));
    items.push_back(textItem(1, &S::LogoURL, L"https://example.org/"));
    items.push_back(textItem(1, &S::Sound, L"/snd/wind.mp3"));
    items.push_back(textItem(1, &S::SoundFile, L"wind.mp3"));
    items.push_back(textItem(1, &S::InfoHTML, L"<b>Info</b>"));
    items.push_back(textItem(5, &S::ShortDescription, L"kurz"));
    // The entries' contents come after the eight plain strings, far from their count, which is
    // stored among the integers at the front. Both parts must come from kEntries or the reader
    // would lose its place.
    items.push_back({3, [](Packer& p, S& w) {
                         for (const auto& e : kEntries) {
                             p.i32(e.type);
                             p.text(e.caption);
                             p.text(e.action);
                         }
                         w.contextMenu.entries = kEntries;
                     }});
    // The two texts are non-empty so that the reader has to step over them by their counts;
    // otherwise it would not find the key that follows from version 9 on.
    items.push_back({4, [](Packer& p, S&) { p.text(L"reserved one"); p.text(L"reserved two"); }});
    items.push_back(textItem(9, &S::GmAPIKey, L"key-0123456789"));
    return items;
}

// Each test gets a new fixture object and with it a new record. The settings are static and
// outlive it, so SetUp resets them.
class SettingsBlob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer must be set before initConfig runs, so that the defaults are made with this
        // test's record in place and not with the previous test's.
        kvl::parcd = &fixture.record;
        Settings::initConfig();
    }
    // Restores the blob from a buffer of exactly its stored length.
    void restore(const Bytes& blob)
    {
        // A shortened vector may keep its old, larger storage. The copy is allocated anew for the
        // shortened size, so a read past the end does not land in leftover bytes of the longer
        // blob.
        Bytes exact = blob;
        Settings::setConfigFromBinary(exact.data());
    }
    // Compares the settings as they stand with freshly made defaults. It ends with the defaults in
    // place, so a loop can call it after every case without resetting anything itself.
    void expectDefaults()
    {
        EXPECT_FALSE(Settings::configFromProject);
        _ViewerSettings defaults = Settings::aconfig;
        Settings::initConfig();
        EXPECT_EQ(snapshotOf(defaults), snapshot());
    }
    RecordFixture fixture;
};

TEST_F(SettingsBlob, DefaultRecordGivesTheVersion14Layout)
{
    Bytes b = snapshot();
    // With no entries the size is 185: 141 bytes up to the title, then eleven empty strings of 4
    // bytes each. The default menu's 8 entries add 12 bytes each, 96 in all, which makes 281.
    ASSERT_EQ(b.size(), 281u);
    EXPECT_EQ(i32At(b, 0), 281);
    EXPECT_EQ(i32At(b, 4), 14);
    EXPECT_EQ(i32At(b, kvl::kSettingsBlobEntryCountOffset), 8);
    EXPECT_EQ(b[kvl::kSettingsBlobExtensionOffset], 1);

    Settings::aconfig.contextMenu.entries.clear();
    EXPECT_EQ(snapshot().size(), 185u);

    Settings::aconfig.Title = L"Größe";
    Bytes titled = snapshot();
    // The title's count is at 141 and its text starts at 145; the 7 UTF-8 bytes end just before
    // 152.
    EXPECT_EQ(i32At(titled, 141), 7);
    EXPECT_EQ(std::string(titled.begin() + 145, titled.begin() + 152), "Größe");
}

TEST_F(SettingsBlob, EveryFieldSurvivesWriteAndRead)
{
    Packer p;
    // Starts as the defaults; each item then changes in it what the blob will change on reading.
    _ViewerSettings want = Settings::aconfig;
    for (const Item& item : storedItems()) item.pack(p, want);
    Bytes v14 = p.finish(14);
    restore(v14);
    ASSERT_TRUE(Settings::configFromProject);
    Bytes written = snapshot();
    // Comparing blobs checks all stored fields at once. snapshotOf puts the restored settings back
    // afterwards, so the later checks still see them.
    EXPECT_EQ(written, snapshotOf(want));
    // What the writer produces reads back to itself; the reserved parts are
    // written as 0 and empty whatever they held.
    restore(written);
    EXPECT_EQ(snapshot(), written);
    EXPECT_EQ(written[140], 0);
    // The two reserved texts of 12 bytes each come back empty, which makes the written blob 24
    // bytes shorter.
    EXPECT_LT(written.size(), v14.size());
    EXPECT_TRUE(Settings::aconfig.ExtensionJSON);
    EXPECT_EQ(Settings::aconfig.Title, L"Größe");
}

TEST_F(SettingsBlob, EveryStoredVersionRestoresWhatItHolds)
{
    for (int v = 1; v <= 14; ++v) {
        SCOPED_TRACE(v);
        // Without this reset a value restored by the previous version would linger and could hide
        // a field that the current version fails to set.
        Settings::initConfig();
        _ViewerSettings want = Settings::aconfig;
        Packer p;
        for (const Item& item : storedItems())
            if (item.since <= v) item.pack(p, want);
        // What older versions lack takes these values.
        if (v < 3) {
            want.contextMenu.entries.clear();
            // Must follow the packing loop, because AddGyro is itself stored from version 1 on and
            // has just been flipped.
            want.GyroButton = want.AddGyro;
        }
        if (v < 5) want.GalleryPosition = 1;
        const Bytes blob = p.finish(v);
        // When the variable names an existing folder, each blob is also written there, as v1.blob
        // to v14.blob. When it is unset, getenv returns null and no file is written.
        if (const char* seeds = std::getenv("ZENTREL_VIEWER_BLOB_SEEDS"))
            std::ofstream(std::string(seeds) + "/v" + std::to_string(v) + ".blob", std::ios::binary)
                .write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        restore(blob);
        EXPECT_TRUE(Settings::configFromProject);
        EXPECT_EQ(snapshot(), snapshotOf(want));
        // Checks version 2 against literal numbers, so the result does not rest on initConfig and
        // `want` alone.
        if (v == 2) {
            EXPECT_TRUE(Settings::aconfig.contextMenu.entries.empty());
            EXPECT_EQ(Settings::aconfig.GalleryPosition, 1);
            EXPECT_EQ(Settings::aconfig.MapZoom, 18);
            EXPECT_EQ(Settings::aconfig.outputScale, 100);
        }
        if (v == 9) EXPECT_FALSE(Settings::aconfig.ExtensionJSON);
    }
}

TEST_F(SettingsBlob, HostileBlobsRestoreNothing)
{
    Packer full;
    _ViewerSettings ignored;
    for (const Item& item : storedItems()) item.pack(full, ignored);
    const Bytes good = full.finish(14);
    // Offsets in a full version-14 blob. The entry count follows the 8-byte header and seven
    // integers: 8 + 28 = 36. The title follows 18 integers, 3 doubles and 37 single bytes: 8 + 72
    // + 24 + 37 = 141.
    const size_t titleAt = 141, entriesAt = 36;

    struct Case {
        const char* fault;
        std::function<void(Bytes&)> spoil;
    };
    auto setI32 = [](Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // The large counts also probe the arithmetic: 0x10000000 entries of at least 12 bytes need
    // 0xC0000000 bytes, which a signed 32-bit product cannot hold. The cut of 3 bytes leaves the
    // last string's count at 14 with only 11 bytes behind it.
    const Case cases[] = {
        {"version 0", [&](Bytes& b) { setI32(b, 4, 0); }},
        {"version 15", [&](Bytes& b) { setI32(b, 4, 15); }},
        {"negative string count", [&](Bytes& b) { setI32(b, titleAt, -1); }},
        {"string count past the end", [&](Bytes& b) { setI32(b, titleAt, int32_t(b.size())); }},
        {"huge string count", [&](Bytes& b) { setI32(b, titleAt, 0x7FFFFFFF); }},
        {"negative entry count", [&](Bytes& b) { setI32(b, entriesAt, -3); }},
        {"entry count that cannot fit", [&](Bytes& b) { setI32(b, entriesAt, 0x10000000); }},
        {"length short of the fixed part", [&](Bytes& b) { b.resize(100); setI32(b, 0, 100); }},
        {"length cut inside the last string", [&](Bytes& b) { b.resize(b.size() - 3); setI32(b, 0, int32_t(b.size())); }},
        {"length below the header", [&](Bytes& b) { setI32(b, 0, 4); }},
        {"negative length", [&](Bytes& b) { setI32(b, 0, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case spoils its own copy, so exactly one fault is present at a time.
        Bytes spoiled = good;
        c.spoil(spoiled);
        restore(spoiled);
        expectDefaults();
    }
    Settings::setConfigFromBinary(nullptr);
    expectDefaults();
}

// A project file may name any number; the batch export never shows the
// panel that would hold it in range, so the restore does: each number takes
// the nearest value the panel offers, and a rate that is not a number its
// default (the viewer's configuration is JSON, which has no NaN).
TEST_F(SettingsBlob, RestoredNumbersLieInThePanelsRanges)
{
    using S = _ViewerSettings;
    // Not every field goes to the nearer end of its range: MouseMode 2 and Position 9 are expected
    // to give 0, whereas TBDesign 40 gives the upper limit 7. For the scale, 57 becomes 60 while
    // 45 stays. A colour keeps its lower 24 bits, so 0xFF123456 gives 0x123456.
    const struct {
        const char* field;
        int32_t S::*member;
        int32_t stored, restored;
    } ints[] = {
        {"outputScale", &S::outputScale, 20000, 100},
        {"outputScale", &S::outputScale, INT32_MIN, 10},
        {"outputScale", &S::outputScale, INT32_MAX, 100},
        {"outputScale", &S::outputScale, 3, 10},
        {"outputScale", &S::outputScale, 57, 60},
        {"outputScale", &S::outputScale, 45, 45},
        {"MapZoom", &S::MapZoom, 25, 20},
        {"MapZoom", &S::MapZoom, -4, 0},
        {"MapZoom", &S::MapZoom, 11, 11},
        {"Restart", &S::Restart, 1000000, 1000},
        {"Restart", &S::Restart, -1, 0},
        {"Restart", &S::Restart, 77, 77},
        {"MouseMode", &S::MouseMode, 2, 0},
        {"TouchMode", &S::TouchMode, -1, 0},
        {"Position", &S::Position, 9, 0},
        {"TBDesign", &S::TBDesign, 40, 7},
        {"GalleryButtons", &S::GalleryButtons, 5, 2},
        {"GalleryPosition", &S::GalleryPosition, -2, 0},
        {"OrientationElement", &S::OrientationElement, 12, 11},
        {"OrientationElementPosition", &S::OrientationElementPosition, 3, 2},
        {"MapPosition", &S::MapPosition, 7, 1},
        {"MapType", &S::MapType, 7, 3},
        {"VrDisplayType", &S::VrDisplayType, 4, 1},
        {"TextColor", &S::TextColor, int32_t(0xFF123456), 0x123456},
        {"BackgroundColor", &S::BackgroundColor, -1, 0xFFFFFF},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        Settings::initConfig();
        _ViewerSettings hostile = Settings::aconfig;
        // Just this one member departs from the defaults, and the library's writer makes the blob,
        // so the table needs no offsets.
        hostile.*c.member = c.stored;
        restore(snapshotOf(hostile));
        ASSERT_TRUE(Settings::configFromProject);
        EXPECT_EQ(Settings::aconfig.*c.member, c.restored);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Only NaN takes the default here. An infinity has a nearest limit and goes there: -inf gives
    // the pan rate -90.
    const struct {
        const char* field;
        double S::*member;
        double stored, restored;
    } rates[] = {
        {"PanRate", &S::PanRate, nan, 2.0},     {"PanRate", &S::PanRate, 1e9, 90.0},
        {"PanRate", &S::PanRate, -inf, -90.0},  {"PanRate", &S::PanRate, 3.5, 3.5},
        {"TiltRate", &S::TiltRate, nan, 0.0},   {"TiltRate", &S::TiltRate, -100.0, -90.0},
        {"ZoomRate", &S::ZoomRate, nan, 1.0},   {"ZoomRate", &S::ZoomRate, 0.0, 0.1},
        {"ZoomRate", &S::ZoomRate, 50.0, 2.0},  {"ZoomRate", &S::ZoomRate, 0.5, 0.5},
    };
    for (const auto& c : rates) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        Settings::initConfig();
        _ViewerSettings hostile = Settings::aconfig;
        hostile.*c.member = c.stored;
        restore(snapshotOf(hostile));
        ASSERT_TRUE(Settings::configFromProject);
        EXPECT_EQ(Settings::aconfig.*c.member, c.restored);
    }
}

// The size of the export follows from the restored scale; whatever the
// project named, it is never more than the panorama and never negative.
TEST_F(SettingsBlob, OutputSizeStaysWithinThePanorama)
{
    kvl::ViewerProperties props;
    props.imageWidth = 40000;
    props.imageHeight = 20000;
    // By the ranges above the first three become 100, 100 and 10. At 10 percent the size would be
    // 4000 by 2000.
    for (int32_t scale : {20000, INT32_MAX, INT32_MIN, 100}) {
        SCOPED_TRACE(scale);
        _ViewerSettings hostile = Settings::aconfig;
        hostile.outputScale = scale;
        restore(snapshotOf(hostile));
        // Starting at -1 makes the checks fail if the call leaves an output unset.
        int w = -1, h = -1;
        Settings::outputDimension(float(Settings::aconfig.outputScale), props, w, h);
        EXPECT_GE(w, 1);
        EXPECT_LE(w, 40000);
        EXPECT_GE(h, 1);
        EXPECT_LE(h, 20000);
    }
    // The helper itself holds any scale it is handed.
    const struct {
        float scale;
        int width, height;
    } cases[] = {{2e4f, 40000, 20000}, {1e30f, 40000, 20000}, {-50.0f, 0, 0}, {std::nanf(""), 0, 0}, {50.0f, 20000, 10000}};
    // Called directly, the helper gives 0 by 0 for a negative scale or NaN. The size of at least 1
    // checked above therefore depends on the restore having bounded the scale first.
    for (const auto& c : cases) {
        int w = -1, h = -1;
        Settings::outputDimension(c.scale, props, w, h);
        EXPECT_EQ(w, c.width) << c.scale;
        EXPECT_EQ(h, c.height) << c.scale;
    }
}

TEST_F(SettingsBlob, FieldOfViewBlob)
{
    Settings::fovconfig = {10.0, 120.0, 33.0, -5.0, 70.0}; // min, max, pan, tilt, hfov
    uint8_t* out = Settings::getFovAsBinary();
    // 48 bytes are the 8-byte header and five doubles.
    Bytes b(out, out + 48);
    Settings::freeBinaryFov();
    double stored[5];
    std::memcpy(stored, b.data() + 8, 40);
    EXPECT_EQ(i32At(b, 0), 48);
    EXPECT_EQ(i32At(b, 4), 0);
    // The stored order is not the struct's: width of view, upper limit, lower limit, pan, tilt.
    EXPECT_EQ(std::vector<double>(stored, stored + 5), (std::vector<double>{70.0, 120.0, 10.0, 33.0, -5.0}));

    // Clearing the settings first makes sure that the values checked below come from the blob.
    Settings::fovconfig = {};
    Settings::setFovFromBinary(b.data());
    EXPECT_TRUE(Settings::fovFromProject);
    EXPECT_EQ(Settings::fovconfig.hfovMin, 10.0);
    EXPECT_EQ(Settings::fovconfig.hfov, 70.0);

    // Each pair is an offset and the wrong number put there: a length of 40 instead of 48, then a
    // version of 1 instead of 0. The first follows a successful restore, so the flag has to be
    // cleared by the rejecting call.
    for (auto spoil : {std::pair<size_t, int32_t>{0, 40}, {4, 1}}) {
        Bytes bad = b;
        std::memcpy(bad.data() + spoil.first, &spoil.second, 4);
        Settings::setFovFromBinary(bad.data());
        EXPECT_FALSE(Settings::fovFromProject);
        EXPECT_EQ(Settings::fovconfig.hfov, 90.0); // derived from the 360 x 180 record
    }
}

// The five numbers of a restored view are held as the settings blob's are:
// finite (the record's view for one that is not a number), the zoom limits
// within the panel's, the smaller first, the view's width between them,
// the tilt up to the poles, the pan within one turn. The viewer's page
// then never gets "tilt": null or a view that shows nothing.
TEST_F(SettingsBlob, RestoredViewIsBounded)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* name;
        double hfov, hfovMax, hfovMin, pan, tilt; // blob order
        double wantHfov, wantMax, wantMin, wantPan, wantTilt;
    };
    // Infinities count as not numbers here and take the record's view, unlike the rates of the
    // settings blob. In the reversed case the limits 10 and 120 are swapped and pan -30 wraps to
    // 330. A width of 3 below the lower limit 20 is raised to 20, and limits that are both
    // negative meet at 0.1.
    const Case cases[] = {
        {"as stored", 70, 120, 10, 33, -5, 70, 120, 10, 33, -5},
        {"not numbers", nan, nan, nan, nan, nan, 90, 140, 5, 180, 0},
        {"infinities", inf, inf, -inf, -inf, inf, 90, 140, 5, 180, 0},
        {"absurd", 1e300, 1e300, -1e300, 1e300, -1e300, 165, 165, 0.1, std::fmod(1e300, 360.0), -90},
        {"limits the wrong way round", 50, 10, 120, -30, 0, 50, 120, 10, 330, 0},
        {"view outside the limits", 3, 100, 20, 720, 10, 20, 100, 20, 0, 10},
        {"zero and negative", 0, -5, -10, -360, -0.0, 0.1, 0.1, 0.1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zero fill also supplies the version, which must be 0 for the blob to be accepted.
        Bytes b(48, 0);
        const int32_t length = 48;
        std::memcpy(b.data(), &length, 4);
        const double values[5] = {c.hfov, c.hfovMax, c.hfovMin, c.pan, c.tilt};
        std::memcpy(b.data() + 8, values, 40);
        Settings::setFovFromBinary(b.data());
        EXPECT_TRUE(Settings::fovFromProject);
        const kvl::_FovSettings& f = Settings::fovconfig;
        for (double v : {f.hfov, f.hfovMin, f.hfovMax, f.pan, f.tilt}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(f.hfovMin, f.hfov);
        EXPECT_LE(f.hfov, f.hfovMax);
        EXPECT_DOUBLE_EQ(f.hfov, c.wantHfov);
        EXPECT_DOUBLE_EQ(f.hfovMax, c.wantMax);
        EXPECT_DOUBLE_EQ(f.hfovMin, c.wantMin);
        EXPECT_DOUBLE_EQ(f.pan, c.wantPan);
        EXPECT_DOUBLE_EQ(f.tilt, c.wantTilt);
    }
}

// A title is cut to its bound when a blob is read; a shorter one stays.
TEST_F(SettingsBlob, RestoredTitleIsBounded)
{
    // The "<" put in front makes each title one character longer, so the third length is exactly
    // one over the bound.
    for (size_t length : {size_t(0), size_t(5), kvl::kSettingsBlobMaxTitleChars, size_t(30001), size_t(1) << 20}) {
        Settings::initConfig();
        // The filler takes two bytes in UTF-8, so a bound counted in bytes instead of characters
        // would give a different length below.
        Settings::aconfig.Title = L"<" + std::wstring(length, L'\u00e4');
        const uint8_t* out = Settings::getConfigAsBinary();
        int32_t size = 0;
        std::memcpy(&size, out, 4);
        Bytes b(out, out + size);
        Settings::freeBinaryConfig();
        Settings::setConfigFromBinary(b.data());
        ASSERT_TRUE(Settings::configFromProject);
        EXPECT_EQ(Settings::aconfig.Title.size(), std::min(length + 1, kvl::kSettingsBlobMaxTitleChars));
        EXPECT_EQ(Settings::aconfig.Title[0], L'<');
    }
}

} // namespace
