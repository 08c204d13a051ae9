/*
 * Merges the host's callbacks with the engine's own into the global panoInterface and hands
 * documents their collaborators. startEngine builds the table in a local copy and publishes it
 * with one assignment; emptyEngineHooks later reads that live table. The filter bridge is a shared
 * pointer that startEngine clears, so setEngineFilters has to come after it, and before the
 * documents that need the bridge are filled.
 */
#include "singlerow/EngineStart.h"

#include "core/HostInterface.h"
#include "imageio/ImageFormats.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/ProjectFileStitchAccess.h"
#include "singlerow/PanoramaReprojection.h"
#include "singlerow/SingleCrop.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace kvl {

namespace {

// The slot names in table order.
constexpr const char* kSlotNames[] = {
    "palloc", "prealloc", "pfree", "repaintActive", "update", "updateControls", "updateThumbnail", "updateTitle",
    "horzImportEditUpdate", "messageBoxError", "messageBoxQuestion", "statusText", "toolboxUpdate",
    "toolboxVisible", "panoImportVisible", "panoImportUpdate", "toolboxSetOverlap", "writeJPG2Mem", "freeJPGMem",
    "getRAWFilterID", "getJPGFilterID", "panoTempPath", "scrollBars", "setCursor", "filterGetParams",
    "filterGetID", "filterSetParams", "pan_exit", "getHotspotBitmapFilename", "getOverlayBitmapFilename",
    "panAlternativePath", "debugOut", "zoomIn", "zoomOut", "show", "clear", "setStatus", "setProgress",
    "canceled", "resetCanceled", "progMsgBoxError", "configData",
};
// The assertion below catches a missing name, not a swapped one: kSlotNames has to follow the
// member order of tPanoInterface, as names are looked up by slot index.
constexpr size_t kSlots = sizeof(tPanoInterface) / sizeof(void*);
static_assert(sizeof(kSlotNames) / sizeof(kSlotNames[0]) == kSlots, "one name per slot");

// The table as its slots, copied byte for byte: every slot is one pointer
// (the table's own static_assert), and an empty slot is all zero bytes.
using Slots = std::array<const void*, kSlots>;
Slots slotsOf(const tPanoInterface& table)
{
    Slots slots;
    std::memcpy(slots.data(), &table, sizeof table);
    return slots;
}

FilterBridge* engineFilters = nullptr;

} // namespace

// The stored id counts only if the registry still finds an entry for it.
int registryRawFormatId() { return Formats && Formats->entryOf(Formats->rawId) ? Formats->rawId : -1; }

void startEngine(const tPanoInterface* host)
{
    // Reset before the copy, so that a second call does not inherit slots from the previous host.
    resetPanoInterface();
    engineFilters = nullptr;
    tPanoInterface table = panoInterface; // the headless entries
    // The engine's own versions replace the headless stand-ins.
    table.writeJPG2Mem = moduleWriteJPG2Mem;
    table.freeJPGMem = moduleFreeJPGMem;
    table.getRAWFilterID = registryRawFormatId;
    if (host) {
        const Slots given = slotsOf(*host);
        Slots slots = slotsOf(table);
        // Host entries go on last and win; a null one leaves the slot below it as it was.
        for (size_t i = 0; i < kSlots; ++i)
            if (given[i])
                slots[i] = given[i];
        std::memcpy(&table, slots.data(), sizeof table);
    }
    panoInterface = table;
}

void fillDocumentHooks(DocumentHooks& hooks)
{
    if (!hooks.crop)
        hooks.crop = &singlerow::SingleRowCrop::instance();
    if (!hooks.filters)
        hooks.filters = engineFilters;
}

void setEngineFilters(FilterBridge* bridge) { engineFilters = bridge; }

void fillDocumentHooks(PanoramaBase& document)
{
    DocumentHooks& hooks = document.hooks;
    fillDocumentHooks(hooks);
    // Returning here keeps a second call from allocating another store, and leaves layerImages
    // untouched.
    if (hooks.layers || document.ownLayerStore)
        return;
    // One store serves both hooks, unless the caller supplied its own layerImages.
    document.ownLayerStore = new LayerImagesStore(&document);
    hooks.layers = document.ownLayerStore;
    if (!hooks.layerImages)
        hooks.layerImages = document.ownLayerStore;
}

IPanoramaReprojection& engineReprojection()
{
    // Built on the first call; later calls return the same object.
    static PanoramaTransformReprojection reprojection;
    return reprojection;
}

std::vector<std::string> emptyEngineHooks()
{
    std::vector<std::string> empty;
    const Slots slots = slotsOf(panoInterface);
    for (size_t i = 0; i < kSlots; ++i)
        if (!slots[i])
            empty.emplace_back(kSlotNames[i]);
    return empty;
}

} // namespace kvl
