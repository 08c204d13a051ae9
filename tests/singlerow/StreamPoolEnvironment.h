// The set-up of the tests that blend: a started worker pool and the
// stream-image manager in a private folder, for the whole test program.
// Register once per program:
//   const auto* const env = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);
#pragma once

#include "core/DiskStreamImgManager.h"
#include "core/ThreadPool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

class StreamPoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        kvl::ThreadPool::pool.start(4);
        kvl::ZTRenderer::DiskStreamImgManager::initialize(temp.wpath());
    }
    void TearDown() override
    {
        kvl::ZTRenderer::DiskStreamImgManager::shutdown();
        kvl::ThreadPool::pool.stop();
    }
    testsupport::TempDir temp;
};
