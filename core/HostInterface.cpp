// The headless host table the engine starts with; the application replaces
// the entries at start-up.
#include "core/HostInterface.h"

#include "core/Config.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

namespace kvl {

// Throws when memory runs out, so a null result means only that n was zero or negative. The block
// comes from malloc and must be resized or released with the functions below, never with delete.
uint8_t* palloc(int32_t n)
{
    if (n <= 0) return nullptr;
    void* p = std::malloc(size_t(n));
    if (!p) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

uint8_t* prealloc(uint8_t* p, int32_t n)
{
    // Handled here because realloc with size 0 behaves differently between C libraries; the old
    // block is freed and the caller gets null.
    if (n <= 0) {
        std::free(p);
        return nullptr;
    }
    void* q = std::realloc(p, size_t(n));
    // A failed realloc leaves p allocated, so the caller still owns the old block when this
    // throws.
    if (!q) throw std::bad_alloc();
    return static_cast<uint8_t*>(q);
}

void pfree(uint8_t* p) { std::free(p); }

namespace {

void noop() {}
int answerOk(const wchar_t*, const wchar_t*) { return kAnswerOk; }
int answerNo(const wchar_t*, const wchar_t*) { return kAnswerNo; }
void noText(const wchar_t*) {}
int no() { return 0; }
void noOverlap(int, int, int) {}
uint8_t* noJpeg(uint8_t*, int, int, int*) { return nullptr; }
int noFree(uint8_t*) { return 0; }
int noId() { return -1; }

const wchar_t* tempPath()
{
    // The path is worked out once and kept in globalConfig, so a later change of TMPDIR has no
    // effect while it is set. The returned pointer belongs to that string and lasts until the
    // string changes.
    if (globalConfig.tempPath.empty()) {
        const char* dir = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both give /tmp. The slash added below lets callers append a
        // file name directly: /var/tmp becomes /var/tmp/.
        std::string base = dir && *dir ? dir : "/tmp";
        if (base.back() != '/') base += '/';
        globalConfig.tempPath.assign(base.begin(), base.end());
    }
    return globalConfig.tempPath.c_str();
}

int noScroll(void*, int, int, int) { return 0; }
void noCursor(void*, int) {}
int noFilterParams(int, RawFilterParams*) { return 0; }
int noFilterId(int) { return 0; }
void noFilterSet(RawFilterParams*) {}
void exitProcess(int status) { std::exit(status); }
int noFileName(wchar_t*) { return 0; }
void noAlternativePath(const wchar_t*, wchar_t* buffer)
{
    if (buffer) buffer[0] = 0;
}
void discardDebug(const char*, int) {}
void noShow(int) {}
void noProgress(int, int) {}

tPanoInterface headlessTable()
{
    // The entries are positional and must follow the field order of tPanoInterface; many share a
    // signature, so swapping two of them still compiles. The last entry points at the live
    // setting, not at a copy.
    return tPanoInterface{
        palloc, prealloc, pfree,
        noop, noop, noop, noop, noop, noop,
        answerOk, answerNo, noText,
        noop, no, no, noop, noOverlap,
        noJpeg, noFree, noId, noId,
        tempPath, noScroll, noCursor,
        noFilterParams, noFilterId, noFilterSet,
        exitProcess, noFileName, noFileName, noAlternativePath,
        discardDebug, noop, noop,
        noShow, noop, noText, noProgress, no, noop, answerNo,
        &globalConfig.minOverlap,
    };
}

} // namespace

tPanoInterface panoInterface = headlessTable();

// Drops every entry the application installed and returns to the stubs above.
void resetPanoInterface() { panoInterface = headlessTable(); }

BusyCursor::BusyCursor(bool show)
{
    // shown_ records that the begin call was really made, so restore sends an end only for a
    // matching begin.
    if (show && panoInterface.setCursor) {
        panoInterface.setCursor(nullptr, kCursorBusyBegin);
        shown_ = true;
    }
}

void BusyCursor::restore()
{
    if (shown_ && panoInterface.setCursor)
        panoInterface.setCursor(nullptr, kCursorBusyEnd);
    // Cleared in either case, so a second restore does nothing.
    shown_ = false;
}

uint64_t hostProcessId()
{
    // Without an application that stored it, the real id still keeps the
    // temporary files of concurrent processes apart.
    return globalConfig.processId ? globalConfig.processId : uint64_t(getpid());
}

} // namespace kvl
