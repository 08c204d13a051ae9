// Helpers of the streamed-kernel tests: a pool and a stream-image manager for
// the whole program, stream copies of in-memory test images (paged out once,
// so that every later fetch reloads a clean block and a write would show as
// a dirty block), the pin and dirty state of an image, and a recording
// stand-in for a stream image that logs every fetch and release on the way
// to the real one.
#pragma once

#include "core/DiskStreamImgManager.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "resample/KernelModes.h"
#include "resample/KernelTestSupport.h"
#include "support/TempDir.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace kvl::test {

using ZTRenderer::DiskStreamImgManager;
using ZTRenderer::StreamImage;

constexpr int kStreamWorkers = 4;

// The pool starts before any image, so that images size their pins for it.
class StreamEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ThreadPool::pool.start(kStreamWorkers);
        DiskStreamImgManager::initialize(temp.wpath());
    }
    void TearDown() override
    {
        DiskStreamImgManager::limitBudget(0);
        DiskStreamImgManager::shutdown();
        ThreadPool::pool.stop();
    }

private:
    testsupport::TempDir temp;
};

// A stream image holding the pixels of `src`, in blocks of `linesPerBlock`
// lines, every block written and then swapped out.
template <class PX>
std::unique_ptr<StreamImage> streamCopy(const tbaseImageData& src, int linesPerBlock = 3)
{
    const int stride = src.width * int(sizeof(PX));
    std::unique_ptr<StreamImage> img(
        StreamImage::create(src.width, src.height, PX::pixelType, ZTRenderer::fillBlack,
                            std::max(1, stride * linesPerBlock)));
    for (int y = 0; y < src.height; ++y) {
        uint8_t* line = img->getLine(y, false);
        std::memcpy(line, src.line(y), size_t(stride));
        img->unlockLine(y);
    }
    for (int b = 0; b < img->numBlocks; ++b) img->swapOut(b);
    return img;
}

inline bool allPinsReleased(const StreamImage& img)
{
    for (int b = 0; b < img.numBlocks; ++b)
        if (img.pinCount(b) != 0) return false;
    return true;
}

inline bool noBlockWritten(const StreamImage& img)
{
    for (int b = 0; b < img.numBlocks; ++b)
        if (img.dirty[size_t(b)].load()) return false;
    return true;
}

template <class PX>
PX sampleStream(const StreamImage& img, int mode, bool wrap, double x, double y)
{
    PX out;
    std::memset(&out, 0x5A, sizeof out);
    if (wrap)
        (img.*kernelOf<PX, true, StreamImage>(mode))(x, y, out);
    else
        (img.*kernelOf<PX, false, StreamImage>(mode))(x, y, out);
    return out;
}

// Looks like a stream image to the kernel frame and forwards to a real one.
// Can be told to fail a fetch with the allocation failure a block load
// throws (before any pin is taken, as the real getLine leaves it).
struct RecordingStream {
    explicit RecordingStream(StreamImage& img)
        : img(img), width(img.width), height(img.height), bytesPerPixel(img.bytesPerPixel),
          linesPerBlock(img.linesPerBlock), stride(img.stride)
    {
    }
    uint8_t* getLine(int y, bool readOnly)
    {
        if (failAtFetch >= 0 && int(fetched.size()) == failAtFetch) throw std::bad_alloc();
        if (!readOnly) ++writeFetches;
        if (y < 0 || y >= height) ++outsideFetches;
        uint8_t* line = img.getLine(y, readOnly);
        fetched.push_back(y);
        return line;
    }
    void unlockLine(int y)
    {
        released.push_back(y);
        img.unlockLine(y);
    }
    void clear()
    {
        fetched.clear();
        released.clear();
    }

    StreamImage& img;
    int width, height, bytesPerPixel, linesPerBlock, stride;
    std::vector<int> fetched, released;
    int writeFetches = 0;
    int outsideFetches = 0;
    int failAtFetch = -1;
};

// The rows a sample fetches of the neighbourhood rows `rows` (ascending,
// inside the image): the first of each block; the block's further rows are
// read beside it while it is pinned.
inline std::vector<int> firstRowOfEachBlock(const std::vector<int>& rows, int linesPerBlock)
{
    std::vector<int> first;
    for (int r : rows)
        if (first.empty() || first.back() / linesPerBlock != r / linesPerBlock) first.push_back(r);
    return first;
}

// Runs f(std::integral_constant<int, mode>) for the modes 0..11.
template <class F, int... modes>
void forEachModeImpl(F&& f, std::integer_sequence<int, modes...>)
{
    (f(std::integral_constant<int, modes>{}), ...);
}
template <class F>
void forEachMode(F&& f)
{
    forEachModeImpl(f, std::make_integer_sequence<int, kKernelCount>{});
}

// The frame of mode M on any image, as the kernel members run it.
template <int M, class PX, bool wrap, class Image>
void sampleFrame(Image& img, double x, double y, PX& out)
{
    using Mode = resample_detail::KernelMode<M>;
    resample_detail::sampleSeparable<PX, wrap, typename Mode::Weights, Mode::alphaRule>(img, x, y, out);
}

// A test image with some taps without data, in the type's own units.
template <class PX>
std::unique_ptr<tbaseImageData> patchyImage(int w, int h, uint32_t seed, int holeEvery = 11)
{
    Lcg rng(seed);
    return makeImage<PX>(w, h, [&](int, int) {
        PX p = makePixel<PX>(rng.unit(), rng.unit(), rng.unit(), 0.2 + 0.8 * rng.unit());
        if (holeEvery > 0 && rng.next() % uint32_t(holeEvery) == 0) setInvalid(p);
        return p;
    });
}

} // namespace kvl::test
