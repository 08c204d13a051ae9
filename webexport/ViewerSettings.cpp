/*
 * Keeps one process-wide set of viewer options and one initial view, fills them with defaults,
 * works out the output size and converts strings to and from counted UTF-8. Settings::init uses
 * the two FromProject flags to decide which half to reset, then clears both. The defaults depend
 * on the global parcd, so it has to be set before init runs; with a null parcd the gyroscope
 * options are off and the default view is all zeros.
 */
#include "webexport/ViewerSettings.h"

#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvl {

_PAQTVRRecord* parcd = nullptr;
ViewerProperties viewerProps;

_ViewerSettings Settings::aconfig;
_FovSettings Settings::fovconfig;
bool Settings::configFromProject = false;
bool Settings::fovFromProject = false;
uint8_t* Settings::currentConfigData = nullptr;
uint8_t* Settings::currentFovData = nullptr;

// The view the viewer opens with when the application chose none.
constexpr double kDefaultHfovMin = 5.0;
constexpr double kDefaultHfovMax = 140.0;
constexpr double kDefaultHfovLimit = 90.0;

std::vector<_contextMenuEntry> defaultContextMenuEntries()
{
    std::vector<_contextMenuEntry> entries;
    for (int32_t type : {cmFullscreen, cmSeparator, cmNormalView, cmLittlePlanetView, cmSeparator, cmGyroscope,
                         cmSeparator, cmAbout}) {
        _contextMenuEntry entry;
        entry.type = type;
        entries.push_back(entry);
    }
    return entries;
}

// The record argument is not read; the defaults work from parcd. The flags are used up here, so a
// second init with no restore in between puts the defaults back.
void Settings::init(_PAQTVRRecord*)
{
    if (!configFromProject) initConfig();
    if (!fovFromProject) initFov();
    configFromProject = false;
    fovFromProject = false;
}

void Settings::initConfig()
{
    bool full360 = parcd && parcd->closed360 != 0;
    _ViewerSettings& c = aconfig;
    // Starting from a fresh record empties strings such as Title and LogoFile, which get no value
    // below; without it the texts of a former export would stay.
    c = _ViewerSettings();
    c.TextColor = 0xFFFFFF;
    c.ShadowColor = 0x000000;
    c.ShowHotspots = true;
    c.MouseMode = 1;
    c.TouchMode = 1;
    c.ZoomMode = 0;
    c.AddToolbar = true;
    c.ShowToolbar = true;
    c.Position = 0;
    c.PlayButton = true;
    c.ShowToolbarFullscreen = true;
    c.TBDesign = 0;
    c.ShowArrowButtons = true;
    c.ShowZoomButtons = true;
    c.AddGyro = full360;
    c.GyroEnabled = false;
    c.ShowInfoBox = false;
    c.AddAudioButton = true;
    c.HotspotsButton = false;
    c.GyroButton = full360;
    c.AutoPlay = false;
    c.PanRate = 2.0;
    c.TiltRate = 0.0;
    c.ZoomRate = 1.0;
    c.Restart = 5;
    c.AudioAutoplay = true;
    c.AudioLoop = true;
    c.AudioGlobal = false;
    c.ShowWebGLWarning = false;
    c.ExtensionJSON = false;
    c.InfoGlobal = false;
    c.LittlePlanetIntro = false;
    c.AddVrMode = false;
    c.VrGamepadEnabled = true;
    c.VrDisplayType = 0;
    c.AddGallery = false;
    c.GalleryButtons = 0;
    c.GalleryPosition = 0;
    c.GalleryThumbnailVisible = false;
    c.AddMap = false;
    c.AddOrientation = false;
    c.PositionNorth = false;
    c.OrientationElement = 0;
    c.OrientationElementPosition = 0;
    c.MapPosition = 0;
    c.MapType = 0;
    c.MapZoom = 18;
    c.MapVisible = false;
    c.MapHideOnMarker = true;
    c.MapRadar = true;
    c.MapZoomControls = true;
    c.MapTypeControls = true;
    c.BackgroundColor = 0x000000;
    c.outputScale = 100;
    c.contextMenu.AddContextMenu = true;
    c.contextMenu.ContextMenuReserved = false;
    c.contextMenu.entries = defaultContextMenuEntries();
}

void Settings::initFov()
{
    _FovSettings& f = fovconfig;
    if (!parcd) {
        f = _FovSettings();
        return;
    }
    const _PAQTVRRecord& r = *parcd;
    // A view chosen in the application is taken whole; NaN counts as chosen.
    if (r.viewHfov > 0.0 || std::isnan(r.viewHfov)) {
        f.hfovMin = r.viewHfovMin;
        f.hfovMax = r.viewHfovMax;
        f.hfov = r.viewHfov;
        f.pan = r.viewPan;
        f.tilt = r.viewTilt;
        return;
    }
    // The view is derived from the extent: pan -30 to 30 and tilt -15 to 15 give h = 60 and v =
    // 30, so the smaller of 60 and 50 is taken, 0.9 of it is 45 degrees, and pan becomes -30 + 30
    // = 0. A full sphere would reach 270 and is cut to 90.
    double h = std::fabs(r.panEnd - r.panStart);
    double v = std::fabs(r.tiltMax - r.tiltMin);
    f.hfovMin = kDefaultHfovMin;
    f.hfovMax = kDefaultHfovMax;
    f.hfov = std::min(kDefaultHfovLimit, 0.9 * std::min(h, v * 1.6666666666666667));
    f.pan = r.panStart + h * 0.5;
    f.tilt = 0.0;
}

namespace {

// One side of the output: the product in single precision as the panel has
// always shown it, rounded half up, then held between 0 and the panorama's
// own side. Formed in 64 bits, so that no scale a project file names can
// overflow into a size the tile writer would fail on.
int outputSide(int pixels, float scale)
{
    // 1001 pixels at 50 percent give 500.5, plus 0.5 is 501. At 100 percent the added half lands
    // above the side itself, and the limit below brings it back.
    const double side = double(float(pixels) * scale) / 100.0 + 0.5;
    const int64_t most = std::max<int64_t>(pixels, 0);
    if (!(side > 0.0)) return 0; // negative, or not a number
    // Compared while still a double, because converting a value too large for the integer type is
    // undefined.
    if (side >= double(most)) return int(most);
    return int(int64_t(side));
}

} // namespace

void Settings::outputDimension(float scale, const ViewerProperties& props, int& width, int& height)
{
    width = outputSide(props.imageWidth, scale);
    height = outputSide(props.imageHeight, scale);
}

// Counts bytes, not characters, and leaves out the four-byte count: a single "ä" gives 2 here,
// while addAsUtf8 writes and returns 6. A buffer needs those four bytes on top for each string.
int32_t Settings::utf8DataLength(const std::wstring& text)
{
    return int32_t(QString::fromStdWString(text).toUtf8().size());
}

int32_t Settings::addAsUtf8(uint8_t* destination, const std::wstring& text)
{
    QByteArray bytes = QString::fromStdWString(text).toUtf8();
    int32_t count = int32_t(bytes.size());
    std::memcpy(destination, &count, 4);
    if (count > 0) std::memcpy(destination + 4, bytes.constData(), size_t(count));
    return 4 + count;
}

std::wstring Settings::fromUtf8Array(const uint8_t* source)
{
    int32_t count = 0;
    std::memcpy(&count, source, 4);
    const char* bytes = reinterpret_cast<const char*>(source + 4);
    // Here the bytes must end in a NUL, as no length bounds the read; other negative counts give
    // an empty string.
    if (count == -1) return QString::fromUtf8(bytes).toStdWString();
    if (count <= 0) return std::wstring();
    return QString::fromUtf8(bytes, count).toStdWString();
}

} // namespace kvl
