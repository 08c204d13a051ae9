// Reading a JPEG photo straight into its working copy, never holding it
// whole: for a table of photos (odd sizes, ratios just below and above whole
// steps, a single result row; colour and grey, baseline and progressive,
// with a profile of their own or none, cut short) and working sizes, the
// copy PanoImage::readReduced makes is the one the photo read whole,
// converted into the working profile and scaled makes, to the byte; the
// profile left on the photo, its damage report, its EXIF data and its size
// are the same too. The photos are written here with libjpeg.
#include "core/ImageLoadOptions.h"
#include "core/PanoImage.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/FormatRecord.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using Bytes = std::vector<uint8_t>;

// An RGB profile with primaries of its own and the gamma given.
Bytes rgbProfile(double gamma, double redX)
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{redX, 0.33, 1.0}, {0.22, 0.70, 1.0}, {0.15, 0.07, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsFreeToneCurve(curve);
    cmsCloseProfile(p);
    return bytes;
}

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

// Writes a JPEG of smooth gradients with some detail, so that the working
// copy's averages and the conversion have something to do.
void writeJpeg(const std::string& path, const Case& c, const Bytes& icc)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    jpeg_compress_struct cinfo = {};
    jpeg_error_mgr err = {};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    const bool isGrey = c.kind == grey;
    cinfo.input_components = isGrey ? 1 : 3;
    cinfo.in_color_space = isGrey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (c.kind == progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(c.width) * 3);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const int detail = ((x / 3) ^ (y / 5)) & 1 ? 40 : 0;
            const uint8_t r = uint8_t((x * 255 / std::max(1, c.width - 1) + detail) & 255);
            const uint8_t g = uint8_t((y * 255 / std::max(1, c.height - 1)) ^ (x & 15));
            const uint8_t b = uint8_t(128 + 100 * ((x + y) % 7 == 0));
            if (isGrey)
                row[size_t(x)] = uint8_t((r + g + b) / 3);
            else
                row[3 * size_t(x)] = r, row[3 * size_t(x) + 1] = g, row[3 * size_t(x) + 2] = b;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    if (c.kind == cutShort) std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 5);
}

bool samePixels(const PanoImage& a, const PanoImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.line(y), b.line(y), size_t(a.width) * size_t(a.bytesPerPixel)) != 0) return false;
    return true;
}

Bytes profileOf(const PanoImage& image)
{
    return image.iccProfile ? Bytes(image.iccProfile, image.iccProfile + image.iccProfileSize) : Bytes();
}

class ReducedPhotoRead : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(4); }
    static void TearDownTestSuite() { ThreadPool::pool.stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
        ColorManagement::cmsEnabled = true;
    }
    void TearDown() override { Formats = nullptr; }

    testsupport::TempDir dir;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_P(ReducedPhotoRead, IsTheWholePhotoConvertedAndScaled)
{
    const Case c = GetParam();
    const Bytes own = rgbProfile(1.8, 0.64);
    const std::string path = dir.file("photo.jpg");
    writeJpeg(path, c, c.kind == ownProfile || c.kind == progressive ? own : Bytes());
    const std::wstring file = Utf8ToWString(path);

    // A working space unlike the photo's, so that every pixel is converted;
    // and the photo's own, where nothing is.
    for (const bool foreignSpace : {true, false}) {
        SCOPED_TRACE(foreignSpace ? "converted" : "kept");
        ColorManagement cm;
        if (foreignSpace) {
            const Bytes working = rgbProfile(2.4, 0.68);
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
