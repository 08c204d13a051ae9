// A test fixture whose tests each get the stream-image manager in a private
// swap folder, and leave it shut down with the budget cap lifted; and a check
// of the manager's accounting.
#pragma once

#include "core/DiskStreamImgManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

class StreamManagerFixture : public ::testing::Test {
protected:
    void SetUp() override { kvl::ZTRenderer::DiskStreamImgManager::initialize(temp.wpath()); }
    void TearDown() override
    {
        kvl::ZTRenderer::DiskStreamImgManager::limitBudget(0);
        kvl::ZTRenderer::DiskStreamImgManager::shutdown();
    }
    TempDir temp;
};

// The manager's count of blocks in memory agrees with the blocks the images
// hold once no transfer is under way.
inline void expectAccountingSettled(const std::vector<kvl::ZTRenderer::StreamImage*>& images)
{
    int held = 0;
    for (const kvl::ZTRenderer::StreamImage* img : images) {
        int inMemory = 0;
        for (int b = 0; b < img->numBlocks; ++b) inMemory += img->blocks[size_t(b)] != nullptr;
        EXPECT_EQ(img->loadedBlocks, inMemory);
        held += inMemory;
    }
    EXPECT_EQ(kvl::ZTRenderer::DiskStreamImgManager::numBlocksInMemory, held);
}

} // namespace testsupport
