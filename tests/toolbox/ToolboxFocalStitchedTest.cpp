// The lens page after a real stitch: a row whose photos carry no EXIF focal
// length shows the focal length and field of view the stitch found and says
// that it found them; a row with one, or the page before the stitch, shows
// no such notice.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "imageio/PanoramaMetadata.h"
#include "dialogs/ISaveDialog.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/Language.h"
#include "support/StitchEngineSetup.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxFocal.h"
#include "../singlerow/StreamPoolEnvironment.h"

#include <QLabel>
#include <QTest>
#include <QRegularExpression>

#include <cmath>
#include <string>
#include <vector>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

const auto* const poolEnvironment = ::testing::AddGlobalTestEnvironment(new StreamPoolEnvironment);

// The first photos of a sample row in tests/data.
std::vector<std::wstring> rowPhotos(const char* row, int count)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back(Utf8ToWString(std::string(ZENTREL_SOURCE_DIR) + "/tests/data/" + row + "/img0" +
                                      std::to_string(i) + ".jpg"));
    return paths;
}

class StitchedFocalPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::installLanguage(words, testsupport::screenshotLanguage()));
        ToolboxTest::SetUp();
        savedConfig = globalConfig;
        Formats = &formats;
        ASSERT_TRUE(testsupport::useStitchEngine(temp.wpath(), formats));
        globalConfig.formatsMessage = 0;
        globalConfig.autoStrongDistortion = false;
        globalConfig.useExifFocalLength = true;
        globalConfig.askForExifFocalLength = true; // no question
        project().options.initConfig();
        focal = toolbox->focalPage;
        ASSERT_NE(focal, nullptr);
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
        globalConfig = savedConfig;
        Formats = nullptr;
    }

    // Loads the photos and presets the EXIF focal length as the stitch
    // commands do before a first stitch.
    void load(const std::vector<std::wstring>& paths)
    {
        row = editor().singleRow();
        ASSERT_TRUE(row->loadImages(paths, false, nullptr, 12, true));
        focal->form().exifButton->setChecked(true);
        focal->exifButtonClicked();
    }
    void stitch()
    {
        ASSERT_TRUE(row->Stitch(false, false, nullptr, nullptr, true));
        ASSERT_GE(project().state.stage, kStitchedStage);
    }
    void open()
    {
        editor().enterEditMode(kEditHorizon, 0);
        toolbox->SetMode(kEditHorizon, kToolboxStitchPartial);
        toolbox->show();
        focal->onShow();
    }
    Ui::focalWidget& ui() { return focal->form(); }
    // The degrees of "( HFoV: 20.00° )".
    double shownFieldOfView() const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(\\d+\\.\\d+)")).match(focal->form().hfovLabel1->text());
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    }
    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
        const QString language = testsupport::screenshotLanguage();
        if (folder.isEmpty()) return;
        QTest::qWait(80); // the tool box's own layout first
        toolbox->grab().save(folder + QLatin1Char('/') + (language.isEmpty() ? QStringLiteral("de") : language) +
                             QLatin1Char('-') + name);
    }

    QTranslator words;
    _CONFIG savedConfig;
    testsupport::TempDir temp;
    FormatFilterList openList;
    ISaveDialog saveDialog{false};
    ImageFormats formats{&openList, &saveDialog};
    PanoramaSingleRow* row = nullptr;
    ToolboxFocal* focal = nullptr;
};

// moon_up7: portrait photos of a 42-degree lens (horizontally), no focal
// length in their EXIF data.
TEST_F(StitchedFocalPage, WithoutAnExifFocalLengthThePageShowsTheStitchsEstimateAndSaysSo)
{
    load(rowPhotos("moon_up7", 3));
    ASSERT_EQ(project().document->metadata->focalLength35, 0.0);
    open();
    EXPECT_TRUE(ui().estimateNote->isHidden()) << "nothing is estimated before the stitch";
    const double before = project().options.config.focalLength;
    toolbox->hide();

    stitch();
    open();
    shot(QStringLiteral("lens-page-estimated.png"));
    const double found = project().options.config.focalLength;
    EXPECT_NE(found, before);
    EXPECT_EQ(ui().focalLengthMode->currentIndex(), 0);
    EXPECT_NEAR(ui().focalLength->value(), found, 0.005);
    EXPECT_NEAR(shownFieldOfView(), 42.0, 0.5);
    EXPECT_FALSE(ui().estimateNote->isHidden());
    EXPECT_TRUE(ui().estimateNote->isEnabled());
    EXPECT_FALSE(ui().estimateNote->text().isEmpty());
    // Inside its box, clear of the focal length's row.
    EXPECT_LE(ui().estimateNote->geometry().right(), ui().focalBox->width() - 1);
    EXPECT_LE(ui().estimateNote->y() + ui().estimateNote->heightForWidth(ui().estimateNote->width()),
              ui().focalBox->height());
    EXPECT_GT(ui().estimateNote->y(), ui().hfovLabel1->geometry().bottom());
    EXPECT_GT(ui().estimateNote->y(), ui().focalLength->geometry().bottom());

    // A focal length the user now gives is no estimate of the stitch's.
    ui().focalLengthMode->setCurrentIndex(2);
    EXPECT_TRUE(ui().estimateNote->isHidden());
}

// moon360: 33 mm in the 35 mm format in its EXIF data.
TEST_F(StitchedFocalPage, WithAnExifFocalLengthThereIsNoNotice)
{
    load(testsupport::moonRowPhotos(3));
    ASSERT_GT(project().document->metadata->focalLength35, 0.0);
    stitch();
    open();
    shot(QStringLiteral("lens-page-exif.png"));
    EXPECT_TRUE(ui().estimateNote->isHidden());
    EXPECT_FALSE(ui().exifButton->isHidden());
}

} // namespace
