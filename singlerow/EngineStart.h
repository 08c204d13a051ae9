// kvl::startEngine: the one place where a binary wires the engine's
// process-wide hooks, and the list of every place the engine can be plugged
// into. Called once on the GUI thread before any document exists; tests call
// it again between cases. Nothing here fails: a slot nobody fills keeps the
// headless entry, and emptyEngineHooks names any slot still left empty.
//
// Where the engine is plugged into, and who fills it:
// - the host table `panoInterface` (42 slots, core/HostInterface.h): here,
//   from the application's table or the headless one. Slots 17 and 18 (the
//   JPEG module's in-memory compression) and 19 (the format id of the
//   registry's camera-RAW entry) get the engine's own versions where the
//   host gives none;
// - the format registry `Formats` (imageio/ImageFormats.h): the registry
//   sets itself when it is built, with the open and save dialogs' filter
//   lists passed to its constructor;
// - per document (`PanoramaBase::hooks`): the stitcher's project access and
//   crop of a rotated rectangle (fillDocumentHooks: the single-image crop,
//   which needs no stitcher, so every document's edit histories replay
//   their crop records),
//   the overlay layer list (fillDocumentHooks of the document, which the
//   single-row document calls itself when it is built, or the host), the
//   filter plug-in's bridge (fillDocumentHooks, from what the application
//   gave setEngineFilters once the plug-in was loaded);
// - the edit-mode snapshot `EditBackup`: the stitcher's overlaps and the
//   layer images, by constructor (the layer images default to the
//   document's layer store);
// - the blender's generic render (`RenderImageSource`,
//   blend/RenderImageSource.h): its pass projection, RenderPassProjector
//   (singlerow/RenderPassProjector.h) over the render pipeline, by
//   constructor;
// - the straightening of an imported panorama (`PanoramaOrientation`): the
//   re-projection engineReprojection, by constructor;
// - the hotspots' view access (`Hotspots`, project/Hotspots.h): set on the
//   document's hotspots by its window.
#pragma once

#include <string>
#include <vector>

namespace kvl {

struct tPanoInterface;
struct DocumentHooks;
class FilterBridge;
class IPanoramaReprojection;
class PanoramaBase;

// Installs the host table: every slot the host fills is kept, every empty
// one gets the engine's own version where there is one, the headless entry
// otherwise. host null: the headless table with the engine's versions.
void startEngine(const tPanoInterface* host = nullptr);

// Gives a document the engine's collaborators that need nothing of the
// document: the crop of a rotated rectangle and the filter plug-in's bridge,
// each unless one is set already.
void fillDocumentHooks(DocumentHooks& hooks);
// The same for a document, which also gets a layer store of its own (the
// project file's layer list and the graphics mode's snapshot) unless a
// layer access is set already.
void fillDocumentHooks(PanoramaBase& document);

// The filter plug-in's bridge that documents built from now on replay the
// filter records of their edit histories through: without it a project
// whose panorama or photos were filtered cannot be opened again. The
// application sets it once the plug-in is loaded and clears it before the
// plug-in goes; startEngine clears it too. Null: no plug-in.
void setEngineFilters(FilterBridge* bridge);

// The re-projection the straightening renders through; one stateless
// object for the whole process.
IPanoramaReprojection& engineReprojection();

// The names of the host table's slots that are empty ("writeJPG2Mem", ...).
std::vector<std::string> emptyEngineHooks();

// Slot 19's engine version: the format id of the registry's camera-RAW
// entry; -1 without a registry or without such an entry.
int registryRawFormatId();

} // namespace kvl
