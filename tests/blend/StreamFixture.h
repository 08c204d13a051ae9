// Shared set-up of the seam and hole-filling tests: a started pool, an
// initialised stream-image manager in a private folder, helpers that build
// small stream images from per-pixel functions and read them back.
#pragma once

#include "core/DiskStreamImgManager.h"
#include "core/Pixel.h"
#include "core/StreamImage.h"
#include "core/ThreadPool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace blendtest {

using kvl::ZTRenderer::StreamImage;

constexpr int kWorkers = 4;

class PoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kvl::ThreadPool::pool.start(kWorkers); }
    void TearDown() override { kvl::ThreadPool::pool.stop(); }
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

} // namespace blendtest
