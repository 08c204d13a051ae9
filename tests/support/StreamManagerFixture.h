// A test fixture whose tests each get the stream-image manager in a private
// swap folder, and leave it shut down with the budget cap lifted.
#pragma once

#include "core/DiskStreamImgManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

} // namespace testsupport
