/*
 * Keeps one process-wide set of function pointers and gives the dialogs guarded calls through it.
 * Installing copies a whole set over the old one; the wrappers then test the pointer they need at
 * call time and fall back to a fixed answer, or do nothing, when it is null. A new set therefore
 * takes effect with the next call, and callers need no checks of their own.
 */
#include "output/OutputDialogServices.h"

#include "core/HostInterface.h"

#include <QDialog>

namespace {

// The editors' grey while no working-area colour has been installed.
constexpr uint32_t kDefaultEditorBackground = 0x808080;

OutputDialogServices& installed()
{
    // Built at the first call, so code that installs during the static initialisation of another
    // source file still finds a constructed set.
    static OutputDialogServices services;
    return services;
}

} // namespace

void installOutputDialogServices(const OutputDialogServices& services) { installed() = services; }

const OutputDialogServices& outputDialogServices() { return installed(); }

std::vector<std::string> missingOutputDialogServices()
{
    const OutputDialogServices& s = installed();
    std::vector<std::string> missing;
    if (!s.printPoster)
        missing.emplace_back("printPoster");
    if (!s.printerExists)
        missing.emplace_back("printerExists");
    if (!s.editorBackground)
        missing.emplace_back("editorBackground");
    if (!s.directionCursor)
        missing.emplace_back("directionCursor");
    if (!s.editLocation)
        missing.emplace_back("editLocation");
    if (!s.closeProgress)
        missing.emplace_back("closeProgress");
    return missing;
}

uint32_t editorBackgroundColor()
{
    const OutputDialogServices& s = installed();
    // The mask drops anything above the 24 colour bits: 0xFF336699 comes back as 0x336699.
    return s.editorBackground ? s.editorBackground() & 0xffffff : kDefaultEditorBackground;
}

bool canPrintPoster()
{
    const OutputDialogServices& s = installed();
    // The order matters: printerExists is tested for null before it is called.
    return s.printPoster && s.printerExists && s.printerExists();
}

int printPoster(QWidget* parent, kvl::PanoImage* image, int pagesWide, void* displayTransform, const uint8_t* icc,
                int32_t iccLength)
{
    const OutputDialogServices& s = installed();
    if (!s.printPoster)
        return QDialog::Rejected;
    return s.printPoster(parent, image, pagesWide, displayTransform, icc, iccLength);
}

QCursor panCursor(PanDirection direction)
{
    const OutputDialogServices& s = installed();
    return s.directionCursor ? s.directionCursor(direction) : QCursor(Qt::SizeAllCursor);
}

void editProjectLocation(QWidget* parent)
{
    const OutputDialogServices& s = installed();
    if (s.editLocation)
        s.editLocation(parent);
}

void closeProgressWindow()
{
    const OutputDialogServices& s = installed();
    if (s.closeProgress)
        s.closeProgress();
    else if (kvl::panoInterface.clear)
        kvl::panoInterface.clear();
}
