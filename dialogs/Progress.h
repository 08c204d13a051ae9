// The application's one progress facade: static members only. It owns the
// progress window, the cancel flag that long computations poll and the lock
// around progress reports. User-interface operations call it directly; the
// engine reaches it through slots 34 to 40 of the host table, which
// installProgressSlots fills.
//
// Threads: Show, Close, setStatusMsg, MessageBoxCritical and the Cancel
// handling belong to the GUI thread. setProgress may be called from any
// thread: on the GUI thread it moves the bar and, every third report, lets
// the application process its events (outside the lock, so a report made
// from that processing does not deadlock); from another thread it only
// queues the bar update to the GUI thread. The engine's slots may be called
// from any thread: status text, clear and error box reached from a worker
// are handed to the GUI thread. Canceled is atomic and may be polled
// anywhere. Nothing is reported as a failure: calls without a window
// do nothing.
#pragma once

#include <atomic>
#include <mutex>

class ProgressDialog;

namespace kvl {
struct tPanoInterface;
}

class Progress {
public:
    // Opens the window (creating it, parented to the main window, when none
    // exists); a non-zero argument enables Cancel.
    static void Show(int cancellable);
    // Closes and deletes the window, resets Type to 0.
    static void Close();
    static void setProgress(int done, int total);
    // Shows "Status: " and the text under the bar.
    static void setStatusMsg(const wchar_t* text);
    // A critical message box over the window; nothing without a window.
    static void MessageBoxCritical(const wchar_t* text, const wchar_t* caption);

    // The user confirmed Cancel; cleared by Show and by the engine.
    static std::atomic<bool> Canceled;
    // Which question Cancel asks: 0 the warning question, 1 none,
    // kRenderIntoFile the question of a render straight into a file. Set by
    // the caller before Show, reset by every Close.
    static int Type;
    static constexpr int kRenderIntoFile = 2;
    static bool open;
    static bool opening;
    static bool close;
    // The (done, total) pair last put on the bar.
    static int prev_done;
    static int prev_all;
    static std::mutex prog_mutex;

    // The window, null while none exists.
    static ProgressDialog* dialog();
};

// Fills the engine's progress slots (34 to 40) of a host table with the
// facade's entries.
void installProgressSlots(kvl::tPanoInterface& table);
