// Shows the tool box with the render panel as a user meets it, below the
// in-memory limit and above it with an output file chosen, scaled as the
// program scales it, and grabs it. With ZENTREL_SCREENSHOT_DIR set (run
// under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_ToolboxRenderScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that each state grabs at the dialog's size.
#include "ToolboxFixture.h"

#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxRender.h"

#include <QDir>
#include <QLocale>
#include <QTranslator>
#include <QPixmap>
#include <QTest>

using namespace kvl;

namespace {

TEST_F(ToolboxTest, RenderPanelGrabsBelowAndAboveTheLimit)
{
    // In the language the pictures are asked for (ZENTREL_SCREENSHOT_LANG),
    // its numbers too; the panel takes its texts when it is built.
    const QString language = testsupport::screenshotLanguage();
    QTranslator words;
    ASSERT_TRUE(testsupport::installLanguage(words, language));
    const QLocale before;
    if (!language.isEmpty()) QLocale::setDefault(QLocale(language));
    toolbox = std::make_unique<ToolboxDialog>(nullptr, &host);
    project().options.initConfig();
    addPhotos({{1000, 600}});
    project().state.stage = kStitchedStage;
    editor().editMode = kEditCrop;
    auto* row = editor().singleRow();
    const struct {
        const char* name;
        double w, h;
        const wchar_t* image;
    } states[] = {{"render-below", 6000, 2400, L""}, {"render-above", 40000, 16000, L"/home/anna/Berg_pano.tif"}};
    for (const auto& s : states) {
        row->cropQuad = {{{0, 0}, {s.w, 0}, {s.w, s.h}, {0, s.h}}};
        project().options.renderScale = 1.0;
        toolbox->SetMode(kEditCrop, kToolboxRender);
        toolbox->show();
        toolbox->render->imageFile = s.image;
        toolbox->FormUpdate();
        QTest::qWait(50);
        const QPixmap picture = toolbox->grab();
        EXPECT_EQ(picture.size(), toolbox->size()) << s.name;
        const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/toolbox-") +
                                     (language.isEmpty() ? QString() : language + QLatin1Char('-')) +
                                     QString::fromLatin1(s.name) + QStringLiteral(".png")));
        }
        toolbox->hide();
    }
    QLocale::setDefault(before);
}

} // namespace
