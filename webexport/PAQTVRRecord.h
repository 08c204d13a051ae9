// kvl::_PAQTVRRecord: the export record that the application fills and hands
// to every call of the web-export library's entry point export_applet. It is
// the one interface between two separately built binaries, so its layout is
// fixed to the byte (64-bit, little-endian) and checked below; both sides
// include this header. Owned by the application, read and written by the
// library only during a call, on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

class QJsonObject;
class QWidget;

namespace kvl {

using tSetProgressCb = void (*)(int done, int total);
using tShowProgressCb = void (*)(int cancellable);
using tCloseProgressCb = void (*)();
using tWriteJpegCb = int (*)(void* image, const wchar_t* file, int width, int height, void* colorManagement);
using tShowJpegOptionsCb = int (*)(void* parent);
using tFovPreviewCb = int (*)(void* record, double* pan, double* tilt, double* hfov, int width, int height,
                              double hfovMin, double hfovMax, void* colorManagement);
using tWriteTiledImageDataCb = int (*)(void* image, int imageKind, const wchar_t* destFolder,
                                       const wchar_t* urlPrefix, const wchar_t* baseName, QJsonObject& json,
                                       int width, int height, int notSpherical, int outputKind, int quality,
                                       double hfov, double minTilt, double maxTilt, int spherical,
                                       void* colorManagement, int planetSize, int* viewWidths, int* viewHeights);
using tExportResourceHotspotCb = int (*)(const wchar_t* source, wchar_t* target);
using tGetDpiScaleCb = double (*)();
using tApplyDpiScaleCb = void (*)(void* widget, bool withPosition);
using tGetJsonLocationDataCb = void (*)(void* panorama, void* jsonObject, bool position, bool heading);
using tHasLocationDataCb = void (*)(void* panorama, bool& hasPosition, bool& hasHeading);
using tEditLocationDataCb = void (*)(void* panorama, void* parent);

// Both path buffers of the record hold this many wide characters, the
// terminating zero included.
constexpr size_t kRecordPathChars = 1024;

struct _PAQTVRRecord {
    void* image;                      // 0x000 rendered panorama (PanoImage or StreamImage)
    int32_t imageKind;                // 0x008 0 in memory, 1 stream image
    int32_t width;                    // 0x00C
    int32_t height;                   // 0x010
    int32_t reserved014;
    tSetProgressCb setProgressCb;     // 0x018
    tShowProgressCb showProgressCb;   // 0x020
    tCloseProgressCb closeProgressCb; // 0x028
    double tiltMin;                   // 0x030 upper edge, negative above the horizon
    double tiltMax;                   // 0x038 lower edge
    double reserved040;
    double panStart;                  // 0x048
    double panEnd;                    // 0x050 the section's width
    double reserved058;
    uint8_t reserved060[16];
    int32_t closed360;                // 0x070
    uint8_t reserved074[36];
    const wchar_t* tempFolder;        // 0x098
    int32_t hiQualityMotion;          // 0x0A0
    int32_t reserved0A4;
    QWidget* parentWindow;            // 0x0A8
    // 0x0B0: the folder of the saved project file, ending with "/"; null for
    // a project never saved. Paths the project stores are read against it,
    // and only its files may go into the web folder unasked.
    const wchar_t* projectFolder;     // 0x0B0
    wchar_t* initialPath;             // 0x0B8 kRecordPathChars
    int32_t reserved0C0;              // written 100
    uint8_t reserved0C4[12];
    void* hotspots;                   // 0x0D0
    wchar_t* pagePath;                // 0x0D8 kRecordPathChars
    void* reserved0E0;
    const wchar_t* programFolder;     // 0x0E8 ends with "/"
    tWriteJpegCb writeJpegCb;         // 0x0F0
    tShowJpegOptionsCb showJpegOptionsCb; // 0x0F8
    int32_t spherical;                // 0x100
    int32_t reserved104;
    void* colorManagement;            // 0x108
    void* reserved110;
    const wchar_t* appDataFolder;     // 0x118 ends with "/", may be null
    tFovPreviewCb fovPreviewCb;       // 0x120
    int32_t scrQuality;               // 0x128
    int32_t reserved12C;
    int32_t reserved130;
    int32_t reserved134;
    uint8_t reserved138[16];
    double viewPan;                   // 0x148
    double viewTilt;                  // 0x150
    double viewHfov;                  // 0x158 0 or less: none chosen
    double viewHfovMin;               // 0x160
    double viewHfovMax;               // 0x168
    tWriteTiledImageDataCb writeTiledImageDataCb;       // 0x170
    tExportResourceHotspotCb exportResourceHotspotCb;   // 0x178
    tGetDpiScaleCb getDpiScaleCb;                       // 0x180
    tApplyDpiScaleCb applyDpiScaleCb;                   // 0x188
    tGetJsonLocationDataCb getJsonLocationDataCb;       // 0x190
    tHasLocationDataCb hasLocationDataCb;               // 0x198
    tEditLocationDataCb editLocationDataCb;             // 0x1A0
    void* panoramaBase;               // 0x1A8
    int32_t isDocument;               // 0x1B0
    int32_t pageWidthPx;              // 0x1B4
    int32_t pageHeightPx;             // 0x1B8
    int32_t pageWidthPct;             // 0x1BC
    int32_t pageHeightPct;            // 0x1C0
    uint8_t pageInPercent;            // 0x1C4
    uint8_t reserved1C5[3];
    int32_t pageFullWindow;           // 0x1C8
    uint8_t reserved1CC[8];
    int32_t jpegQuality;              // 0x1D4
    int32_t reserved1D8;
    int32_t noDialog;                 // 0x1DC
};

static_assert(sizeof(void*) == 8 && sizeof(wchar_t) == 4, "the record is laid out for 64-bit hosts with UTF-32");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the export record is little-endian"
#endif
static_assert(sizeof(_PAQTVRRecord) == 480, "the export record is 480 bytes");
static_assert(offsetof(_PAQTVRRecord, imageKind) == 0x008 && offsetof(_PAQTVRRecord, width) == 0x00C &&
              offsetof(_PAQTVRRecord, height) == 0x010);
static_assert(offsetof(_PAQTVRRecord, setProgressCb) == 0x018 && offsetof(_PAQTVRRecord, showProgressCb) == 0x020 &&
              offsetof(_PAQTVRRecord, closeProgressCb) == 0x028);
static_assert(offsetof(_PAQTVRRecord, tiltMin) == 0x030 && offsetof(_PAQTVRRecord, tiltMax) == 0x038 &&
              offsetof(_PAQTVRRecord, panStart) == 0x048 && offsetof(_PAQTVRRecord, panEnd) == 0x050);
static_assert(offsetof(_PAQTVRRecord, closed360) == 0x070 && offsetof(_PAQTVRRecord, tempFolder) == 0x098 &&
              offsetof(_PAQTVRRecord, hiQualityMotion) == 0x0A0 && offsetof(_PAQTVRRecord, parentWindow) == 0x0A8);
static_assert(offsetof(_PAQTVRRecord, projectFolder) == 0x0B0 && offsetof(_PAQTVRRecord, initialPath) == 0x0B8 && offsetof(_PAQTVRRecord, reserved0C0) == 0x0C0 &&
              offsetof(_PAQTVRRecord, hotspots) == 0x0D0 && offsetof(_PAQTVRRecord, pagePath) == 0x0D8);
static_assert(offsetof(_PAQTVRRecord, programFolder) == 0x0E8 && offsetof(_PAQTVRRecord, writeJpegCb) == 0x0F0 &&
              offsetof(_PAQTVRRecord, showJpegOptionsCb) == 0x0F8 && offsetof(_PAQTVRRecord, spherical) == 0x100);
static_assert(offsetof(_PAQTVRRecord, colorManagement) == 0x108 && offsetof(_PAQTVRRecord, appDataFolder) == 0x118 &&
              offsetof(_PAQTVRRecord, fovPreviewCb) == 0x120 && offsetof(_PAQTVRRecord, scrQuality) == 0x128 &&
              offsetof(_PAQTVRRecord, reserved12C) == 0x12C && offsetof(_PAQTVRRecord, reserved134) == 0x134);
static_assert(offsetof(_PAQTVRRecord, viewPan) == 0x148 && offsetof(_PAQTVRRecord, viewTilt) == 0x150 &&
              offsetof(_PAQTVRRecord, viewHfov) == 0x158 && offsetof(_PAQTVRRecord, viewHfovMin) == 0x160 &&
              offsetof(_PAQTVRRecord, viewHfovMax) == 0x168);
static_assert(offsetof(_PAQTVRRecord, writeTiledImageDataCb) == 0x170 &&
              offsetof(_PAQTVRRecord, exportResourceHotspotCb) == 0x178 &&
              offsetof(_PAQTVRRecord, getDpiScaleCb) == 0x180 && offsetof(_PAQTVRRecord, applyDpiScaleCb) == 0x188 &&
              offsetof(_PAQTVRRecord, getJsonLocationDataCb) == 0x190 &&
              offsetof(_PAQTVRRecord, hasLocationDataCb) == 0x198 &&
              offsetof(_PAQTVRRecord, editLocationDataCb) == 0x1A0);
static_assert(offsetof(_PAQTVRRecord, panoramaBase) == 0x1A8 && offsetof(_PAQTVRRecord, isDocument) == 0x1B0 &&
              offsetof(_PAQTVRRecord, pageWidthPx) == 0x1B4 && offsetof(_PAQTVRRecord, pageHeightPx) == 0x1B8 &&
              offsetof(_PAQTVRRecord, pageWidthPct) == 0x1BC && offsetof(_PAQTVRRecord, pageHeightPct) == 0x1C0 &&
              offsetof(_PAQTVRRecord, pageInPercent) == 0x1C4 && offsetof(_PAQTVRRecord, pageFullWindow) == 0x1C8 &&
              offsetof(_PAQTVRRecord, jpegQuality) == 0x1D4 && offsetof(_PAQTVRRecord, noDialog) == 0x1DC);

// Commands of export_applet.
enum tExportCommand : unsigned {
    kExportShowDialog = 0,
    kExportSave = 1,
    kExportGetConfig = 2,
    kExportFreeConfig = 3,
    kExportGetFov = 4,
    kExportFreeFov = 5,
    kExportSetConfig = 6,
    kExportSetFov = 7,
};

// Result codes of the write command (written into its slot).
enum tExportResult : int {
    kExportOk = 0,
    kExportPageNotWritable = 1,
    kExportWriteFailed = 2,
    kExportViewerMissing = 5,
};

} // namespace kvl

// The library's one exported function: the command, the record, one
// pointer-sized in/out slot of the caller. Always returns 0; results go into
// the slot.
extern "C" int export_applet(unsigned command, kvl::_PAQTVRRecord* record, void* io);
