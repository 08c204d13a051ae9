// Layered export: the two layer enumerators that a multi-layer writer of the
// format modules calls through the block's nextLayerProc, their line getters,
// the export state they share, and the two single-file exports (a layered
// Photoshop file, a multi-page TIFF file) that set that state and issue the
// module command. Everything runs on the GUI thread, module callbacks
// included, so the shared state takes no lock. Failures are returned as an
// ExportResult; the caller shows the messages.
#pragma once

#include "core/WriteFailure.h"
#include "imageio/FormatRecord.h"
#include "imageio/LayerSource.h"

#include <QtGlobal>

#include <cstdint>
#include <string>
#include <vector>

class ImageFormats;

namespace kvl {

namespace ExportLayers {
// The document being exported.
extern LayerRenderSource* pano;
// Layer description written by the render stage (series export).
extern _SimpleImage render2f;

enum class ExportResult {
    ok,
    // The layered Photoshop file merges the in-memory panorama; a document
    // rendered to disk only has none, and the export is refused.
    noInMemoryResult,
    // Nothing to export: no document, no input images or an empty panorama.
    nothingToExport,
    // The registry holds no entry for the format.
    noFormatEntry,
    // The module answered 0: the file was not written.
    writeFailed,
};

// Shown (translated in the context "ExportLayers") with the caption
// "Fehler" when the layered Photoshop export is refused.
extern const char* const kNoInMemoryResultText;

// A file an export did not write is added to failed (when given) with what
// the failed step left in errno: making the temporary beside it, the
// module's write or putting the file in place. The file that was there
// before stays as it was.

// The layered Photoshop file: command 4 of the registry's psdId with
// withLayers set and NextMultilayerPSD as the layer source.
ExportResult exportLayeredPSD(ImageFormats& formats, LayerRenderSource& document, const std::wstring& path,
                              std::vector<FailedWrite>* failed = nullptr);
// The multi-page TIFF file: command 18 of the registry's tiffId with
// NextMultilayerImg as the layer source.
ExportResult exportMultipageTIFF(ImageFormats& formats, LayerRenderSource& document, const std::wstring& path,
                                 std::vector<FailedWrite>* failed = nullptr);
// A series of TIFF files, one per input image, each holding its layer on
// the panorama canvas: command 4 of the registry's tiffId per file, named
// after path with a two-digit number before ".tif". A file that cannot be
// written does not stop the series; it is added to failed and the result
// is writeFailed.
ExportResult exportTIFFSeries(ImageFormats& formats, LayerRenderSource& document, const std::wstring& path,
                              std::vector<FailedWrite>* failed);
// The name of series file `number` (counted from 1): path without the
// extension of its file name, the number as two digits at least, ".tif".
std::wstring seriesFileName(const std::wstring& path, int32_t number);
} // namespace ExportLayers

// Export state; set by the export operations before the module is called.
extern LayerRenderSource* cur_pano;
extern int32_t cur_layer;
extern int32_t cur_num_imgs;
extern int32_t cur_round;
extern int32_t cur_width;
extern int32_t cur_height;
extern bool cur_exit;
extern uint8_t* exp_fakeline;
extern std::wstring renderFilename;
extern int32_t renderFileNum;

// Next page of the multi-page file: the layers 0 .. n-1, then an end record
// (after which the enumeration starts again with layer 0).
void NextMultilayerImg(_FormatLayerRecord* record);
// Next layer of the layered Photoshop file, in passes of n layers and an end
// record each: pass 0 empty placeholders, passes 1 and 2 the rendered layers
// (the render stage ends after pass 2), pass 3 and later the merged panorama.
void NextMultilayerPSD(_FormatLayerRecord* record);
// exp_fakeline for every y.
uint8_t* efakeGetLine(void* ctx, int32_t y);
// Line y of the exported document's in-memory panorama; null without one.
uint8_t* fakeGetStitchedLine(void* ctx, int32_t y);

} // namespace kvl
