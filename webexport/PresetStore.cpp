/*
 * Saves, loads, lists and deletes named sets of viewer settings, kept as INI files that QSettings
 * reads and writes. Saving passes a PresetValues field by field through KeyWriter, which flushes
 * once at the end. Loading goes through KeyReader, which supplies a default for a missing key, and
 * several values are pulled back into range on the way. The two directions are linked only by
 * their section names, key names and text encoding, so a change to one needs the same change in
 * the other. The shared record parcd supplies the folder and the panorama's extents; without it
 * load, save and remove return false and list is empty.
 */
#include "webexport/PresetStore.h"

#include "webexport/ExportUtils.h"
#include "webexport/PAQTVRRecord.h"
#include "webexport/ViewerProperties.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {

const std::wstring kToolbar = L"Toolbar";
const std::wstring kApplet = L"Applet";
// The panel's scale box runs from 100 % down to 10 % in steps of 5.
constexpr int kScaleSteps = 18;
// A little-planet intro needs a whole sphere (within rounding).
constexpr double kFullPan = 359.99;
constexpr double kFullTilt = 179.99;

// Degrees covered in pan, whichever end is the larger. Without a record it is 0, so callers need
// no null check of their own.
double horizontalExtent()
{
    return parcd ? std::fabs(parcd->panEnd - parcd->panStart) : 0.0;
}

// The same for tilt: limits of -90 and 90 give 180.
double verticalExtent()
{
    return parcd ? std::fabs(parcd->tiltMax - parcd->tiltMin) : 0.0;
}

// A preset holds some ninety keys, its longest the info box's text; one of
// more than a mebibyte was not written by this panel and is not parsed.
constexpr qint64 kMaxPresetFileBytes = qint64(1) << 20;

// Adds the "q" that the file on disk carries after the ".ini" of fileName: a preset called Tour
// ends up in Tour.iniq. The size check in load, the reader and the writer get their path here, so
// they mean the same file.
QString storedPreset(const std::wstring& file) { return toQ(file) + QLatin1Char('q'); }

QString presetKey(const std::wstring& section, const wchar_t* key)
{
    // QSettings takes the part before the slash as the INI section, so "Applet/PanRate" becomes
    // PanRate under [Applet].
    return toQ(section) + QLatin1Char('/') + QString::fromWCharArray(key);
}

// Collects every key of a preset and writes the file once, whole (the
// settings object writes beside it and renames over it).
class KeyWriter {
public:
    explicit KeyWriter(const std::wstring& file) : settings_(storedPreset(file), QSettings::IniFormat) {}
    void b(const std::wstring& section, const wchar_t* key, bool v) { settings_.setValue(presetKey(section, key), v); }
    void i(const std::wstring& section, const wchar_t* key, int v) { settings_.setValue(presetKey(section, key), v); }
    void d(const std::wstring& section, const wchar_t* key, double v) { settings_.setValue(presetKey(section, key), v); }
    void s(const wchar_t* key, const std::wstring& v) { settings_.setValue(presetKey(kApplet, key), toQ(v)); }
    // Base64 of the UTF-8 bytes keeps line breaks, quotes and non-Latin letters out of the INI
    // syntax: the file sees plain ASCII. Whatever is written with this must be read with
    // KeyReader::s64.
    void s64(const wchar_t* key, const std::wstring& v) { s(key, fromQ(base64Encode(toQ(v)))); }
    // Forces the write now and then asks for the status. Left to the destructor, the file would
    // still be written, but a full disk or a read-only folder could no longer be reported to the
    // caller of save.
    bool finish()
    {
        settings_.sync();
        return settings_.status() == QSettings::NoError;
    }

private:
    QSettings settings_;
};

// Reads a preset file once and answers every key from what it read.
class KeyReader {
public:
    explicit KeyReader(const std::wstring& file) : settings_(storedPreset(file), QSettings::IniFormat) {}
    // The default v stands in for a missing key. A stored text counts as false when it is empty,
    // "0" or "false", and as true otherwise.
    bool b(const std::wstring& section, const wchar_t* key, bool v)
    {
        const QVariant value = settings_.value(presetKey(section, key));
        return value.isValid() ? value.toBool() : v;
    }
    // A key that is present but holds no number does not get the default: Restart=abc reads as 0,
    // while a missing Restart reads as the 5 that load passes.
    int i(const std::wstring& section, const wchar_t* key, int v)
    {
        const QVariant value = settings_.value(presetKey(section, key));
        return value.isValid() ? value.toInt() : v;
    }
    double d(const wchar_t* key, double v)
    {
        const QVariant value = settings_.value(presetKey(kApplet, key));
        return value.isValid() ? value.toDouble() : v;
    }
    // A missing key and an empty text both come back empty. Fallbacks in load, such as the one for
    // the title, test for exactly that.
    std::wstring s(const wchar_t* key)
    {
        const QVariant value = settings_.value(presetKey(kApplet, key));
        return value.isValid() ? fromQ(value.toString()) : std::wstring();
    }
    // A missing key decodes to an empty text, since there are no characters to decode.
    std::wstring s64(const wchar_t* key) { return fromQ(base64Decode(toQ(s(key)))); }

private:
    QSettings settings_;
};

// Falls back to 0 instead of taking the nearest limit: 2 becomes 0, not 1.
int zeroOrOne(int v)
{
    return (v == 0 || v == 1) ? v : 0;
}

// A preset can outlive the files it names. A path that no longer exists is dropped here, so the
// panel gets an empty field instead of a dead logo or sound.
std::wstring existingFile(const std::wstring& path)
{
    return FileExists(toQ(path)) ? path : std::wstring();
}

} // namespace

// Base64 consists of ASCII characters alone, so taking the bytes as Latin-1 loses nothing: "hi"
// gives "aGk=".
QString base64Encode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString base64Decode(const QString& text)
{
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    // The cut is made on the bytes, before they become text, so whatever follows a NUL never
    // reaches the UTF-8 decoder.
    int nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Existence is all that is asked, so a path to a folder passes too.
bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// The subfolder name is joined on directly, so appDataFolder has to end in a separator already.
// The result ends in one as well, and fileName relies on that.
std::wstring PresetStore::folder()
{
    if (!parcd || !parcd->appDataFolder) return std::wstring();
    return std::wstring(parcd->appDataFolder) + L"appletSettings/";
}

// Keeps a name with separators from pointing into another folder: "a/b" becomes "a_b". The other
// methods take a name as it comes, so the replacement has to happen before they are called.
// Different names can meet in one file, as "a/b" and "a\b" do.
std::wstring PresetStore::sanitizeName(const std::wstring& name)
{
    std::wstring result = name;
    std::replace(result.begin(), result.end(), L'\\', L'_');
    std::replace(result.begin(), result.end(), L'/', L'_');
    return result;
}

// Without an application data folder this would be a bare relative path; load, save and remove
// therefore test the record before they use it.
std::wstring PresetStore::fileName(const std::wstring& name)
{
    return folder() + name + L".ini";
}

QStringList PresetStore::list()
{
    QStringList names;
    std::wstring dir = folder();
    if (dir.empty()) return names;
    QDir presets(toQ(dir));
    if (!presets.exists() || !presets.isReadable()) return names;
    const QFileInfoList files =
        presets.entryInfoList({QStringLiteral("*.iniq")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The five characters cut off are ".iniq", which leaves the name in the form load and remove
    // expect.
    for (const QFileInfo& file : files) names.append(file.fileName().chopped(5));
    return names;
}

bool PresetStore::load(const std::wstring& name, PresetValues& v, bool* viewApplied)
{
    // Set before the first return, so the caller finds a defined answer even when load gives up
    // early.
    if (viewApplied) *viewApplied = false;
    if (!parcd || !parcd->appDataFolder) return false;
    // An oversized file is refused before QSettings parses it, and v stays untouched. A missing
    // file has size 0 and passes: its keys then read as their defaults and load still returns
    // true.
    if (QFileInfo(storedPreset(fileName(name))).size() > kMaxPresetFileBytes) return false;
    KeyReader in(fileName(name));

    v.TBDesign = in.i(kToolbar, L"TBDesign", 0);
    v.Position = in.i(kToolbar, L"Position", 0);
    // Anything above 3 goes back to the first choice, not to the nearest one: 7 becomes 0.
    if (v.Position > 3) v.Position = 0;
    v.PlayButton = in.b(kToolbar, L"PlayButton", true);

    v.ShowToolbarFullscreen = in.b(kApplet, L"ShowToolbarFullscreen", true);
    v.ShowArrowButtons = in.b(kApplet, L"ShowArrowButtons", true);
    v.ShowZoomButtons = in.b(kApplet, L"ShowZoomButtons", true);
    // Presets of earlier versions named the gyroscope keys differently.
    bool oldAddGyro = in.b(kApplet, L"AddGyroButton", false);
    bool oldGyroEnabled = in.b(kApplet, L"GyroButtonEnabled", false);
    // The old keys serve as defaults for the new ones, so a new key wins whenever it is present.
    // An old preset holding only AddGyroButton=true yields both AddGyro and GyroButton as true,
    // because the old key stood for the two together.
    v.AddGyro = in.b(kApplet, L"AddGyro", oldAddGyro);
    v.GyroEnabled = in.b(kApplet, L"GyroEnabled", oldGyroEnabled);
    v.GyroButton = in.b(kApplet, L"GyroButton", oldAddGyro);
    v.ShowInfoBox = in.b(kApplet, L"ShowInfoBox", false);
    v.AddAudioButton = in.b(kApplet, L"AddAudioButton", true);
    v.HotspotsButton = in.b(kApplet, L"HotspotsButton", false);
    v.InfoHTML = in.s(L"InfoHTML");
    if (v.InfoHTML.empty()) v.InfoHTML = in.s64(L"InfoHTML64");
    v.InfoGlobal = in.b(kApplet, L"InfoGlobal", false);
    std::wstring plainTitle = in.s(L"Title");
    std::wstring title64 = in.s64(L"Title64");
    // The encoded title has precedence; the plain one is used when the encoded one is missing or
    // empty.
    v.Title = title64.empty() ? plainTitle : title64;
    v.ShortDescription = in.s64(L"ShortDescription64");

    v.ShowHotspots = in.b(kApplet, L"ShowHotspots", true);
    v.ShowWebGLWarning = in.b(kApplet, L"ShowWebGLWarning", false);
    v.ExtensionJSON = in.b(kApplet, L"ExtensionJSON", false);
    v.MouseMode = zeroOrOne(in.i(kApplet, L"MouseMode", 0));
    v.TouchMode = zeroOrOne(in.i(kApplet, L"TouchMode", 0));
    v.ZoomMode = zeroOrOne(in.i(kApplet, L"ZoomMode", 0));
    v.AddToolbar = in.b(kApplet, L"AddToolbar", true);
    v.ShowToolbar = in.b(kApplet, L"ShowToolbar", true);
    v.AutoPlay = in.b(kApplet, L"AutoPlay", false);
    v.Restart = in.i(kApplet, L"Restart", 5);
    v.PanRate = in.d(L"PanRate", 2.0);
    v.TiltRate = in.d(L"TiltRate", 0.0);
    v.ZoomRate = in.d(L"ZoomRate", 1.0);
    bool intro = in.b(kApplet, L"LittlePlanetIntro", false);
    // The preset may have been saved with another panorama open, so its wish for the intro is
    // checked against the current one. A tilt range of -90 to 90 spans 180 and passes, while one
    // of -60 to 60 spans 120 and turns the intro off.
    v.LittlePlanetIntro = intro && parcd->isDocument == 0 && viewerProps.viewType == 0 &&
                          parcd->panEnd - parcd->panStart >= kFullPan && verticalExtent() >= kFullTilt;
    v.LogoImage = existingFile(in.s(L"LogoImage"));
    v.LogoURL = in.s(L"LogoURL");
    v.Sound = existingFile(in.s(L"Sound"));
    v.AudioAutoplay = in.b(kApplet, L"AudioAutoplay", true);
    v.AudioLoop = in.b(kApplet, L"AudioLoop", true);
    v.AudioGlobal = in.b(kApplet, L"AudioGlobal", false);
    v.AddContextMenu = in.b(kApplet, L"AddContextMenu", true);
    v.ContextMenuFullscreen = in.b(kApplet, L"ContextMenuFullscreen", true);
    v.ContextMenuViews = in.b(kApplet, L"ContextMenuViews", true);
    v.ContextMenuGyro = in.b(kApplet, L"ContextMenuGyro", true);
    v.ContextMenuAbout = in.b(kApplet, L"ContextMenuAbout", true);
    v.ContextMenuCustom = in.b(kApplet, L"ContextMenuCustom", false);
    v.ContextMenuCustomCaption = in.s64(L"ContextMenuCustomCaption");
    v.ContextMenuCustomAction = in.s64(L"ContextMenuCustomAction");
    v.AddVrMode = in.b(kApplet, L"AddVrMode", false);
    v.VrGamepadEnabled = in.b(kApplet, L"VrGamepadEnabled", true);
    v.VrDisplayType = in.i(kApplet, L"VrDisplayType", 0);
    if (v.VrDisplayType > 0) v.VrDisplayType = 1;
    v.AddGallery = in.b(kApplet, L"AddGallery", false);
    v.GalleryThumbnailVisible = in.b(kApplet, L"GalleryThumbnailVisible", false);
    v.GalleryButtons = in.i(kApplet, L"GalleryButtons", 0);
    // Too large a choice is cut to the highest one here, so 3 or more becomes 2; the map type and
    // map zoom below are treated the same way.
    if (v.GalleryButtons >= 3) v.GalleryButtons = 2;
    v.GalleryPosition = in.i(kApplet, L"GalleryPosition", 0);
    if (v.GalleryPosition > 0) v.GalleryPosition = 1;
    v.AddOrientation = in.b(kApplet, L"AddOrientation", false);
    v.OrientationElement = in.i(kApplet, L"OrientationElement", 0);
    v.OrientationElementPosition = in.i(kApplet, L"OrientationElementPosition", 0);
    v.PositionNorth = in.b(kApplet, L"PositionNorth", false);
    v.AddMap = in.b(kApplet, L"AddMap", false);
    v.MapPosition = in.i(kApplet, L"MapPosition", 0);
    if (v.MapPosition > 0) v.MapPosition = 1;
    v.MapType = in.i(kApplet, L"MapType", 0);
    if (v.MapType >= 4) v.MapType = 3;
    v.GmAPIKey = in.s64(L"GmAPIKey");
    v.MapZoom = in.i(kApplet, L"MapZoom", 18);
    if (v.MapZoom >= 21) v.MapZoom = 20;
    v.MapVisible = in.b(kApplet, L"MapVisible", false);
    v.MapHideOnMarker = in.b(kApplet, L"MapHideOnMarker", true);
    v.MapRadar = in.b(kApplet, L"MapRadar", true);
    v.MapZoomControls = in.b(kApplet, L"MapZoomControls", true);
    v.MapTypeControls = in.b(kApplet, L"MapTypeControls", true);
    v.TextColor = in.i(kApplet, L"TextColor", 0xFFFFFF);
    v.ShadowColor = in.i(kApplet, L"ShadowColor", 0);
    v.BackgroundColor = in.i(kApplet, L"BackgroundColor", 0);
    // Turns the percentage into an index of the scale box and back, which snaps it to a step. 57
    // gives 43 / 5 = 8 and so 60; 3 gives 19, is held to 18 and becomes 10; 120 gives -4, is held
    // to 0 and becomes 100.
    int scaleIndex = std::clamp((100 - in.i(kApplet, L"outputScale", 100)) / 5, 0, kScaleSteps);
    v.outputScale = 100 - 5 * scaleIndex;
    int quality = in.i(kApplet, L"JpgQuality", 80);
    // Everything between the two ends becomes the middle choice: 71 and 89 both give 80.
    v.JpgQuality = quality <= 70 ? 70 : quality >= 90 ? 90 : 80;
    // From here on the default is what v already holds, so the caller has to pass a filled record,
    // not rely on load to set these fields.
    v.WinX = in.i(kApplet, L"WinX", v.WinX);
    v.WinY = in.i(kApplet, L"WinY", v.WinY);
    v.WinXPct = in.i(kApplet, L"WinXPct", v.WinXPct);
    v.WinYPct = in.i(kApplet, L"WinYPct", v.WinYPct);
    v.WinSizeUnit = in.i(kApplet, L"WinSizeUnit", v.WinSizeUnit);
    v.WinAdjust = in.b(kApplet, L"WinAdjust", v.WinAdjust);

    double totalH = in.d(L"TotalHFov", 0.0);
    double totalV = in.d(L"TotalVFov", 0.0);
    // The view belongs to one panorama's geometry, so both extents must agree. A stored 360
    // against a current 359.95 matches; against 359.8 it does not, and the view in v stays as it
    // was. Missing extents read as 0 and so fail against any panorama of real size.
    if (std::fabs(totalH - horizontalExtent()) < kPresetExtentTolerance &&
        std::fabs(totalV - verticalExtent()) < kPresetExtentTolerance) {
        v.HFovMin = in.d(L"HFovMin", v.HFovMin);
        v.HFovMax = in.d(L"HFovMax", v.HFovMax);
        v.Pan = in.d(L"Pan", v.Pan);
        v.Tilt = in.d(L"Tilt", v.Tilt);
        v.HFov = in.d(L"HFov", v.HFov);
        if (viewApplied) *viewApplied = true;
    }
    return true;
}

bool PresetStore::save(const std::wstring& name, const PresetValues& v)
{
    if (!parcd || !parcd->appDataFolder) return false;
    QString dir = toQ(folder());
    if (!QFileInfo(dir).isDir()) {
        // A plain file standing where the folder belongs would make mkpath fail, so it is removed
        // first. cleanPath takes off the trailing slash, with which the path would not name a
        // file. When nothing is there the removal just fails, and its result is not needed.
        QFile::remove(QDir::cleanPath(dir));
        if (!QDir().mkpath(dir)) return false;
    }
    KeyWriter out(fileName(name));
    out.i(kToolbar, L"Position", v.Position);
    out.i(kToolbar, L"TBDesign", v.TBDesign);
    out.b(kToolbar, L"PlayButton", v.PlayButton);
    out.b(kApplet, L"ShowToolbarFullscreen", v.ShowToolbarFullscreen);
    out.b(kApplet, L"ShowArrowButtons", v.ShowArrowButtons);
    out.b(kApplet, L"ShowZoomButtons", v.ShowZoomButtons);
    out.b(kApplet, L"AddGyro", v.AddGyro);
    out.b(kApplet, L"GyroEnabled", v.GyroEnabled);
    out.b(kApplet, L"GyroButton", v.GyroButton);
    out.b(kApplet, L"ShowInfoBox", v.ShowInfoBox);
    out.b(kApplet, L"AddAudioButton", v.AddAudioButton);
    out.b(kApplet, L"HotspotsButton", v.HotspotsButton);
    // Free text is written encoded. Some of these keys end in 64 and others, such as
    // ContextMenuCustomCaption and GmAPIKey, do not, so the key name alone does not tell which
    // reader method fits.
    out.s64(L"InfoHTML64", v.InfoHTML);
    out.b(kApplet, L"InfoGlobal", v.InfoGlobal);
    out.s64(L"Title64", v.Title);
    out.s64(L"ShortDescription64", v.ShortDescription);
    out.b(kApplet, L"ShowHotspots", v.ShowHotspots);
    out.b(kApplet, L"ShowWebGLWarning", v.ShowWebGLWarning);
    out.b(kApplet, L"ExtensionJSON", v.ExtensionJSON);
    out.i(kApplet, L"MouseMode", v.MouseMode);
    out.i(kApplet, L"TouchMode", v.TouchMode);
    out.i(kApplet, L"ZoomMode", v.ZoomMode);
    out.b(kApplet, L"AddToolbar", v.AddToolbar);
    out.b(kApplet, L"ShowToolbar", v.ShowToolbar);
    out.b(kApplet, L"AutoPlay", v.AutoPlay);
    out.i(kApplet, L"Restart", v.Restart);
    out.d(kApplet, L"PanRate", v.PanRate);
    out.d(kApplet, L"TiltRate", v.TiltRate);
    out.d(kApplet, L"ZoomRate", v.ZoomRate);
    out.b(kApplet, L"LittlePlanetIntro", v.LittlePlanetIntro);
    out.s(L"LogoImage", v.LogoImage);
    out.s(L"LogoURL", v.LogoURL);
    out.s(L"Sound", v.Sound);
    out.b(kApplet, L"AudioAutoplay", v.AudioAutoplay);
    out.b(kApplet, L"AudioLoop", v.AudioLoop);
    out.b(kApplet, L"AudioGlobal", v.AudioGlobal);
    out.b(kApplet, L"AddContextMenu", v.AddContextMenu);
    out.b(kApplet, L"ContextMenuFullscreen", v.ContextMenuFullscreen);
    out.b(kApplet, L"ContextMenuViews", v.ContextMenuViews);
    out.b(kApplet, L"ContextMenuGyro", v.ContextMenuGyro);
    out.b(kApplet, L"ContextMenuAbout", v.ContextMenuAbout);
    out.b(kApplet, L"ContextMenuCustom", v.ContextMenuCustom);
    out.s64(L"ContextMenuCustomCaption", v.ContextMenuCustomCaption);
    out.s64(L"ContextMenuCustomAction", v.ContextMenuCustomAction);
    out.b(kApplet, L"AddVrMode", v.AddVrMode);
    out.b(kApplet, L"VrGamepadEnabled", v.VrGamepadEnabled);
    out.i(kApplet, L"VrDisplayType", v.VrDisplayType);
    out.b(kApplet, L"AddGallery", v.AddGallery);
    out.b(kApplet, L"GalleryThumbnailVisible", v.GalleryThumbnailVisible);
    out.i(kApplet, L"GalleryButtons", v.GalleryButtons);
    out.i(kApplet, L"GalleryPosition", v.GalleryPosition);
    out.b(kApplet, L"AddOrientation", v.AddOrientation);
    out.i(kApplet, L"OrientationElement", v.OrientationElement);
    out.i(kApplet, L"OrientationElementPosition", v.OrientationElementPosition);
    out.b(kApplet, L"PositionNorth", v.PositionNorth);
    out.b(kApplet, L"AddMap", v.AddMap);
    out.i(kApplet, L"MapPosition", v.MapPosition);
    out.i(kApplet, L"MapType", v.MapType);
    out.s64(L"GmAPIKey", v.GmAPIKey);
    out.i(kApplet, L"MapZoom", v.MapZoom);
    out.b(kApplet, L"MapVisible", v.MapVisible);
    out.b(kApplet, L"MapHideOnMarker", v.MapHideOnMarker);
    out.b(kApplet, L"MapRadar", v.MapRadar);
    out.b(kApplet, L"MapZoomControls", v.MapZoomControls);
    out.b(kApplet, L"MapTypeControls", v.MapTypeControls);
    out.i(kApplet, L"TextColor", v.TextColor);
    out.i(kApplet, L"ShadowColor", v.ShadowColor);
    out.i(kApplet, L"BackgroundColor", v.BackgroundColor);
    out.i(kApplet, L"outputScale", v.outputScale);
    out.i(kApplet, L"JpgQuality", v.JpgQuality);
    out.i(kApplet, L"WinX", v.WinX);
    out.i(kApplet, L"WinY", v.WinY);
    out.i(kApplet, L"WinXPct", v.WinXPct);
    out.i(kApplet, L"WinYPct", v.WinYPct);
    out.i(kApplet, L"WinSizeUnit", v.WinSizeUnit);
    out.b(kApplet, L"WinAdjust", v.WinAdjust);
    // The extents come from the panorama open now, not from v. They are what load compares before
    // it accepts the five view values that follow.
    out.d(kApplet, L"TotalHFov", horizontalExtent());
    out.d(kApplet, L"TotalVFov", verticalExtent());
    out.d(kApplet, L"HFovMin", v.HFovMin);
    out.d(kApplet, L"HFovMax", v.HFovMax);
    out.d(kApplet, L"Pan", v.Pan);
    out.d(kApplet, L"Tilt", v.Tilt);
    out.d(kApplet, L"HFov", v.HFov);
    return out.finish();
}

bool PresetStore::remove(const std::wstring& name)
{
    if (!parcd || !parcd->appDataFolder) return false;
    // The "q" is the same suffix that storedPreset adds. The result is also false when there is no
    // such file.
    return QFile::remove(toQ(fileName(name)) + QLatin1Char('q'));
}

} // namespace kvl
