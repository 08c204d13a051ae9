// The engine's start-up: after it no host slot is empty, the engine's own
// versions of the JPEG compression and the RAW id are installed and work
// through the registry, and a host's table keeps its entries.
#include "core/HostInterface.h"
#include "imageio/ImageFormats.h"
#include "project/ProjectFileStitchAccess.h"
#include "singlerow/EngineStart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kvl;

namespace {

std::wstring moduleFolder()
{
    const std::string s = std::string(ZENTREL_BINARY_DIR) + "/bin/io/";
    return std::wstring(s.begin(), s.end());
}

class EngineStart : public ::testing::Test {
protected:
    void TearDown() override
    {
        Formats = nullptr;
        resetPanoInterface();
    }
};

TEST_F(EngineStart, HeadlessStartLeavesNoHookEmptyAndInstallsTheEngineVersions)
{
    std::memset(&panoInterface, 0, sizeof panoInterface);
    ASSERT_EQ(emptyEngineHooks().size(), 42u) << "a zeroed table is all empty";
    startEngine();
    EXPECT_EQ(emptyEngineHooks(), std::vector<std::string>{});
    EXPECT_EQ(panoInterface.writeJPG2Mem, &moduleWriteJPG2Mem);
    EXPECT_EQ(panoInterface.freeJPGMem, &moduleFreeJPGMem);
    EXPECT_EQ(panoInterface.getRAWFilterID, &registryRawFormatId);
    // Without a registry the engine versions answer "none".
    int size = 7;
    uint8_t pixels[4 * 4 * 4] = {};
    EXPECT_EQ(panoInterface.writeJPG2Mem(pixels, 4, 4, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(panoInterface.getRAWFilterID(), -1);
}

TEST_F(EngineStart, TheEngineVersionsWorkThroughTheRegistry)
{
    FormatFilterList open, save;
    ImageFormats formats(&open, &save);
    ASSERT_TRUE(formats.setup(moduleFolder()).ok());
    startEngine();
    ASSERT_GE(formats.rawId, 0);
    EXPECT_EQ(panoInterface.getRAWFilterID(), formats.rawId);

    std::vector<uint8_t> pixels(32 * 16 * 4, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    int size = 0;
    uint8_t* jpeg = panoInterface.writeJPG2Mem(pixels.data(), 32, 16, &size);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_GT(size, 4);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    panoInterface.freeJPGMem(jpeg);
}

int hostAnswer(const wchar_t*, const wchar_t*) { return kAnswerYes; }
int hostRawId() { return 77; }

// A host's table keeps every entry it fills; the slots it leaves empty are
// filled, by the engine's versions where there are any.
TEST_F(EngineStart, AHostTableKeepsItsEntriesAndGetsTheRestFilled)
{
    tPanoInterface host;
    std::memset(&host, 0, sizeof host);
    host.messageBoxQuestion = hostAnswer;
    host.getRAWFilterID = hostRawId;
    startEngine(&host);
    EXPECT_EQ(emptyEngineHooks(), std::vector<std::string>{});
    EXPECT_EQ(panoInterface.messageBoxQuestion, &hostAnswer);
    EXPECT_EQ(panoInterface.getRAWFilterID, &hostRawId);
    EXPECT_EQ(panoInterface.writeJPG2Mem, &moduleWriteJPG2Mem);
    EXPECT_NE(panoInterface.palloc, nullptr);
    EXPECT_NE(panoInterface.configData, nullptr);
}

// The check names exactly the slot left empty, for every slot.
TEST_F(EngineStart, TheCheckNamesEachEmptySlot)
{
    const std::vector<std::pair<size_t, std::string>> cases = {
        {0, "palloc"}, {17, "writeJPG2Mem"}, {18, "freeJPGMem"}, {19, "getRAWFilterID"},
        {23, "setCursor"}, {40, "progMsgBoxError"}, {41, "configData"},
    };
    for (const auto& [slot, name] : cases) {
        startEngine();
        void* entries[42];
        std::memcpy(entries, &panoInterface, sizeof panoInterface);
        entries[slot] = nullptr;
        std::memcpy(&panoInterface, entries, sizeof panoInterface);
        EXPECT_EQ(emptyEngineHooks(), std::vector<std::string>{name}) << "slot " << slot;
    }
}

} // namespace
