// The application's entries of the host callback table: every slot the
// program can answer itself (message boxes, status bar, repaints, control
// state, scroll bars and cursor of the active project window, file dialogs
// of hotspot and overlay pictures, the temporary folder) and those that go
// to the tool box, the panorama-import dialog and the filter bridge through
// the main window's narrow interfaces. The progress slots (34 to 40) belong
// to the progress facade and are given by the start-up wiring. GUI thread
// only, apart from the allocator and the data slot.
#pragma once

#include "core/HostInterface.h"

#include <string>
#include <vector>

namespace zentrel {

// Longest path (wide characters, terminator included) that slots 28 and 29
// copy into their caller's buffer.
constexpr int kHostPathBuffer = 1024;

// The table with the application's entries; slots 34 to 40 stay empty.
kvl::tPanoInterface applicationHostTable();

// Names of the slots of the installed table that still hold one of the
// engine's headless stand-ins.
std::vector<std::string> headlessSlotNames();

// The slot functions tests reach directly.
int scrollBarsSlot(void* window, int horizontal, int command, int value);
void setCursorSlot(void* window, int shape);
int hotspotBitmapSlot(wchar_t* buffer);

} // namespace zentrel
