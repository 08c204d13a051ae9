// A batch run (the command line's "-x") is answered by nobody: every message
// that would wait in a modal window goes to standard error instead, as one
// line, and the run fails. The start-up switches it on before the main
// window is first shown and off when the run ends; the commands that know
// their message report it themselves, and a modal dialog that opens all the
// same is written out by its text and rejected, so that nothing waits.
// GUI thread only.
#pragma once

#include <QString>

namespace batchrun {

// Switches batch reporting on (idempotent); it stays on until end().
void begin();
// Switches it off and forgets a failure.
void end();
bool active();
// Writes text to standard error as one line (line breaks become blanks)
// and marks the run failed.
void report(const QString& text);
// The same line for something the run goes on after (a notice).
void notice(const QString& text);
// Whether anything was reported since begin().
bool failed();

// The line for a format-module folder that lacks a module or whose modules
// do not offer the formats the program needs.
QString missingFormatsLine(const QString& moduleFolder);
// The line for a filter plug-in that is missing or offers no filter.
QString missingFiltersLine(const QString& pluginPath);

} // namespace batchrun
