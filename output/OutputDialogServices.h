// What the flat-view and rotate dialogs and the web-export bridge take from
// other parts of the program: the poster dialog that prints a flat view,
// whether a printer is there at all, the working-area colour of the editor
// views, the main window's direction cursors, its location dialog for the
// active project and the close of the progress window. The program installs them once at start-up (GUI
// thread). Until a service is installed its users say so plainly: the
// print button stays disabled without the poster dialog, the background is
// the editors' default grey, the pointer keeps the size-all cursor, the
// location is not edited, the progress window is only cleared;
// missingOutputDialogServices names what is still unset.
#pragma once

#include <QCursor>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace kvl {
class PanoImage;
}

// The eight directions of the pan drag's cursor.
enum class PanDirection { Left, Right, Up, Down, LeftUp, RightUp, LeftDown, RightDown };

struct OutputDialogServices {
    // Runs the poster dialog modally over image, pagesWide pages wide at its
    // first show, with the display transform and the ICC profile bytes of
    // the image (null and 0 without); answers the dialog's result.
    int (*printPoster)(QWidget* parent, kvl::PanoImage* image, int pagesWide, void* displayTransform,
                       const uint8_t* icc, int32_t iccLength) = nullptr;
    // Whether at least one printer can be printed to.
    bool (*printerExists)() = nullptr;
    // The editors' working-area background, 0xRRGGBB.
    uint32_t (*editorBackground)() = nullptr;
    // The main window's cursor for a pan in that direction.
    QCursor (*directionCursor)(PanDirection direction) = nullptr;
    // Runs the main window's location dialog for the active project window
    // over parent.
    void (*editLocation)(QWidget* parent) = nullptr;
    // Closes the shared progress window (the web export's write opens it,
    // and its notice must not stand in front of an empty one).
    void (*closeProgress)() = nullptr;
};

// Replaces the installed services as a whole.
void installOutputDialogServices(const OutputDialogServices& services);
const OutputDialogServices& outputDialogServices();
// The names of the services still unset ("printPoster", ...).
std::vector<std::string> missingOutputDialogServices();

// The calls the dialogs make.
// The background the editors show where there is no picture.
uint32_t editorBackgroundColor();
// Whether printing is possible: a printer and the poster dialog.
bool canPrintPoster();
// The poster dialog's result; QDialog::Rejected when it is not installed.
int printPoster(QWidget* parent, kvl::PanoImage* image, int pagesWide, void* displayTransform, const uint8_t* icc,
                int32_t iccLength);
QCursor panCursor(PanDirection direction);
// Edits the active project's location; nothing when not installed.
void editProjectLocation(QWidget* parent);
// Closes the progress window; without the service its bar is only cleared.
void closeProgressWindow();
