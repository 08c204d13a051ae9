// Named presets of the viewer settings panel: one INI file per name in
// appDataDir + "appletSettings/", stored as name + ".iniq", sections
// "Toolbar" and "Applet". The store reads into and writes from
// PresetValues, a plain record of what the panel shows (its widgets' values,
// page size, JPEG quality and initial view); the panel moves it to and from
// its widgets. Preset files are untrusted: out-of-range values are corrected
// on loading. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace kvl {

// The panel's values, named by their preset keys.
struct PresetValues {
    int Position = 0;
    int TBDesign = 0;
    bool PlayButton = true;
    bool ShowToolbarFullscreen = true;
    bool ShowArrowButtons = true;
    bool ShowZoomButtons = true;
    bool AddGyro = false;
    bool GyroEnabled = false;
    bool GyroButton = false;
    bool ShowInfoBox = false;
    bool AddAudioButton = true;
    bool HotspotsButton = false;
    std::wstring InfoHTML;
    bool InfoGlobal = false;
    std::wstring Title;
    std::wstring ShortDescription;
    bool ShowHotspots = true;
    bool ShowWebGLWarning = false;
    bool ExtensionJSON = false;
    int MouseMode = 0;
    int TouchMode = 0;
    int ZoomMode = 0;
    bool AddToolbar = true;
    bool ShowToolbar = true;
    bool AutoPlay = false;
    int Restart = 5;
    double PanRate = 2.0;
    double TiltRate = 0.0;
    double ZoomRate = 1.0;
    bool LittlePlanetIntro = false;
    std::wstring LogoImage;
    std::wstring LogoURL;
    std::wstring Sound;
    bool AudioAutoplay = true;
    bool AudioLoop = true;
    bool AudioGlobal = false;
    bool AddContextMenu = true;
    bool ContextMenuFullscreen = true;
    bool ContextMenuViews = true;
    bool ContextMenuGyro = true;
    bool ContextMenuAbout = true;
    bool ContextMenuCustom = false;
    std::wstring ContextMenuCustomCaption;
    std::wstring ContextMenuCustomAction;
    bool AddVrMode = false;
    bool VrGamepadEnabled = true;
    int VrDisplayType = 0;
    bool AddGallery = false;
    bool GalleryThumbnailVisible = false;
    int GalleryButtons = 0;
    int GalleryPosition = 0;
    bool AddOrientation = false;
    int OrientationElement = 0;
    int OrientationElementPosition = 0;
    bool PositionNorth = false;
    bool AddMap = false;
    int MapPosition = 0;
    int MapType = 0;
    std::wstring GmAPIKey;
    int MapZoom = 18;
    bool MapVisible = false;
    bool MapHideOnMarker = true;
    bool MapRadar = true;
    bool MapZoomControls = true;
    bool MapTypeControls = true;
    int TextColor = 0xFFFFFF;
    int ShadowColor = 0;
    int BackgroundColor = 0;
    int outputScale = 100; // a step of the scale box: 100 down to 10 by 5
    int JpgQuality = 80;   // 70, 80 or 90
    // Kept as they are when a preset lacks them.
    int WinX = 1024;
    int WinY = 540;
    int WinXPct = 80;
    int WinYPct = 80;
    int WinSizeUnit = 0;
    bool WinAdjust = true;
    // Applied only when the preset was saved for a panorama of this extent.
    double HFovMin = 5.0;
    double HFovMax = 140.0;
    double Pan = 0.0;
    double Tilt = 0.0;
    double HFov = 90.0;
};

// Two extents are the same panorama's within this many degrees.
constexpr double kPresetExtentTolerance = 0.1;

// The standard base64 of the text's UTF-8 bytes, and back (characters
// outside the alphabet skipped, cut at the first NUL).
QString base64Encode(const QString& text);
QString base64Decode(const QString& text);
bool FileExists(const QString& path);

class PresetStore {
public:
    // The presets folder of the current record, empty without appDataDir.
    static std::wstring folder();
    // "\" and "/" become "_".
    static std::wstring sanitizeName(const std::wstring& name);
    // Folder + name + ".ini"; the INI helpers store it with a "q" appended.
    static std::wstring fileName(const std::wstring& name);
    // The names of the folder's *.iniq files, sorted ignoring case.
    static QStringList list();
    // Reads the preset into values; false only without appDataDir.
    // viewApplied tells whether the view keys matched this panorama.
    static bool load(const std::wstring& name, PresetValues& values, bool* viewApplied = nullptr);
    // Writes every key; false without appDataDir, when the folder cannot be
    // made or the file cannot be written.
    static bool save(const std::wstring& name, const PresetValues& values);
    static bool remove(const std::wstring& name);
};

} // namespace kvl
