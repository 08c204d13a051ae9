// Round trips through every registered entry of the real modules: pixels,
// alpha, 16-bit depth, resolution, ICC profile, EXIF and XMP survive a save
// and a load wherever the format carries them, and every line handed out is
// released exactly once.
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <cstdio>
#include <atomic>
#include <thread>

namespace {

using harness::ExifStore;
using harness::Host;
using harness::host;
using harness::Profile;

// Read back with EXPECT_STREQ, so the packet has to return byte for byte, including its xpacket
// wrapper, and must fit in the kFormatXmpCapacity bytes that readXmp offers.
const char kXmp[] = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                    "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:ProjectionType=\"equirectangular\"/>"
                    "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// Enters the tags through AddExifTagProc, the callback route, so the store holds both a text and
// six numbers for each tag.
void fillExif(ExifStore& store)
{
    // Rational tags use the six numbers as numerator and denominator pairs: the latitude reads
    // 51/1, 30/1, 0/1000, which is why the tests look for the 30 minutes at numbers[2]. The ISO
    // value is a plain integer in numbers[0].
    uint32_t focal[6] = {35, 1, 0, 0, 0, 0}, lat[6] = {51, 1, 30, 1, 0, 1000}, iso[6] = {400, 0, 0, 0, 0, 0};
    uint32_t none[6] = {};
    ImageFormats::AddExifTagProc(store.context(), 271, "Make", "Acme", none);
    ImageFormats::AddExifTagProc(store.context(), 272, "Model", "Pano 1", none);
    ImageFormats::AddExifTagProc(store.context(), 36867, "DateTimeOriginal", "2024:05:06 07:08:09", none);
    ImageFormats::AddExifTagProc(store.context(), 37386, "FocalLength", "35", focal);
    ImageFormats::AddExifTagProc(store.context(), 34855, "ISOSpeedRatings", "400", iso);
    ImageFormats::AddExifTagProc(store.context(), 1, "GPSLatitudeRef", "N", none);
    ImageFormats::AddExifTagProc(store.context(), 2, "GPSLatitude", "51 30 0", lat);
}

// One row of the table below. The id is a pointer to member because the table is built before
// host() has set up the registry; the test resolves it at run time. lossless chooses between exact
// comparison and a mean error, and alpha is handed to pattern.
struct Case {
    const char* label;
    int32_t ImageFormats::*id;
    const char* extension;
    int32_t pixelType;
    bool alpha;
    bool lossless;
    bool carriesXmp;
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

// Saves a picture with every kind of metadata, loads it into a second store and compares, then
// saves and loads once more with the loaded EXIF as the only metadata.
TEST_P(RoundTrip, PixelsAndMetadataSurvive)
{
    const Case& c = GetParam();
    Host& h = host();
    int32_t id = h.formats.*c.id;
    // Stops here when the registry gave the entry no id, since a negative one can't be used for
    // the calls below.
    ASSERT_GE(id, 0);
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"picture" + harness::widen(c.extension);
    // At 37 x 23 with alpha, the fully transparent corner is 9 x 5 pixels (37/4 and 23/4 rounded
    // down) and row 11 is partly transparent with alpha 0 to 36. Alpha is inverted here: 0 is
    // opaque and 255 transparent.
    auto image = harness::pattern(37, 23, c.pixelType, c.alpha);
    std::vector<uint8_t> icc = harness::srgbProfile();
    ExifStore exif;
    fillExif(exif);
    harness::SaveOptions o;
    o.exif = &exif;
    o.icc = &icc;
    o.xmp = kXmp;
    o.dpi = 300.0;
    bool balanced = false;
    ASSERT_TRUE(harness::save(h.formats, id, path, *image, o, kvl::fcWrite, &balanced));
    EXPECT_TRUE(balanced);

    ExifStore back;
    Profile profile;
    // harness::load reads twice, a probe and then the real load. It empties the EXIF store and
    // frees the profile in between, so the checks below see what the second read delivered.
    harness::LoadResult r = harness::load(h.formats, id, path, c.pixelType, &back, &profile);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.balanced);
    // Only the real load has line callbacks. A total of 23 for 23 rows, with the balance above,
    // leaves no room for a row being fetched twice unless another is skipped, which the pixel
    // comparison would show.
    EXPECT_EQ(r.linesRequested, 23);
    EXPECT_EQ(r.block.width, 37);
    EXPECT_EQ(r.block.height, 23);
    // The lossless entries keep the depth they were given; the JPEG rows report 8-bit pixels, type
    // 4.
    EXPECT_EQ(r.block.filePixelType, c.lossless ? c.pixelType : 4);
    // Resolutions are 16.16 fixed point: 300 dpi is stored as 300 * 65536 = 19660800.
    EXPECT_NEAR(r.block.xResolution / 65536.0, 300.0, 0.01);
    ASSERT_EQ(profile.size, int32_t(icc.size()));
    EXPECT_EQ(0, std::memcmp(profile.data, icc.data(), icc.size()));

    // The ASSERT guards the dereference on the next line, because find returns null for an unknown
    // id.
    ASSERT_NE(back.find(271), nullptr);
    EXPECT_EQ(back.find(271)->value, "Acme");
    EXPECT_EQ(back.find(272)->value, "Pano 1");
    ASSERT_NE(back.find(37386), nullptr);
    EXPECT_EQ(back.find(37386)->numbers[0], 35u);
    EXPECT_EQ(back.find(37386)->numbers[1], 1u);
    // fillExif sets no tag 305, so this text comes from the modules and the expectation has to
    // follow it when it changes.
    EXPECT_EQ(back.find(305)->value, "Zentrel 3.6.7");
    EXPECT_NE(back.rawExif, nullptr);
    ASSERT_NE(back.find(2), nullptr) << "GPS latitude";
    EXPECT_EQ(back.find(2)->numbers[2], 30u);
    EXPECT_EQ(back.find(1)->value, "N");
    ASSERT_NE(back.find(34855), nullptr);
    EXPECT_EQ(back.find(34855)->numbers[0], 400u);

    // Mean absolute difference over the 37 * 23 * 3 = 2553 colour samples. It stays 0 for the
    // lossless rows and for jpegDropsAlpha, so the limit below bites only for an opaque JPEG.
    double lossyError = 0;
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            for (int k = 0; k < 4; ++k) {
                if (c.pixelType == 4096) {
                    // Four samples per pixel, with alpha at index 3.
                    uint16_t a = image->line<uint16_t>(y)[4 * x + k], b = r.image->line<uint16_t>(y)[4 * x + k];
                    // From 65280 (255 * 256) upwards a 16-bit alpha counts as fully transparent.
                    // The pattern writes 65535 there, but a value such as 65280 is accepted too,
                    // and the colours under such a pixel are not compared. All other samples must
                    // match exactly.
                    if (k == 3 && a >= 65280)
                        ASSERT_GE(b, 65280) << x << "," << y;
                    else if (k < 3 && image->line<uint16_t>(y)[4 * x + 3] >= 65280)
                        continue;
                    else
                        ASSERT_EQ(a, b) << c.label << " " << x << "," << y << " channel " << k;
                } else {
                    // Unlike the 16-bit branch, a lossless 8-bit entry must also return the
                    // colours beneath fully transparent pixels unchanged.
                    int a = image->line(y)[4 * x + k], b = r.image->line(y)[4 * x + k];
                    // A JPEG saved from a picture with alpha skips the pixel comparison; that row
                    // checks only the structure and the metadata.
                    if (!c.alpha || c.lossless) {
                        if (!c.lossless && k == 3)
                            ASSERT_EQ(b, 0) << "a JPEG is opaque";
                        else if (c.lossless)
                            ASSERT_EQ(a, b) << c.label << " " << x << "," << y << " channel " << k;
                        else
                            lossyError += std::abs(a - b) / (37.0 * 23.0 * 3.0);
                    }
                }
            }

    // The red ramp wraps every 37 pixels: subsampled chroma blurs it, a
    // swapped channel would be off by about a hundred.
    EXPECT_LT(lossyError, 12.0) << "mean error of a quality-90 JPEG";

    // XMP has its own command, so this opens the file again instead of using what the load
    // returned.
    if (c.carriesXmp) {
        std::string packet;
        EXPECT_TRUE(harness::readXmp(h.formats.entryOf(id), path, &packet));
        EXPECT_STREQ(packet.c_str(), kXmp);
    }

    // Saving again from the raw block the load produced keeps the tags.
    ExifStore again;
    // The second file gets no profile, no XMP and the default 72 dpi, so the tags found in it can
    // only stem from the store that the first load filled.
    std::wstring second = dir.wpath() + L"again" + harness::widen(c.extension);
    harness::SaveOptions o2;
    o2.exif = &back;
    ASSERT_TRUE(harness::save(h.formats, id, second, *r.image, o2));
    // infoOnly stops after the probe: r2 has no image, and the tags in again come from that single
    // read.
    harness::LoadResult r2 = harness::load(h.formats, id, second, c.pixelType, &again, nullptr, true);
    ASSERT_TRUE(r2.ok);
    ASSERT_NE(again.find(272), nullptr);
    EXPECT_EQ(again.find(272)->value, "Pano 1");
    EXPECT_EQ(again.find(36867)->value, "2024:05:06 07:08:09");
}

// Both TIFF entries write .tif, so the id and not the extension decides which one is tested. The
// bare numbers are pixel types: 4 is 8-bit, 4096 is 16-bit.
const Case kCases[] = {
    {"tiff8", &ImageFormats::tiffId, ".tif", 4, true, true, true},
    {"tiff16", &ImageFormats::tiffId, ".tif", 4096, true, true, true},
    {"tiff8opaque", &ImageFormats::tiffId, ".tif", 4, false, true, true},
    {"bigtiff16", &ImageFormats::bigTiffId, ".tif", 4096, true, true, true},
    {"png8", &ImageFormats::pngId, ".png", 4, true, true, true},
    {"png16", &ImageFormats::pngId, ".png", 4096, true, true, true},
    {"psd8", &ImageFormats::psdId, ".psd", 4, true, true, true},
    {"psd16", &ImageFormats::psdId, ".psd", 4096, true, true, true},
    {"psb8", &ImageFormats::psbId, ".psb", 4, true, true, true},
    {"jpeg", &ImageFormats::jpegId, ".jpg", 4, false, false, true},
    {"jpegDropsAlpha", &ImageFormats::jpegId, ".jpg", 4, true, false, true},
};
// The label becomes part of the test name, so it must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Entries, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

TEST(FormatModules, InfoOnlyDeliversExifWithoutLines)
{
    Host& h = host();
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"info.jpg";
    auto image = harness::pattern(16, 8, 4, false);
    ExifStore exif;
    fillExif(exif);
    uint32_t six[6] = {6};
    ImageFormats::AddExifTagProc(exif.context(), 274, "Orientation", "(6)", six);
    harness::SaveOptions o;
    o.exif = &exif;
    // fillExif has no resolution tag; the 300 that getXResolution returns below comes from this
    // setting.
    o.dpi = 300.0;
    ASSERT_TRUE(harness::save(h.formats, h.formats.jpegId, path, *image, o));

    // A target and line callbacks are given, but infoOnly forbids lines.
    kvl::tbaseImageData target(16, 8, 4);
    // Counts requests on a real target, so a module that ignored infoOnly would show up as a
    // non-zero count instead of crashing.
    harness::LineCounter counter(&target);
    ExifStore back;
    kvl::_FormatRecord b = harness::targetBlock(path, counter, &back);
    // targetBlock sets infoOnly to 0, so this has to come after it. The block only points at path,
    // counter and back, which must outlive the call.
    b.infoOnly = 1;
    uint64_t slot = 0;
    h.formats.entryOf(h.formats.jpegId)(kvl::fcRead, &b, &slot);
    EXPECT_NE(uint32_t(slot), 0u);
    EXPECT_EQ(counter.lines(), 0);
    ASSERT_NE(back.find(271), nullptr);
    ASSERT_NE(back.rawExif, nullptr);
    // The raw block starts with its big-endian length and the segment name.
    EXPECT_EQ(0, std::memcmp(back.rawExif + 2, "Exif\0\0", 6));
    // The program's own getters read what the module reported.
    int orientation = 0;
    EXPECT_TRUE(back.getOrientation(&orientation));
    EXPECT_EQ(orientation, 6);
    double focal = 0, dpi = 0;
    EXPECT_TRUE(back.getFocalLength(&focal));
    EXPECT_DOUBLE_EQ(focal, 35.0);
    EXPECT_TRUE(back.getXResolution(dpi));
    EXPECT_DOUBLE_EQ(dpi, 300.0);
    std::string make, model;
    back.getExifMakeModel(&make, &model);
    EXPECT_EQ(make + "/" + model, "Acme/Pano 1");
}

TEST(FormatModules, EightBitFilesLoadIntoSixteenBitTargets)
{
    Host& h = host();
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"eight.png";
    // At 9 x 5 the transparent corner is the two pixels (0,0) and (1,0), and row 2 carries alpha 0
    // to 8.
    auto image = harness::pattern(9, 5, 4, true);
    ASSERT_TRUE(harness::save(h.formats, h.formats.pngId, path, *image));
    harness::LoadResult r = harness::load(h.formats, h.formats.pngId, path, 4096);
    ASSERT_TRUE(r.ok);
    // Reports the depth of the file, not that of the 16-bit target it was loaded into.
    EXPECT_EQ(r.block.filePixelType, 4);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t* s = image->line(y) + 4 * x;
            const uint16_t* d = r.image->line<uint16_t>(y) + 4 * x;
            // 255 is fully transparent in the source and must land at 65280 or above; the colours
            // under it are left open.
            if (s[3] == 255) {
                EXPECT_GE(d[3], 65280);
                continue;
            }
            // Multiplying by 257 repeats the byte in both halves and maps the full range exactly:
            // 128 becomes 32896 and 255 becomes 65535.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(d[k], s[k] * 257);
            // Opaque stays 0; partly transparent keeps data (below 65280).
            EXPECT_EQ(d[3] == 0, s[3] == 0);
            // 65280 or more would turn a partly transparent pixel into a fully transparent one.
            EXPECT_LT(d[3], 65280);
        }
}

TEST(FormatModules, BinarySaveWritesSetBitsWhite)
{
    Host& h = host();
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"mask.png";
    const int32_t w = 11, h2 = 3;
    // Rows are padded to whole bytes: (11 + 7) / 8 = 2 bytes per row, 6 for the three rows.
    std::vector<uint8_t> bits(size_t((w + 7) / 8) * h2, 0);
    bits[0] = 0xA0; // pixels 0 and 2 of row 0 set
    bits[2 * 2 + 1] = 0x20; // pixel 10 of row 2 set
    kvl::BinaryImage mask;
    mask.data = bits.data();
    mask.width = w, mask.height = h2, mask.bytesPerLine = (w + 7) / 8;
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    ImageFormats::saveCallbacks(b);
    b.fileName = path.c_str();
    b.imagePixelType = b.linePixelType = kvl::kFormatBinaryPixelType;
    b.width = w, b.height = h2;
    // These replace the line callbacks, so they have to follow defaultBlock and saveCallbacks.
    b.saveGetLine = kvl::getBinaryImageLine;
    b.saveUnlockLine = kvl::unlockBinaryImageLine;
    b.saveLineContext = &mask;
    uint64_t slot = 0;
    h.formats.entryOf(h.formats.pngId)(kvl::fcWriteBinary, &b, &slot);
    ASSERT_NE(slot, 0u);
    harness::LoadResult r = harness::load(h.formats, h.formats.pngId, path, 4);
    ASSERT_TRUE(r.ok);
    for (int32_t y = 0; y < h2; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the mask 0x80 >>
            // 2 = 0x20. Checking channel 2 is enough to tell white from black.
            bool set = bits[size_t(y) * 2 + size_t(x / 8)] & (0x80 >> (x % 8));
            EXPECT_EQ(r.image->line(y)[4 * x + 2], set ? 255 : 0) << x << "," << y;
        }
    // A 1-bit save is refused by entries that do not offer it.
    slot = 0;
    // The slot still held the PNG result, hence the reset. An entry that writes 0 and one that
    // leaves the slot untouched both count as refusing.
    h.formats.entryOf(h.formats.tiffId)(kvl::fcWriteBinary, &b, &slot);
    EXPECT_EQ(slot, 0u);
}

// The memory fields serve both directions: pixels with width and height go in, and the JPEG comes
// back in memData with its byte count in memWidth.
TEST(FormatModules, MemoryCompressionAndRelease)
{
    Host& h = host();
    const int32_t w = 64, ht = 32;
    std::vector<uint8_t> pixels(size_t(w) * ht * 4, 128);
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    b.memData = pixels.data();
    b.memWidth = w;
    b.memHeight = ht;
    uint64_t slot = 0;
    kvl::FormatEntryProc jpeg = h.formats.entryOf(h.formats.jpegId);
    jpeg(kvl::fcCompressJPEG, &b, &slot);
    ASSERT_NE(uint32_t(slot), 0u);
    // The block must now point at the module's own buffer; the input vector keeps its pixels and
    // frees them itself.
    ASSERT_NE(b.memData, pixels.data());
    // Also keeps the indexes memWidth - 2 and memWidth - 1 below within the buffer.
    ASSERT_GT(b.memWidth, 100);
    // A JPEG stream starts with the marker FF D8 and ends with FF D9, so both ends of the reported
    // length are checked.
    EXPECT_EQ(b.memData[0], 0xFF);
    EXPECT_EQ(b.memData[1], 0xD8);
    EXPECT_EQ(b.memData[b.memWidth - 2], 0xFF);
    EXPECT_EQ(b.memData[b.memWidth - 1], 0xD9);
    slot = 0;
    // The buffer goes back through the entry that made it, with the same block, which must drop
    // its pointer.
    jpeg(kvl::fcReleaseJPEG, &b, &slot);
    EXPECT_EQ(b.memData, nullptr);

    kvl::_FormatRecord bad;
    ImageFormats::defaultBlock(bad);
    // Starts at 1 so that the entry has to write the 0 itself; an untouched slot would fail.
    slot = 1;
    jpeg(kvl::fcCompressJPEG, &bad, &slot);
    EXPECT_EQ(slot, 0u) << "no pixels: no data";
}

TEST(FormatModules, MultiPageTiffWritesOnePagePerLayer)
{
    Host& h = host();
    testsupport::TempDir dir;
    // The layers are 20, 21 and 22 pixels wide, so the first page can be told apart by its width;
    // the block below gets the largest, 22.
    harness::LayerSource layers;
    for (int i = 0; i < 3; ++i)
        layers.images.push_back(harness::pattern(20 + i, 10, 4, true));
    // The layer callback has no context argument and reads this static pointer, so it must be set
    // before the entry is called.
    harness::LayerSource::current = &layers;
    std::wstring path = dir.wpath() + L"pages.tif";
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    ImageFormats::saveCallbacks(b);
    b.fileName = path.c_str();
    b.imagePixelType = b.linePixelType = 4;
    b.width = 22, b.height = 10;
    b.nextLayerProc = harness::LayerSource::proc;
    uint64_t slot = 0;
    h.formats.entryOf(h.formats.tiffId)(kvl::fcWriteMultiPage, &b, &slot);
    ASSERT_NE(slot, 0u);
    // One pass is four calls: three layers and the end record that raises the count. A second walk
    // over the layers would give 2.
    EXPECT_EQ(layers.passes, 1);
    harness::LoadResult r = harness::load(h.formats, h.formats.tiffId, path, 4);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.block.width, 20);
    // Layer lines carry plain alpha (the maximum opaque); the first page
    // keeps it, so loading it back in the program's inverted convention
    // turns every alpha round and keeps the colours.
    const kvl::tbaseImageData& first = *layers.images[0];
    int wrong = 0;
    for (int32_t y = 0; y < first.height; ++y)
        for (int32_t x = 0; x < first.width; ++x) {
            const uint8_t* want = first.line(y) + 4 * x;
            const uint8_t* got = r.image->line(y) + 4 * x;
            // An alpha of 255 in the layer, opaque there, must come back as 0, and 0 as 255.
            // Mismatches are counted so that a failure gives one message instead of up to 200.
            wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != 255 - want[3];
        }
    EXPECT_EQ(wrong, 0) << "pixels of the first page that differ from its layer";
    std::string narrow(path.begin(), path.end());
    TIFF* tif = TIFFOpen(narrow.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Each page of a TIFF is a directory of its own.
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 3);
    TIFFClose(tif);
}

} // namespace

namespace {

// Every entry answers that its loads may run on several threads at once:
// loads of all formats on four threads give what one thread reads.
TEST(FormatModules, ConcurrentLoadsMatchSingleThreadedOnes)
{
    Host& h = host();
    testsupport::TempDir dir;
    // Holds the picture read on one thread, against which the threads compare. The unique_ptr
    // makes it movable but not copyable.
    struct File {
        int32_t id;
        std::wstring path;
        std::unique_ptr<kvl::tbaseImageData> reference;
    };
    std::vector<File> files;
    const std::pair<int32_t ImageFormats::*, const wchar_t*> kinds[] = {
        {&ImageFormats::tiffId, L"t.tif"}, {&ImageFormats::pngId, L"p.png"},
        {&ImageFormats::psdId, L"d.psd"}, {&ImageFormats::jpegId, L"j.jpg"}};
    for (auto& kind : kinds) {
        auto picture = harness::pattern(120, 80, 4, kind.first != &ImageFormats::jpegId);
        File f{h.formats.*kind.first, dir.wpath() + kind.second, nullptr};
        ASSERT_TRUE(harness::save(h.formats, f.id, f.path, *picture));
        // The reference is a loaded picture, not the pattern, so the lossy JPEG can be compared
        // byte for byte as well.
        harness::LoadResult r = harness::load(h.formats, f.id, f.path);
        ASSERT_TRUE(r.ok);
        f.reference = std::move(r.image);
        files.push_back(std::move(f));
    }
    // Shared by the four threads, hence atomic.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run. files is captured by
    // reference and must not change until they are joined.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&files, &mismatches, &h, t] {
            for (int round = 0; round < 12; ++round) {
                // Thread t starts at file t, so the threads begin on four different formats; over
                // 12 rounds each thread loads each file three times.
                const File& f = files[size_t(t + round) % files.size()];
                ExifStore exif;
                harness::LoadResult r = harness::load(h.formats, f.id, f.path, 4, &exif);
                bool same = r.ok;
                // r.image may be null after a failed load; testing same first keeps it from being
                // touched, and also ends the loop at the first differing row.
                for (int32_t y = 0; same && y < 80; ++y)
                    same = std::memcmp(r.image->line(y), f.reference->line(y), 120 * 4) == 0;
                if (!same)
                    ++mismatches;
            }
        });
    // Joined before the count is read and before files and dir go out of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace

namespace {

// Lines come in two layouts only: a target or a save of another pixel type
// is refused instead of being filled or read with the wrong layout.
TEST(FormatModules, UnsupportedLineTypesAreRefused)
{
    Host& h = host();
    testsupport::TempDir dir;
    std::wstring path = dir.wpath() + L"ok.png";
    auto picture = harness::pattern(8, 4, 4, false);
    // A valid file has to exist first, so that the refused load below is down to the pixel type
    // and not to the path.
    ASSERT_TRUE(harness::save(h.formats, h.formats.pngId, path, *picture));
    kvl::tbaseImageData halfImage(8, 4, 1048576);
    EXPECT_FALSE(harness::load(h.formats, h.formats.pngId, path, 1048576).ok);
    EXPECT_FALSE(harness::save(h.formats, h.formats.pngId, dir.wpath() + L"half.png", halfImage));
    EXPECT_FALSE(harness::save(h.formats, h.formats.tiffId, dir.wpath() + L"half.tif", halfImage));
}

} // namespace

namespace {

// The photo's bytes with the frame header's size replaced: the file then
// claims width x height over the data of the original.
std::vector<char> withClaimedSize(const std::string& path, uint16_t width, uint16_t height)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starts behind the two-byte start marker and stops early enough that i + 8 stays inside the
    // data. FF C0 and FF C2 open baseline and progressive frame headers.
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0xFF && (uint8_t(bytes[i + 1]) == 0xC0 || uint8_t(bytes[i + 1]) == 0xC2)) {
            // After the marker come two length bytes and one precision byte, then height before
            // width, high byte first: 30000 is 0x7530 and is written as 75 30.
            bytes[i + 5] = char(height >> 8), bytes[i + 6] = char(height);
            bytes[i + 7] = char(width >> 8), bytes[i + 8] = char(width);
            return bytes;
        }
    // Empty when no frame header was found or the file could not be read; the caller asserts on
    // it.
    return {};
}

} // namespace

// A header claiming far more pixels than the file's data can hold is refused
// before any memory is taken for it; photos whose data is small because it
// compresses well still load.
TEST(FormatModules, JpegClaimingMoreThanItsDataIsRefused)
{
    Host& h = host();
    testsupport::TempDir dir;
    const std::string sample = std::string(ZENTREL_SOURCE_DIR) + "/tests/data/moon360/img01.jpg";
    struct SizeCase {
        uint16_t width, height;
        bool loads;
    };
    const SizeCase cases[] = {{800, 600, true}, {30000, 30000, false}, {8000, 6000, false}};
    for (const SizeCase& c : cases) {
        const std::vector<char> bytes = withClaimedSize(sample, c.width, c.height);
        ASSERT_FALSE(bytes.empty());
        const std::string path = dir.file("claimed.jpg");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the entry opens the file. Each case overwrites the one before.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        const std::wstring wpath(path.begin(), path.end());
        kvl::_FormatRecord b;
        ImageFormats::defaultBlock(b);
        b.fileName = wpath.c_str();
        // Only the header is asked for, so the refusal must already come at this stage and no line
        // callbacks are needed.
        b.infoOnly = 1;
        uint64_t slot = 0;
        h.formats.entryOf(h.formats.jpegId)(kvl::fcRead, &b, &slot);
        // Both 0 and 3000 count as not loaded, as in harness::load.
        EXPECT_EQ(uint32_t(slot) != 0 && uint32_t(slot) != 3000, c.loads) << c.width << " x " << c.height;
        if (c.loads)
            EXPECT_EQ(b.width, c.width);
    }
    // A plain grey 4000 x 3000 photo: a few kilobytes for twelve megapixels.
    std::wstring flat = dir.wpath() + L"flat.jpg";
    kvl::tbaseImageData grey(4000, 3000, 4);
    // Sets all four bytes to 128, alpha included; a JPEG doesn't carry alpha, so the saved photo
    // is flat grey.
    for (int32_t y = 0; y < grey.height; ++y)
        std::memset(grey.line(y), 0x80, size_t(grey.width) * 4);
    ASSERT_TRUE(harness::save(h.formats, h.formats.jpegId, flat, grey, harness::SaveOptions{}));
    kvl::_FormatRecord b;
    ImageFormats::defaultBlock(b);
    b.fileName = flat.c_str();
    b.infoOnly = 1;
    uint64_t slot = 0;
    h.formats.entryOf(h.formats.jpegId)(kvl::fcRead, &b, &slot);
    EXPECT_NE(uint32_t(slot), 0u);
    // The full claimed width must be reported, so that a non-zero result alone does not pass.
    EXPECT_EQ(b.width, 4000);
}
