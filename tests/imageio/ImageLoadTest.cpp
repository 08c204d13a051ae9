// Loading through the registry: which loaders are tried in which order, what
// a load reports and hands the loader, RAW options, embedded profiles, XMP
// reads and the load progress bridge.
#include "core/Config.h"
#include "core/HostInterface.h"
#include "core/ImageData.h"
#include "core/PathUtils.h"
#include "core/ThreadPool.h"
#include "imageio/ColorProfile.h"
#include "imageio/ImageLoading.h"
#include "ImageLoadFakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvl;

namespace {

// Builds one scripted loader. A script's position in the vector handed to Registry is its loader
// id, which is what the expected id lists refer to. An answer of 1 counts as a successful read,
// while 0 and 3000 make the load go on to another loader.
fakes::Script loader(const char* filter, uint64_t answer = 1)
{
    fakes::Script s;
    s.filter = filter;
    s.readAnswer = answer;
    return s;
}

} // namespace

TEST(ImageLoad, LoaderOrderByExtensionThenEveryOther)
{
    struct Case {
        const char* name;
        const wchar_t* path;
        std::vector<fakes::Script> scripts;
        std::vector<int32_t> tried;
        int32_t formatId; // -1: the load fails
    };
    // The scripts are arranged so that plain id order would give another result than the extension
    // match. In the high word case only the low 32 bits count: 0x100000000 reads as 0 and
    // 0x100000000 + 3000 as 3000, so ids 1 and 0 both decline and id 2 answers. A chosen loader
    // that declines is not asked a second time by the fallback, hence {1, 0} and not {1, 0, 1}.
    const Case cases[] = {
        {"extension chosen first", L"/p/a.tif",
         {loader("PNG|*.png"), loader("TIFF|*.tif;*.tiff"), loader("JPEG|*.jpg")}, {1}, 1},
        {"chosen loader answers 3000", L"/p/a.tif",
         {loader("PNG|*.png"), loader("TIFF|*.tif", 3000), loader("JPEG|*.jpg")}, {1, 0}, 0},
        {"high word of the answer is ignored", L"/p/a.tif",
         {loader("PNG|*.png", 0x100000000ull), loader("TIFF|*.tif", 0x100000000ull + 3000),
          loader("JPEG|*.jpg")}, {1, 0, 2}, 2},
        {"no extension: id order", L"/p/photo", {loader("PNG|*.png", 0), loader("TIFF|*.tif")}, {0, 1}, 1},
        {"unknown extension: id order", L"/p/a.xyz", {loader("PNG|*.png"), loader("TIFF|*.tif")}, {0}, 0},
        {"case of path and pattern ignored", L"/p/A.TIF", {loader("PNG|*.png"), loader("TIFF|*.TIFF")}, {1}, 1},
        {"pattern that begins with the extension", L"/p/a.ps",
         {loader("PNG|*.png"), loader("PSD|*.psd")}, {1}, 1},
        {"dots before the bar do not count", L"/p/a.tif",
         {loader("a.tif file|*.png"), loader("TIFF|*.tif")}, {1}, 1},
        {"nobody can read it", L"/p/a.tif", {loader("PNG|*.png", 0), loader("TIFF|*.tif", 3000)}, {1, 0}, -1},
    };
    for (const Case& c : cases) {
        // The lists below are compared from their first entry, so each case needs a Registry of
        // its own and must not see the reads of the case before.
        fakes::Registry reg(c.scripts);
        ImageLoadOptions options;
        // A stale width that no loader here reports. After a failed load it has to be 0, which
        // shows that the record is reset even when nothing can fill it again.
        options.width = 99;
        options.loadState = 5;
        options.keepHighBitDepth = true;
        const bool ok = reg.formats.loadImage(c.path, nullptr, nullptr, nullptr, options, nullptr, nullptr, true,
                                              46, nullptr, false);
        EXPECT_EQ(ok, c.formatId >= 0) << c.name;
        EXPECT_EQ(fakes::state().reads(), c.tried) << c.name;
        EXPECT_EQ(options.formatId, c.formatId) << c.name;
        EXPECT_EQ(options.width, ok ? 4 : 0) << c.name;
        // The owner's fields survive the reset.
        EXPECT_EQ(options.loadState, 5u) << c.name;
        EXPECT_TRUE(options.keepHighBitDepth) << c.name;
    }
}

// A folder or a named pipe given as a picture is refused before any loader
// opens it: a loader would read a pipe's data until a writer came.
TEST(ImageLoad, AFolderOrAPipeIsRefusedBeforeAnyLoaderOpensIt)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/imageloadXXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string pipe = folder + "/pipe.tif";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The two paths differ in how a loader would be found: the folder has no extension and would
    // go through id order, while pipe.tif matches the loader's own pattern. Neither route may
    // reach a read.
    for (const std::string& path : {folder, pipe}) {
        fakes::Registry reg({loader("TIFF|*.tif")});
        ImageLoadOptions options;
        EXPECT_FALSE(reg.formats.loadImage(Utf8ToWString(path).c_str(), nullptr, nullptr, nullptr, options, nullptr,
                                           nullptr, true, 46, nullptr, false))
            << path;
        EXPECT_TRUE(fakes::state().reads().empty()) << path;
    }
    // The pipe has to go first because rmdir only removes an empty folder.
    std::remove(pipe.c_str());
    rmdir(folder.c_str());
}

TEST(ImageLoad, BlockOfAProbeAndOfAPixelLoad)
{
    fakes::Registry reg({loader("TIFF|*.tif")});
    ImageLoadOptions options;
    // After the options and two null pointers come the probe flag, the project version, the
    // profile record and the overlay flag. The block checks below show where each of them ends up:
    // infoOnly, projectVersion, iccDataSlot and overlayImage.
    ASSERT_TRUE(reg.formats.loadImage(L"/p/a.tif", nullptr, nullptr, nullptr, options, nullptr, nullptr, true, 12,
                                      nullptr, true));
    // This refers to the recorded call itself, so the checks on it are finished before the second
    // load adds another record.
    const _FormatRecord& probe = fakes::state().calls.back().block;
    EXPECT_EQ(probe.infoOnly, 1);
    EXPECT_EQ(probe.progressProc, nullptr);
    EXPECT_EQ(probe.loadLineContext, nullptr);
    EXPECT_EQ(probe.width, 0);
    EXPECT_EQ(probe.projectVersion, 12);
    EXPECT_EQ(probe.overlayImage, 1);
    EXPECT_EQ(probe.iccDataSlot, nullptr);
    EXPECT_EQ(probe.exifContext, nullptr);
    // Resolutions are 16.16 fixed point, so 300 dpi is 300 * 65536 = 19660800.
    EXPECT_EQ(options.xResolution, 300 << 16);
    EXPECT_EQ(options.pixelType, 4);
    EXPECT_EQ(options.loaderValueA, 8);
    EXPECT_EQ(options.loaderValueB, 3);

    tbaseImageData image(4, 3, pxBGRA16);
    // The pixel load reuses the options the probe has just filled. The block now describes the
    // target as well: imagePixelType is 4096 for the 16 bit image, although the probe reported 4
    // for the file and linePixelType stays 4.
    ASSERT_TRUE(reg.formats.loadImage(L"/p/a.tif", panoImgGetLine, panoImgUnlockLine, &image, options, nullptr,
                                      nullptr, false, 46, nullptr, false));
    const _FormatRecord& b = fakes::state().calls.back().block;
    EXPECT_EQ(b.infoOnly, 0);
    EXPECT_NE(b.progressProc, nullptr);
    // The line callbacks get no other hint about their target than this context, so it has to be
    // the very image passed in.
    EXPECT_EQ(b.loadLineContext, &image);
    EXPECT_EQ(b.imagePixelType, 4096);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.memWidth, 4);
    EXPECT_EQ(b.memHeight, 3);
    EXPECT_EQ(b.linePixelType, 4);
    EXPECT_EQ(b.headerConstant, 3);
    EXPECT_EQ(b.headerConstant2, 1);
    EXPECT_EQ(b.loadGetLine, panoImgGetLine);
}

TEST(ImageLoad, RawOptionsHandedInSurviveTheReset)
{
    struct Case {
        bool handOptions;
        int32_t handedSixteenBit;
        int32_t setting16;
        int32_t pixelType, sixteenBit;
    };
    // The handed value and the global setting always disagree in the first two rows, so the result
    // shows which one was used. With options handed in, their sixteenBit decides: 0 against a
    // setting of 1 still gives pixel type 4. Without them the setting decides, and 1 gives 4096.
    const Case cases[] = {
        {true, 0, 1, 4, 0},
        {true, 1, 0, 4096, 1},
        {false, 0, 1, 4096, 1},
        {false, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        fakes::Script raw = loader("RAW|*.cr2;*.nef");
        raw.raw = true;
        fakes::Registry reg({raw});
        globalConfig.raw16Bit = c.setting16;
        ImageLoadOptions options;
        options.rawOptions.sixteenBit = c.handedSixteenBit;
        // These values live inside the record that the load resets, and the pointer handed in
        // below refers to that same place. They can only reach the block if they are kept before
        // the reset and put back afterwards.
        options.rawOptions.brightness = 1.75f;
        options.rawOptions.colorSpace = 4;
        // The caller hands the rawOptions of the record it passes.
        ASSERT_TRUE(reg.formats.loadImage(L"/p/a.nef", nullptr, nullptr, nullptr, options, nullptr,
                                          c.handOptions ? &options.rawOptions : nullptr, true, 46, nullptr, false));
        EXPECT_EQ(options.pixelType, c.pixelType) << c.handOptions << c.handedSixteenBit << c.setting16;
        EXPECT_EQ(options.rawOptions.sixteenBit, c.sixteenBit);
        const _FormatRecord& b = fakes::state().calls.back().block;
        if (c.handOptions) {
            // 1.75 has an exact binary form, so comparing the float with a double literal needs no
            // tolerance.
            EXPECT_EQ(b.rawBrightness, 1.75);
            EXPECT_EQ(b.rawColorSpace, 4);
            EXPECT_EQ(options.rawOptions.brightness, 1.75f);
            EXPECT_EQ(options.rawOptions.colorSpace, 4);
        }
    }
    // The setting is global to the test program, so it is put back for the tests that run after
    // this one.
    globalConfig.raw16Bit = 0;
}

TEST(ImageLoad, EmbeddedProfileIsTakenOver)
{
    fakes::Script s = loader("TIFF|*.tif");
    s.icc = {1, 2, 3, 4, 5};
    fakes::Registry reg({s});
    // The record starts with two bytes that differ from the loader's five, so neither the old size
    // nor the old content can pass for the new profile.
    ColorProfile profile(std::vector<uint8_t>{9, 9}.data(), 2);
    ImageLoadOptions options;
    ASSERT_TRUE(reg.formats.loadImage(L"/p/a.tif", nullptr, nullptr, nullptr, options, nullptr, nullptr, true, 46,
                                      &profile, false));
    EXPECT_EQ(profile.size, 5);
    EXPECT_EQ(std::vector<uint8_t>(profile.data, profile.data + profile.size), s.icc);
    const _FormatRecord& b = fakes::state().calls.back().block;
    EXPECT_NE(b.iccDataSlot, nullptr);

    // A loader without a profile leaves the record empty, not stale.
    fakes::Registry plain({loader("TIFF|*.tif")});
    // The same record goes in again while it still holds the five bytes of the first load.
    ASSERT_TRUE(plain.formats.loadImage(L"/p/a.tif", nullptr, nullptr, nullptr, options, nullptr, nullptr, true, 46,
                                        &profile, false));
    EXPECT_TRUE(profile.empty());
}

// The word "empty" is the literal answer when no loader delivers XMP. Unlike a picture load, the
// fallback here walks all ids including the one already asked: in the second case JPEG declines,
// PNG answers 3000 and JPEG is asked again, which makes 3 calls.
TEST(ImageLoad, XmpIsReadBackOrEmpty)
{
    auto xmpLoader = [](const char* filter, uint64_t answer, const char* text) {
        fakes::Script s = loader(filter);
        s.xmpAnswer = answer;
        s.xmp = text;
        return s;
    };
    struct Case {
        const char* name;
        const wchar_t* path;
        std::vector<fakes::Script> scripts;
        std::string expected;
        size_t calls;
    };
    const Case cases[] = {
        {"extension's loader", L"/p/a.jpg", {xmpLoader("PNG|*.png", 1, "png"), xmpLoader("JPEG|*.jpg", 1, "jpg")},
         "jpg", 1},
        {"fallback tries the extension's loader again", L"/p/a.jpg",
         {xmpLoader("PNG|*.png", 3000, "png"), xmpLoader("JPEG|*.jpg", 0, "jpg")}, "empty", 3},
        {"fallback in id order", L"/p/a.jpg",
         {xmpLoader("PNG|*.png", 1, "png"), xmpLoader("JPEG|*.jpg", 0, "jpg")}, "png", 2},
        {"no extension", L"/p/pano", {xmpLoader("PNG|*.png", 0, ""), xmpLoader("JPEG|*.jpg", 1, "j")}, "j", 2},
        {"no registry entries", L"/p/a.jpg", {}, "empty", 0},
    };
    for (const Case& c : cases) {
        fakes::Registry reg(c.scripts);
        EXPECT_EQ(reg.formats.readXMPData(c.path), c.expected) << c.name;
        EXPECT_EQ(fakes::state().calls.size(), c.calls) << c.name;
        for (const fakes::Call& call : fakes::state().calls)
            EXPECT_EQ(call.block.xmpCapacity, 16383) << c.name;
    }

    // A module that fills the whole capacity still leaves a terminated text.
    fakes::Registry full({xmpLoader("JPEG|*.jpg", 1, std::string(20000, 'x').c_str())});
    // The script offers 20000 characters against a capacity of 16383. The text comes back with the
    // full 16383, so the capacity does not count the terminator.
    EXPECT_EQ(full.formats.readXMPData(L"/p/a.jpg").size(), 16383u);
}

namespace {
// Kept at file level because recordProgress is a plain function and cannot capture a local vector.
// Each test that installs it clears the list first.
std::vector<std::pair<int, int>> progressSeen;
void recordProgress(int done, int total) { progressSeen.emplace_back(done, total); }
} // namespace

TEST(ImageLoad, ProgressOfConsecutiveImagesAddsUp)
{
    panoInterface.setProgress = recordProgress;
    progressSeen.clear();
    // Two images of 100 steps each make a total of 200, and the finished image counts as 100. The
    // reports 50, 100 and then 25 of the next image therefore arrive as 50, 100 and 125 of 200.
    // Nothing announces the next image between the calls.
    IOProgress::totalWork = 2.0f;
    IOProgress::done = 0.0f;
    IOProgress::imageProgress = 0.0f;
    ImageFormats::setProgress(50, 100);
    ImageFormats::setProgress(100, 100);
    ImageFormats::setProgress(25, 100); // the next image on this thread
    ImageFormats::setProgress(0, 0);    // nothing to report
    EXPECT_EQ(progressSeen, (std::vector<std::pair<int, int>>{{50, 200}, {100, 200}, {125, 200}}));
    // These counters are static and outlive the test. A totalWork of 0 means that no batch is
    // running, so later loads report nothing.
    IOProgress::totalWork = 0.0f;
    IOProgress::done = 0.0f;
    resetPanoInterface();
}

// A photo decoded on a thread of its own (the render reads the next photos
// ahead) reports to the host, not into the loop another thread runs at that
// moment: that loop ends, and its record on the stack goes, whenever its
// items are done, and a report into it could lock a mutex already gone.
TEST(ImageLoad, ProgressOutsideALoopStaysOutOfAnotherThreadsLoop)
{
    panoInterface.setProgress = recordProgress;
    progressSeen.clear();
    ThreadPool::pool.stop();
    ThreadPool::pool.start(2);
    IOProgress::totalWork = 1.0f;
    IOProgress::done = 0.0f;
    std::atomic<int> started{0};
    std::atomic<bool> reported{false};
    std::vector<std::pair<int, int>> loopSeen;
    std::thread decoder;
    // Both items spin until the decoder has reported, which guarantees that the loop is still
    // running at the moment of the report. Without that wait the loop could end first and the test
    // would prove nothing.
    ComputeParallel::forInterleaved(
        0, 2, 2,
        [&](int, void*) {
            // The first item to start starts the decoder; both wait for its
            // report, so the loop runs all the while.
            if (started.fetch_add(1) == 0)
                decoder = std::thread([&] {
                    // Set on the decoder's own thread, because that is the thread whose report is
                    // being measured.
                    IOProgress::imageProgress = 0.0f;
                    ImageFormats::setProgress(50, 100);
                    reported = true;
                });
            while (!reported) std::this_thread::yield();
        },
        nullptr, [&](int done, int total) { loopSeen.emplace_back(done, total); }, 1);
    // The join comes before progressSeen is read, and a std::thread that is still joinable when
    // destroyed would end the program.
    decoder.join();
    ThreadPool::pool.stop();
    EXPECT_EQ(progressSeen, (std::vector<std::pair<int, int>>{{50, 100}}));
    // The loop counts its own 2 items, so a report of the decoder that strayed into it would show
    // up here with a different total.
    for (const auto& [done, total] : loopSeen) EXPECT_EQ(total, 2) << done;
    // Outside a batch of loads (the render's photos) nothing is reported.
    IOProgress::totalWork = 0.0f;
    IOProgress::done = 0.0f;
    progressSeen.clear();
    std::thread([] {
        IOProgress::imageProgress = 0.0f;
        ImageFormats::setProgress(50, 100);
    }).join();
    // The thread that runs the test has to stay silent too, not just the separate one.
    ImageFormats::setProgress(75, 100);
    EXPECT_TRUE(progressSeen.empty());
    resetPanoInterface();
}

TEST(ImageLoad, MetadataScratchLines)
{
    std::vector<uint8_t> scratch(kMetadataScratchLines * kMetadataScratchLineBytes);
    md_mem = scratch.data();
    EXPECT_EQ(md_getline(nullptr, 0), scratch.data());
    EXPECT_EQ(md_getline(nullptr, 99), scratch.data() + 99 * 400);
    EXPECT_EQ(md_getline(nullptr, 100), nullptr);
    EXPECT_EQ(md_getline(nullptr, -1), nullptr);
    // Clearing the global pointer tests the case without a buffer and also keeps it from outliving
    // the local vector.
    md_mem = nullptr;
    EXPECT_EQ(md_getline(nullptr, 0), nullptr);
}
