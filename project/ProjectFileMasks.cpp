/*
 * Packs 1-bit masks into runs and literals, stores them behind a packed size, width and height,
 * and carries the panorama thumbnail as a length with JPEG bytes after it. writeMask sends the
 * bits through packMaskBytes; readMask checks the sizes before it allocates and then lets
 * unpackMaskBytes fill the rows. For thumbnails, thumbnailSize picks the dimensions,
 * encodeThumbnail gets the JPEG from the host's callback table, and both writers end in
 * writeThumbnailBytes.
 */
#include "project/ProjectFileMasks.h"
#include "project/ProjectFileVersions.h"

#include "core/HostInterface.h"

#include <algorithm>
#include <cstring>

namespace kvl {

namespace {

// Both limits are 128 because the low seven bits of the control byte hold the count minus one.
constexpr size_t kMaxRun = 128;
constexpr size_t kMaxLiteral = 128;

// Length of the run of equal bytes at p, at most limit.
size_t runLength(const uint8_t* p, size_t limit)
{
    size_t j = 1;
    while (j < limit && p[j] == p[0])
        ++j;
    return j;
}

// Three equal bytes start at i (and are all there).
bool runStarts(const uint8_t* data, size_t i, size_t size)
{
    // The subtraction is unsigned, so i must not exceed size. Testing the distance first keeps
    // data[i + 2] inside the buffer.
    return size - i >= 3 && data[i] == data[i + 1] && data[i] == data[i + 2];
}

} // namespace

std::vector<uint8_t> packMaskBytes(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    // Reserves for input that is all literals, one control byte per started block of 128: 300
    // bytes reserve 303.
    out.reserve(size + (size + kMaxLiteral - 1) / kMaxLiteral);
    size_t pos = 0;
    while (pos < size) {
        const size_t left = size - pos;
        if (left >= 3) {
            const size_t j = runLength(data + pos, std::min(kMaxRun, left));
            // A run of two costs two packed bytes, no less than the same bytes as literals, and
            // would split a literal block. Five bytes FF become 84 FF.
            if (j >= 3) {
                out.push_back(uint8_t(0x80 | (j - 1)));
                out.push_back(data[pos]);
                pos += j;
                continue;
            }
        }
        // Literal bytes up to where the next run of three starts; the last
        // two bytes can never start one.
        size_t k = 0;
        // Stopping at the next run lets the outer loop code it: A B B B packs to 00 A 82 B.
        while (k < kMaxLiteral && pos + k < size && !runStarts(data, pos + k, size))
            ++k;
        if (k == 0)
            continue;
        out.push_back(uint8_t(k - 1));
        out.insert(out.end(), data + pos, data + pos + k);
        pos += k;
    }
    return out;
}

size_t unpackMaskBytes(const uint8_t* packed, size_t packedSize, uint8_t* out, size_t outSize)
{
    size_t in = 0, produced = 0;
    while (in < packedSize && produced < outSize) {
        const uint8_t c = packed[in++];
        const size_t count = size_t(c & 0x7F) + 1;
        // Tested before anything is written, so a block that does not fit is dropped whole and out
        // is never overrun.
        if (count > outSize - produced)
            break;
        if (c & 0x80) {
            if (in >= packedSize)
                break;
            std::memset(out + produced, packed[in++], count);
        } else {
            if (count > packedSize - in)
                break;
            std::memcpy(out + produced, packed + in, count);
            in += count;
        }
        produced += count;
    }
    // The tail is cleared after the loop, so all of out is defined even when the packed bytes end
    // early.
    if (produced < outSize)
        std::memset(out + produced, 0, outSize - produced);
    return produced;
}

void writeMask(ProjectOutStream& out, const StoredMask* mask)
{
    // A mask without a size or bits is stored just like null. Past this test the packed size is at
    // least 2, so it cannot be mistaken for the 0 that means no mask.
    if (!mask || mask->width <= 0 || mask->height <= 0 || mask->bits.empty()) {
        out.writeInt32(0);
        return;
    }
    const std::vector<uint8_t> packed = packMaskBytes(mask->bits.data(), mask->bits.size());
    out.writeInt32(int32_t(packed.size()));
    // The reader derives the unpacked size from these two numbers alone, so bits has to hold
    // exactly height rows of rowBytes().
    out.writeInt32(mask->width);
    out.writeInt32(mask->height);
    out.writeBytes(packed.data(), packed.size());
}

bool readMask(ProjectInStream& in, StoredMask& mask, bool& present)
{
    int32_t packedSize = 0;
    if (!in.readInt32(packedSize))
        return false;
    if (packedSize == 0) {
        // mask keeps its old content here, so the caller has to look at present before using it.
        present = false;
        return true;
    }
    int32_t width = 0, height = 0;
    if (!(in.readInt32(width) && in.readInt32(height)))
        return false;
    if (packedSize < 0 || size_t(packedSize) > in.remaining() || width < 1 || height < 1 || width > kMaxMaskSide ||
        height > kMaxMaskSide) {
        in.fail();
        return false;
    }
    // Rows are padded to whole bytes: 10 x 3 pixels take 2 * 3 = 6 bytes. At the largest sides the
    // product is 2^31, which fits even a 32-bit size_t.
    const size_t size = size_t(height) * ((size_t(width) + 7) / 8);
    if (size > kMaxMaskBytes || size > size_t(packedSize) * kMaxMaskExpansion) {
        in.fail();
        return false;
    }
    StoredMask m;
    m.width = width;
    m.height = height;
    m.bits.resize(size);
    const uint8_t* packed = in.take(size_t(packedSize));
    unpackMaskBytes(packed, size_t(packedSize), m.bits.data(), size);
    // Handed over last, so a failed read leaves both mask and present untouched.
    mask = std::move(m);
    present = true;
    return true;
}

bool thumbnailSize(int32_t width, int32_t height, int32_t& thumbWidth, int32_t& thumbHeight)
{
    if (width <= 0 || height <= 0)
        return false;
    int64_t w = width, h = height;
    if (w > kThumbnailMaxWidth || h > kThumbnailMaxHeight) {
        // The limits themselves have the ratio 280 / 56 = 5. Below it the height decides, so 6000
        // x 3000 gives 112 x 56; from it on the width decides, so 10000 x 1000 gives 280 x 28.
        if (w / h < 5) {
            w = std::min<int64_t>(int64_t(width) * kThumbnailMaxHeight / height, kThumbnailMaxWidth);
            h = kThumbnailMaxHeight;
        } else {
            h = std::min<int64_t>(int64_t(height) * kThumbnailMaxWidth / width, kThumbnailMaxHeight);
            w = kThumbnailMaxWidth;
        }
        // Extreme shapes round down to 0: 10 x 10000 would get the width 10 * 56 / 10000 = 0 and
        // is raised to 1.
        w = std::max<int64_t>(w, 1);
        h = std::max<int64_t>(h, 1);
    }
    thumbWidth = int32_t(w);
    thumbHeight = int32_t(h);
    return true;
}

std::vector<uint8_t> encodeThumbnail(const uint8_t* bgra, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    if (!bgra || width <= 0 || height <= 0 || !panoInterface.writeJPG2Mem)
        return bytes;
    int length = 0;
    uint8_t* jpeg = panoInterface.writeJPG2Mem(const_cast<uint8_t*>(bgra), width, height, &length);
    if (jpeg && length > 0)
        bytes.assign(jpeg, jpeg + length);
    // The bytes were copied above, so the host's block can go back now, also when its length came
    // out as 0.
    if (jpeg && panoInterface.freeJPGMem)
        panoInterface.freeJPGMem(jpeg);
    return bytes;
}

void writeThumbnailPixels(ProjectOutStream& out, const uint8_t* bgra, int32_t width, int32_t height)
{
    writeThumbnailBytes(out, encodeThumbnail(bgra, width, height));
}

void writeThumbnailBytes(ProjectOutStream& out, const std::vector<uint8_t>& jpeg)
{
    out.writeInt32(int32_t(jpeg.size()));
    out.writeBytes(jpeg.data(), jpeg.size());
}

bool readThumbnail(ProjectInStream& in, int32_t version, std::vector<uint8_t>& jpeg)
{
    // Older files have no thumbnail section: nothing is consumed and jpeg stays as the caller
    // passed it.
    if (version < kVersionThumbnail)
        return true;
    int32_t length = 0;
    if (!in.readCount(length, 1))
        return false;
    const uint8_t* bytes = in.take(size_t(length));
    jpeg.assign(bytes, bytes + length);
    return true;
}

} // namespace kvl
