// End to end: folders of JPEG and TIFF photos written by ImageMagick (EXIF
// set with exiftool) are loaded into a document through the built modules on
// several workers: sizes, working profile, thumbnails, EXIF and location; an
// unreadable or missing photo anywhere in the row is named in the message and
// the others load. Also the input-image record on real files and replacing photos.
// Skipped when a tool is missing.
#include "PanoramaDocumentSupport.h"

#include "core/HostInterface.h"
#include "core/PanoImage.h"
#include "core/ImageLoadOptions.h"
#include "core/ImageData.h"
#include "imageio/FormatRecord.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "core/PathUtils.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace kvl;
using testdoc::TestDocument;

namespace {

using Bytes = std::vector<uint8_t>;

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A profile with primaries of its own, recognisably not sRGB.
Bytes makeProfile()
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.66, 0.33, 1.0}, {0.22, 0.70, 1.0}, {0.15, 0.07, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(p);
    return bytes;
}

std::wstring lastError;
int errorCount = 0;

class PanoramaLoadFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadPool::pool.start(4); }
    static void TearDownTestSuite() { ThreadPool::pool.stop(); }

    void SetUp() override
    {
        if (!haveTool("convert") || !haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool is not installed";
        resetPanoInterface();
        lastError.clear();
        errorCount = 0;
        panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t*) {
            lastError = text;
            ++errorCount;
            return kAnswerOk;
        };
        const std::string modules = std::string(ZENTREL_BINARY_DIR) + "/bin/io/";
        ASSERT_TRUE(formats.setup(wide(modules)).ok());
        ColorManagement::cmsEnabled = true;
    }
    void TearDown() override
    {
        Formats = nullptr;
        resetPanoInterface();
    }

    std::string jpeg(const std::string& name, int w, int h, const std::string& colour, const std::string& extra = "")
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(run("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour + "' " +
                        extra + " -quality 92 '" + path + "'"));
        return path;
    }
    std::string tiff(const std::string& name, int w, int h, const std::string& colour)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(run("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " gradient:'" + colour +
                        "' -depth 8 '" + path + "'"));
        return path;
    }
    std::string garbage(const std::string& name)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << "this is no image at all, just text in a file";
        return path;
    }
    std::string profileFile()
    {
        const Bytes icc = makeProfile();
        const std::string path = dir.file("own.icc");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(icc.data()), std::streamsize(icc.size()));
        return path;
    }

    // Three photos (the middle one without a creation time) and two
    // replacements taken near the first and the last.
    struct DatedPhotos {
        std::vector<std::string> row;
        std::string late, early;
    };
    DatedPhotos datedPhotos()
    {
        DatedPhotos p;
        p.row = {jpeg("t0.jpg", 120, 80, "#ff0000"), jpeg("t1.jpg", 120, 80, "#00ff00"),
                 jpeg("t2.jpg", 120, 80, "#0000ff")};
        p.late = jpeg("late.jpg", 120, 80, "#ffffff");
        p.early = jpeg("early.jpg", 120, 80, "#000000");
        const std::pair<const std::string*, const char*> times[] = {
            {&p.row[0], "2024:05:06 10:00:00"}, {&p.row[2], "2024:05:06 12:00:00"},
            {&p.late, "2024:05:06 11:59:00"}, {&p.early, "2024:05:06 10:02:00"}};
        for (const auto& [path, time] : times)
            EXPECT_TRUE(run("exiftool -overwrite_original -DateTimeOriginal='" + std::string(time) + "' '" + *path + "'"));
        return p;
    }

    // Runs a load with a deadline: a load that hangs fails the test instead
    // of stopping the suite.
    bool load(TestDocument& doc, const std::vector<std::string>& paths, int megapixels, bool& result)
    {
        std::vector<std::wstring> w;
        for (const std::string& p : paths) w.push_back(wide(p));
        auto f = std::async(std::launch::async, [&doc, w, megapixels] {
            return doc.loadImages(w, true, nullptr, megapixels, false);
        });
        if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the load did not finish";
            std::abort(); // the workers cannot be cancelled; do not leave them behind
        }
        result = f.get();
        return true;
    }

    testsupport::TempDir dir;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
};

TEST_F(PanoramaLoadFiles, AFolderOfJpegAndTiffPhotosLoadsIntoTheDocument)
{
    const std::string icc = profileFile();
    std::vector<std::string> paths = {
        jpeg("a.jpg", 1600, 1250, "#804020", "-profile '" + icc + "'"),
        tiff("b.tif", 1600, 1250, "#102030-#f0e0d0"),
        jpeg("c.jpg", 1600, 1250, "#2060a0"),
        tiff("d.tiff", 1600, 1250, "#ffffff-#000000"),
        jpeg("e.jpeg", 1600, 1250, "#30c030"),
    };
    ASSERT_TRUE(run("exiftool -overwrite_original -Make=Zentrelcam -Model='ZC 1' -FocalLength=24 "
                    "-DateTimeOriginal='2024:05:06 07:08:09' -GPSLatitude=48.5 -GPSLatitudeRef=S "
                    "-GPSLongitude=11.25 -GPSLongitudeRef=E -GPSAltitude=520 -GPSAltitudeRef=0 "
                    "-GPSImgDirection=90 '" + paths[0] + "'"));
    ASSERT_TRUE(run("exiftool -overwrite_original -Make=Othercam '" + paths[2] + "'"));

    PanoramaProject project(3);
    auto* doc = new TestDocument(&project, panoSingleRow, L"Reihe");
    project.document = doc;
    bool ok = false;
    load(*doc, paths, 1, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(lastError.empty()) << std::string(lastError.begin(), lastError.end());
    ASSERT_EQ(doc->images.size(), paths.size());
    // 2 megapixels with a limit of 1: the working copies are 1/sqrt(2) as large.
    EXPECT_NEAR(project.options.workScale, 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(project.options.workMegapixels, 1);
    EXPECT_EQ(doc->prepared.load(), 5);
    EXPECT_EQ(doc->preparedBeforeProfile.load(), 0) << "no photo is prepared before the working profile is settled";
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const InputImage* img = doc->images[i];
        EXPECT_EQ(img->useCount, 1);
        EXPECT_EQ(img->loadStatus, 0);
        ASSERT_NE(img->image, nullptr);
        EXPECT_EQ(img->image->width, 1600);
        EXPECT_EQ(img->image->height, 1250);
        EXPECT_EQ(img->image->_fileInfo.path, wide(paths[i]));
        ASSERT_NE(img->workImage, nullptr);
        EXPECT_EQ(img->workImage->width, 1131);
        ASSERT_NE(img->thumbnail, nullptr);
        EXPECT_EQ(img->thumbnail->width, 128);
        EXPECT_EQ(img->thumbnail->height, 100);
        EXPECT_EQ(img->image->_fileInfo.options.formatId, i % 2 ? formats.tiffId : formats.jpegId);
        EXPECT_DOUBLE_EQ(img->metadata.dpi, 72.0);
        ASSERT_NE(img->metadata.exif, nullptr);
    }
    // The thumbnail shows the photo: the first one is a flat brown.
    const uint8_t* t = doc->images[0]->thumbnail->rows[50] + 60 * 4;
    EXPECT_NEAR(t[2], 0x80, 6);
    EXPECT_NEAR(t[1], 0x40, 6);
    EXPECT_NEAR(t[0], 0x20, 6);
    // The first photo's embedded profile is the working profile.
    std::ifstream in(icc, std::ios::binary);
    const Bytes icc0((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(icc0.empty());
    ASSERT_EQ(doc->workingProfileSize(), int32_t(icc0.size()));
    EXPECT_EQ(Bytes(doc->workingProfileData(), doc->workingProfileData() + icc0.size()), icc0);
    // EXIF of each photo, and the location from the first one.
    std::string make, model;
    doc->images[0]->metadata.exif->getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Zentrelcam");
    EXPECT_EQ(model, "ZC 1");
    doc->images[2]->metadata.exif->getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Othercam");
    EXPECT_EQ(project.metadata.exifMake, "Zentrelcam");
    const LocationInformation& l = project.metadata.location;
    EXPECT_TRUE(l.hasPosition);
    EXPECT_NEAR(l.latitude, -48.5, 1e-6);
    EXPECT_NEAR(l.longitude, 11.25, 1e-6);
    EXPECT_TRUE(l.hasAltitude);
    EXPECT_NEAR(l.altitude, 520.0, 1e-6);
    EXPECT_TRUE(l.hasDirection);
    EXPECT_NEAR(l.direction, 90.0, 1e-6);
    EXPECT_EQ(project.state.stage, 1);
    EXPECT_TRUE(project.state.modified);
    EXPECT_TRUE(project.state.hasImages);

    // A second load appends and keeps the working profile and scale.
    load(*doc, {jpeg("f.jpg", 800, 625, "#000000")}, 12, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc->images.size(), 6u);
    EXPECT_NEAR(project.options.workScale, 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(doc->workingProfileSize(), int32_t(icc0.size()));
}

// Bad photos anywhere in the row: the load finishes, names every bad photo
// in one message (a line each, in row order) and adds all the others in
// their order, each prepared after the working profile was settled.
TEST_F(PanoramaLoadFiles, BadPhotosAreNamedAndTheOthersLoad)
{
    struct Case {
        std::vector<int> unreadable, missing;
    } cases[] = {{{0}, {}}, {{1}, {}}, {{3}, {}}, {{5}, {}}, {{}, {0}}, {{}, {2}}, {{0}, {3}}, {{1, 4}, {2}}};
    std::vector<std::string> good;
    for (int i = 0; i < 6; ++i)
        good.push_back(i % 2 ? tiff("p" + std::to_string(i) + ".tif", 400, 300, "#203040-#a0b0c0")
                             : jpeg("p" + std::to_string(i) + ".jpg", 400, 300, "#406080"));
    for (const Case& c : cases) {
        std::vector<std::string> paths = good;
        std::map<int, bool> bad; // index -> missing
        for (int i : c.unreadable) bad[i] = false;
        for (int i : c.missing) bad[i] = true;
        testing::Message trace;
        for (const auto& [i, missing] : bad) {
            trace << "bad photo " << i << (missing ? " missing; " : " unreadable; ");
            const std::string name = "bad" + std::to_string(i) + ".jpg";
            paths[size_t(i)] = missing ? dir.file("gone" + std::to_string(i) + ".jpg") : garbage(name);
        }
        SCOPED_TRACE(trace);
        lastError.clear();
        errorCount = 0;
        PanoramaProject project;
        TestDocument doc(&project, panoSingleRow, L"Fehler");
        bool ok = true;
        load(doc, paths, 12, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(errorCount, 1) << "one box for the whole load";
        std::wstring expected;
        for (const auto& [i, missing] : bad) {
            const std::wstring path = wide(paths[size_t(i)]);
            if (!expected.empty()) expected += L"\n";
            expected += missing ? L"Datei " + path + L" nicht gefunden!" : L"Unbekanntes Bildformat in Datei " + path + L"!";
        }
        EXPECT_EQ(lastError, expected);
        std::vector<std::wstring> loaded, wanted;
        for (InputImage* img : doc.images) {
            EXPECT_NE(img->workImage, nullptr);
            EXPECT_EQ(img->useCount, 1);
            loaded.push_back(img->image ? img->image->_fileInfo.path : L"");
        }
        for (size_t i = 0; i < paths.size(); ++i)
            if (!bad.count(int(i))) wanted.push_back(wide(paths[i]));
        EXPECT_EQ(loaded, wanted);
        EXPECT_EQ(doc.preparedBeforeProfile.load(), 0);
        EXPECT_EQ(project.state.stage, 1);
        EXPECT_TRUE(project.state.hasImages);
    }
}

// When photo 0 cannot be read, the first photo that can takes its part: its
// header decides the working scale and its embedded profile becomes the
// working profile, before any photo is prepared.
TEST_F(PanoramaLoadFiles, AfterAnUnreadableFirstPhotoTheNextOneSettlesScaleAndProfile)
{
    const std::string icc = profileFile();
    const std::vector<std::string> paths = {garbage("first.jpg"),
                                            jpeg("second.jpg", 1600, 1250, "#804020", "-profile '" + icc + "'"),
                                            jpeg("third.jpg", 1600, 1250, "#2060a0")};
    PanoramaProject project;
    TestDocument doc(&project, panoSingleRow, L"Profil");
    bool ok = true;
    load(doc, paths, 1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError, L"Unbekanntes Bildformat in Datei " + wide(paths[0]) + L"!");
    ASSERT_EQ(doc.images.size(), 2u);
    EXPECT_NEAR(project.options.workScale, 1.0 / std::sqrt(2.0), 1e-12);
    for (const InputImage* img : doc.images) {
        ASSERT_NE(img->workImage, nullptr);
        EXPECT_EQ(img->workImage->width, 1131);
    }
    EXPECT_EQ(doc.prepared.load(), 2);
    EXPECT_EQ(doc.preparedBeforeProfile.load(), 0);
    std::ifstream in(icc, std::ios::binary);
    const Bytes icc1((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(doc.workingProfileSize(), int32_t(icc1.size()));
    EXPECT_EQ(Bytes(doc.workingProfileData(), doc.workingProfileData() + icc1.size()), icc1);
    EXPECT_TRUE(project.state.hasImages);
}

// A damaged JPEG (cut short, or with its entropy data overwritten) still
// decodes, with the rest invented grey: the load reports it, naming the
// file and the damage, and keeps the photo; a whole file and a quiet load
// say nothing.
TEST_F(PanoramaLoadFiles, ADamagedPhotoLoadsWithANoticeNamingItsDamage)
{
    const std::string whole = jpeg("whole.jpg", 400, 300, "#406080", "-seed 1 +noise Gaussian");
    std::ifstream in(whole, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 4000u);
    auto write = [&](const std::string& name, const Bytes& b) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return path;
    };
    const Bytes cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    Bytes scrambled = bytes;
    // Markers in the middle of the entropy data: the decoder hits one and
    // must resynchronise.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; i += 2) {
        scrambled[i] = 0xFF;
        scrambled[i + 1] = 0xD3;
    }
    struct Case {
        const char* what;
        std::string path;
        int damage;
        const wchar_t* says; // part of the notice
    } cases[] = {
        {"whole", whole, kFormatDamageNone, nullptr},
        {"cut short", write("cut.jpg", cut), kFormatDamageTruncated, L"enden vorzeitig"},
        {"corrupt", write("scrambled.jpg", scrambled), kFormatDamageCorrupt, L"fehlerhafte Bilddaten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageLoadOptions probe;
        ASSERT_TRUE(Formats->loadImage(wide(c.path).c_str(), nullptr, nullptr, nullptr, probe, nullptr, nullptr, true,
                                       0, nullptr, false));
        PanoImage image(probe.width, probe.height, pxBGRA8);
        ImageLoadOptions options;
        ASSERT_TRUE(Formats->loadImage(wide(c.path).c_str(), panoImgGetLine, panoImgUnlockLine,
                                       static_cast<tbaseImageData*>(&image), options, nullptr, nullptr, false, 0,
                                       nullptr, false));
        EXPECT_EQ(options.damage, c.damage);
        // A file cut short holds no data past its end: the rows there are
        // transparent, not the decoder's grey, so a neighbour shows there.
        const uint8_t* top = static_cast<const uint8_t*>(panoImgGetLine(static_cast<tbaseImageData*>(&image), 0));
        const uint8_t* bottom =
            static_cast<const uint8_t*>(panoImgGetLine(static_cast<tbaseImageData*>(&image), probe.height - 1));
        ASSERT_TRUE(top && bottom);
        EXPECT_EQ(top[3], 0) << "the first row is whole";
        EXPECT_EQ(bottom[3], c.damage == kFormatDamageTruncated ? 255 : 0);

        for (const bool quiet : {false, true}) {
            lastError.clear();
            errorCount = 0;
            PanoramaProject project;
            TestDocument doc(&project, panoSingleRow, L"Beschädigt");
            std::vector<std::wstring> paths{wide(whole), wide(c.path)};
            EXPECT_TRUE(doc.loadImages(paths, true, nullptr, 12, quiet));
            EXPECT_EQ(doc.images.size(), 2u) << "the damaged photo is kept";
            // An import whose screening asks about a photo cut short (keep
            // the readable part or leave it out) is not told of it here.
            const int told = errorCount;
            const std::wstring said = lastError;
            errorCount = 0;
            PanoramaProject screenedProject;
            TestDocument screened(&screenedProject, panoSingleRow, L"Gesichtet");
            screened.truncationScreened = true;
            EXPECT_TRUE(screened.loadImages(paths, true, nullptr, 12, quiet));
            EXPECT_EQ(errorCount, !quiet && c.damage == kFormatDamageCorrupt ? 1 : 0) << "screened";
            errorCount = told;
            lastError = said;
            if (quiet || !c.says) {
                EXPECT_EQ(errorCount, 0) << (quiet ? "quiet" : "loud");
                continue;
            }
            EXPECT_EQ(errorCount, 1);
            EXPECT_NE(lastError.find(wide(c.path)), std::wstring::npos) << "names the file";
            EXPECT_NE(lastError.find(c.says), std::wstring::npos) << "names the damage";
        }
    }
}

TEST_F(PanoramaLoadFiles, InputImagesOnRealFiles)
{
    const std::string good = jpeg("one.jpg", 64, 48, "#123456");
    ASSERT_TRUE(run("exiftool -overwrite_original -Make=Filecam '" + good + "'"));
    InputImage img(wide(good), nullptr, 46);
    EXPECT_EQ(img.loadStatus, 0);
    ASSERT_NE(img.image, nullptr);
    EXPECT_EQ(img.image->width, 64);
    EXPECT_EQ(img.image->_fileInfo.loadParameter, 46);
    ASSERT_NE(img.metadata.exif, nullptr);
    std::string make, model;
    img.metadata.exif->getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Filecam");
    EXPECT_NEAR(img.image->rows[10][10 * 4 + 2], 0x12, 4);
    EXPECT_EQ(img.image->rows[10][10 * 4 + 3], 0) << "opaque";

    InputImage bad(wide(garbage("bad.jpg")), nullptr, 0);
    EXPECT_EQ(bad.loadStatus, 3);
    EXPECT_EQ(bad.image, nullptr);

    // The lens fitted to the photo's size.
    img.setLens(0, 0, -0.05, 0, {0, 0}, {0, 0}, 1, false);
    ASSERT_NE(img.projection.distortion, nullptr);
    EXPECT_DOUBLE_EQ(img.projection.distortion->c, -0.05);
    EXPECT_NE(img.projection.distortion->inverseTable, nullptr);
}

TEST_F(PanoramaLoadFiles, ReplacingAPhotoKeepsItsPlaceAndTakesTheNewPixels)
{
    std::vector<std::string> paths = {jpeg("r0.jpg", 300, 200, "#ff0000"), jpeg("r1.jpg", 300, 200, "#00ff00"),
                                      jpeg("r2.jpg", 300, 200, "#0000ff")};
    // Yellow on the left, blue on the right.
    const std::string replacement = jpeg("new.jpg", 300, 200, "#ffff00", "-fill '#0000ff' -draw 'rectangle 200,0 299,199'");
    ASSERT_TRUE(run("exiftool -overwrite_original -Make=Newcam '" + replacement + "'"));
    const std::string wrongSize = jpeg("small.jpg", 100, 100, "#ffffff");
    PanoramaProject project;
    TestDocument doc(&project, panoSingleRow, L"Ersatz");
    bool ok = false;
    load(doc, paths, 12, ok);
    ASSERT_TRUE(ok);
    InputImage* target = doc.images[1];
    target->workImage->srState.overlapX = 40;
    target->workImage->srState.overlapY = -3;
    target->selected = true;
    // A mask stays with the image.
    target->mask.set(Mask::newBitmap(3, 2));
    Mask::setBit(*target->mask.bitmap, 0, 0);

    // The photo was mirrored: the edit is replayed on the new pixels.
    target->history.addFlip();

    EXPECT_EQ(doc.replaceImages({wide(replacement)}), 1);
    PanoImage* w = target->workImage;
    const uint8_t* left = w->rows[100] + 20 * 4;
    EXPECT_GT(left[0], 200) << "blue is on the left after the flip";
    EXPECT_LT(left[1], 50);
    EXPECT_EQ(w->srState.overlapX, 40);
    EXPECT_EQ(w->srState.overlapY, -3);
    const uint8_t* centre = w->rows[100] + 150 * 4;
    EXPECT_GT(centre[2], 240);
    EXPECT_GT(centre[1], 240);
    EXPECT_LT(centre[0], 20);
    EXPECT_EQ(w->rows[0][3], 255) << "the mask was applied again";
    EXPECT_EQ(target->image->_fileInfo.path, wide(replacement));
    std::string make, model;
    ASSERT_NE(target->metadata.exif, nullptr);
    target->metadata.exif->getExifMakeModel(&make, &model);
    EXPECT_EQ(make, "Newcam");
    EXPECT_TRUE(project.state.modified);

    // A photo of another size is refused and changes nothing.
    EXPECT_EQ(doc.replaceImages({wide(wrongSize)}), -1);
    EXPECT_EQ(target->image->_fileInfo.path, wide(replacement));
    // A missing file is reported.
    lastError.clear();
    EXPECT_EQ(doc.replaceImages({L"/nonexistent/zentrel.jpg"}), 0);
    EXPECT_EQ(lastError, L"Datei /nonexistent/zentrel.jpg nicht gefunden!");
}

// A replaced photo whose edits cannot be replayed (a crop while no crop is
// offered) is not taken silently with the wrong geometry: the user is told
// which photo and which edit, and the replacement reports it.
TEST_F(PanoramaLoadFiles, ReplacingAPhotoWhoseEditsCannotBeReplayedSaysSo)
{
    std::vector<std::string> paths = {jpeg("c0.jpg", 300, 200, "#ff0000"), jpeg("c1.jpg", 300, 200, "#00ff00")};
    const std::string replacement = jpeg("crop-new.jpg", 300, 200, "#ffff00");
    PanoramaProject project;
    TestDocument doc(&project, panoSingleRow, L"Ersatz");
    bool ok = false;
    load(doc, paths, 12, ok);
    ASSERT_TRUE(ok);
    InputImage* target = doc.images[1];
    target->selected = true;
    const int32_t corners[8] = {0, 0, 100 * 256, 0, 100 * 256, 80 * 256, 0, 80 * 256};
    target->history.addCrop(corners);
    lastError.clear();
    EXPECT_EQ(doc.replaceImages({wide(replacement)}), kReplaceHistoryStopped);
    EXPECT_NE(lastError.find(wide(replacement)), std::wstring::npos) << WStringToUtf8(lastError);
    EXPECT_NE(lastError.find(L"Zuschnitt"), std::wstring::npos) << WStringToUtf8(lastError);
}

} // namespace

namespace {

// New photos go to the selected images taken nearest in time, whatever order
// they were chosen in.
TEST_F(PanoramaLoadFiles, ReplacementsAreMatchedByCreationTime)
{
    const DatedPhotos photos = datedPhotos();
    const std::vector<std::string>& paths = photos.row;
    const std::string& late = photos.late;
    const std::string& early = photos.early;
    PanoramaProject project;
    TestDocument doc(&project, panoSingleRow, L"Zeit");
    bool ok = false;
    load(doc, paths, 12, ok);
    ASSERT_TRUE(ok);
    doc.images[0]->selected = true;
    doc.images[2]->selected = true;
    EXPECT_EQ(doc.replaceImages({wide(late), wide(early)}), 2);
    EXPECT_EQ(doc.images[0]->image->_fileInfo.path, wide(early));
    EXPECT_EQ(doc.images[2]->image->_fileInfo.path, wide(late));
    EXPECT_EQ(doc.images[1]->image->_fileInfo.path, wide(paths[1])) << "not selected";
    EXPECT_LT(doc.images[0]->workImage->rows[40][60 * 4 + 2], 20);
}

} // namespace

namespace {

// Counts the reads of every file through the registry's entries (header
// probes and pixel reads apart), by standing in for each entry function.
struct OpenCounter {
    static std::mutex mutex;
    static std::map<int, FormatEntryProc> originals;
    static std::map<std::wstring, std::pair<int, int>> opens; // path -> probes, reads

    template <int N>
    static int32_t counted(int32_t command, void* block, void* result)
    {
        if (command == fcRead) {
            const auto* b = static_cast<const _FormatRecord*>(block);
            std::lock_guard<std::mutex> lock(mutex);
            auto& count = opens[b->fileName ? b->fileName : L""];
            (b->infoOnly ? count.first : count.second) += 1;
        }
        return originals.at(N)(command, block, result);
    }
    template <int N>
    static void wrap(ImageFormats& formats)
    {
        if constexpr (N < 24) {
            auto it = formats.entries.find(N);
            if (it != formats.entries.end() && it->second && it->second->entry) {
                originals[N] = it->second->entry;
                it->second->entry = counted<N>;
            }
            wrap<N + 1>(formats);
        }
    }
    static void install(ImageFormats& formats)
    {
        originals.clear();
        opens.clear();
        ASSERT_LE(formats.formatCount, 24) << "more entries than the counter wraps";
        wrap<0>(formats);
    }
};
std::mutex OpenCounter::mutex;
std::map<int, FormatEntryProc> OpenCounter::originals;
std::map<std::wstring, std::pair<int, int>> OpenCounter::opens;

// Loading photos reads each file's header once and its pixels once (photo
// 0's header also decides the working scale); replacing photos matched by
// creation time reads each replacement's header once, for its time.
TEST_F(PanoramaLoadFiles, EveryPhotoIsProbedOnceAndReadOnce)
{
    const DatedPhotos photos = datedPhotos();
    const std::vector<std::string>& paths = photos.row;
    const std::string& late = photos.late;
    const std::string& early = photos.early;
    OpenCounter::install(formats);
    PanoramaProject project;
    TestDocument doc(&project, panoSingleRow, L"Zaehlen");
    bool ok = false;
    load(doc, paths, 12, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(OpenCounter::opens.size(), 3u);
    for (const std::string& p : paths)
        EXPECT_EQ(OpenCounter::opens[wide(p)], (std::pair<int, int>{1, 1})) << p;

    OpenCounter::opens.clear();
    doc.images[0]->selected = true;
    doc.images[2]->selected = true;
    EXPECT_EQ(doc.replaceImages({wide(late), wide(early)}), 2);
    EXPECT_EQ(doc.images[0]->image->_fileInfo.path, wide(early));
    ASSERT_EQ(OpenCounter::opens.size(), 2u);
    for (const std::string& p : {late, early})
        EXPECT_EQ(OpenCounter::opens[wide(p)], (std::pair<int, int>{1, 1})) << p;
}

// Picture hotspots from files: at most 1024 pixels a side, unreadable files
// named in the message, sprite sheets cut when their file is known.
TEST_F(PanoramaLoadFiles, HotspotPicturesFromFiles)
{
    const std::string square = jpeg("square.jpg", 1024, 1024, "#808080");
    const std::string wide1 = jpeg("wide.jpg", 1025, 8, "#808080");
    const std::string tall = jpeg("tall.jpg", 8, 1025, "#808080");
    const std::string broken = garbage("kaputt-\xc3\xa4\xe2\x82\xac.png"); // UTF-8 in the name
    const std::string sheet = dir.file("sheet.png");
    ASSERT_TRUE(run("convert -size 30x10 xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 10,0 19,9' '" + sheet + "'"));

    Hotspots list;
    hotSpotv3* ok = Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsBitmap, 1, 2, 3, wide(square));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->picture->image->width, 1024);
    EXPECT_EQ(ok->bitmapPath, wide(square));
    list.addHotspot(ok);
    EXPECT_EQ(errorCount, 0);

    for (const std::string& big : {wide1, tall}) {
        lastError.clear();
        EXPECT_EQ(Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsBitmap, 0, 0, 0, wide(big)), nullptr);
        EXPECT_EQ(lastError, L"Hotspot-Bitmaps d\u00fcrfen nur eine maximale Breite oder H\u00f6he von 1024 Pixel aufweisen!");
    }
    lastError.clear();
    const std::wstring brokenName = Utf8ToWString(broken);
    ASSERT_NE(brokenName.find(L"\u00e4\u20ac"), std::wstring::npos);
    EXPECT_EQ(Hotspots::createHotspot(0.5, 0.5, 0.1, 0.1, hsSprite, 0, 0, 0, brokenName), nullptr);
    EXPECT_EQ(lastError, L"Fehler beim Laden als Bild von " + brokenName + L"!");

    // A sheet whose file is not among the known animations is a still picture.
    hotSpotv3* still = Hotspots::createHotspot(0.2, 0.2, 0.1, 0.1, hsSprite, 0, 0, 0, wide(sheet));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->frames.empty());
    EXPECT_EQ(still->picture->image->width, 30);
    list.addHotspot(still);
    // Known: three frames of 10 x 10, the animation starting at frame 1.
    Hotspots::animProperties[wide(sheet)] = {10, 10, 1, 3, 0, 0.3, 0.0};
    hotSpotv3* anim = Hotspots::createHotspot(0.2, 0.2, 0.1, 0.1, hsSprite, 0, 0, 0, wide(sheet));
    Hotspots::animProperties.erase(wide(sheet));
    ASSERT_NE(anim, nullptr);
    list.addHotspot(anim);
    ASSERT_EQ(anim->frames.size(), 3u);
    EXPECT_EQ(anim->picture->image, anim->frames[1]);
    const uint8_t* px = anim->picture->image->rows[5] + 5 * 4;
    EXPECT_GT(px[0], 200) << "the middle frame is blue";
    EXPECT_LT(px[2], 50);
    EXPECT_DOUBLE_EQ(anim->frameTime, 0.1);
}

} // namespace

namespace {

// Running out of memory while a photo is prepared fails that photo like a
// read error; the others are not left waiting and are added.
TEST_F(PanoramaLoadFiles, AFailedPreparationFailsThatPhotoAlone)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(jpeg("m" + std::to_string(i) + ".jpg", 200, 100, "#808080"));
    for (int failing : {0, 2}) {
        PanoramaProject project;
        TestDocument doc(&project, panoSingleRow, L"Speicher");
        doc.failPreparing = wide(paths[size_t(failing)]);
        lastError.clear();
        bool ok = true;
        load(doc, paths, 12, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(doc.images.size(), 3u);
        for (const InputImage* img : doc.images) EXPECT_NE(img->image->_fileInfo.path, doc.failPreparing);
        EXPECT_EQ(lastError, L"Fehler beim Laden von " + wide(paths[size_t(failing)]) + L"!");
    }
}

} // namespace
