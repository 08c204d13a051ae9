// How a resampling kernel reaches the rows of the image it samples. An
// in-memory image is read in place and holds nothing. A disk-streamed image
// (anything with getLine/unlockLine) is fetched read-only, which pins the
// row's block for the calling pool slot; the access remembers every row it
// fetched and releases each once, top to bottom, when it goes out of scope -
// after the kernel has written its output, and also when a later fetch
// throws (out of memory), so the pins always balance. Used once per sample
// on the calling thread; never shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kvl {
namespace resample_detail {

template <class Image, class = void>
struct IsStreamedImage : std::false_type {};
template <class Image>
struct IsStreamedImage<Image, std::void_t<decltype(std::declval<Image&>().getLine(0, true)),
                                          decltype(std::declval<Image&>().unlockLine(0))>> : std::true_type {};

template <class Image, int N, bool streamed = IsStreamedImage<Image>::value>
class RowAccess;

// In-memory rows: the row table of the image, nothing to release.
template <class Image, int N>
class RowAccess<Image, N, false> {
public:
    explicit RowAccess(const Image& img) : img(img) {}
    // The caller picks the kernel of the image's pixel type.
    template <class PX>
    bool holds() const { return true; }
    template <class PX>
    const PX* fetch(int r) { return img.template line<PX>(r); }

private:
    const Image& img;
};

// Streamed rows. A neighbourhood's rows nearly always share one block, and
// a pinned block stays resident with its lines `stride` bytes apart, so the
// access fetches (and pins) only the first row it needs of each block and
// finds that block's further rows beside it: one pin per block instead of
// one per row keeps the locked counter updates, the dominant cost of a
// streamed sample, to one or two per sample. At most N rows are fetched.
template <class Image, int N>
class RowAccess<Image, N, true> {
public:
    // Sampling does not change the pixels; fetching only moves the image's
    // pins and its block cache, which is why a const kernel may do it.
    explicit RowAccess(const Image& img) : img(const_cast<Image&>(img)) {}
    RowAccess(const RowAccess&) = delete;
    RowAccess& operator=(const RowAccess&) = delete;
    ~RowAccess()
    {
        for (int i = 0; i < count; ++i) img.unlockLine(fetched[i]);
    }
    // A kernel of another pixel size would read past the end of each row.
    template <class PX>
    bool holds() const { return img.bytesPerPixel == int(sizeof(PX)); }
    // r lies in [0, height) and rows come in ascending order: the frame
    // never asks for a row outside, nor goes back up.
    template <class PX>
    const PX* fetch(int r)
    {
        if (r >= heldEnd) { // no block held yet, or r lies past the held one
            const uint8_t* line = img.getLine(r, true);
            fetched[count++] = r; // after the fetch: a throwing getLine left no pin
            heldEnd = (int64_t(r) / img.linesPerBlock + 1) * img.linesPerBlock;
            heldRow = r;
            heldLine = line;
            return reinterpret_cast<const PX*>(line);
        }
        return reinterpret_cast<const PX*>(heldLine + std::ptrdiff_t(r - heldRow) * img.stride);
    }

private:
    Image& img;
    int fetched[N];
    int count = 0;
    int64_t heldEnd = -1; // one past the last row of the held block
    int heldRow = 0;
    const uint8_t* heldLine = nullptr;
};

} // namespace resample_detail
} // namespace kvl
