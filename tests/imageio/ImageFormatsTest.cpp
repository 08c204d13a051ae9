/*
 * Checks the format registry on two levels. Some tests run setup or AddFormat on module files,
 * either the built ones or a scripted fake, and then look at the ids handed out, the list
 * positions and the texts of the open and save lists. The others call the static callbacks offered
 * to modules, or the filter list class, without any module. The registry writes into filter lists
 * the caller owns, so the tests can inspect those lists directly after setup.
 */
#include "imageio/ImageFormats.h"

#include "core/HostInterface.h"
#include "modules/ModuleHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The fake module the build puts in its testmodules folder.
const char* const fakeModule = ZENTREL_BINARY_PATH("/testmodules/fakefmt.ifm");

// Narrows each character on its own, which is lossless only for ASCII; the filter texts compared
// here stay within that.
std::vector<std::string> names(const FormatFilterList& list)
{
    std::vector<std::string> out;
    for (const std::wstring& n : list.filterList)
        out.emplace_back(n.begin(), n.end());
    return out;
}

// The lists are declared before the registry because it takes their addresses: members are built
// in this order and destroyed in reverse, so both lists outlive it.
struct Registry {
    FormatFilterList open, save;
    ImageFormats formats{&open, &save};
};

TEST(ImageFormats, RealModulesOfferEveryWellKnownFormat)
{
    Registry reg;
    FormatSetupResult result = reg.formats.setup(harness::moduleFolder());
    ASSERT_TRUE(result.ok()) << std::string(result.message.begin(), result.message.end());
    ImageFormats& f = reg.formats;
    // The global pointer must refer to the registry under test once setup has returned.
    EXPECT_EQ(Formats, &f);
    EXPECT_EQ(f.formatCount, 7);
    EXPECT_EQ(f.tiffId, 0);
    EXPECT_EQ(f.bigTiffId, 1);
    EXPECT_EQ(f.pngId, 2);
    EXPECT_EQ(f.psdId, 3);
    EXPECT_EQ(f.jpegId, 4);
    EXPECT_EQ(f.psbId, 5);
    EXPECT_EQ(f.rawId, 6);
    // No module here offers these two formats, and -1 is how an id reports that.
    EXPECT_EQ(f.floatFormatId, -1);
    EXPECT_EQ(f.spareIdB, -1);
    EXPECT_EQ(ImageFormats::programName, "Zentrel 3");

    // Loaders are numbered from 2, savers from 1; the RAW entry cannot save.
    for (int id = 0; id < 6; ++id) {
        EXPECT_EQ(f.entries.at(id)->loaderIndex, id + 2);
        EXPECT_EQ(f.entries.at(id)->saverIndex, id + 1);
    }
    EXPECT_EQ(f.entries.at(6)->loaderIndex, 8);
    EXPECT_EQ(f.entries.at(6)->saverIndex, -1);

    std::vector<std::string> open = names(reg.open);
    // Seven loaders plus the "all files" line make eight. That line takes position 1, which is why
    // loaders count from 2 and why id 6, with loaderIndex 8, is found at open[7]. The save list
    // has no such line.
    ASSERT_EQ(open.size(), 8u);
    EXPECT_EQ(open[0], "Alle Dateien (*.*)");
    EXPECT_EQ(open[1], "TIFF (*.tif *.tiff)");
    EXPECT_EQ(open[7].substr(0, 9), "RAW (*.dn");
    EXPECT_EQ(names(reg.save).size(), 6u);

    for (int id = 0; id < 7; ++id) {
        EXPECT_TRUE(f.isLoader(id));
        EXPECT_TRUE(f.threadSafeLoader(id, 46));
        EXPECT_EQ(f.isRaw(id), id == f.rawId);
        EXPECT_EQ(f.getFilter(id), f.entries.at(id)->filterText);
    }
    EXPECT_FALSE(f.isLoader(-1));
    EXPECT_FALSE(f.threadSafeLoader(-1, 0));
    EXPECT_FALSE(f.isRaw(-5));
    EXPECT_FALSE(f.ShowOptions(-1, nullptr));
    // An id the registry never handed out is answered without creating it.
    EXPECT_FALSE(f.isLoader(99));
    EXPECT_EQ(f.getFileFormatName(99), "");
    EXPECT_EQ(f.entries.count(99), 0u);
}

TEST(ImageFormats, FakeModuleEdgeCases)
{
    testsupport::TempDir dir;
    // The fake takes the name of the regular module because setup looks for basicfmt.ifm in the
    // folder and fails without it.
    fs::copy_file(fakeModule, dir.file("basicfmt.ifm"));
    fs::copy_file(std::string(ZENTREL_BINARY_DIR) + "/bin/io/sensorfmt.ifm", dir.file("sensorfmt.ifm"));
    Registry reg;
    FormatSetupResult result = reg.formats.setup(dir.wpath());
    ASSERT_TRUE(result.ok());
    ImageFormats& f = reg.formats;
    // Seven fake entries (the one behind the gap is not registered) and RAW.
    EXPECT_EQ(f.formatCount, 8);
    EXPECT_EQ(f.tiffId, 1) << "the lower of two ids with the same name";
    EXPECT_EQ(f.bigTiffId, 3) << "a name that merely begins with BigTIFF is another format";
    EXPECT_EQ(f.rawId, 7);
    EXPECT_EQ(f.psbId, -1);
    // The entry that neither loads nor saves has an id but no list position.
    EXPECT_EQ(f.entries.at(1)->saverIndex, -1);
    // An entry that cannot load uses up no position: "all files" is 1, id 0 comes next, id 1 is
    // passed over, and so id 2 gets 3.
    EXPECT_EQ(f.entries.at(1)->loaderIndex, 0);
    EXPECT_EQ(f.entries.at(2)->loaderIndex, 3);
    // The "all files" line, the six fake entries that load, and RAW.
    EXPECT_EQ(names(reg.open).size(), 1u + 6u + 1u);
}

TEST(ImageFormats, GapAfterFirstEntryRegistersOne)
{
    // AddFormat stops at the first missing numbered name.
    Registry reg;
    std::wstring path = harness::widen(fakeModule);
    // Ids count up from the first argument, so 10 is the lowest key, while the return value is the
    // number of entries registered.
    EXPECT_EQ(reg.formats.AddFormat(10, path.c_str()), 7);
    EXPECT_EQ(reg.formats.entries.begin()->first, 10);
    EXPECT_EQ(reg.formats.AddFormat(0, L"/nonexistent/module.ifm"), 0);
    // The one error belongs to the module that could not be opened; stopping at a gap in the fake
    // module records none.
    ASSERT_EQ(reg.formats.moduleErrors().size(), 1u);
}

TEST(ImageFormats, MissingModuleIsNamedAndFails)
{
    testsupport::TempDir dir;
    fs::copy_file(std::string(ZENTREL_BINARY_DIR) + "/bin/io/sensorfmt.ifm", dir.file("sensorfmt.ifm"));
    Registry reg;
    FormatSetupResult result = reg.formats.setup(dir.wpath());
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.exitCode, 0);
    std::string message(result.message.begin(), result.message.end());
    EXPECT_NE(message.find("basicfmt.ifm"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Tagged Image File Format (TIFF)\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"JPEG Image\""), std::string::npos) << message;
    // The RAW module is present in the folder, so its format must not be listed among the missing
    // ones.
    EXPECT_EQ(message.find("\"RAW Camera File\""), std::string::npos) << message;

    Registry none;
    FormatSetupResult empty = none.formats.setup(L"/nonexistent/");
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(none.formats.formatCount, 0);
}

TEST(ImageFormats, ExifQueryCallbacks)
{
    harness::ExifStore store;
    uint32_t first[6] = {35, 1, 0, 0, 0, 0}, second[6] = {50, 1, 0, 0, 0, 0};
    store.tags.push_back({37386, "FocalLength", "35 mm", {}});
    std::memcpy(store.tags.back().numbers, first, sizeof first);
    store.tags.push_back({37386, "FocalLength", "50", {}});
    std::memcpy(store.tags.back().numbers, second, sizeof second);

    struct Case {
        int32_t tag;
        int32_t bufferSize;
        int32_t answer;
        const char* text;
    };
    // "Zentrel 3.6.7" has 13 characters, so 14 bytes suffice and 10 do not. "35 mm" needs 6 bytes;
    // with 5 the answer is 0, since the search does not go on to the later "50". Tag 305 is
    // answered although the store holds no such entry.
    const Case cases[] = {
        {305, 10, 0, ""},              // the Software text does not fit
        {305, 14, 1, "Zentrel 3.6.7"}, // exactly fits with its zero
        {37386, 64, 1, "35 mm"},       // the first occurrence wins
        {37386, 5, 0, ""},             // does not fit, although "50" would
        {271, 64, 0, ""},              // no such tag
    };
    for (const Case& c : cases) {
        char buffer[64] = {};
        uint32_t numbers[6] = {};
        EXPECT_EQ(ImageFormats::GetExifTagProc(store.context(), c.tag, buffer, c.bufferSize, numbers), c.answer) << c.tag;
        // The buffer is compared only after a successful answer; the empty texts in the failing
        // rows are placeholders.
        if (c.answer)
            EXPECT_STREQ(buffer, c.text);
        // The numbers must come from the same occurrence as the text: 35 from the first entry, not
        // 50 from the second.
        if (c.answer && c.tag == 37386)
            EXPECT_EQ(numbers[0], 35u);
    }
    char buffer[8];
    EXPECT_EQ(ImageFormats::GetExifTagProc(nullptr, 305, buffer, 8, nullptr), 0);
    EXPECT_EQ(ImageFormats::GetExifTagProc(store.context(), 305, nullptr, 64, nullptr), 0);
    // Has to run before the Make tag is added below. The count covers stored tags only, so the
    // Software text is not included.
    EXPECT_EQ(ImageFormats::NumExifTagsProc(store.context()), 2);
    EXPECT_EQ(ImageFormats::NumExifTagsProc(nullptr), 0);
    EXPECT_EQ(ImageFormats::AddExifTagProc(nullptr, 1, "n", "v", first), 0);
    EXPECT_EQ(ImageFormats::AddExifTagProc(store.context(), 271, "Make", "Acme", first), 1);
    EXPECT_EQ(store.tags.back().value, "Acme");
}

TEST(ImageFormats, DefaultBlockAndAllocator)
{
    kvl::_FormatRecord b;
    // Filling the record with a non-zero byte first shows that the zero and null fields are really
    // set by defaultBlock and were not zero by chance.
    std::memset(&b, 0x5a, sizeof b);
    ImageFormats::defaultBlock(b);
    EXPECT_EQ(b.headerConstant, 3);
    EXPECT_EQ(b.headerConstant2, 1);
    EXPECT_EQ(b.infoOnly, 1);
    EXPECT_EQ(b.linePixelType, 4);
    EXPECT_EQ(b.colorManaged, 0);
    EXPECT_EQ(b.rawOption6, 1);
    EXPECT_EQ(b.fileName, nullptr);
    EXPECT_NE(b.addExifTagProc, nullptr);
    EXPECT_EQ(b.getExifTagProc, nullptr);

    // The allocator handed to the modules keeps a block's contents when it
    // grows it: modules rely on it as on realloc.
    auto* p = static_cast<uint8_t*>(b.allocProc(16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        p[i] = uint8_t(i * 3);
    // Growing from 16 bytes to 1 MiB makes it likely that the block moves, so the check below also
    // covers the copying.
    p = static_cast<uint8_t*>(b.reallocProc(p, 1 << 20));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], uint8_t(i * 3));
    b.freeProc(p);
    EXPECT_EQ(b.allocProc(0), nullptr);

    kvl::_FormatLayerRecord layer;
    std::memset(&layer, 0x5a, sizeof layer);
    ImageFormats::NextLayerProc(&layer);
    EXPECT_EQ(layer.lineProc, nullptr);
    EXPECT_EQ(layer.lineCursor, 0u);
    EXPECT_EQ(ImageFormats::NewImageProc(), 1);
}

TEST(ImageFormats, SaveListFollowsSizeClasses)
{
    Registry reg;
    ASSERT_TRUE(reg.formats.setup(harness::moduleFolder()).ok());
    ImageFormats& f = reg.formats;
    struct Case {
        int32_t w, h, bpp;
        // Pointers to members, because the ids are known only once setup has run; f.*member reads
        // them from this registry.
        std::vector<int32_t ImageFormats::*> allowed;
    };
    // 70000 x 20000 x 4 is 5.6 billion bytes and 30000 x 25000 x 8 is 6 billion, both beyond the 4
    // GiB that classic TIFF's 32-bit offsets reach. 40000 x 1000 x 4 is only 160 million, yet PNG
    // and PSD drop out, so the side length counts too. JPEG is absent only at width 70000, above
    // its limit of 65535.
    const Case cases[] = {
        {4000, 2000, 4, {&ImageFormats::tiffId, &ImageFormats::bigTiffId, &ImageFormats::pngId,
                         &ImageFormats::psdId, &ImageFormats::jpegId, &ImageFormats::psbId}},
        {70000, 20000, 4, {&ImageFormats::bigTiffId, &ImageFormats::psbId}},
        {40000, 1000, 4, {&ImageFormats::tiffId, &ImageFormats::bigTiffId, &ImageFormats::jpegId,
                          &ImageFormats::psbId}},
        {30000, 25000, 8, {&ImageFormats::bigTiffId, &ImageFormats::jpegId, &ImageFormats::psbId}},
    };
    for (const Case& c : cases) {
        for (size_t k = 0; k < c.allowed.size(); ++k) {
            int32_t id = f.saveIndexToID(c.w, c.h, c.bpp, int32_t(k) + 1);
            bool listed = false;
            for (auto member : c.allowed)
                listed = listed || f.*member == id;
            EXPECT_TRUE(listed) << c.w << "x" << c.h << " position " << k + 1;
            // The way back from id to position proves the ids distinct. As each is also in the
            // allowed set and there are as many positions as allowed formats, the whole set is
            // covered, in whatever order.
            EXPECT_EQ(f.saveIndex(c.w, c.h, c.bpp, id), int32_t(k) + 1);
        }
        // A position past the end yields id 1, which is BigTIFF with these modules and is allowed
        // in every case above.
        EXPECT_EQ(f.saveIndexToID(c.w, c.h, c.bpp, int32_t(c.allowed.size()) + 1), 1);
    }
    EXPECT_EQ(f.saveIndex(10, 10, 4, -1), 0);
    // With all four flags set, the visible list shrinks to the same two formats as in the 70000 x
    // 20000 case.
    f.SetupSaveFilter(true, true, true, true);
    EXPECT_EQ(names(reg.save), (std::vector<std::string>{"BigTIFF (*.tif *.tiff *.btf)",
                                                         "Photoshop Large Document (*.psb)"}));
}

TEST(ImageFormats, FilterListKeepsNamesOnly)
{
    FormatFilterList list;
    // The text is read as pairs of name and pattern. The middle pair has an empty name and is
    // dropped along with its "*.x", and semicolons within a name become spaces.
    list.SetFilter(L"A (*.a;*.b)|*.a;*.b||*.x|B (*.c)|*.c");
    ASSERT_EQ(list.filterList.size(), 2u);
    EXPECT_EQ(list.filterList[0], L"A (*.a *.b)");
    // Patterns are not kept, so each name is written with an empty one after it. Reading that text
    // again must give the same names.
    EXPECT_EQ(list.GetFilter(), L"A (*.a *.b)||B (*.c)|");
    FormatFilterList again;
    again.SetFilter(list.GetFilter());
    EXPECT_EQ(again.filterList, list.filterList);
}

} // namespace
