// The controls files of the cases in tests/viewer/writerCases.json, written
// by the export library, for the browser tests' check that their JavaScript
// copy of the writer (tests/viewer/exportWriter.js) writes the same text.
// With ZENTREL_WRITER_COPY_OUT the files stay in that folder for the check
// (writerCopy.test.js); here every one must be written and parse.
#include "RecordFixture.h"
#include "support/TempDir.h"
#include "webexport/ExportHooks.h"
#include "webexport/JsonParameters.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>

using namespace kvl;

namespace {

// How a key of the cases file sets the viewer settings.
const std::map<QString, std::function<void(_ViewerSettings&, const QJsonValue&)>>& setters()
{
    auto flag = [](bool _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = v.toBool(); };
    };
    auto number = [](int32_t _ViewerSettings::*field) {
        return [field](_ViewerSettings& c, const QJsonValue& v) { c.*field = int32_t(v.toDouble()); };
    };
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
    };
    return table;
}

TEST(WriterCopy, TheLibraryWritesTheControlsFilesOfTheCases)
{
    QFile casesFile(QStringLiteral(ZENTREL_SOURCE_DIR "/tests/viewer/writerCases.json"));
    ASSERT_TRUE(casesFile.open(QIODevice::ReadOnly));
    const QJsonArray cases = QJsonDocument::fromJson(casesFile.readAll()).object()["cases"].toArray();
    ASSERT_GE(cases.size(), 3);

    testsupport::TempDir scratch;
    const QString kept = qEnvironmentVariable("ZENTREL_WRITER_COPY_OUT");
    const QString folder = kept.isEmpty() ? QString::fromStdString(scratch.path()) : QDir(kept).absolutePath() + "/";
    QDir().mkpath(folder);
    wireExportHooks();
    RecordFixture fixture;
    parcd = &fixture.record;
    for (const QJsonValue& value : cases) {
        const QJsonObject k = value.toObject();
        const QString name = k["name"].toString();
        SCOPED_TRACE(name.toStdString());
        Settings::initConfig();
        _ViewerSettings& c = Settings::aconfig;
        const QJsonObject settings = k["settings"].toObject();
        for (const QString& key : settings.keys()) {
            auto set = setters().find(key);
            ASSERT_NE(set, setters().end()) << "no viewer setting " << key.toStdString();
            set->second(c, settings[key]);
        }
        c.TBDesign = k["design"].toInt();
        // The menu the copy writes: every built-in item and one custom item.
        c.contextMenu.entries.clear();
        for (int type : {cmFullscreen, cmSeparator, cmNormalView, cmLittlePlanetView, cmSeparator, cmGyroscope,
                         cmSeparator, cmAbout})
            c.contextMenu.entries.push_back({type, std::wstring(), std::wstring()});
        c.contextMenu.entries.push_back({cmCustom, L"Ansicht nach Norden", L"this.viewer.setView(0,0,90);"});

        const std::wstring file = (name + "_controls.json").toStdWString();
        QJsonArray actions;
        bool written = false;
        JsonParameters::addControls(folder.toStdWString().c_str(), file.c_str(), k["flat"].toBool(),
                                    k["fullSphere"].toBool(), actions, &fixture.record, &written);
        EXPECT_TRUE(written);
        QFile out(folder + name + "_controls.json");
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray text = out.readAll();
        const QByteArray prefix = JsonParameters::kFilePrefix;
        ASSERT_TRUE(text.startsWith(prefix));
        QJsonParseError error;
        QJsonDocument::fromJson(text.mid(prefix.size()), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    }
    parcd = nullptr;
}

} // namespace
