// The hotspot page on a real document window whose project holds every kind
// of hotspot (shapes, an outline, a picture, the seven flares, a sprite):
// the catalogues and their menus, which controls each kind offers, the text,
// effect, colour and display slots, Delete and Cancel (and that nothing is
// left pointing at a freed hotspot), arming a new hotspot and placing it,
// replacing a graphic or a flare variant, the last-used files, the flare
// menus' icon size, the placing cursor, the clock's repaints and the
// properties pop-up. The view's hotspot tool is stood in for by a pending
// record the test owns; its click is placeHotspot, as the tool calls it.
#include "ToolboxFixture.h"

#include "widgets/SliderPopupLabel.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"
#include "project/Hotspots.h"
#include "support/TempDir.h"
#include "toolbox/HotspotPlacement.h"
#include "toolbox/HsConfigWidget.h"
#include "toolbox/ToolboxHotspots.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kvl;

namespace {

// Paths starting with ":/" are Qt resources built into the program. The tests use them both to
// load a graphic and to check that built-in graphics stay out of the last-used list.
const char* const kMarkerRed = ":/hotspots/BMPS/hotspots/1x/marker_red.png";
const char* const kCircles = ":/anims/BMPS/animations/1x/circles.png";
const char* const kArrow = ":/anims/BMPS/animations/1x/runningArrowLeft.png";

// The view's hotspot tool as far as the page reaches it.
class ToolPlacement : public HotspotPlacement {
public:
    // Returns null while hotspotTool is false, which is how the page learns that it has no record
    // to arm.
    PendingHotspot* pending(MDIChildWin*) override { return hotspotTool ? &record : nullptr; }
    PendingHotspot record;
    bool hotspotTool = true;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // The comparison adds 0 or 1. Returning false passes the event on, so the watched widget still
    // paints as usual.
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// pickFile is a plain function without access to the fixture, so a test sets the answer and reads
// the number of calls through these two. An empty pickedFile plays a cancelled dialog.
std::wstring pickedFile;
int filePicks = 0;
int pickFile(wchar_t* buffer)
{
    ++filePicks;
    // Leaves room for the terminator in a buffer of 4096 characters; a longer path is cut off.
    const size_t n = std::min<size_t>(pickedFile.size(), 4095);
    std::copy(pickedFile.begin(), pickedFile.begin() + long(n), buffer);
    buffer[n] = L'\0';
    return pickedFile.empty() ? 0 : 1;
}

// Every test starts from the same project: two photos, a 2000 x 1000 panorama and one hotspot of
// each kind. The test owns the placement record and the time, so arming a hotspot and advancing an
// animation are both under its control.
class HotspotPage : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // The remembered values of a first start.
        globalConfig.hotspotColor = 0xffa040;
        globalConfig.hotspotBorderColor = 0xffff00;
        globalConfig.hotspotBlendFx = 3;
        // The project holds polygon hotspots, so with the notice on, showing the page would open a
        // modal box and the test would wait in it.
        globalConfig.showPolygonHotspotsNotice = false;
        globalConfig.darkTheme = false;
        for (std::wstring& e : globalConfig.hotspotsLastUsed) e.clear();
        addPhotos({{400, 300}, {400, 300}});
        // The size turns click positions in pixels into fractions: x = 1000 becomes 1000 / 2000 =
        // 0.5.
        project().document->width = 2000;
        project().document->height = 1000;
        page().setPlacement(&placement);
        // The page reads its time, in milliseconds, from the member now, so time passes only when
        // a test adds to it.
        page().setTimeSource([this] { return now; });
        // The list is filled before the page is entered, because the Cancel test expects exactly
        // these hotspots back.
        fillEveryKind();
        editor().editMode = kEditHotspots;
        toolbox->SetMode(kEditHotspots, kToolboxHotspots);
    }
    void TearDown() override
    {
        // Hiding comes first so the page can take back its own cursor. The loop after it then
        // clears cursors that a test pushed itself, since the override stack belongs to the
        // application and would reach the next test.
        toolbox->hide();
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        for (std::wstring& e : globalConfig.hotspotsLastUsed) e.clear();
        ToolboxTest::TearDown();
        // A test may have set up formats of its own that no longer exist by now.
        Formats = nullptr;
    }

    ToolboxHotspots& page() { return *static_cast<ToolboxHotspots*>(toolbox->hotspots); }
    Ui::hotspotsWidget& ui() { return page().ui; }
    Hotspots& spots() { return *project().document->hotspots; }

    // A shape or outline hotspot with its outline in panorama fractions.
    static hotSpotv3* shape(int kind)
    {
        // Allocated with new because addHotspot receives it; the tests do not delete it
        // themselves.
        auto* s = new hotSpotv3;
        s->type = s->originalType = kind;
        s->x = 0.1;
        s->y = 0.1;
        s->w = s->h = 0.05;
        s->colour1 = 0xffa040;
        s->colour2 = 0xffff00;
        s->outline = new HotspotOutline;
        // Three corners make the smallest outline with an area. They are fractions too, so 0.1 is
        // pixel 200 across and pixel 100 down.
        s->outline->points = {{0.1, 0.1}, {0.15, 0.1}, {0.12, 0.15}};
        return s;
    }
    // Kinds are added in rising order: shapes and outline 0 to 5, the picture 6, the flares 7 to
    // 13 and the sprite 14. With one of each, ofKind finds exactly one match until a test adds
    // more.
    void fillEveryKind()
    {
        for (int kind = 0; kind <= hsOutline; ++kind) spots().addHotspot(shape(kind));
        bitmap = Hotspots::createHotspot(0.3, 0.4, 0.06, 0.06, hsBitmap, 0xffa040, 0xffff00, 3,
                                         Utf8ToWString(kMarkerRed));
        // createHotspot returns null when it cannot make the hotspot. Stopping here keeps the null
        // pointer out of the list.
        ASSERT_NE(bitmap, nullptr);
        spots().addHotspot(bitmap);
        for (int kind = hsLensFlareFirst; kind <= hsLensFlareLast; ++kind)
            spots().addHotspot(Hotspots::createHotspot(0.5, 0.2, 0.03, 0.06, kind, 0, 0, 0, L""));
        sprite = Hotspots::createHotspot(0.7, 0.5, 0.03, 0.06, hsSprite, 0, 0, 0, Utf8ToWString(kCircles));
        ASSERT_NE(sprite, nullptr);
        spots().addHotspot(sprite);
    }
    // Returns the first match in list order, or null. After a delete or a replacement it is the
    // way to look a hotspot up again without holding an old pointer.
    hotSpotv3* ofKind(int kind)
    {
        for (hotSpotv3* s : spots().list)
            if (s->type == kind) return s;
        return nullptr;
    }
    void select(hotSpotv3* s)
    {
        // Setting current alone changes nothing on the page; FormUpdate then reads it and fills
        // the controls.
        spots().current = s;
        toolbox->FormUpdate();
    }
    void showPage()
    {
        toolbox->show();
        // Lets the pending show and layout events run, so that clicks meet widgets in their final
        // places and later paint counts do not include them.
        QCoreApplication::processEvents();
        page().animationTimer->stop(); // the test steps the clock itself
    }
    // Runs open, which shows a menu modally, and picks choice from it once
    // it is up; returns the menu that was shown.
    QWidget* chooseFrom(const std::function<void()>& open, QAction* choice)
    {
        QWidget* shown = nullptr;
        // Queued before open runs, because open does not return while the menu is up; the timer
        // then fires inside the menu's own event loop. Capturing by reference is valid only
        // because the menu is closed before this function returns.
        QTimer::singleShot(0, [&] {
            shown = QApplication::activePopupWidget();
            // Triggering an action from code does not close the menu, so it is closed separately;
            // without that, open would not come back.
            if (choice) choice->trigger();
            if (shown) shown->close();
        });
        open();
        // Null if no pop-up was up when the timer fired, so a comparison with the expected menu
        // fails.
        return shown;
    }
    // Looks in one catalogue only, because a text such as "Pfeil, links" stands in both. Returns
    // null for an unknown text, which the picking tests check before use.
    QAction* catalogueEntry(const QString& text, bool animated)
    {
        for (QAction* a : animated ? page().defaultAnimations : page().defaultIcons)
            if (a->text() == text) return a;
        return nullptr;
    }

    ToolPlacement placement;
    int64_t now = 5000;
    hotSpotv3* bitmap = nullptr;
    hotSpotv3* sprite = nullptr;
};

// ---------------------------------------------------------------- catalogues

TEST_F(HotspotPage, TheCataloguesListEveryGraphicInMenuOrder)
{
    // The sizes are fatal checks because the code below indexes into both lists.
    ASSERT_EQ(page().defaultIcons.size(), 45);
    ASSERT_EQ(page().defaultAnimations.size(), 10);
    struct Entry {
        int index;
        const char* name;
        const char* data;
        const char* text;
    };
    // The position in the menu and the number in the object name are unrelated: index 2 is entry
    // 27 and index 27 is entry 15. Ordering the list by name would break the menu order.
    for (const Entry& e : {Entry{0, "actionDefaultIcon_1", ":/hotspots/BMPS/hotspots/arrow1.png", "Pfeil"},
                           Entry{1, "actionDefaultIcon_2", ":/hotspots/BMPS/hotspots/1x/arrow_3d_up.png", "Pfeil, hoch"},
                           Entry{2, "actionDefaultIcon_27", ":/hotspots/BMPS/hotspots/2x/arrow_3d_up_2x.png",
                                 "Pfeil, hoch, groß"},
                           Entry{27, "actionDefaultIcon_15", kMarkerRed, "Marker, rot"},
                           Entry{44, "actionDefaultIcon_45", ":/hotspots/BMPS/hotspots/2x/spot_yellow_2x.png",
                                 "Ziel, gelb, groß"}}) {
        QAction* a = page().defaultIcons[e.index];
        EXPECT_EQ(a->objectName(), QString::fromLatin1(e.name));
        EXPECT_EQ(a->data().toString(), QString::fromLatin1(e.data));
        EXPECT_EQ(a->text(), QString::fromUtf8(e.text));
    }
    // The list holds 45 entries, so finding each number from 1 to 45 also proves that no name
    // appears twice.
    QSet<QString> names;
    for (QAction* a : page().defaultIcons) names.insert(a->objectName());
    for (int n = 1; n <= 45; ++n) EXPECT_TRUE(names.contains(QStringLiteral("actionDefaultIcon_%1").arg(n))) << n;

    // Every entry shows its picture, an animation its still preview.
    for (QAction* a : page().defaultIcons + page().defaultAnimations) {
        SCOPED_TRACE(a->objectName().toStdString());
        const QString data = a->data().toString();
        const bool animated = page().defaultAnimations.contains(a);
        // Drops the four characters ".png" and appends the preview ending: circles.png becomes
        // circles-preview.png.
        const QString shown = animated ? data.left(data.size() - 4) + QStringLiteral("-preview.png") : data;
        EXPECT_TRUE(a->toolTip().endsWith(QStringLiteral("<img src=\"") + shown + QStringLiteral("\"/></p></body></html>")));
        EXPECT_TRUE(a->toolTip().contains(QLatin1String("qrichtext")));
        EXPECT_FALSE(a->icon().isNull());
        // value(0) gives an invalid size for an icon without sizes instead of reading past the end
        // of the list.
        EXPECT_EQ(a->icon().availableSizes().value(0), QImage(shown).size());
    }
    QAction* large = page().defaultAnimations[1];
    EXPECT_EQ(large->objectName(), QLatin1String("actionDefaultAnimation_2"));
    EXPECT_EQ(large->data().toString(), QLatin1String(":/anims/BMPS/animations/2x/circles_2x.png"));
    EXPECT_EQ(large->icon().availableSizes().value(0), QSize(128, 128));
    // The same text in both lists; the lists tell the kinds apart.
    EXPECT_NE(catalogueEntry(QStringLiteral("Pfeil, links"), false), nullptr);
    EXPECT_NE(catalogueEntry(QStringLiteral("Pfeil, links"), true), nullptr);
}

TEST_F(HotspotPage, TheGraphicsMenuHoldsTheCataloguesTheFileEntryAndTheLastUsed)
{
    // The order of the five entries is part of the test: two catalogue submenus, a separator, the
    // file entry and the last-used submenu.
    const QList<QAction*> entries = page().hotspotsPopupMenu->actions();
    ASSERT_EQ(entries.size(), 5);
    ASSERT_NE(entries[0]->menu(), nullptr);
    EXPECT_EQ(entries[0]->menu()->title(), QStringLiteral("Statische Icons"));
    // Compares the action pointers, so the submenu must hold the very actions of the catalogue in
    // the same order, not copies.
    EXPECT_EQ(entries[0]->menu()->actions(), page().defaultIcons);
    EXPECT_EQ(entries[1]->menu()->title(), QStringLiteral("Animierte Icons"));
    EXPECT_EQ(entries[1]->menu()->actions(), page().defaultAnimations);
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3], ui().actionHotspotFromFile);
    EXPECT_EQ(entries[4]->menu()->title(), QStringLiteral("Zuletzt verwendete Dateien:"));
    EXPECT_EQ(entries[4]->menu()->actions().size(), 4);
    // The button that adds a hotspot shares its menu with the form button, as the replacing tests
    // below show; the two flare buttons have a menu each.
    EXPECT_EQ(ui().newHSButton->menu(), page().hotspotsPopupMenu);
    EXPECT_EQ(ui().newLFButton->menu(), page().newLfPopup);
    EXPECT_EQ(page().lensFlareActions.size(), 7);
    EXPECT_EQ(page().lensFlareActions[3]->text(), QStringLiteral("Variante 4"));
}

// ---------------------------------------------------------------- what each kind offers

TEST_F(HotspotPage, EachKindEnablesAndShowsItsControls)
{
    // One row per kind with the expected state of each group of controls. The order of the flags
    // matters, because the rows below fill them by position.
    struct Case {
        int kind; // -1: nothing selected
        bool del, lfForm, hsForm, config, props, colours, display;
    };
    // Shapes offer colours but no pop-up or display choice, pictures and sprites the reverse.
    // Flares allow only Delete and a change of variant.
    const Case cases[] = {
        {0, true, false, true, false, true, true, false},    {4, true, false, true, false, true, true, false},
        {5, true, false, true, false, true, true, false},    {6, true, false, true, true, true, false, true},
        {7, true, true, false, false, false, false, false},  {13, true, true, false, false, false, false, false},
        {14, true, false, true, true, true, false, true},    {-1, false, false, false, false, false, false, false},
    };
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Kind -1 selects null, which must switch off every control checked here.
        select(c.kind < 0 ? nullptr : ofKind(c.kind));
        QWidget* pageWidget = page().getWidget();
        EXPECT_EQ(ui().delHSButton->isEnabled(), c.del);
        EXPECT_EQ(ui().lfFormButton->isEnabled(), c.lfForm);
        EXPECT_EQ(ui().hsFormButton->isEnabled(), c.hsForm);
        EXPECT_EQ(ui().hsConfigButton->isEnabled(), c.config);
        EXPECT_EQ(ui().hotspotPropBox->isEnabled(), c.props);
        for (QWidget* w : {static_cast<QWidget*>(ui().hsColorButton), static_cast<QWidget*>(ui().hsBorderButton),
                           static_cast<QWidget*>(ui().hsColorLabel), static_cast<QWidget*>(ui().hsBorderLabel)})
            EXPECT_EQ(w->isVisibleTo(pageWidget), c.colours);
        EXPECT_EQ(ui().hsProjectionBox->isVisibleTo(pageWidget), c.display);
        EXPECT_EQ(ui().hsProjectionLabel->isVisibleTo(pageWidget), c.display);
        // The flare button has an icon exactly when a flare is selected. The form button is
        // enabled for shapes as well, but only a picture or a sprite gives it a preview.
        EXPECT_EQ(ui().lfFormButton->icon().isNull(), !c.lfForm);
        EXPECT_EQ(ui().hsFormButton->icon().isNull(), !(c.kind == 6 || c.kind == 14));
    }
}

TEST_F(HotspotPage, NewButtonsFollowTheHotspotLimitAndTheProjectKind)
{
    // Flares need no graphic file, so they are a cheap way to reach the limit. The loop counts the
    // hotspots that set-up has already added.
    while (int(spots().list.size()) < ToolboxHotspots::kMaxHotspots)
        spots().addHotspot(Hotspots::createHotspot(0.5, 0.5, 0.01, 0.01, hsLensFlareFirst, 0, 0, 0, L""));
    showPage();
    EXPECT_FALSE(ui().newHSButton->isEnabled());
    select(spots().list.back());
    // One below the limit is enough to allow a new hotspot again, and the delete itself must
    // refresh the button.
    QTest::mouseClick(ui().delHSButton, Qt::LeftButton);
    EXPECT_EQ(int(spots().list.size()), ToolboxHotspots::kMaxHotspots - 1);
    EXPECT_TRUE(ui().newHSButton->isEnabled());

    EXPECT_TRUE(ui().newLFButton->isEnabled());
    // In this kind of project no new flare can be added, yet one that is already there can still
    // be changed or deleted.
    project().document->type = panoDocument;
    select(ofKind(hsLensFlareFirst));
    EXPECT_FALSE(ui().newLFButton->isEnabled());
    EXPECT_TRUE(ui().lfFormButton->isEnabled());
    EXPECT_TRUE(ui().delHSButton->isEnabled());
    project().document->type = panoSingleRow;
}

// ---------------------------------------------------------------- property slots

TEST_F(HotspotPage, EffectEntriesStoreTheirCodesAndBecomeTheDefault)
{
    showPage();
    select(bitmap);
    ASSERT_EQ(ui().hsEffectBox->count(), 4);
    // The code is not the position in the box: entry 1 stores 2 and entry 2 stores 1. Writing the
    // index would swap these two effects.
    const struct {
        const char* text;
        int code;
    } entries[] = {{"Keiner", 0}, {"Einzoomen", 2}, {"Überblenden", 1}, {"Einzoomen und Überblenden", 3}};
    // The picture starts with code 3 at entry 3 and each step names a different entry from the one
    // before. That matters because setting the index a box already has emits no change signal and
    // would store nothing.
    for (int i : {2, 0, 1, 3, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui().hsEffectBox->itemText(i), QString::fromUtf8(entries[i].text));
        ui().hsEffectBox->setCurrentIndex(i);
        EXPECT_EQ(bitmap->openEffect, entries[i].code);
        EXPECT_EQ(globalConfig.hotspotBlendFx, entries[i].code);
    }
    // Read back: the stored code selects its entry.
    select(nullptr);
    // The last step stored code 1, so selecting the picture again has to arrive at entry 2.
    select(bitmap);
    EXPECT_EQ(ui().hsEffectBox->currentIndex(), 2);
}

TEST_F(HotspotPage, RefreshingThePageWritesNothingBack)
{
    showPage();
    // Written straight into the hotspot, past the page. If filling the controls wrote anything
    // back, these values would be the ones lost.
    bitmap->href = "https://example.org/ü";
    bitmap->text = "Tipp";
    bitmap->info = "Info";
    bitmap->target = "_blank";
    bitmap->openEffect = 1;
    hotSpotv3* flare = ofKind(hsLensFlareFirst);
    flare->href = "kept";
    flare->openEffect = 2;
    // Differs from the effects of both hotspots, 1 and 2, so a box that stored its entry while
    // being filled would show up here.
    globalConfig.hotspotBlendFx = 3;
    select(bitmap);
    EXPECT_EQ(ui().hsUrlEdit->text(), QStringLiteral("https://example.org/ü"));
    EXPECT_EQ(ui().hsEffectBox->currentText(), QStringLiteral("Überblenden"));
    // Selecting the flare empties the fields on the page, not in the flare.
    select(flare);
    EXPECT_TRUE(ui().hsUrlEdit->text().isEmpty());
    EXPECT_TRUE(ui().hsTooltipEdit->toPlainText().isEmpty());
    // The page shows the first entry although the flare stores 2; the display must not be taken
    // for the value.
    EXPECT_EQ(ui().hsEffectBox->currentText(), QStringLiteral("Keiner"));
    EXPECT_FALSE(ui().hotspotPropBox->isEnabled());
    EXPECT_EQ(flare->href, "kept");
    EXPECT_EQ(flare->openEffect, 2);
    EXPECT_EQ(globalConfig.hotspotBlendFx, 3);
    select(bitmap);
    EXPECT_EQ(bitmap->href, "https://example.org/ü");
    EXPECT_EQ(bitmap->text, "Tipp");
    EXPECT_EQ(bitmap->info, "Info");
    EXPECT_EQ(bitmap->target, "_blank");
    EXPECT_EQ(bitmap->openEffect, 1);
    EXPECT_EQ(globalConfig.hotspotBlendFx, 3);
}

TEST_F(HotspotPage, TextFieldsAndTheLinkOrInfoSwitchWriteTheSelection)
{
    showPage();
    select(bitmap);
    // Typed keys, then text beyond the keyboard's letters (as pasted).
    QTest::keyClicks(ui().hsUrlEdit, QStringLiteral("n"));
    // The stored text is UTF-8, so the umlaut must arrive as two bytes for the comparison to hold.
    ui().hsUrlEdit->insert(QStringLiteral("ächstes.json"));
    EXPECT_EQ(bitmap->href, "nächstes.json");
    QTest::keyClicks(ui().hsTooltipEdit, QStringLiteral("Gr"));
    ui().hsTooltipEdit->insertPlainText(QStringLiteral("üße"));
    EXPECT_EQ(bitmap->text, "Grüße");
    // The target is an editable box, so a text typed by the user must be stored as well as one
    // from its list.
    ui().hsTargetEdit->setEditText(QStringLiteral("myself"));
    EXPECT_EQ(bitmap->target, "myself");
    // The switch does two things at once: it stores 1 for info or 0 for a link, and it turns the
    // stacked pages to the matching fields.
    QTest::mouseClick(ui().hsTypeInfo, Qt::LeftButton);
    EXPECT_EQ(bitmap->clickAction, 1);
    EXPECT_EQ(ui().stackedHsTypes->currentIndex(), 1);
    QTest::keyClicks(ui().hsInfoBoxEdit, QStringLiteral("<b>Hallo</b>"));
    EXPECT_EQ(bitmap->info, "<b>Hallo</b>");
    QTest::mouseClick(ui().hsTypeLink, Qt::LeftButton);
    EXPECT_EQ(bitmap->clickAction, 0);
    EXPECT_EQ(ui().stackedHsTypes->currentIndex(), 0);
}

TEST_F(HotspotPage, EmbeddingAPictureGivesItAVisibleScale)
{
    showPage();
    // A width of 0 would leave the embedded picture without any size, so choosing embedding
    // replaces it with 0.1.
    bitmap->embeddedWidth = 0.0f;
    select(bitmap);
    ui().hsProjectionBox->setCurrentIndex(1);
    EXPECT_EQ(bitmap->embedded, 1);
    EXPECT_FLOAT_EQ(bitmap->embeddedWidth, 0.1f);
    // A width already set by the user must survive switching the embedding off again.
    bitmap->embeddedWidth = 0.25f;
    ui().hsProjectionBox->setCurrentIndex(0);
    EXPECT_EQ(bitmap->embedded, 0);
    EXPECT_FLOAT_EQ(bitmap->embeddedWidth, 0.25f);
}

TEST_F(HotspotPage, ColourButtonsStoreTheChosenColourAndRememberIt)
{
    showPage();
    hotSpotv3* s = ofKind(0);
    select(s);
    QColor offered;
    QColor answer(0x12, 0x34, 0x56);
    // Replaces the colour dialog, which would otherwise block the test. The colour the page
    // proposes is kept in offered, and an invalid QColor as answer means cancelled.
    page().pickColour = [&](const QColor& initial, QWidget*) {
        offered = initial;
        return answer;
    };
    QTest::mouseClick(ui().hsColorButton, Qt::LeftButton);
    // rgb() carries the alpha in its top byte, so it is masked off before comparing with the
    // stored 0xRRGGBB value.
    EXPECT_EQ(offered.rgb() & 0xffffff, 0xffa040u);
    EXPECT_EQ(s->colour1, 0x123456);
    EXPECT_EQ(globalConfig.hotspotColor, 0x123456);
    answer = QColor(0x65, 0x43, 0x21);
    // The border has its own colour and its own remembered value; the proposal must be the old
    // border colour and not the fill colour just chosen.
    QTest::mouseClick(ui().hsBorderButton, Qt::LeftButton);
    EXPECT_EQ(offered.rgb() & 0xffffff, 0xffff00u);
    EXPECT_EQ(s->colour2, 0x654321);
    EXPECT_EQ(globalConfig.hotspotBorderColor, 0x654321);
    answer = QColor(); // cancelled
    QTest::mouseClick(ui().hsColorButton, Qt::LeftButton);
    EXPECT_EQ(s->colour1, 0x123456);
}

// ---------------------------------------------------------------- delete and cancel

TEST_F(HotspotPage, DeletingLeavesNothingPointingAtTheFreedHotspot)
{
    showPage();
    select(sprite);
    // Opening the pop-up makes it point at the sprite, and closing it does not clear that pointer.
    // Together with current and the hover this gives three places that a delete has to clean up.
    ui().hsConfigButton->click();
    EXPECT_EQ(page().hsConfig->hotspot, sprite);
    page().hsConfigMenu->close();
    window->view->hoverHotspot = sprite;
    const size_t before = spots().list.size();
    QTest::mouseClick(ui().delHSButton, Qt::LeftButton);
    // From here on sprite points at freed memory and is not used again in this test.
    EXPECT_EQ(spots().list.size(), before - 1);
    EXPECT_EQ(spots().current, nullptr);
    EXPECT_EQ(window->view->hoverHotspot, nullptr);
    EXPECT_EQ(page().hsConfig->hotspot, nullptr);
    EXPECT_FALSE(ui().delHSButton->isEnabled());
    // Another hover survives the deletion of a hotspot it is not.
    select(bitmap);
    // Only a pointer to the deleted hotspot may be cleared; resetting the hover on every delete
    // would fail here.
    window->view->hoverHotspot = ofKind(0);
    QTest::mouseClick(ui().delHSButton, Qt::LeftButton);
    EXPECT_EQ(window->view->hoverHotspot, ofKind(0));
}

TEST_F(HotspotPage, CancelRestoresTheListTheModeAndTheDefaults)
{
    // Holds values rather than pointers, because Cancel fills the list with copies and the old
    // hotspots are gone afterwards.
    struct Snapshot {
        int kind;
        double x;
        std::string href;
    };
    std::vector<Snapshot> before;
    for (hotSpotv3* s : spots().list) before.push_back({s->type, s->x, s->href});
    showPage();
    // Add, move, delete, change the defaults.
    placement.record.kind = hsBitmap;
    placement.record.file = Utf8ToWString(kMarkerRed);
    // Each change touches something else that Cancel must undo: the number of hotspots, a
    // position, the order of the list and the remembered defaults.
    ASSERT_NE(placeHotspot(project(), placement.record, 200, 300), nullptr);
    spots().list[0]->x = 0.9;
    select(bitmap);
    // Entry 1 stores code 2, which becomes the default for new hotspots and is checked below.
    ui().hsEffectBox->setCurrentIndex(1);
    page().pickColour = [](const QColor&, QWidget*) { return QColor(1, 2, 3); };
    QTest::mouseClick(ui().delHSButton, Qt::LeftButton);
    select(ofKind(0));
    QTest::mouseClick(ui().hsColorButton, Qt::LeftButton);
    QTest::mouseClick(ui().hsBorderButton, Qt::LeftButton);
    EXPECT_EQ(globalConfig.hotspotBlendFx, 2);
    EXPECT_EQ(globalConfig.hotspotColor, 0x010203);
    // The hover and the pop-up are left pointing at hotspots that Cancel is about to free.
    window->view->hoverHotspot = ofKind(0);
    select(sprite);
    ui().hsConfigButton->click();
    page().hsConfigMenu->close();

    QTest::mouseClick(toolbox->CancelButton, Qt::LeftButton);
    // Fatal, since the loop below reads the restored list by the old indices.
    ASSERT_EQ(spots().list.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(spots().list[i]->type, before[i].kind) << i;
        EXPECT_DOUBLE_EQ(spots().list[i]->x, before[i].x) << i;
    }
    EXPECT_EQ(editor().editMode, kEditScroll);
    // These are the values from SetUp, which held when the page was entered.
    EXPECT_EQ(globalConfig.hotspotColor, 0xffa040);
    EXPECT_EQ(globalConfig.hotspotBorderColor, 0xffff00);
    EXPECT_EQ(globalConfig.hotspotBlendFx, 3);
    EXPECT_EQ(window->view->hoverHotspot, nullptr);
    EXPECT_EQ(page().hsConfig->hotspot, nullptr);
    // The restored sprite still plays: its frames came along.
    hotSpotv3* copy = nullptr;
    for (hotSpotv3* s : spots().list)
        if (s->type == hsSprite) copy = s;
    ASSERT_NE(copy, nullptr);
    // The count is that of the circles sheet. A copy that took only the plain fields would have no
    // frames to play.
    EXPECT_EQ(int(copy->frames.size()), 23);
}

// ---------------------------------------------------------------- picking and placing

TEST_F(HotspotPage, AMarkerFromTheNewHotspotMenuIsPlacedByTheNextClick)
{
    showPage();
    select(bitmap);
    QAction* red = catalogueEntry(QStringLiteral("Marker, rot"), false);
    ASSERT_NE(red, nullptr);
    // Opened from the button for new hotspots, the pick only arms the record. The selected picture
    // stays as it is but loses the selection, so the next click creates a hotspot.
    QWidget* menu = chooseFrom([&] { QTest::mouseClick(ui().newHSButton, Qt::LeftButton); }, red);
    EXPECT_EQ(menu, page().hotspotsPopupMenu);
    EXPECT_EQ(placement.record.kind, hsBitmap);
    EXPECT_EQ(placement.record.file, Utf8ToWString(kMarkerRed));
    EXPECT_EQ(placement.record.request, 0);
    EXPECT_EQ(spots().current, nullptr);
    EXPECT_TRUE(toolbox->Desc->text().startsWith(QStringLiteral("Zum Einfügen des Lens Flares")));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);

    const size_t before = spots().list.size();
    // Plays the click of the view's tool at the centre of the panorama. It uses up the record,
    // whose kind is back at -1 afterwards.
    hotSpotv3* placed = placeHotspot(project(), placement.record, 1000, 500);
    ASSERT_NE(placed, nullptr);
    page().addLastUsed(placed); // as the tool does after placing a picture
    EXPECT_EQ(spots().list.size(), before + 1);
    EXPECT_EQ(spots().current, placed);
    EXPECT_EQ(placed->type, hsBitmap);
    EXPECT_EQ(placed->bitmapPath, Utf8ToWString(kMarkerRed));
    EXPECT_DOUBLE_EQ(placed->x, 0.5);
    // The width comes from the graphic's 128 pixels over the panorama width: 128 / 2000 = 0.064.
    EXPECT_DOUBLE_EQ(placed->w, 128.0 / 2000);
    // Colour and effect are taken from the remembered defaults that SetUp put into globalConfig.
    EXPECT_EQ(placed->colour1, 0xffa040);
    EXPECT_EQ(placed->openEffect, 3);
    EXPECT_EQ(placement.record.kind, -1);
    for (const std::wstring& e : globalConfig.hotspotsLastUsed) EXPECT_TRUE(e.empty());
}

TEST_F(HotspotPage, AFlareVariantFromTheNewFlareMenuArmsItsKind)
{
    showPage();
    chooseFrom([&] { QTest::mouseClick(ui().newLFButton, Qt::LeftButton); }, page().lensFlareActions[0]);
    EXPECT_EQ(placement.record.kind, hsLensFlareFirst);
    // A flare is drawn without a graphic, so the record must not carry a file over from an earlier
    // pick.
    EXPECT_TRUE(placement.record.file.empty());
    EXPECT_TRUE(toolbox->Desc->text().contains(QStringLiteral("WebGL")));
    hotSpotv3* placed = placeHotspot(project(), placement.record, 100, 100);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->type, hsLensFlareFirst);
}

TEST_F(HotspotPage, KreisFromTheFormMenuTurnsAPictureIntoASpriteKeepingItsSettings)
{
    showPage();
    // Each setting gets a value of its own, so a field that is forgotten or swapped when the
    // hotspot is rebuilt cannot pass by chance.
    bitmap->href = "ziel.json";
    bitmap->text = "Tipp";
    bitmap->info = "Info";
    bitmap->target = "myself";
    bitmap->colour1 = 0x102030;
    bitmap->colour2 = 0x405060;
    bitmap->openEffect = 1;
    bitmap->embedded = 1;
    bitmap->embeddedWidth = 0.3f;
    bitmap->opacity1 = 30;
    bitmap->opacity2 = 60;
    bitmap->clickAction = 1;
    // The position is noted because the replacement is a new object. It has to take the same place
    // in the list, and bitmap must not be read after the pick.
    const auto index = std::find(spots().list.begin(), spots().list.end(), bitmap) - spots().list.begin();
    select(bitmap);
    window->view->hoverHotspot = bitmap;
    QAction* kreis = catalogueEntry(QStringLiteral("Kreis"), true);
    ASSERT_NE(kreis, nullptr);
    EXPECT_EQ(chooseFrom([&] { QTest::mouseClick(ui().hsFormButton, Qt::LeftButton); }, kreis),
              page().hotspotsPopupMenu);
    hotSpotv3* replaced = spots().list[size_t(index)];
    EXPECT_EQ(replaced->type, hsSprite);
    EXPECT_EQ(spots().current, replaced);
    EXPECT_EQ(replaced->bitmapPath, Utf8ToWString(kCircles));
    EXPECT_EQ(int(replaced->frames.size()), 23);
    // Position and settings come from the old hotspot; only kind, file and frames belong to the
    // new graphic.
    EXPECT_DOUBLE_EQ(replaced->x, 0.3);
    EXPECT_DOUBLE_EQ(replaced->y, 0.4);
    EXPECT_EQ(replaced->href, "ziel.json");
    EXPECT_EQ(replaced->text, "Tipp");
    EXPECT_EQ(replaced->info, "Info");
    EXPECT_EQ(replaced->target, "myself");
    EXPECT_EQ(replaced->colour1, 0x102030);
    EXPECT_EQ(replaced->colour2, 0x405060);
    EXPECT_EQ(replaced->openEffect, 1);
    EXPECT_EQ(replaced->embedded, 1);
    EXPECT_FLOAT_EQ(replaced->embeddedWidth, 0.3f);
    EXPECT_EQ(replaced->opacity1, 30);
    EXPECT_EQ(replaced->opacity2, 60);
    EXPECT_EQ(replaced->clickAction, 1);
    // The hover pointed at the replaced object, so it has to go with it.
    EXPECT_EQ(window->view->hoverHotspot, nullptr);
    // A built-in graphic never enters the last-used list; the page shows
    // the new one's preview.
    for (const std::wstring& e : globalConfig.hotspotsLastUsed) EXPECT_TRUE(e.empty());
    EXPECT_FALSE(ui().hsFormButton->icon().isNull());
    // Replacing must not arm the tool as well, or the next click would place a second hotspot.
    EXPECT_EQ(placement.record.kind, -1);
}

TEST_F(HotspotPage, Variante4FromTheEditFlareMenuMakesKind10)
{
    showPage();
    hotSpotv3* flare = ofKind(hsLensFlareFirst);
    select(flare);
    // Icons cannot be compared directly, so both are rendered at 32 x 32 and compared as images.
    EXPECT_EQ(ui().lfFormButton->icon().pixmap(32, 32).toImage(),
              page().lensFlareActions[0]->icon().pixmap(32, 32).toImage());
    EXPECT_EQ(chooseFrom([&] { QTest::mouseClick(ui().lfFormButton, Qt::LeftButton); }, page().lensFlareActions[3]),
              page().editLfPopup);
    // The fourth variant is 7 + 3 = 10. Unlike a replaced graphic, the flare stays the same
    // object, so the old pointer remains valid.
    EXPECT_EQ(flare->type, 10);
    EXPECT_EQ(ui().lfFormButton->icon().pixmap(32, 32).toImage(),
              page().lensFlareActions[3]->icon().pixmap(32, 32).toImage());
    EXPECT_EQ(placement.record.kind, -1);
}

TEST_F(HotspotPage, WithoutTheHotspotToolAPickOnlyRepaints)
{
    showPage();
    placement.hotspotTool = false;
    select(bitmap);
    // Triggered directly, without opening a menu. With no record to reach, the page must leave
    // both the hotspot and the selection alone.
    catalogueEntry(QStringLiteral("Kreis"), true)->trigger();
    EXPECT_EQ(bitmap->type, hsBitmap);
    EXPECT_EQ(spots().current, bitmap);
}

// ---------------------------------------------------------------- last-used files

TEST_F(HotspotPage, PictureFilesEnterTheLastUsedListNewestFirstWithoutDuplicates)
{
    // Builds a temporary hotspot for one path. It carries a small picture because addLastUsed
    // ignores hotspots without one, as the end of this test shows.
    const auto picked = [](const wchar_t* path) {
        hotSpotv3 s;
        s.bitmapPath = path;
        s.picture = Hotspots::pictureRecord(new PanoImage(4, 4, pxBGRA8));
        ToolboxHotspots::addLastUsed(&s);
        delete s.picture;
        // The record is freed by hand, so the pointer is cleared before the hotspot itself goes
        // out of scope.
        s.picture = nullptr;
    };
    const struct {
        const wchar_t* file;
        std::vector<std::wstring> after;
    } steps[] = {
        {L"/p/a.png", {L"/p/a.png", L"", L"", L""}},
        {L"/p/b.jpg", {L"/p/b.jpg", L"/p/a.png", L"", L""}},
        {L"/p/c.gif", {L"/p/c.gif", L"/p/b.jpg", L"/p/a.png", L""}},
        {L"/p/a.png", {L"/p/c.gif", L"/p/b.jpg", L"/p/a.png", L""}}, // entry 3 again: no change
        {L"/p/d.png", {L"/p/d.png", L"/p/c.gif", L"/p/b.jpg", L"/p/a.png"}},
        {L"/p/e.png", {L"/p/e.png", L"/p/d.png", L"/p/c.gif", L"/p/b.jpg"}}, // the oldest drops out
        {L":/hotspots/BMPS/hotspots/arrow1.png", {L"/p/e.png", L"/p/d.png", L"/p/c.gif", L"/p/b.jpg"}},
    };
    // The steps share one list and build on each other, so each expected state includes everything
    // entered before. Reordering the rows changes the results.
    for (const auto& step : steps) {
        picked(step.file);
        EXPECT_EQ(std::vector<std::wstring>(globalConfig.hotspotsLastUsed, globalConfig.hotspotsLastUsed + 4),
                  step.after);
    }
    // Without a picture nothing enters.
    hotSpotv3 none;
    none.bitmapPath = L"/p/f.png";
    ToolboxHotspots::addLastUsed(&none);
    EXPECT_EQ(globalConfig.hotspotsLastUsed[0], L"/p/e.png");
    // A file that could not be placed leaves, closing the gap.
    ToolboxHotspots::removeLastUsed(L"/p/d.png");
    // Removing the second of four moves the third and fourth up and leaves the last slot empty.
    EXPECT_EQ(std::vector<std::wstring>(globalConfig.hotspotsLastUsed, globalConfig.hotspotsLastUsed + 4),
              (std::vector<std::wstring>{L"/p/e.png", L"/p/c.gif", L"/p/b.jpg", L""}));
}

TEST_F(HotspotPage, TheLastUsedSubmenuShowsOneEntryPerFileByName)
{
    // Two of the four slots are filled. The empty ones must hide their entries instead of showing
    // blank lines.
    globalConfig.hotspotsLastUsed[0] = L"/bilder/logo.png";
    globalConfig.hotspotsLastUsed[1] = Utf8ToWString(kMarkerRed);
    showPage();
    // The entries are rebuilt just before the menu opens, so the handler is called directly
    // instead of showing the menu.
    page().hotspotsPopupMenu_aboutToShow();
    int visible = 0;
    for (QAction* a : {ui().actionLastUsed1, ui().actionLastUsed2, ui().actionLastUsed3, ui().actionLastUsed4})
        visible += a->isVisible();
    EXPECT_EQ(visible, 2);
    EXPECT_EQ(ui().actionLastUsed1->text(), QStringLiteral("logo.png"));
    EXPECT_EQ(ui().actionLastUsed1->toolTip(),
              QStringLiteral("<html><head/><body><p><img src=\"file:////bilder/logo.png\"/></p></body></html>"));
    // The text is only the file name; the full path travels in the action's data.
    EXPECT_EQ(ui().actionLastUsed1->data().toString(), QStringLiteral("/bilder/logo.png"));
    // A built-in graphic is named as in its catalogue.
    EXPECT_EQ(ui().actionLastUsed2->text(), QStringLiteral("Marker, rot"));
}

TEST_F(HotspotPage, APictureFileFromTheFormMenuReplacesTheSelectionAndIsRemembered)
{
    // These are local and end with the test, after the pages have used them. The global Formats is
    // therefore cleared in the last line, before formats is destroyed.
    testsupport::TempDir temp;
    FormatFilterList openList, saveList;
    ImageFormats formats{&openList, &saveList};
    ASSERT_TRUE(formats.setup(Utf8ToWString(std::string(ZENTREL_BINARY_DIR) + "/bin/io/")).ok());
    QImage logo(40, 30, QImage::Format_ARGB32);
    logo.fill(QColor(20, 120, 220));
    const std::string path = temp.file("logo.png");
    ASSERT_TRUE(logo.save(QString::fromStdString(path)));
    pickedFile = Utf8ToWString(path);
    filePicks = 0;
    panoInterface.getHotspotBitmapFilename = pickFile;
    // Answers an error box at once, so that a failed load ends in a failed check and not in a
    // waiting dialog.
    panoInterface.messageBoxError = [](const wchar_t*, const wchar_t*) { return kAnswerOk; };
    globalConfig.hotspotsLastUsed[0] = L"/p/older.png";

    showPage();
    // The opposite direction to the Kreis test: a sprite becomes a picture. The selection has to
    // be read again afterwards because sprite has been replaced.
    select(sprite);
    chooseFrom([&] { QTest::mouseClick(ui().hsFormButton, Qt::LeftButton); }, ui().actionHotspotFromFile);
    EXPECT_EQ(filePicks, 1);
    hotSpotv3* replaced = spots().current;
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->type, hsBitmap);
    EXPECT_EQ(replaced->bitmapPath, pickedFile);
    EXPECT_EQ(globalConfig.hotspotsLastUsed[0], pickedFile);
    // The file that was there before moves down one slot.
    EXPECT_EQ(globalConfig.hotspotsLastUsed[1], L"/p/older.png");
    // A PNG file shows itself on the form button.
    EXPECT_FALSE(ui().hsFormButton->icon().isNull());

    // A cancelled file dialog changes nothing.
    pickedFile.clear();
    // pickFile returns 0 for the empty name. The same hotspot must stay selected, which shows that
    // it was not even rebuilt.
    chooseFrom([&] { QTest::mouseClick(ui().hsFormButton, Qt::LeftButton); }, ui().actionHotspotFromFile);
    EXPECT_EQ(spots().current, replaced);
    EXPECT_EQ(globalConfig.hotspotsLastUsed[0], Utf8ToWString(path));
    Formats = nullptr;
}

// ---------------------------------------------------------------- icons and cursor

TEST_F(HotspotPage, FlareIconsShowAt32PixelsAlsoAfterAThemeSwitch)
{
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(QImage(QStringLiteral(":/hotspots/BMPS/png/flare_typ%1.png").arg(n)).size(), QSize(32, 32)) << n;
    QStyle* light = page().newLfPopup->style();
    // Menus take the size of their icons from the style, so the page gives its flare menus a style
    // that answers 32.
    EXPECT_EQ(light->pixelMetric(QStyle::PM_SmallIconSize), 32);
    EXPECT_EQ(page().editLfPopup->style(), light);
    globalConfig.darkTheme = true;
    // A theme switch brings a new style object, and the icon size would be lost if it were not
    // applied to that one too. Both menus have to receive the same object.
    page().updateStyle();
    QStyle* dark = page().newLfPopup->style();
    EXPECT_NE(dark, light);
    EXPECT_EQ(dark->pixelMetric(QStyle::PM_SmallIconSize), 32);
    EXPECT_EQ(page().editLfPopup->style(), dark);
    page().updateStyle(); // no switch: the style stays
    EXPECT_EQ(page().newLfPopup->style(), dark);
    globalConfig.darkTheme = false;
}

TEST_F(HotspotPage, ThePlacingCursorIsPushedOnceAndGoesWithThePage)
{
    showPage();
    const auto armedPicks = [&] {
        // Arms three times in a row. If each pick pushed a cursor, a single restore below would
        // still leave two on the stack.
        for (int i = 0; i < 3; ++i)
            chooseFrom([&] { QTest::mouseClick(ui().newLFButton, Qt::LeftButton); }, page().lensFlareActions[1]);
    };
    armedPicks();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    armedPicks();
    toolbox->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Leaving the page also disarms the record, so a later click in the view cannot place a
    // forgotten hotspot.
    EXPECT_EQ(placement.record.kind, -1);

    showPage();
    armedPicks();
    QTest::mouseClick(toolbox->CancelButton, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A cursor of someone else is left alone.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Nothing is armed this time, so the page has pushed no cursor and must not pop the one on the
    // stack. TearDown removes it.
    showPage();
    toolbox->hide();
    QCoreApplication::processEvents();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// ---------------------------------------------------------------- clock

TEST_F(HotspotPage, TheClockRepaintsOncePerChangingTickAndNeverWithoutAChange)
{
    // A second sprite with another frame rate, 30 instead of 25 per second, so that two animations
    // have to share one repaint.
    hotSpotv3* second = Hotspots::createHotspot(0.2, 0.5, 0.03, 0.06, hsSprite, 0, 0, 0, Utf8ToWString(kArrow));
    ASSERT_NE(second, nullptr);
    spots().addHotspot(second);
    showPage(); // restarts both sprites
    EXPECT_TRUE(page().animationTimer->interval() == ToolboxHotspots::kClockInterval);
    PaintCounter counter;
    // Installed after the page has been shown, so the paints of showing it are not counted. The
    // viewport is watched because a scroll area paints its contents there.
    window->canvas->viewport()->installEventFilter(&counter);
    page().animationTimerTimer(); // records the time
    now += 40;
    page().animationTimerTimer(); // both wait out their start delay of 0
    EXPECT_EQ(counter.paints, 0);
    now += 130;
    // At 25 frames a second a frame lasts 40 ms and at 30 about 33.3 ms, so 130 ms reach 3.25 and
    // 3.9 frames: both sprites stand at frame 3.
    page().animationTimerTimer(); // both move
    EXPECT_EQ(sprite->currentFrame, 3);
    EXPECT_EQ(second->currentFrame, 3);
    // No events are processed between the tick and this check, so the repaint has to happen within
    // the tick.
    EXPECT_EQ(counter.paints, 1);
    now += 1;
    // 131 ms is still short of the fourth frame for both, at 160 and about 133.3 ms.
    page().animationTimerTimer(); // neither reaches its next frame
    EXPECT_EQ(counter.paints, 1);
    window->canvas->viewport()->removeEventFilter(&counter);
}

// ---------------------------------------------------------------- pop-up

TEST_F(HotspotPage, ThePopupShowsWhatTheKindHasAndWritesNothingWhenFilled)
{
    showPage();
    HsConfigWidget& pop = *page().hsConfig;
    select(bitmap);
    // Changed after the selection but before the pop-up opens, so the pop-up has to read the
    // hotspot at the moment it is opened.
    bitmap->opacity1 = 20;
    bitmap->opacity2 = 40;
    ui().hsConfigButton->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pop.isVisible());
    EXPECT_EQ(pop.transparencyEdit->value(), 20);
    EXPECT_EQ(pop.hoverTransparencyEdit->value(), 40);
    EXPECT_FALSE(pop.animationPropertiesBox->isVisibleTo(&pop));
    EXPECT_FALSE(pop.spriteSheetPropertiesBox->isVisibleTo(&pop));
    // The height for a picture is the measure for the sprites below, whose extra rows must make
    // the pop-up taller.
    const int bitmapHeight = pop.height();
    page().hsConfigMenu->close();

    const struct {
        const char* sheet;
        double fps;
    } cases[] = {{kCircles, 25.0}, {kArrow, 30.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        hotSpotv3* s = Hotspots::createHotspot(0.6, 0.6, 0.05, 0.05, hsSprite, 0, 0, 0, Utf8ToWString(c.sheet));
        ASSERT_NE(s, nullptr);
        spots().addHotspot(s);
        select(s);
        // Any frame but 0 will do: a pop-up that set its own fields as if the user had edited them
        // would restart the animation and bring this back to 0.
        s->currentFrame = 5;
        const double duration = s->duration, delay = s->delay;
        ui().hsConfigButton->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(pop.animationPropertiesBox->isVisibleTo(&pop));
        EXPECT_GT(pop.height(), bitmapHeight);
        EXPECT_DOUBLE_EQ(pop.frameRateEdit->value(), c.fps);
        // The decimal separator follows the locale, 25.00 or 25,00, so the expected text is built
        // with the locale of the field.
        EXPECT_EQ(pop.frameRateEdit->text(), pop.frameRateEdit->locale().toString(c.fps, 'f', 2) + QStringLiteral(" fps"));
        EXPECT_EQ(pop.iterationsEdit->text(), QStringLiteral("∞"));
        // Nothing written back, nothing restarted.
        EXPECT_EQ(s->currentFrame, 5);
        EXPECT_DOUBLE_EQ(s->duration, duration);
        EXPECT_DOUBLE_EQ(s->delay, delay);
        page().hsConfigMenu->close();
    }
}

TEST_F(HotspotPage, ThePopupWritesTheSpritesTiming)
{
    showPage();
    HsConfigWidget& pop = *page().hsConfig;
    select(sprite);
    ui().hsConfigButton->click();
    // The rate is stored as times: 23 frames at 10 per second last 2.3 s, which is 0.1 s per
    // frame.
    pop.frameRateEdit->setValue(10.0);
    EXPECT_NEAR(sprite->duration, 2.3, 1e-9);
    EXPECT_NEAR(sprite->frameTime, 0.1, 1e-9);
    pop.delayEdit->setValue(1.5);
    EXPECT_DOUBLE_EQ(sprite->delay, 1.5);
    EXPECT_DOUBLE_EQ(sprite->delayLeft, 0.0); // the countdown waits for a restart
    pop.iterationsEdit->setValue(3);
    EXPECT_EQ(sprite->cycleCount, 3);
    pop.transparencyEdit->setValue(35);
    EXPECT_EQ(sprite->opacity1, 35);
    pop.hoverTransparencyEdit->setValue(15);
    EXPECT_EQ(sprite->opacity2, 15);

    // Mouse-over: the timing rows go and the animation restarts.
    sprite->currentFrame = 7;
    pop.mouseOverAnimBox->setChecked(true);
    EXPECT_TRUE(sprite->mouseOver);
    EXPECT_EQ(sprite->currentFrame, 0);
    // A restart loads the countdown from the stored delay, which is why the 1.5 set above appears
    // only now.
    EXPECT_DOUBLE_EQ(sprite->delayLeft, 1.5);
    EXPECT_FALSE(pop.delayEdit->isVisibleTo(&pop));
    EXPECT_FALSE(pop.iterationsLabel->isVisibleTo(&pop));
    // "Neu starten" plays one cycle without the pointer.
    QTest::mouseClick(pop.updateButton, Qt::LeftButton);
    // With mouse-over on, the sprite would wait for the pointer; the button moves it to the first
    // step at once.
    EXPECT_EQ(sprite->currentFrame, 1);
    pop.mouseOverAnimBox->setChecked(false);
    EXPECT_TRUE(pop.delayEdit->isVisibleTo(&pop));
    EXPECT_TRUE(pop.iterationsLabel->isVisibleTo(&pop));
    page().hsConfigMenu->close();
}

TEST_F(HotspotPage, ThePopupsLinksFollowTheTheme)
{
    HsConfigWidget& pop = *page().hsConfig;
    // The link colour is written into the label's rich text, so a palette change alone would not
    // reach it; updateStyle has to rewrite the text.
    EXPECT_TRUE(pop.frameRateLabel->text().contains(QLatin1String("#303030")));
    globalConfig.darkTheme = true;
    pop.updateStyle();
    for (QLabel* label : std::initializer_list<QLabel*>{pop.transparencyLabel, pop.hoverTransparencyLabel,
                                                        pop.frameWidthLabel, pop.frameHeightLabel, pop.delayLabel,
                                                        pop.frameRateLabel, pop.iterationsLabel}) {
        EXPECT_TRUE(label->text().contains(QLatin1String("#d0d0d0"))) << label->objectName().toStdString();
        // Looks for the old colour as well, since a label that had only part of its text changed
        // would pass the first check.
        EXPECT_FALSE(label->text().contains(QLatin1String("#303030")));
    }
    globalConfig.darkTheme = false;
    pop.updateStyle();
    EXPECT_TRUE(pop.delayLabel->text().contains(QLatin1String("#303030")));
}

TEST_F(HotspotPage, ThePolygonNoticeComesOnceTicked)
{
    globalConfig.showPolygonHotspotsNotice = true;
    QString shownText;
    // The box is modal and opens inside showPage, so the answer is queued beforehand. If no box
    // appears, shownText stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shownText = box->text();
        // The tick has to be set before accept closes the box, because it decides whether the
        // notice is switched off for good.
        if (auto* check = box->findChild<QCheckBox*>()) check->setChecked(true);
        box->accept();
    });
    showPage();
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Das Projekt enthält Polygon-Hotspots.")));
    EXPECT_FALSE(globalConfig.showPolygonHotspotsNotice);
}

} // namespace
