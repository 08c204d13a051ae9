// Shows the image alignment panel of a multi-row project as a user meets it,
// with its viewpoint group closed and open, scaled as the program scales it,
// and grabs the tool box. With ZENTREL_SCREENSHOT_DIR set (run under a real
// X server: xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb
// ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_MultiRowPanelScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise the
// test only requires that each state grabs at the dialog's size and that
// every control of the panel lies inside it.
// ZENTREL_SCREENSHOT_LANG=en or fr shows the panel in that language.
#include "ToolboxFixture.h"

#include "toolbox/ToolboxAlignMr.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QPixmap>
#include <QTest>

using namespace kvl;

namespace {

class MultiRowPanelScreenshots : public ToolboxTest {
protected:
    void SetUp() override
    {
        language = testsupport::screenshotLanguage();
        installLanguage(translator, language);
        ToolboxTest::SetUp();
        host.multiRow = &arrangement;
        project().document->type = panoMultiRow;
        addPhotos({{1000, 600}, {1000, 600}, {1000, 600}});
        tImageProjection& p = project().document->images[1]->projection;
        p.yaw = 36.5;
        p.pitch = -12.25;
        p.roll = 1.5;
        p.vpX = 0.125;
        project().state.stage = 5;
        editor().editMode = kEditAlign;
        editor().selectedIndex = 1;
    }
    void grab(const char* name)
    {
        toolbox->show();
        QTest::qWait(50);
        const QPixmap picture = toolbox->grab();
        EXPECT_EQ(picture.size(), toolbox->size()) << name;
        // Every visible control lies wholly inside the page.
        QWidget* page = toolbox->alignMr->getWidget();
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(page)) continue;
            const QRect r(child->mapTo(page, QPoint(0, 0)), child->size());
            EXPECT_TRUE(page->rect().contains(r)) << name << " " << child->objectName().toStdString();
        }
        const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            const QString suffix = language.isEmpty() ? QString() : QStringLiteral("-") + language;
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/toolbox-") +
                                     QString::fromLatin1(name) + suffix + QStringLiteral(".png")));
        }
        toolbox->hide();
    }

    QString language;
    QTranslator translator;
    ArrangementInOrder arrangement;
};

TEST_F(MultiRowPanelScreenshots, ClosedAndOpenViewpointGroup)
{
    toolbox->SetMode(kEditAlign, kToolboxStitchPartial);
    toolbox->alignMr->ui.displacementBox->setChecked(false);
    grab("align-multirow-closed");
    toolbox->alignMr->ui.displacementBox->setChecked(true);
    grab("align-multirow-open");
    host.multiRow = nullptr;
}

} // namespace
