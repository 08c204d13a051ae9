// The viewer's parameter file: image, view, camera limits, hotspots, auto-
// play, control, title, info box, logo, sound, location and the files to
// include; on the way the tiles (through the application's tile writer),
// the hotspot graphics, the controls file and the gallery file.
#include "webexport/JsonFile.h"
#include "webexport/JsonParameters.h"

#include "project/Hotspots.h"
#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"
#include "webexport/ViewerSettings.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

// The four %06x take the text colour and then the shadow colour three times. A literal percent
// sign added here would have to be doubled, as the string goes through asprintf().
const char* const kTitleStyle = " color:#%06x; font-family: Arial,Helvetica,sans-serif; text-shadow: 0px 0px 3.8px "
                                "#%06x, 0px 0px 2.5px #%06x, 0px 0px 1.7px #%06x; font-size: 12px; font-weight: "
                                "bold; text-align:center;";

// The extents a full sphere covers, with room for rounding.
constexpr double kFullPan = 359.99;
// Compared with the tilt range in createJSONandImageData: -90 to 90 gives 180 and passes, while
// -90 to 89.9 gives 179.9 and does not.
constexpr double kFullTilt = 179.99;

// Limits the viewer applies anyway; written only when they differ.
constexpr double kDefaultHfovMin = 5.0;
constexpr double kDefaultHfovMax = 140.0;

// A flat image gets a mode instead of angles, as pan, tilt and hfov are written only for a
// panorama. The short description is independent of that and is left out when empty.
QJsonObject viewObject(bool flat, const _ViewerSettings& c, const _FovSettings& fov)
{
    QJsonObject view;
    if (flat) {
        view.insert(QStringLiteral("mode"), QStringLiteral("fitInWindow"));
    } else {
        view.insert(QStringLiteral("pan"), fov.pan);
        view.insert(QStringLiteral("tilt"), fov.tilt);
        view.insert(QStringLiteral("hfov"), fov.hfov);
    }
    if (!c.ShortDescription.empty()) view.insert(QStringLiteral("shortdescription"), toQ(c.ShortDescription));
    return view;
}

// Cuts the limits to what a sphere can have: a tilt from -95 to 92 is written as -90 to 90, and a
// pan end of 400 as 360. The pan start is taken over unchanged.
QJsonObject cameraObject(const _PAQTVRRecord& r, const _FovSettings& fov)
{
    QJsonObject camera;
    camera.insert(QStringLiteral("minpan"), r.panStart);
    camera.insert(QStringLiteral("maxpan"), std::min(360.0, r.panEnd));
    camera.insert(QStringLiteral("mintilt"), std::max(-90.0, r.tiltMin));
    camera.insert(QStringLiteral("maxtilt"), std::min(90.0, r.tiltMax));
    if (fov.hfovMin != kDefaultHfovMin) camera.insert(QStringLiteral("minhfov"), fov.hfovMin);
    if (fov.hfovMax != kDefaultHfovMax) camera.insert(QStringLiteral("maxhfov"), fov.hfovMax);
    return camera;
}

QJsonObject controlObject(const _ViewerSettings& c, bool vr)
{
    QJsonObject control;
    control.insert(QStringLiteral("mousemode"), c.MouseMode == 0 ? QStringLiteral("move") : QStringLiteral("drag"));
    control.insert(QStringLiteral("touchmode"), c.TouchMode == 0 ? QStringLiteral("move") : QStringLiteral("drag"));
    // Written only to switch the behaviour off; with ZoomMode 0 the key is absent and the viewer's
    // own default applies.
    if (c.ZoomMode != 0) control.insert(QStringLiteral("zoomtocursor"), false);
    if (vr) {
        control.insert(QStringLiteral("enablevrcontroller"), c.VrGamepadEnabled);
        control.insert(QStringLiteral("vrdisplay"),
                       c.VrDisplayType == 1 ? QStringLiteral("splitscreen") : QStringLiteral("auto"));
    }
    return control;
}

// The rates are written even when the status is off. For a flat image they become x and y divided
// by 100, so a PanRate of 5 gives 0.05; the zoom rate is not scaled.
QJsonObject autoplayObject(const _ViewerSettings& c, bool flat)
{
    QJsonObject autoplay;
    autoplay.insert(QStringLiteral("status"), c.AutoPlay ? QStringLiteral("on") : QStringLiteral("off"));
    if (flat) {
        autoplay.insert(QStringLiteral("x"), c.PanRate / 100.0);
        autoplay.insert(QStringLiteral("y"), c.TiltRate / 100.0);
    } else {
        autoplay.insert(QStringLiteral("pan"), c.PanRate);
        autoplay.insert(QStringLiteral("tilt"), c.TiltRate);
    }
    autoplay.insert(QStringLiteral("zoom"), c.ZoomRate);
    autoplay.insert(QStringLiteral("restart"), c.Restart);
    return autoplay;
}

QJsonObject audioObject(const _ViewerSettings& c)
{
    QJsonObject audio;
    // The id has to follow the same flag that later decides whether the object goes into the root
    // or the node.
    audio.insert(QStringLiteral("id"), c.AudioGlobal ? QStringLiteral("gAudio") : QStringLiteral("lAudio"));
    audio.insert(QStringLiteral("src"), toQ(c.SoundFile));
    audio.insert(QStringLiteral("loop"), c.AudioLoop);
    audio.insert(QStringLiteral("autoplay"), c.AudioAutoplay);
    return audio;
}

QJsonArray titleBox(const _ViewerSettings& c)
{
    // The mask drops everything above 24 bits, so 0xFF102030 prints as 102030. Without it %06x,
    // which sets only a minimum width, would print eight digits.
    unsigned text = unsigned(c.TextColor) & 0xffffffu, shadow = unsigned(c.ShadowColor) & 0xffffffu;
    QJsonObject box;
    box.insert(QStringLiteral("text"), toQ(c.Title));
    box.insert(QStringLiteral("align"), QStringLiteral("top"));
    box.insert(QStringLiteral("yoff"), QStringLiteral("4px"));
    box.insert(QStringLiteral("style"), QString::asprintf(kTitleStyle, text, shadow, shadow, shadow));
    // Returned as an array with one entry, so the textbox key holds a list even for a single
    // title.
    return QJsonArray{box};
}

QJsonObject logoObject(const _ViewerSettings& c)
{
    QJsonObject logo;
    logo.insert(QStringLiteral("src"), toQ(c.LogoFile));
    logo.insert(QStringLiteral("href"), toQ(c.LogoURL));
    logo.insert(QStringLiteral("target"), QStringLiteral("_blank"));
    logo.insert(QStringLiteral("style"), QStringLiteral("max-width: 80%;"));
    return logo;
}

// Turns a null pointer into an empty string, because building a std::wstring from null is
// undefined.
std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

} // namespace

// Returns the tile writer's result, or 0 when the record is missing or one of the files could not
// be written. Files already written by then are left in place. The two unnamed parameters are
// ignored.
int JsonParameters::createJSONandImageData(const wchar_t* tilesFolder, const wchar_t*, const wchar_t* resourceFolder,
                                           const wchar_t* tileRefPrefix, const wchar_t* paramFile,
                                           const wchar_t* controlsFile, const wchar_t*, const wchar_t* galleryFile,
                                           _PAQTVRRecord* record, ViewerProperties& props)
{
    if (!record) return 0;
    // Not const, because the clamped design is stored back into the shared settings. It stays
    // there after the call, and the code below reads it from there.
    _ViewerSettings& c = Settings::aconfig;
    const _FovSettings& fov = Settings::fovconfig;
    // One design for the toolbar, its elements and every message box: the
    // boxes must not lose their look where the toolbar's design is clamped.
    c.TBDesign = clampDesign(c.TBDesign);

    QJsonObject root;
    QJsonObject node;
    root.insert(QStringLiteral("version"), QStringLiteral("4.1"));

    int width = 0, height = 0;
    Settings::outputDimension(float(c.outputScale), props, width, height);
    // Either condition alone makes the export flat, and the flag then steers the view, the tiles,
    // the hotspots, the autoplay units, the location and the controls.
    const bool flat = props.viewType != 0 || record->isDocument != 0;
    node.insert(QStringLiteral("view"), viewObject(flat, c, fov));

    // The tiles: the tile writer reads the node's view and adds "image".
    const std::wstring id = changeFileType(removePath(text(paramFile)), std::wstring());
    const double extent = record->panEnd - record->panStart;
    // Stays 0 when there is no tile writer or no image. The parameter file is still produced in
    // that case, but the call returns 0.
    int result = 0;
    if (record->writeTiledImageDataCb && record->image)
        result = record->writeTiledImageDataCb(record->image, record->imageKind, tilesFolder ? tilesFolder : L"",
                                               tileRefPrefix ? tileRefPrefix : L"", id.c_str(), node, width, height,
                                               record->spherical == 0 ? 1 : 0, flat ? 2 : 1, record->jpegQuality,
                                               extent, record->tiltMin, record->tiltMax, record->spherical,
                                               record->colorManagement, props.planetSize, props.rectWidth,
                                               props.rectHeight);

    // The graphics, the controls and gallery files and this file all go into
    // the resource folder, which a tile writer that did not run has not made.
    QDir().mkpath(QString::fromWCharArray(resourceFolder ? resourceFolder : L""));

    node.insert(QStringLiteral("id"), toQ(id));
    node.insert(QStringLiteral("camera"), cameraObject(*record, fov));
    // The absolute value makes the test independent of which tilt limit is larger. The result
    // decides on the VR keys and is also handed to addControls.
    const bool fullSphere =
        !flat && extent >= kFullPan && std::fabs(record->tiltMax - record->tiltMin) >= kFullTilt;

    // The record must hold a pointer to exactly this vector type, since the cast cannot check it.
    const auto* list = static_cast<const std::vector<hotSpotv3*>*>(record->hotspots);
    if (list && !list->empty()) {
        QJsonObject visible;
        // This is the key "hotspots" with the visibility; the entries themselves go under
        // "hotspot" further down.
        visible.insert(QStringLiteral("visible"), c.ShowHotspots);
        node.insert(QStringLiteral("hotspots"), visible);
    }
    HotspotContext context;
    context.flat = flat;
    context.extent = extent;
    // The upper edge takes the smallest tilt and the lower edge the largest, cut to -90 and 90 as
    // in cameraObject.
    context.upper = std::max(-90.0, record->tiltMin);
    context.lower = std::min(90.0, record->tiltMax);
    context.width = width;
    context.linear = record->spherical != 0;
    context.design = c.TBDesign;
    context.resourceFolder = text(resourceFolder);
    context.record = record;
    QJsonArray hotspots, lensFlares;
    addHotspots(context, hotspots, lensFlares);
    if (!hotspots.isEmpty()) node.insert(QStringLiteral("hotspot"), hotspots);
    if (!lensFlares.isEmpty()) node.insert(QStringLiteral("lensflare"), lensFlares);

    // VR keys need both the setting and a full sphere, so a partial panorama gets none even with
    // AddVrMode on.
    root.insert(QStringLiteral("control"), controlObject(c, fullSphere && c.AddVrMode));
    node.insert(QStringLiteral("autoplay"), autoplayObject(c, flat));

    QJsonObject globalData, localData;
    if (!c.InfoHTML.empty()) {
        QJsonObject box;
        createMessageBox(box, c.TBDesign, toQ(c.InfoHTML), QStringLiteral("infobox"));
        (c.InfoGlobal ? globalData : localData).insert(QStringLiteral("infoTextBox"), box);
    }
    // A design from 0 to 7 always has a style, so after the clamp above the global data is written
    // even without an info text.
    QString style = messageBoxStyle(c.TBDesign);
    if (!style.isEmpty()) globalData.insert(QStringLiteral("messageBoxStyle"), style);
    if (!globalData.isEmpty()) {
        // The id is added only after the test for emptiness; set earlier, it would make the object
        // count as filled every time. The local data below follows the same order.
        globalData.insert(QStringLiteral("id"), QStringLiteral("globalData"));
        root.insert(QStringLiteral("data"), globalData);
    }
    if (!localData.isEmpty()) {
        localData.insert(QStringLiteral("id"), QStringLiteral("localData"));
        node.insert(QStringLiteral("data"), localData);
    }
    if (!c.Title.empty()) node.insert(QStringLiteral("textbox"), titleBox(c));
    if (!c.LogoFile.empty()) root.insert(QStringLiteral("logo"), logoObject(c));
    if (!c.SoundFile.empty()) (c.AudioGlobal ? root : node).insert(QStringLiteral("audio"), audioObject(c));

    QJsonObject location;
    if (c.AddOrientation || c.AddMap) location = addLocation(node, flat);
    // The root takes a copy of the node, so everything meant for the node, including what
    // addLocation adds, has to be in place before this line.
    root.insert(QStringLiteral("node"), node);

    // Only files that are really there are named for the viewer to load.
    QJsonArray include;
    QJsonArray actions;
    // The gallery starts as written because it is optional: when neither gallery nor map is
    // wanted, the final check must not fail on it. The controls file is always attempted and so
    // has to report success.
    bool controlsWritten = false, galleryWritten = true;
    QJsonObject controlsEntry =
        addControls(resourceFolder, controlsFile, flat, fullSphere, actions, record, &controlsWritten);
    if (controlsWritten) include.append(controlsEntry);
    // A map needs this file too, even with the gallery itself switched off, and the location found
    // above is passed along for it.
    if (c.AddGallery || c.AddMap) {
        // The run's folder is where the export lands; the files are written
        // into the staging folder beside it.
        const wchar_t* landing = props.resourceFolder.empty() ? resourceFolder : props.resourceFolder.c_str();
        QJsonObject galleryEntry =
            addGallery(resourceFolder, galleryFile, paramFile, location, &galleryWritten, landing);
        if (galleryWritten) include.append(galleryEntry);
    }
    root.insert(QStringLiteral("include"), include);

    // Folder and name are joined without a separator, so the resource folder has to end with one.
    JsonFile file(QString::fromWCharArray(resourceFolder ? resourceFolder : L"") + toQ(text(paramFile)));
    if (!file.isOpen()) return 0;
    QTextStream& out = file.stream();
    out << kFilePrefix << "{\n\"zentrelViewer\": {\n";
    // QJsonObject returns its keys sorted, so the order of the inserts above has no effect on the
    // order in the list passed here.
    jsonToTextStream(out, root.keys(), root, false);
    out << "}\n}";
    bool written = file.finish();
    // All three results are checked only at the end, so a failed controls or gallery file still
    // leaves a parameter file that does not name it, while the caller gets 0.
    if (!written || !controlsWritten || !galleryWritten) return 0;
    return result;
}

} // namespace kvl
