/*
 * Packs a Settings object's viewer configuration and its view into two binary blobs and restores
 * them. Each blob starts with its byte length and a version; the configuration then holds
 * integers, doubles, one-byte flags and counted strings in a fixed order. Writing uses the newest
 * layout, while reading a configuration also accepts older versions and leaves out the items they
 * lacked. Restoring first resets to the defaults, then checks and limits what it read before
 * taking it over, so a refused blob leaves the defaults in force. The object owns the buffers it
 * hands out until they are freed or replaced.
 */
#include "webexport/SettingsBlob.h"

#include "webexport/ViewerSettings.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kvl {

namespace {

// Appends values at a moving position in the machine's own byte order. It knows no end: the buffer
// must already have the full size, which the get methods work out beforehand.
class BlobWriter {
public:
    explicit BlobWriter(uint8_t* data) : data_(data) {}
    void i32(int32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void flag(bool v) { data_[at_++] = v ? 1 : 0; }
    void byte(uint8_t v) { data_[at_++] = v; }
    // Encodes straight into the buffer and moves on by the number of bytes that addAsUtf8 reports.
    // BlobReader::text expects a four-byte count in front of the characters.
    void text(const std::wstring& s) { at_ += size_t(Settings::addAsUtf8(data_ + at_, s)); }
    size_t size() const { return at_; }

private:
    void put(const void* v, size_t n)
    {
        std::memcpy(data_ + at_, v, n);
        at_ += n;
    }
    uint8_t* data_;
    size_t at_ = 0;
};

// Reads inside [0, limit) only; the first read that would pass the limit
// fails and every later one fails too.
class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t limit) : data_(data), limit_(limit) {}
    bool ok() const { return ok_; }
    // Gives 0 after a failure, so a size tested against it cannot pass on a reader that has
    // already run out.
    size_t remaining() const { return ok_ ? limit_ - at_ : 0; }

    // A failed read returns 0. Callers can therefore read a long run of items and ask ok() once at
    // the end.
    int32_t i32()
    {
        int32_t v = 0;
        get(&v, 4);
        return v;
    }
    double f64()
    {
        double v = 0.0;
        get(&v, 8);
        return v;
    }
    // Any byte other than 0 counts as true.
    bool flag()
    {
        uint8_t v = 0;
        get(&v, 1);
        return v != 0;
    }
    std::wstring text()
    {
        int32_t count = i32();
        if (!ok_) return std::wstring();
        // A count of 10 with 6 bytes left fails the reader without moving it. The negative test
        // matters for fromUtf8 as well, which takes a negative size as a request to search for a
        // NUL, wherever that may lie.
        if (count < 0 || size_t(count) > remaining()) {
            ok_ = false;
            return std::wstring();
        }
        const char* bytes = reinterpret_cast<const char*>(data_ + at_);
        at_ += size_t(count);
        return QString::fromUtf8(bytes, count).toStdWString();
    }

private:
    void get(void* v, size_t n)
    {
        // Subtracting is sound because at_ never passes limit_, whereas at_ + n could wrap around
        // for a huge n.
        if (!ok_ || n > limit_ - at_) {
            ok_ = false;
            return;
        }
        std::memcpy(v, data_ + at_, n);
        at_ += n;
    }
    const uint8_t* data_;
    size_t limit_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Reads the items of version v into c, which holds the defaults; false when
// the blob does not hold them.
bool readSettings(BlobReader& in, int32_t v, _ViewerSettings& c)
{
    // The order of these reads is the file format. Items of later versions sit in the middle of
    // their group, not at the end, so each version test has to stay where it is: one item skipped
    // or read too many shifts everything behind it.
    c.TextColor = in.i32();
    c.ShadowColor = in.i32();
    c.MouseMode = in.i32();
    c.TouchMode = in.i32();
    c.Position = in.i32();
    c.TBDesign = in.i32();
    c.Restart = in.i32();
    int32_t entryCount = 0;
    // The number of menu entries stands among the integers, while the entries themselves follow
    // much later, after the main strings. Before version 3 there were none and the count stays 0.
    if (v >= 3) entryCount = in.i32();
    if (v >= 5) {
        c.GalleryButtons = in.i32();
        c.GalleryPosition = in.i32();
    }
    if (v >= 8) {
        c.OrientationElement = in.i32();
        c.OrientationElementPosition = in.i32();
    }
    if (v >= 9) {
        c.MapPosition = in.i32();
        c.MapType = in.i32();
        c.MapZoom = in.i32();
    }
    if (v >= 11) c.VrDisplayType = in.i32();
    if (v >= 13) c.BackgroundColor = in.i32();
    if (v >= 14) c.outputScale = in.i32();
    c.PanRate = in.f64();
    c.TiltRate = in.f64();
    c.ZoomRate = in.f64();
    c.AddToolbar = in.flag();
    c.ShowToolbar = in.flag();
    c.ShowHotspots = in.flag();
    c.PlayButton = in.flag();
    c.ShowToolbarFullscreen = in.flag();
    c.ShowArrowButtons = in.flag();
    c.ShowZoomButtons = in.flag();
    c.AddGyro = in.flag();
    c.GyroEnabled = in.flag();
    c.ShowInfoBox = in.flag();
    c.AddAudioButton = in.flag();
    c.AudioAutoplay = in.flag();
    c.AudioLoop = in.flag();
    c.ShowWebGLWarning = in.flag();
    c.AutoPlay = in.flag();
    c.LittlePlanetIntro = in.flag();
    if (v >= 2) c.HotspotsButton = in.flag();
    if (v >= 3) {
        c.contextMenu.AddContextMenu = in.flag();
        c.contextMenu.ContextMenuReserved = in.flag();
        c.GyroButton = in.flag();
        c.AddVrMode = in.flag();
    } else {
        // Blobs older than version 3 have no flag of their own for the button, so it follows
        // AddGyro.
        c.GyroButton = c.AddGyro;
    }
    if (v >= 5) {
        c.AddGallery = in.flag();
        c.GalleryThumbnailVisible = in.flag();
    } else {
        // Blobs older than version 5 get position 1 here, whatever the defaults in c say.
        c.GalleryPosition = 1;
    }
    if (v >= 6) {
        c.InfoGlobal = in.flag();
        c.AudioGlobal = in.flag();
    }
    if (v >= 7) c.ZoomMode = in.flag() ? 1 : 0;
    if (v >= 8) {
        c.AddMap = in.flag();
        c.AddOrientation = in.flag();
        c.PositionNorth = in.flag();
    }
    if (v >= 9) {
        c.MapVisible = in.flag();
        c.MapHideOnMarker = in.flag();
        c.MapRadar = in.flag();
        c.MapZoomControls = in.flag();
        c.MapTypeControls = in.flag();
    }
    // Stored inverted, as getConfigAsBinary writes it: a 0 byte means ExtensionJSON is on. Before
    // version 10 the default stays.
    if (v >= 10) c.ExtensionJSON = !in.flag();
    if (v >= 11) c.VrGamepadEnabled = in.flag();
    // The byte is read and dropped, because the strings start right after it.
    if (v >= 12) in.flag(); // reserved
    c.Title = in.text();
    if (c.Title.size() > kSettingsBlobMaxTitleChars) c.Title.resize(kSettingsBlobMaxTitleChars);
    c.LogoFile = in.text();
    c.LogoImage = in.text();
    c.LogoURL = in.text();
    c.Sound = in.text();
    c.SoundFile = in.text();
    c.InfoHTML = in.text();
    if (v >= 5) c.ShortDescription = in.text();
    // Removes the entries that came with the defaults, so restored ones replace them and are not
    // added to them.
    c.contextMenu.entries.clear();
    if (v >= 3) {
        // Each entry takes up at least its type and two string counts, so the bytes left set an
        // upper bound for the number of entries. A count of a million in a blob of a few hundred
        // bytes is turned down before reserve would ask for the memory. Dividing, unlike
        // multiplying the count, cannot overflow.
        if (entryCount < 0 || size_t(entryCount) > in.remaining() / kSettingsBlobMinEntryBytes) return false;
        c.contextMenu.entries.reserve(size_t(entryCount));
        for (int32_t i = 0; i < entryCount && in.ok(); ++i) {
            _contextMenuEntry entry;
            entry.type = in.i32();
            entry.caption = in.text();
            entry.action = in.text();
            c.contextMenu.entries.push_back(std::move(entry));
        }
    }
    if (v >= 4) {
        in.text(); // two reserved strings
        in.text();
    }
    if (v >= 9) c.GmAPIKey = in.text();
    // One test covers every read above, since a failed reader stays failed.
    return in.ok();
}

// The NaN test has to come first: clamp compares, each comparison with NaN is false, and the NaN
// would pass through. An infinite rate needs no such care and ends at low or high.
double rateInRange(double v, double low, double high, double fallback)
{
    return std::isnan(v) ? fallback : std::clamp(v, low, high);
}

// Every number of a restored blob, held to what the panel can show: an
// export never renders at a scale, zoom or rate the user could not have
// chosen. A rate that is not a number takes its default, since the viewer's
// configuration is JSON and JSON has no NaN.
void clampToPanel(_ViewerSettings& c, const _ViewerSettings& defaults)
{
    c.TextColor &= kPanelColorMask;
    c.ShadowColor &= kPanelColorMask;
    c.BackgroundColor &= kPanelColorMask;
    for (int32_t* mode : {&c.MouseMode, &c.TouchMode, &c.ZoomMode})
        if (*mode != 0 && *mode != 1) *mode = 0;
    // Goes back to 0 instead of the nearest edge, unlike the clamped values below.
    if (c.Position < 0 || c.Position > kPanelToolbarPositionMax) c.Position = 0;
    c.TBDesign = std::clamp(c.TBDesign, 0, kPanelDesignMax);
    c.Restart = std::clamp(c.Restart, 0, kPanelRestartMax);
    c.GalleryButtons = std::clamp(c.GalleryButtons, 0, kPanelGalleryButtonsMax);
    c.GalleryPosition = std::clamp(c.GalleryPosition, 0, 1);
    c.OrientationElement = std::clamp(c.OrientationElement, 0, kPanelOrientationElementMax);
    c.OrientationElementPosition = std::clamp(c.OrientationElementPosition, 0, kPanelOrientationPositionMax);
    c.MapPosition = std::clamp(c.MapPosition, 0, 1);
    c.MapType = std::clamp(c.MapType, 0, kPanelMapTypeMax);
    c.MapZoom = std::clamp(c.MapZoom, 0, kPanelMapZoomMax);
    c.VrDisplayType = std::clamp(c.VrDisplayType, 0, 1);
    // The scale box's steps, as a preset's scale is read: 57 shows as 60.
    const int64_t steps = (kPanelScaleMax - kPanelScaleMin) / kPanelScaleStep;
    // Computed in 64 bits because the scale comes straight from the blob: subtracting the most
    // negative 32-bit number would overflow an int. The clamp then holds the index to the box's
    // steps, and the next line turns it back into a percentage.
    const int64_t index = std::clamp<int64_t>((kPanelScaleMax - int64_t(c.outputScale)) / kPanelScaleStep, 0, steps);
    c.outputScale = int32_t(kPanelScaleMax - kPanelScaleStep * index);
    c.PanRate = rateInRange(c.PanRate, -kPanelPanTiltRateLimit, kPanelPanTiltRateLimit, defaults.PanRate);
    c.TiltRate = rateInRange(c.TiltRate, -kPanelPanTiltRateLimit, kPanelPanTiltRateLimit, defaults.TiltRate);
    c.ZoomRate = rateInRange(c.ZoomRate, kPanelZoomRateMin, kPanelZoomRateMax, defaults.ZoomRate);
}

// A restored view held to what the panel can show: every value a finite
// number (the one the record gave, or the fallback, for one that is not),
// the zoom limits within the panel's, the smaller one first, the view's
// width between them, the tilt up to the poles and the pan within one turn.
_FovSettings viewInPanelRange(const _FovSettings& stored, const _FovSettings& defaults)
{
    // Tries the stored value, then the one from the record, then the constant, and takes the first
    // that is finite.
    auto finite = [](double v, double fromRecord, double fallback) {
        return std::isfinite(v) ? v : std::isfinite(fromRecord) ? fromRecord : fallback;
    };
    _FovSettings f;
    f.hfovMin = std::clamp(finite(stored.hfovMin, defaults.hfovMin, kFallbackHfovMin), kPanelHfovMin, kPanelHfovMax);
    f.hfovMax = std::clamp(finite(stored.hfovMax, defaults.hfovMax, kFallbackHfovMax), kPanelHfovMin, kPanelHfovMax);
    // Limits stored the wrong way round are exchanged, so 120 and 40 become 40 and 120. This must
    // happen before the width is clamped between them, as std::clamp requires its lower bound not
    // to exceed the upper.
    if (f.hfovMin > f.hfovMax) std::swap(f.hfovMin, f.hfovMax);
    f.hfov = std::clamp(finite(stored.hfov, defaults.hfov, kFallbackHfov), f.hfovMin, f.hfovMax);
    f.tilt = std::clamp(finite(stored.tilt, defaults.tilt, 0.0), -kPanelTiltLimit, kPanelTiltLimit);
    // fmod keeps the sign of its first argument, hence the added turn for negative results: 450
    // becomes 90, and -90 becomes 270.
    double pan = std::fmod(finite(stored.pan, defaults.pan, 0.0), kPanelPanTurn);
    if (pan < 0.0) pan += kPanelPanTurn;
    // -1e-17 + 360 rounds to 360, and -0 would be written as "-0".
    f.pan = pan > 0.0 && pan < kPanelPanTurn ? pan : 0.0;
    return f;
}

} // namespace

uint8_t* Settings::getConfigAsBinary()
{
    const _ViewerSettings& c = aconfig;
    // This sum must match what is written below byte for byte, since the writer does not check the
    // end of the buffer. A new item therefore needs its size added here, or in the constants, as
    // well. Summing in 64 bits lets very long texts exceed the 32-bit length field and be noticed
    // instead of wrapping around.
    int64_t length = kSettingsBlobFixedBytes + 4 * kSettingsBlobStrings;
    for (const std::wstring* s : {&c.Title, &c.LogoFile, &c.LogoImage, &c.LogoURL, &c.Sound, &c.SoundFile,
                                  &c.InfoHTML, &c.ShortDescription, &c.GmAPIKey})
        length += utf8DataLength(*s);
    for (const _contextMenuEntry& e : c.contextMenu.entries)
        length += kSettingsBlobMinEntryBytes + utf8DataLength(e.caption) + utf8DataLength(e.action);
    // Returns before the old buffer is freed, so after this failure a blob handed out earlier is
    // still valid. If the allocation further down fails, the old one is already gone.
    if (length > std::numeric_limits<int32_t>::max()) return nullptr;

    freeBinaryConfig(); // a blob the caller did not give back is not leaked
    uint8_t* data = new (std::nothrow) uint8_t[size_t(length)];
    if (!data) return nullptr;
    // The object keeps the pointer it returns: the caller must not delete it, and may use it until
    // freeBinaryConfig or the next call of this method.
    currentConfigData = data;
    BlobWriter out(data);
    out.i32(int32_t(length));
    out.i32(kSettingsBlobVersion);
    // The order here and in the flags and strings below mirrors what readSettings reads for the
    // newest version. The number of menu entries comes eighth, directly after Restart.
    for (int32_t v : {c.TextColor, c.ShadowColor, c.MouseMode, c.TouchMode, c.Position, c.TBDesign, c.Restart,
                      int32_t(c.contextMenu.entries.size()), c.GalleryButtons, c.GalleryPosition,
                      c.OrientationElement, c.OrientationElementPosition, c.MapPosition, c.MapType, c.MapZoom,
                      c.VrDisplayType, c.BackgroundColor, c.outputScale})
        out.i32(v);
    out.f64(c.PanRate);
    out.f64(c.TiltRate);
    out.f64(c.ZoomRate);
    for (bool f : {c.AddToolbar, c.ShowToolbar, c.ShowHotspots, c.PlayButton, c.ShowToolbarFullscreen,
                   c.ShowArrowButtons, c.ShowZoomButtons, c.AddGyro, c.GyroEnabled, c.ShowInfoBox,
                   c.AddAudioButton, c.AudioAutoplay, c.AudioLoop, c.ShowWebGLWarning, c.AutoPlay,
                   c.LittlePlanetIntro, c.HotspotsButton, c.contextMenu.AddContextMenu,
                   c.contextMenu.ContextMenuReserved, c.GyroButton, c.AddVrMode, c.AddGallery,
                   c.GalleryThumbnailVisible, c.InfoGlobal, c.AudioGlobal})
        out.flag(f);
    // Takes one byte although ZoomMode is an integer, and readSettings reads it as a flag, so only
    // zero or not zero survives the round trip.
    out.byte(uint8_t(c.ZoomMode));
    for (bool f : {c.AddMap, c.AddOrientation, c.PositionNorth, c.MapVisible, c.MapHideOnMarker, c.MapRadar,
                   c.MapZoomControls, c.MapTypeControls, !c.ExtensionJSON, c.VrGamepadEnabled})
        out.flag(f);
    out.byte(0); // reserved
    for (const std::wstring* s : {&c.Title, &c.LogoFile, &c.LogoImage, &c.LogoURL, &c.Sound, &c.SoundFile,
                                  &c.InfoHTML, &c.ShortDescription})
        out.text(*s);
    for (const _contextMenuEntry& e : c.contextMenu.entries) {
        out.i32(e.type);
        out.text(e.caption);
        out.text(e.action);
    }
    out.text(std::wstring()); // two reserved strings
    out.text(std::wstring());
    out.text(c.GmAPIKey);
    return data;
}

void Settings::freeBinaryConfig()
{
    delete[] currentConfigData;
    // With the pointer cleared a second call deletes null, which does nothing, and a later
    // getConfigAsBinary can call this unconditionally.
    currentConfigData = nullptr;
}

// Replaces the configuration by the one in the blob, or by the defaults when the blob is null, too
// short, of an unsupported version or cut off. configFromProject tells afterwards which of the two
// happened. The blob comes without a separate size, so the caller must guarantee four readable
// bytes and then as many as the length field states.
void Settings::setConfigFromBinary(const uint8_t* blob)
{
    initConfig();
    configFromProject = false;
    if (!blob) return;
    int32_t length = 0;
    // Copied instead of read through a cast pointer, because the blob need not be aligned for an
    // int.
    std::memcpy(&length, blob, 4);
    // Eight bytes are the length and the version. A smaller value would also make the subtraction
    // for the reader's limit wrap to a huge number.
    if (length < 8) return;
    int32_t version = 0;
    std::memcpy(&version, blob + 4, 4);
    if (version < kSettingsBlobOldestVersion || version > kSettingsBlobVersion) return;

    BlobReader in(blob + 8, size_t(length) - 8);
    // Reading goes into a copy, so a blob that breaks off halfway leaves no mixture of old and new
    // values in aconfig.
    _ViewerSettings restored = aconfig;
    if (!readSettings(in, version, restored)) return;
    clampToPanel(restored, aconfig); // aconfig still holds the defaults
    aconfig = std::move(restored);
    configFromProject = true;
}

// The view's blob has a fixed size: two integers, then five doubles from offset 8 up to 48.
// Ownership is as for the configuration, through currentFovData.
uint8_t* Settings::getFovAsBinary()
{
    freeBinaryFov();
    uint8_t* data = new (std::nothrow) uint8_t[kFovBlobBytes];
    if (!data) return nullptr;
    currentFovData = data;
    BlobWriter out(data);
    out.i32(kFovBlobBytes);
    out.i32(kFovBlobVersion);
    out.f64(fovconfig.hfov);
    out.f64(fovconfig.hfovMax);
    out.f64(fovconfig.hfovMin);
    out.f64(fovconfig.pan);
    out.f64(fovconfig.tilt);
    return data;
}

void Settings::freeBinaryFov()
{
    delete[] currentFovData;
    currentFovData = nullptr;
}

void Settings::setFovFromBinary(const uint8_t* blob)
{
    // Has to run first: it puts the record's view into fovconfig, which stays in force if the blob
    // is refused and replaces single values that are not finite if it is accepted.
    initFov();
    fovFromProject = false;
    if (!blob) return;
    int32_t length = 0, version = -1;
    std::memcpy(&length, blob, 4);
    // The length must match exactly, as there is just one layout. This also covers the fixed
    // offsets read below, the last of which ends at byte 48.
    if (length != kFovBlobBytes) return;
    std::memcpy(&version, blob + 4, 4);
    if (version != kFovBlobVersion) return;
    auto at = [blob](int offset) {
        double v = 0.0;
        std::memcpy(&v, blob + offset, 8);
        return v;
    };
    _FovSettings stored;
    // The offsets follow the writing order of getFovAsBinary, in which the maximum comes before
    // the minimum.
    stored.hfov = at(8);
    stored.hfovMax = at(16);
    stored.hfovMin = at(24);
    stored.pan = at(32);
    stored.tilt = at(40);
    fovconfig = viewInPanelRange(stored, fovconfig); // fovconfig holds the record's view
    fovFromProject = true;
}

} // namespace kvl
