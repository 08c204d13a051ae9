// Start-up and shutdown of the program in their fixed order: folders, host
// table, monitor profile, workers, tables, camera database, translators,
// main window; then the command line, the start-up event and the event loop;
// afterwards the process-wide services come down again. The parts that
// later subsystems supply (command line, splash dialog, tool box, progress dialog)
// come in through ProgramHooks, filled once by programHooks(). GUI thread.
#pragma once

#include "core/HostInterface.h"
#include "widgets/ProgramResources.h"

#include <QStringList>

#include <string>
#include <vector>

class QWidget;
class ZentrelQT;

namespace zentrel {

struct ProgramHooks {
    // Runs the command line (two or more words); true when the program is to
    // quit without the event loop, with the exit code set.
    bool (*processCommandLine)(ZentrelQT& main, const QStringList& arguments, int& exitCode) = nullptr;
    // Builds the splash dialog as a child of the main window.
    QWidget* (*makeSplash)(ZentrelQT& main) = nullptr;
    // Builds the tool box as a child of the main window and sets it on it.
    void (*makeToolbox)(ZentrelQT& main) = nullptr;
    // Puts the progress facade's entries into slots 34 to 40.
    void (*fillProgressSlots)(kvl::tPanoInterface& table) = nullptr;
    // Closes the progress dialog, and tells whether it is shown.
    void (*closeProgress)() = nullptr;
    bool (*progressShown)() = nullptr;
    // The event loop; tests put their own in its place (null: the
    // application's own).
    int (*eventLoop)(ZentrelQT& main) = nullptr;
};

// The program's wiring of every hook above.
ProgramHooks programHooks();
// The hooks of a set left empty, by name.
std::vector<std::string> unfilledHooks(const ProgramHooks& hooks);

// Worker count for the machine's ideal thread count: 1..32.
int workerCount(int idealThreads);
// ExeDir, AppDataDir (created when missing) and OwnFilesDir.
void setProcessFolders();
// The monitor profile from the main display, or none ("keines (sRGB)"),
// then the colour library's whole-line evaluators, before any transform.
void openMonitorProfile();
void computeTables();
void readCameraDatabase();
// The host table: the application's entries plus the hooks' progress slots.
void installHostTable(const ProgramHooks& hooks);
// Tells the user of every settings file set aside for its size (a notice
// box; in a batch run a line on stderr).
void reportSettingsSetAside(QWidget& main);
// Shutdown steps 1 to 5.
void shutDownServices();

// The whole run, from the application object to the exit code.
int runProgram(int argc, char** argv, const ProgramHooks& hooks);

} // namespace zentrel

extern std::wstring OwnFilesDir;
