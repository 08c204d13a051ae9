// Shows the hotspot page as a user meets it and grabs it: the tool box with a
// picture hotspot selected, the graphics menu open at its static symbols
// with an entry's picture tool tip, and a sprite's properties pop-up. With
// ZENTREL_SCREENSHOT_DIR set (run under a real X server, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb \
//     ZENTREL_SCREENSHOT_DIR=/tmp/shots build/bin/toolbox_HotspotScreenshotsTest)
// the pictures are written there as PNG files to be looked at; otherwise
// the test only requires that each state grabs at its widget's size.
#include "ToolboxFixture.h"

#include "core/Config.h"
#include "core/PathUtils.h"
#include "project/Hotspots.h"
#include "toolbox/HsConfigWidget.h"
#include "toolbox/ToolboxHotspots.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolTip>

using namespace kvl;

namespace {

void save(const QPixmap& picture, const char* name)
{
    const QByteArray folder = qgetenv("ZENTREL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/hotspots-") +
                             QString::fromLatin1(name) + QStringLiteral(".png")));
}

// The screen around a few widgets (menus and tool tips are windows of
// their own); the widgets' own pictures where the platform has no screen.
QPixmap screenAround(const std::vector<QWidget*>& widgets)
{
    QRect area;
    for (QWidget* w : widgets)
        if (w && w->isVisible()) area |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    QScreen* screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen ? screen->grabWindow(0, area.x() - 10, area.y() - 10, area.width() + 20,
                                               area.height() + 20)
                          : QPixmap();
    return shot;
}

class HotspotScreenshots : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        globalConfig.showPolygonHotspotsNotice = false;
        addPhotos({{400, 300}, {400, 300}});
        Hotspots& list = *project().document->hotspots;
        bitmap = Hotspots::createHotspot(0.3, 0.4, 0.06, 0.06, hsBitmap, 0xffa040, 0xffff00, 1,
                                         L":/hotspots/BMPS/hotspots/1x/info_blue.png");
        ASSERT_NE(bitmap, nullptr);
        bitmap->href = "rundgang/kirche.json";
        bitmap->target = "myself";
        bitmap->text = "Zur Kirche (Innenansicht)";
        list.addHotspot(bitmap);
        sprite = Hotspots::createHotspot(0.6, 0.4, 0.06, 0.06, hsSprite, 0, 0, 0,
                                         L":/anims/BMPS/animations/1x/rings.png");
        ASSERT_NE(sprite, nullptr);
        list.addHotspot(sprite);
        editor().editMode = kEditHotspots;
        toolbox->SetMode(kEditHotspots, kToolboxHotspots);
        toolbox->show();
        QTest::qWait(50);
        page().animationTimer->stop();
    }
    void TearDown() override
    {
        toolbox->hide();
        ToolboxTest::TearDown();
    }
    ToolboxHotspots& page() { return *static_cast<ToolboxHotspots*>(toolbox->hotspots); }
    void select(hotSpotv3* s)
    {
        project().document->hotspots->current = s;
        toolbox->FormUpdate();
        QTest::qWait(50);
    }

    hotSpotv3* bitmap = nullptr;
    hotSpotv3* sprite = nullptr;
};

TEST_F(HotspotScreenshots, ThePageWithAPictureHotspotSelected)
{
    select(bitmap);
    const QPixmap picture = toolbox->grab();
    EXPECT_EQ(picture.size(), toolbox->size());
    save(picture, "page-bitmap");
}

TEST_F(HotspotScreenshots, TheGraphicsMenuWithAPictureToolTip)
{
    select(bitmap);
    QMenu* menu = page().hotspotsPopupMenu;
    menu->popup(page().ui.newHSButton->mapToGlobal(QPoint(0, page().ui.newHSButton->height())));
    QTest::qWait(100);
    QMenu* icons = menu->actions()[0]->menu();
    menu->setActiveAction(menu->actions()[0]);
    icons->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
    QTest::qWait(100);
    QAction* red = page().defaultIcons[27];
    icons->setActiveAction(red);
    const QRect entry = icons->actionGeometry(red);
    QHelpEvent help(QEvent::ToolTip, entry.center(), icons->mapToGlobal(entry.center()));
    QApplication::sendEvent(icons, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), red->toolTip());
    // The menu hides its tip a moment after its next event of another
    // kind: the picture is taken before that.
    QTest::qWait(80);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    const QPixmap shot = screenAround({menu, icons, tip});
    if (!qgetenv("ZENTREL_SCREENSHOT_DIR").isEmpty()) {
        EXPECT_FALSE(shot.isNull());
        save(shot, "graphics-menu");
    }
    QToolTip::hideText();
    icons->close();
    menu->close();
}

TEST_F(HotspotScreenshots, ASpritesPopup)
{
    select(sprite);
    page().ui.hsConfigButton->click();
    QTest::qWait(100);
    HsConfigWidget* pop = page().hsConfig;
    ASSERT_TRUE(pop->isVisible());
    const QPixmap picture = pop->grab();
    EXPECT_EQ(picture.size(), pop->size());
    save(picture, "popup-sprite");
    page().hsConfigMenu->close();

    select(bitmap);
    page().ui.hsConfigButton->click();
    QTest::qWait(100);
    save(pop->grab(), "popup-bitmap");
    page().hsConfigMenu->close();
}

} // namespace
