// kvl::PanoramaBase: the panorama document of one project window. It holds
// the project's input images, its rendered or imported panorama, hotspots,
// overlay layers, colour management, the alignment state and pointers to the
// window's workflow state, options and metadata, and offers the user
// interface a fixed set of virtual operations. This class implements loading,
// replacing and placing photos, reset, temporary copies and the proposed save
// format; the stitching operations belong to the single-row stitcher that
// derives from it. GUI thread, except the loaders of loadImages, which run on
// the worker pool. Failures are returned (false, negative results, null) and
// shown through the host's error box where the message is the document's
// own.
#pragma once

#include "core/FOVSection.h"
#include "core/PanoImage.h"
#include "project/ImgHistory.h"
#include "project/InputImage.h"
#include "project/GridAlign.h"
#include "project/PanoramaProject.h"
#include "imageio/DiskRenderDocument.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kvl {

class PhotoAllowance;
class ColorManagement;
class Hotspots;
class LayerImages;
class LayerImagesAccess;
class LayerImagesStore;
class ProjectLayerAccess;
class ProjectStitchAccess;
struct _RawLoadOptions;
struct _SimpleImage;
struct _tmapping;

namespace ZTRenderer {
class StreamImage;
}

// Kinds of document.
enum tPanoramaType : int32_t {
    panoSingleRow = 0,
    panoDocument = 1,
    panoMultiRow = 2,
};

// Edit modes of a project window (0 scroll .. 11 blending).
using tPanoEditMode = int32_t;

// Index of the first photo of the running load that failed, -1 when none.
extern std::atomic<int32_t> loadErrorAt;

// Working-size limit of photos loaded into a new project, in megapixels.
constexpr int kDefaultWorkMegapixels = 12;
// Loaders of camera RAW files run on at most this many workers: each one
// develops a whole sensor image in memory.
constexpr int kMaxRawLoadWorkers = 4;
// replaceImage's result when the edit history stopped on the new photo.
constexpr int kReplaceHistoryStopped = -2;
// Longest side of a photo's thumbnail.
constexpr int kThumbnailSide = 128;

// What the document needs of the parts of the program built on top of it,
// set on the document by whoever offers them: the single-row stitcher (which
// derives from the document) sets stitch and crop on itself when it is built,
// the overlay layer code sets layers, the application sets filters when the
// filter plug-in is loaded. Each may be absent; what needs an absent one says
// so in its result (see the users).
struct DocumentHooks {
    ProjectStitchAccess* stitch = nullptr; // saving and loading a stitched project
    ProjectLayerAccess* layers = nullptr;  // saving and loading the overlay layers
    LayerImagesAccess* layerImages = nullptr; // the layer list operations of the edit-mode snapshot
    RotatedCrop* crop = nullptr;           // replaying crop records of edit histories
    FilterBridge* filters = nullptr;       // replaying filter records of edit histories

    HistoryReplayTools replayTools() const { return {crop, filters}; }
};

class PanoramaBase : public DiskRenderDocument {
public:
    DocumentHooks hooks;
    int32_t type = panoSingleRow;
    std::wstring name;
    ProjectState* state = nullptr;
    PanoramaOptions* options = nullptr;
    PanoramaMetadata* metadata = nullptr;
    ColorManagement* colorManagement = nullptr; // owned
    MetadataOrGridAlign alignment;
    int32_t focalPanelKey = 0;
    bool focalPanelKeyChanged = false;
    ImgHistory resultHistory;
    PanoImage* result = nullptr; // owned; the rendered or imported panorama
    double crop[4] = {0, 0, 0, 0}; // left, right, top, bottom in panorama pixels
    InputImages images;
    std::mutex loadMutex;              // the loading protocol and the first error
    std::condition_variable loadCondition; // wakes loaders waiting for the first photo
    Hotspots* hotspots = nullptr;       // owned
    Hotspots* hotspotsBackup = nullptr; // owned; the hotspot panel's Cancel copy
    LayerImages* layers = nullptr;      // overlay layers; owned, deleted with the document
    LayerImagesStore* ownLayerStore = nullptr; // owned; the engine's layer store when the host set none
    int32_t width = 0;
    int32_t height = 0;
    // The arrangement rotation of the thumbnails, degrees in (-180, 180],
    // changed in quarter turns.
    double arrangementRotation = 0.0;

    // Quarter-rotation progress (shared with the edit histories).
    static int32_t& rot_all;
    static int32_t& rot_pos;
    static void rot_progress(int done, int total);

    // A document of a project record: pointers to its state, options and
    // metadata, a new colour management, empty hotspots.
    PanoramaBase(PanoramaProject* project, tPanoramaType type, const std::wstring& name);
    PanoramaBase(const PanoramaBase&) = delete;
    PanoramaBase& operator=(const PanoramaBase&) = delete;
    ~PanoramaBase() override;

    // Stitching operations (the single-row stitcher implements them).
    virtual bool startStitch() = 0;
    virtual bool restoreStarted() = 0;
    virtual bool restoreGAligned() = 0;
    virtual bool restoreGAligned(int overlap) = 0;
    virtual bool restoreExposureCorrected() = 0;
    virtual bool restoreCropped() = 0;
    virtual void projectedRenderSize(int& width, int& height, _tmapping* mapping) = 0;
    virtual bool render() = 0;
    // renderToDisk: see DiskRenderDocument.
    virtual void updateConnectedImagesFromGrid() {}
    virtual void UpdateImgLUTs() = 0;
    virtual void UpdateImgLUTs(int image) = 0;
    virtual bool importedPano() { return false; }
    virtual void SizeUpdate();
    virtual bool calcCrop(bool closedRow) = 0;
    virtual void prepareForInsert(InputImage* image, bool applyOrientation, bool applyProfile) = 0;
    // Whether prepareForInsert makes the working copy of a photo so described
    // as its pixels are read (an image that holds none), never holding it
    // whole; false where it needs the photo read whole first.
    virtual bool readsWhileReducing(const ImageLoadOptions& photo) const
    {
        (void)photo;
        return false;
    }
    // Loads photos and appends every one that can be read, in the order
    // given; a photo that cannot be read is named in the error box (unless
    // quiet), leaves the others alone and is kept in unreadableAt for the
    // import's gap notice. True when every one was added.
    virtual bool loadImages(const std::vector<std::wstring>& paths, bool applyOrientation,
                            const std::vector<_RawLoadOptions>* rawOptions, int megapixels, bool quiet);
    // Loads new photos for the selected images, keeping their alignment: the
    // number processed, -3 when cancelled, or a failed replaceImage's result.
    virtual int replaceImages(const std::vector<std::wstring>& paths);
    // Puts newImage's pixels into image index: 1, -1 when the sizes differ,
    // or kReplaceHistoryStopped when the image's edit history could not be
    // replayed on the new photo (the user is told which photo and edit).
    virtual int replaceImage(InputImage* newImage, int index, bool applyProfile, std::vector<int>& changedOverlaps);
    virtual void InitRenderToFiles(_SimpleImage* description, int32_t* width, int32_t* height, bool sixteenBit,
                                   bool invertAlpha) = 0;
    virtual void RenderToFile(int32_t k, _SimpleImage* description) = 0;
    virtual void ExitRenderToFiles() = 0;
    virtual void reset();
    virtual int RenderDiskImage(ZTRenderer::StreamImage** out, bool fillHoles) = 0;
    virtual bool CalcFOV(tPanoEditMode mode) = 0;

    // DiskRenderDocument.
    LocationInformation* location() override;
    const uint8_t* workingProfileData() const override;
    int32_t workingProfileSize() const override;

    // Prepares an image's reload copy: a temporary BMP for camera RAW files
    // (their development is slow), the source file itself otherwise.
    void saveTempFile(PanoImage* image, int orientation);
    // Saves every working copy as prefix + index + ".bmp" and records it; true
    // only when every image had a working copy and every save succeeded.
    bool backupAll(const std::wstring& prefix, bool secondRecord, bool unused = false);
    // The same for image i alone.
    bool backupImage(size_t i, const std::wstring& prefix, bool secondRecord);
    // Releases an image from a list: the use count drops, at 0 it is deleted.
    static void release(InputImage* image);
    // The working scale a first photo of width x height gives under a limit
    // of megapixels (above 0): 1 below the limit, else what brings it there.
    static double workScaleFor(double width, double height, int megapixels);
    // The format proposed for saving a result of pixelType; -1 for none.
    int proposeSaveFormatID(int32_t pixelType) const;
    // An 8-bit copy of at most kThumbnailSide pixels on its longer side with
    // the image's aspect ratio; null for an image without pixels.
    static PanoImage* makeThumbnail(PanoImage* image);
    // Makes image's thumbnail again from its working copy after an edit of
    // its pixels; the old one stays when no copy can be made.
    static void remakeThumbnail(InputImage* image);
    // The error box of a photo that could not be loaded (status 1, 2 or 3).
    static void showImageLoadError(const std::wstring& path, int status);
    // The message of showImageLoadError; empty for statuses without one.
    static std::wstring imageLoadErrorText(const std::wstring& path, int status);
    // One error box for the messages of the photos of a load that could not
    // be read, a line each (empty messages left out); nothing when all are
    // empty.
    static void showImageLoadErrors(const std::vector<std::wstring>& texts);
    // Set by an import whose screening follows the load: a photo cut short
    // is then asked about there (keep its readable part or leave it out)
    // instead of being told of by the load.
    bool truncationScreened = false;
    // The photos of the last loadImages that could not be read: each path
    // with the index in `images` it would have had.
    std::vector<std::pair<size_t, std::wstring>> unreadableAt;
    // The notice of a photo that loaded from a damaged file (damage as the
    // loader reported it, kFormatDamage*): it names the file and what is
    // wrong, in the same box as a photo that cannot be read, because the
    // invented part would otherwise be stitched in silence.
    static void showImageDamage(const std::wstring& path, int damage);
    // Its text; empty for a whole file.
    static std::wstring imageDamageText(const std::wstring& path, int damage);

    // What a load leaves per photo before it is added (one loader per slot).
    struct LoadJob {
        PanoramaBase* document = nullptr;
        const std::vector<std::wstring>* paths = nullptr;
        const std::vector<_RawLoadOptions>* rawOptions = nullptr;
        bool applyOrientation = false;
        std::vector<InputImage*> results;
        std::vector<int32_t> status;
        std::vector<int32_t> damage; // what the loader said of each file's data
        const PhotoProbe* firstProbe = nullptr; // what probing the first readable photo found
        int probedIndex = -1;                    // which photo that was
        bool profileOpen = false;        // photo 0 failed: the profile is settled after the loop
        std::vector<uint8_t> deferred;   // loaded, to be prepared once the profile is settled
        std::vector<uint8_t> unread;     // read only when prepared, straight into the working copy
        PhotoAllowance* allowance = nullptr; // the full-size photos the loaders may hold at once
        int64_t firstHeldBytes = 0;          // photo 0's share, taken before any loader starts
    };
    // The loader of one photo (a worker thread).
    static void loadOne(int index, void* job);
    // The preparation a loader left for after the loop (a worker thread).
    static void prepareDeferred(int index, void* job);
    // Prepares a photo read only now, as it is reduced: its status and the
    // damage of its file as read; false (and the failure recorded) when it
    // could not be read.
    static bool prepareUnread(LoadJob* job, int index);
    // What the loader of the photo at path, so described, holds while it loads.
    static int64_t heldWhileLoading(const PanoramaBase* doc, const std::wstring& path, const ImageLoadOptions& photo,
                                    bool unread);

protected:
    // What replacing photos needs of the single-row stitcher: refining the
    // lens of one replaced image, and blending the changed overlaps again.
    // Documents without a stitcher do neither.
    virtual void refineReplacedImage(int index) { (void)index; }
    virtual void reblendChangedOverlaps(const std::vector<int>& overlaps) { (void)overlaps; }

    // Takes the GPS values of a photo's EXIF tags into the location.
    void takeGpsFromExif(const InputImage* image);
    // Deletes the temporary copies of every working copy.
    void deleteWorkingCopies();
};

} // namespace kvl
