// The image list's information lists: EXIF exposure times and apertures,
// the exposure correction in EV and the group's focal length and field of
// view, formatted in a German and an English environment (both locales are
// generated for the test, so the machine's own list does not matter), the
// merging of a lens group's members ("variabel"), the lens texts, and the
// dash filling of unknown values.
#include "dialogs/ImageManageWidget.h"

#include "core/PanoImage.h"
#include "imageio/ExifInfo.h"
#include "project/InputImage.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace kvl;
using kvl::singlerow::PanoramaSingleRow;

namespace {

// de_DE and en_US compiled into a folder of the test's own, which LOCPATH
// then names.
class GeneratedLocales : public ::testing::Environment {
public:
    // Runs once, before the first test. Success is judged by whether both compiled locales exist,
    // not by localedef's exit status. If either is missing, LOCPATH stays untouched and the test
    // that needs them skips itself.
    void SetUp() override
    {
        folder = std::make_unique<testsupport::TempDir>();
        for (const char* name : {"de_DE", "en_US"}) {
            const std::string command = "localedef -i " + std::string(name) + " -f UTF-8 '" + folder->path() + "/" +
                                        name + ".UTF-8' >/dev/null 2>&1";
            (void)std::system(command.c_str());
        }
        available = std::filesystem::exists(folder->path() + "/de_DE.UTF-8") &&
                    std::filesystem::exists(folder->path() + "/en_US.UTF-8");
        if (available) ::setenv("LOCPATH", folder->path().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("LOCPATH");
        ::unsetenv("LC_ALL");
        folder.reset();
    }
    // Static, so a test can ask without holding the environment object; it stays false until SetUp
    // has found both locales.
    static inline bool available = false;
    std::unique_ptr<testsupport::TempDir> folder;
};

// The initializer registers the environment during static initialization, before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const localesEnvironment = ::testing::AddGlobalTestEnvironment(new GeneratedLocales);

// Changes only the environment variable and makes no setlocale call. The expected texts therefore
// hold only if the formatting code looks at the environment on each call. LC_ALL outranks LANG and
// the other LC_ variables.
void useLocale(const char* name) { ::setenv("LC_ALL", name, 1); }

class ImageInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        useLocale("C");
        project.options.initConfig();
        row = new PanoramaSingleRow(&project, panoSingleRow, L"Info");
        project.document = row;
        // Tests that expect a field of view raise this to 3; at stage 1 the group's slots 4 and 5
        // are expected to be dashes.
        project.state.stage = 1;
    }
    void TearDown() override
    {
        // The row is deleted here and the pointer cleared, because project is a fixture member and
        // is destroyed only after TearDown.
        delete project.document;
        project.document = nullptr;
        useLocale("C");
    }
    // A photo of w x h pixels (working copy the same size) in lens group g.
    InputImage* addImage(int w, int h, int group = 0)
    {
        auto* image = new InputImage;
        // The photo and its working copy are separate objects, so a test can delete the working
        // copy alone.
        image->image = new PanoImage(w, h, pxBGRA8);
        image->workImage = new PanoImage(w, h, pxBGRA8);
        image->lensGroup = group;
        image->useCount = 1;
        // The index passed to imageInfo() is the order of the addImage() calls, counted over all
        // lens groups.
        row->images.push_back(image);
        return image;
    }
    // Stores n/d as the first of three number pairs and creates the EXIF record on first use.
    // Adding an id again is expected to replace the earlier value, which the exposure time loop
    // relies on.
    static void addTag(InputImage* image, int id, unsigned n, unsigned d)
    {
        if (!image->metadata.exif) image->metadata.exif = new ExifInfo;
        const unsigned numbers[6] = {n, d, 0, 0, 0, 0};
        image->metadata.exif->addExifTag(id, "", "", numbers);
    }
    std::vector<std::string> imageInfo(int index)
    {
        // A fresh list and record for each call, so no text from an earlier check can make a later
        // one pass.
        std::vector<std::string> info;
        ImgItemInfo record;
        ImageManageWidget::getImageInformation(row, index, 0, info, record);
        return info;
    }

    PanoramaProject project{3};
    PanoramaSingleRow* row = nullptr;
};

TEST_F(ImageInformation, ExposureTimesAreWrittenAsFractionsOrSeconds)
{
    struct Case {
        unsigned n, d;
        const char* text;
    };
    // Times under a second become one over the reciprocal: 4/10 is 0.4 s, and 1 / 0.4 gives "1/2.5
    // s". The longer ones are written as seconds with two decimals, 30/10 as "3.00 s". A zero on
    // either side of the fraction gives a dash.
    const Case cases[] = {{1, 250, "1/250 s"}, {4, 10, "1/2.5 s"}, {30, 10, "3.00 s"}, {1, 3, "1/3 s"},
                          {1, 30, "1/30 s"},   {2, 1, "2.00 s"},   {0, 250, "-"},       {1, 0, "-"}};
    InputImage* image = addImage(60, 40);
    for (const Case& c : cases) {
        addTag(image, 33434, c.n, c.d);
        EXPECT_EQ(imageInfo(0)[17], c.text) << c.n << "/" << c.d;
    }
}

TEST_F(ImageInformation, NumbersFollowTheEnvironmentsLocale)
{
    if (!GeneratedLocales::available) GTEST_SKIP() << "localedef could not build the locales";
    struct Case {
        const char* locale;
        const char* aperture;
        const char* exposure;
        const char* fov;
    };
    // The aperture is 28/10. The angle comes from 36 mm of film width at 24 mm focal length: 2 *
    // atan(18 / 24) = 73.74 degrees. Only the decimal separator differs between the two rows.
    const Case cases[] = {{"de_DE.UTF-8", "f / 2,8", "+1,00 EV", "73,74°"},
                          {"en_US.UTF-8", "f / 2.8", "+1.00 EV", "73.74°"}};
    InputImage* image = addImage(3000, 2000);
    addTag(image, 33437, 28, 10);
    project.options.config.overallEV = 80; // one EV brighter: the divisor halves
    project.options.config.filmWidth = 36;
    project.options.config.filmHeight = 24;
    project.options.config.focalLength = 24;
    project.state.stage = 3;
    for (const Case& c : cases) {
        // Switched between calls on the same image, so a locale remembered from the first pass
        // would fail the second.
        useLocale(c.locale);
        const std::vector<std::string> info = imageInfo(0);
        EXPECT_EQ(info[18], c.aperture) << c.locale;
        EXPECT_EQ(info[21], c.exposure) << c.locale;
        std::vector<std::string> group;
        EXPECT_EQ(ImageManageWidget::getGroupInformation(row, 0, group), 1);
        EXPECT_EQ(group[5], c.fov) << c.locale;
    }
}

TEST_F(ImageInformation, ImageListSlotsAndDashes)
{
    InputImage* image = addImage(60, 40);
    // The 0 is no denominator here: slot 19 must show the plain 400, whereas an exposure time of
    // 1/0 gives a dash.
    addTag(image, 34855, 400, 0);
    addTag(image, 33437, 8, 1);
    image->metadata.exif->addExifTag(36867, "", "2019:07:14 18:03:22", nullptr);
    image->workImage->srState.overlapX = 812;
    image->workImage->srState.overlapY = -3;
    std::vector<std::string> info = imageInfo(0);
    ASSERT_EQ(info.size(), size_t(kImageInfoSlots));
    EXPECT_EQ(info[1], "60 x 40");
    EXPECT_EQ(info[2], "8");
    EXPECT_EQ(info[3], "-") << "no focal length in the EXIF data";
    EXPECT_EQ(info[17], "-");
    EXPECT_EQ(info[18], "f / 8");
    EXPECT_EQ(info[19], "400");
    EXPECT_NE(info[20], "-");
    // The sign is always part of this text, and an uncorrected image shows a minus before the
    // zero.
    EXPECT_EQ(info[21], "-0.00 EV") << "no correction";
    EXPECT_EQ(info[22], "812");
    EXPECT_EQ(info[23], "-3");
    EXPECT_EQ(info[32], "-");
    EXPECT_EQ(info[33], "-");

    // Same id as before, but day first with dots instead of the EXIF form "2019:07:14 18:03:22",
    // so the date slot must fall back to a dash.
    image->metadata.exif->addExifTag(36867, "", "14.07.2019", nullptr);
    EXPECT_EQ(imageInfo(0)[20], "-") << "an unparsable date";

    // Without a working copy the list keeps its full length, but its slots are empty strings
    // rather than dashes. Clearing the pointer matters, as the next call looks at it.
    delete image->workImage;
    image->workImage = nullptr;
    info = imageInfo(0);
    ASSERT_EQ(info.size(), size_t(kImageInfoSlots));
    for (const std::string& s : info) EXPECT_TRUE(s.empty()) << "no working image: nothing gathered";
    EXPECT_EQ(imageInfo(5).size(), size_t(kImageInfoSlots)) << "an index beyond the images";
}

TEST_F(ImageInformation, GroupMembersMergeAndDifferingValuesAreVariable)
{
    InputImage* a = addImage(6000, 4000);
    InputImage* b = addImage(4000, 6000);
    addImage(100, 100, 1);
    // Only a gets a lens model. Slot 7 must show its 0.01 as "0.0100" although b has none, while
    // the swapped width and height do make slot 1 differ.
    a->setLens(0.01, 0, 0, 0, {}, {}, 0, false);
    std::vector<std::string> info;
    EXPECT_EQ(ImageManageWidget::getGroupInformation(row, 0, info), 2);
    ASSERT_EQ(info.size(), size_t(kGroupInfoSlots));
    EXPECT_EQ(info[1], "variabel");
    EXPECT_EQ(info[2], "8 Bit");
    EXPECT_EQ(info[4], "-") << "not aligned yet";
    EXPECT_EQ(info[5], "-");
    EXPECT_EQ(info[7], "0.0100") << "a member without a lens model never makes a slot variable";
    EXPECT_EQ(info[13], "-");
    (void)b;

    // The list from the previous call is passed in again, so each call must overwrite the old
    // texts. Group 1 has a single member, and its size appears as it is.
    EXPECT_EQ(ImageManageWidget::getGroupInformation(row, 1, info), 1);
    EXPECT_EQ(info[1], "100 x 100 Pixel");

    // No image belongs to group 4: the count is 0, the size and depth slots keep only their units,
    // and the slots from 3 on are dashes.
    EXPECT_EQ(ImageManageWidget::getGroupInformation(row, 4, info), 0);
    EXPECT_EQ(info[1], " Pixel");
    EXPECT_EQ(info[2], " Bit");
    for (int k = 3; k < kGroupInfoSlots; ++k) EXPECT_EQ(info[size_t(k)], "-") << k;
}

TEST_F(ImageInformation, LensTypeTexts)
{
    struct Case {
        int stored;
        const char* text;
    };
    // Stored values 0 to 2 all count as a regular lens; only 3 and 4 are fisheyes. The expected
    // angles use a decimal point because SetUp selected the "C" locale, so this test doesn't need
    // the generated ones.
    const Case cases[] = {{0, "reguläres Objektiv"},
                          {1, "reguläres Objektiv"},
                          {2, "reguläres Objektiv"},
                          {3, "Vollbild-Fischauge (fullframe)"},
                          {4, "Rundbild-Fischauge (circular)"}};
    addImage(3000, 2000);
    project.options.config.filmWidth = 36;
    project.options.config.filmHeight = 24;
    project.options.config.focalLength = 24;
    project.state.stage = 3;
    for (const Case& c : cases) {
        project.options.lensMode = lensModeFromStored(c.stored);
        std::vector<std::string> info;
        ImageManageWidget::getGroupInformation(row, 0, info);
        // For the fisheyes 36 / 24 = 1.5 radians, which is 85.94 degrees; the regular lens gives 2
        // * atan(18 / 24) = 73.74 degrees from the same numbers.
        EXPECT_EQ(info[6], c.text) << c.stored;
        // A fisheye's field of view is linear in the focal length: w / f.
        EXPECT_EQ(info[5], c.stored >= 3 ? "85.94°" : "73.74°") << c.stored;
    }
}

} // namespace
