/*
 * Checks how a project handles colour: the first photo's ICC profile sets the working space, later
 * photos are converted into it, and a display transform leads from there to the monitor profile.
 * Most tests compute the expected pixels with Little CMS directly and compare them byte for byte
 * with what ColorManagement produces. A project has no transforms until setMemoryInputProfile has
 * been called, even if only with a null profile. The switches and the monitor profile are shared
 * by all projects, so the fixture resets them after each test.
 */
#include "imageio/ColorManagement.h"

#include "core/ImageData.h"
#include "core/ThreadPool.h"
#include "imageio/ColorManagementTestProfiles.h"
#include "imageio/LineEvaluatorPlugin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace kvl;
using namespace testprofiles;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes profileBytes(const Profile& p) { return bytesOf(p.get()); }

// Longer than the 128-byte ICC header, so these bytes are refused for their content and not merely
// for being too short.
Bytes garbageBytes() { return Bytes(600, 0x5A); }

// A valid profile that opens but describes grey, not RGB, and so cannot serve as the space of BGRA
// pixels. The curve may be freed before the profile is serialised, since the library stores its
// own copy in the profile.
Bytes greyProfileBytes()
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    Profile grey(cmsCreateGrayProfile(cmsD50_xyY(), g));
    cmsFreeToneCurve(g);
    return profileBytes(grey);
}

// The locale is fixed, so the expected texts do not depend on the language of the machine.
std::wstring describe(cmsHPROFILE p) { return ColorManagement::getProfileInfo(p, cmsInfoDescription, "en_US"); }

// Switches and the monitor profile are process state: every test leaves
// them as it found them.
class ColorManagementTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the pool is started a single time and not
    // again for every test.
    static void SetUpTestSuite()
    {
        ThreadPool::pool.start(4);
        ColorManagement::startUp();
    }
    // Runs after a failed assertion too, so a test may leave a switch off or a monitor profile
    // open. Null and size 0 take the monitor profile away again.
    void TearDown() override
    {
        ColorManagement::cmsEnabled = true;
        ColorManagement::displayTransformEnabled = true;
        ColorManagement::openMonitorProfile(nullptr, 0);
    }
};

// The fixed seed makes every run fill the same bytes, alpha included. The top byte of each step is
// used because the low bits of such a generator repeat after a few steps.
void fillPattern(tbaseImageData& image)
{
    uint32_t s = 7;
    for (int y = 0; y < image.height; ++y)
        for (int i = 0; i < image.width * image.bytesPerPixel; ++i) image.rows[y][i] = uint8_t((s = s * 69069u + 1u) >> 24);
}

// Copies only width x bytesPerPixel bytes of each row through the row pointers, so possible
// padding between rows cannot affect a comparison.
Bytes pixelsOf(const tbaseImageData& image)
{
    Bytes out;
    for (int y = 0; y < image.height; ++y)
        out.insert(out.end(), image.rows[y], image.rows[y] + size_t(image.width) * image.bytesPerPixel);
    return out;
}

// What a conversion from `from` into `to` makes of the pixels, line by line.
Bytes converted(const Bytes& pixels, int width, cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number format, int bpp)
{
    Bytes out = pixels;
    // Intent and flags have to agree with those ColorManagement uses, or rounding could differ and
    // the byte comparisons would fail.
    cmsHTRANSFORM t = cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL, 0);
    const size_t line = size_t(width) * bpp;
    // Source and target are the same line, which works because both sides have the same pixel
    // format and size.
    for (size_t y = 0; y * line < out.size(); ++y) cmsDoTransform(t, &out[y * line], &out[y * line], width);
    cmsDeleteTransform(t);
    return out;
}

TEST_F(ColorManagementTest, FirstPhotoSetsTheWorkingProfile)
{
    const Bytes adobe = profileBytes(adobeRgb());
    // 200 bytes keep the 128-byte header whole but cut off what follows, so a check of the header
    // alone would not notice the damage.
    const Bytes truncated(adobe.begin(), adobe.begin() + 200);
    // The flag kept says whether the project holds on to the photo's bytes as its working profile.
    // In the other cases it falls back to the built-in sRGB and stores no bytes.
    struct Case {
        const char* name;
        Bytes bytes;
        bool kept;
        std::wstring description;
    };
    const Case cases[] = {
        {"no profile", {}, false, L"sRGB built-in"},
        {"adobe compatible", adobe, true, L"Compatible with Adobe RGB (1998)"},
        {"bytes that do not open", garbageBytes(), false, L"sRGB built-in"},
        {"truncated profile", truncated, false, L"sRGB built-in"},
        {"grey profile", greyProfileBytes(), false, L"sRGB built-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorManagement cm;
        // A new project has neither a working profile nor transforms; the call below creates all
        // of them, even when it gets no profile.
        EXPECT_EQ(cm.workingProfile, nullptr);
        EXPECT_EQ(cm.displayTransform.load(), nullptr);
        EXPECT_EQ(cm.defaultToWorkingTransform.load(), nullptr);
        EXPECT_EQ(cm.workingToDefaultTransform.load(), nullptr);

        cm.setMemoryInputProfile(c.bytes.empty() ? nullptr : c.bytes.data(), int(c.bytes.size()));
        ASSERT_NE(cm.workingProfile, nullptr);
        EXPECT_EQ(describe(cm.workingProfile), c.description);
        EXPECT_NE(cm.displayTransform.load(), nullptr);
        EXPECT_NE(cm.defaultToWorkingTransform.load(), nullptr);
        EXPECT_NE(cm.workingToDefaultTransform.load(), nullptr);
        if (c.kept) {
            // Stops the test on a wrong size, because the next line reads that many bytes from the
            // stored pointer.
            ASSERT_EQ(cm.workingProfileSize, int32_t(c.bytes.size()));
            EXPECT_EQ(Bytes(cm.workingProfileData, cm.workingProfileData + cm.workingProfileSize), c.bytes);
            // Pixels could be right on a slower path too, so this checks that a matrix profile
            // really gets the MatShaper line evaluator.
            EXPECT_EQ(lineEvaluatorOf(cm.displayTransform), LineEvaluatorKind::MatShaper);
        } else {
            EXPECT_EQ(cm.workingProfileData, nullptr);
            EXPECT_EQ(cm.workingProfileSize, 0);
        }
    }
}

TEST_F(ColorManagementTest, PhotosAreConvertedIntoTheWorkingSpace)
{
    const Bytes adobeBytes = profileBytes(adobeRgb()), srgbBytes = profileBytes(srgb());
    // The expected conversions use profiles made exactly as the project makes
    // them: from the same bytes, or the library's built-in sRGB.
    auto fromBytes = [](const Bytes& b) { return Profile(cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()))); };
    // Serialising rounds a profile's numbers to the fixed-point form of the file. A profile used
    // straight from memory could therefore give pixels one step off, so these are opened from the
    // same bytes the project gets.
    Profile adobe = fromBytes(adobeBytes), s = fromBytes(srgbBytes), builtIn = srgb();
    enum Working { WorkingSRGB, WorkingAdobe };
    struct Case {
        const char* name;
        Working working;
        Bytes photo;
        cmsHPROFILE source; // null: not converted
    };
    // A photo without a profile counts as sRGB: it stays as it is in an sRGB project and is
    // converted in the adobe one. A profile equal to the working profile needs no conversion. A
    // profile that cannot be opened leaves the pixels alone in both projects, since their true
    // space is unknown.
    const Case cases[] = {
        {"sRGB project, photo without profile", WorkingSRGB, {}, nullptr},
        {"sRGB project, adobe photo", WorkingSRGB, adobeBytes, adobe.get()},
        {"sRGB project, photo with unopenable profile", WorkingSRGB, garbageBytes(), nullptr},
        {"adobe project, photo without profile", WorkingAdobe, {}, builtIn.get()},
        {"adobe project, photo with the same profile", WorkingAdobe, adobeBytes, nullptr},
        {"adobe project, sRGB photo", WorkingAdobe, srgbBytes, s.get()},
        {"adobe project, photo with unopenable profile", WorkingAdobe, garbageBytes(), nullptr},
    };
    for (int bpp : {4, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bpp == 4 ? ", 8-bit" : ", 16-bit"));
            ColorManagement cm;
            if (c.working == WorkingAdobe)
                cm.setMemoryInputProfile(adobeBytes.data(), int(adobeBytes.size()));
            else
                cm.setMemoryInputProfile(nullptr, 0);
            tbaseImageData image(37, 11, bpp == 4 ? pxBGRA8 : pxBGRA16);
            fillPattern(image);
            const Bytes before = pixelsOf(image);
            // For a photo without a profile this is size 0, and the pointer of an empty vector may
            // be null.
            ColorProfile profile(c.photo.data(), int32_t(c.photo.size()));

            ColorManagement::applyColorProfile(profile, &image, &cm);

            const cmsUInt32Number format = bpp == 4 ? TYPE_BGRA_8 : TYPE_BGRA_16;
            if (c.source) {
                cmsHPROFILE target = c.working == WorkingAdobe ? adobe.get() : builtIn.get();
                EXPECT_EQ(pixelsOf(image), converted(before, image.width, c.source, target, format, bpp));
                // Guards the comparison above, which would also pass if neither side had changed a
                // pixel.
                EXPECT_NE(pixelsOf(image), before);
                EXPECT_TRUE(profile.empty()) << "converted pixels no longer carry the photo's profile";
            } else {
                EXPECT_EQ(pixelsOf(image), before);
                EXPECT_EQ(Bytes(profile.data, profile.data + profile.size), c.photo)
                    << "unconverted pixels keep the profile that describes them";
            }
        }
    }
}

TEST_F(ColorManagementTest, ConversionIsLeftAloneWhenItCannotApply)
{
    const Bytes adobe = profileBytes(adobeRgb());
    ColorManagement cm;
    cm.setMemoryInputProfile(nullptr, 0);

    // Switched off: pixels and profile untouched.
    ColorManagement::cmsEnabled = false;
    tbaseImageData image(8, 4, pxBGRA8);
    fillPattern(image);
    const Bytes before = pixelsOf(image);
    ColorProfile profile(adobe.data(), int32_t(adobe.size()));
    ColorManagement::applyColorProfile(profile, &image, &cm);
    EXPECT_EQ(pixelsOf(image), before);
    EXPECT_EQ(profile.size, int32_t(adobe.size()));
    // Switched on again before the float image, so that only its pixel format can be the reason it
    // stays untouched.
    ColorManagement::cmsEnabled = true;

    // Float pixels are not BGRA of 8 or 16 bits: not touched.
    tbaseImageData floats(8, 4, pxBGRAFloat);
    fillPattern(floats);
    // Compared as bytes, because random bits read as floats can be NaN, which never equals itself.
    const Bytes floatBefore = pixelsOf(floats);
    ColorManagement::applyColorProfile(profile, &floats, &cm);
    EXPECT_EQ(pixelsOf(floats), floatBefore);
    EXPECT_EQ(profile.size, int32_t(adobe.size()));

    // An image carrying its own profile: released only when converted.
    BaseImage photo(8, 4, pxBGRA8);
    fillPattern(photo);
    photo.setProfile(adobe.data(), int32_t(adobe.size()));
    ColorManagement::applyColorProfile(&photo, &cm);
    EXPECT_EQ(photo.iccProfile, nullptr);
    EXPECT_EQ(photo.iccProfileSize, 0);
    BaseImage same(8, 4, pxBGRA8);
    // This project's working profile has the same bytes as the photo's, so nothing is converted
    // and the photo keeps its profile.
    ColorManagement adobeProject;
    adobeProject.setMemoryInputProfile(adobe.data(), int(adobe.size()));
    same.setProfile(adobe.data(), int32_t(adobe.size()));
    ColorManagement::applyColorProfile(&same, &adobeProject);
    EXPECT_EQ(same.iccProfileSize, int32_t(adobe.size()));

    // A project before its first photo has no transforms and converts nothing.
    ColorManagement fresh;
    // The switch is on and the profile is a usable one, so only the absence of transforms can hold
    // this conversion back.
    ColorManagement::applyColorProfile(profile, &image, &fresh);
    EXPECT_EQ(pixelsOf(image), before);
}

QImage patternImage(QImage::Format format)
{
    QImage image(40, 30, format);
    uint32_t s = 3;
    // Fills whole lines including any padding, because a new QImage starts with uninitialised
    // memory.
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.bytesPerLine(); ++i) image.scanLine(y)[i] = uint8_t((s = s * 69069u + 1u) >> 24);
    return image;
}

TEST_F(ColorManagementTest, DisplayTransformCoversTheClampedRectangle)
{
    const Bytes adobe = profileBytes(adobeRgb());
    ColorManagement cm;
    cm.setMemoryInputProfile(adobe.data(), int(adobe.size()));
    ASSERT_NE(cm.displayTransform.load(), nullptr);

    // The right and bottom edges are exclusive. Asking for 30,20 to 100,100 on the 40 x 30 image
    // covers columns 30 to 39 and rows 20 to 29. Rectangles that cover nothing are listed as four
    // zeros, so the loop for the expected image does not run.
    struct Case {
        int x0, y0, x1, y1;  // asked
        int ex0, ey0, ex1, ey1; // transformed
    };
    const Case cases[] = {
        {-5, -5, 10, 10, 0, 0, 10, 10},
        {30, 20, 100, 100, 30, 20, 40, 30},
        {0, 0, 40, 30, 0, 0, 40, 30},
        {10, 10, 5, 20, 0, 0, 0, 0},   // inverted: nothing
        {50, 0, 60, 30, 0, 0, 0, 0},   // wholly outside
    };
    for (const Case& c : cases) {
        // Splitting the work over threads must not show in the result, so both ways are compared
        // with the same serially computed image.
        for (bool parallel : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << " parallel "
                                            << parallel);
            QImage image = patternImage(QImage::Format_ARGB32), expected = image.copy();
            for (int y = c.ey0; y < c.ey1; ++y) {
                uint8_t* p = expected.scanLine(y) + c.ex0 * 4;
                cmsDoTransform(cm.displayTransform, p, p, c.ex1 - c.ex0);
            }
            ColorManagement::applyDisplayTransform(cm.displayTransform, &image, c.x0, c.y0, c.x1, c.y1, parallel);
            EXPECT_TRUE(image == expected);
        }
    }

    // The switches, and images that do not hold 4-byte pixels.
    const QImage original = patternImage(QImage::Format_ARGB32);
    // The first pass turns off only cmsEnabled and the second only displayTransformEnabled: either
    // one alone has to stop the transform.
    for (int which = 0; which < 2; ++which) {
        ColorManagement::cmsEnabled = which != 0;
        ColorManagement::displayTransformEnabled = which == 0;
        QImage image = original.copy();
        ColorManagement::applyDisplayTransform(cm.displayTransform, &image, 0, 0, 40, 30, true);
        EXPECT_TRUE(image == original);
    }
    ColorManagement::cmsEnabled = ColorManagement::displayTransformEnabled = true;
    // At 3 bytes per pixel a line has 120 bytes; treating it as 4-byte pixels would touch 160 and
    // run past its end.
    QImage rgb24 = patternImage(QImage::Format_RGB888), rgb24Copy = rgb24.copy();
    ColorManagement::applyDisplayTransform(cm.displayTransform, &rgb24, 0, 0, 40, 30, true);
    EXPECT_TRUE(rgb24 == rgb24Copy);
}

// A line store that counts how its lines are taken and given back.
struct CountingDestination {
    tbaseImageData image{25, 9, pxBGRA8};
    // Kept apart from the image, so a test can report 8 bytes per pixel while the pixels stay as
    // they are.
    int bytes = 4;
    // Atomic, so the counts stay right even if lines are taken from several threads.
    std::atomic<int> taken{0}, released{0};
    int bpp() const { return bytes; }
    int width() const { return image.width; }
    int height() const { return image.height; }
    uint8_t* getLine(int y, bool) { taken++; return image.rows[y]; }
    void unlockLine(int) { released++; }
};

// A view paints through the display transform while the photos load, and
// the first photo's profile replaces the transforms on a worker. The paint
// under way must finish on the transform it took, and one that reads the
// transform anew must find one, never none.
TEST_F(ColorManagementTest, APaintUnderWayOutlivesTheFirstPhotosProfile)
{
    const Bytes adobe = profileBytes(adobeRgb());
    ColorManagement cm;
    cm.setMemoryInputProfile(nullptr, 0); // the sRGB working space of a project without photos
    // A bare handle without ownership, as a paint holds it: it stays usable only while the project
    // keeps the transforms it has replaced.
    cmsHTRANSFORM taken = cm.displayTransform;
    ASSERT_NE(taken, nullptr);
    QImage before = patternImage(QImage::Format_ARGB32);
    ColorManagement::applyDisplayTransform(taken, &before, 0, 0, 40, 30, false);

    // As loading the first photo does it.
    cm.setMemoryInputProfile(adobe.data(), int(adobe.size()));
    // The old transform has to be alive still, so the new one cannot have received the same
    // address and the comparison is meaningful.
    EXPECT_NE(cm.displayTransform.load(), taken);
    QImage after = patternImage(QImage::Format_ARGB32);
    ColorManagement::applyDisplayTransform(taken, &after, 0, 0, 40, 30, false);
    EXPECT_TRUE(after == before) << "the transform the paint took was not kept";

    std::atomic<bool> loading{true};
    std::atomic<int> missing{0};
    std::thread paint([&] {
        while (loading) {
            QImage image = patternImage(QImage::Format_ARGB32);
            // Read once and then used from the local copy. A second read could return a different
            // transform after the null check.
            cmsHTRANSFORM t = cm.displayTransform;
            if (!t) ++missing;
            ColorManagement::applyDisplayTransform(t, &image, 0, 0, 40, 30, false);
        }
    });
    // Odd steps set the adobe profile and even steps none, so each call changes the working space
    // while the other thread paints. The last step, 49, leaves the adobe profile in place.
    for (int i = 0; i < 50; ++i)
        cm.setMemoryInputProfile(i % 2 ? adobe.data() : nullptr, i % 2 ? int(adobe.size()) : 0);
    loading = false;
    // The thread uses cm by reference and may hold a replaced transform, so it has to end before
    // the drop below and before cm is destroyed.
    paint.join();
    EXPECT_EQ(missing, 0) << "a paint found no display transform while it was replaced";

    // An owner that paints on one thread drops what was replaced; the
    // transforms in use stay.
    const cmsHTRANSFORM live = cm.displayTransform;
    QImage kept = patternImage(QImage::Format_ARGB32);
    ColorManagement::applyDisplayTransform(live, &kept, 0, 0, 40, 30, false);
    // From here on the handle in taken must not be used any more; only the transforms currently in
    // place are still valid.
    cm.dropRetiredTransforms();
    ASSERT_EQ(cm.displayTransform.load(), live);
    QImage afterDrop = patternImage(QImage::Format_ARGB32);
    ColorManagement::applyDisplayTransform(cm.displayTransform, &afterDrop, 0, 0, 40, 30, false);
    EXPECT_TRUE(afterDrop == kept);
}

TEST_F(ColorManagementTest, DestinationsAreTransformedLineByLine)
{
    const Bytes adobe = profileBytes(adobeRgb());
    ColorManagement cm;
    cm.setMemoryInputProfile(adobe.data(), int(adobe.size()));

    CountingDestination dest;
    fillPattern(dest.image);
    Bytes expected = pixelsOf(dest.image);
    for (int y = 2; y < 9; ++y) cmsDoTransform(cm.displayTransform, &expected[(y * 25 + 3) * 4], &expected[(y * 25 + 3) * 4], 22);
    // The caller's size is larger than the destination: lines stay within it.
    cm.applyDisplayTransform(&dest, 1000, 1000, 3, 2, 1000, 1000, false);
    EXPECT_EQ(pixelsOf(dest.image), expected);
    // One take and one release for each of the 9 - 2 = 7 lines: a line outside the area is not
    // even requested, and none stays locked.
    EXPECT_EQ(dest.taken.load(), 7);
    EXPECT_EQ(dest.released.load(), 7);

    // Not 4 bytes per pixel, or switched off: untouched.
    const Bytes now = pixelsOf(dest.image);
    dest.bytes = 8;
    cm.applyDisplayTransform(&dest, 25, 9, 0, 0, 25, 9, false);
    dest.bytes = 4;
    ColorManagement::displayTransformEnabled = false;
    cm.applyDisplayTransform(&dest, 25, 9, 0, 0, 25, 9, false);
    EXPECT_EQ(pixelsOf(dest.image), now);
    // Still 7, so both calls gave up before taking a line and not after.
    EXPECT_EQ(dest.taken.load(), 7);
}

// The zeros lie beyond the size stated in the profile's own header, so the profile still opens and
// only the total size changes.
Bytes paddedTo(Bytes bytes, size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

TEST_F(ColorManagementTest, MonitorProfileIsTakenWithinItsSizeLimit)
{
    const Bytes adobe = profileBytes(adobeRgb());
    struct Case {
        const char* name;
        Bytes bytes;
        bool taken;
    };
    // The limit itself is excluded: 999,999 bytes are the most that is taken. The cases that fail
    // follow ones that succeed, so they also show that a refused profile removes the one set
    // before.
    const Case cases[] = {
        {"a profile", adobe, true},
        {"a profile of 999,999 bytes", paddedTo(adobe, 999999), true},
        {"a profile of 1,000,000 bytes", paddedTo(adobe, 1000000), false},
        {"bytes that do not open", garbageBytes(), false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorManagement::openMonitorProfile(c.bytes.data(), c.bytes.size()), c.taken);
        if (!c.taken) {
            EXPECT_EQ(ColorManagement::hMonitorProfile, nullptr);
            EXPECT_EQ(ColorManagement::monitorProfileDescription, L"keines (sRGB)");
            continue;
        }
        ASSERT_NE(ColorManagement::hMonitorProfile, nullptr);
        EXPECT_EQ(describe(ColorManagement::hMonitorProfile), L"Compatible with Adobe RGB (1998)");
        {
            // The block ends the project's life before the shared handle is used again below. A
            // project only borrows that handle, and closing it would break every other one.
            ColorManagement cm;
            EXPECT_EQ(cm.monitorProfile, ColorManagement::hMonitorProfile);
            cm.setMemoryInputProfile(nullptr, 0);
            EXPECT_NE(cm.displayTransform.load(), nullptr);
        }
        // The project did not close the shared display profile.
        EXPECT_EQ(describe(ColorManagement::hMonitorProfile), L"Compatible with Adobe RGB (1998)");
    }

    // This platform answers "no profile": the views assume sRGB.
    ColorManagement::startUp();
    EXPECT_EQ(ColorManagement::hMonitorProfile, nullptr);
    EXPECT_EQ(ColorManagement::monitorProfileDescription, L"keines (sRGB)");
}

TEST_F(ColorManagementTest, DescriptionsFollowTheSystemLanguage)
{
    struct Case {
        const char* locale;
        const char* language;
        const char* country;
    };
    // Only two-letter codes count, and each part falls back by itself: "deu_DE" gives en and DE,
    // "de_DEU" gives de and US. A text that is not exactly language and country, like "fr" or
    // "zh_Hans_CN", falls back to en and US as a whole.
    const Case cases[] = {
        {"de_DE", "de", "DE"}, {"zh_Hans_CN", "en", "US"}, {"fr", "en", "US"},
        {"deu_DE", "en", "DE"}, {"de_DEU", "de", "US"}, {"", "en", "US"},
    };
    for (const Case& c : cases) {
        auto codes = ColorManagement::profileLocale(c.locale);
        EXPECT_EQ(codes.first, c.language) << c.locale;
        EXPECT_EQ(codes.second, c.country) << c.locale;
    }

    Profile p = adobeRgb();
    cmsMLU* mlu = cmsMLUalloc(nullptr, 2);
    cmsMLUsetWide(mlu, "en", "US", L"Display");
    cmsMLUsetWide(mlu, "de", "DE", L"Bildschirm");
    cmsWriteTag(p.get(), cmsSigProfileDescriptionTag, mlu);
    // Can be freed here because writing the tag stored a copy in the profile.
    cmsMLUfree(mlu);
    EXPECT_EQ(ColorManagement::getProfileInfo(p.get(), cmsInfoDescription, "de_DE"), L"Bildschirm");
    EXPECT_EQ(ColorManagement::getProfileInfo(p.get(), cmsInfoModel, "en_US"), L"Display");
    // This locale falls back to en and US, which is why the English entry is found.
    EXPECT_EQ(ColorManagement::getProfileInfo(p.get(), cmsInfoDescription, "zh_Hans_CN"), L"Display");
    EXPECT_EQ(ColorManagement::getProfileInfo(nullptr, cmsInfoDescription), L"keines (sRGB)");

    // A profile without any tags gives an empty text, unlike a null handle, which is reported as
    // having no profile.
    Profile bare(cmsCreateProfilePlaceholder(nullptr));
    EXPECT_EQ(ColorManagement::getProfileInfo(bare.get(), cmsInfoDescription, "en_US"), L"");
}

TEST_F(ColorManagementTest, SwitchesComeFromTheSettings)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString(dir.file("settings.ini"));
    {
        QSettings empty(file, QSettings::IniFormat);
        // Both start as false, so the true values below can only come from the defaults that
        // reading applies to missing keys.
        ColorManagement::cmsEnabled = ColorManagement::displayTransformEnabled = false;
        ColorManagement::readSettings(empty);
        EXPECT_TRUE(ColorManagement::cmsEnabled);
        EXPECT_TRUE(ColorManagement::displayTransformEnabled);

        ColorManagement::cmsEnabled = false;
        ColorManagement::displayTransformEnabled = false;
        ColorManagement::writeSettings(empty);
    }
    {
        // The first QSettings object has gone out of scope by now, and its destructor wrote the
        // pending values to the file.
        QSettings stored(file, QSettings::IniFormat);
        // The switch is stored as a number and not as the word "false"; this pins the form used in
        // the settings file.
        EXPECT_EQ(stored.value("ColorManagement/displayCMSEnabled").toString(), "0");
        // Set to the opposite of the stored values, so that a read which does nothing would be
        // noticed.
        ColorManagement::cmsEnabled = ColorManagement::displayTransformEnabled = true;
        ColorManagement::readSettings(stored);
        EXPECT_FALSE(ColorManagement::cmsEnabled);
        EXPECT_FALSE(ColorManagement::displayTransformEnabled);
        // Any value other than 0 tried here counts as on: 2 is read as true, not only 1.
        stored.setValue("ColorManagement/displayCMSEnabled", 2);
        ColorManagement::readSettings(stored);
        EXPECT_TRUE(ColorManagement::displayTransformEnabled);
    }
}

} // namespace
