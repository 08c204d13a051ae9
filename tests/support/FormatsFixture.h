// A parameterised test that reads photos through the image-format modules
// of the build, with colour management on and the pool's workers running.
#pragma once

#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ImageFormats.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <class Param>
class FormatsTest : public ::testing::TestWithParam<Param> {
protected:
    static void SetUpTestSuite() { kvl::ThreadPool::pool.start(4); }
    static void TearDownTestSuite() { kvl::ThreadPool::pool.stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(formats.setup(kvl::Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        kvl::ColorManagement::cmsEnabled = true;
    }
    void TearDown() override { Formats = nullptr; }

    TempDir dir;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

} // namespace testsupport
