#include "imageio/ExportLayers.h"

#include "core/Pixel.h"
#include "imageio/ImageFormats.h"

#include <cstring>
#include <vector>

namespace kvl {

LayerRenderSource* ExportLayers::pano = nullptr;
_SimpleImage ExportLayers::render2f = {};
const char* const ExportLayers::kNoInMemoryResultText = QT_TRANSLATE_NOOP(
    "ExportLayers",
    "Das Panorama liegt nicht im Arbeitsspeicher vor.\nBitte erzeugen Sie das Panorama im Arbeitsspeicher, "
    "bevor Sie es als Photoshop-Datei mit Ebenen exportieren.");

LayerRenderSource* cur_pano = nullptr;
int32_t cur_layer = 0;
int32_t cur_num_imgs = 0;
int32_t cur_round = 0;
int32_t cur_width = 0;
int32_t cur_height = 0;
bool cur_exit = false;
uint8_t* exp_fakeline = nullptr;
std::wstring renderFilename;
int32_t renderFileNum = 0;

namespace {

// The Photoshop writer reads the layers in four passes (sizes, bounds, pixel
// data, merged image); the render stage is needed by passes 1 and 2 only.
constexpr int32_t kLastRenderedPass = 2;
constexpr int32_t kMergedPass = 3;

// Zero-filled composite line of the layered Photoshop export: the writer
// takes its merged image from pass 3, so the block's own lines stay empty.
std::vector<uint8_t> compositeLine;
uint8_t* compositeGetLine(void*, int32_t) { return compositeLine.data(); }

int bytesPerPixel(int32_t pixelType)
{
    int bytes = 0, channels = 0;
    getPixelProperties(tPixelType(pixelType), bytes, channels);
    return bytes;
}

void clearRecord(_FormatLayerRecord* record)
{
    record->layerName = "";
    record->layerFlags = 0;
    record->width = 0;
    record->height = 0;
    std::memset(record->layerReserved, 0, sizeof record->layerReserved);
    record->lineCursor = 0;
    record->lineProc = nullptr;
    record->lineContext = nullptr;
}

void fillFromDescription(_FormatLayerRecord* record, const _SimpleImage& description)
{
    clearRecord(record);
    record->width = description.width;
    record->height = description.height;
    record->lineProc = description.getLine;
    record->lineContext = description.lineContext;
}

void placeholder(_FormatLayerRecord* record, uint8_t* (*lineProc)(void*, int32_t))
{
    clearRecord(record);
    record->width = cur_width;
    record->height = cur_height;
    record->lineProc = lineProc;
}

// Starts the render stage of the document and checks what it answered.
bool startStage(LayerRenderSource& document, _SimpleImage* description, int32_t& width, int32_t& height)
{
    const bool sixteenBit = bytesPerPixel(document.firstImagePixelType()) == 8;
    width = height = 0;
    document.InitRenderToFiles(description, &width, &height, sixteenBit, true);
    if (width > 0 && height > 0)
        return true;
    document.ExitRenderToFiles();
    return false;
}

void profileSlots(_FormatRecord& block, LayerRenderSource& document, int32_t& length, uint8_t*& data)
{
    length = 0;
    data = const_cast<uint8_t*>(document.workingProfile(&length));
    if (!data || length <= 0) {
        data = nullptr;
        length = 0;
    }
    block.iccLengthSlot = &length;
    block.iccDataSlot = &data;
}

} // namespace

uint8_t* efakeGetLine(void*, int32_t) { return exp_fakeline; }

uint8_t* fakeGetStitchedLine(void*, int32_t y)
{
    // A document without an in-memory panorama answers null, which the
    // writer takes as a failed read instead of a crash.
    return cur_pano ? cur_pano->stitchedLine(y) : nullptr;
}

void NextMultilayerImg(_FormatLayerRecord* record)
{
    if (!record)
        return;
    if (cur_pano && cur_layer < cur_num_imgs) {
        _SimpleImage description = {};
        cur_pano->RenderToFile(cur_layer, &description);
        ++cur_layer;
        fillFromDescription(record, description);
        return;
    }
    clearRecord(record);
    cur_layer = 0;
}

void NextMultilayerPSD(_FormatLayerRecord* record)
{
    if (!record)
        return;
    if (cur_layer >= cur_num_imgs) {
        clearRecord(record);
        cur_layer = 0;
        ++cur_round;
        if (cur_round == kLastRenderedPass + 1 && cur_pano && !cur_exit) {
            cur_pano->ExitRenderToFiles();
            cur_exit = true;
        }
        return;
    }
    if (cur_round >= 1 && cur_round <= kLastRenderedPass && cur_pano && !cur_exit) {
        _SimpleImage description = {};
        cur_pano->RenderToFile(cur_layer, &description);
        fillFromDescription(record, description);
    } else {
        placeholder(record, cur_round == kMergedPass ? fakeGetStitchedLine : efakeGetLine);
    }
    ++cur_layer;
}

ExportLayers::ExportResult ExportLayers::exportLayeredPSD(ImageFormats& formats, LayerRenderSource& document,
                                                          const std::wstring& path)
{
    FormatEntryProc entry = formats.psdId < 0 ? nullptr : formats.entryOf(formats.psdId);
    if (!entry)
        return ExportResult::noFormatEntry;
    // The merged image of pass 3 is the in-memory panorama: refuse before the
    // render stage starts rather than hand the writer lines that do not exist.
    if (!document.hasInMemoryResult())
        return ExportResult::noInMemoryResult;
    if (document.inputImageCount() <= 0)
        return ExportResult::nothingToExport;

    pano = &document;
    _SimpleImage description = {};
    int32_t width = 0, height = 0;
    if (!startStage(document, &description, width, height) || description.width <= 0 || description.height <= 0) {
        if (width > 0 && height > 0)
            document.ExitRenderToFiles();
        return ExportResult::nothingToExport;
    }

    cur_pano = &document;
    cur_layer = 0;
    cur_num_imgs = document.inputImageCount();
    cur_round = 0;
    cur_width = width;
    cur_height = height;
    cur_exit = false;
    std::vector<uint8_t> emptyLine(size_t(width) * size_t(bytesPerPixel(description.pixelType)), 0);
    exp_fakeline = emptyLine.data();
    compositeLine.assign(size_t(description.width) * size_t(bytesPerPixel(description.pixelType)), 0);

    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    ImageFormats::saveCallbacks(block);
    block.fileName = path.c_str();
    block.imagePixelType = description.pixelType;
    block.width = description.width;
    block.height = description.height;
    block.saveGetLine = compositeGetLine;
    block.withLayers = 1;
    block.linePixelType = bytesPerPixel(description.pixelType) < 8 ? 4 : 4096;
    block.nextLayerProc = NextMultilayerPSD;
    int32_t profileLength = 0;
    uint8_t* profileData = nullptr;
    profileSlots(block, document, profileLength, profileData);

    uint64_t slot = 0;
    entry(fcWrite, &block, &slot);
    block.nextLayerProc = ImageFormats::NextLayerProc;

    compositeLine.clear();
    compositeLine.shrink_to_fit();
    // A writer that stopped before the end of pass 2 left the stage open.
    if (!cur_exit)
        document.ExitRenderToFiles();
    cur_exit = true;
    exp_fakeline = nullptr;
    cur_pano = nullptr;
    return slot != 0 ? ExportResult::ok : ExportResult::writeFailed;
}

ExportLayers::ExportResult ExportLayers::exportMultipageTIFF(ImageFormats& formats, LayerRenderSource& document,
                                                             const std::wstring& path)
{
    FormatEntryProc entry = formats.tiffId < 0 ? nullptr : formats.entryOf(formats.tiffId);
    if (!entry)
        return ExportResult::noFormatEntry;
    if (document.inputImageCount() <= 0)
        return ExportResult::nothingToExport;

    pano = &document;
    render2f = {};
    int32_t width = 0, height = 0;
    if (!startStage(document, nullptr, width, height))
        return ExportResult::nothingToExport;

    cur_pano = &document;
    cur_layer = 0;
    cur_num_imgs = document.inputImageCount();

    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    ImageFormats::saveCallbacks(block);
    block.fileName = path.c_str();
    block.imagePixelType = document.firstImagePixelType();
    // The pages carry the lines the render stage produces: 16-bit lines for
    // 8-byte pictures of any kind, 8-bit lines otherwise.
    block.linePixelType = bytesPerPixel(block.imagePixelType) == 8 ? 4096 : 4;
    block.width = width;
    block.height = height;
    block.saveGetLine = nullptr;
    block.nextLayerProc = NextMultilayerImg;
    int32_t profileLength = 0;
    uint8_t* profileData = nullptr;
    profileSlots(block, document, profileLength, profileData);

    uint64_t slot = 0;
    entry(fcWriteMultiPage, &block, &slot);
    block.nextLayerProc = ImageFormats::NextLayerProc;

    document.ExitRenderToFiles();
    cur_layer = 0;
    cur_pano = nullptr;
    return slot != 0 ? ExportResult::ok : ExportResult::writeFailed;
}

} // namespace kvl
