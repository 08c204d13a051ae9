// Loading a project: the whole file is read and checked section by section
// first (a damaged file ends in its result code before anything is loaded),
// then the photos are found and reloaded from their files, their edits,
// masks and crops are put back, and the stitched state is handed to the
// stitcher to rebuild; layers, the finished panorama and hotspots follow.
// Without a stitcher a stitched project keeps its photos and stored data and
// reports that the stitch was not rebuilt (result 6).
#include "project/ProjectFile.h"
#include "project/ProjectFileVersions.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "imageio/ImageLoading.h"
#include "core/PathUtils.h"
#include "project/Hotspots.h"
#include "project/PanoramaBase.h"
#include "project/ProjectFileDocument.h"
#include "core/StoredFilePath.h"
#include "project/ProjectFileStitchAccess.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace kvl {

namespace {

// Wide characters of the caller's buffer for the missing path.
constexpr size_t kMissingPathChars = 1024;
// Replaying a resize writes the new size to a temporary file first; a stored
// size beyond this many pixels (4 GB at 16 bits per channel) is damage, not
// an edit.
constexpr int64_t kMaxResizePixels = int64_t(1) << 29;
constexpr int32_t kHistoryResize = 3;

// False when a stored resize asks for an empty or an absurdly large image.
bool resizesAreSane(const StoredHistory& history)
{
    for (const std::vector<uint8_t>& r : history.records) {
        int32_t type = 0, w = 0, h = 0;
        if (r.size() < 12)
            continue;
        std::memcpy(&type, r.data(), 4);
        if (type != kHistoryResize)
            continue;
        std::memcpy(&w, r.data() + 4, 4);
        std::memcpy(&h, r.data() + 8, 4);
        if (w < 1 || h < 1 || int64_t(w) * int64_t(h) > kMaxResizePixels)
            return false;
    }
    return true;
}

std::wstring currentFolder()
{
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size()))
        return std::wstring();
    return Utf8ToWString(buffer.data());
}

std::wstring slashed(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

// The outline of the arrow and circle types: the shape scaled into the
// hotspot's rectangle.
HotspotOutline* shapeOutline(const hotSpotv3& h)
{
    const HotspotPoint* shape = nullptr;
    int count = 7;
    switch (h.type) {
    case hsArrowUp: shape = Hotspots::ArrowUpPoly; break;
    case hsArrowRight: shape = Hotspots::ArrowRightPoly; break;
    case hsArrowDown: shape = Hotspots::ArrowDownPoly; break;
    case hsArrowLeft: shape = Hotspots::ArrowLeftPoly; break;
    case hsCircle:
        shape = Hotspots::CirclePoly;
        count = 64;
        break;
    default: return nullptr;
    }
    auto* outline = new HotspotOutline;
    for (int i = 0; i < count; ++i)
        outline->points.push_back({shape[i].x * h.w + h.x, shape[i].y * h.h + h.y});
    return outline;
}

void discard(hotSpotv3* h)
{
    Hotspots owner;
    owner.deleteHS(h);
}

// A hotspot of the document from its stored record, or null when its
// picture is missing or cannot be loaded.
hotSpotv3* restoreHotspot(const StoredHotspot& s)
{
    std::wstring path = Utf8ToWString(s.bitmapPath);
    hotSpotv3* h = nullptr;
    if (s.type == hsBitmap || s.type == hsSprite) {
        if (path.empty())
            return nullptr;
        if (path[0] != L':') {
            // A relative path names a file beside the project: the load runs
            // in the project's folder, and the web export reads the path the
            // same way later, from wherever the program then stands.
            const std::wstring stored = slashed(path.substr(0, kMissingPathChars));
            const std::wstring located = storedFileLocation(stored, currentFolder());
            path = ProjectFile::checkExistence(located.empty() ? stored : located, ProjectFile::altImagePath);
            if (path.empty())
                return nullptr;
        }
        h = Hotspots::createHotspot(s.x, s.y, s.w, s.h, s.type, s.colour1, s.colour2, s.openEffect, path);
        if (h && !h->picture) {
            discard(h);
            h = nullptr;
        }
        if (!h)
            return nullptr;
    } else if (s.type >= hsLensFlareFirst && s.type <= hsLensFlareLast) {
        h = Hotspots::createHotspot(s.x, s.y, s.w, s.h, s.type, s.colour1, s.colour2, s.openEffect, path);
        if (!h)
            return nullptr;
    } else {
        h = new hotSpotv3;
    }
    fillHotspotFromStored(s, *h);
    h->bitmapPath = path;
    h->storedInProject = !path.empty() && path[0] != L':';
    if (s.type < hsOutline)
        h->outline = shapeOutline(*h);
    if (s.type == hsSprite)
        Hotspots::initSpriteSheet(h);
    return h;
}

// The closed row's repeat of the first image at the end of the list; fault
// receives what of its history could not be replayed.
void appendRepeatOfFirst(PanoramaBase& doc, HistoryReplayFault& fault)
{
    InputImage* first = doc.images[0];
    auto* repeat = new InputImage;
    if (first->image) {
        repeat->image = new PanoImage(first->image);
        // A photo whose pixels were let go is read again from its copy.
        if (!first->image->hasMemory())
            repeat->image->reload(repeat->image->backup, nullptr);
    }
    repeat->history.copy(first->history);
    doc.prepareForInsert(repeat, false, false);
    doc.images.push_back(repeat);
    ++repeat->useCount;
    doc.SizeUpdate();
    if (repeat->workImage)
        repeat->history.apply(repeat->workImage, repeat->thumbnail, 1.0, doc.hooks.replayTools(), &fault);
    repeat->mask.copy(first->mask);
}

class Loader {
public:
    Loader(PanoramaProject& project, ProjectContents& contents)
        : doc_(*project.document), options_(project.options), state_(project.state), c_(contents),
          v_(contents.header.version), stitch_(doc_.hooks.stitch),
          layers_(doc_.hooks.layers)
    {
    }

    // The load's result code; an edit history that was not replayed turns a
    // finished load, or one it stopped, into result 10 with its message in
    // missingOut.
    int run(int* levelOut, wchar_t* missingOut, const wchar_t* altFolder);

private:
    int runSteps(int* levelOut, wchar_t* missingOut, const wchar_t* altFolder);
    void takeHeaderAndSettings();
    int findImages(wchar_t* missingOut, const wchar_t* altFolder, std::vector<std::wstring>& paths);
    int loadImages(const std::vector<std::wstring>& paths);
    int restoreImageRecords();
    bool rebuildStitch();
    void restoreLayers();
    void restoreHotspots();
    // Keeps the first replay fault's message; true when the replay stopped
    // and the load must not go on.
    bool replayStopped(const HistoryReplayFault& fault, const PanoImage* photo);

    PanoramaBase& doc_;
    PanoramaOptions& options_;
    ProjectState& state_;
    ProjectContents& c_;
    const int32_t v_;
    ProjectStitchAccess* stitch_;
    ProjectLayerAccess* layers_;
    std::wstring replayMessage_; // the first edit history that was not replayed
    bool replayHalted_ = false;  // a replay stopped; the load ended there
};

bool Loader::replayStopped(const HistoryReplayFault& fault, const PanoImage* photo)
{
    if (!fault.any())
        return false;
    if (replayMessage_.empty() || fault.stopped) {
        const std::wstring path = photo && !photo->_fileInfo.path.empty() ? photo->_fileInfo.path : doc_.name;
        replayMessage_ = ImgHistory::replayFaultMessage(path, fault);
    }
    replayHalted_ = replayHalted_ || fault.stopped;
    return fault.stopped;
}

void Loader::takeHeaderAndSettings()
{
    const pano_header& h = c_.header;
    state_.oldAlignment = h.alignmentKind == 0;
    if ((h.flagsA & kFlagADocument) && state_.stage < 3)
        doc_.type = panoDocument;
    if (stitch_)
        stitch_->setWorksIn16Bit((h.flagsA & kFlagASixteenBit) != 0);
    // Set bits switch on; clear ones leave the project as it is.
    state_.flagC = state_.flagC || c_.settings.flagC;
    state_.flagF = state_.flagF || c_.settings.flagF;
    if (v_ >= kVersionStepSetting)
        state_.stepSetting = c_.settings.stepSetting;
    if (v_ >= kVersionLocation)
        if (LocationInformation* location = doc_.location())
            static_cast<LocationBlock&>(*location) = c_.location;
}

int Loader::findImages(wchar_t* missingOut, const wchar_t* altFolder, std::vector<std::wstring>& paths)
{
    const std::wstring here = currentFolder();
    const std::wstring alt = altFolder ? std::wstring(altFolder) : std::wstring();
    for (const ProjectImageRecord& r : c_.images)
        paths.push_back(resolveStoredPath(Utf8ToWString(r.name.path), here, alt));
    for (const std::wstring& p : paths) {
        if (FileExists(p))
            continue;
        if (missingOut) {
            std::wcsncpy(missingOut, p.c_str(), kMissingPathChars - 1);
            missingOut[kMissingPathChars - 1] = 0;
        }
        return kProjectMissingImage;
    }
    return kProjectReadOk;
}

int Loader::loadImages(const std::vector<std::wstring>& paths)
{
    if (c_.imported()) {
        ImportedView view;
        view.hfov = 180.0;
        view.verticalCentre = 0.5;
        if (c_.level() >= 1)
            view = c_.importedView;
        if (stitch_)
            stitch_->setImportedView(view);
        options_.config.repeatFirst = c_.level() >= 1 && view.hfov >= 359.9999;
    }
    std::vector<_RawLoadOptions> raws;
    if (v_ >= kVersionLoadOptions) {
        raws.resize(c_.images.size());
        for (size_t i = 0; i < raws.size(); ++i)
            std::memcpy(&raws[i], c_.images[i].loadOptions.data(), sizeof(_RawLoadOptions));
    }
    const int megapixels = v_ >= kVersionWorkMegapixels ? int(int8_t(c_.header.workMegapixels)) : -1;
    const bool loaded = doc_.loadImages(paths, false, raws.empty() ? nullptr : &raws, megapixels, false);
    if (!loaded || doc_.images.size() != c_.images.size())
        return kProjectLoadFailed;
    return hostCancelled() ? kProjectCancelled : kProjectReadOk;
}

int Loader::restoreImageRecords()
{
    const size_t n = c_.images.size();
    for (size_t i = 0; i < n; ++i) {
        InputImage& img = *doc_.images[i];
        appendStoredHistory(c_.images[i].history, img.history);
        HistoryReplayFault fault;
        if (img.workImage)
            img.history.apply(img.workImage, img.thumbnail, 1.0, doc_.hooks.replayTools(), &fault);
        if (replayStopped(fault, img.image)) {
            doc_.SizeUpdate();
            return kProjectHistoryNotReplayed;
        }
    }
    doc_.SizeUpdate();
    if (hostCancelled())
        return kProjectCancelled;
    const bool imported = c_.imported();
    if (v_ >= kVersionSizeCheck) {
        for (size_t i = 0; i < n; ++i) {
            const InputImage& img = *doc_.images[i];
            const PanoImage* sized = imported ? img.workImage : img.image;
            if (!sized)
                return kProjectReadError;
            if (sized->_fileInfo.options.width != c_.images[i].name.width ||
                sized->_fileInfo.options.height != c_.images[i].name.height)
                return kProjectSizeChanged;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        InputImage& img = *doc_.images[i];
        if (v_ >= kVersionMasks) {
            if (c_.images[i].hasMask)
                setMaskFromStored(c_.images[i].mask, img.mask);
            else
                img.mask.clear();
            img.applyMaskToWork();
        }
        if (v_ >= kVersionCircularCrops)
            img.projection.circularCrop = c_.images[i].circularCrop;
    }
    return kProjectReadOk;
}

bool Loader::rebuildStitch()
{
    const bool imported = c_.imported();
    if (!imported) {
        if (v_ < kVersionFocalSettings)
            options_.focalSearchSetting = options_.config.focalSearch;
        options_.config.focalSearch = 2;
        if (options_.config.repeatFirst && doc_.images.size() >= 2) {
            HistoryReplayFault fault;
            appendRepeatOfFirst(doc_, fault);
            if (replayStopped(fault, doc_.images.back()->image))
                return false;
        }
    }
    ProjectRebuild data;
    data.version = v_;
    data.imported = imported;
    data.is360 = !imported && options_.config.repeatFirst;
    data.fromProject = !imported;
    data.resetOldAlignment = imported;
    data.importedView = c_.importedView;
    // The entries give the images their lens, viewpoint and exposure.
    for (size_t i = 0; i < c_.entries.size(); ++i) {
        ProjectEntryRecord& e = c_.entries[i];
        data.placements.push_back({e.x, e.y});
        if (e.hasOldExposure) {
            data.oldExposure.push_back(e.oldExposure);
            if (v_ < kVersionOffsetsIn8000)
                data.oldMatchRecords.push_back(e.oldExposureStored);
        }
        if (i >= doc_.images.size())
            continue;
        // The file holds the lens, viewpoint and exposure; the orientation
        // comes from the rebuild, the circle from its own section.
        InputImage& img = *doc_.images[i];
        tImageProjection& p = img.projection;
        const _CircularCrop circle = p.circularCrop;
        const float drawFraction = p.drawFraction;
        const double yaw = p.yaw, pitch = p.pitch, roll = p.roll, fov = p.fov;
        const tTransformType type = p.projectionType;
        p.copy(*e.projection);
        p.circularCrop = circle;
        p.drawFraction = drawFraction;
        p.yaw = yaw;
        p.pitch = pitch;
        p.roll = roll;
        p.fov = fov;
        p.projectionType = type;
        // The file holds the lens's coefficients only; rendering maps every
        // pixel through its inverse, built for the photo's proportions.
        if (p.distortion) {
            const PanoImage* size = img.image ? img.image : img.workImage;
            p.distortion->updateInverse(size ? std::max(size->width, 1) : 1, size ? std::max(size->height, 1) : 1);
        }
        img.optimizeMask = e.settings[0];
        img.photometricMask = e.settings[1];
        img.lensGroup = e.settings[2];
        img.reservedSetting = e.settings[3];
    }
    if (data.oldExposure.size() != c_.entries.size())
        data.oldExposure.clear();
    if (data.oldMatchRecords.size() != c_.entries.size())
        data.oldMatchRecords.clear();
    data.overlapTiles = c_.overlapTiles;
    data.overlapValues = c_.overlapValues;
    return stitch_ && stitch_->rebuildFromProject(data);
}

void Loader::restoreLayers()
{
    if (c_.level() < 2 || v_ < kVersionLayers)
        return;
    // A bare name lies in the project file's folder, which is current.
    const std::wstring here = currentFolder();
    for (const StoredLayer& layer : c_.layers) {
        const std::wstring path = resolveStoredPath(Utf8ToWString(layer.path), here, std::wstring());
        // A layer that does not come back is named, never dropped in
        // silence: a picture not found (nor in the folder the user gave),
        // or a document without a layer list to put it in. A picture that
        // cannot be read names itself while it loads.
        if (!layers_) {
            PanoramaBase::showImageLoadError(path, loadFailed);
            continue;
        }
        const std::wstring found = ProjectFile::checkExistence(path, ProjectFile::altImagePath);
        if (found.empty())
            PanoramaBase::showImageLoadError(path, loadFileMissing);
        else
            layers_->restoreLayer(layer, found);
    }
}

void Loader::restoreHotspots()
{
    if (!doc_.hotspots)
        doc_.hotspots = new Hotspots;
    for (const StoredHotspot& s : c_.hotspots)
        if (hotSpotv3* h = restoreHotspot(s))
            doc_.hotspots->addHotspot(h);
}

int Loader::run(int* levelOut, wchar_t* missingOut, const wchar_t* altFolder)
{
    const int result = runSteps(levelOut, missingOut, altFolder);
    if (replayMessage_.empty() || (result != kProjectReadOk && !replayHalted_))
        return result;
    if (missingOut) {
        std::wcsncpy(missingOut, replayMessage_.c_str(), kMissingPathChars - 1);
        missingOut[kMissingPathChars - 1] = 0;
    }
    return kProjectHistoryNotReplayed;
}

int Loader::runSteps(int* levelOut, wchar_t* missingOut, const wchar_t* altFolder)
{
    bool sane = resizesAreSane(c_.resultHistory);
    for (const ProjectImageRecord& r : c_.images)
        sane = sane && resizesAreSane(r.history);
    if (!sane)
        return kProjectReadError;
    takeHeaderAndSettings();
    std::vector<std::wstring> paths;
    int result = findImages(missingOut, altFolder, paths);
    if (result != kProjectReadOk)
        return result;
    if (levelOut)
        *levelOut = c_.level();
    result = loadImages(paths);
    if (result != kProjectReadOk)
        return result;
    result = restoreImageRecords();
    if (result != kProjectReadOk)
        return result;
    if (c_.level() >= 1) {
        // The stitch lays out the crop again; until then it spans the width.
        doc_.crop[0] = 0.0;
        doc_.crop[1] = options_.config.cropWidth;
        doc_.crop[2] = 0.0;
        doc_.crop[3] = 0.0;
    }

    // What needs the stitcher is rebuilt by it; what is stored data is put
    // back either way, so that saving again loses nothing.
    bool rebuilt = true;
    if (c_.level() >= 2) {
        rebuilt = rebuildStitch();
        if (!rebuilt && stitch_ && stitch_->storedDataDamaged())
            return kProjectReadError;
        if (hostCancelled() || replayHalted_)
            return kProjectCancelled;
    }
    restoreLayers();
    if (c_.level() >= 3) {
        if (c_.crop.present && v_ >= kVersionCropFill)
            options_.fillColour = c_.crop.fillColour & 0xFFFFFFu;
        if (rebuilt && !stitch_->restoreFinished(c_.crop)) {
            if (stitch_->storedDataDamaged())
                return kProjectReadError;
            rebuilt = false;
        }
        if (hostCancelled())
            return kProjectCancelled;
        appendStoredHistory(c_.resultHistory, doc_.resultHistory);
        HistoryReplayFault fault;
        if (doc_.result)
            doc_.resultHistory.apply(doc_.result, nullptr, 1.0, doc_.hooks.replayTools(), &fault);
        replayStopped(fault, nullptr);
        doc_.SizeUpdate();
        if (hostCancelled())
            return kProjectCancelled;
        restoreHotspots();
    }
    if (hostCancelled() || !rebuilt)
        return kProjectCancelled;
    doc_.SizeUpdate();
    state_.flagB = true;
    state_.modified = false;
    return kProjectReadOk;
}

} // namespace

int ProjectFile::loadSingleRow(std::istream* stream, const pano_header& header, PanoramaProject* project,
                               int* levelOut, wchar_t* missingOut, const wchar_t* altFolder)
{
    std::unique_ptr<std::istream> owned(stream);
    if (!project || !project->document || !owned)
        return kProjectReadError;
    if (!headerIsReadable(header))
        return kProjectNotValid;
    std::vector<uint8_t> bytes;
    if (!readRemainingBytes(*owned, bytes))
        return kProjectReadError;
    owned.reset();
    try {
        ProjectContents contents;
        ProjectInStream in(bytes.data(), bytes.size());
        const int read = readProjectContents(in, header, project->options, contents);
        if (read != kProjectReadOk)
            return read;
        Loader loader(*project, contents);
        return loader.run(levelOut, missingOut, altFolder);
    } catch (const std::bad_alloc&) {
        return kProjectReadError;
    }
}

} // namespace kvl
