// Saving a project: the document, its options, workflow state, location,
// images, hotspots and (through the stitcher and layer interfaces) the
// stitched state are gathered into plain records, written in memory, and put
// on the disk through the safe save, so a failed save leaves the previous
// file as it was.
#include "project/ProjectFile.h"

#include "core/HostInterface.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"
#include "core/PathUtils.h"
#include "project/Hotspots.h"
#include "project/LayerImages.h"
#include "project/PanoramaBase.h"
#include "project/ProjectFileDocument.h"
#include "project/ProjectFileStitchAccess.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kvl {

namespace {

// The stored form of a picture path: "/" separators, only the name when the
// picture lies in the project file's folder.
std::string storedPath(const std::wstring& projectPath, std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return WStringToUtf8(ProjectFile::getImgFileName(projectPath, path));
}

// Layer paths live in a field of 1,024 bytes: a longer one is cut at a
// character boundary, leaving room for the terminator.
std::string cutToField(std::string text)
{
    if (text.size() < kMaxStoredPathBytes)
        return text;
    size_t n = kMaxStoredPathBytes - 1;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

// The panorama as a small JPEG; empty when there is nothing to render or no
// encoder.
std::vector<uint8_t> thumbnailOf(PanoramaBase& doc, ProjectStitchAccess* stitch)
{
    int32_t w = 0, h = 0;
    if (!stitch || !thumbnailSize(doc.width, doc.height, w, h))
        return {};
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!stitch->renderThumb(pixels.data(), w, h))
        return {};
    return encodeThumbnail(pixels.data(), w, h);
}

// Fills the records of everything the file holds; false when an image lacks
// what its records are taken from.
bool gatherContents(const std::wstring& path, PanoramaProject& project, ProjectContents& c)
{
    PanoramaBase& doc = *project.document;
    PanoramaOptions& options = project.options;
    ProjectState& state = project.state;
    ProjectStitchAccess* stitch = doc.hooks.stitch;
    ProjectLayerAccess* layers = doc.hooks.layers;
    const bool imported = doc.importedPano();

    const int32_t listSize = int32_t(doc.images.size());
    const int32_t n = storedImageCount(listSize, options.config.repeatFirst);
    for (int32_t i = 0; i < listSize; ++i)
        if (!doc.images[size_t(i)])
            return false;
    const int32_t hotspotCount = doc.hotspots ? int32_t(doc.hotspots->list.size()) : 0;

    HeaderState hs;
    hs.level = projectLevel(state.stage, hotspotCount, doc.result && !doc.resultHistory.records.empty(),
                            options.config.lensConfirmed);
    hs.oldAlignment = state.oldAlignment;
    hs.imported = imported;
    // A stitched project's stage (placements, overlaps, crop) is the
    // stitcher's to give; without it the file would claim a stage it cannot
    // rebuild, so the save fails rather than write it.
    if (state.stage >= kStitchedStage && !stitch)
        return false;
    hs.sixteenBit = stitch && stitch->worksIn16Bit();
    hs.document = doc.type == panoDocument;
    hs.imageCount = n;
    c.header = buildHeader(options, hs);

    c.settings.pixelType = options.pixelType;
    c.settings.cylindrical = options.renderProjection == 1;
    const InputImage* first = doc.images.empty() ? nullptr : doc.images[0];
    c.settings.oldLensModel = first && first->projection.distortion && first->projection.distortion->oldModel;
    c.settings.flagC = state.flagC;
    c.settings.flagF = state.flagF;
    c.settings.lensFixed = options.lensFixed;
    c.settings.vignettingFixed = options.vignettingFixed;
    c.settings.stepSetting = state.stepSetting;
    c.settings.interpolation = options.config.interpolation;
    if (LocationInformation* location = doc.location())
        c.location = *location;

    c.thumbnail = thumbnailOf(doc, stitch);

    c.images.clear();
    for (int32_t i = 0; i < n; ++i) {
        const InputImage& img = *doc.images[size_t(i)];
        const PanoImage* sized = imported ? img.workImage : img.image;
        if (!img.workImage || !sized)
            return false;
        ProjectImageRecord r;
        r.name.path = storedPath(path, img.workImage->_fileInfo.path);
        r.name.width = sized->_fileInfo.options.width;
        r.name.height = sized->_fileInfo.options.height;
        static_assert(sizeof(_RawLoadOptions) == sizeof(StoredLoadOptions), "stored as it is held");
        std::memcpy(r.loadOptions.data(), &img.workImage->_fileInfo.options.rawOptions, r.loadOptions.size());
        r.history = storedHistoryOf(img.history);
        r.hasMask = storedMaskOf(img.mask, r.mask);
        r.circularCrop = img.projection.circularCrop;
        c.images.push_back(std::move(r));
    }
    if (hs.level < 1)
        return true;

    options.config.cropWidth = doc.crop[1] - doc.crop[0];
    options.config.cropHeight = doc.crop[3] - doc.crop[2];
    if (imported && stitch)
        c.importedView = stitch->importedView();
    if (hs.level < 2)
        return true;

    std::vector<std::array<int32_t, 2>> placements;
    if (stitch) {
        stitch->storedPlacements(placements);
        if (!imported)
            stitch->storedOverlaps(c.overlapTiles, c.overlapValues);
    }
    c.entries.clear();
    for (int32_t i = 0; i < listSize; ++i) {
        const InputImage& img = *doc.images[size_t(i)];
        if (!img.workImage)
            return false;
        ProjectEntryRecord e;
        if (size_t(i) < placements.size()) {
            e.x = placements[size_t(i)][0];
            e.y = placements[size_t(i)][1];
        }
        e.projection->copy(img.projection);
        e.settings[0] = img.optimizeMask;
        e.settings[1] = img.photometricMask;
        e.settings[2] = img.lensGroup;
        e.settings[3] = img.reservedSetting;
        c.entries.push_back(std::move(e));
    }
    c.layers.clear();
    // Layers the document holds but cannot hand over would vanish from the
    // file: refuse to save rather than lose them.
    if (!layers && doc.layers && !doc.layers->layers.empty())
        return false;
    if (layers) {
        layers->storedLayers(c.layers);
        for (StoredLayer& l : c.layers)
            l.path = cutToField(storedPath(path, Utf8ToWString(l.path)));
    }
    if (hs.level < 3)
        return true;

    if (doc.result && stitch) {
        c.crop = stitch->appliedCrop();
        c.crop.present = true;
    }
    c.resultHistory = storedHistoryOf(doc.resultHistory);
    c.hotspots.clear();
    if (doc.hotspots)
        for (const hotSpotv3* h : doc.hotspots->list)
            if (h)
                c.hotspots.push_back(storedHotspotOf(*h));
    return true;
}

} // namespace

long ProjectFile::saveProject(const std::wstring& path, PanoramaProject* project, int* writeError)
{
    if (!project || !project->document || path.empty())
        return 0;
    ProjectContents contents;
    std::vector<uint8_t> bytes;
    try {
        if (!gatherContents(path, *project, contents) || !contentsCanBeStored(contents))
            return 0;
        bytes = writeProjectContents(contents, project->options);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int error = 0;
    if (!saveFileSafely(WStringToUtf8(path), bytes, &error)) {
        if (writeError) *writeError = error;
        return 0;
    }
    project->state.flagB = true;
    project->state.modified = false;
    return 1;
}

uint8_t* moduleWriteJPG2Mem(uint8_t* pixels, int width, int height, int* size)
{
    if (size)
        *size = 0;
    if (!Formats || !pixels || width <= 0 || height <= 0 || !size)
        return nullptr;
    const FormatEntryProc entry = Formats->entryOf(Formats->jpegId);
    if (!entry)
        return nullptr;
    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    block.memData = pixels;
    block.memWidth = width;
    block.memHeight = height;
    uint64_t result = 0;
    entry(fcCompressJPEG, &block, &result);
    if (uint32_t(result) == 0 || !block.memData || block.memData == pixels || block.memWidth <= 0)
        return nullptr;
    *size = block.memWidth;
    return block.memData;
}

int moduleFreeJPGMem(uint8_t* data)
{
    if (!data)
        return 0;
    const FormatEntryProc entry = Formats ? Formats->entryOf(Formats->jpegId) : nullptr;
    if (!entry) {
        // The module encodes into malloc'ed memory; without it, free here.
        std::free(data);
        return 1;
    }
    _FormatRecord block;
    ImageFormats::defaultBlock(block);
    block.memData = data;
    uint64_t result = 0;
    entry(fcReleaseJPEG, &block, &result);
    return 1;
}

} // namespace kvl
