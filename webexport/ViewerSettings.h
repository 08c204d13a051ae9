// The viewer options of one web export (_ViewerSettings), its initial view
// and zoom limits (_FovSettings), and the class Settings that holds one
// process-wide instance of each with their defaults, the view derived from
// the panorama's extent, the output-size rule and the two project blobs.
// The export dialog and panel edit the records, the writers read them.
// GUI thread only (inside export_applet calls); no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

struct _PAQTVRRecord;
struct ViewerProperties;

// Context-menu item types.
enum tContextMenuItem : int32_t {
    cmSeparator = 0,
    cmFullscreen = 1,
    cmNormalView = 2,
    cmLittlePlanetView = 3,
    cmGyroscope = 4,
    cmAbout = 5,
    cmCustom = 7,
};

struct _contextMenuEntry {
    int32_t type = 0;
    std::wstring caption; // custom items only
    std::wstring action;  // custom items only: JavaScript
};

struct _AppletContextMenu {
    bool AddContextMenu = false;
    bool ContextMenuReserved = false; // kept for the blob only
    std::vector<_contextMenuEntry> entries;
};

// Empty at load (numbers zero); Settings::initConfig sets the defaults.
struct _ViewerSettings {
    int32_t TextColor = 0;
    int32_t ShadowColor = 0;
    bool ShowHotspots = false;
    int32_t MouseMode = 0;
    int32_t TouchMode = 0;
    int32_t ZoomMode = 0;
    bool AddToolbar = false;
    bool ShowToolbar = false;
    int32_t Position = 0;
    bool PlayButton = false;
    bool ShowToolbarFullscreen = false;
    int32_t TBDesign = 0;
    bool ShowArrowButtons = false;
    bool ShowZoomButtons = false;
    bool AddGyro = false;
    bool GyroEnabled = false;
    bool ShowInfoBox = false;
    bool AddAudioButton = false;
    bool HotspotsButton = false;
    bool GyroButton = false;
    std::wstring Title;
    bool AutoPlay = false;
    double PanRate = 0.0;
    double TiltRate = 0.0;
    double ZoomRate = 0.0;
    int32_t Restart = 0;
    std::wstring LogoFile;
    std::wstring LogoImage;
    std::wstring LogoURL;
    std::wstring Sound;
    std::wstring SoundFile;
    bool AudioAutoplay = false;
    bool AudioLoop = false;
    bool AudioGlobal = false;
    bool ShowWebGLWarning = false;
    bool ExtensionJSON = false;
    bool InfoGlobal = false;
    std::wstring InfoHTML;
    std::wstring ShortDescription;
    bool LittlePlanetIntro = false;
    bool AddVrMode = false;
    bool VrGamepadEnabled = false;
    int32_t VrDisplayType = 0;
    bool AddGallery = false;
    int32_t GalleryButtons = 0;
    int32_t GalleryPosition = 0;
    bool GalleryThumbnailVisible = false;
    bool AddMap = false;
    bool AddOrientation = false;
    bool PositionNorth = false;
    int32_t OrientationElement = 0;
    int32_t OrientationElementPosition = 0;
    int32_t MapPosition = 0;
    int32_t MapType = 0;
    int32_t MapZoom = 0;
    std::wstring GmAPIKey;
    bool MapVisible = false;
    bool MapHideOnMarker = false;
    bool MapRadar = false;
    bool MapZoomControls = false;
    bool MapTypeControls = false;
    int32_t BackgroundColor = 0;
    int32_t outputScale = 0;
    _AppletContextMenu contextMenu;
};

struct _FovSettings {
    double hfovMin = 0.0;
    double hfovMax = 0.0;
    double pan = 0.0;
    double tilt = 0.0;
    double hfov = 0.0;
};

class Settings {
public:
    static _ViewerSettings aconfig;
    static _FovSettings fovconfig;
    static bool configFromProject;
    static bool fovFromProject;
    static uint8_t* currentConfigData;
    static uint8_t* currentFovData;

    // Start of the export dialog: keeps what a blob restore just set and
    // clears both flags; anything else starts from the defaults.
    static void init(_PAQTVRRecord* record);
    static void initConfig();
    // The view chosen in the application, or one derived from the extent.
    static void initFov();
    // The panorama's size at a scale in percent, rounded half up; never
    // negative and never more than the panorama itself.
    static void outputDimension(float scale, const ViewerProperties& props, int& width, int& height);

    // The blobs (layout in SettingsBlob.h). A get hands out a buffer that
    // stays the library's until the matching free.
    static uint8_t* getConfigAsBinary();
    static void freeBinaryConfig();
    static void setConfigFromBinary(const uint8_t* blob);
    static uint8_t* getFovAsBinary();
    static void freeBinaryFov();
    static void setFovFromBinary(const uint8_t* blob);

    static int32_t utf8DataLength(const std::wstring& text);
    static int32_t addAsUtf8(uint8_t* destination, const std::wstring& text);
    // Reads a count and that many UTF-8 bytes; -1 reads up to the first NUL.
    // Trusted input only (the blob reader bounds its own strings).
    static std::wstring fromUtf8Array(const uint8_t* source);
};

// The eight default context-menu entries.
std::vector<_contextMenuEntry> defaultContextMenuEntries();

} // namespace kvl
