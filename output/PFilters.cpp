/*
 * Runs the entries of a filter plug-in over an in-memory image and keeps their parameters in step
 * with its edit history. After load has resolved the entries, applyFilter walks the image in
 * strips: effects read through filterimg_get_line and write into a strip buffer through
 * filter_get_line, and writeBack copies a finished strip into the image once no later strip needs
 * the old rows. The record and the strip globals describe the current strip, so two runs must not
 * overlap. The host's slot functions reach the same object through FX.
 */
#include "output/PFilters.h"

#include "widgets/DpiScale.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/Pixel.h"
#include "imageio/ColorManagement.h"
#include "project/PanoramaBase.h"

#include <QImage>
#include <QLibrary>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <new>

PFilters* FX = nullptr;
kvl::tbaseImageData* effectimg_line_img = nullptr;

namespace {

using kvl::_EffectRecord;

// The strip being filtered and the image the effects read.
uint8_t* filter_line_buf = nullptr;
// This and the next three values describe the strip in filter_line_buf; applyFilter sets them
// before it calls the entry.
int filter_y_offset = 0;
int filter_line_width = 0;
int filter_bytesperpixel = 4;
int filter_line_rows = 0; // rows of the current strip
kvl::tbaseImageData* filterimg_line_img = nullptr;

// Strip buffers in use at once: a strip is written back only when no strip
// still to come can read its rows as source (kvl::kMaxFilterReach rows up).
constexpr int kStripBuffers = (kvl::kMaxFilterReach + 2 * kFilterStripRows - 1) / kFilterStripRows;
// With a reach of 40 rows, for example, the division gives (40 + 31) / 16 = 4 buffers. When the
// strip at row 64 starts, the one from row 0 is written back; its last row, 15, lies 4 * 16 - 15 =
// 49 rows above, more than the reach of 40. With fewer buffers a filter could read rows that are
// already filtered.
static_assert(kStripBuffers * kFilterStripRows - (kFilterStripRows - 1) > kvl::kMaxFilterReach,
              "the oldest pending strip lies beyond every source row a strip reads");

const void* rowOf(const kvl::tbaseImageData* image, int y)
{
    if (!image || !image->rows || y < 0 || y >= image->height)
        return nullptr;
    return image->line(y);
}

// The record's callbacks. The application has no use for the effects'
// progress, abort, colour, gradient and theme requests while it applies a
// filter in strips: it reports per strip itself.
void ProgressCb(int, int) {}
int AbortCb() { return 0; }
int ColorCb(int) { return 0; }
void GradientCb(unsigned int*) {}
void pThemeMgr(void*) {}

void applyDisplayCMSCb(void* project, void* image, int x1, int y1, int x2, int y2, bool parallel)
{
    // Without a project, as in the history replay, the picture keeps its own colours.
    auto* pano = static_cast<kvl::PanoramaBase*>(project);
    if (!pano || !pano->colorManagement || !image)
        return;
    kvl::ColorManagement::applyDisplayTransform(pano->colorManagement->displayTransform, static_cast<QImage*>(image),
                                                x1, y1, x2, y2, parallel);
}

void applyDisplayCMSLineCb(void* project, unsigned char* line, int pixels)
{
    auto* pano = static_cast<kvl::PanoramaBase*>(project);
    if (!pano || !pano->colorManagement || !line || pixels <= 0)
        return;
    kvl::ColorManagement* cm = pano->colorManagement;
    if (!kvl::ColorManagement::cmsEnabled || !kvl::ColorManagement::displayTransformEnabled || !cm->displayTransform)
        return;
    // Converts in place; Little CMS takes the count in pixels, not bytes.
    cmsDoTransform(cm->displayTransform, line, line, cmsUInt32Number(pixels));
}

double GetDpiScaleFx() { return 1.2; }
// The filter dialogs are scaled as the program's own dialogs: the whole
// widget tree by the interface factor.
void ApplyDpiScaleFx(void* widget, bool withPosition)
{
    if (auto* w = static_cast<QWidget*>(widget)) dpiScale(w, withPosition);
}

// Flips the alpha of every pixel of rows [first, last): the image stores
// inverted alpha, the plug-in sees normal alpha.
void invertAlpha(kvl::tbaseImageData* image, int first, int last)
{
    // XOR with all ones is its own inverse: a stored 0x00 becomes 0xFF here and 0x00 again in
    // writeBack. Each row must therefore be turned back exactly once.
    const int w = image->width;
    for (int y = first; y < last; ++y) {
        if (image->bytesPerPixel == 8) {
            uint16_t* p = image->line<uint16_t>(y);
            for (int x = 0; x < w; ++x)
                p[4 * x + 3] ^= 0xFFFF;
        } else {
            uint8_t* p = image->line(y);
            for (int x = 0; x < w; ++x)
                p[4 * x + 3] ^= 0xFF;
        }
    }
}

// Writes back the strip that starts at row first: colour from the buffer,
// the image's own alpha, turned back to the stored convention.
void writeBack(kvl::tbaseImageData* image, const uint8_t* buffer, int first)
{
    // The buffer's alpha is dropped, so an effect's writes to it do not reach the image. The image
    // row still holds the alpha flipped by invertAlpha, and the XOR turns it back: buffer pixel
    // 0x80112233 over image pixel 0xFF445566 gives 0x00112233.
    const int w = image->width;
    const int last = std::min(first + kFilterStripRows, int(image->height));
    const size_t rowBytes = size_t(w) * size_t(image->bytesPerPixel);
    for (int y = first; y < last; ++y) {
        const uint8_t* src = buffer + size_t(y - first) * rowBytes;
        if (image->bytesPerPixel == 8) {
            uint64_t* d = image->line<uint64_t>(y);
            constexpr uint64_t kAlphaBits = 0xFFFF000000000000ull;
            for (int x = 0; x < w; ++x) {
                uint64_t s;
                std::memcpy(&s, src + 8 * size_t(x), 8);
                d[x] = (s & ~kAlphaBits) | ((d[x] ^ kAlphaBits) & kAlphaBits);
            }
        } else {
            uint32_t* d = image->line<uint32_t>(y);
            constexpr uint32_t kAlphaBits = 0xFF000000u;
            for (int x = 0; x < w; ++x) {
                uint32_t s;
                std::memcpy(&s, src + 4 * size_t(x), 4);
                d[x] = (s & ~kAlphaBits) | ((d[x] ^ kAlphaBits) & kAlphaBits);
            }
        }
    }
}

bool isFilterable(const kvl::tbaseImageData* image)
{
    if (!image || !image->rows || image->width <= 0 || image->height <= 0)
        return false;
    return (image->pixelType == kvl::pxBGRA8 && image->bytesPerPixel == 4) ||
           (image->pixelType == kvl::pxBGRA16 && image->bytesPerPixel == 8);
}

} // namespace

const void* filterimg_get_line(int y) { return rowOf(filterimg_line_img, y); }

void* filter_get_line(int y)
{
    if (!filter_line_buf || y < filter_y_offset || y >= filter_y_offset + filter_line_rows)
        return nullptr;
    // In a strip from row 32, 1000 pixels wide at 4 bytes, row 33 lies 4000 bytes into the buffer.
    // Rows of other strips were answered with null above.
    return filter_line_buf + size_t(y - filter_y_offset) * size_t(filter_line_width) * size_t(filter_bytesperpixel);
}

const void* effectimg_get_line(int y) { return rowOf(effectimg_line_img, y); }

PFilters::PFilters() = default;

FXStruct* PFilters::entryOf(int menuId) const
{
    // The map is keyed by index, so the id is rebased first; an id below the first gives a
    // negative key and is not found.
    const auto it = entries.find(menuId - kvl::kFilterMenuIdFirst);
    if (it == entries.end() || !it->second || it->second->type != 1 || !it->second->fn)
        return nullptr;
    return it->second.get();
}

// Sets the parent widget and the callbacks, which do not depend on the image. It leaves size, area
// and line sources alone, so dialogFill and stripFill clear the record, set those, and call this
// last.
void PFilters::loadFill()
{
    record.parentWidget = parent_;
    std::memset(record.reserved040, 0, sizeof record.reserved040);
    record.reserved080 = 0;
    record.reserved088 = 0;
    record.progressFn = ProgressCb;
    record.abortFn = AbortCb;
    record.colorFn = ColorCb;
    record.gradientFn = GradientCb;
    record.themeMgrFn = pThemeMgr;
    record.displayCmsFn = applyDisplayCMSCb;
    record.displayCmsLineFn = applyDisplayCMSLineCb;
    record.getDpiScaleFn = GetDpiScaleFx;
    record.applyDpiScaleFn = ApplyDpiScaleFx;
    std::memset(record.reserved108, 0, sizeof record.reserved108);
}

int PFilters::load(const QString& path, QWidget* parent, QString* error)
{
    parent_ = parent;
    QLibrary library(path);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return 0;
    }
    int found = 0;
    // The first entry has the bare name, later ones a number from 2 up: found = 1 looks for suffix
    // 2. The first gap ends the search, so an entry behind a missing number is not loaded.
    for (;; ++found) {
        const QByteArray name = found == 0 ? QByteArray(kvl::kFilterEntryName)
                                           : QByteArray(kvl::kFilterEntryName) + QByteArray::number(found + 1);
        auto fn = reinterpret_cast<kvl::FilterEntry>(library.resolve(name.constData()));
        if (!fn)
            break;
        auto entry = std::make_unique<FXStruct>();
        entry->fn = fn;
        loadFill();
        // io is zeroed before each command, so that one that answers nothing does not leave the
        // previous pointer to be read as its own.
        intptr_t io = 0;
        fn(kvl::fxName, &record, &io);
        if (io)
            entry->name = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(io));
        io = 0;
        fn(kvl::fxReset, &record, &io);
        io = 0;
        fn(kvl::fxDescriptor, &record, &io);
        const int menuId = kvl::kFilterMenuIdFirst + found;
        // An entry without a descriptor, or past the menu range, is still kept and counted, but
        // stored parameters cannot find their way to it.
        if (io && menuId <= kvl::kFilterMenuIdLast) {
            const auto* descriptor = reinterpret_cast<const kvl::FXBatchDescriptor*>(io);
            parameterIds[descriptor->id] = menuId;
        }
        entries[found] = std::move(entry);
    }
    if (found == 0 && error)
        *error = QStringLiteral("%1 has no entry \"%2\"").arg(path, QLatin1String(kvl::kFilterEntryName));
    count = found;
    return found; // the QLibrary object goes; the library stays loaded
}

// Unlike a strip run, the dialog gets the whole image as its area and no destination row function.
// An image that cannot be filtered is described as 0 x 0 instead of being refused.
void PFilters::dialogFill(kvl::PanoramaBase* project, kvl::tbaseImageData* image)
{
    effectimg_line_img = image;
    const bool usable = isFilterable(image);
    std::memset(&record, 0, sizeof record);
    record.imageHeight = usable ? image->height : 0;
    record.imageWidth = usable ? image->width : 0;
    record.areaX1 = record.imageWidth;
    record.areaY1 = record.imageHeight;
    record.srcLineFn = effectimg_get_line;
    record.dstLineFn = nullptr;
    record.is16Bit = usable && image->bytesPerPixel == 8 ? 1 : 0;
    record.colorContext = project;
    loadFill();
}

void PFilters::stripFill(kvl::PanoramaBase* project, int width, int height, int first, int last, uint8_t* buffer,
                         int rowBytes, bool is16)
{
    std::memset(&record, 0, sizeof record);
    record.imageHeight = height;
    record.imageWidth = width;
    // Placed so that destBase + y * rowBytes is the buffer row for image row y. With first = 32
    // and 4000 bytes a row it lies 128000 bytes before the buffer, and row 33 lands 4000 bytes
    // into it. The sum is done on integers because the result points outside the array; it may be
    // used for rows first to last only, last being the strip's final row itself.
    record.destBase = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(buffer) -
                                                 uintptr_t(first) * uintptr_t(rowBytes));
    record.areaX0 = 0;
    record.areaY0 = first;
    record.areaX1 = width;
    record.areaY1 = last;
    record.srcLineFn = filterimg_get_line;
    record.dstLineFn = filter_get_line;
    record.is16Bit = is16 ? 1 : 0;
    record.colorContext = project;
    loadFill();
}

bool PFilters::applyFilter(kvl::PanoramaBase* project, kvl::tbaseImageData* image, kvl::ImgHistory* history,
                           int menuId)
{
    FXStruct* entry = entryOf(menuId);
    if (!entry || !isFilterable(image))
        return false;
    const int w = image->width;
    const int h = image->height;
    const int b = image->bytesPerPixel;
    const size_t rowBytes = size_t(w) * size_t(b);
    std::unique_ptr<uint8_t[]> buffers[kStripBuffers];
    for (auto& buffer : buffers) {
        buffer.reset(new (std::nothrow) uint8_t[rowBytes * kFilterStripRows]);
        if (!buffer)
            return false; // nothing changed yet
    }

    filterimg_line_img = image;
    // Has to cover the whole image before the first strip is copied, because effects may also read
    // rows outside their own strip.
    invertAlpha(image, 0, h);
    int pending[kStripBuffers];
    std::fill(std::begin(pending), std::end(pending), -1);
    for (int y = 0, strip = 0; y < h; y += kFilterStripRows, ++strip) {
        // The buffers are used in turn. The slot's former strip must go back to the image before
        // its buffer is overwritten below; by now it lies beyond the reach of this strip and the
        // later ones.
        const int slot = strip % kStripBuffers;
        uint8_t* buffer = buffers[slot].get();
        if (pending[slot] >= 0)
            writeBack(image, buffer, pending[slot]);
        const int last = std::min(y + kFilterStripRows - 1, h - 1);
        // The buffer starts as the source, so whatever an effect leaves
        // unwritten comes back unchanged.
        for (int r = y; r <= last; ++r)
            std::memcpy(buffer + size_t(r - y) * rowBytes, image->line(r), rowBytes);
        filter_line_buf = buffer;
        filter_y_offset = y;
        filter_line_width = w;
        filter_bytesperpixel = b;
        filter_line_rows = last - y + 1;
        pending[slot] = y;
        stripFill(project, w, h, y, last, buffer, int(rowBytes), b == 8);
        intptr_t io = 0;
        entry->fn(kvl::fxApply, &record, &io);
        // Reports the first row of the strip just done: 40 rows give 0, 16 and 32, so the bar does
        // not reach its end here.
        if (kvl::panoInterface.setProgress)
            kvl::panoInterface.setProgress(y, h);
    }
    // The strips still pending, top to bottom.
    for (;;) {
        int next = -1;
        // Once the ring has wrapped, slot 0 no longer holds the topmost strip: with 4 buffers and
        // 5 strips the order is slots 1, 2, 3, 0.
        for (int i = 0; i < kStripBuffers; ++i)
            if (pending[i] >= 0 && (next < 0 || pending[i] < pending[next]))
                next = i;
        if (next < 0)
            break;
        writeBack(image, buffers[next].get(), pending[next]);
        pending[next] = -1;
    }
    // From here on filter_get_line answers null, since the buffers are freed on return.
    filter_line_buf = nullptr;

    if (history) {
        // The block is fetched after the run. An empty or oversized one is not recorded, and the
        // call still answers true because the image has been filtered.
        kvl::RawFilterParams params{0, 0, nullptr};
        if (getParams(menuId, &params) && params.length > 0 && params.length <= kvl::kMaxFilterParamBytes &&
            params.bytes) {
            try {
                history->addFilter(params.identifier, params.bytes, params.length);
            } catch (const std::bad_alloc&) {
                // The image is filtered; only its history misses the step.
            }
        }
    }
    return true;
}

bool PFilters::getParams(int menuId, kvl::RawFilterParams* out)
{
    FXStruct* entry = entryOf(menuId);
    if (!entry || !out)
        return false;
    intptr_t io = 0;
    entry->fn(kvl::fxGetParams, nullptr, &io);
    if (!io)
        return false;
    *out = *reinterpret_cast<const kvl::RawFilterParams*>(io);
    return true;
}

int PFilters::menuIdOf(int parameterId) const
{
    const auto it = parameterIds.find(parameterId);
    // 0 can stand for none because registered menu ids start at kFilterMenuIdFirst.
    return it == parameterIds.end() ? 0 : it->second;
}

void PFilters::setParams(const kvl::RawFilterParams* params)
{
    if (!params)
        return;
    const int menuId = menuIdOf(params->identifier);
    if (menuId == 0)
        return;
    FXStruct* entry = entryOf(menuId);
    if (!entry)
        return;
    // Here io carries the block's address into the plug-in, the reverse of getParams.
    intptr_t io = reinterpret_cast<intptr_t>(params);
    entry->fn(kvl::fxSetParams, nullptr, &io);
}

void PFilters::HistoryBridge::applyFilter(kvl::tbaseImageData* image, int menuId)
{
    // Without a history the replayed step is not recorded a second time.
    owner_->applyFilter(nullptr, image, nullptr, menuId);
}

int filterGetParams(int menuId, kvl::RawFilterParams* params)
{
    return FX && FX->getParams(menuId, params) ? 1 : 0;
}

int filterGetID(int parameterId) { return FX ? FX->menuIdOf(parameterId) : 0; }

void filterSetParams(kvl::RawFilterParams* params)
{
    if (FX)
        FX->setParams(params);
}

void fillFilterSlots(kvl::tPanoInterface& table)
{
    // The slot functions look at FX when they are called, so the table may be filled before the
    // object exists.
    table.filterGetParams = filterGetParams;
    table.filterGetID = filterGetID;
    table.filterSetParams = filterSetParams;
}
