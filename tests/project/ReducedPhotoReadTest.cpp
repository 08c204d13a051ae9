// Reading a JPEG photo straight into its working copy, never holding it
// whole: for a table of photos (odd sizes, ratios just below and above whole
// steps, a single result row; colour and grey, baseline and progressive,
// with a profile of their own or none, cut short) and working sizes, the
// copy PanoImage::readReduced makes is the one the photo read whole,
// converted into the working profile and scaled makes, to the byte; the
// profile left on the photo, its damage report, its EXIF data and its size
// are the same too.
#include "core/ImageLoadOptions.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "support/GeneratedJpeg.h"
#include "support/FormatsFixture.h"
#include "support/PhotoCompare.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using testsupport::profileOf;
using testsupport::samePixels;

using Bytes = std::vector<uint8_t>;

enum Kind { plainRgb, ownProfile, grey, progressive, cutShort };

struct Case {
    int width, height, newWidth, newHeight;
    Kind kind;
};

const Case kCases[] = {
    {97, 61, 40, 25, plainRgb},      {640, 480, 213, 160, ownProfile}, {399, 301, 200, 151, ownProfile}, // just below 2
    {401, 303, 200, 151, plainRgb},  // just above 2
    {33, 9, 10, 1, ownProfile},      // one result row
    {250, 170, 249, 169, ownProfile}, // barely shrinking
    {301, 199, 100, 66, grey},       {517, 389, 172, 129, progressive}, {480, 320, 160, 107, cutShort},
    {1203, 37, 401, 12, progressive},
};

void writeJpeg(const std::string& path, const Case& c, const Bytes& icc)
{
    testsupport::GeneratedJpeg photo;
    photo.width = c.width;
    photo.height = c.height;
    photo.grey = c.kind == grey;
    photo.progressive = c.kind == progressive;
    photo.cutShort = c.kind == cutShort;
    photo.icc = icc;
    ASSERT_TRUE(testsupport::writeGeneratedJpeg(path, photo));
}

using ReducedPhotoRead = testsupport::FormatsTest<Case>;

TEST_P(ReducedPhotoRead, IsTheWholePhotoConvertedAndScaled)
{
    const Case c = GetParam();
    const Bytes own = testsupport::rgbTestProfile(1.8, 0.64);
    const std::string path = dir.file("photo.jpg");
    writeJpeg(path, c, c.kind == ownProfile || c.kind == progressive ? own : Bytes());
    const std::wstring file = Utf8ToWString(path);

    // A working space unlike the photo's, so that every pixel is converted;
    // and the photo's own, where nothing is.
    for (const bool foreignSpace : {true, false}) {
        SCOPED_TRACE(foreignSpace ? "converted" : "kept");
        ColorManagement cm;
        if (foreignSpace) {
            const Bytes working = testsupport::rgbTestProfile(2.4, 0.68);
            cm.setMemoryInputProfile(working.data(), int(working.size()));
        } else {
            cm.setMemoryInputProfile(own.data(), int(own.size()));
        }
        const PhotoProbe probe = InputImage::probeFile(file, nullptr, 0);
        ASSERT_TRUE(probe.recognised);
        ASSERT_EQ(probe.options.formatId, formats.jpegId);

        InputImage whole(file, nullptr, 0, &probe, true);
        ASSERT_EQ(whole.loadStatus, loadOk);
        ASSERT_TRUE(whole.image && whole.image->hasMemory());
        ColorManagement::applyColorProfile(whole.image, &cm);
        std::unique_ptr<PanoImage> expected(whole.image->scale(c.newWidth, c.newHeight, tPixelType(0)));
        ASSERT_TRUE(expected);

        InputImage unread(file, nullptr, 0, &probe, false);
        ASSERT_EQ(unread.loadStatus, loadOk);
        ASSERT_TRUE(unread.image);
        EXPECT_FALSE(unread.image->hasMemory());
        EXPECT_EQ(unread.metadata.exif != nullptr, whole.metadata.exif != nullptr);
        if (unread.metadata.exif && whole.metadata.exif)
            EXPECT_EQ(unread.metadata.exif->tagCount(), whole.metadata.exif->tagCount());
        std::unique_ptr<PanoImage> reduced(unread.image->readReduced(c.newWidth, c.newHeight, &cm));
        ASSERT_TRUE(reduced);
        EXPECT_FALSE(unread.image->hasMemory()) << "the photo was held whole after all";

        EXPECT_TRUE(samePixels(*expected, *reduced))
            << c.width << "x" << c.height << " to " << c.newWidth << "x" << c.newHeight << ", kind " << c.kind;
        EXPECT_EQ(profileOf(*reduced), profileOf(*expected));
        EXPECT_EQ(profileOf(*unread.image), profileOf(*whole.image));
        const ImageLoadOptions &a = whole.image->_fileInfo.options, &b = unread.image->_fileInfo.options;
        EXPECT_EQ(b.damage, a.damage);
        EXPECT_EQ(b.damage != 0, c.kind == cutShort);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_EQ(b.pixelType, a.pixelType);
        EXPECT_EQ(b.formatId, a.formatId);
        EXPECT_EQ(b.loadState, a.loadState);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReducedPhotoRead, ::testing::ValuesIn(kCases));

TEST_F(ReducedPhotoRead, RefusesWhatItCannotReadAsItReduces)
{
    const Case c = {64, 48, 32, 24, plainRgb};
    const std::string path = dir.file("photo.jpg");
    writeJpeg(path, c, Bytes());
    const std::wstring file = Utf8ToWString(path);
    const PhotoProbe probe = InputImage::probeFile(file, nullptr, 0);
    ASSERT_TRUE(probe.recognised);

    // An image with its pixels, and copies that do not shrink both sides.
    InputImage whole(file, nullptr, 0, &probe, true);
    EXPECT_EQ(whole.image->readReduced(32, 24, nullptr), nullptr);
    InputImage unread(file, nullptr, 0, &probe, false);
    EXPECT_EQ(unread.image->readReduced(64, 24, nullptr), nullptr);
    EXPECT_EQ(unread.image->readReduced(32, 48, nullptr), nullptr);
    EXPECT_EQ(unread.image->readReduced(0, 10, nullptr), nullptr);

    // A file gone since its header was read fails as a whole read fails.
    std::filesystem::remove(path);
    EXPECT_EQ(unread.image->readReduced(32, 24, nullptr), nullptr);
    EXPECT_EQ(unread.image->_fileInfo.options.loadState, 2u);
    EXPECT_FALSE(unread.image->hasMemory());
}

} // namespace
