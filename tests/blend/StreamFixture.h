// Shared set-up of the seam and hole-filling tests: a started pool, an
// initialised stream-image manager in a private folder, helpers that build
// small stream images from per-pixel functions and read them back.
#pragma once

#include "blend/SeamContour.h"
#include "core/DiskStreamImgManager.h"
#include "core/Pixel.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "support/TempDir.h"
#include "support/PoolEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace blendtest {

using kvl::ZTRenderer::StreamImage;

constexpr int kWorkers = 4;

struct PoolEnvironment : testsupport::PoolEnvironment {
    PoolEnvironment() : testsupport::PoolEnvironment(kWorkers) {}
};

// Runs fn with the pool's workers, or on the calling thread alone.
inline void withWorkers(bool parallel, const std::function<void()>& fn)
{
    if (parallel) {
        fn();
        return;
    }
    kvl::ThreadPool::pool.stop();
    fn();
    kvl::ThreadPool::pool.start(kWorkers);
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { kvl::ZTRenderer::DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override
    {
        images.clear();
        kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    }

    StreamImage* make(int w, int h, int type, int fill = kvl::ZTRenderer::fillBlack)
    {
        images.emplace_back(StreamImage::create(w, h, type, fill));
        return images.back().get();
    }

    // A w x h image of pixel type T filled from pixel(x, y).
    template <class T>
    StreamImage* build(int w, int h, int type, const std::function<T(int, int)>& pixel)
    {
        StreamImage* img = make(w, h, type);
        for (int y = 0; y < h; ++y) {
            T* row = reinterpret_cast<T*>(img->getLine(y, false));
            for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
            img->unlockLine(y);
        }
        return img;
    }

    template <class T>
    static std::vector<T> read(StreamImage* img)
    {
        std::vector<T> out(size_t(img->width) * size_t(img->height));
        for (int y = 0; y < img->height; ++y) {
            const uint8_t* row = img->getLine(y, true);
            std::memcpy(&out[size_t(y) * size_t(img->width)], row, size_t(img->width) * sizeof(T));
            img->unlockLine(y);
        }
        return out;
    }

    testsupport::TempDir temp;
    std::vector<std::unique_ptr<StreamImage>> images;
};

// A closed contour around the square [x0, x0 + n] x [y0, y0 + n], clockwise
// on screen (right, down, left, up), one step per pixel; point i is movable
// when movable[i % size] is 'M'.
inline kvl::ZTRenderer::Contour squareContour(int x0, int y0, int n, const std::string& movable = "M")
{
    static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    kvl::ZTRenderer::Contour c;
    kvl::tpoint p{x0, y0};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < n; ++i) {
            const kvl::tpoint q{p.x + dx[side], p.y + dy[side]};
            c.push_back({false, p, false, q});
            p = q;
        }
    for (size_t i = 0; i < c.size(); ++i) {
        c[i].movable1 = movable[i % movable.size()] == 'M';
        c[i].movable2 = movable[(i + 1) % movable.size()] == 'M';
    }
    return c;
}

} // namespace blendtest
