// A started worker pool for the whole of a test program. Register once:
//   const auto* const env =
//       ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment(workers));
#pragma once

#include "core/ThreadPool.h"

#include <gtest/gtest.h>

namespace testsupport {

class PoolEnvironment : public ::testing::Environment {
public:
    explicit PoolEnvironment(int workers) : workers_(workers) {}
    void SetUp() override { kvl::ThreadPool::pool.start(workers_); }
    void TearDown() override { kvl::ThreadPool::pool.stop(); }

private:
    int workers_;
};

} // namespace testsupport
