// The exports of the cases in tests/viewer/writerCases.json (controls,
// parameter and gallery files), written by the export library for the
// browser tests' check that their JavaScript copy of the writer
// (tests/viewer/exportWriter.js) writes the same text. With
// ZENTREL_WRITER_COPY_OUT the files stay in that folder for the check
// (writerCopy.test.js); here every one must be written and parse.
#include "RecordFixture.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"
#include "webexport/ExportHooks.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace kvl;

namespace {

// How a key of the cases file sets the viewer settings.
const std::map<QString, std::function<void(_ViewerSettings&, const QJsonValue&)>>& setters()
{
    // Each helper takes a pointer to a member and returns a function that writes a JSON value into
    // that member, so one table can hold setters for fields of different types.
    auto flag = [](bool _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = v.toBool(); };
    };
    // JSON numbers are read as doubles and then cut to 32 bits, so a fraction is dropped: 2.7 is
    // stored as 2. A value that is not a number reads as 0.
    auto number = [](int32_t _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = int32_t(v.toDouble()); };
    };
    auto real = [](double _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = v.toDouble(); };
    };
    auto text = [](std::wstring _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = v.toString().toStdWString(); };
    };
    // Built on the first call and shared afterwards, so the iterators that the test compares come
    // from the same map. A new key in the cases file needs an entry here, or the test stops at
    // that key.
    static const std::map<QString, std::function<void(_ViewerSettings&, const QJsonValue&)>> table = {
        {"AddToolbar", flag(&_ViewerSettings::AddToolbar)},
        {"ShowToolbar", flag(&_ViewerSettings::ShowToolbar)},
        {"Position", number(&_ViewerSettings::Position)},
        {"ShowInfoBox", flag(&_ViewerSettings::ShowInfoBox)},
        {"AddGyro", flag(&_ViewerSettings::AddGyro)},
        {"GyroEnabled", flag(&_ViewerSettings::GyroEnabled)},
        {"GyroButton", flag(&_ViewerSettings::GyroButton)},
        {"LittlePlanetIntro", flag(&_ViewerSettings::LittlePlanetIntro)},
        {"AddVrMode", flag(&_ViewerSettings::AddVrMode)},
        {"AddGallery", flag(&_ViewerSettings::AddGallery)},
        {"GalleryButtons", number(&_ViewerSettings::GalleryButtons)},
        {"GalleryPosition", number(&_ViewerSettings::GalleryPosition)},
        {"GalleryThumbnailVisible", flag(&_ViewerSettings::GalleryThumbnailVisible)},
        {"AddMap", flag(&_ViewerSettings::AddMap)},
        {"MapPosition", number(&_ViewerSettings::MapPosition)},
        {"MapType", number(&_ViewerSettings::MapType)},
        {"MapZoom", number(&_ViewerSettings::MapZoom)},
        {"GmAPIKey", [](_ViewerSettings& c, const QJsonValue& v) { c.GmAPIKey = v.toString().toStdWString(); }},
        {"MapVisible", flag(&_ViewerSettings::MapVisible)},
        {"MapRadar", flag(&_ViewerSettings::MapRadar)},
        {"AddOrientation", flag(&_ViewerSettings::AddOrientation)},
        {"OrientationElement", number(&_ViewerSettings::OrientationElement)},
        {"OrientationElementPosition", number(&_ViewerSettings::OrientationElementPosition)},
        {"PositionNorth", flag(&_ViewerSettings::PositionNorth)},
        {"HotspotsButton", flag(&_ViewerSettings::HotspotsButton)},
        {"ShowArrowButtons", flag(&_ViewerSettings::ShowArrowButtons)},
        {"ShowZoomButtons", flag(&_ViewerSettings::ShowZoomButtons)},
        {"PlayButton", flag(&_ViewerSettings::PlayButton)},
        {"AddAudioButton", flag(&_ViewerSettings::AddAudioButton)},
        {"ShowToolbarFullscreen", flag(&_ViewerSettings::ShowToolbarFullscreen)},
        {"AddContextMenu", [](_ViewerSettings& c, const QJsonValue& v) { c.contextMenu.AddContextMenu = v.toBool(); }},
        {"BackgroundColor", number(&_ViewerSettings::BackgroundColor)},
        // Those of the parameter file.
        {"TextColor", number(&_ViewerSettings::TextColor)},
        {"ShadowColor", number(&_ViewerSettings::ShadowColor)},
        {"ShowHotspots", flag(&_ViewerSettings::ShowHotspots)},
        {"MouseMode", number(&_ViewerSettings::MouseMode)},
        {"TouchMode", number(&_ViewerSettings::TouchMode)},
        {"ZoomMode", number(&_ViewerSettings::ZoomMode)},
        {"AutoPlay", flag(&_ViewerSettings::AutoPlay)},
        {"PanRate", real(&_ViewerSettings::PanRate)},
        {"TiltRate", real(&_ViewerSettings::TiltRate)},
        {"ZoomRate", real(&_ViewerSettings::ZoomRate)},
        {"Restart", number(&_ViewerSettings::Restart)},
        {"AudioAutoplay", flag(&_ViewerSettings::AudioAutoplay)},
        {"AudioLoop", flag(&_ViewerSettings::AudioLoop)},
        {"AudioGlobal", flag(&_ViewerSettings::AudioGlobal)},
        {"InfoGlobal", flag(&_ViewerSettings::InfoGlobal)},
        {"VrGamepadEnabled", flag(&_ViewerSettings::VrGamepadEnabled)},
        {"VrDisplayType", number(&_ViewerSettings::VrDisplayType)},
        {"Title", text(&_ViewerSettings::Title)},
        {"ShortDescription", text(&_ViewerSettings::ShortDescription)},
        {"InfoHTML", text(&_ViewerSettings::InfoHTML)},
        {"SoundFile", text(&_ViewerSettings::SoundFile)},
        {"LogoFile", text(&_ViewerSettings::LogoFile)},
        {"LogoURL", text(&_ViewerSettings::LogoURL)},
    };
    return table;
}

// How a key of a case's hotspot sets the hotspot.
const std::map<QString, std::function<void(hotSpotv3&, const QJsonValue&)>>& hotspotSetters()
{
    auto number = [](int32_t hotSpotv3::*field) {
        return [field](hotSpotv3& h, const QJsonValue& v) { h.*field = int32_t(v.toDouble()); };
    };
    auto real = [](double hotSpotv3::*field) {
        return [field](hotSpotv3& h, const QJsonValue& v) { h.*field = v.toDouble(); };
    };
    // These members are floats, so the double from the JSON is narrowed explicitly.
    auto single = [](float hotSpotv3::*field) {
        return [field](hotSpotv3& h, const QJsonValue& v) { h.*field = float(v.toDouble()); };
    };
    // Hotspot texts are narrow strings, which toStdString fills with UTF-8, unlike the wide
    // strings of the viewer settings.
    auto text = [](std::string hotSpotv3::*field) {
        return [field](hotSpotv3& h, const QJsonValue& v) { h.*field = v.toString().toStdString(); };
    };
    // The key "bitmap" is absent on purpose of this lookup: the test handles it itself, because it
    // has to create a picture file before it can set a path.
    static const std::map<QString, std::function<void(hotSpotv3&, const QJsonValue&)>> table = {
        {"type", number(&hotSpotv3::type)},
        {"x", real(&hotSpotv3::x)},
        {"y", real(&hotSpotv3::y)},
        {"w", real(&hotSpotv3::w)},
        {"h", real(&hotSpotv3::h)},
        {"embedded", number(&hotSpotv3::embedded)},
        {"embeddedWidth", single(&hotSpotv3::embeddedWidth)},
        {"rotate", single(&hotSpotv3::rotate)},
        {"clickAction", number(&hotSpotv3::clickAction)},
        {"opacity1", number(&hotSpotv3::opacity1)},
        {"opacity2", number(&hotSpotv3::opacity2)},
        {"openEffect", number(&hotSpotv3::openEffect)},
        {"href", text(&hotSpotv3::href)},
        {"target", text(&hotSpotv3::target)},
        {"text", text(&hotSpotv3::text)},
        {"info", text(&hotSpotv3::info)},
        {"frameWidth", number(&hotSpotv3::frameWidth)},
        {"frameHeight", number(&hotSpotv3::frameHeight)},
        {"frameCount", number(&hotSpotv3::frameCount)},
        {"cycleCount", number(&hotSpotv3::cycleCount)},
        {"startFrame", number(&hotSpotv3::startFrame)},
        {"duration", real(&hotSpotv3::duration)},
        {"delay", real(&hotSpotv3::delay)},
        {"mouseOver", [](hotSpotv3& h, const QJsonValue& v) { h.mouseOver = v.toBool(); }},
    };
    return table;
}

// What the application's tile writer and location source give the library
// for the case being written.
QJsonObject caseImage, caseLocation;

// Stands in for the tile writer: it writes no tiles, ignores the sizes and angles it is handed and
// only puts the case's image object into the node. The 1 it returns is the result the export gets
// for this step.
int addCaseImage(void*, int, const wchar_t*, const wchar_t*, const wchar_t*, QJsonObject& node, int, int, int, int,
                 int, double, double, double, int, void*, int, int*, int*)
{
    node.insert(QStringLiteral("image"), caseImage);
    return 1;
}

// As the application gives it: the position only when asked for, the
// heading only when asked for.
void caseLocationData(void*, void* json, bool position, bool heading)
{
    // The callback receives the object as an untyped pointer, so the cast holds only while the
    // caller passes a QJsonObject.
    QJsonObject& location = *static_cast<QJsonObject*>(json);
    // The heading key follows the heading flag and every other key follows the position flag. With
    // position true and heading false, a location of lat, lng and heading yields lat and lng.
    for (const QString& key : caseLocation.keys())
        if (key == QLatin1String("heading") ? heading : position) location.insert(key, caseLocation[key]);
}

// A case's export: its own members, the rest from the defaults of its kind.
QJsonObject exportOf(const QJsonObject& cases, const QJsonObject& k)
{
    // Flat is tested first, so a case marked both flat and fullSphere takes the flat defaults. A
    // case with neither mark counts as partial.
    const QString kind = k["flat"].toBool() ? "flat" : k["fullSphere"].toBool() ? "sphere" : "partial";
    QJsonObject e = cases["exportDefaults"].toObject()[kind].toObject();
    const QJsonObject own = k["export"].toObject();
    // Members are replaced whole, not merged. A case that gives its own "view" with just a pan
    // loses the default hfov, which then reads as 0, so such an object has to be complete.
    for (const QString& key : own.keys()) e.insert(key, own[key]);
    return e;
}

// Runs each case through the real export library: settings, view, panorama, location and hotspots
// are set from the JSON, the three files are written, then each is opened and parsed. The record,
// parcd and Settings are shared by all cases, so whatever a case may change has to be set again on
// each pass.
TEST(WriterCopy, TheLibraryWritesTheExportsOfTheCases)
{
    QFile casesFile(QString::fromUtf8(ZENTREL_SOURCE_PATH("/tests/viewer/writerCases.json")));
    ASSERT_TRUE(casesFile.open(QIODevice::ReadOnly));
    const QJsonObject all = QJsonDocument::fromJson(casesFile.readAll()).object();
    const QJsonArray cases = all["cases"].toArray();
    // A file that does not parse gives an empty array, and the loop below would then pass without
    // checking anything.
    ASSERT_GE(cases.size(), 3);

    testsupport::TempDir scratch;
    const QString kept = qEnvironmentVariable("ZENTREL_WRITER_COPY_OUT");
    // Both forms end in a slash because file names are appended to the folder directly. A relative
    // path from the environment is made absolute first.
    const QString folder =
        kept.isEmpty() ? QString::fromStdString(scratch.path()) + "site/" : QDir(kept).absolutePath() + "/";
    // The galleries list the exports already in the folder: it starts empty.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The hotspot graphics the cases name, for the library to copy.
    const QString pictures = QString::fromStdString(scratch.path()) + "pictures/";
    // The source pictures lie outside the export folder, so a picture found there can only have
    // come from the export.
    QDir().mkpath(pictures);
    wireExportHooks();
    RecordFixture fixture;
    parcd = &fixture.record;
    fixture.record.image = &fixture; // any non-null image
    // These callbacks read caseImage and caseLocation, which change with each case, so they can be
    // installed once before the loop.
    fixture.record.writeTiledImageDataCb = addCaseImage;
    fixture.record.getJsonLocationDataCb = caseLocationData;
    fixture.record.panoramaBase = &fixture;
    for (const QJsonValue& value : cases) {
        const QJsonObject k = value.toObject();
        const QString name = k["name"].toString();
        // Adds the case's name to failure messages, which would otherwise not tell which pass of
        // the loop failed.
        SCOPED_TRACE(name.toStdString());
        const QJsonObject e = exportOf(all, k);
        // Starts from the defaults again, so that a setting made by the previous case does not
        // leak into this one.
        Settings::initConfig();
        _ViewerSettings& c = Settings::aconfig;
        // The case's own settings go first and those of its export second. If both name a key, the
        // export's value stays.
        for (const QJsonObject& settings : {k["settings"].toObject(), e["settings"].toObject()}) {
            for (const QString& key : settings.keys()) {
                auto set = setters().find(key);
                // A misspelt or new key ends the test with its name instead of being skipped,
                // since a skipped setting would leave the two writers working from different
                // input.
                ASSERT_NE(set, setters().end()) << "no viewer setting " << key.toStdString();
                set->second(c, settings[key]);
            }
        }
        c.TBDesign = k["design"].toInt();
        // The menu the copy writes: every built-in item and one custom item.
        c.contextMenu.entries.clear();
        // The order and the separators are part of the compared text, so this list has to change
        // together with the menu in the JavaScript copy. Built-in items carry empty strings, and
        // just the custom item below brings a label and an action.
        for (int type : {cmFullscreen, cmSeparator, cmNormalView, cmLittlePlanetView, cmSeparator, cmGyroscope,
                         cmSeparator, cmAbout})
            c.contextMenu.entries.push_back({type, std::wstring(), std::wstring()});
        c.contextMenu.entries.push_back({cmCustom, L"Ansicht nach Norden", L"this.viewer.setView(0,0,90);"});

        const QJsonObject view = e["view"].toObject();
        // The values are matched to the members by position: both limits, then pan, tilt and hfov.
        // All five are doubles, so a changed order would compile without complaint and give a
        // wrong view.
        Settings::fovconfig = {view["hfovMin"].toDouble(), view["hfovMax"].toDouble(), view["pan"].toDouble(),
                               view["tilt"].toDouble(), view["hfov"].toDouble()};
        const QJsonObject pano = e["panorama"].toObject();
        fixture.record.panStart = pano["panStart"].toDouble();
        fixture.record.panEnd = pano["panEnd"].toDouble();
        fixture.record.tiltMin = pano["tiltMin"].toDouble();
        fixture.record.tiltMax = pano["tiltMax"].toDouble();
        fixture.record.spherical = pano["spherical"].toInt();
        // Has to be set before the export, because the callbacks read these two objects while it
        // runs.
        caseImage = e["image"].toObject();
        caseLocation = e["location"].toObject();

        // The record wants raw pointers, so this vector owns the hotspots and the next one lists
        // them. Each hotspot is allocated separately, so its address stays valid when the owning
        // vector grows.
        std::vector<std::unique_ptr<hotSpotv3>> owned;
        std::vector<hotSpotv3*> hotspots;
        for (const QJsonValue& entry : e["hotspots"].toArray()) {
            const QJsonObject h = entry.toObject();
            owned.push_back(std::make_unique<hotSpotv3>());
            for (const QString& key : h.keys()) {
                if (key == QLatin1String("bitmap")) {
                    QFile picture(pictures + h[key].toString());
                    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
                    // A picture that decodes, which the export copies
                    // under its own name.
                    QImage pixel(1, 1, QImage::Format_RGB32);
                    pixel.fill(Qt::white);
                    // The format is named here, so the content is PNG whatever suffix the case
                    // gives the file.
                    ASSERT_TRUE(pixel.save(&picture, "PNG"));
                    owned.back()->bitmapPath = picture.fileName().toStdWString();
                    // Leaving the loop body also destroys the QFile, which flushes and closes the
                    // picture before the export reads it.
                    continue;
                }
                auto set = hotspotSetters().find(key);
                ASSERT_NE(set, hotspotSetters().end()) << "no hotspot member " << key.toStdString();
                set->second(*owned.back(), h[key]);
            }
            hotspots.push_back(owned.back().get());
        }
        // The record only borrows this vector, which ends with the current pass. The pointer is
        // therefore reset right after the export.
        fixture.record.hotspots = &hotspots;

        ViewerProperties props;
        props.viewType = k["flat"].toBool() ? 1 : 0;
        props.imageWidth = e["width"].toInt();
        // The cases state just a width, and the height is half of it by integer division: 4000
        // gives 2000, and 4001 gives 2000 as well.
        props.imageHeight = e["width"].toInt() / 2;
        props.resourceFolder = folder.toStdWString();
        const std::wstring where = folder.toStdWString();
        const std::wstring param = (name + ".json").toStdWString();
        const std::wstring controls = (name + "_controls.json").toStdWString();
        const std::wstring gallery = (name + "_gallery.json").toStdWString();
        // A failure here does not end the test, so the hotspot pointer is still reset and the file
        // checks below show which output is absent or broken.
        EXPECT_EQ(JsonParameters::createJSONandImageData(where.c_str(), where.c_str(), where.c_str(), L"",
                                                         param.c_str(), controls.c_str(), L"", gallery.c_str(),
                                                         &fixture.record, props),
                  1);
        fixture.record.hotspots = nullptr;

        // The names repeat those passed to the export above and have to stay in step with them.
        for (const QString& file : {name + ".json", name + "_controls.json", name + "_gallery.json"}) {
            SCOPED_TRACE(file.toStdString());
            QFile out(folder + file);
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            const QByteArray text = out.readAll();
            const QByteArray prefix = JsonParameters::kFilePrefix;
            // The files start with a fixed prefix that is not part of the JSON. It is checked
            // first, so that cutting off its length below removes just the prefix.
            ASSERT_TRUE(text.startsWith(prefix));
            QJsonParseError error;
            // Only the syntax is judged here, and the parsed document is dropped. Comparing the
            // text is left to the browser tests.
            QJsonDocument::fromJson(text.mid(prefix.size()), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        }
    }
    parcd = nullptr;
}

} // namespace
