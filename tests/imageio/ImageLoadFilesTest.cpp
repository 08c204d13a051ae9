// End to end on real files written by ImageMagick (metadata set with
// exiftool): a 16-bit TIFF with an ICC profile and a JPEG with EXIF
// orientation 6 are loaded through the built modules into panorama images,
// reloaded from their source, saved again and checked with exiftool. Skipped
// when a tool is missing.
#include "core/PanoImage.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ColorProfile.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "imageio/ImageLoading.h"
#include "project/ImgHistory.h"
#include "imageio/ImgMetadata.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kvl;

namespace {

using Bytes = std::vector<uint8_t>;

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Tag values by name, one exiftool run per file (a missing tag reads "-").
std::map<std::string, std::string> tags(const std::string& file, const std::vector<std::string>& names)
{
    std::string command = "exiftool -f -s -s -s";
    for (const std::string& n : names)
        command += " -" + n;
    std::string out = capture(command + " '" + file + "'") + "\n";
    std::map<std::string, std::string> values;
    size_t start = 0;
    for (const std::string& n : names) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            break;
        values[n] = out.substr(start, end - start);
        start = end + 1;
    }
    return values;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A profile with its own primaries, so that it is recognisably not the
// modules' default.
Bytes makeProfile()
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Zentrel test RGB");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, description);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsMLUfree(description);
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(p);
    return bytes;
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("convert") || !haveTool("exiftool"))
            GTEST_SKIP() << "ImageMagick or exiftool is not installed";
        std::string dir = std::string(ZENTREL_BINARY_DIR) + "/bin/io/";
        ASSERT_TRUE(formats.setup(wide(dir)).ok());
    }
    void TearDown() override { Formats = nullptr; }

    // Probes the file and creates an image for it, as the input images do.
    std::unique_ptr<PanoImage> open(const std::string& path, bool keepHighBitDepth)
    {
        ImageReader reader;
        reader.path = wide(path);
        reader.loadParameter = 46;
        reader.options.keepHighBitDepth = keepHighBitDepth;
        if (!formats.loadImage(reader.path.c_str(), nullptr, nullptr, nullptr, reader.options, nullptr, nullptr,
                               true, 46, nullptr, false))
            return nullptr;
        reader.options.sourcePixelType = reader.options.pixelType;
        return std::make_unique<PanoImage>(reader);
    }

    testsupport::TempDir dir;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

// The 16-bit pixels ImageMagick itself reads from a file, as B, G, R.
std::vector<uint16_t> magickPixels16(const std::string& file, const std::string& raw)
{
    std::vector<uint16_t> out;
    if (!run("convert '" + file + "' -depth 16 -endian LSB rgb:'" + raw + "'"))
        return out;
    Bytes b = readFile(raw);
    for (size_t i = 0; i + 5 < b.size(); i += 6) {
        auto v = [&](size_t k) { return uint16_t(b[i + k] | b[i + k + 1] << 8); };
        out.push_back(v(4)), out.push_back(v(2)), out.push_back(v(0));
    }
    return out;
}

std::vector<uint16_t> imagePixels16(const PanoImage& img)
{
    std::vector<uint16_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(img.line<uint16_t>(y)[4 * x + c]);
    return out;
}

} // namespace

TEST_F(ImageFiles, SixteenBitTiffWithProfileLoadsReloadsAndSaves)
{
    const Bytes icc = makeProfile();
    std::ofstream(dir.file("test.icc"), std::ios::binary).write(reinterpret_cast<const char*>(icc.data()),
                                                                std::streamsize(icc.size()));
    const std::string src = dir.file("source.tif");
    ASSERT_TRUE(run("convert -size 7x5 gradient:'#102030-#f0e0d0' -fill '#123456' -draw 'point 6,0' -depth 16 "
                    "-profile '" + dir.file("test.icc") + "' '" + src + "'"));
    const std::vector<uint16_t> expected = magickPixels16(src, dir.file("source.raw"));
    ASSERT_EQ(expected.size(), 7u * 5u * 3u);

    std::unique_ptr<PanoImage> img = open(src, true);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelType, pxBGRA16);
    EXPECT_EQ(img->width, 7);
    ExifInfo exif;
    ColorProfile profile;
    ASSERT_TRUE(img->readFromFile(&exif, &profile, false));
    EXPECT_EQ(img->_fileInfo.options.formatId, formats.tiffId);
    EXPECT_EQ(Bytes(profile.data, profile.data + profile.size), icc);
    EXPECT_EQ(imagePixels16(*img), expected);
    EXPECT_EQ(img->line<uint16_t>(4)[4 * 6 + 3], 0) << "opaque";

    // Dropped pixels come back from the source file with the profile.
    img->freeMemory();
    BackupFile source;
    ASSERT_TRUE(img->reload(source, nullptr));
    EXPECT_EQ(imagePixels16(*img), expected);
    EXPECT_EQ(Bytes(img->iccProfile, img->iccProfile + img->iccProfileSize), icc);

    // With the project's colour management (an sRGB working space) the
    // reload converts the pixels out of the file's profile, which is then
    // no longer the pixels' own.
    {
        ColorManagement::startUp();
        ColorManagement::cmsEnabled = true;
        ColorManagement cm;
        cm.setMemoryInputProfile(nullptr, 0);
        PanoImage converted(img.get());
        ASSERT_TRUE(converted.reload(source, &cm));
        EXPECT_NE(imagePixels16(converted), expected);
        EXPECT_EQ(converted.iccProfileSize, 0);
    }

    // Saved as TIFF at 300 dpi with the profile: same pixels, profile and
    // depth in the new file.
    const std::string out = dir.file("saved.tif");
    ImgMetadata meta;
    meta.dpi = 300.0;
    ASSERT_TRUE(formats.save(img.get(), &meta, wide(out).c_str(), formats.tiffId, nullptr, profile.data,
                             profile.size));
    EXPECT_EQ(magickPixels16(out, dir.file("saved.raw")), expected);
    auto t = tags(out, {"BitsPerSample", "XResolution", "ProfileDescription"});
    EXPECT_EQ(t["BitsPerSample"], "16 16 16");
    EXPECT_EQ(t["XResolution"], "300");
    EXPECT_EQ(t["ProfileDescription"], "Zentrel test RGB");
}

TEST_F(ImageFiles, JpegWithOrientationSixTurnsAndKeepsItsExif)
{
    const std::string src = dir.file("camera.jpg");
    ASSERT_TRUE(run("convert -size 16x8 xc:red -fill blue -draw 'rectangle 8,0 15,7' -quality 100 '" + src + "'"));
    ASSERT_TRUE(run("exiftool -overwrite_original -Orientation#=6 -Make=Zcam -Model=Z1 -Software=CameraFirmware01 '" +
                    src + "'"));

    std::unique_ptr<PanoImage> img = open(src, true);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelType, pxBGRA8);
    ImgMetadata meta;
    meta.exif = new ExifInfo;
    ColorProfile profile;
    ASSERT_TRUE(img->readFromFile(meta.exif, &profile, false));
    EXPECT_EQ(img->_fileInfo.options.formatId, formats.jpegId);
    int orientation = 0;
    ASSERT_TRUE(meta.exif->getOrientation(&orientation));
    EXPECT_EQ(orientation, 6);
    std::string make, model;
    meta.exif->getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Zcam");
    ASSERT_NE(meta.exif->rawExif, nullptr);

    ImgHistory history;
    ASSERT_TRUE(ImgMetadata::orientationRotate(img.get(), orientation, &history));
    ASSERT_EQ(img->width, 8);
    ASSERT_EQ(img->height, 16);
    // Turned clockwise: the left (red) half of the photo is now on top.
    const uint8_t* top = img->line(2) + 4 * 4;
    const uint8_t* bottom = img->line(13) + 4 * 4;
    EXPECT_GT(top[2], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);
    ASSERT_EQ(history.records.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const _hrQuarterRotation*>(history.records[0])->angle, 90);

    // A reload from the source with the orientation of its backup record
    // gives the turned picture again.
    BackupFile source;
    source.orientation = 6;
    ASSERT_TRUE(img->reload(source, nullptr));
    EXPECT_EQ(img->width, 8);
    EXPECT_GT(img->line(2)[4 * 4 + 2], 200);

    // Saved again with its EXIF at 300 dpi: the camera's tags survive, the
    // Software text is the program's, the resolution is patched.
    meta.dpi = 300.0;
    const std::string out = dir.file("saved.jpg");
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:zt=\"http://ns.example/zt/\" zt:Projection=\"cylindrical\"/></rdf:RDF></x:xmpmeta>";
    ASSERT_TRUE(formats.save(img.get(), &meta, wide(out).c_str(), formats.jpegId, xmp.c_str(), nullptr, 0));
    // The packet is read back from the file; the photo had none.
    EXPECT_NE(formats.readXMPData(wide(out).c_str()).find("zt:Projection=\"cylindrical\""), std::string::npos);
    EXPECT_EQ(formats.readXMPData(wide(src).c_str()).find("zt:Projection"), std::string::npos);
    auto t = tags(out, {"EXIF:Make", "EXIF:Model", "EXIF:Software", "EXIF:Orientation#", "EXIF:XResolution",
                        "EXIF:YResolution", "ImageWidth", "ImageHeight"});
    EXPECT_EQ(t["EXIF:Make"], "Zcam");
    EXPECT_EQ(t["EXIF:Model"], "Z1");
    EXPECT_EQ(t["EXIF:Software"], kSoftwareNameLong);
    EXPECT_EQ(t["EXIF:Orientation#"], "6");
    EXPECT_EQ(t["EXIF:XResolution"], "300");
    EXPECT_EQ(t["EXIF:YResolution"], "300");
    EXPECT_EQ(t["ImageWidth"], "8");
    EXPECT_EQ(t["ImageHeight"], "16");
}

TEST_F(ImageFiles, FilesNoLoaderReadsFailCleanly)
{
    const std::string junk = dir.file("junk.tif");
    std::ofstream(junk) << "II*\0 this is not a TIFF";
    ImageLoadOptions options;
    EXPECT_FALSE(formats.loadImage(wide(junk).c_str(), nullptr, nullptr, nullptr, options, nullptr, nullptr, true,
                                   46, nullptr, false));
    EXPECT_EQ(options.formatId, -1);
    EXPECT_EQ(formats.readXMPData(wide(junk).c_str()), "empty");
    EXPECT_EQ(formats.readXMPData(wide(dir.file("missing.jpg")).c_str()), "empty");

    PanoImage img(3, 3, pxBGRA8);
    img._fileInfo.path = wide(junk);
    img._fileInfo.options.width = img._fileInfo.options.height = 3;
    BackupFile source;
    EXPECT_FALSE(img.reload(source, nullptr));
    EXPECT_EQ(img._fileInfo.options.loadState, 2u);
}

TEST_F(ImageFiles, ParallelImportLoadsEveryPhotoAndReportsItsProgress)
{
    // The import loads photos on the pool's workers at once; every image must
    // come out as a load on one thread gives it, and the loaders' progress
    // must add up to the whole batch.
    const std::string src = dir.file("photo.jpg");
    ASSERT_TRUE(run("convert -size 64x40 gradient:'#203040-#c0b0a0' -quality 95 '" + src + "'"));
    std::unique_ptr<PanoImage> reference = open(src, false);
    ASSERT_TRUE(reference && reference->readFromFile(nullptr, nullptr, false));

    constexpr int kImages = 12;
    std::vector<std::unique_ptr<PanoImage>> images(kImages);
    std::vector<int> loaded(kImages, 0);
    ThreadPool::pool.stop();
    ThreadPool::pool.start(4);
    IOProgress::totalWork = float(kImages);
    IOProgress::done = 0.0f;
    int lastDone = 0, lastTotal = 0;
    ComputeParallel::forInterleaved(
        0, kImages, 4,
        [&](int i, void*) {
            IOProgress::imageProgress = 0.0f;
            images[size_t(i)] = open(src, false);
            ExifInfo exif;
            loaded[size_t(i)] = images[size_t(i)] && images[size_t(i)]->readFromFile(&exif, nullptr, false);
        },
        nullptr, [&](int done, int total) { lastDone = done, lastTotal = total; }, 1);
    ThreadPool::pool.stop();
    for (int i = 0; i < kImages; ++i) {
        ASSERT_TRUE(loaded[size_t(i)]) << i;
        for (int y = 0; y < reference->height; ++y)
            ASSERT_EQ(std::memcmp(images[size_t(i)]->line(y), reference->line(y), size_t(reference->width) * 4), 0)
                << "image " << i << " line " << y;
    }
    EXPECT_NEAR(IOProgress::done.load(), float(kImages), 0.01f);
    EXPECT_GT(lastTotal, 0);
    EXPECT_LE(lastDone, lastTotal);
    IOProgress::totalWork = 0.0f;
    IOProgress::done = 0.0f;
}
