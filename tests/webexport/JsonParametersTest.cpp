// The viewer's configuration files as the export writes them: every file is
// read back by a real JSON parser after its script assignment is cut off,
// the key order is checked in the text, and the parameter, controls and
// gallery contents, hotspot entries and write failures are checked against
// worked values. The tile writer and the viewer elements are stand-ins that
// record how they are called.
#include "RecordFixture.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"
#include "webexport/ExportHooks.h"
#include "webexport/ExportUtils.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

#include <clocale>
#include <iterator>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

using namespace kvl;

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A small real picture of the given size: hotspot pictures are copied only
// when they are pictures.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString readText(const std::wstring& path)
{
    QFile f(QString::fromStdWString(path));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The file's object, parsed by a real parser; fails the test when the text
// is no script assignment of valid JSON.
QJsonObject parse(const QString& text)
{
    const QString prefix = QString::fromLatin1(JsonParameters::kFilePrefix);
    EXPECT_TRUE(text.startsWith(prefix)) << text.left(40).toStdString();
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << text.toStdString();
    return doc.object().value("zentrelViewer").toObject();
}

// Keys of the members that start a line with the given indentation, in the
// order the text lists them.
QStringList keysAt(const QString& text, const QString& indent)
{
    QStringList keys;
    QRegularExpression member("^" + QRegularExpression::escape(indent) + "\"([^\"]+)\":",
                              QRegularExpression::MultilineOption);
    auto it = member.globalMatch(text);
    while (it.hasNext()) keys << it.next().captured(1);
    keys.removeAll("zentrelViewer"); // the framing's own line
    return keys;
}

void expectAscending(const QStringList& keys)
{
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << "key order broken: " << keys.join(",").toStdString();
}

// The tile writer as the application offers it, recording its arguments.
struct TileCall {
    int calls = 0;
    void* image = nullptr;
    int imageKind = -1;
    std::wstring folder, prefix, base;
    QJsonObject viewSeen;
    int width = 0, height = 0, notSpherical = -1, layout = 0, quality = 0;
    double hfov = 0, minTilt = 0, maxTilt = 0;
    int spherical = -1, planetSize = -1;
    void* colorManagement = nullptr;
    int* viewWidths = nullptr;
    int* viewHeights = nullptr;
    int result = 7;
};
TileCall tiles;

int recordTiles(void* image, int imageKind, const wchar_t* folder, const wchar_t* prefix, const wchar_t* base,
                QJsonObject& node, int width, int height, int notSpherical, int layout, int quality, double hfov,
                double minTilt, double maxTilt, int spherical, void* cm, int planetSize, int* viewWidths,
                int* viewHeights)
{
    TileCall& t = tiles;
    t.calls++;
    t.image = image;
    t.imageKind = imageKind;
    t.folder = folder;
    t.prefix = prefix;
    t.base = base;
    t.viewSeen = node.value("view").toObject();
    t.width = width;
    t.height = height;
    t.notSpherical = notSpherical;
    t.layout = layout;
    t.quality = quality;
    t.hfov = hfov;
    t.minTilt = minTilt;
    t.maxTilt = maxTilt;
    t.spherical = spherical;
    t.colorManagement = cm;
    t.planetSize = planetSize;
    t.viewWidths = viewWidths;
    t.viewHeights = viewHeights;
    QJsonObject image1{{"projection", layout == 1 ? "cubic" : "planar"}, {"multilevel", true}};
    node.insert("image", image1);
    return t.result;
}

struct LocationCall {
    int calls = 0;
    void* panorama = nullptr;
    bool position = false, heading = false;
};
LocationCall locationCall;

void recordLocation(void* panorama, void* json, bool position, bool heading)
{
    locationCall.calls++;
    locationCall.panorama = panorama;
    locationCall.position = position;
    locationCall.heading = heading;
    auto& o = *static_cast<QJsonObject*>(json);
    if (position) o.insert("lat", 47.5);
    if (heading) o.insert("heading", 90.0);
}

std::vector<std::pair<std::wstring, std::wstring>> exportedResources;
int recordResource(const wchar_t* source, wchar_t* target)
{
    exportedResources.emplace_back(source, target);
    QFile f(QString::fromWCharArray(target));
    return f.open(QIODevice::WriteOnly) && f.write("png") == 3 ? 1 : 0;
}

// The viewer elements, recording the flags and designs they are given and
// adding a marker member each, so that order and presence can be checked.
class RecordingElements : public ViewerElements {
public:
    void addTBBox(QJsonObject& controls, QJsonArray&, int design, int, const QString&, bool, bool,
                  _PAQTVRRecord*, const wchar_t*) override
    {
        designs << design;
        controls.insert("buttonBox", QJsonArray{QJsonObject{{"id", "toolbar"}}});
    }
    void addBorderNavButtons(QJsonArray& buttons, int design) override
    {
        designs << design;
        buttons.append(QJsonObject{{"id", "galleryBtnPrev"}});
    }
    void addOrientationElement(QJsonArray& list, QJsonArray&, int design) override
    {
        designs << design;
        list.append(QJsonObject{{"id", "compass"}});
    }
    void addContextMenu(QJsonObject& controls, QJsonArray&, QJsonObject& translation, _AppletContextMenu&,
                        bool) override
    {
        controls.insert("contextmenu", QJsonObject{{"id", "menu"}});
        translation.insert("Fullscreen", "Vollbild");
    }
    void createGalleryJSON(QJsonArray& gallery, const std::wstring& paramFile, const std::wstring&,
                           const std::wstring&, QJsonObject& location) override
    {
        QJsonObject entry{{"href", QString::fromStdWString(paramFile)}};
        if (!location.isEmpty()) entry.insert("location", location);
        gallery.append(entry);
    }
    QList<int> designs;
};

class JsonFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = TileCall();
        locationCall = LocationCall();
        exportedResources.clear();
        parcd = &fixture.record;
        fixture.record.image = &fixture; // any non-null image
        fixture.record.writeTiledImageDataCb = recordTiles;
        fixture.record.getJsonLocationDataCb = recordLocation;
        fixture.record.exportResourceHotspotCb = recordResource;
        fixture.record.spherical = 1;
        fixture.record.hotspots = &list;
        Settings::initConfig();
        Settings::initFov();
        props = ViewerProperties();
        props.imageWidth = 2000;
        props.imageHeight = 1000;
        folder = out.wpath() + L"site/";
        exportHooks().elements = nullptr;
    }
    void TearDown() override
    {
        for (hotSpotv3* h : list) {
            if (h) delete h->outline;
            delete h;
        }
        exportHooks().elements = nullptr;
        parcd = nullptr;
    }
    hotSpotv3* add(int type)
    {
        list.push_back(new hotSpotv3);
        list.back()->type = type;
        return list.back();
    }
    int write(const std::wstring& param = L"pano.js")
    {
        bool json = param.size() > 5 && param.compare(param.size() - 5, 5, L".json") == 0;
        controlsName = changeFileType(param, L"") + L"_controls" + (json ? L".json" : L".js");
        const std::wstring& controls = controlsName;
        return JsonParameters::createJSONandImageData(folder.c_str(), folder.c_str(), folder.c_str(), L"",
                                                      param.c_str(), controls.c_str(), L"",
                                                      L"zentrelViewerGallery.js", &fixture.record, props);
    }
    QString paramText(const std::wstring& name = L"pano.js") { return readText(folder + name); }
    QJsonObject params(const std::wstring& name = L"pano.js") { return parse(paramText(name)); }
    QJsonObject node() { return params().value("node").toObject(); }
    QJsonObject controls() { return parse(readText(folder + controlsName)); }

    RecordFixture fixture;
    ViewerProperties props;
    std::vector<hotSpotv3*> list;
    testsupport::TempDir out;
    std::wstring folder;
    std::wstring controlsName;
};

// ---------------------------------------------------------------- text writer

TEST(JsonTextWriter, MembersAreLaidOutOneByOne)
{
    struct Case {
        const char* name;
        QJsonObject object;
        bool tab;
        QString expected;
    };
    QJsonObject nested{{"o", QJsonObject{{"k", 1}}}};
    QJsonObject withNode{{"a", true},
                         {"node", QJsonObject{{"id", "pano"}, {"image", QJsonObject{{"b", 1}, {"a", "x"}}}}}};
    const Case cases[] = {
        {"empty", QJsonObject{}, false, ""},
        {"last without comma", QJsonObject{{"b", "x\ny"}, {"a", 1}}, false, "\"a\": 1,\n\"b\": \"x\\ny\"\n"},
        {"nested indent", nested, false, "\"o\": {\n        \"k\": 1\n    }\n"},
        {"tab", nested, true, "\t\"o\": {\n\t        \"k\": 1\n\t    }\n"},
        {"node and compact image", withNode, false,
         "\"a\": true,\n\"node\": {\n\t\"id\": \"pano\",\n\t\"image\":{\"a\":\"x\",\"b\":1}\n}\n"},
        {"empty node", QJsonObject{{"node", QJsonObject{}}, {"z", 0}}, false, "\"node\": {\n},\n\"z\": 0\n"},
        {"image at top", QJsonObject{{"image", QJsonArray{1, 2}}}, false, "\"image\":[1,2]\n"},
    };
    for (const Case& c : cases) {
        QString text;
        QTextStream stream(&text);
        JsonParameters::jsonToTextStream(stream, c.object.keys(), c.object, c.tab);
        stream.flush();
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(JsonTextWriter, KeysAscendInUtf16Order)
{
    QJsonObject o{{"buttonBox", 1}, {"button", 2}, {"a", 3}, {"Z", 4}, {"\xc3\xa4", 5}};
    EXPECT_EQ(o.keys(), (QStringList{"Z", "a", "button", "buttonBox", "\xc3\xa4"}));
}

TEST(JsonTextWriter, TemplateIsCopiedAsUtf8)
{
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"template.js";
    QFile f(QString::fromStdWString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"x\": \"Gr\xc3\xbc\xc3\x9f\"");
    f.close();
    QString text;
    QTextStream stream(&text);
    JsonParameters::addControlsTemplate(stream, path.c_str());
    JsonParameters::addControlsTemplate(stream, (dir.wpath() + L"missing.js").c_str());
    stream.flush();
    EXPECT_EQ(text, QString::fromUtf8("\"x\": \"Gr\xc3\xbc\xc3\x9f\""));
}

// ------------------------------------------------------------ parameter file

TEST_F(JsonFiles, ParameterFileIsFramedOrderedAndParses)
{
    Settings::aconfig.Title = L"Berg \"Gipfel\"\nTal";
    ASSERT_EQ(write(), 7);
    QString text = paramText();
    EXPECT_TRUE(text.startsWith("ZentrelViewerParams = {\n\"zentrelViewer\": {\n"));
    EXPECT_TRUE(text.endsWith("}\n}"));
    EXPECT_FALSE(text.endsWith("\n}\n"));
    QJsonObject p = parse(text);
    EXPECT_EQ(p.value("version").toString(), "4.1");
    QStringList root = keysAt(text, "");
    EXPECT_EQ(root, (QStringList{"control", "data", "include", "node", "version"}));
    QStringList nodeKeys = keysAt(text, "\t");
    expectAscending(nodeKeys);
    EXPECT_TRUE(nodeKeys.contains("image"));
    // The image stands compact on one line after its tab.
    EXPECT_TRUE(text.contains(QRegularExpression("^\t\"image\":\\{[^\n]*\\},?$", QRegularExpression::MultilineOption)));
    EXPECT_EQ(p["node"].toObject()["textbox"].toArray()[0].toObject()["text"].toString(), "Berg \"Gipfel\"\nTal");
    EXPECT_EQ(p["node"].toObject()["id"].toString(), "pano");
    EXPECT_EQ(p["include"].toArray(), (QJsonArray{QJsonObject{{"src", "pano_controls.js"}}}));
}

TEST_F(JsonFiles, JsonExtensionGivesTheSameText)
{
    ASSERT_NE(write(L"pano.js"), 0);
    QString js = paramText(L"pano.js");
    ASSERT_NE(write(L"pano.json"), 0);
    QString json = paramText(L"pano.json");
    EXPECT_EQ(json, QString(js).replace("pano_controls.js", "pano_controls.json"));
    EXPECT_EQ(parse(json)["node"].toObject()["id"].toString(), "pano");
    EXPECT_EQ(tiles.base, L"pano");
}

TEST_F(JsonFiles, TileWriterIsCalledOnceWithItsArguments)
{
    Settings::aconfig.outputScale = 50;
    fixture.record.imageKind = 1;
    fixture.record.jpegQuality = 77;
    fixture.record.panStart = 10;
    fixture.record.panEnd = 250;
    fixture.record.tiltMin = -40;
    fixture.record.tiltMax = 60;
    fixture.record.spherical = 0;
    fixture.record.colorManagement = &props;
    props.planetSize = 3;
    Settings::fovconfig.hfov = 70;
    ASSERT_EQ(write(L"tour.a.js"), 7);
    EXPECT_EQ(tiles.calls, 1);
    EXPECT_EQ(tiles.image, fixture.record.image);
    EXPECT_EQ(tiles.imageKind, 1);
    EXPECT_EQ(tiles.folder, folder);
    EXPECT_EQ(tiles.prefix, L"");
    EXPECT_EQ(tiles.base, L"tour.a");
    EXPECT_EQ(tiles.viewSeen["hfov"].toDouble(), 70.0);
    EXPECT_EQ(tiles.width, 1000);
    EXPECT_EQ(tiles.height, 500);
    EXPECT_EQ(tiles.notSpherical, 1);
    EXPECT_EQ(tiles.layout, 1);
    EXPECT_EQ(tiles.quality, 77);
    EXPECT_EQ(tiles.hfov, 240.0);
    EXPECT_EQ(tiles.minTilt, -40.0);
    EXPECT_EQ(tiles.maxTilt, 60.0);
    EXPECT_EQ(tiles.spherical, 0);
    EXPECT_EQ(tiles.colorManagement, &props);
    EXPECT_EQ(tiles.planetSize, 3);
    EXPECT_EQ(tiles.viewWidths, props.rectWidth);
    EXPECT_EQ(tiles.viewHeights, props.rectHeight);

    props.viewType = 1; // flat: the plane layout
    fixture.record.spherical = 1;
    ASSERT_EQ(write(), 7);
    EXPECT_EQ(tiles.layout, 2);
    EXPECT_EQ(tiles.notSpherical, 0);
    EXPECT_EQ(node()["image"].toObject()["projection"].toString(), "planar");
}

// A project's blob is written by the library but read from an untrusted
// file: restored with a scale of 20,000 percent and rates that are not
// numbers, it still gives the tile writer the panorama's own size at most
// and the viewer numbers, never JSON null.
TEST_F(JsonFiles, AHostileProjectBlobExportsWithinThePanelsRanges)
{
    _ViewerSettings hostile = Settings::aconfig;
    hostile.outputScale = 20000;
    hostile.PanRate = hostile.TiltRate = hostile.ZoomRate = std::nan("");
    hostile.Restart = -7;
    hostile.AutoPlay = true;
    Settings::aconfig = hostile;
    uint8_t* written = Settings::getConfigAsBinary();
    int32_t length = 0;
    std::memcpy(&length, written, 4);
    std::vector<uint8_t> blob(written, written + length);
    Settings::freeBinaryConfig();
    Settings::setConfigFromBinary(blob.data());
    ASSERT_TRUE(Settings::configFromProject);

    ASSERT_EQ(write(), 7);
    EXPECT_EQ(tiles.width, 2000);
    EXPECT_EQ(tiles.height, 1000);
    const QString text = paramText();
    EXPECT_FALSE(text.contains(QStringLiteral("null"))) << text.toStdString();
    const QJsonObject autoplay = node()["autoplay"].toObject();
    for (const char* key : {"pan", "tilt", "zoom", "restart"}) {
        EXPECT_TRUE(autoplay[key].isDouble()) << key;
        EXPECT_TRUE(std::isfinite(autoplay[key].toDouble())) << key;
    }
    EXPECT_EQ(autoplay["restart"].toInt(), 0);
}

TEST_F(JsonFiles, WithoutTileWriterOrImageTheFileIsWrittenWithoutImage)
{
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        fixture.record.writeTiledImageDataCb = variant == 0 ? nullptr : recordTiles;
        fixture.record.image = variant == 1 ? nullptr : &fixture;
        tiles = TileCall();
        tiles.result = 0; // variant 2: the tile writer finds no image
        EXPECT_EQ(write(), 0);
        QJsonObject n = node();
        EXPECT_EQ(n.contains("image"), variant == 2);
        EXPECT_EQ(n["id"].toString(), "pano");
    }
}

TEST_F(JsonFiles, CameraViewControlAndAutoplayValues)
{
    struct Case {
        const char* name;
        double panStart, panEnd, tiltMin, tiltMax, hfovMin, hfovMax;
        bool flat, vrMode;
        // expectations
        double maxpan, mintilt, maxtilt;
        bool hasMinHfov, hasMaxHfov, hasVr;
    };
    const Case cases[] = {
        {"defaults", 0, 360, -90, 90, 5.0, 140.0, false, false, 360, -90, 90, false, false, false},
        {"limits written", 0, 360, -90, 90, 5.5, 120.0, false, false, 360, -90, 90, true, true, false},
        {"clamped", 0, 400, -120, 95, 5.0, 140.0, false, false, 360, -90, 90, false, false, false},
        {"full sphere vr", 0, 360, -90, 90, 5.0, 140.0, false, true, 360, -90, 90, false, false, true},
        {"359.98 no vr", 0, 359.98, -90, 90, 5.0, 140.0, false, true, 359.98, -90, 90, false, false, false},
        {"partial tilt no vr", 0, 360, -60, 60, 5.0, 140.0, false, true, 360, -60, 60, false, false, false},
        {"flat no vr", 0, 360, -90, 90, 5.0, 140.0, true, true, 360, -90, 90, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.record.panStart = c.panStart;
        fixture.record.panEnd = c.panEnd;
        fixture.record.tiltMin = c.tiltMin;
        fixture.record.tiltMax = c.tiltMax;
        Settings::fovconfig.hfovMin = c.hfovMin;
        Settings::fovconfig.hfovMax = c.hfovMax;
        Settings::fovconfig.pan = 12;
        Settings::fovconfig.tilt = -3;
        Settings::fovconfig.hfov = 80;
        props.viewType = c.flat ? 1 : 0;
        Settings::aconfig.AddVrMode = c.vrMode;
        Settings::aconfig.VrDisplayType = 1;
        Settings::aconfig.PanRate = 4;
        Settings::aconfig.TiltRate = 2;
        ASSERT_NE(write(), 0);
        QJsonObject p = params();
        QJsonObject cam = p["node"].toObject()["camera"].toObject();
        EXPECT_EQ(cam["maxpan"].toDouble(), c.maxpan);
        EXPECT_EQ(cam["mintilt"].toDouble(), c.mintilt);
        EXPECT_EQ(cam["maxtilt"].toDouble(), c.maxtilt);
        EXPECT_EQ(cam.contains("minhfov"), c.hasMinHfov);
        EXPECT_EQ(cam.contains("maxhfov"), c.hasMaxHfov);
        QJsonObject control = p["control"].toObject();
        EXPECT_EQ(control.contains("enablevrcontroller"), c.hasVr);
        EXPECT_EQ(control["vrdisplay"].toString(), c.hasVr ? "splitscreen" : "");
        QJsonObject view = p["node"].toObject()["view"].toObject();
        QJsonObject autoplay = p["node"].toObject()["autoplay"].toObject();
        if (c.flat) {
            EXPECT_EQ(view, (QJsonObject{{"mode", "fitInWindow"}}));
            EXPECT_EQ(autoplay["x"].toDouble(), 0.04);
            EXPECT_EQ(autoplay["y"].toDouble(), 0.02);
            EXPECT_FALSE(autoplay.contains("pan"));
        } else {
            EXPECT_EQ(view, (QJsonObject{{"pan", 12}, {"tilt", -3}, {"hfov", 80}}));
            EXPECT_EQ(autoplay["pan"].toDouble(), 4.0);
            EXPECT_FALSE(autoplay.contains("x"));
        }
        EXPECT_EQ(autoplay["restart"].toInt(), 5);
        EXPECT_EQ(autoplay["status"].toString(), "off");
    }
}

TEST_F(JsonFiles, ControlDataTitleLogoAndAudio)
{
    _ViewerSettings& c = Settings::aconfig;
    c.ZoomMode = 1;
    c.MouseMode = 0;
    c.TextColor = 0xABCDEF;
    c.ShadowColor = 0x010203;
    c.Title = L"Gipfel";
    c.LogoFile = L"logo.png";
    c.SoundFile = L"wind.mp3";
    c.ShortDescription = L"Kurz";
    c.InfoHTML = L"<b>Info</b>";
    c.InfoGlobal = true;
    c.AudioGlobal = true;
    c.TBDesign = 3;
    ASSERT_NE(write(), 0);
    QJsonObject p = params();
    EXPECT_EQ(p["control"].toObject(),
              (QJsonObject{{"mousemode", "move"}, {"touchmode", "drag"}, {"zoomtocursor", false}}));
    QJsonObject data = p["data"].toObject();
    EXPECT_EQ(data["id"].toString(), "globalData");
    EXPECT_EQ(data["messageBoxStyle"].toString(), JsonParameters::messageBoxStyle(3));
    EXPECT_EQ(data["infoTextBox"].toObject()["id"].toString(), "infobox");
    EXPECT_TRUE(data["infoTextBox"].toObject()["text"].toString().endsWith("<b>Info</b></div>"));
    EXPECT_EQ(p["audio"].toObject(),
              (QJsonObject{{"id", "gAudio"}, {"src", "wind.mp3"}, {"loop", true}, {"autoplay", true}}));
    EXPECT_EQ(p["logo"].toObject(), (QJsonObject{{"src", "logo.png"}, {"href", ""}, {"target", "_blank"},
                                                  {"style", "max-width: 80%;"}}));
    QJsonObject n = p["node"].toObject();
    EXPECT_FALSE(n.contains("data"));
    EXPECT_FALSE(n.contains("audio"));
    EXPECT_EQ(n["view"].toObject()["shortdescription"].toString(), "Kurz");
    EXPECT_EQ(n["textbox"].toArray()[0].toObject()["style"].toString(),
              " color:#abcdef; font-family: Arial,Helvetica,sans-serif; text-shadow: 0px 0px 3.8px #010203, 0px 0px "
              "2.5px #010203, 0px 0px 1.7px #010203; font-size: 12px; font-weight: bold; text-align:center;");

    c.InfoGlobal = false;
    c.AudioGlobal = false;
    ASSERT_NE(write(), 0);
    p = params();
    n = p["node"].toObject();
    EXPECT_EQ(p["data"].toObject().keys(), (QStringList{"id", "messageBoxStyle"}));
    EXPECT_EQ(n["data"].toObject()["id"].toString(), "localData");
    EXPECT_EQ(n["audio"].toObject()["id"].toString(), "lAudio");
    EXPECT_FALSE(p.contains("audio"));
}

TEST_F(JsonFiles, LocationIsAskedForWhatTheElementsNeed)
{
    struct Case {
        bool addMap, addOrientation, radar, flat;
        int calls;
        bool position, heading;
    };
    const Case cases[] = {
        {false, false, false, false, 0, false, false}, {false, true, false, false, 1, false, true},
        {true, false, false, false, 1, true, false},   {true, false, true, false, 1, true, true},
        {true, false, true, true, 1, true, false},     {false, true, false, true, 1, false, false},
    };
    fixture.record.panoramaBase = &props;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.addMap << c.addOrientation << c.radar << c.flat);
        locationCall = LocationCall();
        Settings::aconfig.AddMap = c.addMap;
        Settings::aconfig.AddOrientation = c.addOrientation;
        Settings::aconfig.MapRadar = c.radar;
        props.viewType = c.flat ? 1 : 0;
        ASSERT_NE(write(), 0);
        QJsonObject p = params();
        QJsonObject n = p["node"].toObject();
        EXPECT_EQ(locationCall.calls, c.calls);
        EXPECT_EQ(n.contains("location"), c.calls == 1);
        if (c.calls == 0) continue;
        EXPECT_EQ(locationCall.panorama, &props);
        EXPECT_EQ(locationCall.position, c.position);
        EXPECT_EQ(locationCall.heading, c.heading);
        // The map alone still lists the gallery file.
        EXPECT_EQ(p["include"].toArray().size(), c.addMap ? 2 : 1);
    }
    // Without the callback the location is stored empty.
    fixture.record.getJsonLocationDataCb = nullptr;
    Settings::aconfig.AddOrientation = true;
    ASSERT_NE(write(), 0);
    EXPECT_EQ(node()["location"].toObject(), QJsonObject());
}

// ------------------------------------------------------------- controls file

TEST_F(JsonFiles, ControlsFileMembersAndSettings)
{
    RecordingElements elements;
    exportHooks().elements = &elements;
    _ViewerSettings& c = Settings::aconfig;
    c.BackgroundColor = 0x00AB0C;
    c.AddOrientation = true;
    c.AddGallery = true;
    c.GalleryButtons = 0;
    c.contextMenu.AddContextMenu = true;
    c.contextMenu.entries = defaultContextMenuEntries();
    c.LittlePlanetIntro = true;
    ASSERT_NE(write(), 0);
    QString text = readText(folder + controlsName);
    EXPECT_TRUE(text.startsWith("ZentrelViewerParams = {\n\"zentrelViewer\": {\n"));
    EXPECT_TRUE(text.endsWith("}\n}"));
    QJsonObject ctl = parse(text);
    EXPECT_EQ(keysAt(text, ""), (QStringList{"actions", "button", "buttonBox", "contextmenu", "events",
                                             "orientation", "settings", "translate"}));
    EXPECT_EQ(ctl["settings"].toObject(),
              (QJsonObject{{"backgroundcolor", "#00ab0c"}, {"safeareamargin", "-8 -8 -8 -8"}}));
    EXPECT_EQ(ctl["translate"].toObject()["de"].toObject()["Fullscreen"].toString(), "Vollbild");
    QJsonArray actions = ctl["actions"].toArray();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0].toObject()["id"].toString(), "littlePlanetIntro");
    EXPECT_EQ(actions[1].toObject()["id"].toString(), "showMessage");
    EXPECT_EQ(actions[2].toObject()["id"].toString(), "hideMessage");
    EXPECT_EQ(actions[3].toObject()["id"].toString(), "toggleMessage");
    EXPECT_EQ(ctl["button"].toArray().size(), 2); // show-toolbar, gallery arrows; no VR without the mode

    // The gallery file: its own framing, this export first.
    QString gallery = readText(folder + L"zentrelViewerGallery.js");
    EXPECT_TRUE(gallery.startsWith("ZentrelViewerParams = {\n\"zentrelViewer\":\n{\n"));
    EXPECT_TRUE(gallery.endsWith("}\n\n}"));
    EXPECT_EQ(parse(gallery)["gallery"].toArray()[0].toObject()["href"].toString(), "pano.js");
    EXPECT_EQ(params()["include"].toArray(), (QJsonArray{QJsonObject{{"src", "pano_controls.js"}},
                                                         QJsonObject{{"src", "zentrelViewerGallery.js"}}}));
}

TEST_F(JsonFiles, ControlsFileFollowsTheSwitches)
{
    struct Case {
        const char* name;
        bool toolbar, orientation, flat, emptyMenu, vr;
        int element, design;
        QStringList keys;
        int clamped;
        std::vector<bool> eventFlags; // gyro, gyro on, intro, vr
    };
    const Case cases[] = {
        {"toolbar off", false, false, false, false, false, 0, 2, {"actions", "contextmenu", "events", "settings", "translate"}, 2, {true, true, false, false}},
        {"design 9 is 7", true, false, false, false, false, 0, 9, {"actions", "button", "buttonBox", "contextmenu", "events", "settings", "translate"}, 7, {true, true, false, false}},
        {"design -1 is 0", true, false, false, true, false, 0, -1, {"actions", "button", "buttonBox", "events", "settings"}, 0, {true, true, false, false}},
        {"compass in toolbar", false, true, false, true, false, 10, 1, {"actions", "events", "settings"}, 1, {true, true, false, false}},
        {"radar in toolbar", false, true, false, true, false, 11, 1, {"actions", "events", "settings"}, 1, {true, true, false, false}},
        {"compass", false, true, false, true, false, 3, 1, {"actions", "events", "orientation", "settings"}, 1, {true, true, false, false}},
        {"flat", false, true, true, true, true, 3, 1, {"actions", "events", "settings"}, 1, {false, false, false, false}},
        {"vr", true, false, false, true, true, 0, 1, {"actions", "button", "buttonBox", "events", "settings"}, 1, {true, true, false, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingElements elements;
        exportHooks().elements = &elements;
        _ViewerSettings& c = Settings::aconfig;
        c.AddToolbar = k.toolbar;
        c.AddOrientation = k.orientation;
        c.OrientationElement = k.element;
        c.AddVrMode = k.vr;
        c.AddGyro = true;
        c.GyroEnabled = true;
        c.TBDesign = k.design;
        c.contextMenu.AddContextMenu = true;
        c.contextMenu.entries = k.emptyMenu ? std::vector<_contextMenuEntry>() : defaultContextMenuEntries();
        props.viewType = k.flat ? 1 : 0;
        ASSERT_NE(write(), 0);
        QString text = readText(folder + controlsName);
        parse(text);
        EXPECT_EQ(keysAt(text, ""), k.keys);
        EXPECT_EQ(Settings::aconfig.TBDesign, k.clamped);
        for (int d : elements.designs) EXPECT_EQ(d, k.clamped);
        // Gyroscope pieces with the gyroscope or VR, VR handlers only with VR.
        QJsonObject events = parse(text)["events"].toObject();
        bool gyroPieces = k.eventFlags[0] || k.eventFlags[3];
        EXPECT_EQ(events["onscenechanged"].toString() != "function(){}", gyroPieces);
        EXPECT_EQ(events["oninit"].toString().contains("checkForGyroscope"), gyroPieces);
        EXPECT_EQ(events["ongyroscopeavailable"].toString().contains("o.onclick()"), k.eventFlags[1]);
        EXPECT_EQ(events.contains("onentervrmode"), k.eventFlags[3]);
        EXPECT_EQ(events.contains("onexitvrmode"), k.eventFlags[3]);
        EXPECT_EQ(params()["data"].toObject()["messageBoxStyle"].toString(),
                  JsonParameters::messageBoxStyle(k.clamped));
        if (k.vr && k.toolbar) EXPECT_EQ(parse(text)["button"].toArray().size(), 3);
    }
}

TEST_F(JsonFiles, WithoutViewerElementsTheirMembersAreMissing)
{
    Settings::aconfig.AddGallery = true;
    Settings::aconfig.contextMenu.AddContextMenu = true;
    Settings::aconfig.contextMenu.entries = defaultContextMenuEntries();
    ASSERT_NE(write(), 0);
    QString text = readText(folder + controlsName);
    QJsonObject ctl = parse(text);
    EXPECT_EQ(keysAt(text, ""), (QStringList{"actions", "button", "events", "settings"}));
    ASSERT_EQ(ctl["button"].toArray().size(), 1);
    EXPECT_EQ(ctl["button"].toArray()[0].toObject()["id"].toString(), "showTbButton");
    EXPECT_EQ(ctl["actions"].toArray().size(), 3);
    EXPECT_EQ(parse(readText(folder + L"zentrelViewerGallery.js"))["gallery"].toArray(), QJsonArray());
}

// ---------------------------------------------------------------- hotspots

TEST(UnitToDeg, WorkedValues)
{
    struct Case {
        double x, y;
        bool linear;
        double extent, upper, lower, width;
        double pan, tilt;
    };
    const Case cases[] = {
        {0.0, 0.25, false, 360, -30, 30, 4000, 0.0, -16.1021},
        {0.5, 0.5, true, 360, -90, 90, 4000, 180.0, 0.0},
        {0.25, 0.75, true, 180, -60, 30, 1000, 45.0, 7.5},
        {0.5, 0.5, false, 360, -30, 30, 4000, 180.0, 0.0},
        {1.0, 0.0, false, 200, -45, 10, 3000, 200.0, -45.0},
    };
    for (const Case& c : cases) {
        tVertex v(c.x, c.y);
        double pan = -1, tilt = -1;
        JsonParameters::unitToDeg(&v, c.linear, &pan, &tilt, c.extent, c.upper, c.lower, c.width, 0);
        EXPECT_NEAR(pan, c.pan, 1e-9);
        EXPECT_NEAR(tilt, c.tilt, 5e-5) << c.x << "," << c.y;
    }
}

TEST_F(JsonFiles, HotspotEntriesCarryTheWorkedValues)
{
    QDir().mkpath(QString::fromStdWString(folder));
    std::wstring door = out.wpath() + L"door.png";
    QFile d(QString::fromStdWString(door));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(pngBytes(4, 4));
    d.close();

    hotSpotv3* link = add(hsBitmap);
    link->bitmapPath = L":/icons/hotspots/arrow1.png";
    link->x = 0.5;
    link->y = 0.5;
    link->opacity2 = 20;
    link->openEffect = 3;
    link->text = "Zur T\xc3\xbcr";
    hotSpotv3* embedded = add(hsBitmap);
    embedded->bitmapPath = door;
    embedded->embedded = 1;
    embedded->embeddedWidth = 0.1f;
    embedded->rotate = 15;
    embedded->openEffect = 0;
    hotSpotv3* info = add(hsBitmap);
    info->bitmapPath = door;
    info->clickAction = 1;
    hotSpotv3* sprite = add(hsSprite);
    sprite->bitmapPath = door;
    sprite->clickAction = 2;
    sprite->frameCount = 8;
    sprite->frameWidth = 64;
    sprite->frameHeight = 32;
    sprite->duration = 1.5;
    sprite->mouseOver = true;
    sprite->delay = 2;
    sprite->cycleCount = 3;
    sprite->startFrame = 2;
    hotSpotv3* polygon = add(hsOutline);
    polygon->outline = new HotspotOutline;
    polygon->bitmapPath = door;
    add(hsCircle); // a shape without picture

    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale must not leak into the texts
    ASSERT_NE(write(), 0);
    std::setlocale(LC_NUMERIC, "C");
    QJsonObject n = node();
    EXPECT_EQ(n["hotspots"].toObject(), (QJsonObject{{"visible", true}}));
    QJsonArray entries = n["hotspot"].toArray();
    ASSERT_EQ(entries.size(), 4);

    QJsonObject e0 = entries[0].toObject();
    EXPECT_EQ(e0["bitmap"].toString(), "dud_arrow1.png");
    EXPECT_EQ(e0["opacity"].toString(), "1.00;0.80");
    EXPECT_EQ(e0["position"].toString(), "180.0000,0.0000");
    EXPECT_EQ(e0["unit"].toString(), "deg");
    EXPECT_EQ(e0["bitmapscale"].toString(), "1.0;1.1");
    EXPECT_EQ(e0["bitmaptype"].toString(), "floating");
    EXPECT_EQ(e0["transition"].toString(), "zoomin,2;blend,2");
    EXPECT_EQ(e0["href"].toString(), "");
    EXPECT_EQ(e0["target"].toString(), "");
    EXPECT_EQ(e0["textbox"].toObject()["text"].toString(), QString::fromUtf8("Zur T\xc3\xbcr"));
    ASSERT_EQ(exportedResources.size(), 1u);
    EXPECT_EQ(exportedResources[0].first, L":/icons/hotspots/arrow1.png");
    EXPECT_EQ(exportedResources[0].second, folder + L"dud_arrow1.png");

    QJsonObject e1 = entries[1].toObject();
    EXPECT_EQ(e1["bitmap"].toString(), "door.png");
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(folder + L"door.png")));
    EXPECT_NEAR(e1["embeddedwidth"].toDouble(), 36.0000005, 1e-6);
    EXPECT_EQ(e1["rotate"].toDouble(), 15.0);
    EXPECT_EQ(e1["bitmaptype"].toString(), "embedded");
    EXPECT_FALSE(e1.contains("bitmapscale"));
    EXPECT_EQ(e1["transition"].toString(), "");

    QJsonObject e2 = entries[2].toObject();
    EXPECT_EQ(e2["href"].toString(), "javascript:");
    EXPECT_FALSE(e2.contains("onclick"));
    EXPECT_FALSE(e2.contains("hsinfo"));
    EXPECT_FALSE(e2.contains("target"));

    QJsonObject e3 = entries[3].toObject();
    EXPECT_EQ(e3["bitmapscale"].toString(), "1.0");
    EXPECT_FALSE(e3.contains("href"));
    EXPECT_FALSE(e3.contains("transition"));
    EXPECT_EQ(e3["animation"].toObject(), (QJsonObject{{"width", 64}, {"height", 32}, {"frames", 8},
                                                        {"duration", 1.5}, {"mouseover", true}, {"frameOffset", 2}}));
}

TEST_F(JsonFiles, HotspotVariantsAsCases)
{
    struct Case {
        const char* name;
        int type, clickAction, effect, frames, startFrame, cycles;
        bool mouseOver;
        double delay;
        const char* info;
        QStringList present, absent;
    };
    const Case cases[] = {
        {"blend", hsBitmap, 0, 1, 0, 0, 0, false, 0, "", {"transition"}, {"onclick"}},
        {"unknown effect bit", hsBitmap, 0, 4, 0, 0, 0, false, 0, "", {"href", "target"}, {"transition"}},
        {"other action", hsBitmap, 3, 1, 0, 0, 0, false, 0, "", {}, {"href", "target", "transition", "onclick"}},
        {"info", hsBitmap, 1, 0, 0, 0, 0, false, 0, "<i>x</i>", {"onclick", "hsinfo", "href"}, {"target"}},
        {"one frame", hsSprite, 2, 0, 1, 0, 0, false, 0, "", {}, {"animation"}},
        {"timed sprite", hsSprite, 2, 0, 4, 0, 2, false, 0.5, "", {"animation"}, {}},
    };
    QDir().mkpath(QString::fromStdWString(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (hotSpotv3* h : list) delete h;
        list.clear();
        hotSpotv3* h = add(c.type);
        h->bitmapPath = L":/x/pin.png";
        h->clickAction = c.clickAction;
        h->openEffect = c.effect;
        h->frameCount = c.frames;
        h->startFrame = c.startFrame;
        h->cycleCount = c.cycles;
        h->mouseOver = c.mouseOver;
        h->delay = c.delay;
        h->info = c.info;
        ASSERT_NE(write(), 0);
        QJsonObject e = node()["hotspot"].toArray()[0].toObject();
        for (const QString& k : c.present) EXPECT_TRUE(e.contains(k)) << k.toStdString();
        for (const QString& k : c.absent) EXPECT_FALSE(e.contains(k)) << k.toStdString();
        if (QString(c.name) == "blend") EXPECT_EQ(e["transition"].toString(), "blend,2");
        if (QString(c.name) == "timed sprite")
            EXPECT_EQ(e["animation"].toObject(), (QJsonObject{{"width", 0}, {"height", 0}, {"frames", 4},
                                                              {"duration", 0}, {"delay", 0.5}, {"iterations", 2}}));
    }
}

TEST_F(JsonFiles, LensFlaresCountAndFlatImages)
{
    hotSpotv3* flare = add(hsLensFlareFirst + 2);
    flare->x = 0.25;
    flare->y = 0.5;
    list.push_back(nullptr); // a null entry is not counted
    hotSpotv3* info = add(hsBitmap);
    info->bitmapPath = L":/x/info.png";
    info->clickAction = 1;
    info->info = "Hallo";
    info->x = 0.25;
    info->y = 0.75;
    Settings::aconfig.TBDesign = 1;
    ASSERT_NE(write(), 0);
    QJsonObject n = node();
    QJsonObject box = n["hotspot"].toArray()[0].toObject()["hsinfo"].toObject();
    EXPECT_EQ(box["id"].toString(), "hsinfo1");
    EXPECT_EQ(box["text"].toString(), "<div style='padding: 16px;'>Hallo</div>");
    EXPECT_EQ(n["hotspot"].toArray()[0].toObject()["onclick"].toString(),
              "function(){ this.viewer.action('toggleMessage',this.hsinfo); }");
    EXPECT_EQ(n["lensflare"].toArray(),
              (QJsonArray{QJsonObject{{"pan", 90}, {"tilt", 0}, {"type", 2}, {"brightening", 1}, {"scale", 1}}}));

    props.viewType = 1;
    ASSERT_NE(write(), 0);
    n = node();
    EXPECT_FALSE(n.contains("lensflare"));
    QJsonObject e = n["hotspot"].toArray()[0].toObject();
    EXPECT_EQ(e["position"].toString(), "0.2500,0.7500");
    EXPECT_EQ(e["unit"].toString(), "norm");
}

TEST_F(JsonFiles, PolygonsAloneGiveVisibilityButNoEntries)
{
    hotSpotv3* polygon = add(hsOutline);
    polygon->outline = new HotspotOutline;
    Settings::aconfig.ShowHotspots = false;
    ASSERT_NE(write(), 0);
    QJsonObject n = node();
    EXPECT_EQ(n["hotspots"].toObject(), (QJsonObject{{"visible", false}}));
    EXPECT_FALSE(n.contains("hotspot"));
    list.clear();
    delete polygon->outline;
    delete polygon;
    ASSERT_NE(write(), 0);
    EXPECT_FALSE(node().contains("hotspots"));
}

TEST_F(JsonFiles, SameNamedGraphicsFromTwoFoldersStayApart)
{
    std::wstring a = out.wpath() + L"a/door.png", b = out.wpath() + L"b/door.png";
    for (const std::wstring& path : {a, b}) {
        QDir().mkpath(QString::fromStdWString(ExtractFilePath(path)));
        QFile f(QString::fromStdWString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path == a ? pngBytes(3, 3) : pngBytes(5, 5));
    }
    QDir().mkpath(QString::fromStdWString(folder));
    for (const std::wstring* path : {&a, &b, &a}) add(hsBitmap)->bitmapPath = *path;
    ASSERT_NE(write(), 0);
    QJsonArray entries = node()["hotspot"].toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject()["bitmap"].toString(), "door.png");
    EXPECT_EQ(entries[1].toObject()["bitmap"].toString(), "door_2.png");
    EXPECT_EQ(entries[2].toObject()["bitmap"].toString(), "door.png");
    EXPECT_EQ(QImage(QString::fromStdWString(folder + L"door.png")).width(), 3);
    EXPECT_EQ(QImage(QString::fromStdWString(folder + L"door_2.png")).width(), 5);
}

// A project names hotspot pictures by full path and may come from anyone:
// a path is copied only when the file is a picture that decodes, whatever
// its name says, and under a picture's name; the entry stays, without its
// picture and without the refused file's name.
TEST_F(JsonFiles, HotspotPathsThatAreNoPicturesAreNotCopied)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* copy; // "" refused
    };
    QByteArray gifHeaderOnly = "GIF89a=0;document.title='x';";
    const Case cases[] = {
        {"key.png", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n", ""},
        {"Zentrel.INI", "[Maps]\nGAPIKey=secret\n", ""},
        {"empty.png", "", ""},
        {"pin.png", pngBytes(6, 6), "pin.png"},
        {"pin-named-txt.txt", pngBytes(7, 7), "pin-named-txt.png"}, // the bytes count, not the name
        {"zentrelViewer.js", gifHeaderOnly, ""}, // a picture's header in front of a script
        {"zentrelViewerGallery.json", pngBytes(4, 4), "zentrelViewerGallery.png"},
    };
    QDir().mkpath(QString::fromStdWString(folder));
    for (const Case& c : cases) {
        const std::wstring source = out.wpath() + L"home/" + QString::fromLatin1(c.name).toStdWString();
        QDir().mkpath(QString::fromStdWString(ExtractFilePath(source)));
        QFile f(QString::fromStdWString(source));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        add(hsBitmap)->bitmapPath = source;
    }
    add(hsBitmap)->bitmapPath = out.wpath() + L"home/"; // a folder
    add(hsBitmap)->bitmapPath = L"/dev/zero";           // no plain file
    ASSERT_NE(write(), 0);
    QJsonArray entries = node()["hotspot"].toArray();
    ASSERT_EQ(entries.size(), int(std::size(cases)) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(entries[int(i)].toObject()["bitmap"].toString(), QString::fromLatin1(cases[i].copy));
        if (*cases[i].copy)
            EXPECT_TRUE(QFile::exists(QString::fromStdWString(folder) + QString::fromLatin1(cases[i].copy)));
        if (std::strcmp(cases[i].name, cases[i].copy) != 0)
            EXPECT_FALSE(QFile::exists(QString::fromStdWString(folder) + QString::fromLatin1(cases[i].name)));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(folder) + "zero"));
}

// ------------------------------------------------------------ write failures

TEST_F(JsonFiles, FilesThatCannotBeWrittenAreNotListedAndFail)
{
    QDir().mkpath(QString::fromStdWString(folder));
    Settings::aconfig.AddGallery = true;
    struct Case {
        const char* name;
        std::wstring blocked; // made a folder, or a link to a full device
        bool full;
        int include;
    };
    const Case cases[] = {
        {"controls is a folder", L"pano_controls.js", false, 1},
        {"gallery is a folder", L"zentrelViewerGallery.js", false, 1},
        {"controls on a full disk", L"pano_controls.js", true, 1},
        {"gallery on a full disk", L"zentrelViewerGallery.js", true, 1},
    };
    const bool haveFull = QFile::exists("/dev/full");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.full && !haveFull) continue;
        QString blocked = QString::fromStdWString(folder + c.blocked);
        QFile::remove(blocked);
        if (c.full)
            ASSERT_TRUE(QFile::link("/dev/full", blocked));
        else
            ASSERT_TRUE(QDir().mkpath(blocked));
        EXPECT_EQ(write(), 0);
        QJsonArray include = params()["include"].toArray();
        EXPECT_EQ(include.size(), c.include);
        for (const QJsonValue& entry : include)
            EXPECT_NE(entry.toObject()["src"].toString(), QString::fromStdWString(c.blocked));
        if (c.full)
            QFile::remove(blocked);
        else
            QDir(blocked).removeRecursively();
    }

    // The parameter file itself: on a full disk, or in a folder that cannot be made.
    if (haveFull) {
        QString param = QString::fromStdWString(folder + L"pano.js");
        QFile::remove(param);
        ASSERT_TRUE(QFile::link("/dev/full", param));
        EXPECT_EQ(write(), 0);
        QFile::remove(param);
    }
    QFile blocker(QString::fromStdWString(out.wpath() + L"file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    folder = out.wpath() + L"file/sub/";
    EXPECT_EQ(write(), 0);
}

// ---------------------------------------------------------------- main events

TEST(MainEvents, HandlersFollowFlagsAndDesigns)
{
    QJsonObject controls;
    QJsonArray actions;
    JsonParameters::addEvents(controls, actions, 0, false, false, false, false);
    QJsonObject plain = controls["events"].toObject();
    EXPECT_EQ(plain["id"].toString(), "mainEvents");
    EXPECT_EQ(plain["onscenechanged"].toString(), "function(){}");
    EXPECT_EQ(plain["oninit"].toString(),
              "function(){ var g = this.viewer.gallery(); this.viewer.hasGallery = ((!!g) && g.length>1);  }");
    EXPECT_EQ(plain["onexit"].toString(), "function(){  var d=this.viewer.get('localData'); if "
                                          "(!!d&&d.infoTextBox){ this.viewer.action('hideMessage'); }}");
    EXPECT_FALSE(plain.contains("onentervrmode"));
    EXPECT_TRUE(actions.isEmpty());

    // VR alone brings the gyroscope pieces; the intro its named function.
    JsonParameters::addEvents(controls, actions, 0, false, false, true, true);
    QJsonObject vr = controls["events"].toObject();
    EXPECT_TRUE(vr["onscenechanged"].toString().contains("enableGyroscope(!0)"));
    EXPECT_TRUE(vr["onexit"].toString().endsWith("this.viewer.gyroscopeEnabled();\t}"));
    EXPECT_TRUE(vr["oninit"].toString().endsWith("v.pan,v.tilt,v.hfov);  }"));
    EXPECT_TRUE(vr.contains("onentervrmode") && vr.contains("onexitvrmode"));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].toObject()["id"].toString(), "littlePlanetIntro");

    auto handlers = [](int design) {
        QJsonObject c;
        QJsonArray a;
        JsonParameters::addEvents(c, a, design, true, false, false, false);
        QJsonObject e = c["events"].toObject();
        return QStringList{e["onplay"].toString(), e["onstop"].toString(), e["onstartaudio"].toString(),
                           e["onstopaudio"].toString()};
    };
    EXPECT_EQ(handlers(0), handlers(7));
    EXPECT_EQ(handlers(2), handlers(3));
    EXPECT_NE(handlers(0), handlers(1));
    EXPECT_NE(handlers(4), handlers(5));
    EXPECT_NE(handlers(5), handlers(6));
    EXPECT_EQ(handlers(6)[1], "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; "
                              "o.updateSkins(); } } ");
}

TEST_F(JsonFiles, TabsInHandlersAreJsonEscapes)
{
    Settings::aconfig.TBDesign = 0;
    ASSERT_NE(write(), 0);
    QString text = readText(folder + controlsName);
    EXPECT_TRUE(text.contains("28,28)';\\to.skinactive")); // the escape, not a raw tab
    EXPECT_FALSE(text.contains("';\to.skinactive"));
    EXPECT_TRUE(parse(text)["events"].toObject()["onplay"].toString().contains("';\to.skinactive"));
}

// ------------------------------------------------------- show-toolbar button

TEST(ShowToolbarButton, PlacesLooksAndHandlersByDesign)
{
    struct Case {
        int design;
        bool showToolbar;
        int xoff, yoff, width, height;
        bool hover;
    };
    const Case cases[] = {
        {0, true, 0, 0, 24, 24, false},  {0, false, 0, 0, 24, 24, false}, {1, true, 0, -52, 28, 24, false},
        {1, false, 0, 0, 28, 24, false}, {4, true, 8, -52, 28, 28, false}, {4, false, 8, 4, 28, 28, false},
        {2, true, 0, -52, 24, 24, true}, {7, false, 0, 0, 24, 24, true},
    };
    const QString buttonPiece = "'onComplete': function(a){ a.setVisible(false);  tb.running = false; }}); ";
    for (const Case& c : cases) {
        for (bool gallery : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.design << c.showToolbar << gallery);
            Settings::aconfig.ShowToolbar = c.showToolbar;
            Settings::aconfig.AddGallery = gallery;
            QJsonArray buttons;
            JsonParameters::addTBButton(buttons, c.design);
            ASSERT_EQ(buttons.size(), 1);
            QJsonObject b = buttons[0].toObject();
            EXPECT_EQ(b["id"].toString(), "showTbButton");
            EXPECT_EQ(b["align"].toString(), "leftbottom");
            EXPECT_EQ(b["xoff"].toInt(-1), c.xoff);
            EXPECT_EQ(b["yoff"].toInt(-1), c.yoff);
            EXPECT_EQ(b["width"].toInt(), c.width);
            EXPECT_EQ(b["height"].toInt(), c.height);
            EXPECT_EQ(b.contains("skinhover"), c.hover);
            EXPECT_TRUE(b["skin"].toString().contains("copy(defaultSkin,128,192,64,64,"));
            QString click = b["onclick"].toString();
            EXPECT_EQ(click.contains("galleryBtnPrev"), gallery);
            EXPECT_LT(click.indexOf("galleryBtnPrev"), click.indexOf("galleryBtnNext") + (gallery ? 0 : 1));
            if (!gallery && c.design != 0) EXPECT_TRUE(click.endsWith(buttonPiece + "}"));
            if (!gallery && c.design == 0) EXPECT_TRUE(click.endsWith("this.updateStyles(); }"));
            EXPECT_EQ(click.contains("'easeOutExpo'"), c.design == 1);
            if (c.design == 0)
                EXPECT_EQ(b["oninit"].toString(), c.showToolbar
                                                      ? "function(){ this.setVisible(false); this.allowClick = false; }"
                                                      : "function(){ this.setVisible(true); this.allowClick = true; }");
            else
                EXPECT_EQ(b["oninit"].toString().startsWith("function(){ this.setVisible(false);"), c.showToolbar);
        }
    }
}

// ---------------------------------------------------------------- VR buttons

TEST(VrButtons, LeftThenRightAfterWhatIsThere)
{
    for (int design = 0; design < 8; ++design) {
        SCOPED_TRACE(design);
        QJsonArray buttons{QJsonObject{{"id", "showTbButton"}}};
        JsonParameters::addVrButtons(buttons, design);
        ASSERT_EQ(buttons.size(), 3);
        QJsonObject left = buttons[1].toObject(), right = buttons[2].toObject();
        EXPECT_EQ(left["id"].toString(), "leftStereoButton");
        EXPECT_EQ(left["align"].toString(), "leftbottom");
        EXPECT_EQ(left["xoff"].toInt(), 8);
        EXPECT_EQ(right["id"].toString(), "rightStereoButton");
        EXPECT_EQ(right["align"].toString(), "bottom");
        EXPECT_EQ(right["xoff"].toInt(), 22);
        for (const QJsonObject& b : {left, right}) {
            EXPECT_EQ(b["yoff"].toInt(), 8);
            EXPECT_EQ(b["width"].toInt(), 28);
            EXPECT_FALSE(b["visible"].toBool(true));
            EXPECT_EQ(b["onclick"].toString(), "function(){ this.viewer.exitVRMode();  } ");
            EXPECT_TRUE(b["skin"].toString().contains("copy(defaultSkin,192,256,64,64,"));
        }
        // Design 4 draws a round border instead of the opacity looks.
        EXPECT_EQ(left["style"].toString().contains("opacity"), design != 4);
        EXPECT_EQ(left["stylehover"].toString().contains("opacity"), design != 4);
        EXPECT_EQ(left.contains("styleactive"), design == 4);
        EXPECT_EQ(left["skinactive"].toString(),
                  design == 4 ? "shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,2,2,24,24)"
                              : "dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);"
                                "comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,11,11,28,28);");
    }
}

// ---------------------------------------------------------------- wiring

TEST(Wiring, TheLibraryWiresItsConfigurationWriterAndKeepsAStandIn)
{
    ExportHooks& hooks = exportHooks();
    ConfigurationWriter* saved = hooks.configuration;
    hooks.configuration = nullptr;
    wireExportHooks();
    ASSERT_NE(hooks.configuration, nullptr);
    ConfigurationWriter* wired = hooks.configuration;
    wireExportHooks();
    EXPECT_EQ(hooks.configuration, wired);
    hooks.configuration = saved;
}

// ---------------------------------------------------------------- message box

TEST(MessageBox, DesignsAndOutOfRange)
{
    QJsonObject box;
    JsonParameters::createMessageBox(box, 0, "<p>x</p>", "infobox");
    EXPECT_EQ(box["id"].toString(), "infobox");
    EXPECT_EQ(box["yoff"].toInt(), -30);
    EXPECT_EQ(box["onclick"].toString(), "function(){ this.viewer.action('hideMessage'); } ");
    EXPECT_TRUE(box["style"].toString().endsWith("translate(0px, 0px) translateZ(10000px);"));
    EXPECT_TRUE(box["text"].toString().startsWith("<div style='padding: 16px;' class='zentrelViewerText1'>"));
    EXPECT_TRUE(box["text"].toString().endsWith("<p>x</p></div>"));
    for (int design = 1; design < 8; ++design) {
        QJsonObject b;
        JsonParameters::createMessageBox(b, design, "t", "i");
        EXPECT_EQ(b["style"].toString(), JsonParameters::messageBoxStyle(design)) << design;
    }
    QJsonObject five;
    JsonParameters::createMessageBox(five, 5, "t", "i");
    EXPECT_TRUE(five["text"].toString().contains("{color: #FFF;}"));
    QJsonObject outside;
    JsonParameters::createMessageBox(outside, 8, "t", "i");
    EXPECT_FALSE(outside.contains("style"));
    EXPECT_EQ(outside["text"].toString(), "");
    EXPECT_EQ(outside["maxwidth"].toString(), "66%");
    EXPECT_TRUE(JsonParameters::messageBoxStyle(-1).isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
