// The drone gimbal check of the lens page on photo files written with XMP
// packets: the three angles as elements or as attributes enable placing by
// metadata, one photo without its yaw disables it, and the files are read
// again only when the list of photos changed.
#include "ToolboxFixture.h"

#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "support/JpegExifWriter.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxFocal.h"

#include <cstdio>

using namespace kvl;

namespace {

std::string packet(const std::string& body)
{
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           body + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

const std::string kElements = packet(
    "<rdf:Description xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\">"
    "<drone-dji:GimbalRollDegree>+0.00</drone-dji:GimbalRollDegree>"
    "<drone-dji:GimbalPitchDegree>-30.10</drone-dji:GimbalPitchDegree>"
    "<drone-dji:GimbalYawDegree>+12.50</drone-dji:GimbalYawDegree></rdf:Description>");
const std::string kAttributes = packet(
    "<rdf:Description xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\" drone-dji:GimbalRollDegree=\"+0.00\" "
    "drone-dji:GimbalPitchDegree=\"-90.00\" drone-dji:GimbalYawDegree=\"-4.20\"/>");
const std::string kNoYaw = packet(
    "<rdf:Description xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\" drone-dji:GimbalRollDegree=\"+0.00\" "
    "drone-dji:GimbalPitchDegree=\"-90.00\"/>");

TEST(GimbalPacket, NeedsAllThreeAnglesInEitherForm)
{
    struct Case {
        std::string xmp;
        bool carries;
    };
    const Case cases[] = {
        {kElements, true},
        {kAttributes, true},
        {kNoYaw, false},
        {"", false},
        {"empty", false},
        // an attribute name without any quoted value after it
        {"drone-dji:GimbalRollDegree drone-dji:GimbalPitchDegree drone-dji:GimbalYawDegree", false},
        // element tags are exact
        {"<drone-dji:gimbalRollDegree>1</drone-dji:gimbalRollDegree><drone-dji:GimbalPitchDegree>"
         "<drone-dji:GimbalYawDegree>",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(xmpHasGimbalAngles(c.xmp), c.carries) << c.xmp;
}

class GimbalPhotos : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        Formats = nullptr;
    }
    // Photos whose files carry these packets; the records keep no packet of
    // their own, so the check reads the files.
    void photosWith(const std::vector<std::string>& packets)
    {
        addPhotos(std::vector<std::pair<int, int>>(packets.size(), {64, 48}));
        auto& images = project().document->images;
        for (size_t i = 0; i < packets.size(); ++i) {
            const std::string path = temp.file("drone" + std::to_string(files++) + ".jpg");
            ASSERT_TRUE(testsupport::writeJpegWithMetadata(path, {}, packets[i]));
            images[images.size() - packets.size() + i]->workImage->_fileInfo.path = Utf8ToWString(path);
        }
    }
    bool enabled()
    {
        toolbox->focalPage->formUpdate(&project());
        return toolbox->focalPage->form().metaDataAlignBox->isEnabled();
    }

    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    int files = 0;
};

TEST_F(GimbalPhotos, EveryPhotoMustCarryTheAnglesAndFilesAreReadOnlyForANewList)
{
    toolbox->focalPage->form().advancedBox->setChecked(true); // its children follow the box
    photosWith({kElements, kAttributes});
    EXPECT_TRUE(enabled());

    // The same list: the answer is kept, the files are not read again.
    for (InputImage* image : project().document->images)
        std::remove(WStringToUtf8(image->workImage->_fileInfo.path).c_str());
    EXPECT_TRUE(enabled());
}

TEST_F(GimbalPhotos, OnePhotoWithoutItsYawTurnsPlacingOff)
{
    toolbox->focalPage->form().advancedBox->setChecked(true);
    photosWith({kElements, kNoYaw, kAttributes});
    EXPECT_FALSE(enabled());
}

TEST_F(GimbalPhotos, APacketKeptWithThePhotoIsUsedBeforeTheFile)
{
    toolbox->focalPage->form().advancedBox->setChecked(true);
    photosWith({kNoYaw});
    project().document->images[0]->metadata.text = kAttributes;
    EXPECT_TRUE(enabled());
}

} // namespace
