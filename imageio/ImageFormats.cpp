/*
 * Fills the format registry from two plug-in modules and answers questions about their entries.
 * Setup loads the modules through AddFormat, which gives consecutive ids, then builds the save
 * list and looks the well-known formats up by name; only a complete set is published in Formats.
 * Later queries look the id up in entries, prepare a fresh default block, call the entry with a
 * command and read either the answer slot or a block field. The save-list functions share one size
 * rule and one walk in id order, so that list positions and ids convert both ways. The static
 * callbacks at the end are what modules call back into for EXIF tags, colour conversion, layers
 * and progress.
 */
#include "imageio/ImageFormats.h"

#include "core/Config.h"
#include "core/HostInterface.h"
#include "imageio/ExifInfo.h"
#include "core/PathUtils.h"

#include <QCoreApplication>
#include <QLibrary>

#include <lcms2.h>

#include <cstring>

ImageFormats* Formats = nullptr;
std::string ImageFormats::programName;
const wchar_t* const ImageFormats::kBasicModule = L"basicfmt.ifm";
const wchar_t* const ImageFormats::kSensorModule = L"sensorfmt.ifm";

namespace {

// A module is ours, but a broken build could export a runaway list of names;
// far more entries than any module offers.
constexpr int kMaxEntriesPerModule = 256;
// Names are compared on at most this many bytes.
constexpr size_t kNameCompareLength = 50;

// The well-known formats in lookup order; all but the last are required.
struct WellKnown {
    // Must equal the module's own format name; the same text is quoted in the message about
    // missing formats.
    const char* name;
    // Names the registry member that receives the id; setup writes through it, and it becomes -1
    // when no entry has the name.
    int32_t ImageFormats::*id;
    bool required;
};
const WellKnown kWellKnown[] = {
    {"Tagged Image File Format (TIFF)", &ImageFormats::tiffId, true},
    {"BigTIFF", &ImageFormats::bigTiffId, true},
    {"Portable Network Graphics (PNG)", &ImageFormats::pngId, true},
    {"Adobe Photoshop", &ImageFormats::psdId, true},
    {"JPEG Image", &ImageFormats::jpegId, true},
    {"RAW Camera File", &ImageFormats::rawId, true},
    {"Photoshop Large Document", &ImageFormats::psbId, false},
};

// Modules get the host's allocator through these bridges because memory changes hands: tryLoad
// frees with pfree the ICC block that a module allocated. Another allocator on either side would
// break that pairing.
void* allocBridge(int32_t size) { return kvl::panoInterface.palloc(size); }
void* reallocBridge(uint8_t* old, int32_t size) { return kvl::panoInterface.prealloc(old, size); }
void freeBridge(uint8_t* block) { kvl::panoInterface.pfree(block); }

// The slot carries a char pointer as an integer. The text is copied at once, so the result does
// not depend on how long the module keeps its buffer; a zero slot gives an empty string.
std::string answerText(uint64_t slot)
{
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(slot));
    return text ? std::string(text) : std::string();
}

std::wstring tr(const char* text) { return kvl::fromQString(QCoreApplication::translate("ImageFormats", text)); }

// Keeps empty parts, which preserves the alternation of names and patterns: "A||B|" gives "A", "",
// "B", "". Empty text gives one empty part.
std::vector<std::wstring> splitBars(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find(L'|', start);
        parts.push_back(text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    return parts;
}

} // namespace

void ThemeMgr(void*) {}

// Replaces the whole list. Even parts are names and odd parts are patterns, which are dropped:
// "A|*.a|B|*.b" leaves A and B. An empty text therefore clears the list.
void FormatFilterList::SetFilter(const std::wstring& text)
{
    filterList.clear();
    std::vector<std::wstring> parts = splitBars(text);
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::wstring name = parts[i];
        if (name.empty())
            continue;
        for (wchar_t& c : name)
            if (c == L';')
                c = L' ';
        filterList.push_back(name);
    }
}

// Writes each name with an empty pattern, so A and B become "A||B|". SetFilter reads that back as
// the same two names, which lets callers append to the text and set it again.
std::wstring FormatFilterList::GetFilter() const
{
    std::wstring text;
    for (size_t i = 0; i < filterList.size(); ++i) {
        text += filterList[i] + L"|";
        if (i + 1 < filterList.size())
            text += L"|";
    }
    return text;
}

ImageFormats::ImageFormats(IFormatFilterList* openList, IFormatFilterList* saveList)
    : openDialog(openList), saveDialog(saveList)
{
}

// The registry owns its entry records. The global pointer is cleared only when it points here, so
// destroying a registry that was never published leaves the current one in place.
ImageFormats::~ImageFormats()
{
    for (auto& entry : entries)
        delete entry.second;
    entries.clear();
    if (Formats == this)
        Formats = nullptr;
}

// Zeroing comes first, since a query on a silent entry must read 0 from fields such as canLoad.
// The block borrows the character data of AppDataDir and programName, so neither string may change
// while a block is in use.
void ImageFormats::defaultBlock(kvl::_FormatRecord& b)
{
    std::memset(&b, 0, sizeof b);
    b.headerConstant = 3;
    b.infoOnly = 1;
    b.themeProc = ThemeMgr;
    b.appDataDir = AppDataDir.c_str();
    b.allocProc = allocBridge;
    b.reallocProc = reallocBridge;
    b.freeProc = freeBridge;
    const kvl::_CONFIG& cfg = kvl::globalConfig;
    b.rawBrightness = double(cfg.rawBrightness);
    b.rawCameraWB = cfg.rawCameraWB;
    b.rawAutoWB = cfg.rawAutoWB;
    b.rawColorSpace = cfg.rawColorProfile;
    b.rawOption6 = 1;
    b.headerConstant2 = 1;
    b.addExifTagProc = AddExifTagProc;
    b.programNameText = programName.c_str();
    b.linePixelType = 4;
}

// Expects a block already prepared by defaultBlock, which would wipe these fields if it ran
// afterwards.
void ImageFormats::saveCallbacks(kvl::_FormatRecord& b)
{
    b.xResolution = b.yResolution = kvl::kFormatDpi72;
    b.progressProc = GuiProgressProc;
    b.newImageProc = NewImageProc;
    b.newLayerProc = NewLayerProc;
    b.nextLayerProc = NextLayerProc;
    b.cmsLineProc = CmsBGRALineProc;
}

FormatSetupResult ImageFormats::setup(const std::wstring& moduleFolder)
{
    nextSaverIndex = 1;
    nextLoaderIndex = 2;
    // Set before any module is loaded, because the registration block points into this string.
    programName = "Zentrel 3";
    // This entry takes position 1 of the open list, which is why loader positions start at 2. It
    // also gives extendOpenFilter the non-empty list it needs.
    if (openDialog)
        openDialog->SetFilter(tr("Alle Dateien (*.*)|*.*"));
    if (saveDialog)
        saveDialog->SetFilter(L"");

    // The second module continues where the first stopped: with 5 entries in the first, the second
    // starts at id 5. If the first fails, k is 0 and the second starts at 0, so ids stay without
    // gaps.
    int32_t k = AddFormat(0, (moduleFolder + kBasicModule).c_str());
    int32_t m = AddFormat(k, (moduleFolder + kSensorModule).c_str());
    // Needed before the name lookup below, which scans the ids under formatCount.
    formatCount = k + m;
    saveWidth = saveHeight = saveBytesPerPixel = 0;

    // With all four flags false, only saverIndex decides, so this can run before the well-known
    // ids are set.
    SetupSaveFilter(false, false, false, false);

    std::wstring missing;
    for (const WellKnown& known : kWellKnown) {
        this->*known.id = findByName(known.name);
        if (this->*known.id < 0 && known.required)
            missing += L"\n  \"" + kvl::Utf8ToWString(known.name) + L"\"";
    }
    // No registered id is negative, so these two match nothing in the size rules.
    floatFormatId = spareIdB = -1;

    FormatSetupResult result;
    if (!missing.empty()) {
        // The program cannot open a single photo without these formats: say
        // which are missing and why the modules did not load, and let the
        // caller end the process with a failure code.
        result.exitCode = 1;
        result.message = tr("Die folgenden Bildformate werden von keinem Bildformat-Modul angeboten:") + missing;
        for (const std::wstring& error : moduleErrors_)
            result.message += L"\n" + error;
        return result;
    }
    // Published last: after a failed setup, Formats does not point to this registry.
    Formats = this;
    return result;
}

int32_t ImageFormats::AddFormat(int32_t firstId, const wchar_t* path)
{
    std::wstring modulePath = path ? path : L"";
    QLibrary* library = new QLibrary(kvl::toQString(modulePath));
    if (!library->load()) {
        // The error text is read from the library object, so this comes before the delete.
        moduleErrors_.push_back(kvl::fromQString(
            QCoreApplication::translate("ImageFormats", "Das Bildformat-Modul \"%1\" konnte nicht geladen werden: %2")
                .arg(kvl::toQString(modulePath), library->errorString())));
        delete library;
        return 0;
    }
    kvl::_FormatRecord block;
    defaultBlock(block);
    saveCallbacks(block);

    int32_t count = 0;
    // Entry points are named IOEntry, IOEntry2, IOEntry3 and so on. The first gap ends the search:
    // a module exporting IOEntry, IOEntry2 and IOEntry4 registers two entries.
    for (int n = 1; n <= kMaxEntriesPerModule; ++n) {
        QByteArray name = n == 1 ? QByteArray("IOEntry") : "IOEntry" + QByteArray::number(n);
        auto proc = reinterpret_cast<kvl::FormatEntryProc>(library->resolve(name.constData()));
        if (!proc) {
            if (n == 1)
                moduleErrors_.push_back(kvl::fromQString(
                    QCoreApplication::translate("ImageFormats",
                                                "Das Bildformat-Modul \"%1\" hat keinen Einstiegspunkt \"IOEntry\".")
                        .arg(kvl::toQString(modulePath))));
            break;
        }
        int32_t id = firstId + count;
        viewerIOStruct* entry = new viewerIOStruct;
        entry->entry = proc;
        entries[id] = entry;

        // Cleared before each command, so that an entry which leaves the slot alone yields an
        // empty text and not the previous answer.
        kvl::FormatResultSlot slot = 0;
        proc(kvl::fcInitialise, &block, &slot);
        slot = 0;
        proc(kvl::fcFilterText, nullptr, &slot);
        entry->filterText = answerText(slot);
        // The block is shared by the module's entries: an entry that does
        // not answer must not inherit the previous entry's capabilities.
        block.canLoad = block.canSave = block.threadSafeLoad = 0;
        slot = 0;
        proc(kvl::fcCapabilities, &block, &slot);
        if (block.canLoad) {
            extendOpenFilter(entry->filterText);
            entry->loaderIndex = nextLoaderIndex++;
        }
        // Savers are numbered across both modules, because the counter is a member that only setup
        // resets.
        entry->saverIndex = block.canSave ? nextSaverIndex++ : -1;
        ++count;
    }
    // The library object is dropped without unloading: the entry functions
    // stay valid until the process ends.
    delete library;
    return count;
}

// Requires a list that already holds a name. "Alle Dateien (*.*)|" plus "|" plus "X|*.x" splits
// into name, empty pattern, name, pattern; with an empty list the leading bar would shift the
// pairs and "*.x" would be taken for a name.
void ImageFormats::extendOpenFilter(const std::string& filterText)
{
    if (!openDialog)
        return;
    std::wstring text = openDialog->GetFilter();
    text += L"|" + kvl::Utf8ToWString(filterText);
    openDialog->SetFilter(text);
}

// Asks each entry for its name in id order and returns the first match. The comparison includes
// the terminating zero of shorter names, so "BigTIFF" does not match a name that merely begins
// with it.
int32_t ImageFormats::findByName(const char* name)
{
    for (int32_t id = 0; id < formatCount; ++id) {
        std::string candidate = getFileFormatName(id);
        if (std::strncmp(candidate.c_str(), name, kNameCompareLength) == 0)
            return id;
    }
    return -1;
}

kvl::FormatEntryProc ImageFormats::entryOf(int32_t id) const
{
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : it->second->entry;
}

// An unknown id and an entry that leaves the slot at zero both give an empty string.
std::string ImageFormats::askText(int32_t id, int32_t command)
{
    kvl::FormatEntryProc entry = entryOf(id);
    if (!entry)
        return std::string();
    kvl::_FormatRecord block;
    defaultBlock(block);
    kvl::FormatResultSlot slot = 0;
    entry(command, &block, &slot);
    return answerText(slot);
}

std::string ImageFormats::getFileFormatName(int32_t id) { return askText(id, kvl::fcFormatName); }

std::string ImageFormats::getFilter(int32_t id) { return askText(id, kvl::fcFilterText); }

// The answer comes back in the block, not in the slot; canLoad starts at zero, so an entry that
// ignores the command counts as no loader.
bool ImageFormats::isLoader(int32_t id)
{
    kvl::FormatEntryProc entry = id == -1 ? nullptr : entryOf(id);
    if (!entry)
        return false;
    kvl::_FormatRecord block;
    defaultBlock(block);
    kvl::FormatResultSlot slot = 0;
    entry(kvl::fcCapabilities, &block, &slot);
    return block.canLoad != 0;
}

// The project version is handed over before the question, so an entry can make its answer depend
// on it. tryLoad passes the version of the load itself and takes loadMutex when this is false.
bool ImageFormats::threadSafeLoader(int32_t id, int32_t projectVersion)
{
    kvl::FormatEntryProc entry = id == -1 ? nullptr : entryOf(id);
    if (!entry)
        return false;
    kvl::_FormatRecord block;
    defaultBlock(block);
    block.projectVersion = projectVersion;
    kvl::FormatResultSlot slot = 0;
    entry(kvl::fcCapabilities, &block, &slot);
    return block.threadSafeLoad != 0;
}

// Here the slot itself is the answer and the entry receives no block, so it must not expect one
// for this command.
bool ImageFormats::isRaw(int32_t id)
{
    kvl::FormatEntryProc entry = id < 0 ? nullptr : entryOf(id);
    if (!entry)
        return false;
    kvl::FormatResultSlot slot = 0;
    entry(kvl::fcIsRaw, nullptr, &slot);
    return slot != 0;
}

bool ImageFormats::ShowOptions(int32_t id, QWidget* parent)
{
    kvl::FormatEntryProc entry = id < 0 ? nullptr : entryOf(id);
    if (!entry)
        return false;
    kvl::_FormatRecord block;
    defaultBlock(block);
    block.parentWidget = parent;
    kvl::FormatResultSlot slot = 0;
    entry(kvl::fcOptionsDialog, &block, &slot);
    return slot != 0;
}

// Four-channel pixels count without their fourth channel: 4 bytes as 3, 8 as 6. The limits are
// 1999 and 3999 MiB. A 40000 x 20000 image at 4 bytes gives 2.4e9, which sets flags 0 and 2 only.
// Doubles are used because such products exceed 32 bits.
void ImageFormats::sizeClass(int32_t w, int32_t h, int32_t b, bool flags[4])
{
    double factor = b == 8 ? 6.0 : b == 4 ? 3.0 : double(b);
    double rgbSize = double(w) * double(h) * factor;
    flags[0] = rgbSize > 2096103424.0;
    flags[1] = rgbSize > 4193255424.0;
    flags[2] = w > 30000 || h > 30000;
    flags[3] = w > 65500 || h > 65500;
}

// Each set flag narrows the choice to the formats listed for it. Formats in none of the lists, PNG
// and Photoshop among them, pass only when no flag is set. TIFF drops out above 3999 MiB, JPEG
// only when a side exceeds 65500.
bool ImageFormats::saveAllowed(int32_t id, bool over1999MiB, bool over3999MiB, bool sideOver30000,
                               bool sideOver65500) const
{
    auto it = entries.find(id);
    if (it == entries.end() || it->second->saverIndex < 0)
        return false;
    auto oneOf = [id](std::initializer_list<int32_t> ids) {
        for (int32_t allowed : ids)
            if (allowed == id)
                return true;
        return false;
    };
    if (over3999MiB && !oneOf({bigTiffId, psbId, jpegId, floatFormatId, spareIdB}))
        return false;
    if (over1999MiB && !oneOf({tiffId, bigTiffId, psbId, jpegId, floatFormatId, spareIdB}))
        return false;
    if (sideOver65500 && !oneOf({tiffId, bigTiffId, psbId, floatFormatId, spareIdB}))
        return false;
    if (sideOver30000 && !oneOf({tiffId, bigTiffId, psbId, jpegId, floatFormatId, spareIdB}))
        return false;
    return true;
}

void ImageFormats::SetupSaveFilter(bool over1999MiB, bool over3999MiB, bool sideOver30000, bool sideOver65500)
{
    if (!saveDialog)
        return;
    saveDialog->SetFilter(L"");
    // The map iterates by ascending id, the same order as in saveIndex and saveIndexToID. List
    // positions match theirs as long as each filter text contributes exactly one name.
    for (auto& entry : entries) {
        if (!saveAllowed(entry.first, over1999MiB, over3999MiB, sideOver30000, sideOver65500))
            continue;
        // The separating bar is added only after an existing name, since a leading one would swap
        // names and patterns.
        std::wstring current = saveDialog->GetFilter();
        std::wstring filter = kvl::Utf8ToWString(entry.second->filterText);
        saveDialog->SetFilter(current.empty() ? filter : current + L"|" + filter);
    }
}

bool ImageFormats::holdsSize(int32_t id, int32_t w, int32_t h, int32_t b) const
{
    bool f[4];
    sizeClass(w, h, b, f);
    return saveAllowed(id, f[0], f[1], f[2], f[3]);
}

// Counts the permitted savers up to and including id, giving a position from 1. With ids 0, 2 and
// 5 permitted, id 5 is at position 3. A refused id gets the position of the last permitted one
// before it, or 0 when there is none.
int32_t ImageFormats::saveIndex(int32_t w, int32_t h, int32_t b, int32_t id)
{
    if (id < 0)
        return 0;
    bool f[4];
    sizeClass(w, h, b, f);
    int32_t position = 0;
    for (auto& entry : entries)
        if (entry.first <= id && saveAllowed(entry.first, f[0], f[1], f[2], f[3]))
            ++position;
    return position;
}

// Inverse of saveIndex for the same dimensions: with ids 0, 2 and 5 permitted, position 3 gives 5.
// The counter advances only on permitted entries, because the size test stands before the
// increment. A position outside the list, 0 included, gives id 1.
int32_t ImageFormats::saveIndexToID(int32_t w, int32_t h, int32_t b, int32_t position)
{
    bool f[4];
    sizeClass(w, h, b, f);
    int32_t n = 0;
    for (auto& entry : entries)
        if (saveAllowed(entry.first, f[0], f[1], f[2], f[3]) && ++n == position)
            return entry.first;
    return 1;
}

int32_t ImageFormats::NewImageProc() { return 1; }

void ImageFormats::NewLayerProc(kvl::_FormatLayerRecord* layer)
{
    if (!layer)
        return;
    layer->lineCursor = 0;
    layer->lineProc = nullptr;
}

void ImageFormats::NextLayerProc(kvl::_FormatLayerRecord* layer) { NewLayerProc(layer); }

// Null texts become empty strings and null numbers become six zeros, so the store receives no null
// pointer. Answers 1 once the tag was passed on, 0 without a store.
int32_t ImageFormats::AddExifTagProc(void* store, int32_t tag, const char* name, const char* value, uint32_t* numbers)
{
    if (!store)
        return 0;
    static const uint32_t zeros[6] = {0, 0, 0, 0, 0, 0};
    static_cast<kvl::ExifInfo*>(store)->addExifTag(tag, name ? name : "", value ? value : "", numbers ? numbers : zeros);
    return 1;
}

// Copies a tag's text with its terminating zero, or answers 0 without touching the buffer. Text
// that does not fit is refused, not cut: 9 characters need a buffer of 10. The check for a
// positive size must come first, as a negative one would turn huge in the size_t comparisons.
int32_t ImageFormats::GetExifTagProc(void* store, int32_t tag, char* buffer, int32_t bufferSize, uint32_t* numbers)
{
    if (!store || !buffer || bufferSize <= 0)
        return 0;
    if (tag == kvl::exifTagSoftware) {
        // Saved files name this program, whatever the photo's camera wrote.
        size_t length = std::strlen(kvl::kSoftwareNameLong);
        if (length >= size_t(bufferSize))
            return 0;
        std::memcpy(buffer, kvl::kSoftwareNameLong, length + 1);
        return 1;
    }
    const kvl::_exif_tag_info* found = static_cast<kvl::ExifInfo*>(store)->findTag(tag);
    if (!found || found->value.size() >= size_t(bufferSize))
        return 0;
    std::memcpy(buffer, found->value.c_str(), found->value.size() + 1);
    // The numbers are optional; a caller that wants them must provide room for the tag's whole
    // array. The software tag above leaves them unset.
    if (numbers)
        std::memcpy(numbers, found->numbers, sizeof found->numbers);
    return 1;
}

int32_t ImageFormats::NumExifTagsProc(void* store)
{
    return store ? static_cast<kvl::ExifInfo*>(store)->tagCount() : 0;
}

// Converts in place, so the transform must use the same pixel size for input and output. The
// positive count matters because the cast to unsigned would turn a negative one into a huge
// length.
void ImageFormats::CmsBGRALineProc(void* transform, uint8_t* line, int32_t pixels)
{
    if (transform && line && pixels > 0)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), line, line, cmsUInt32Number(pixels));
}

void ImageFormats::GuiProgressProc(int32_t done, int32_t total)
{
    // The host's progress function is optional; without it the module's reports are dropped.
    if (kvl::panoInterface.setProgress)
        kvl::panoInterface.setProgress(done, total);
}
