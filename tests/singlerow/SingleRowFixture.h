// The set-up of the tests that stitch photos of the tests' data through the
// stitch driver: the engine works in the test's own temporary folder and its
// error boxes answer OK, the format modules come from the build tree, the
// settings hold a fresh installation's overlap limits and camera (40 mm on a
// 36 x 24 mm film, which the sample photos do not carry), and the project
// owns one new document of the given type. Document is the driver's class or
// a test's subclass of it that counts or fails its stages.
#pragma once

#include "core/Config.h"
#include "core/HostInterface.h"
#include "imageio/ImageFormats.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

template <class Document = kvl::singlerow::PanoramaSingleRow>
class SingleRowFixture : public ::testing::Test {
protected:
    SingleRowFixture(int32_t projectNumber, kvl::tPanoramaType type, const wchar_t* name)
        : project(projectNumber), type_(type), name_(name)
    {
    }

    void SetUp() override
    {
        kvl::resetPanoInterface();
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        kvl::globalConfig.minOverlap = 10;
        kvl::globalConfig.maxOverlap = 85;
        kvl::globalConfig.maxVertOffset = 10;
        project.options.initConfig();
        doc = new Document(&project, type_, name_);
        project.document = doc;
    }
    void TearDown() override
    {
        delete project.document;
        project.document = nullptr;
        Formats = nullptr;
        kvl::resetPanoInterface();
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    kvl::PanoramaProject project;
    Document* doc = nullptr; // owned by the project

private:
    kvl::tPanoramaType type_;
    std::wstring name_;
};
