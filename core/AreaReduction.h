// kvl::AreaReduction: the area-averaging reduction of a W x H image to a
// smaller NW x NH one (both sides shrink), one result row at a time, each
// from the few source rows it covers. PanoImage::scale runs it over a whole
// image; kvl::RowReducer feeds it source rows as a decoder hands them out, so
// that a photo's working copy is made without holding the photo whole, to
// the byte what the whole-image reduction makes. Both are used by one thread
// at a time; the reduction itself is read-only and may be shared.
#pragma once

#include "core/ImageData.h"

#include <cstdint>
#include <vector>

namespace kvl {

class AreaReduction {
public:
    AreaReduction(int width, int height, int newWidth, int newHeight);

    // The source rows result row Y reads: [firstRow(Y), endRow(Y)).
    int firstRow(int Y) const;
    int endRow(int Y) const;
    int newHeight() const { return NH; }

    // Result row Y from the source rows it covers, rows[y - base] being
    // source row y (S and D: uint8_t or uint16_t components of 4-channel
    // pixels). sums is the caller's scratch of newWidth * 5 floats.
    template <class S, class D>
    void row(int Y, const uint8_t* const* rows, int base, float* sums, D* out) const;

private:
    int W, H, NW, NH;
    float rx, ry, threshold;
    // How each source column splits between at most two result columns (a
    // source pixel is narrower than a result pixel).
    std::vector<int> col0;
    std::vector<float> frac0;
};

// Takes the source rows of an 8-bit BGRA image in order, 0 .. height - 1,
// and writes each result row into `target` (newWidth x newHeight, 8-bit) as
// soon as the rows it covers are in; it keeps only those rows.
class RowReducer {
public:
    RowReducer(int width, int height, tbaseImageData* target);
    // Copies source row y (the next one; width * 4 bytes).
    void push(const uint8_t* row);
    // Every source row was pushed (every result row is written).
    bool complete() const { return next >= reduction.newHeight(); }

private:
    AreaReduction reduction;
    tbaseImageData* target;
    size_t rowBytes;
    int pushed = 0; // source rows pushed so far
    int next = 0;   // the next result row to write
    int base = 0;   // the source row held in held[0]
    std::vector<std::vector<uint8_t>> held, spare;
    std::vector<const uint8_t*> pointers;
    std::vector<float> sums;
};

} // namespace kvl
