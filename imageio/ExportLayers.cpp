#include "imageio/ExportLayers.h"

#include "core/FileReplacement.h"
#include "core/PathUtils.h"
#include "core/Pixel.h"
#include "imageio/ImageFormats.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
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

// The line type the writer reads the merged panorama in, and a line of that
// type for panorama rows stored in another one.
int32_t mergedLineType = 4;
std::vector<uint8_t> mergedScratch;

template <class Src, class Dst>
void convertRow(const uint8_t* src, uint8_t* dst, int32_t width)
{
    const Src* s = reinterpret_cast<const Src*>(src);
    Dst* d = reinterpret_cast<Dst*>(dst);
    for (int32_t x = 0; x < width; ++x)
        convert(s[x], d[x]);
}

template <class Dst>
bool convertRowTo(int32_t srcType, const uint8_t* src, uint8_t* dst, int32_t width)
{
    switch (srcType) {
    case pxBGRA8: convertRow<pixel8, Dst>(src, dst, width); return true;
    case pxBGRA16: convertRow<pixel16, Dst>(src, dst, width); return true;
    case pxBGRAHalf: convertRow<pixelHalf, Dst>(src, dst, width); return true;
    case pxBGRAFloat: convertRow<pixelFloat, Dst>(src, dst, width); return true;
    default: return false;
    }
}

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

// The module's write of the temporary and the replacement of the file by
// it; false when either failed, with the reason noted in failed.
bool writeThrough(FormatEntryProc entry, FormatCommand command, _FormatRecord& block, FileReplacement& replacement,
                  const std::wstring& path, std::vector<FailedWrite>* failed, bool canWrite = true)
{
    kvl::FormatResultSlot slot = 0;
    int error = replacement.error();
    if (replacement.ready() && canWrite) {
        errno = 0;
        entry(command, &block, &slot);
        // A writer that failed on the disk leaves the reason in errno.
        error = slot == 0 ? errno : 0;
        if (slot != 0 && !replacement.commit()) {
            slot = 0;
            error = replacement.error();
        }
    }
    if (slot == 0 && failed) failed->push_back({WStringToUtf8(path), error});
    return slot != 0;
}

} // namespace

uint8_t* efakeGetLine(void*, int32_t) { return exp_fakeline; }

uint8_t* fakeGetStitchedLine(void*, int32_t y)
{
    // A document without an in-memory panorama answers null, which the
    // writer takes as a failed read instead of a crash.
    uint8_t* row = cur_pano ? cur_pano->stitchedLine(y) : nullptr;
    if (!row)
        return nullptr;
    const int32_t type = cur_pano->stitchedPixelType();
    if (type == mergedLineType)
        return row;
    // The writer reads cur_width pixels of the layers' type: rows of another
    // type are converted, never handed out to be read past their end.
    mergedScratch.resize(size_t(cur_width) * size_t(bytesPerPixel(mergedLineType)));
    const bool converted = mergedLineType == pxBGRA16
                               ? convertRowTo<pixel16>(type, row, mergedScratch.data(), cur_width)
                               : convertRowTo<pixel8>(type, row, mergedScratch.data(), cur_width);
    return converted ? mergedScratch.data() : nullptr;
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
                                                          const std::wstring& path, std::vector<FailedWrite>* failed)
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

    // The module writes a temporary beside the file, which replaces the
    // file only once it is complete: a failed export keeps the previous one.
    FileReplacement replacement(WStringToUtf8(path), FileReplacement::Ending::extension);
    const std::wstring temporary = Utf8ToWString(replacement.temporaryPath());

    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    ImageFormats::saveCallbacks(block);
    block.fileName = temporary.c_str();
    block.imagePixelType = description.pixelType;
    block.width = description.width;
    block.height = description.height;
    block.saveGetLine = compositeGetLine;
    block.withLayers = 1;
    block.linePixelType = bytesPerPixel(description.pixelType) < 8 ? 4 : 4096;
    mergedLineType = block.linePixelType;
    block.nextLayerProc = NextMultilayerPSD;
    int32_t profileLength = 0;
    uint8_t* profileData = nullptr;
    profileSlots(block, document, profileLength, profileData);

    const bool written = writeThrough(entry, fcWrite, block, replacement, path, failed);
    block.nextLayerProc = ImageFormats::NextLayerProc;

    compositeLine.clear();
    compositeLine.shrink_to_fit();
    mergedScratch.clear();
    mergedScratch.shrink_to_fit();
    // A writer that stopped before the end of pass 2 left the stage open.
    if (!cur_exit)
        document.ExitRenderToFiles();
    cur_exit = true;
    exp_fakeline = nullptr;
    cur_pano = nullptr;
    return written ? ExportResult::ok : ExportResult::writeFailed;
}

ExportLayers::ExportResult ExportLayers::exportMultipageTIFF(ImageFormats& formats, LayerRenderSource& document,
                                                             const std::wstring& path, std::vector<FailedWrite>* failed)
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

    FileReplacement replacement(WStringToUtf8(path), FileReplacement::Ending::extension);
    const std::wstring temporary = Utf8ToWString(replacement.temporaryPath());

    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    ImageFormats::saveCallbacks(block);
    block.fileName = temporary.c_str();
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

    const bool written = writeThrough(entry, fcWriteMultiPage, block, replacement, path, failed);
    block.nextLayerProc = ImageFormats::NextLayerProc;

    document.ExitRenderToFiles();
    cur_layer = 0;
    cur_pano = nullptr;
    return written ? ExportResult::ok : ExportResult::writeFailed;
}

std::wstring ExportLayers::seriesFileName(const std::wstring& path, int32_t number)
{
    // The extension's dot is looked for in the file name only: a dot in a
    // folder name must not cut the path there and send the files elsewhere.
    // A name that starts with its only dot keeps it.
    const size_t separator = path.rfind(L'/');
    const size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    size_t dot = path.rfind(L'.');
    std::wstring base = path;
    if (dot != std::wstring::npos && dot > nameStart)
        base = path.substr(0, dot);
    wchar_t digits[16];
    std::swprintf(digits, sizeof digits / sizeof digits[0], L"%02d", int(number));
    return base + digits + L".tif";
}

ExportLayers::ExportResult ExportLayers::exportTIFFSeries(ImageFormats& formats, LayerRenderSource& document,
                                                          const std::wstring& path,
                                                          std::vector<FailedWrite>* failed)
{
    FormatEntryProc entry = formats.tiffId < 0 ? nullptr : formats.entryOf(formats.tiffId);
    if (!entry)
        return ExportResult::noFormatEntry;
    const int32_t images = document.inputImageCount();
    if (images <= 0)
        return ExportResult::nothingToExport;

    renderFilename = path;
    renderFileNum = 0;
    pano = &document;
    render2f = {};
    const bool sixteenBit = bytesPerPixel(document.firstImagePixelType()) == 8;
    // The series files are ordinary saves: the lines keep the program's
    // inverted alpha.
    document.InitRenderToFiles(nullptr, nullptr, nullptr, sixteenBit, false);

    bool allWritten = true;
    for (int32_t k = 0; k < images; ++k) {
        document.RenderToFile(k, nullptr);
        const std::wstring name = seriesFileName(renderFilename, renderFileNum + 1);
        const _SimpleImage& layer = render2f;

        FileReplacement replacement(WStringToUtf8(name), FileReplacement::Ending::extension);
        const std::wstring temporary = Utf8ToWString(replacement.temporaryPath());

        _FormatRecord block;
        ImageFormats::defaultBlock(block);
        ImageFormats::saveCallbacks(block);
        block.fileName = temporary.c_str();
        block.imagePixelType = layer.pixelType;
        block.linePixelType = layer.pixelType;
        block.width = layer.width;
        block.height = layer.height;
        block.saveGetLine = layer.getLine;
        block.saveLineContext = layer.lineContext;
        block.saveUnlockLine = layer.unlockLine;
        block.seriesLayer = 1;
        int32_t profileLength = 0;
        uint8_t* profileData = nullptr;
        profileSlots(block, document, profileLength, profileData);

        const bool layerReady = layer.getLine && layer.width > 0 && layer.height > 0;
        if (!writeThrough(entry, fcWrite, block, replacement, name, failed, layerReady))
            allWritten = false;
        ++renderFileNum;
    }
    document.ExitRenderToFiles();
    return allWritten ? ExportResult::ok : ExportResult::writeFailed;
}

} // namespace kvl
