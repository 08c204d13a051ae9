/*
 * Converts project records between memory and the file's byte stream: image names, load options,
 * history, circular crop, lens, exposure, overlap tiles, layers and crop. Writers emit one current
 * layout, while readers that take a version leave out or convert what older files lack. Apart from
 * the lens and exposure records, a reader fills a local copy and assigns it at the end, so a
 * failed read leaves the caller's object unchanged. History also moves to and from ImgHistory in
 * its serialised form. Old exposure records go through convertOldExposureRecord first and
 * applyOldExposureRecord after it.
 */
#include "project/ProjectFileRecords.h"
#include "project/ProjectFileVersions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace kvl {

namespace {

// The twelve doubles start at byte 8 and take 96 bytes, so the path begins at 8 + 96 = 104.
constexpr size_t kLayerPathOffset = 104;

// A value that may be anything (a damaged file) to an int32 without the
// undefined conversion of NaN or out-of-range values.
int32_t truncToInt32(double v)
{
    // NaN is the one value that differs from itself. It has to be caught here because it would
    // pass both range tests below.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Bytes an exposure record of this version takes when its model flag is 1.
size_t exposureRecordBytes(int32_t version)
{
    // The base layout is 101 bytes, and both additions together make it 181. The sum has to match
    // what readExposureParams parses, since readExposureRecord gives it exactly this many bytes.
    size_t n = 4 + 1 + 8 + 24 + 32 + 24 + 4 + 4;
    if (version >= kVersionOffsetsIn8000)
        n += 8 + 24;
    if (version >= kVersionWhiteBalance)
        n += 48;
    return n;
}

} // namespace

void writeImageName(ProjectOutStream& out, const StoredImageName& entry)
{
    // The path is written whole; the caller keeps it below the reader's limit.
    out.writeBytes(entry.path.data(), entry.path.size());
    // This zero is where the reader stops, so a path with a zero inside would come back cut and
    // shift the fields after it.
    out.writeByte(0);
    out.writeInt32(entry.width);
    out.writeInt32(entry.height);
    // The reader consumes this byte as its spare one; dropping it would shift the records that
    // follow.
    out.writeByte(0);
}

bool readImageName(ProjectInStream& in, int32_t version, StoredImageName& entry)
{
    StoredImageName e;
    for (;;) {
        uint8_t c = 0;
        if (!in.read(c))
            return false;
        if (c == 0)
            break;
        // The + 1 counts the terminator, so at most kMaxStoredPathBytes - 1 characters are
        // accepted. The limit also ends the loop on damaged data that has no zero.
        if (e.path.size() + 1 >= kMaxStoredPathBytes) {
            in.fail();
            return false;
        }
        e.path += char(c);
    }
    // Older files end the entry at the terminator, and width and height keep the defaults of
    // StoredImageName.
    if (version >= kVersionImageSizes) {
        uint8_t spare = 0;
        if (!(in.readInt32(e.width) && in.readInt32(e.height) && in.read(spare)))
            return false;
    }
    entry = std::move(e);
    return true;
}

// Turns a stored path into one to open. With the current folder /work, a.jpg becomes /work/a.jpg;
// with the alternative folder /photos, C:\pano\a.jpg becomes /photos/a.jpg. A path that has a
// folder stays as it is, apart from its slashes, when altFolder is empty.
std::wstring resolveStoredPath(const std::wstring& stored, const std::wstring& currentFolder,
                               const std::wstring& altFolder)
{
    std::wstring path = stored;
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    auto withSlash = [](std::wstring folder) {
        if (folder.empty() || folder.back() != L'/')
            folder += L'/';
        return folder;
    };
    if (path.find(L'/') == std::wstring::npos)
        path = withSlash(currentFolder) + path;
    // The step above guarantees a slash in path, so rfind finds one and only the file name behind
    // it is kept.
    if (!altFolder.empty())
        path = withSlash(altFolder) + path.substr(path.rfind(L'/') + 1);
    return path;
}

void writeLoadOptions(ProjectOutStream& out, const StoredLoadOptions& options)
{
    out.writeBytes(options.data(), options.size());
}

bool readLoadOptions(ProjectInStream& in, int32_t version, StoredLoadOptions& options)
{
    StoredLoadOptions o;
    if (!in.readBytes(o.data(), o.size()))
        return false;
    // Files before this version get 1 in the int32 at offset 16, whatever they stored there.
    if (version < kVersionLoadOptionKept)
        putField<int32_t>(o.data(), 16, 1);
    options = o;
    return true;
}

// Size of a history record including its four type bytes. For type 4 it covers only the fixed
// head, and 0 marks an unknown type.
size_t historyRecordBytes(int32_t type)
{
    switch (type) {
    case 0: return 8;
    case 1: return 24;
    case 2: return 36;
    case 3: return 12;
    case 4: return 12;
    case 5: return 4;
    default: return 0;
    }
}

void writeHistory(ProjectOutStream& out, const StoredHistory& history)
{
    out.writeInt32(int32_t(history.records.size()));
    for (const std::vector<uint8_t>& r : history.records)
        out.writeBytes(r.data(), r.size());
}

bool readHistory(ProjectInStream& in, StoredHistory& history)
{
    StoredHistory h;
    int32_t count = 0;
    // Every record holds at least its type.
    if (!in.readCount(count, sizeof(int32_t)))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        if (!in.readInt32(type))
            return false;
        const size_t fixed = historyRecordBytes(type);
        // The length of an unknown record cannot be told, so only its type is consumed and the
        // next int32 is taken as the following type.
        if (fixed == 0) {
            ++h.unknownRecords;
            continue;
        }
        std::vector<uint8_t> record(fixed);
        // The type goes back in front, so the record holds its complete file bytes and
        // writeHistory can copy it out without knowing types.
        putField(record.data(), 0, type);
        if (!in.readBytes(record.data() + 4, fixed - 4))
            return false;
        // Type 4 carries a block whose length is at offset 4: length 20 makes a record of 12 + 20
        // = 32 bytes. The length is checked against the rest of the file before the vector grows,
        // which is why the second readBytes needs no test.
        if (type == 4) {
            const int32_t length = getField<int32_t>(record.data(), 4);
            if (length < 0 || length > kMaxFilterBlockBytes || size_t(length) > in.remaining()) {
                in.fail();
                return false;
            }
            record.resize(fixed + size_t(length));
            in.readBytes(record.data() + fixed, size_t(length));
        }
        h.records.push_back(std::move(record));
    }
    history = std::move(h);
    return true;
}

// Serialises the records and lets ImgHistory parse them with its own read, so the layout knowledge
// stays there.
void appendStoredHistory(const StoredHistory& stored, ImgHistory& history)
{
    ProjectOutStream out;
    writeHistory(out, stored);
    std::istringstream in(std::string(reinterpret_cast<const char*>(out.bytes().data()), out.size()),
                          std::ios::binary);
    history.read(in);
}

StoredHistory storedHistoryOf(const ImgHistory& history)
{
    StoredHistory stored;
    for (const uint8_t* r : history.records) {
        const size_t bytes = ImgHistory::recordSize(r);
        // Records without a known size are left out. The others are copied byte by byte, so the
        // result does not depend on the lifetime of history.
        if (bytes != 0)
            stored.records.emplace_back(r, r + bytes);
    }
    return stored;
}

void writeCircularCrop(ProjectOutStream& out, const _CircularCrop& crop)
{
    out.writeDouble(crop.x);
    out.writeDouble(crop.y);
    out.writeDouble(crop.radius);
}

bool readCircularCrop(ProjectInStream& in, _CircularCrop& crop)
{
    _CircularCrop c;
    if (!(in.readDouble(c.x) && in.readDouble(c.y) && in.readDouble(c.radius)))
        return false;
    crop = c;
    return true;
}

// The distortion part is written only when there is one, the viewpoint and settings in either
// case: 152 bytes with distortion, 84 without.
void writeLensRecord(ProjectOutStream& out, const tImageProjection& p, const int32_t settings[4])
{
    const ZTRegistration::ImageDistortion* d = p.distortion;
    out.writeInt32(d ? 1 : 0);
    if (d) {
        for (double v : {d->a, d->b, d->c, d->d, d->shiftPortrait[0], d->shiftPortrait[1], d->shiftLandscape[0],
                         d->shiftLandscape[1]})
            out.writeDouble(v);
        out.writeInt32(int32_t(d->lensType));
    }
    for (double v : {p.vpYaw, p.vpPitch, p.vpReserved, p.vpX, p.vpY, p.vpZ, p.extra1, p.extra2})
        out.writeDouble(v);
    for (int i = 0; i < 4; ++i)
        out.writeInt32(settings[i]);
}

bool readLensRecord(ProjectInStream& in, int32_t version, bool oldModel, tImageProjection& p, int32_t settings[4])
{
    int32_t flag = 0;
    if (!in.readInt32(flag))
        return false;
    if (flag == 1) {
        double v[8];
        int32_t lens = 0;
        // The whole distortion is read before p is touched, so a file that ends here cannot leave
        // it half set. If a later part fails, however, the distortion already stored in p remains.
        for (double& x : v)
            if (!in.readDouble(x))
                return false;
        if (!in.readInt32(lens))
            return false;
        // An existing object is overwritten in place, and one is allocated only when the
        // projection has none. With a flag other than 1 the old distortion stays.
        if (!p.distortion)
            p.distortion = new ZTRegistration::ImageDistortion();
        ZTRegistration::ImageDistortion& d = *p.distortion;
        d.a = v[0];
        d.b = v[1];
        d.c = v[2];
        d.d = v[3];
        d.shiftPortrait[0] = v[4];
        d.shiftPortrait[1] = v[5];
        d.shiftLandscape[0] = v[6];
        d.shiftLandscape[1] = v[7];
        d.lensType = lens;
        // The record does not hold this flag; it comes from the caller.
        d.oldModel = oldModel;
    }
    // Versions without the viewpoint or the settings below leave the caller's values in place.
    if (version >= kVersionViewpoint) {
        double v[8];
        for (double& x : v)
            if (!in.readDouble(x))
                return false;
        p.vpYaw = v[0];
        p.vpPitch = v[1];
        p.vpReserved = v[2];
        p.vpX = v[3];
        p.vpY = v[4];
        p.vpZ = v[5];
        p.extra1 = v[6];
        p.extra2 = v[7];
    }
    if (version >= kVersionImageSettings) {
        int32_t s[4];
        for (int32_t& x : s)
            if (!in.readInt32(x))
                return false;
        std::memcpy(settings, s, sizeof s);
    }
    return true;
}

void writeExposureRecord(ProjectOutStream& out, const tImageProjection& projection)
{
    // The projection writes to a standard stream, so its bytes are collected here and then passed
    // on.
    std::ostringstream s(std::ios::binary);
    projection.writeExposureParams(s);
    const std::string bytes = s.str();
    out.writeBytes(bytes.data(), bytes.size());
}

bool readExposureRecord(ProjectInStream& in, int32_t version, tImageProjection& projection)
{
    // The projection reads from a stream that holds exactly this record, so
    // it never sees past the record nor beyond the file.
    ProjectInStream peek = in;
    int32_t flag = 0;
    if (!peek.readInt32(flag))
        return in.skip(4);
    // With any flag other than 1 the record consists of the flag alone.
    const size_t n = flag == 1 ? exposureRecordBytes(version) : 4;
    const uint8_t* bytes = in.take(n);
    if (!bytes)
        return false;
    std::istringstream s(std::string(reinterpret_cast<const char*>(bytes), n), std::ios::binary);
    // The real stream is already behind the record, so how much the projection consumes does not
    // affect what is read next.
    projection.readExposureParams(s, version);
    return true;
}

// Folds the old weight into the exposure offset and returns the double at offset 24 as response.
// Offset 8000 with weight 50 and g = 2 gives f = 0.5 * (0.5 * 2 + 1 - 0.5) / 2 = 0.375, stored as
// 11320.
void convertOldExposureRecord(int32_t version, OldExposureRecord& record, double& response)
{
    double e = getField<int32_t>(record.data(), 0);
    if (version < kVersionOffsetsIn8000)
        e *= 100.0; // 1/80 EV to 1/8000 EV
    const double w = getField<int32_t>(record.data(), 4) / 100.0;
    const double g = getField<double>(record.data(), 24);
    double f = 1.0 / std::pow(2.0, e / 100.0 / 80.0);
    // Weight 1 would change nothing, and g has to be positive because it divides.
    if (w != 1.0 && g > 0.0)
        f = f * (w * g + 1.0 - w) / g;
    // The weight is now part of the offset, so it is set to 100 percent.
    putField<int32_t>(record.data(), 4, 100);
    // Damaged fields can make the logarithm infinite or NaN, hence the guarded conversion.
    putField<int32_t>(record.data(), 0, truncToInt32(std::log2(1.0 / f) * 80.0 * 100.0));
    response = g;
}

void applyOldExposureRecord(const OldExposureRecord& record, double response, tImageProjection& projection)
{
    if (!projection.exposure)
        return;
    projection.exposure->exposure = response;
    // Expects the converted record, whose offset is in 1/8000 EV: 8000 gives the gain 0.5.
    projection.exposure->gain = 1.0 / std::pow(2.0, getField<int32_t>(record.data(), 0) / 100.0 / 80.0);
}

void writeOverlapTiles(ProjectOutStream& out, const std::vector<uint8_t>& block)
{
    // The block starts with its own int32 count, so fewer than four bytes cannot form one and an
    // empty list is written instead.
    if (block.size() < 4) {
        out.writeInt32(0);
        return;
    }
    out.writeBytes(block.data(), block.size());
}

bool readOverlapTiles(ProjectInStream& in, std::vector<uint8_t>& block)
{
    int32_t count = 0;
    if (!in.readCount(count, kOverlapTileBytes))
        return false;
    // The count is kept in front of the tiles, which lets writeOverlapTiles write the block back
    // unchanged.
    std::vector<uint8_t> b(4 + size_t(count) * kOverlapTileBytes);
    putField(b.data(), 0, count);
    in.readBytes(b.data() + 4, b.size() - 4);
    block = std::move(b);
    return true;
}

void writeLayer(ProjectOutStream& out, const StoredLayer& l)
{
    // Zeroed so that bytes 4 to 7 and the rest of the path field have defined content in the file.
    uint8_t b[kLayerRecordBytes] = {};
    putField(b, 0, l.is3D);
    // This order is the file layout and has to stay the same as that of the pointers in readLayer.
    const double values[12] = {l.yaw,   l.pitch,     l.roll,      l.fov,     l.viewX,       l.viewY,
                               l.viewWidth, l.viewAngle, l.renderX, l.renderY, l.renderWidth, l.renderAngle};
    std::memcpy(b + 8, values, sizeof values);
    // Longer paths are cut so that the last byte of the field remains as terminator.
    const size_t n = std::min(l.path.size(), kMaxStoredPathBytes - 1);
    std::memcpy(b + kLayerPathOffset, l.path.data(), n);
    out.writeBytes(b, sizeof b);
}

bool readLayer(ProjectInStream& in, StoredLayer& layer)
{
    const uint8_t* b = in.take(kLayerRecordBytes);
    if (!b)
        return false;
    StoredLayer l;
    l.is3D = getField<int32_t>(b, 0);
    double values[12];
    std::memcpy(values, b + 8, sizeof values);
    double* fields[12] = {&l.yaw,   &l.pitch,     &l.roll,      &l.fov,     &l.viewX,       &l.viewY,
                          &l.viewWidth, &l.viewAngle, &l.renderX, &l.renderY, &l.renderWidth, &l.renderAngle};
    for (int i = 0; i < 12; ++i)
        *fields[i] = values[i];
    l.path = zeroTerminatedText(b + kLayerPathOffset, kMaxStoredPathBytes);
    for (char& c : l.path)
        if (c == '\\')
            c = '/';
    layer = std::move(l);
    return true;
}

void writeLayers(ProjectOutStream& out, const std::vector<StoredLayer>& layers)
{
    out.writeInt32(int32_t(layers.size()));
    for (const StoredLayer& l : layers)
        writeLayer(out, l);
}

bool readLayers(ProjectInStream& in, std::vector<StoredLayer>& layers)
{
    int32_t count = 0;
    if (!in.readCount(count, kLayerRecordBytes))
        return false;
    std::vector<StoredLayer> list(static_cast<size_t>(count));
    // The caller's layers are replaced only after the whole list was read; one bad layer rejects
    // them all.
    for (StoredLayer& l : list)
        if (!readLayer(in, l))
            return false;
    layers = std::move(list);
    return true;
}

void writeCrop(ProjectOutStream& out, const StoredCrop& crop)
{
    out.writeInt32(crop.present ? 1 : 0);
    if (!crop.present)
        return;
    for (int32_t v : crop.values)
        out.writeInt32(v);
    out.writeInt32(crop.closedRowValue);
    out.write(crop.fillColour);
}

bool readCrop(ProjectInStream& in, int32_t version, StoredCrop& crop)
{
    // Starts from the caller's crop, so fields that an older version or an absent crop does not
    // store keep the caller's values.
    StoredCrop c = crop;
    int32_t flag = 0;
    if (!in.readInt32(flag))
        return false;
    c.present = flag == 1;
    if (c.present) {
        for (int32_t& v : c.values)
            if (!in.readInt32(v))
                return false;
        if (version >= kVersionCropClosedRow && !in.readInt32(c.closedRowValue))
            return false;
        if (version >= kVersionCropFill && !in.read(c.fillColour))
            return false;
    }
    crop = c;
    return true;
}

} // namespace kvl
