/*
 * Reads and writes tone curves as files, with the byte format kept apart from the file access.
 * Loading takes two steps: the bytes are parsed into a CurveFileData, which takeCurveFile then
 * copies into a live curve. Saving builds all the bytes in memory and writes them in one go. Mode
 * 0 carries tables, the other modes carry points, and fileChannel fixes the channel order for both
 * directions.
 */
#include "filters/CurveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvl {

_CurveChannel* fileChannel(_CurveStruct& curve, int index)
{
    _CurveChannel* order[4] = {&curve.red, &curve.green, &curve.blue, &curve.master};
    return order[index];
}

const _CurveChannel* fileChannel(const _CurveStruct& curve, int index)
{
    // The cast only reuses the order above; the result is const again, so the curve is not
    // modified.
    return fileChannel(const_cast<_CurveStruct&>(curve), index);
}

bool parseCurveFile(const uint8_t* data, size_t size, CurveFileData& out)
{
    size_t at = 0;
    // at never passes size, so size - at cannot wrap around.
    auto take = [&](void* dst, size_t n) {
        if (size - at < n)
            return false;
        std::memcpy(dst, data + at, n);
        at += n;
        return true;
    };
    if (!data || size < 4 || std::memcmp(data, kCurveFileMagic, 3) != 0)
        return false;
    at = 3;
    uint8_t mode = 0;
    // Cannot fail, as size is at least 4 here.
    take(&mode, 1);
    if (mode > 2)
        return false;
    CurveFileData file;
    file.mode = mode;
    if (mode == 0) {
        for (auto& lut : file.lut)
            if (!take(lut, 256))
                return false;
    } else {
        for (auto& list : file.points) {
            uint8_t c[4];
            if (!take(c, 4))
                return false;
            const uint32_t count = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
            // The count is bounded before the list is resized; 20 points need 40 more bytes.
            // Coordinates need no check, being single bytes.
            if (count < 1 || count > kMaxCurveFilePoints || size - at < 2 * size_t(count))
                return false;
            list.resize(count);
            for (tpoint& p : list) {
                p.x = data[at++];
                p.y = data[at++];
            }
            std::stable_sort(list.begin(), list.end());
        }
    }
    out = std::move(file);
    return true;
}

bool readCurveFile(const char* path, CurveFileData& out)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    // A longer file is cut at this size, which loses only trailing bytes that the parser ignores.
    std::vector<uint8_t> bytes(kMaxCurveFileBytes);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return parseCurveFile(bytes.data(), n, out);
}

void takeCurveFile(const CurveFileData& file, _CurveStruct& curve)
{
    for (int i = 0; i < 4; ++i) {
        _CurveChannel* ch = fileChannel(curve, i);
        if (file.mode == 0) {
            std::memcpy(ch->lut, file.lut[i], 256);
            std::memcpy(ch->manualLut, file.lut[i], 256);
        } else {
            // The channel's tables keep their old contents in this case.
            ch->points = file.points[i];
        }
    }
}

std::vector<uint8_t> curveFileBytes(const _CurveStruct& curve)
{
    std::vector<uint8_t> out(kCurveFileMagic, kCurveFileMagic + 3);
    // Falls back to curve mode, so the mode byte is one that parseCurveFile accepts.
    const int mode = curve.mode >= 0 && curve.mode <= 2 ? curve.mode : 1;
    out.push_back(uint8_t(mode));
    for (int i = 0; i < 4; ++i) {
        const _CurveChannel* ch = fileChannel(curve, i);
        if (mode == 0) {
            out.insert(out.end(), ch->lut, ch->lut + 256);
            continue;
        }
        const uint32_t n = uint32_t(ch->points.size());
        // Lowest byte first whatever the machine: 2 points give 2, 0, 0, 0.
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(n >> (8 * b)));
        for (const tpoint& p : ch->points) {
            // Only the low eight bits are kept, so coordinates must lie in 0 to 255.
            out.push_back(uint8_t(p.x));
            out.push_back(uint8_t(p.y));
        }
    }
    return out;
}

bool writeCurveFile(const char* path, const _CurveStruct& curve)
{
    std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f)
        return false;
    const std::vector<uint8_t> bytes = curveFileBytes(curve);
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; it also reports buffered data
    // that could not be written out.
    return std::fclose(f) == 0 && whole;
}

} // namespace kvl
