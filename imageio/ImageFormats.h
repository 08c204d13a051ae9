// The image-format registry: loads the two format modules from the program's
// "io" folder, numbers their entry functions as format ids, finds the
// well-known formats by name and answers questions about each entry by
// issuing its command anew (nothing is cached). One registry per process,
// held in `Formats`; it is filled on the GUI thread and only read afterwards,
// so lookups take no lock; `loadMutex` serialises loads through entries that
// are not thread-safe. Failures are returned (false, empty text, an error
// result from setup); the registry never shows a message itself.
#pragma once

#include "imageio/DiskRenderDocument.h"
#include "imageio/FormatRecord.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

namespace kvl {
class tbaseImageData;
class ExifInfo;
class ColorProfile;
class PanoImage;
class ImgMetadata;
class DiskRenderDocument;
struct ImageLoadOptions;
struct _RawLoadOptions;
} // namespace kvl

// One registered entry, owned by the registry.
struct viewerIOStruct {
    int32_t loaderIndex = 0;   // position among the open-dialog entries (2, 3, ...), loaders only
    int32_t saverIndex = -1;   // position among the save entries (1, 2, ...), -1: cannot save
    kvl::FormatEntryProc entry = nullptr;
    std::string filterText;    // UTF-8, as answered to command 8
};

// What the registry needs of the process-wide open and save dialogs: their
// filter lists. A "|"-separated text alternates names and patterns; the
// dialog keeps the non-empty names (";" shown as a blank) and answers its list
// as names each paired with an empty pattern. The dialogs of the user
// interface implement it; FormatFilterList is the headless stand-in.
class IFormatFilterList {
public:
    virtual ~IFormatFilterList() = default;
    virtual void SetFilter(const std::wstring& text) = 0;
    virtual std::wstring GetFilter() const = 0;
};

class FormatFilterList : public IFormatFilterList {
public:
    std::vector<std::wstring> filterList;
    void SetFilter(const std::wstring& text) override;
    std::wstring GetFilter() const override;
};

// Outcome of the registry's setup. A non-zero exitCode means the program
// cannot work: message names the missing modules and formats, and the caller
// shows it and ends the process with that code.
struct FormatSetupResult {
    int exitCode = 0;
    std::wstring message;
    bool ok() const { return exitCode == 0; }
};

class ImageFormats {
public:
    std::map<int, viewerIOStruct*> entries;
    IFormatFilterList* openDialog = nullptr;
    IFormatFilterList* saveDialog = nullptr;
    int32_t nextSaverIndex = 1;
    int32_t nextLoaderIndex = 2;
    int32_t tiffId = -1;
    int32_t jpegId = -1;
    int32_t psdId = -1;
    int32_t psbId = -1;
    int32_t bigTiffId = -1;
    int32_t pngId = -1;
    int32_t rawId = -1;
    int32_t floatFormatId = -1;
    int32_t spareIdB = -1;
    std::mutex loadMutex;
    int32_t saveWidth = 0;
    int32_t saveHeight = 0;
    int32_t saveBytesPerPixel = 0;
    int32_t formatCount = 0;

    static std::string programName;

    // File names of the two modules inside the module folder.
    static const wchar_t* const kBasicModule;
    static const wchar_t* const kSensorModule;

    ImageFormats(IFormatFilterList* openList, IFormatFilterList* saveList);
    ImageFormats(const ImageFormats&) = delete;
    ImageFormats& operator=(const ImageFormats&) = delete;
    ~ImageFormats();

    // Loads basicfmt.ifm and sensorfmt.ifm from moduleFolder (ending in a
    // separator; the program passes ExeDir + "io/"), fills both filter lists
    // and finds the well-known formats.
    FormatSetupResult setup(const std::wstring& moduleFolder);

    // Loads one module and registers its entries from firstId on; returns how many.
    int32_t AddFormat(int32_t firstId, const wchar_t* path);

    std::string getFileFormatName(int32_t id);
    std::string getFilter(int32_t id);
    bool isLoader(int32_t id);
    bool threadSafeLoader(int32_t id, int32_t projectVersion);
    bool isRaw(int32_t id);
    // Whether the reader of entry id hands out every line of a picture once,
    // top to bottom, so that a photo can be reduced as it is read.
    bool readsLinesInOrder(int32_t id) const;
    // Bytes the reader of entry id keeps, besides the lines it hands out,
    // while it reads the pixels of the file at path (ReaderHoldings.cpp);
    // 0 where it keeps a few lines only.
    int64_t readerHoldings(const wchar_t* path, int32_t id) const;
    bool ShowOptions(int32_t id, QWidget* parent);

    // The save dialog's list for an image of the given size class, and the
    // mapping between list positions and format ids.
    void SetupSaveFilter(bool over1999MiB, bool over3999MiB, bool sideOver30000, bool sideOver65500);
    int32_t saveIndex(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t id);
    int32_t saveIndexToID(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t position);
    // Whether saver id may hold an image of that size (the same size rules
    // as the save dialog's list).
    bool holdsSize(int32_t id, int32_t width, int32_t height, int32_t bytesPerPixel) const;

    // Loading and saving through the entries (ImageFormatsLoadSave.cpp).
    using LineGetter = uint8_t* (*)(void* ctx, int32_t y);
    using LineUnlocker = void (*)(void* ctx, int32_t y);
    // Loads path into image (or only probes it with infoOnly): the loader
    // whose pattern matches the extension first, then every other loader in
    // id order. options receives what the load reports.
    bool loadImage(const wchar_t* path, LineGetter getLine, LineUnlocker unlockLine, kvl::tbaseImageData* image,
                   kvl::ImageLoadOptions& options, kvl::ExifInfo* exif, kvl::_RawLoadOptions* rawOptions,
                   bool infoOnly, int32_t projectVersion, kvl::ColorProfile* profile, bool overlayImage);
    // One loader; true unless it answers 0 or 3000.
    bool tryLoad(kvl::_FormatRecord& block, const wchar_t* path, LineGetter getLine, LineUnlocker unlockLine,
                 kvl::tbaseImageData* image, kvl::ColorProfile* profile, int32_t id, kvl::_RawLoadOptions* rawOptions,
                 kvl::ExifInfo* exif, int32_t projectVersion, bool infoOnly, bool overlayImage);
    // Saves an in-memory image through saver id with EXIF, resolution, XMP
    // and ICC profile; shows the save error and answers false on failure.
    bool save(kvl::PanoImage* image, kvl::ImgMetadata* metadata, const wchar_t* path, int32_t id, const char* xmp,
              uint8_t* iccData, int32_t iccLength);
    bool saveAsJPEG(kvl::PanoImage* image, const wchar_t* path, void* transform);
    // Has the document render its panorama straight into the file; false
    // when nothing was saved (no path, render failure, module failure).
    bool saveDiskRenderImgAndFlash(kvl::DiskRenderDocument* document, kvl::ImgMetadata* metadata,
                                   const wchar_t* path, int32_t id, kvl::RenderedImageCallback callback, bool quiet);
    // The XMP packet of a file, or "empty".
    std::string readXMPData(const wchar_t* path);
    bool tryXMPRead(const wchar_t* path, int32_t id, char* buffer);
    // Progress callback of loads (any thread).
    static void setProgress(int32_t done, int32_t total);
    // The first loader whose filter pattern matches the extension, -1 when none.
    int32_t loaderForExtension(const std::string& ext);

    // The entry function of an id handed out by the registry, null otherwise.
    kvl::FormatEntryProc entryOf(int32_t id) const;
    // Why each module that contributed nothing failed (module path and reason).
    const std::vector<std::wstring>& moduleErrors() const { return moduleErrors_; }

    // The default block every caller starts from: all zero, then the fields
    // with a default (constants, allocators, folders, RAW settings, EXIF adder,
    // program name, 8-bit lines).
    static void defaultBlock(kvl::_FormatRecord& block);
    // The registration block: the default block with 72 dpi and the GUI
    // progress, image, layer and colour-line callbacks, as saves also use.
    static void saveCallbacks(kvl::_FormatRecord& block);

    // Callbacks handed to the modules.
    static int32_t NewImageProc();
    static void NewLayerProc(kvl::_FormatLayerRecord* layer);
    static void NextLayerProc(kvl::_FormatLayerRecord* layer);
    static int32_t AddExifTagProc(void* store, int32_t tag, const char* name, const char* value, uint32_t* numbers);
    static int32_t GetExifTagProc(void* store, int32_t tag, char* buffer, int32_t bufferSize, uint32_t* numbers);
    static int32_t NumExifTagsProc(void* store);
    static void CmsBGRALineProc(void* transform, uint8_t* line, int32_t pixels);
    // Progress of saves and registration: the host's progress display.
    static void GuiProgressProc(int32_t done, int32_t total);

private:
    // A text answer of an entry (name, filter list); empty for an unknown id.
    std::string askText(int32_t id, int32_t command);
    // Which entries may save an image of the given size class.
    bool saveAllowed(int32_t id, bool over1999MiB, bool over3999MiB, bool sideOver30000, bool sideOver65500) const;
    static void sizeClass(int32_t width, int32_t height, int32_t bytesPerPixel, bool flags[4]);
    void extendOpenFilter(const std::string& filterText);
    int32_t findByName(const char* name);

    std::vector<std::wstring> moduleErrors_;
};

// The theme callback of the block; does nothing.
void ThemeMgr(void*);

// The process-wide registry, set by the main window's first show.
extern ImageFormats* Formats;
