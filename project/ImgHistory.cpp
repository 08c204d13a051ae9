/*
 * Keeps the list of edits made to an image, stores it in a stream, and repeats it on image data.
 * Each edit is one malloc-family block whose first four bytes hold its type; the list owns these
 * blocks, and the type tells how the rest is laid out and how long it is. The add methods and the
 * stream reader fill the list, folding neighbouring quarter turns and flips together as they go.
 * Replay walks the list from front to back, since each step works on the geometry the previous one
 * left. A step that fails either ends the replay or, for a filter, is passed over, and the fault
 * record it fills can be turned into a message for the user.
 */
#include "project/ImgHistory.h"

#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/ImageScale.h"

#include <QCoreApplication>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace kvl {

int32_t RotationProgress::rot_all = 100;
int32_t RotationProgress::rot_pos = 0;

void RotationProgress::rot_progress(int done, int total)
{
    // An empty job has no percentage and would divide by zero below.
    if (total == 0)
        return;
    // Percent done, shifted by the start offset: 30 of 120 with an offset of 0 gives 25.
    const int p = done * 100 / total + rot_pos;
    if (p % 10 != 0 && panoInterface.setProgress)
        panoInterface.setProgress(p, rot_all);
}

ImgHistory::~ImgHistory() { clear(); }

void ImgHistory::clear()
{
    for (uint8_t* r : records)
        std::free(r);
    records.clear();
}

// The size follows from the type field alone, except for a filter, whose parameter bytes lie
// directly behind its header and are counted by its length field. An unknown type gives 0, which
// write takes as a sign to leave the record out.
size_t ImgHistory::recordSize(const uint8_t* record)
{
    switch (typeOf(record)) {
    case hrQuarterRotation: return sizeof(_hrQuarterRotation);
    case hrFreeRotation: return sizeof(_hrFreeRotation);
    case hrCrop: return sizeof(_hrCrop);
    case hrResize: return sizeof(_hrResize);
    case hrFilter: return sizeof(_hrFilter) + size_t(reinterpret_cast<const _hrFilter*>(record)->length);
    case hrFlip: return sizeof(int32_t);
    default: return 0;
    }
}

uint8_t* ImgHistory::append(size_t bytes, int32_t type)
{
    // Zeroed memory matters because write dumps the whole block: bytes no caller fills in, such as
    // padding, then have a fixed value.
    uint8_t* r = static_cast<uint8_t*>(std::calloc(1, bytes));
    if (!r)
        throw std::bad_alloc();
    std::memcpy(r, &type, sizeof type);
    records.push_back(r);
    return r;
}

void ImgHistory::removeLast()
{
    std::free(records.back());
    records.pop_back();
}

void ImgHistory::copy(const ImgHistory& other)
{
    if (&other == this)
        return;
    clear();
    for (const uint8_t* r : other.records) {
        const int32_t type = typeOf(r);
        // Filter steps are not carried over to the copy. The range test relies on the quarter
        // rotation and the flip being the lowest and highest record types.
        if (type == hrFilter || type < hrQuarterRotation || type > hrFlip)
            continue;
        const size_t bytes = recordSize(r);
        std::memcpy(append(bytes, type), r, bytes);
    }
}

// Adds the angle to a directly preceding quarter turn instead of storing a second record; a turn
// that brings the sum to a full circle removes the record altogether. Any other record in between
// prevents this, as the order of the steps then matters.
void ImgHistory::addQuarterRotation(int angle)
{
    if (!records.empty() && typeOf(records.back()) == hrQuarterRotation) {
        auto* q = reinterpret_cast<_hrQuarterRotation*>(records.back());
        long s = long(q->angle) + angle;
        // Subtracting 1 before dividing brings the sum into 1 to 360, so whole circles end at 360
        // and not at 0: 270 + 180 = 450 becomes 90, while 720 becomes 360 and is dropped below.
        if (s > 360)
            s -= 360 * ((s - 1) / 360);
        if (s == 360)
            removeLast();
        else
            q->angle = int32_t(s);
        return;
    }
    reinterpret_cast<_hrQuarterRotation*>(append(sizeof(_hrQuarterRotation), hrQuarterRotation))->angle = angle;
}

void ImgHistory::addFreeRotation(double angle, bool inner)
{
    auto* r = reinterpret_cast<_hrFreeRotation*>(append(sizeof(_hrFreeRotation), hrFreeRotation));
    r->angle = angle;
    r->inner = inner ? 1 : 0;
}

void ImgHistory::addCrop(const int32_t corners[8])
{
    auto* r = reinterpret_cast<_hrCrop*>(append(sizeof(_hrCrop), hrCrop));
    std::memcpy(r->corners, corners, sizeof r->corners);
}

void ImgHistory::addResize(int width, int height)
{
    auto* r = reinterpret_cast<_hrResize*>(append(sizeof(_hrResize), hrResize));
    r->width = width;
    r->height = height;
}

// Parameters are copied behind the header in the same block, so the caller keeps its own buffer. A
// negative or too large length, or a missing buffer for a length above 0, leaves the history
// unchanged without notice.
void ImgHistory::addFilter(int32_t identifier, const uint8_t* params, int32_t length)
{
    if (length < 0 || length > kMaxFilterParamBytes || (length > 0 && !params))
        return;
    auto* r = reinterpret_cast<_hrFilter*>(append(sizeof(_hrFilter) + size_t(length), hrFilter));
    r->length = length;
    r->identifier = identifier;
    if (length > 0)
        std::memcpy(reinterpret_cast<uint8_t*>(r) + sizeof(_hrFilter), params, size_t(length));
}

// Two flips in direct succession cancel each other, so the second one removes the first.
void ImgHistory::addFlip()
{
    if (!records.empty() && typeOf(records.back()) == hrFlip) {
        removeLast();
        return;
    }
    append(sizeof(int32_t), hrFlip);
}

namespace {

template <class T>
bool readRaw(std::istream& in, T& value)
{
    return bool(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

} // namespace

// Appends to what the list already holds. Records go through the add methods where possible, so
// neighbouring quarter turns or flips merge and the list can end up shorter than the stored count.
// If the stream ends early, the records read up to then stay.
void ImgHistory::read(std::istream& in)
{
    int32_t count = 0;
    if (!readRaw(in, count) || count <= 0)
        return;
    if (count > kMaxHistoryRecords)
        count = kMaxHistoryRecords;
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        if (!readRaw(in, type))
            return;
        switch (type) {
        case hrQuarterRotation: {
            int32_t angle;
            if (!readRaw(in, angle))
                return;
            addQuarterRotation(angle);
            break;
        }
        case hrFreeRotation: {
            // The body is read in one piece, including any padding after the type, because write
            // put out the whole structure; reading it field by field could lose step with the
            // stream.
            uint8_t body[sizeof(_hrFreeRotation) - sizeof(int32_t)];
            if (!readRaw(in, body))
                return;
            std::memcpy(append(sizeof(_hrFreeRotation), type) + sizeof(int32_t), body, sizeof body);
            break;
        }
        case hrCrop: {
            int32_t corners[8];
            if (!readRaw(in, corners))
                return;
            addCrop(corners);
            break;
        }
        case hrResize: {
            int32_t size[2];
            if (!readRaw(in, size))
                return;
            addResize(size[0], size[1]);
            break;
        }
        case hrFilter: {
            // The length comes first, then the identifier.
            int32_t head[2];
            if (!readRaw(in, head))
                return;
            // A length beyond any parameter block means the stream is not a
            // history: stop rather than allocate what it claims.
            if (head[0] < 0 || head[0] > kMaxFilterParamBytes)
                return;
            std::string bytes(size_t(head[0]), '\0');
            if (head[0] > 0 && !in.read(&bytes[0], head[0]))
                return;
            addFilter(head[1], reinterpret_cast<const uint8_t*>(bytes.data()), head[0]);
            break;
        }
        case hrFlip:
            addFlip();
            break;
        default:
            break; // counted, nothing consumed
        }
    }
}

// Records of unknown size are left out of the count as well as the data, since read relies on the
// two agreeing. Filters are written, although copy drops them.
void ImgHistory::write(std::ostream& out) const
{
    int32_t count = 0;
    for (const uint8_t* r : records)
        if (recordSize(r) != 0)
            ++count;
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    for (const uint8_t* r : records) {
        const size_t bytes = recordSize(r);
        if (bytes != 0)
            out.write(reinterpret_cast<const char*>(r), std::streamsize(bytes));
    }
}

namespace {

// False when the filter could not be applied: no plug-in, or it does not know
// the stored filter.
bool replayFilter(const _hrFilter* record, tbaseImageData* image, FilterBridge* bridge)
{
    if (!bridge || !panoInterface.filterGetID || !panoInterface.filterSetParams)
        return false;
    // The host answers 0 for a parameter id no loaded filter registered.
    const int index = panoInterface.filterGetID(record->identifier);
    if (index <= 0)
        return false;
    // The filter's own parameters are put back afterwards; the bridge's block
    // may be overwritten by the set call, so keep a copy.
    RawFilterParams current{0, 0, nullptr};
    std::string saved;
    bool restore = false;
    if (panoInterface.filterGetParams && panoInterface.filterGetParams(index, &current) && current.length > 0 &&
        current.length <= kMaxFilterParamBytes && current.bytes) {
        saved.assign(reinterpret_cast<const char*>(current.bytes), size_t(current.length));
        restore = true;
    }
    // The parameter block takes a pointer to writable bytes, so the filter gets a copy and the
    // record itself stays untouched.
    std::string stored(reinterpret_cast<const char*>(record) + sizeof(_hrFilter), size_t(record->length));
    RawFilterParams wanted{record->identifier, record->length, reinterpret_cast<uint8_t*>(&stored[0])};
    // The stored parameters must be in place before the filter runs, as applyFilter receives just
    // the index.
    panoInterface.filterSetParams(&wanted);
    bridge->applyFilter(image, index);
    if (restore) {
        RawFilterParams back{current.identifier, current.length, reinterpret_cast<uint8_t*>(&saved[0])};
        panoInterface.filterSetParams(&back);
    }
    return true;
}

} // namespace

std::wstring resizeCachePath()
{
    char name[64];
    // The process id in hexadecimal keeps programs running side by side from sharing a cache file:
    // id 4660 gives pan_resize1234. The name is joined directly to the temporary path, with no
    // separator added.
    std::snprintf(name, sizeof name, "pan_resize%0llx", static_cast<unsigned long long>(hostProcessId()));
    std::wstring path = panoInterface.panoTempPath ? panoInterface.panoTempPath() : L"";
    for (const char* c = name; *c; ++c)
        path += wchar_t(*c);
    return path;
}

// Returns false when a step stops the replay; the steps before it remain applied to the image. A
// skipped filter still gives true, so a caller must look at fault to learn of it. The second image
// follows rotations, crops and flips, but not resizes or filters. With no records or no image
// there is nothing to do, and the result is true with fault reset.
bool ImgHistory::apply(tbaseImageData* image, tbaseImageData* second, double scale, const HistoryReplayTools& tools,
                       HistoryReplayFault* fault)
{
    if (fault)
        *fault = HistoryReplayFault{};
    if (records.empty() || !image)
        return true;
    // Remembers the first record that was not applied; stopping overrides a
    // filter passed over before it, since it leaves the geometry wrong.
    const auto notApplied = [&](size_t index, int32_t type, bool stopped) {
        // With a skipped filter at index 1 and a failed crop at index 3, the crop is reported; of
        // two skipped filters, the first is.
        if (fault && (!fault->any() || stopped))
            *fault = HistoryReplayFault{int(index), type, stopped};
        return !stopped;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* r = records[i];
        switch (typeOf(r)) {
        case hrQuarterRotation: {
            const int angle = reinterpret_cast<const _hrQuarterRotation*>(r)->angle;
            RotationProgress::rot_all = 100;
            RotationProgress::rot_pos = 0;
            if (!tImageScale::quarterRotation(image, angle, RotationProgress::rot_progress))
                return notApplied(i, hrQuarterRotation, true);
            if (second)
                tImageScale::quarterRotation(second, angle, nullptr);
            break;
        }
        case hrFreeRotation: {
            const auto* f = reinterpret_cast<const _hrFreeRotation*>(r);
            tImageScale::rotate(image, f->inner != 0, f->angle, panoInterface.setProgress);
            if (second)
                tImageScale::rotate(second, f->inner != 0, f->angle, nullptr);
            break;
        }
        case hrCrop: {
            const auto* c = reinterpret_cast<const _hrCrop*>(r);
            double corners[8];
            // Corners are stored in 1/256 pixel, and scale adapts them to an image of another
            // size: 2560 at scale 0.5 becomes 5.0.
            for (int k = 0; k < 8; ++k)
                corners[k] = c->corners[k] / 256.0 * scale;
            if (!tools.crop || !tools.crop->cropRotated(image, second, corners))
                return notApplied(i, hrCrop, true);
            break;
        }
        case hrResize: {
            const auto* s = reinterpret_cast<const _hrResize*>(r);
            // Adding 0.5 before the cut to int rounds to the nearest pixel: 303 at scale 0.25 is
            // 75.75 and gives 76.
            const int w = int(s->width * scale + 0.5), h = int(s->height * scale + 0.5);
            const std::wstring cache = resizeCachePath();
            if (!tImageScale::scaleWithCache(image, w, h, cache.c_str(), panoInterface.setProgress))
                return notApplied(i, hrResize, true);
            break;
        }
        case hrFilter:
            // The result of notApplied is ignored on purpose here, since a missing filter leaves
            // the geometry intact and later steps can still run.
            if (!replayFilter(reinterpret_cast<const _hrFilter*>(r), image, tools.filters))
                notApplied(i, hrFilter, false);
            break;
        case hrFlip:
            tImageScale::flipHorizontal(image);
            if (second)
                tImageScale::flipHorizontal(second);
            break;
        default:
            break;
        }
    }
    return true;
}

std::wstring ImgHistory::replayFaultMessage(const std::wstring& path, const HistoryReplayFault& fault)
{
    // The macro merely marks the text for the translation tools; the lookup happens below, when
    // kind is passed to translate. This general word stays for a type with no case of its own.
    const char* kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Bearbeitung");
    switch (fault.type) {
    case hrQuarterRotation: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Drehung um 90°"); break;
    case hrFreeRotation: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Drehung"); break;
    case hrCrop: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Zuschnitt"); break;
    case hrResize: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Größenänderung"); break;
    case hrFilter: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Filter (Filter-Plug-in nicht verfügbar)"); break;
    case hrFlip: kind = QT_TRANSLATE_NOOP("kvl::ImgHistory", "Spiegelung"); break;
    default: break;
    }
    QString text = QCoreApplication::translate(
        "kvl::ImgHistory", "Die Bearbeitung des Bildes %1 konnte nicht wiederholt werden: Schritt %2, %3.");
    // Records count from 0, but the user sees steps from 1.
    text = text.arg(QString::fromStdWString(path)).arg(fault.record + 1).arg(QCoreApplication::translate("kvl::ImgHistory", kind));
    return text.toStdWString();
}

} // namespace kvl
