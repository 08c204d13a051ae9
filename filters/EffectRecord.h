// The contract between the application and the filter plug-in: the host
// record `_EffectRecord` the application owns and hands to every entry call,
// the entry function type, the command numbers, the parameter ids and the
// batch descriptors the plug-in hands out. Both sides include this one header;
// the record is read by a separately built binary, so its layout is fixed to
// the byte (64-bit, little-endian) and checked below. All calls happen on the
// GUI thread; entries report no errors (an area outside the image does
// nothing).
#pragma once

#include "core/HostInterface.h" // kvl::RawFilterParams, the parameter block

#include <cstddef>
#include <cstdint>

class QWidget;

namespace kvl {

// The plug-in's file beside the program.
constexpr const char* kFilterPluginFile = "libfilters.so.1";
// The entries are "FXEntry", "FXEntry2", "FXEntry3" ... resolved in order
// until one is missing.
constexpr const char* kFilterEntryName = "FXEntry";

// Menu ids of the loaded entries: entry i has 1801 + i; ids above the last
// one are never entered into the parameter-id map.
constexpr int kFilterMenuIdFirst = 1801;
constexpr int kFilterMenuIdLast = 2799;

// Commands of the entries.
enum FilterCommand : unsigned {
    fxDialog = 1,
    fxAvailable = 2,
    fxReset = 3,
    fxApply = 4,
    fxName = 5,
    fxDescriptor = 7,
    fxApplyBatch = 8,
    fxGetParams = 32,
    fxSetParams = 33,
};

// Rows above and below its own that an effect may read from the source: the
// unsharp mask's largest radius. A host that writes results back into the
// image it filters keeps this many rows above the current area unwritten.
constexpr int kMaxFilterReach = 30;

// Written to io by command 1 when the filter has no dialog or the process no
// widget application: neither "accepted" (1) nor "rejected" (0), so that a
// host can tell the user why nothing happened.
constexpr intptr_t kFilterDialogMissing = -1;

// Parameter ids of the six filters (the ids edit histories store).
enum FilterParameterId : int32_t {
    fxIdSharpen = 13,
    fxIdUnsharpMask = 12,
    fxIdBrightnessContrast = 6,
    fxIdToneCurve = 102,
    fxIdLevels = 101,
    fxIdColorBalance = 100,
};

using ProgressCallback = void (*)(int done, int total);
using SourceLineCallback = const void* (*)(int y);
using DestLineCallback = void* (*)(int y);

// The host record: 360 bytes. Reserved fields are written 0 by the host and
// mean nothing; the gaps between them are never written.
struct _EffectRecord {
    int32_t imageHeight;
    int32_t imageWidth;
    uint8_t reserved008[16];
    void* reserved018;
    uint8_t* destBase;          // strip buffer address minus the strip's first row
    QWidget* parentWidget;      // parent of the filter dialogs
    int32_t areaX0, areaY0;     // inclusive area; the effects clip it to the image
    int32_t areaX1, areaY1;
    uint8_t reserved040[16];
    int32_t reserved050;
    uint8_t gap054[12];
    uint64_t reserved060;
    uint8_t gap068[16];
    uint64_t reserved078;
    int32_t reserved080;
    uint8_t gap084[4];
    uint64_t reserved088;
    ProgressCallback progressFn;
    int (*abortFn)();
    int (*colorFn)(int);
    uint64_t reserved0A8;
    void (*gradientFn)(unsigned int*);
    void (*themeMgrFn)(void*);
    uint8_t gap0C0[8];
    SourceLineCallback srcLineFn; // row y of the source, never changed
    DestLineCallback dstLineFn;   // row y of the output
    int32_t is16Bit;              // bit 0: 16-bit components (8-byte pixels)
    uint8_t gap0DC[4];
    void (*displayCmsFn)(void* project, void* image, int x1, int y1, int x2, int y2, bool parallel);
    void (*displayCmsLineFn)(void* project, unsigned char* line, int pixels);
    void* colorContext;
    double (*getDpiScaleFn)();
    void (*applyDpiScaleFn)(void* widget, bool withPosition);
    uint8_t reserved108[96];
};

static_assert(sizeof(void*) == 8, "the host record is laid out for 64-bit processes");
static_assert(sizeof(_EffectRecord) == 360, "the host record is 360 bytes");
static_assert(offsetof(_EffectRecord, imageWidth) == 0x004);
static_assert(offsetof(_EffectRecord, destBase) == 0x020);
static_assert(offsetof(_EffectRecord, parentWidget) == 0x028);
static_assert(offsetof(_EffectRecord, areaX0) == 0x030 && offsetof(_EffectRecord, areaY1) == 0x03C);
static_assert(offsetof(_EffectRecord, reserved050) == 0x050 && offsetof(_EffectRecord, reserved060) == 0x060);
static_assert(offsetof(_EffectRecord, reserved078) == 0x078 && offsetof(_EffectRecord, reserved080) == 0x080);
static_assert(offsetof(_EffectRecord, reserved088) == 0x088);
static_assert(offsetof(_EffectRecord, progressFn) == 0x090 && offsetof(_EffectRecord, abortFn) == 0x098);
static_assert(offsetof(_EffectRecord, colorFn) == 0x0A0 && offsetof(_EffectRecord, gradientFn) == 0x0B0);
static_assert(offsetof(_EffectRecord, themeMgrFn) == 0x0B8);
static_assert(offsetof(_EffectRecord, srcLineFn) == 0x0C8 && offsetof(_EffectRecord, dstLineFn) == 0x0D0);
static_assert(offsetof(_EffectRecord, is16Bit) == 0x0D8);
static_assert(offsetof(_EffectRecord, displayCmsFn) == 0x0E0 && offsetof(_EffectRecord, displayCmsLineFn) == 0x0E8);
static_assert(offsetof(_EffectRecord, colorContext) == 0x0F0);
static_assert(offsetof(_EffectRecord, getDpiScaleFn) == 0x0F8 && offsetof(_EffectRecord, applyDpiScaleFn) == 0x100);
static_assert(offsetof(_EffectRecord, reserved108) == 0x108);

static_assert(sizeof(RawFilterParams) == 16 && offsetof(RawFilterParams, bytes) == 8,
              "the parameter block is {int32 id, int32 length, pointer}");

// An entry of the plug-in.
using FilterEntry = void (*)(unsigned command, _EffectRecord* record, intptr_t* io);

// One value of a batch descriptor.
struct FXBatchValue {
    int32_t type; // always 0
    int32_t min;
    int32_t max;
    int32_t value;
    char label[64]; // UTF-8, zero-terminated
};
static_assert(sizeof(FXBatchValue) == 80);

// The values of a filter for batch use; `size` counts the bytes of the
// descriptor including its values (12 for a filter without values: only
// size, version and id are meaningful then).
struct FXBatchDescriptor {
    int32_t size;
    int32_t version; // always 1
    int32_t id;      // the parameter id
    int32_t count;
    // count FXBatchValue follow
    const FXBatchValue* values() const { return reinterpret_cast<const FXBatchValue*>(this + 1); }
};
static_assert(sizeof(FXBatchDescriptor) == 16 && offsetof(FXBatchDescriptor, id) == 8);

} // namespace kvl
