// What the render-to-disk save needs of a panorama document: its location
// (written as GPS tags), its working profile (embedded in the file) and the
// render stage that renders the panorama into a disk-streamed image, completes
// the module's parameter block and issues the write itself. The panorama
// document (PanoramaBase) implements it, and tests do. Used on the GUI thread.
#pragma once

#include "imageio/FormatRecord.h"

#include <cstdint>

namespace kvl {

class LocationInformation;

// Receives the rendered stream image after its save, its kind (1) and the
// column shift the saved file was written with: a closed row whose start
// was moved is turned on the way out, and whatever else is made from the
// image (the web page's tiles) turns it the same way.
using RenderedImageCallback = void (*)(void* image, int32_t kind, int32_t columnShift);

class DiskRenderDocument {
public:
    virtual ~DiskRenderDocument() = default;

    // Renders the panorama and saves it through entry with the prepared block
    // (fileName set; size, pixel types, resolution, lines and XMP are the
    // render stage's to fill). The result slot (the protocol's 8 bytes,
    // preset 0) is handed to the module and receives its answer, or 1 when
    // no file was written because the path was empty or the render failed
    // (the stage shows its own message unless quiet). callback, when given,
    // receives the rendered image after the save (see RenderedImageCallback).
    // False when nothing was rendered.
    virtual bool renderToDisk(FormatEntryProc entry, _FormatRecord* block, FormatResultSlot* result,
                              RenderedImageCallback callback, bool quiet) = 0;

    // The document's location; null when it keeps none.
    virtual LocationInformation* location() = 0;

    // The working profile embedded in saved panoramas (array new, owned by
    // the document); null and 0 without one.
    virtual const uint8_t* workingProfileData() const = 0;
    virtual int32_t workingProfileSize() const = 0;
};

} // namespace kvl
