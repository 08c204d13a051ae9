// The render panel's numbers for a user whose environment names a language
// the C library has no locale for (a French desktop on a machine that has
// only German installed, say): the toolkit still knows that language's
// numbers, and the panel writes them with its decimal comma. The program
// starts in that environment, since the toolkit reads it once.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "singlerow/PanoramaSingleRow.h"
#include "support/TempDir.h"
#include "toolbox/ToolboxRender.h"

#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <memory>
#include <stdexcept>

using namespace kvl;
using namespace kvl::singlerow;

namespace {

// An empty locale folder: no locale is installed for the C library at all.
std::unique_ptr<testsupport::TempDir> noLocales;

class RenderPanelLocale : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        savedConfig = globalConfig;
        globalConfig.formatsMessage = 0;
        project().options.initConfig();
        addPhotos({{400, 300}});
        row = editor().singleRow();
        project().state.stage = kStageStitched;
        const double w = 4000, h = 2000;
        row->cropQuad = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
        const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k) row->images[0]->workImage->srState.outline[0][c][k] = corners[c][k];
        project().options.workScale = 1.0;
        project().options.renderScale = 1.0;
        editor().editMode = kEditCrop;
    }
    void TearDown() override
    {
        toolbox->hide();
        globalConfig = savedConfig;
        ToolboxTest::TearDown();
    }
    Ui::renderWidget& ui() { return toolbox->render->ui; }

    _CONFIG savedConfig;
    PanoramaSingleRow* row = nullptr;
};

TEST_F(RenderPanelLocale, AFrenchEnvironmentTheCLibraryLacksGetsTheDecimalComma)
{
    // The premise: the C library cannot make the environment's locale, the
    // toolkit reads French from it.
    EXPECT_THROW(std::locale(""), std::runtime_error);
    ASSERT_EQ(QLocale::system().language(), QLocale::French);
    ASSERT_EQ(QLocale().decimalPoint(), QLatin1Char(','));
    for (const char* language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        QTranslator words;
        ASSERT_TRUE(testsupport::installLanguage(words, QString::fromLatin1(language)));
        toolbox = std::make_unique<ToolboxDialog>(nullptr, &host);
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
        const QString size = ui().mpLabel->text(), view = ui().cropFovInfo->text();
        EXPECT_TRUE(size.contains(QStringLiteral("8,00"))) << size.toStdString();
        EXPECT_FALSE(size.contains(QLatin1Char('.'))) << size.toStdString();
        EXPECT_TRUE(view.contains(QLatin1Char(','))) << view.toStdString();
        EXPECT_FALSE(view.contains(QLatin1Char('.'))) << view.toStdString();
        // The panel takes its texts when it is built: the next language
        // gets a new tool box.
        toolbox->hide();
        toolbox = std::make_unique<ToolboxDialog>(nullptr, &host);
        QCoreApplication::removeTranslator(&words);
    }
}

} // namespace

int main(int argc, char** argv)
{
    noLocales = std::make_unique<testsupport::TempDir>();
    ::setenv("LOCPATH", noLocales->path().c_str(), 1);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    noLocales.reset();
    return result;
}
