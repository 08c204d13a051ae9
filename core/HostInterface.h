// The host callback table through which the engine reaches the user
// interface: 42 pointer-sized entries in a fixed order (41 functions and one
// data pointer), filled once at start-up by the application and never changed
// afterwards. The engine starts with a headless table of its own (allocator,
// temporary folder, no-op UI entries, "OK"/"No" answers) so that it runs
// without a user interface, e.g. in tests.
#pragma once

#include <cstdint>

namespace kvl {

// A filter's parameter block as an edit history keeps it.
struct RawFilterParams {
    int32_t identifier;
    int32_t length;
    uint8_t* bytes;
};

// Message-box answers (the toolkit's button codes).
constexpr int kAnswerOk = 1024;
constexpr int kAnswerYes = 16384;
constexpr int kAnswerNo = 65536;

// Allocator shared with the image-format modules: malloc-based so that
// prealloc is a true realloc that keeps the old contents. Out of memory throws
// std::bad_alloc; a size of 0 answers null.
uint8_t* palloc(int32_t n);
uint8_t* prealloc(uint8_t* p, int32_t n);
void pfree(uint8_t* p);

struct tPanoInterface {
    uint8_t* (*palloc)(int32_t n);                                            // 0
    uint8_t* (*prealloc)(uint8_t* p, int32_t n);                              // 1
    void (*pfree)(uint8_t* p);                                                // 2
    void (*repaintActive)();                                                  // 3
    void (*update)();                                                         // 4
    void (*updateControls)();                                                 // 5
    void (*updateThumbnail)();                                                // 6
    void (*updateTitle)();                                                    // 7
    void (*horzImportEditUpdate)();                                           // 8
    int (*messageBoxError)(const wchar_t* text, const wchar_t* caption);      // 9
    int (*messageBoxQuestion)(const wchar_t* text, const wchar_t* caption);   // 10
    void (*statusText)(const wchar_t* text);                                  // 11
    void (*toolboxUpdate)();                                                  // 12
    int (*toolboxVisible)();                                                  // 13
    int (*panoImportVisible)();                                               // 14
    void (*panoImportUpdate)();                                               // 15
    void (*toolboxSetOverlap)(int index, int flag, int control);              // 16
    uint8_t* (*writeJPG2Mem)(uint8_t* pixels, int width, int height, int* size); // 17
    int (*freeJPGMem)(uint8_t* buffer);                                       // 18
    int (*getRAWFilterID)();                                                  // 19
    int (*getJPGFilterID)();                                                  // 20
    const wchar_t* (*panoTempPath)();                                         // 21
    int (*scrollBars)(void* window, int horizontal, int command, int value);  // 22
    void (*setCursor)(void* window, int shape);                               // 23
    int (*filterGetParams)(int menuId, RawFilterParams* params);              // 24
    int (*filterGetID)(int parameterId);                                      // 25
    void (*filterSetParams)(RawFilterParams* params);                         // 26
    void (*pan_exit)(int status);                                             // 27
    int (*getHotspotBitmapFilename)(wchar_t* buffer);                         // 28
    int (*getOverlayBitmapFilename)(wchar_t* buffer);                         // 29
    void (*panAlternativePath)(const wchar_t* path, wchar_t* buffer);         // 30
    void (*debugOut)(const char* text, int);                                  // 31
    void (*zoomIn)();                                                         // 32
    void (*zoomOut)();                                                        // 33
    void (*show)(int);                                                        // 34
    void (*clear)();                                                          // 35
    void (*setStatus)(const wchar_t* text);                                   // 36
    void (*setProgress)(int done, int total);                                 // 37
    int (*canceled)();                                                        // 38
    void (*resetCanceled)();                                                  // 39
    int (*progMsgBoxError)(const wchar_t* text, const wchar_t* caption);      // 40
    void* configData;                                                         // 41: &globalConfig.minOverlap
};

static_assert(sizeof(tPanoInterface) == 42 * sizeof(void*), "the table has 42 pointer-sized slots");

extern tPanoInterface panoInterface;

// Whether the user asked the work under way to stop; never without a host
// that asks. The host's flag is atomic, so worker threads may poll it too.
inline bool hostCancelled() { return panoInterface.canceled && panoInterface.canceled(); }

// Puts the headless entries back (tests use it between cases).
void resetPanoInterface();

// The two shapes the engine asks of the cursor slot (23) beyond the window
// cursors 0 to 21: the wait cursor for the length of a long operation, begun
// and ended in pairs that may nest. The application shows it as the
// application-wide override cursor, so that the engine never touches the
// screen itself; the headless slot ignores both.
constexpr int kCursorBusyBegin = 100;
constexpr int kCursorBusyEnd = 101;

// The wait cursor for the length of a scope, through the host's cursor slot;
// restore() ends it early (before a message box). Shown only when asked
// (callers pass whether they run on the GUI thread).
class BusyCursor {
public:
    explicit BusyCursor(bool show = true);
    ~BusyCursor() { restore(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void restore();

private:
    bool shown_ = false;
};

// The process id that prefixes temporary and swap file names.
uint64_t hostProcessId();

} // namespace kvl
