// EXIF and GPS directory fields between libtiff and our entry lists. libtiff
// hands each field in the C type its field table names (16- or 32-bit
// integers, float or double for rationals, counted or fixed arrays); these
// helpers ask the table and convert, so the reader and writer need not know
// each tag.
#include "modules/tiff/TiffFormat.h"

#include <cmath>
#include <cstring>

namespace kvl::io {

namespace {

// Values of one field we carry at most (GPS coordinates have three).
constexpr uint32_t kMaxValues = 8;

void rationalOf(double v, uint32_t* num, uint32_t* den)
{
    if (!(v >= 0.0) || v > 4e9) {
        *num = 0, *den = 1;
        return;
    }
    // The tolerance grows with d, so the fraction stays within 1e-6 of v, or d stops at a million.
    // For 0.004 the denominators 1, 10 and 100 fail and 1000 gives 4/1000.
    uint32_t d = 1;
    while (d < 1000000 && std::fabs(v * d - std::round(v * d)) > 1e-6 * d)
        d *= 10;
    *num = uint32_t(std::llround(v * d)), *den = d;
}

// Reads element i of an array libtiff handed out. The size is that of the C type in memory, not of
// the type in the file: a rational arrives as float or double.
double valueAt(const void* data, int size, bool real, uint32_t i)
{
    if (real)
        return size == 8 ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i];
    switch (size) {
    case 1: return static_cast<const uint8_t*>(data)[i];
    case 2: return static_cast<const uint16_t*>(data)[i];
    default: return static_cast<const uint32_t*>(data)[i];
    }
}

} // namespace

// Works on the directory that is current in tif, so the caller must have switched to it. A tag
// that is unknown or absent is skipped and the rest still read. Pointers obtained here belong to
// libtiff: their contents are copied into entries and never freed.
void readTiffTags(TIFF* tif, uint8_t dir, const uint16_t* tags, size_t count, std::vector<ExifEntry>& out)
{
    for (size_t t = 0; t < count; ++t) {
        const uint16_t tag = tags[t];
        const TIFFField* fip = TIFFFindField(tif, tag, TIFF_ANY);
        if (!fip)
            continue;
        const TIFFDataType type = TIFFFieldDataType(fip);
        const int size = TIFFFieldSetGetSize(fip);
        const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
        if (type == TIFF_ASCII) {
            char* text = nullptr;
            if (TIFFGetField(tif, tag, &text) && text && *text)
                out.push_back(asciiEntry(dir, tag, text));
            continue;
        }
        uint32_t n = 0;
        double values[kMaxValues];
        // TIFFGetField is variadic, so the arguments must match the field's calling form exactly:
        // count and pointer, pointer alone, or the address of one value.
        if (TIFFFieldPassCount(fip)) {
            void* data = nullptr;
            // TIFF_VARIABLE2 fields write a 32-bit count, the others a 16-bit one; the wrong width
            // would leave a wrong count or overwrite memory.
            if (TIFFFieldReadCount(fip) == TIFF_VARIABLE2) {
                if (!TIFFGetField(tif, tag, &n, &data))
                    continue;
            } else {
                uint16_t n16 = 0;
                if (!TIFFGetField(tif, tag, &n16, &data))
                    continue;
                n = n16;
            }
            if (!data)
                continue;
            n = std::min(n, kMaxValues);
            for (uint32_t i = 0; i < n; ++i)
                values[i] = valueAt(data, size, real, i);
        } else if (TIFFFieldReadCount(fip) > 1) {
            void* data = nullptr;
            if (!TIFFGetField(tif, tag, &data) || !data)
                continue;
            // No count is returned for a fixed array; its length comes from the field table, such
            // as 3 for a GPS latitude.
            n = std::min(uint32_t(TIFFFieldReadCount(fip)), kMaxValues);
            for (uint32_t i = 0; i < n; ++i)
                values[i] = valueAt(data, size, real, i);
        } else {
            // libtiff writes as many bytes as the field's C type has, so the union offers room for
            // the widest, and size picks the member to read back.
            union {
                uint8_t u8;
                uint16_t u16;
                uint32_t u32;
                float f;
                double d;
            } v = {};
            if (!TIFFGetField(tif, tag, &v))
                continue;
            n = 1;
            values[0] = real ? (size == 8 ? v.d : v.f) : size == 1 ? v.u8 : size == 2 ? v.u16 : v.u32;
        }
        if (n == 0)
            continue;
        ExifEntry e;
        e.dir = dir, e.tag = tag, e.count = n;
        if (real) {
            e.type = 5;
            // Numerator and denominator alternate: 51, 30 and 12.5 become 51/1, 30/1, 125/10.
            uint32_t pairs[2 * kMaxValues];
            for (uint32_t i = 0; i < n; ++i)
                rationalOf(values[i], &pairs[2 * i], &pairs[2 * i + 1]);
            e = rationalEntry(dir, tag, pairs, n);
        } else {
            e.type = type == TIFF_BYTE || type == TIFF_UNDEFINED ? uint16_t(type) : type == TIFF_LONG ? 4 : 3;
            const uint32_t unit = exifTypeSize(e.type);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t x = uint32_t(values[i]);
                // Integers are stored low byte first, whatever the machine: 400 as a SHORT is
                // 0x90, 0x01.
                for (uint32_t b = 0; b < unit; ++b)
                    e.data.push_back(uint8_t(x >> (8 * b)));
            }
        }
        out.push_back(std::move(e));
    }
}

// The reverse of readTiffTags: values pass through double, then into the C type the field table
// asks for. The entry's stored type may therefore differ from the field's.
void writeTiffTags(TIFF* tif, uint8_t dir, const std::vector<ExifEntry>& entries)
{
    for (const ExifEntry& e : entries) {
        if (e.dir != dir)
            continue;
        const TIFFField* fip = TIFFFindField(tif, e.tag, TIFF_ANY);
        if (!fip)
            continue;
        const TIFFDataType type = TIFFFieldDataType(fip);
        const int size = TIFFFieldSetGetSize(fip);
        const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
        if (type == TIFF_ASCII) {
            // c_str() ends the text at its first zero byte, so a terminator kept in the data does
            // no harm.
            if (e.type == 2)
                TIFFSetField(tif, e.tag, std::string(e.data.begin(), e.data.end()).c_str());
            continue;
        }
        // The entry's values as numbers, whatever their stored type.
        double values[kMaxValues];
        uint32_t n = std::min(e.count, kMaxValues);
        for (uint32_t i = 0; i < n; ++i) {
            // Type 10 is a signed rational: its bits are reinterpreted, so 0xFFFFFFFF over 3 is
            // -1/3. A zero denominator gives 0 instead of a division. The first unreadable value
            // cuts n to those before it and so ends the loop.
            uint32_t a = 0, b = 0;
            if (entryRational(e, i, &a, &b))
                values[i] = b ? (e.type == 10 ? double(int32_t(a)) / int32_t(b) : double(a) / b) : 0.0;
            else if (entryInteger(e, i, &a))
                values[i] = a;
            else
                n = i;
        }
        if (n == 0)
            continue;
        // Variable counts are negative constants, so readCount <= 1 alone does not mean a single
        // value; pass has to be tested with it.
        const int readCount = TIFFFieldReadCount(fip);
        const bool pass = TIFFFieldPassCount(fip) != 0;
        if (!pass && readCount > 1 && uint32_t(readCount) != n)
            continue; // a fixed-size field needs all its values
        if (!pass && readCount <= 1) {
            if (real)
                TIFFSetField(tif, e.tag, values[0]); // float travels as double
            else
                TIFFSetField(tif, e.tag, uint32_t(values[0]));
            continue;
        }
        // Sized for eight doubles, the widest case. Elements are packed at the field's own width,
        // so three floats start at 0, 4 and 8.
        uint8_t buffer[kMaxValues * 8];
        for (uint32_t i = 0; i < n; ++i) {
            if (real && size == 8) {
                std::memcpy(buffer + 8 * i, &values[i], 8);
            } else if (real) {
                float f = float(values[i]);
                std::memcpy(buffer + 4 * i, &f, 4);
            } else if (size == 1) {
                buffer[i] = uint8_t(values[i]);
            } else if (size == 2) {
                uint16_t v = uint16_t(values[i]);
                std::memcpy(buffer + 2 * i, &v, 2);
            } else {
                uint32_t v = uint32_t(values[i]);
                std::memcpy(buffer + 4 * i, &v, 4);
            }
        }
        // Same three calling forms as in reading, with the count as 32 bits for TIFF_VARIABLE2 and
        // as int otherwise. libtiff copies the array, so the local buffer may be reused for the
        // next entry.
        if (!pass)
            TIFFSetField(tif, e.tag, buffer);
        else if (readCount == TIFF_VARIABLE2)
            TIFFSetField(tif, e.tag, n, buffer);
        else
            TIFFSetField(tif, e.tag, int(n), buffer);
    }
}

} // namespace kvl::io
