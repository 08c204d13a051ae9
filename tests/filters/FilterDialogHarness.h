// Test harness for the filter dialogs: the bridge loaded with the built
// plug-in, a photo of the sample row as the application holds it (inverted
// alpha), command 1 run the way the application runs it (dialog fill, then
// the entry with the bridge's record) with an action played inside the
// modal dialog, and helpers to wait for the after view's passes.
#pragma once

#include "../dialogs/DialogDriver.h"

#include "core/ImageData.h"
#include "output/PFilters.h"

#include <QDialogButtonBox>
#include <QImage>

#include <functional>
#include <memory>

namespace filterdialogtest {

// The bridge, loaded once with a plain widget as the dialogs' parent.
PFilters& bridge();

// A photo of the sample row as the application stores it, 8-bit BGRA.
kvl::tbaseImageData& photo();
// The photo as a Qt picture (RGB32), for comparisons.
QImage photoPicture(const kvl::tbaseImageData& image);

// Menu ids of the six filters.
enum Menu { kSharpen = 1801, kUnsharp, kBrightness, kCurve, kLevels, kBalance };

// Runs command 1 of the filter on the photo; action runs inside the open
// dialog. Returns the command's answer. Unless scaled, the dialog is left at
// its form's size, where the tests aim the mouse.
intptr_t runDialog(int menuId, const std::function<void(QWidget*)>& action,
                   kvl::tbaseImageData* image = nullptr, bool scaled = false);

// The filter's current parameter block, copied.
std::vector<uint8_t> params(int menuId);
// Hands a block back (command 33).
void setParams(int menuId, const void* data, int32_t length);
void reset(int menuId);

// Waits until the after view of the dialog has ended a complete pass after
// this call (the wait icon hidden and no pass requested since); false after
// a few seconds.
bool waitForPreview(QWidget* dialog);
// The after view's picture as painted.
QImage afterPicture(QWidget* dialog);

// Presses a button of the dialog's button box.
void press(QWidget* dialog, int standardButton);

} // namespace filterdialogtest
