// kvl::ImgHistory: the ordered edits of one input image (quarter and free
// rotations, crops, resizes, filters, flips), replayed in order on a freshly
// loaded copy of its photo. Each record is a separately allocated block
// (standard C allocator) that starts with its int32 type; the history owns
// them. Also the progress counters quarter rotations report through while a
// history is replayed, and the two collaborators a replay needs from outside
// the project model (the stitcher's crop of a rotated rectangle, the filter
// plug-in's bridge), which the document hands to every replay. One thread at
// a time; replay stops at the first rotation, crop or resize that
// fails.
#pragma once

#include "imageio/ImgMetadata.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kvl {

class tbaseImageData;

enum tHistoryRecordType : int32_t {
    hrQuarterRotation = 0,
    hrFreeRotation = 1,
    hrCrop = 2,
    hrResize = 3,
    hrFilter = 4,
    hrFlip = 5,
};

// The record layouts (little-endian in the project file).
struct _hrQuarterRotation {
    int32_t type;
    int32_t angle; // degrees, 1..359 after merging
};
struct _hrFreeRotation {
    int32_t type;
    int32_t spare0;
    double angle; // radians, as the image rotation takes it
    int32_t inner;
    int32_t spare1;
};
struct _hrCrop {
    int32_t type;
    int32_t corners[8]; // x, y of four corners in 1/256 pixel units
};
struct _hrResize {
    int32_t type;
    int32_t width;
    int32_t height;
};
struct _hrFilter {
    int32_t type;
    int32_t length; // bytes of the parameter block that follow identifier
    int32_t identifier;
    // length bytes follow
};
static_assert(sizeof(_hrFreeRotation) == 24, "free rotation record is 24 bytes");
static_assert(sizeof(_hrCrop) == 36 && sizeof(_hrResize) == 12 && sizeof(_hrFilter) == 12);

// Largest filter parameter block a stored record may carry; the plug-in's
// blocks are a few hundred bytes (a tone curve is the largest).
constexpr int32_t kMaxFilterParamBytes = 1 << 20;
// Records read from one stored history at most.
constexpr int32_t kMaxHistoryRecords = 1 << 16;

// Crops an image to a rotated rectangle: the single-row stitcher offers it
// and the document keeps it (PanoramaBase::hooks). Without it a crop record
// cannot be replayed and the replay stops there.
class RotatedCrop {
public:
    // Crops image (and second, when given) to the rotated rectangle whose
    // four corners are given as x, y pairs in pixels (top left, top right,
    // bottom right, bottom left: the order the crop record stores); false
    // when it fails.
    virtual bool cropRotated(tbaseImageData* image, tbaseImageData* second, const double corners[8]) = 0;

protected:
    ~RotatedCrop() = default;
};

// Applies a plug-in filter by index with its current parameters: the
// application offers it once the filter plug-in is loaded, and the document
// keeps it. While it is missing, filter records are skipped (they never stop
// a replay: the photo stays usable without the plug-in).
class FilterBridge {
public:
    virtual void applyFilter(tbaseImageData* image, int filterIndex) = 0;

protected:
    ~FilterBridge() = default;
};

// The collaborators of one replay; either may be absent.
struct HistoryReplayTools {
    RotatedCrop* crop = nullptr;
    FilterBridge* filters = nullptr;
};

// The first record of a replay that could not be applied, so that the caller
// can tell the user which photo and which edit are not as they were saved.
struct HistoryReplayFault {
    int record = -1;     // index into the history's records; -1 when all were applied
    int32_t type = -1;   // the record's type
    bool stopped = false; // the replay stopped at this record (rotation, crop or resize)

    bool any() const { return record >= 0; }
};

// The cache file of the resize records' rescaling: temporary folder +
// "pan_resize" + the process id in hexadecimal.
std::wstring resizeCachePath();

class ImgHistory : public OrientationSteps {
public:
    std::vector<uint8_t*> records;

    ImgHistory() = default;
    ImgHistory(const ImgHistory&) = delete;
    ImgHistory& operator=(const ImgHistory&) = delete;
    ~ImgHistory();

    // Releases every record.
    void clear();
    // Replaces the records by copies of other's, without filter records and
    // without merging.
    void copy(const ImgHistory& other);
    // Appends records from a stored history (int32 count, then records),
    // merging rotations and flips; stops at a stream error or a record that
    // cannot be valid, keeping what was read.
    void read(std::istream& in);
    // Writes the stored form that read takes back.
    void write(std::ostream& out) const;

    void addQuarterRotation(int angle) override;
    void addFreeRotation(double angle, bool inner);
    void addCrop(const int32_t corners[8]);
    void addResize(int width, int height);
    void addFilter(int32_t identifier, const uint8_t* params, int32_t length);
    // Appending a flip after a flip removes both.
    void addFlip() override;

    // Replays every record on image (and second, where a record applies to
    // both) with the given collaborators; scale converts the stored pixel
    // sizes. False when a rotation, crop or resize failed and the replay
    // stopped. fault, when given, receives the first record not applied: the
    // one the replay stopped at, or else a filter record that could not be
    // applied (no filter plug-in, or it does not know the filter), which the
    // replay passes over.
    bool apply(tbaseImageData* image, tbaseImageData* second, double scale, const HistoryReplayTools& tools = {},
               HistoryReplayFault* fault = nullptr);
    // The user's message for a replay fault on the photo at path: names the
    // photo, the step number (from 1) and the kind of edit.
    static std::wstring replayFaultMessage(const std::wstring& path, const HistoryReplayFault& fault);

    static int32_t typeOf(const uint8_t* record) { return *reinterpret_cast<const int32_t*>(record); }
    // Bytes of a record, 0 for an unknown type.
    static size_t recordSize(const uint8_t* record);

private:
    uint8_t* append(size_t bytes, int32_t type);
    void removeLast();
};

// Progress of quarter rotations while a history is replayed or the document
// window rotates images: total and offset of what rot_progress reports.
struct RotationProgress {
    static int32_t rot_all;
    static int32_t rot_pos;
    // Reports done/total (plus rot_pos) to the host's progress display, except
    // multiples of 10.
    static void rot_progress(int done, int total);
};

} // namespace kvl
