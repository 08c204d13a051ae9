// The wire format between the program and its image-format modules: the
// 424-byte parameter block of every entry call, the 64-byte layer record of
// multi-layer writers, the command numbers and the entry signature. The
// registry and every module include this one header, so both sides agree on
// each offset; the static_asserts below pin the layout. Plain data, no
// behaviour; a block is used by one call on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

class QWidget;

namespace kvl {

struct _FormatLayerRecord {
    const char* layerName;                       // 0x00, always "" from the program
    int32_t layerFlags;                          // 0x08
    int32_t width;                               // 0x0c
    int32_t height;                              // 0x10
    uint8_t layerReserved[16];                   // 0x14
    uint64_t lineCursor;                         // 0x28, cleared by every layer callback
    uint8_t* (*lineProc)(void* ctx, int32_t y);  // 0x30, null: no (further) layer
    void* lineContext;                           // 0x38
};

struct _FormatRecord {
    const wchar_t* fileName;                                   // 0x000
    int32_t filePixelType;                                     // 0x008
    int32_t imagePixelType;                                    // 0x00c
    int32_t width;                                             // 0x010
    int32_t height;                                            // 0x014
    int32_t xResolution;                                       // 0x018, 16.16 dpi
    int32_t yResolution;                                       // 0x01c
    uint8_t reserved020[8];                                    // 0x020
    int32_t loadDamage;                                        // 0x028, set by a read: kFormatDamage*
    int32_t pad02c;
    void (*progressProc)(int32_t done, int32_t total);         // 0x030
    int32_t (*newImageProc)();                                 // 0x038
    void (*newLayerProc)(_FormatLayerRecord*);                 // 0x040
    void (*nextLayerProc)(_FormatLayerRecord*);                // 0x048
    int32_t headerConstant;                                    // 0x050, always 3
    int32_t memWidth;                                          // 0x054
    uint8_t* memData;                                          // 0x058
    int32_t infoOnly;                                          // 0x060
    int32_t loaderValueA;                                      // 0x064
    int32_t loaderValueB;                                      // 0x068
    int32_t memHeight;                                         // 0x06c
    void (*themeProc)(void*);                                  // 0x070
    const wchar_t* appDataDir;                                 // 0x078
    uint8_t* (*saveGetLine)(void* ctx, int32_t y);             // 0x080
    uint8_t* (*loadGetLine)(void* ctx, int32_t y);             // 0x088
    void* saveLineContext;                                     // 0x090
    void* loadLineContext;                                     // 0x098
    uint8_t reserved0a0[8];                                    // 0x0a0
    void* (*allocProc)(int32_t size);                          // 0x0a8
    void* (*reallocProc)(uint8_t* old, int32_t size);          // 0x0b0
    void (*freeProc)(uint8_t*);                                // 0x0b8
    double rawBrightness;                                      // 0x0c0
    int32_t rawCameraWB;                                       // 0x0c8
    int32_t rawAutoWB;                                         // 0x0cc
    int32_t rawColorSpace;                                     // 0x0d0: 1 sRGB, 2 AdobeRGB-compatible, 4 ProPhoto
    int32_t rawOption6;                                        // 0x0d4
    void (*saveUnlockLine)(void* ctx, int32_t y);              // 0x0d8
    void (*loadUnlockLine)(void* ctx, int32_t y);              // 0x0e0
    int32_t withLayers;                                        // 0x0e8
    int32_t pad0ec;
    QWidget* parentWidget;                                     // 0x0f0
    int32_t headerConstant2;                                   // 0x0f8, always 1
    int32_t pad0fc;
    void* exifContext;                                         // 0x100
    uint8_t reserved108[8];                                    // 0x108
    uint8_t** rawExifSlot;                                     // 0x110
    int32_t (*addExifTagProc)(void* store, int32_t tag, const char* name, const char* value,
                              uint32_t* numbers);              // 0x118
    int32_t (*getExifTagProc)(void* store, int32_t tag, char* buffer, int32_t bufferSize,
                              uint32_t* numbers);              // 0x120
    int32_t (*numExifTagsProc)(void* store);                   // 0x128
    uint8_t reserved130[8];                                    // 0x130
    uint8_t reserved138[8];                                    // 0x138
    const char* xmpPacket;                                     // 0x140
    char* xmpBuffer;                                           // 0x148
    int32_t xmpCapacity;                                       // 0x150
    int32_t pad154;
    int32_t colorManaged;                                      // 0x158
    int32_t pad15c;
    int32_t* iccLengthSlot;                                    // 0x160
    uint8_t** iccDataSlot;                                     // 0x168
    void* lineTransform;                                       // 0x170
    void (*cmsLineProc)(void* transform, uint8_t* line, int32_t pixels); // 0x178
    int32_t projectVersion;                                    // 0x180
    int32_t pad184;
    const char* programNameText;                               // 0x188
    uint8_t canLoad;                                           // 0x190
    uint8_t canSave;                                           // 0x191
    uint8_t reserved192[12];                                   // 0x192
    uint8_t threadSafeLoad;                                    // 0x19e
    uint8_t reserved19f;                                       // 0x19f
    int32_t linePixelType;                                     // 0x1a0
    uint8_t overlayImage;                                      // 0x1a4
    uint8_t seriesLayer;                                       // 0x1a5
    uint8_t pad1a6[2];                                         // 0x1a6
};

// An entry function: int32 entry(command, block, 8-byte result slot).
using FormatEntryProc = int32_t (*)(int32_t command, void* block, void* result);
// The result slot every entry writes 8 bytes into, whatever the command: a
// caller passing anything smaller has the module write past it.
using FormatResultSlot = uint64_t;
constexpr size_t kFormatResultSlotBytes = 8;
static_assert(sizeof(FormatResultSlot) == kFormatResultSlotBytes, "the entry protocol's result slot is 8 bytes");

// Command numbers of the entry functions.
enum FormatCommand : int32_t {
    fcOptionsDialog = 0,
    fcHasOptions = 1,
    fcWrite = 4,
    fcFilterText = 8,
    fcFormatName = 9,
    fcRead = 11,
    fcInitialise = 12,
    fcCompressJPEG = 16,
    fcWriteMultiPage = 18,
    fcReleaseJPEG = 19,
    fcIsRaw = 20,
    fcReadXMP = 21,
    fcWriteBinary = 23,
    fcCapabilities = 25,
};

// Pixel-type code of 1-bit lines (packed bits, most significant bit first);
// used only towards the modules.
constexpr int32_t kFormatBinaryPixelType = 0x4000000;
// Read and XMP results that mean failure besides 0.
constexpr int32_t kFormatResultRejected = 3000;
// What a successful read says of the file's data in loadDamage: whole, or
// decoded with a part the decoder had to invent (the rows after a premature
// end, or blocks after corrupt data, come out grey). The host tells the user.
constexpr int32_t kFormatDamageNone = 0;
constexpr int32_t kFormatDamageTruncated = 1;
constexpr int32_t kFormatDamageCorrupt = 2;
// Bytes a module may write into the XMP buffer of command 21.
constexpr int32_t kFormatXmpCapacity = 16383;
// 72 dpi in 16.16 fixed point.
constexpr int32_t kFormatDpi72 = 0x480000;

static_assert(sizeof(void*) == 8 && sizeof(wchar_t) == 4, "the wire format assumes LP64 and 32-bit wchar_t");
static_assert(sizeof(_FormatLayerRecord) == 64, "layer record is 64 bytes");
static_assert(offsetof(_FormatLayerRecord, layerFlags) == 0x08);
static_assert(offsetof(_FormatLayerRecord, width) == 0x0c);
static_assert(offsetof(_FormatLayerRecord, height) == 0x10);
static_assert(offsetof(_FormatLayerRecord, layerReserved) == 0x14);
static_assert(offsetof(_FormatLayerRecord, lineCursor) == 0x28);
static_assert(offsetof(_FormatLayerRecord, lineProc) == 0x30);
static_assert(offsetof(_FormatLayerRecord, lineContext) == 0x38);

static_assert(sizeof(_FormatRecord) == 424, "parameter block is 424 bytes");
static_assert(offsetof(_FormatRecord, fileName) == 0x000);
static_assert(offsetof(_FormatRecord, filePixelType) == 0x008);
static_assert(offsetof(_FormatRecord, imagePixelType) == 0x00c);
static_assert(offsetof(_FormatRecord, width) == 0x010);
static_assert(offsetof(_FormatRecord, height) == 0x014);
static_assert(offsetof(_FormatRecord, xResolution) == 0x018);
static_assert(offsetof(_FormatRecord, yResolution) == 0x01c);
static_assert(offsetof(_FormatRecord, reserved020) == 0x020);
static_assert(offsetof(_FormatRecord, loadDamage) == 0x028);
static_assert(offsetof(_FormatRecord, progressProc) == 0x030);
static_assert(offsetof(_FormatRecord, newImageProc) == 0x038);
static_assert(offsetof(_FormatRecord, newLayerProc) == 0x040);
static_assert(offsetof(_FormatRecord, nextLayerProc) == 0x048);
static_assert(offsetof(_FormatRecord, headerConstant) == 0x050);
static_assert(offsetof(_FormatRecord, memWidth) == 0x054);
static_assert(offsetof(_FormatRecord, memData) == 0x058);
static_assert(offsetof(_FormatRecord, infoOnly) == 0x060);
static_assert(offsetof(_FormatRecord, loaderValueA) == 0x064);
static_assert(offsetof(_FormatRecord, loaderValueB) == 0x068);
static_assert(offsetof(_FormatRecord, memHeight) == 0x06c);
static_assert(offsetof(_FormatRecord, themeProc) == 0x070);
static_assert(offsetof(_FormatRecord, appDataDir) == 0x078);
static_assert(offsetof(_FormatRecord, saveGetLine) == 0x080);
static_assert(offsetof(_FormatRecord, loadGetLine) == 0x088);
static_assert(offsetof(_FormatRecord, saveLineContext) == 0x090);
static_assert(offsetof(_FormatRecord, loadLineContext) == 0x098);
static_assert(offsetof(_FormatRecord, reserved0a0) == 0x0a0);
static_assert(offsetof(_FormatRecord, allocProc) == 0x0a8);
static_assert(offsetof(_FormatRecord, reallocProc) == 0x0b0);
static_assert(offsetof(_FormatRecord, freeProc) == 0x0b8);
static_assert(offsetof(_FormatRecord, rawBrightness) == 0x0c0);
static_assert(offsetof(_FormatRecord, rawCameraWB) == 0x0c8);
static_assert(offsetof(_FormatRecord, rawAutoWB) == 0x0cc);
static_assert(offsetof(_FormatRecord, rawColorSpace) == 0x0d0);
static_assert(offsetof(_FormatRecord, rawOption6) == 0x0d4);
static_assert(offsetof(_FormatRecord, saveUnlockLine) == 0x0d8);
static_assert(offsetof(_FormatRecord, loadUnlockLine) == 0x0e0);
static_assert(offsetof(_FormatRecord, withLayers) == 0x0e8);
static_assert(offsetof(_FormatRecord, parentWidget) == 0x0f0);
static_assert(offsetof(_FormatRecord, headerConstant2) == 0x0f8);
static_assert(offsetof(_FormatRecord, exifContext) == 0x100);
static_assert(offsetof(_FormatRecord, reserved108) == 0x108);
static_assert(offsetof(_FormatRecord, rawExifSlot) == 0x110);
static_assert(offsetof(_FormatRecord, addExifTagProc) == 0x118);
static_assert(offsetof(_FormatRecord, getExifTagProc) == 0x120);
static_assert(offsetof(_FormatRecord, numExifTagsProc) == 0x128);
static_assert(offsetof(_FormatRecord, reserved130) == 0x130);
static_assert(offsetof(_FormatRecord, reserved138) == 0x138);
static_assert(offsetof(_FormatRecord, xmpPacket) == 0x140);
static_assert(offsetof(_FormatRecord, xmpBuffer) == 0x148);
static_assert(offsetof(_FormatRecord, xmpCapacity) == 0x150);
static_assert(offsetof(_FormatRecord, colorManaged) == 0x158);
static_assert(offsetof(_FormatRecord, iccLengthSlot) == 0x160);
static_assert(offsetof(_FormatRecord, iccDataSlot) == 0x168);
static_assert(offsetof(_FormatRecord, lineTransform) == 0x170);
static_assert(offsetof(_FormatRecord, cmsLineProc) == 0x178);
static_assert(offsetof(_FormatRecord, projectVersion) == 0x180);
static_assert(offsetof(_FormatRecord, programNameText) == 0x188);
static_assert(offsetof(_FormatRecord, canLoad) == 0x190);
static_assert(offsetof(_FormatRecord, canSave) == 0x191);
static_assert(offsetof(_FormatRecord, reserved192) == 0x192);
static_assert(offsetof(_FormatRecord, threadSafeLoad) == 0x19e);
static_assert(offsetof(_FormatRecord, reserved19f) == 0x19f);
static_assert(offsetof(_FormatRecord, linePixelType) == 0x1a0);
static_assert(offsetof(_FormatRecord, overlayImage) == 0x1a4);
static_assert(offsetof(_FormatRecord, seriesLayer) == 0x1a5);
static_assert(offsetof(_FormatRecord, pad1a6) == 0x1a6);

} // namespace kvl
