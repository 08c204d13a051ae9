// The load and store of kvl::globalConfig through the settings functions
// (widgets/SettingsFile.h); the table below names every key with its
// default, its rule and the field it fills, so load and store cannot drift
// apart.
#include "widgets/Translator.h"
#include "widgets/ViewFlags.h"
#include "core/EditorColors.h"
#include "app/ZentrelQT.h"
#include "core/Config.h"
#include "core/DiskStreamImgManager.h"
#include "core/PathUtils.h"
#include "imageio/ColorManagement.h"
#include "singlerow/Overlap.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <exception>

using kvl::globalConfig;
using kvl::fromQString;
using kvl::toQString;

// The folder readKey gives to RecentFiles keys that have no entry. Its value at the moment of the
// read counts: set after loadSettingsUntilTemp has run, it no longer reaches the folders already
// loaded.
std::wstring OwnFilesDir;

namespace {

// How a key is stored and which field it fills.
enum class Kind { Int, Flag, Bool, Text, Int8, Real, Projection };

// One row of the table. The field is an untyped pointer that readKey and writeKey cast by kind, so
// kind and real type must agree: Int and Flag need an int32_t, Bool a bool, Int8 an int8_t, Real a
// float. A wrong pair still compiles; a Flag row on a bool would write four bytes into one.
struct Key {
    const wchar_t* section;
    const wchar_t* key;
    Kind kind;
    // Points into globalConfig or the ViewFlags statics and owns nothing. A row can therefore be
    // built, used and dropped freely, and writeKey sees whatever the field holds at the time of
    // the call.
    void* field;
    int defInt;           // Int, Flag, Bool, Int8
    int low, high;        // clamp for Int when low <= high
    const wchar_t* defText = nullptr;
};

// An empty range, low 1 above high 0, means that the value is not clamped. No real limit has to
// serve as a marker this way, so ranges that start at 0, such as 0..2 for ThumbSize, still work.
constexpr int kNoClamp[2] = {1, 0};

// The limits act on load only. With MinOverlap's default 10 and range 5..40, a stored 3 loads as 5
// and a stored 60 as 40.
Key intKey(const wchar_t* s, const wchar_t* k, int32_t* f, int def, int low = kNoClamp[0], int high = kNoClamp[1])
{
    return {s, k, Kind::Int, f, def, low, high};
}
// For on/off fields held as int32_t, while boolKey below takes real bools. The pointer parameter
// guards the choice: a bool field handed to flagKey does not compile, which a row written out in
// braces would not catch.
Key flagKey(const wchar_t* s, const wchar_t* k, int32_t* f, bool def) { return {s, k, Kind::Flag, f, def, 1, 0}; }
Key boolKey(const wchar_t* s, const wchar_t* k, bool* f, bool def) { return {s, k, Kind::Bool, f, def, 1, 0}; }
// Takes no default, because readKey picks one by the section name: the home folder for
// RecentFiles, empty text elsewhere.
Key textKey(const wchar_t* s, const wchar_t* k, std::wstring* f) { return {s, k, Kind::Text, f, 0, 1, 0}; }

// Keys of the constructor's second stage whose reading is plain (rules that
// need more, such as the interpolation, are read beside the table).
std::vector<Key> stitchStageKeys()
{
    auto& c = globalConfig;
    // Both loadSettingsStitch and storeSettings walk this list, so a new row is read and written
    // without further code. Rows of the kinds Int8, Real and Projection have no helper and spell
    // out the empty range 1, 0 themselves.
    std::vector<Key> keys = {
        flagKey(L"Stitch", L"CropMessage", &c.cropMessage, true),
        flagKey(L"Stitch", L"FormatsMessage", &c.formatsMessage, true),
        boolKey(L"Stitch", L"FisheyeModeMessage", &c.fisheyeModeMessage, true),
        intKey(L"Stitch", L"MinOverlap", &c.minOverlap, 10, 5, 40),
        intKey(L"Stitch", L"MaxOverlap", &c.maxOverlap, 85, 40, 95),
        intKey(L"Stitch", L"MaxVertOffset", &c.maxVertOffset, 10, 0, 30),
        intKey(L"Stitch", L"ProposedRenderSize", &c.proposedRenderSize, 250, 10, 10000),
        intKey(L"Stitch", L"ProjectionInterpolation", &c.projectionInterpolation, 1),
        flagKey(L"Stitch", L"ConvergingVerticals", &c.convergingVerticals, false),
        flagKey(L"Stitch", L"CheckConstraints", &c.checkConstraints, true),
        intKey(L"Stitch", L"DefaultDPI", &c.defaultDpi, 72),
        flagKey(L"Stitch", L"Adaptive", &c.adaptive, true),
        intKey(L"Stitch", L"AdaptiveMr", &c.adaptiveMr, 100),
        intKey(L"Stitch", L"Detection", &c.detection, 1, 0, 3),
        boolKey(L"Stitch", L"autoOptimize", &c.autoOptimize, true),
        boolKey(L"Stitch", L"autoStrongDistortion", &c.autoStrongDistortion, true),
        {L"Stitch", L"optimizeModeR", Kind::Int8, &c.optimizeModeR, 0, 1, 0},
        {L"Stitch", L"optimizeModeF", Kind::Int8, &c.optimizeModeF, 1, 1, 0},
        boolKey(L"Stitch", L"useOrientationMetadata", &c.useOrientationMetadata, false),
        boolKey(L"Form", L"ShowProjectDialog", &c.showProjectDialog, true),
        boolKey(L"Form", L"AutoUpdateCheck", &c.autoUpdateCheck, true),
        boolKey(L"Form", L"ShowPolygonHotspotsNotice", &c.showPolygonHotspotsNotice, true),
        boolKey(L"Form", L"ShowViewpointNotice", &c.showViewpointNotice, true),
        boolKey(L"Form", L"RotShowRaster", &c.rotShowRaster, false),
        boolKey(L"Form", L"RotCrop", &c.rotCrop, false),
        boolKey(L"Form", L"OverlayTooltip", &c.overlayTooltip, true),
        boolKey(L"Form", L"EditorGrid", &c.editorGrid, true),
        boolKey(L"Form", L"ShowImgNumber", &kvl::ViewFlags::showImgNumber, false),
        boolKey(L"Form", L"ShowHotspotsPermanently", &kvl::ViewFlags::showHotspotsPermanently, false),
        intKey(L"Form", L"ThumbnailSize", &kvl::ViewFlags::thumbSize, 196, 32, 512),
        boolKey(L"ExifAutoRotate", L"Enabled", &c.exifAutoRotate, true),
        boolKey(L"UseImportAsExportDir", L"Enabled", &c.useImportAsExportDir, false),
        boolKey(L"SuggestNameFromSrc", L"Enabled", &c.suggestNameFromSrc, false),
        boolKey(L"UseExifFocalLength", L"Enabled", &c.useExifFocalLength, true),
        boolKey(L"AskForExifFL", L"Enabled", &c.askForExifFocalLength, false),
        boolKey(L"PSphereXMP", L"Enabled", &c.photoSphereXmp, true),
        boolKey(L"Export", L"KeepExif", &c.keepExif, true),
        boolKey(L"Export", L"AlphaChannel", &c.exportAlphaChannel, false),
        intKey(L"Applet", L"WinX", &c.appletWinX, 1024),
        intKey(L"Applet", L"WinY", &c.appletWinY, 540),
        intKey(L"Applet", L"WinXPct", &c.appletWinXPct, 80),
        intKey(L"Applet", L"WinYPct", &c.appletWinYPct, 80),
        intKey(L"Applet", L"WinUnit", &c.appletWinUnit, 0),
        intKey(L"Applet", L"WinAdjust", &c.appletWinAdjust, 1),
        intKey(L"Applet", L"JPEG", &c.appletJpegQuality, 80),
        intKey(L"Applet", L"HotspotColor", &c.hotspotColor, 16752704),
        intKey(L"Applet", L"HotspotBorderColor", &c.hotspotBorderColor, 16776960),
        intKey(L"Applet", L"HotspotBlendFX", &c.hotspotBlendFx, 3),
        intKey(L"SCR", L"Quality", &c.scrQuality, 4),
        boolKey(L"SCR", L"D3D", &c.scrD3D, false),
        boolKey(L"SCR", L"Fullscreen", &c.scrFullscreen, false),
        boolKey(L"QT", L"HiQualityMotion", &c.hiQualityMotion, true),
        boolKey(L"Import", L"Preview", &c.importPreview, true),
        intKey(L"Images", L"MPSR", &c.mpsr, 3),
        intKey(L"Images", L"PreviewSize", &c.previewSize, 1000000, 200000, 4000000),
        flagKey(L"Raw", L"16Bit", &c.raw16Bit, true),
        flagKey(L"Raw", L"CameraWB", &c.rawCameraWB, true),
        flagKey(L"Raw", L"AutoWB", &c.rawAutoWB, true),
        {L"Raw", L"Brightness", Kind::Real, &c.rawBrightness, 1, 1, 0},
        intKey(L"Raw", L"ColorProfile", &c.rawColorProfile, 1),
        intKey(L"ImageManager", L"DockArea", &c.imageManagerDockArea, 2),
        intKey(L"ImageManager", L"Width", &c.imageManagerWidth, 398),
        intKey(L"ImageManager", L"Height", &c.imageManagerHeight, 216),
        intKey(L"ImageManager", L"PCategories", &c.imageManagerPCategories, 1),
        intKey(L"ImageManager", L"ACategories", &c.imageManagerACategories, 7),
        intKey(L"ImageManager", L"ThumbSize", &c.imageManagerThumbSize, 0, 0, 2),
        intKey(L"Mask", L"BrushSize", &c.maskBrushSize, 50),
        intKey(L"Mask", L"ColorIdx", &c.maskColorIdx, 0),
        intKey(L"Mask", L"BrushShape", &c.maskBrushShape, 0),
        boolKey(L"Mask", L"DualView", &c.maskDualView, true),
        boolKey(L"Mask", L"MaskControlPoints", &c.maskControlPoints, true),
        flagKey(L"Exposure", L"AutoMatch", &c.exposureAutoMatch, true),
        flagKey(L"Exposure", L"AutoCorrect", &c.exposureAutoCorrect, true),
        flagKey(L"WhiteBalance", L"AutoCorrect", &c.whiteBalanceAutoCorrect, true),
    };
    // A Key keeps bare pointers to its names, so these must outlive the returned vector. Literals
    // do; a name put together from the loop index in a local string would dangle as soon as this
    // function returns.
    static const wchar_t* const kGraphics[] = {L"GraphicsLastUsed1", L"GraphicsLastUsed2", L"GraphicsLastUsed3",
                                               L"GraphicsLastUsed4"};
    static const wchar_t* const kHotspots[] = {L"HotspotsLastUsed1", L"HotspotsLastUsed2", L"HotspotsLastUsed3",
                                               L"HotspotsLastUsed4"};
    static const wchar_t* const kProjections[] = {L"ProjectionLastUsed1", L"ProjectionLastUsed2",
                                                  L"ProjectionLastUsed3", L"ProjectionLastUsed4"};
    // Array index and key number differ by one: graphicsLastUsed[0] is stored as
    // GraphicsLastUsed1. The hotspots go to the Applet section, the other two to Form. A fifth
    // entry needs a fifth name in each array above as well as a higher bound here.
    for (int i = 0; i < 4; ++i) {
        keys.push_back(textKey(L"Form", kGraphics[i], &c.graphicsLastUsed[i]));
        keys.push_back(textKey(L"Applet", kHotspots[i], &c.hotspotsLastUsed[i]));
        keys.push_back({L"Form", kProjections[i], Kind::Projection, &c.projectionLastUsed[i], 0, 1, 0});
    }
    return keys;
}

// Kept apart from the stitch table because loadSettingsUntilTemp reads these in an earlier step.
// The section name does more than place the keys: readKey compares it to choose the default, so a
// row under another section would fall back to empty text.
std::vector<Key> recentFileKeys()
{
    auto& c = globalConfig;
    return {
        textKey(L"RecentFiles", L"LoadProjDir", &c.loadProjDir),
        textKey(L"RecentFiles", L"SaveProjDir", &c.saveProjDir),
        textKey(L"RecentFiles", L"ImportDir", &c.importDir),
        textKey(L"RecentFiles", L"SaveImgDir", &c.saveImgDir),
        textKey(L"RecentFiles", L"QTVRSaveDir", &c.qtvrSaveDir),
        textKey(L"RecentFiles", L"AppletSaveDir", &c.appletSaveDir),
        textKey(L"RecentFiles", L"ScreenSaverSaveDir", &c.screenSaverSaveDir),
        textKey(L"RecentFiles", L"SaveLayerDir", &c.saveLayerDir),
        textKey(L"RecentFiles", L"BitmapHotspotsDir", &c.bitmapHotspotsDir),
        textKey(L"RecentFiles", L"OverlayBitmapDir", &c.overlayBitmapDir),
        textKey(L"RecentFiles", L"MaskSaveDir", &c.maskSaveDir),
    };
}

// Fills one field from the file. Except for Projection, which passes its text on to fromString,
// each kind assigns the field outright, so loading again replaces what was changed in memory
// since.
void readKey(const Key& k, const std::wstring& file)
{
    switch (k.kind) {
    case Kind::Int: {
        int v = iniReadInteger(k.section, k.key, k.defInt, file);
        // The test is needed because std::clamp is undefined when low lies above high, which is
        // how unclamped rows are marked. The default passes through the clamp too. MaxOverlap with
        // 40..95 turns a stored 120 into 95.
        if (k.low <= k.high) v = std::clamp(v, k.low, k.high);
        *static_cast<int32_t*>(k.field) = v;
        break;
    }
    case Kind::Flag:
        *static_cast<int32_t*>(k.field) = iniReadBool(k.section, k.key, k.defInt != 0, file) ? 1 : 0;
        break;
    case Kind::Bool:
        *static_cast<bool*>(k.field) = iniReadBool(k.section, k.key, k.defInt != 0, file);
        break;
    case Kind::Text:
        // Recent folders default to the home folder, the rest to empty.
        *static_cast<std::wstring*>(k.field) = iniReadString(
            k.section, k.key, std::wstring(k.section) == L"RecentFiles" ? OwnFilesDir : std::wstring(), file);
        break;
    case Kind::Int8:
        // Held in one signed byte: 300 is kept as 44.
        *static_cast<int8_t*>(k.field) = int8_t(iniReadInteger(k.section, k.key, k.defInt, file));
        break;
    // Only values above zero are accepted: 0, -0.5 and a NaN, for which the comparison is false,
    // all become 1.0. The default is the 1.0 written here, not the row's defInt, so changing the
    // table entry alone has no effect.
    case Kind::Real: {
        const double v = iniReadFloat(k.section, k.key, 1.0, file);
        *static_cast<float*>(k.field) = v > 0.0 ? float(v) : 1.0f;
        break;
    }
    // The settings text is wide while fromString takes UTF-8, hence the conversion; writeKey
    // converts the other way. Without a stored entry, fromString is given an empty string.
    case Kind::Projection:
        static_cast<kvl::ProjectionSettings*>(k.field)->fromString(
            kvl::WStringToUtf8(iniReadString(k.section, k.key, std::wstring(), file)));
        break;
    }
}

// The counterpart of readKey, with the same casts by kind. Nothing is clamped on the way out: a
// MinOverlap of 50 set while running is written as 50 and becomes 40 at the next load.
void writeKey(const Key& k, const std::wstring& file)
{
    switch (k.kind) {
    case Kind::Int: iniWriteInteger(k.section, k.key, *static_cast<int32_t*>(k.field), file); break;
    case Kind::Flag: iniWriteBool(k.section, k.key, *static_cast<int32_t*>(k.field) != 0, file); break;
    case Kind::Bool: iniWriteBool(k.section, k.key, *static_cast<bool*>(k.field), file); break;
    case Kind::Text: iniWriteString(k.section, k.key, *static_cast<std::wstring*>(k.field), file); break;
    case Kind::Int8: iniWriteInteger(k.section, k.key, *static_cast<int8_t*>(k.field), file); break;
    case Kind::Real: iniWriteFloat(k.section, k.key, *static_cast<float*>(k.field), file); break;
    case Kind::Projection:
        iniWriteString(k.section, k.key,
                                  kvl::Utf8ToWString(static_cast<kvl::ProjectionSettings*>(k.field)->toString()),
                                  file);
        break;
    }
}

// Sets the three places that must agree on the working area: the stored profile, the editor
// colours and the fill colour. A value outside 0..2 counts as 0, so 7 gives profile 0, whereas a
// missing key gives 1 through the default in loadSettingsUntilTemp.
void applyWorkSpaceProfile(int profile)
{
    if (profile < 0 || profile > 2) profile = 0;
    kvl::ViewFlags::workSpaceProfile = profile;
    kvl::EditorColors::useArea(profile);
    globalConfig.fillColor = kvl::workSpaceBackground(profile);
}

std::wstring homeWithSlash()
{
    // QDir::homePath gives no trailing slash except for the root itself. /home/user becomes
    // /home/user/, the root stays a single slash, and an empty path becomes the root.
    std::wstring home = fromQString(QDir::homePath());
    if (home.empty() || home.back() != L'/') home += L'/';
    return home;
}

// The interpolation rule: the older BicubicCrop seeds it, Interpolation
// replaces it unless missing or -1, then 2 and values outside 0..12 are
// mended.
int readInterpolation(const std::wstring& file)
{
    int mode = iniReadBool(L"Stitch", L"BicubicCrop", false, file) ? 1 : 0;
    // Here -1 stands for a missing key, so the seed of 0 or 1 survives. With BicubicCrop on and no
    // Interpolation the result is 1. storeSettings writes Interpolation but not BicubicCrop, so
    // once a value other than -1 has been stored the seed no longer counts.
    const int stored = iniReadInteger(L"Stitch", L"Interpolation", -1, file);
    if (stored != -1) mode = stored;
    // Must be tested before the range, since 2 lies inside 0..12 and would pass. Stored 2 gives 0,
    // 13 and -5 give 1, and 7 stays 7.
    if (mode == 2) return 0;
    if (mode < 0 || mode > 12) return 1;
    return mode;
}

} // namespace

void ZentrelQT::loadSettingsUntilTemp()
{
    const std::wstring file = settingsFile();
    applyWorkSpaceProfile(iniReadInteger(L"Form", L"WorkSpaceProfile", 1, file));
    for (const Key& k : recentFileKeys()) readKey(k, file);
    globalConfig.useSystemTemp = iniReadBool(L"Temp", L"UseWinTemp", true, file) ? 1 : 0;
    // Read even when the system's folder is in use, because storeSettings writes tempDir back in
    // either case; skipping the read would replace the user's folder in the file.
    globalConfig.tempDir = iniReadString(L"Temp", L"TempDir", homeWithSlash(), file);
}

void ZentrelQT::loadSettingsStitch()
{
    const std::wstring file = settingsFile();
    auto& c = globalConfig;
    // The fields from here to rawOption are fixed at each load. They have no key in the tables and
    // storeSettings does not write them, so a change made while running lasts only until the
    // program ends.
    c.importZoomMode = 2;
    c.focalWorkingSide = 128;
    c.alignWorkingSide = 64;
    c.defaultFocalLength = 40.0;
    c.defaultFilmWidth = 36.0;
    c.defaultFilmHeight = 24.0;
    c.optionDefaultHalf = 0.5;
    const int32_t defaults1[4] = {0, 1, 0, 0};
    std::copy(defaults1, defaults1 + 4, c.optionDefaults1);
    std::fill(c.optionDefaults2, c.optionDefaults2 + 4, 1);
    c.detailsViewMode = 0;
    c.horizonToolState = 0;
    c.rawOption = 1;
    c.interpolation = readInterpolation(file);
    const int fill = iniReadInteger(L"Stitch", L"FillGaps", 2, file);
    // Not a clamp, and so not a table row: a missing key gives 2, but an invalid one gives 0. A
    // stored 5 becomes 0, where clamping would have made it 2.
    c.fillGaps = fill >= 0 && fill <= 2 ? fill : 0;
    for (const Key& k : stitchStageKeys()) readKey(k, file);
}

void ZentrelQT::loadSettingsRest()
{
    const std::wstring file = settingsFile();
    kvl::ColorManagement::cmsEnabled = iniReadBool(L"ColorManagement", L"cmsEnabled", true, file);
    // This key is stored as a number, unlike cmsEnabled: 5 loads as on and is written back as 1.
    kvl::ColorManagement::displayTransformEnabled =
        iniReadInteger(L"ColorManagement", L"displayCMSEnabled", 1, file) != 0;
    // Both values are limited before they reach the overlaps: a stored tile size of 64 becomes 32,
    // and 1 iteration becomes 2. The order of the arguments to set matters, as storeSettings
    // writes vals[0] as MinTileSize and vals[1] as Iterations.
    const int minTile = std::clamp(iniReadInteger(L"Stitch", L"MinTileSize", 16, file), 8, 32);
    const int depth = std::clamp(iniReadInteger(L"Stitch", L"Iterations", 6, file), 2, 8);
    kvl::singlerow::Overlap::vals.set(minTile, depth);
}

void ZentrelQT::applyMemoryBudget()
{
    // The settings' budget caps the one the machine's memory gives: on a
    // machine with less memory the machine's own stays in force. The key is
    // read only: closing writes back the keys it always wrote, no more.
    constexpr int kMaxMemoryBudgetMB = 1 << 20; // 1 TiB
    // A missing or negative entry ends as 0, which leaves blocks at 0 below, so the settings ask
    // for no limit. The upper bound keeps the later product in bytes at 2 to the power of 40.
    globalConfig.memoryBudgetMB =
        std::clamp(iniReadInteger(L"Images", L"MemoryBudgetMB", 0, settingsFile()), 0, kMaxMemoryBudgetMB);
    int blocks = 0;
    if (globalConfig.memoryBudgetMB > 0) {
        // Widened before multiplying, because 2048 MB already amounts to 2147483648 bytes, one
        // more than a 32-bit int can hold.
        const int64_t bytes = int64_t(globalConfig.memoryBudgetMB) * 1048576;
        // The division rounds down, so a budget smaller than one block would give 0, the value
        // that stands for no budget. The lower bound of 1 keeps a small budget a budget.
        blocks = int(std::max<int64_t>(1, bytes / kvl::ZTRenderer::StreamImage::kBlockLimit));
    }
    kvl::ZTRenderer::DiskStreamImgManager::limitBudget(blocks);
}

void ZentrelQT::storeSettings()
{
    // Every key below, and the file written back once at the end.
    SettingsWriteBatch batch;
    const std::wstring file = settingsFile();
    // In Qt, pos() is the corner of the window with its frame, while geometry() measures the
    // inside without it. The pairs match what move and resize expect, so they should not be mixed.
    int left = pos().x(), top = pos().y(), width = geometry().width(), height = geometry().height();
    bool maximised = isMaximized();
    // A batch run closes a window that nobody saw (and that the platform
    // may have placed anywhere): the place the user left the window at stays
    // for the next start.
    if (!ownPlace) {
        // The current value is only the fallback for a missing key. Where the file has an entry,
        // it is read here and written back below unchanged, apart from the lower bound on Top and
        // Left.
        left = iniReadInteger(L"Form", L"Left", left, file);
        top = iniReadInteger(L"Form", L"Top", top, file);
        width = iniReadInteger(L"Form", L"Width", width, file);
        height = iniReadInteger(L"Form", L"Height", height, file);
        maximised = iniReadBool(L"Form", L"InitMax", maximised, file);
    }
    // A window pushed past the upper or left edge is stored at the edge: a left of -8 is written
    // as 0.
    iniWriteInteger(L"Form", L"Top", std::max(0, top), file);
    iniWriteInteger(L"Form", L"Left", std::max(0, left), file);
    iniWriteInteger(L"Form", L"Width", width, file);
    iniWriteInteger(L"Form", L"Height", height, file);
    iniWriteBool(L"Form", L"InitMax", maximised, file);
    iniWriteString(L"Form", L"LanguageLocale", fromQString(tTranslator::currentLocaleForStore()), file);
    // Taken from ViewFlags, which both the load and setWorkingAreaColor keep current, so a colour
    // chosen from the menu is the one stored.
    iniWriteInteger(L"Form", L"WorkSpaceProfile", kvl::ViewFlags::workSpaceProfile, file);
    for (const Key& k : recentFileKeys()) writeKey(k, file);
    iniWriteBool(L"Temp", L"UseWinTemp", globalConfig.useSystemTemp != 0, file);
    iniWriteString(L"Temp", L"TempDir", globalConfig.tempDir, file);
    // Interpolation and FillGaps have reading rules of their own and stand outside the tables.
    // Such a key needs a line here as well as in loadSettingsStitch, or its changes are lost at
    // closing.
    iniWriteInteger(L"Stitch", L"Interpolation", globalConfig.interpolation, file);
    iniWriteInteger(L"Stitch", L"FillGaps", globalConfig.fillGaps, file);
    for (const Key& k : stitchStageKeys()) writeKey(k, file);
    iniWriteBool(L"ColorManagement", L"cmsEnabled", kvl::ColorManagement::cmsEnabled, file);
    iniWriteInteger(L"ColorManagement", L"displayCMSEnabled", kvl::ColorManagement::displayTransformEnabled ? 1 : 0,
                    file);
    iniWriteInteger(L"Stitch", L"MinTileSize", kvl::singlerow::Overlap::vals[0], file);
    iniWriteInteger(L"Stitch", L"Iterations", kvl::singlerow::Overlap::vals[1], file);
}

void ZentrelQT::mainWindowPositionFromInI(int& left, int& top, int& width, int& height, bool& maximised,
                                          int& screen)
{
    // Values for the case that no usable screen is found or something throws before better ones
    // are known.
    left = 0;
    top = 0;
    width = 1024;
    height = 720;
    maximised = true;
    screen = 0;
    try {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (!screens.isEmpty()) {
            const QRect g = screens.first()->geometry();
            const int W = g.width(), H = g.height();
            if (W > 0 && H > 0) {
                // Whole-number arithmetic on the first screen's size. For 1920 x 1080 this gives
                // left 192, top 108, width 1536 - 192 = 1344 and height 864 - 108 = 756.
                left = W / 10;
                top = H / 10;
                width = 4 * W / 5 - W / 10;
                height = 4 * H / 5 - H / 10;
            }
        }
        // Copied before the reads overwrite the outputs: they serve both as defaults for missing
        // keys and as the complete place to return to when the stored one cannot be seen.
        const int defLeft = left, defTop = top, defWidth = width, defHeight = height;
        const std::wstring file = settingsFile();
        left = iniReadInteger(L"Form", L"Left", defLeft, file);
        top = iniReadInteger(L"Form", L"Top", defTop, file);
        width = iniReadInteger(L"Form", L"Width", defWidth, file);
        height = iniReadInteger(L"Form", L"Height", defHeight, file);
        // Corner and centre must both lie on some screen, otherwise all four values are replaced
        // together. A left of 2500 from a second monitor that has been unplugged goes back to 192
        // on a single 1920 x 1080 screen.
        if (!QGuiApplication::screenAt(QPoint(left, top)) ||
            !QGuiApplication::screenAt(QPoint(left + width / 2, top + height / 2))) {
            left = defLeft;
            top = defTop;
            width = defWidth;
            height = defHeight;
        }
        // Looked up again because the place may just have been replaced. The centre decides which
        // screen counts for a window lying across two, and a centre on no screen gives index 0.
        QScreen* centre = QGuiApplication::screenAt(QPoint(left + width / 2, top + height / 2));
        const int index = centre ? screens.indexOf(centre) : -1;
        screen = index < 0 ? 0 : index;
        maximised = iniReadBool(L"Form", L"InitMax", true, file);
    } catch (const std::exception&) {
        // The outputs keep the values reached so far.
    }
}
