// Feeds arbitrary bytes to the web-export writer as the settings blob a
// project file held: the library restores it (export command 6), then writes
// the parameter and controls files of an export with a tile writer that only
// records what it is asked for. Whatever the blob named, the restored numbers
// lie in the ranges the settings panel offers, the tile writer is asked for
// no more than the panorama and no less than nothing, and both files parse
// as JSON (no NaN, no null where the viewer expects a number).
// Seeds: the blobs of every stored version, from the blob test:
//   ZENTREL_VIEWER_BLOB_SEEDS=<folder> webexport_SettingsBlobTest
#include "PanelRanges.h"
#include "webexport/ExportUtils.h"
#include "webexport/JsonParameters.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/SettingsBlob.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kvl;

constexpr int kPanoramaWidth = 4000;
constexpr int kPanoramaHeight = 2000;
std::wstring folder;
int tileWidth = -1, tileHeight = -1;

int recordTiles(void*, int, const wchar_t*, const wchar_t*, const wchar_t*, QJsonObject&, int width, int height, int,
                int, int, double, double, double, int, void*, int, int*, int*)
{
    tileWidth = width;
    tileHeight = height;
    return 1;
}

void parseOrAbort(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    QByteArray text = file.readAll();
    const QByteArray prefix(JsonParameters::kFilePrefix);
    if (!text.startsWith(prefix))
        std::abort();
    QJsonParseError error;
    QJsonDocument::fromJson(text.mid(prefix.size()), &error);
    if (error.error != QJsonParseError::NoError)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    const char* root = std::getenv("TMPDIR");
    std::string path = std::string(root ? root : "/tmp") + "/zentrel-fuzz-export-XXXXXX";
    if (!mkdtemp(path.data()))
        std::abort();
    folder = QString::fromStdString(path + "/").toStdWString();
    std::atexit([] { QDir(QString::fromStdWString(folder)).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    // The project reader hands over a blob exactly as long as its length
    // field says.
    std::vector<uint8_t> bytes(data, data + size);
    int32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    if (length < 8 || size_t(length) > size) {
        length = int32_t(size);
        std::memcpy(bytes.data(), &length, 4);
    }
    bytes.resize(size_t(length));

    _PAQTVRRecord record{};
    record.width = kPanoramaWidth;
    record.height = kPanoramaHeight;
    record.panEnd = 360.0;
    record.tiltMin = -90.0;
    record.tiltMax = 90.0;
    record.spherical = 1;
    record.closed360 = 1;
    record.jpegQuality = 80;
    record.image = &record; // any picture: the tile writer only records
    record.writeTiledImageDataCb = recordTiles;
    uint8_t* blob = bytes.data();
    export_applet(kExportSetConfig, &record, &blob);
    if (!Settings::configFromProject)
        return 0;
    if (!fuzzpanel::inPanelRanges(Settings::aconfig))
        std::abort();

    parcd = &record;
    Settings::initFov();
    ViewerProperties props;
    props.imageWidth = kPanoramaWidth;
    props.imageHeight = kPanoramaHeight;
    tileWidth = tileHeight = -1;
    const std::wstring param = Settings::aconfig.ExtensionJSON ? L"pano.json" : L"pano.js";
    const std::wstring controls = Settings::aconfig.ExtensionJSON ? L"pano_controls.json" : L"pano_controls.js";
    JsonParameters::createJSONandImageData(folder.c_str(), folder.c_str(), folder.c_str(), L"", param.c_str(),
                                           controls.c_str(), L"", L"zentrelViewerGallery.js", &record, props);
    if (tileWidth < 0 || tileWidth > kPanoramaWidth || tileHeight < 0 || tileHeight > kPanoramaHeight)
        std::abort();
    parseOrAbort(folder + param);
    parseOrAbort(folder + controls);
    return 0;
}
