// The main window: every action and menu as the frame builds them, the final
// tool-bar arrangement, the view tool bar's two faces, the control state for
// the states of the active project window, switching windows with the tool
// box open, closing with a refusing project window, and the temporary folder.
#include "AppFixture.h"

#include "toolbox/ToolboxHost.h"
#include "widgets/ViewFlags.h"
#include "app/ZentrelQT.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/IOpenDialog.h"
#include "dialogs/IOpenProjectDialog.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QLayout>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

namespace {

// Expected look of one action, with strings in UTF-8. The two null cases differ in use: a null
// toolTip leaves the tool tip unchecked, while a null statusTip demands an empty one. icon says
// merely whether there is a picture, not which.
struct ActionRow {
    const char* name;
    const char* text;
    const char* toolTip;   // nullptr: not set
    const char* statusTip; // nullptr: not set
    const char* shortcut;
    bool icon;
    bool checkable;
};

// A menu's expected title and content. entries holds object names in the form entryName returns,
// so a submenu appears under the name of its QMenu and not under its visible title.
struct MenuRow {
    const char* name;
    const char* title;
    std::vector<const char*> entries; // "-" a separator
};

// Rows are found by object name, so their order has no effect. A new action needs a row here to be
// covered, and its name in kMenus too if it goes into a menu, because the menu test compares whole
// lists.
const ActionRow kActions[] = {
    {"actionNewProject", "Neues Projekt", "Neues Projekt", "Neues Panorama-Projekt erstellen", "Ctrl+N", true, false},
    {"actionOpenProject", "Projekt öffnen...", "Vorhandenes Panorama-Projekt öffnen", "Vorhandenes Panorama-Projekt öffnen", "Ctrl+O", true, false},
    {"actionSaveProject", "Projekt speichern", "Aktuelles Projekt speichern", "Aktuelles Zentrel-Projekt für spätere Bearbeitung speichern", "Ctrl+S", true, false},
    {"actionSaveProjectAs", "Projekt speichern unter...", nullptr, "Aktuelles Zentrel-Projekt unter neuem Namen speichern", "Ctrl+U", false, false},
    {"actionCloseProject", "Schließen", nullptr, "Aktuelles Projekt schließen", "", false, false},
    {"actionImportImages", "Bilder importieren...", "Einzelbilder für das Panorama laden", "1. Schritt: Einzelbilder in das Panoramaprojekt laden", "Ctrl+I", true, false},
    {"actionSaveAsImage", "Als Bild speichern unter...", "Panorama als Bild speichern", "Panorama als Bild speichern", "Ctrl+J", true, false},
    {"actionSaveAsFlash", "Als interaktives Panorama/Zoom Bild speichern unter...", "Bild zur interaktiven 2D- oder 3D-Darstellung mit dem 'Zentrel Viewer' speichern", "Bild zur interaktiven 2D- oder 3D-Darstellung mit dem 'Zentrel Viewer' speichern", "", false, false},
    {"actionSaveAsScreensaver", "Als Bildschirmschoner/.EXE speichern unter...", "Panorama als Bildschirmschoner oder selbstlaufendes Programm speichern", "Panorama als Bildschirmschoner oder selbstlaufendes Programm speichern", "", false, false},
    {"actionVistrumUpload", "Vistrum-Upload", nullptr, nullptr, "", true, false},
    {"actionImportPanoImage", "Panoramabild importieren...", "Bestehendes Panoramabild öffnen", "Bestehendes Panoramabild öffnen", "", false, false},
    {"action_exportPSDLayers", "Im PSD-Format mit Ebenen...", nullptr, nullptr, "", false, false},
    {"actionExportTIFFSeries", "Als Folge von TIFF-Dateien...", nullptr, nullptr, "", false, false},
    {"actionExportMultipageTIFF", "Als Multipage-TIFF...", nullptr, nullptr, "", false, false},
    {"actionPrintPanorama", "Panorama drucken...", "Panorama drucken", "Panoramabild auf einer oder mehreren Seiten drucken", "Ctrl+P", true, false},
    {"actionPreferences", "Einstellungen...", "Programmeinstellungen ändern", "Programmeinstellungen ändern", "", false, false},
    {"actionQuit", "Beenden", "Programm beenden", "Programm beenden", "", false, false},
    {"actionZoomIn", "Vergrößern", "Ansicht vergrößern", "Ansicht vergrößern", "+", true, false},
    {"actionZoomOut", "Verkleinern", "Ansicht verkleinern", "Ansicht verkleinern", "-", true, false},
    {"actionZoomOriginal", "Originalgröße", "Ansicht in Originalgröße", "Ansicht in Originalgröße", "F8", true, false},
    {"actionOverview", "Übersicht", nullptr, "Übersicht anzeigen", "F10", true, false},
    {"actionWAWhite", "weiß", nullptr, nullptr, "", false, true},
    {"actionWADarkGray", "dunkelgrau", nullptr, nullptr, "", false, true},
    {"actionWABlack", "schwarz", nullptr, nullptr, "", false, true},
    {"actionDesignLight", "hell", nullptr, nullptr, "", false, true},
    {"actionDesignDark", "dunkel", nullptr, nullptr, "", false, true},
    {"actionShowImgNumbers", "Bildnummern anzeigen", "Bildnummern anzeigen", "Bildnummern anzeigen", "", true, true},
    {"actionShowGrid", "Gitternetz anzeigen", nullptr, nullptr, "", false, true},
    {"actionShowHotspots", "Hotspots anzeigen", "Hotspots permanent anzeigen", "Hotspots permanent anzeigen", "", false, true},
    {"actionImgManage", "Einzelbilder-Verwaltung", "Einzelbilder verwalten", "Einzelbilder verwalten", "Ctrl+M", false, true},
    {"actionImgSelectAll", "Alle auswählen", "Alle Einzelbilder auswählen", "Alle Einzelbilder auswählen", "Ctrl+A", false, false},
    {"actionDeselectAll", "Auswahl aufheben", "Vorhandene Auswahl von Bildern aufheben", "Vorhandene Auswahl von Bildern aufheben", "Ctrl+B", false, false},
    {"actionReverseOrder", "Reihenfolge umkehren", "Reihenfolge der Bilder umkehren", "Reihenfolge der Bilder umkehren", "Ctrl+T", true, false},
    {"actionRotate90", "Nach rechts drehen", nullptr, "Nach rechts drehen", "Ctrl+W", true, false},
    {"actionRotate180", "180° drehen", nullptr, "180° drehen", "Ctrl+E", true, false},
    {"actionRotate270", "Nach links drehen", nullptr, "Nach links drehen", "Ctrl+R", true, false},
    {"actionRotateArb", "Aktuelles Bild frei drehen...", "Aktuell ausgewähltes Bild um beliebigen Winkel drehen", "Aktuell ausgewähltes Bild um beliebigen Winkel drehen", "", false, false},
    {"actionImageCrop", "Aktuelles Bild beschneiden...", "Aktuell ausgewähltes Bild beschneiden", "Aktuell ausgewähltes Bild beschneiden", "", false, false},
    {"actionInputImageMask", "Aktuelles Bild maskieren...", "Mit einer Maskierung können Bereiche von Bildern vom Panorama ausgeschlossen werden", "Mit einer Maskierung können Bereiche von Bildern vom Panorama ausgeschlossen werden", "", false, false},
    {"actionOpenContainingFolder", "Im Finder zeigen", "Enthaltenden Ordner öffnen", "Enthaltenden Ordner öffnen", "", false, false},
    {"actionImageProperties", "Eigenschaften aktuelles Bild", "Informationen über aktuelles Bild anzeigen", "Informationen über aktuelles Bild anzeigen", "", true, false},
    {"actionRestoreOriginals", "Originale wiederherstellen", "Originale aller Einzelbilder nochmal laden", "Originale aller Einzelbilder nochmal laden", "", false, false},
    {"actionReplaceImages", "Ausgewählte Bilder ersetzen...", "Ausgewählte Bilder durch andere Bilder ersetzen unter Beibehaltung aller Parameter", "Ausgewählte Bilder durch andere Bilder ersetzen unter Beibehaltung aller Parameter", "Ctrl+H", true, false},
    {"actionRemoveSelectedImages", "Ausgewählte Bilder entfernen", "Ausgewählte Bilder aus Projekt entfernen", "Ausgewählte Bilder aus Projekt entfernen", "Del", true, false},
    {"actionPresets", "Vorgaben", "Kamerabrennweite und Horizont vorgeben", "3. Schritt: Angaben über die Kamera, die Brennweite und den Horizont in den Bildern vorgeben", "F2", true, false},
    {"actionStitchPartial", "(Teil-)Panorama ausrichten", "Bilder eines einreihigen (Teil-)Panoramas ausrichten", "Bilder eines einreihigen (Teil-)Panoramas ausrichten", "F3", true, false},
    {"actionStitch360", "360°-Panorama ausrichten", "Bilder eines einreihigen 360°-Panoramas ausrichten", "Bilder eines einreihigen 360°-Panoramas ausrichten", "F4", true, false},
    {"actionRender", "Berechnen/Zuschneiden", "Panoramabild in hoher Qualität berechnen", "Panoramabild in hoher Qualität berechnen und zuschneiden", "F5", true, false},
    {"actionScalePano", "Skalieren", "Größe des Panoramas ändern", "Pixelgröße des Panoramabildes verändern", "F6", true, false},
    {"actionHotspots", "Hotspots", "Verknüpfungen ins Panorama einfügen", "Verknüpfungen zu Internetseiten mit Informationen oder zu weiteren Panoramen einfügen", "F7", true, false},
    {"actionPerspectiveProjection", "Projektion erstellen", "Planare/perspektivische oder \"Little Planet\"-Projektionen erstellen", "Planare/perspektivische oder \"Little Planet\"-Projektionen erstellen", "", false, false},
    {"actionResetPano", "Komplett zurücksetzen", "Panorama verwerfen und Einzelbilder wiederherstellen", "Panorama verwerfen und Einzelbilder wiederherstellen", "", false, false},
    {"actionGeotag", "Standort bearbeiten", "Ortsinformation und Orientierung des Panoramas bearbeiten", "Ortsinformation und Orientierung des Panoramas bearbeiten", "Ctrl+L", true, false},
    {"actionPanoProps", "Eigenschaften Panorama", "Informationen über das Panoramabild anzeigen", "Informationen über das Panoramabild anzeigen", "", true, false},
    {"actionEditFocal", "Vorgaben/Brennweite ändern...", "Falls die Bilder falsch entzerrt oder fehlerhaft ausgerichtet sind", "Falls die Bilder falsch entzerrt oder fehlerhaft ausgerichtet sind", "", false, false},
    {"actionEditMask", "Maskierung bearbeiten...", "Mit einer Maskierung können Bereiche von Bildern vom Panorama ausgeschlossen werden", "Mit einer Maskierung können Bereiche von Bildern vom Panorama ausgeschlossen werden", "", false, false},
    {"actionEditKeyPoints", "Kontrollpunkte bearbeiten...", "Bildverknüpfungen durch Ändern der Kontrollpunkte bearbeiten", "Bildverknüpfungen durch Ändern der Kontrollpunkte bearbeiten", "", false, false},
    {"actionEditImgAlignment", "Bildausrichtung ändern...", "Falls die Lage von Bildern zueinander nicht korrekt ist", "Falls die Lage von Bildern zueinander nicht korrekt ist", "", false, false},
    {"actionEditDetails", "Detailanpassungen ändern...", "Falls Details im Überlappungsbereich nicht übereinstimmen", "Falls Details im Überlappungsbereich nicht übereinstimmen", "", false, false},
    {"actionEditBlendings", "Überblendungen ändern...", "Überblendbereich zweier Bilder verändern", "Überblendbereich zweier Bilder verändern", "", false, false},
    {"actionEditExposure", "Belichtungskorrektur ändern...", "Belichtungskorrektur anpassen", "Belichtungskorrektur anpassen", "", false, false},
    {"actionEditMRHorizon", "Horizont begradigen...", "Lage der Bilder bearbeiten, falls der Horizont nicht waagerecht verläuft", "Lage der Bilder bearbeiten, falls der Horizont nicht waagerecht verläuft", "", false, false},
    {"actionInsertGraphics", "Grafik einfügen...", "Grafiken in das Panoramabild einfügen", "Grafiken in das Panoramabild einfügen", "", false, false},
    {"windowCascadeAction", "Überlappend", "Zeigt Fenster überlappend an", "Zeigt Fenster überlappend an", "", false, false},
    {"windowTileAction", "Nebeneinander", "Ordnet Fenster nebeneinander an", "Ordnet Fenster nebeneinander an", "", false, false},
    {"windowMinimizeAction", "Alle minimieren", "Alle Fenster minimieren", "Alle Fenster minimieren", "", false, false},
    {"actionOpenManual", "Handbuch öffnen", "PDF-Handbuch öffnen", "PDF-Handbuch öffnen", "F1", true, false},
    {"actionOpenViewerDocu", "Dokumentation Zentrel Viewer öffnen", "Technische Dokumentation zum Zentrel Viewer öffnen", "Technische Dokumentation zum Zentrel Viewer öffnen", "", false, false},
    {"actionCheckForUpdates", "Auf Updates prüfen...", nullptr, nullptr, "", false, false},
    {"actionAbout", "Über...", "Über", nullptr, "", false, false},
    {"actionImgPanoInfo", "Eigenschaften aktuelles Bild", "Eigenschaften aktuelles Bild / Panorama", nullptr, "", true, false},
    {"actionImgManage2", "", "Einzelbilder verwalten", "Einzelbilder verwalten", "", true, false},
    {"actionImportImages2", "Hinzufügen", "Einzelbilder zum Panorama hinzufügen", "Einzelbilder zum Panorama hinzufügen", "", true, false},
    {"actionMoveLeft", "Nach links/oben verschieben", "Ausgewählte Bilder in der Anordnung nach oben/links verschieben", "Ausgewählte Bilder in der Anordnung nach oben/links verschieben", "", true, false},
    {"actionMoveRight", "Nach rechts/unten verschieben", "Ausgewählte Bilder in der Anordnung nach unten/rechts verschieben", "Ausgewählte Bilder in der Anordnung nach unten/rechts verschieben", "", true, false},
};

// Order and number of entries both count, since each list is compared whole with the menu's
// actions. Entries hidden at run time are listed as well: hiding an action does not take it out of
// its menu. menuOptimize is expected to hold a lone separator.
const MenuRow kMenus[] = {
    {"menuFile", "Datei", {"actionNewProject", "actionOpenProject", "actionSaveProject", "actionSaveProjectAs", "actionCloseProject", "-", "actionImportImages", "-", "actionSaveAsImage", "actionSaveAsFlash", "actionSaveAsScreensaver", "-", "actionVistrumUpload", "-", "menuImportExport", "-", "actionPrintPanorama", "-", "actionPreferences", "-", "actionQuit"}},
    {"menuImportExport", "Import/Export", {"menuExportSingleImages", "actionImportPanoImage"}},
    {"menuExportSingleImages", "Einzelbilder exportieren", {"action_exportPSDLayers", "actionExportTIFFSeries", "actionExportMultipageTIFF"}},
    {"menuView", "Ansicht", {"actionZoomIn", "actionZoomOut", "actionZoomOriginal", "-", "actionOverview", "-", "menuArbeitsfl_che", "menuDesign", "-", "actionShowImgNumbers", "actionShowGrid", "actionShowHotspots", "-", "actionImgManage"}},
    {"menuArbeitsfl_che", "Arbeitsfläche", {"actionWAWhite", "actionWADarkGray", "actionWABlack"}},
    {"menuDesign", "Design", {"actionDesignLight", "actionDesignDark"}},
    {"menuInputImages", "Einzelbilder", {"actionImgSelectAll", "actionDeselectAll", "-", "actionReverseOrder", "actionRotate90", "actionRotate180", "actionRotate270", "-", "actionRotateArb", "actionImageCrop", "actionInputImageMask", "-", "actionOpenContainingFolder", "actionImageProperties", "-", "actionRestoreOriginals", "-", "actionReplaceImages", "actionRemoveSelectedImages"}},
    {"menuPanorama", "Panorama", {"actionPresets", "actionStitchPartial", "actionStitch360", "menuBearbeiten", "actionRender", "actionScalePano", "menuOptimize", "actionHotspots", "-", "actionPerspectiveProjection", "-", "actionResetPano", "-", "actionGeotag", "actionPanoProps"}},
    {"menuBearbeiten", "Bearbeiten", {"actionEditFocal", "actionEditMask", "actionEditKeyPoints", "actionEditImgAlignment", "actionEditDetails", "actionEditBlendings", "actionEditExposure", "actionEditMRHorizon", "-", "actionInsertGraphics"}},
    {"menuOptimize", "Optimieren", {"-"}},
    {"menuWindow", "Fenster", {"windowCascadeAction", "windowTileAction", "windowMinimizeAction"}},
    {"menuHelp", "Hilfe", {"actionOpenManual", "actionOpenViewerDocu", "-", "actionCheckForUpdates", "actionAbout"}},
};

// Searches the children of the window at any depth and gives nullptr for an unknown name. The
// table test checks for that; many other callers dereference at once, so a misspelt name ends in a
// crash and not in a failed check.
QAction* action(ZentrelQT& main, const char* name) { return main.findChild<QAction*>(QLatin1String(name)); }

// Turns an action into the text used in kMenus. The menu is asked for before the action's own
// name, because a submenu is represented by its QMenu's menuAction and the lists name the QMenu:
// the Import/Export entry gives "menuImportExport". A separator gives "-" whatever its name.
std::string entryName(QAction* a)
{
    if (a->isSeparator()) return "-";
    if (a->menu()) return a->menu()->objectName().toStdString();
    return a->objectName().toStdString();
}

// Tool box double without a window: it counts the presses of Ready/OK and the closes, and keeps a
// visible flag that tests may also set directly. The main window gets a plain pointer to it
// through setToolbox, so a test hands over nullptr before the object goes out of scope.
class RecordingToolbox : public ToolboxHost {
public:
    void formUpdate() override {}
    bool isVisible() override { return visible; }
    void setOverlap(int, bool, int) override {}
    // Counts and nothing more. visible stays true after a press, so a repeated press on a later
    // UpdateControls would show in the count.
    void clickReadyOrOk() override { ++clicks; }
    void close() override { ++closes; }
    void clearPage() override {}
    void showStep(int, int) override { visible = true; }
    void hide() override { visible = false; }
    bool visible = false;
    int clicks = 0;
    int closes = 0;
};

// Refuses or accepts the close of a project window, and counts the asking.
class CloseGate : public QObject {
public:
    // May be switched between two attempts to close, which lets one gate refuse first and agree
    // later.
    bool refuse = false;
    // Must point to a list before the first close event arrives, since eventFilter uses it
    // unchecked. Gates that share a list record the order in which their windows are asked.
    std::vector<QObject*>* asked = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Close events are noted before the decision, so a refused window appears in the list too.
        // Other events pass on untouched.
        if (event->type() == QEvent::Close) {
            asked->push_back(watched);
            if (refuse) {
                // Both steps are needed: ignore() makes close() return false, as a close event
                // starts out accepted, and returning true keeps the event from the window's own
                // handler, which could accept it again.
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

} // namespace

// Checks a freshly built window, with no project open and no menu slot called, so what counts is
// the state set up at construction.
TEST(MainWindow, EveryActionHasItsTextsShortcutIconAndCheckability)
{
    apptest::Folders folders;
    ZentrelQT main;
    for (const ActionRow& row : kActions) {
        QAction* a = action(main, row.name);
        // Ends the test at the first missing action, because the lines below dereference it; the
        // other checks go on after a failure and name the row in their message.
        ASSERT_NE(a, nullptr) << row.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(row.text)) << row.name;
        // QAction::toolTip() falls back to a string derived from the action's text when none was
        // set, so an unset tool tip cannot be recognised by an empty string. Status tips have no
        // such fallback and are compared in both cases.
        if (row.toolTip) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(row.toolTip)) << row.name;
        }
        EXPECT_EQ(a->statusTip(), row.statusTip ? QString::fromUtf8(row.statusTip) : QString()) << row.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(row.shortcut))) << row.name;
        EXPECT_EQ(!a->icon().isNull(), row.icon) << row.name;
        EXPECT_EQ(a->isCheckable(), row.checkable) << row.name;
    }
    EXPECT_TRUE(action(main, "actionShowGrid")->isChecked());
    EXPECT_EQ(action(main, "actionImgSelectAll")->shortcutContext(), Qt::WindowShortcut);
    EXPECT_EQ(action(main, "actionQuit")->menuRole(), QAction::QuitRole);
    // On macOS Qt moves actions to the application menu by role, by default guessing from their
    // text. QuitRole asks for that move, NoRole keeps actionPresets in the Panorama menu.
    EXPECT_EQ(action(main, "actionPresets")->menuRole(), QAction::NoRole);
    EXPECT_EQ(action(main, "actionImportImages")->iconText(), QStringLiteral("Importieren..."));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Zentrel 3.6.7"));
    EXPECT_EQ(main.centralWidget(), main.mdiArea);
    EXPECT_EQ(main.mdiArea->background().color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(kvl::globalConfig.tempSubDir, L"pano_temp/");
}

// The two halves complement each other: the lists prove what a menu contains and in what order,
// the visibility checks at the end prove which of those entries stay out of sight.
TEST(MainWindow, MenusHoldTheirEntriesInOrderAndHideTheNeverShownOnes)
{
    apptest::Folders folders;
    ZentrelQT main;
    for (const MenuRow& row : kMenus) {
        auto* menu = main.findChild<QMenu*>(QLatin1String(row.name));
        ASSERT_NE(menu, nullptr) << row.name;
        EXPECT_EQ(menu->title(), QString::fromUtf8(row.title)) << row.name;
        std::vector<std::string> actual;
        for (QAction* a : menu->actions()) actual.push_back(entryName(a));
        // Turned into std::string so that characters are compared; with const char* the vectors
        // would compare addresses.
        std::vector<std::string> expected(row.entries.begin(), row.entries.end());
        EXPECT_EQ(actual, expected) << row.name;
    }
    std::vector<std::string> bar;
    for (QAction* a : main.menuBar()->actions()) bar.push_back(entryName(a));
    EXPECT_EQ(bar, (std::vector<std::string>{"menuFile", "menuView", "menuInputImages", "menuPanorama", "menuWindow",
                                             "menuHelp"}));
    // A submenu is hidden through its menuAction; the QMenu's own visibility says whether it is
    // popped up at the moment.
    EXPECT_FALSE(main.findChild<QMenu*>(QStringLiteral("menuDesign"))->menuAction()->isVisible());
    EXPECT_FALSE(action(main, "actionSaveAsScreensaver")->isVisible());
    EXPECT_FALSE(action(main, "actionVistrumUpload")->isVisible());
}

// Compares the main bar with a list by position, then looks at how its buttons open their menus,
// where the bars are docked and what the view controls offer. The actions are compared as
// pointers, so an equal-looking copy would fail.
TEST(MainWindow, ToolBarsEndInTheirFinalArrangement)
{
    apptest::Folders folders;
    ZentrelQT main;
    auto* bar = main.findChild<QToolBar*>(QStringLiteral("mainToolBar"));
    auto* edit = main.findChild<QMenu*>(QStringLiteral("menuBearbeiten"))->menuAction();
    auto* optimise = main.findChild<QMenu*>(QStringLiteral("menuOptimize"))->menuAction();
    const QList<QAction*> actions = bar->actions();
    // The expected list below has 15 places; stopping here on another count keeps the indexing in
    // the loop within range.
    ASSERT_EQ(actions.size(), 15);
    // A nullptr marks a place where no particular action is demanded, here indexes 2, 7 and 13;
    // there a separator or an action with a widget on the bar passes.
    const std::vector<QAction*> expected = {
        action(main, "actionImportImages"), main.imagesTBAction, nullptr, action(main, "actionPresets"),
        main.stitchTBAction, edit, action(main, "actionRender"), nullptr, action(main, "actionScalePano"), optimise,
        action(main, "actionHotspots"), main.saveTBAction, action(main, "actionPrintPanorama"), nullptr,
        action(main, "actionImgManage2")};
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i]) {
            EXPECT_EQ(actions[int(i)], expected[i]) << i;
        } else {
            EXPECT_TRUE(actions[int(i)]->isSeparator() || bar->widgetForAction(actions[int(i)])) << i;
        }
    }
    // With InstantPopup a plain click opens the menu. In Qt's default mode the button would have
    // to be held down for that, and a short click would trigger the action itself.
    for (QAction* popup : {main.imagesTBAction, main.stitchTBAction, main.saveTBAction, edit, optimise}) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(popup));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    }
    EXPECT_EQ(main.imagesTBAction->text(), QStringLiteral("Einzelbilder"));
    // The same QAction objects in the same order, so enabling, hiding or renaming an entry shows
    // in the menu bar and in the button's menu alike.
    EXPECT_EQ(main.imagesTBAction->menu()->actions(),
              main.findChild<QMenu*>(QStringLiteral("menuInputImages"))->actions());
    EXPECT_EQ(main.toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(main.toolBarArea(main.findChild<QToolBar*>(QStringLiteral("taskToolBar"))), Qt::BottomToolBarArea);
    auto* group = main.findChild<QToolBar*>(QStringLiteral("groupToolBar"));
    auto* view = main.findChild<QToolBar*>(QStringLiteral("viewToolBar"));
    // viewToolBar sits inside groupToolBar and not directly in a dock area of the window, so its
    // place is checked through its ancestor and not through toolBarArea.
    EXPECT_TRUE(group->isAncestorOf(view));
    EXPECT_EQ(view->actions()[1], main.viewBoxAction);

    // With 21 entries the indexes run from 0 to 20, so the two texts checked are the first and the
    // last.
    ASSERT_EQ(main.viewBox->count(), 21);
    EXPECT_EQ(main.viewBox->itemText(0), QStringLiteral("Originalgröße"));
    EXPECT_EQ(main.viewBox->itemText(20), QStringLiteral("7:1"));
    // The slider clamps to this range. The values 300, 200 and 120 used by the thumbnail test lie
    // inside it and arrive unchanged.
    EXPECT_EQ(main.viewSlider->minimum(), 32);
    EXPECT_EQ(main.viewSlider->maximum(), 512);
    EXPECT_EQ(main.taskBox->count(), 2);
    EXPECT_EQ(main.taskBox->currentIndex(), 0);
    // Guards the sheet by its length alone: an edit that adds or removes characters has to change
    // this number too.
    EXPECT_EQ(main.taskBox->styleSheet().size(), 434);
}

// Two faces of one tool bar: true shows the slider for the thumbnail size, false the zoom box.
// ViewFlags is static state that may carry values from elsewhere, so the test sets what it relies
// on itself.
TEST(MainWindow, ThumbnailFaceShowsTheSliderWithoutCountingAsAUserChange)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    kvl::ViewFlags::thumbSize = 300;
    kvl::ViewFlags::showImgNumber = true;
    main.updateViewToolbar(true);
    // One label serves both faces; the pointer taken here is asked again after the switch back,
    // when its text must have changed.
    auto* label = main.findChild<QToolBar*>(QStringLiteral("viewToolBar"))->findChildren<QLabel*>().first();
    EXPECT_EQ(label->text(), QStringLiteral("Größe Miniaturbilder: "));
    EXPECT_TRUE(main.viewSliderAction->isVisible());
    EXPECT_FALSE(main.viewBoxAction->isVisible());
    EXPECT_FALSE(action(main, "actionZoomIn")->isVisible());
    EXPECT_EQ(main.viewSlider->value(), 300);
    EXPECT_TRUE(action(main, "actionShowImgNumbers")->isChecked());
    // The slider still stands at 300 here. The flag leads and the slider follows: after the update
    // the flag must read 200, not the slider's older value.
    kvl::ViewFlags::thumbSize = 200; // the program's own set above must not have written back
    main.updateViewToolbar(true);
    EXPECT_EQ(kvl::ViewFlags::thumbSize, 200);
    main.viewSlider->setValue(120); // a move with no project window to show it in
    // 200 and not 120: the slider has moved, but without a project window the move has no effect
    // on the stored size.
    EXPECT_EQ(kvl::ViewFlags::thumbSize, 200);
    main.updateViewToolbar(false);
    EXPECT_EQ(label->text(), QStringLiteral("Ansicht: "));
    EXPECT_TRUE(main.viewBoxAction->isVisible());
    // Static state outlives the test, so the flag is put back for the tests that follow.
    kvl::ViewFlags::showImgNumber = false;
}

// After a render every command of the main bar shows captions; on a bar
// too narrow for all of them the rarer ones give theirs up, and none (least
// of all "Speichern") is left behind the overflow button.
TEST(MainWindow, AfterARenderNoMainCommandHidesBehindTheOverflow)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.resize(1344, 800);
    main.show();
    QApplication::processEvents();
    auto* bar = main.findChild<QToolBar*>(QStringLiteral("mainToolBar"));
    // The commands that may shrink to a bare icon. The list is used at the end, where they must
    // have their captions back.
    const QList<QAction*> yielding = {action(main, "actionPrintPanorama"), action(main, "actionHotspots"),
                                      main.findChild<QMenu*>(QStringLiteral("menuOptimize"))->menuAction(),
                                      action(main, "actionScalePano")};
    // A window a little narrower than all captions need, whatever the
    // fonts: without giving some up the last commands would overflow.
    main.resize(2600, 800);
    QApplication::processEvents();
    main.setMainToolTexts(true, false, 10);
    // Read at a window width of 2600, so that the width wanted includes the captions; a hint taken
    // in a narrow window could already leave some out.
    const int full = bar->layout()->sizeHint().width();
    // Window width at which the bar gets 40 pixels less than the captions need. If 200 of the 2600
    // pixels are not the bar's and the hint is 1500, the window becomes 200 + 1500 - 40 = 1660 and
    // the bar 1460 wide.
    const int tight = main.width() - bar->width() + full - 40;
    for (int width : {1344, tight}) {
        main.resize(width, 800);
        // Events are processed twice: first so the new width reaches the bar before
        // setMainToolTexts works with it, then so the changed buttons are laid out before their
        // visibility is read.
        QApplication::processEvents();
        main.setMainToolTexts(true, false, 10);
        QApplication::processEvents();
        for (QAction* a : bar->actions()) {
            // Separators are not commands, and an action hidden on purpose has no button to be
            // seen on the bar.
            if (a->isSeparator() || !a->isVisible()) continue;
            QWidget* w = bar->widgetForAction(a);
            ASSERT_NE(w, nullptr);
            // QToolBar hides the widgets that do not fit and offers them behind the extension
            // button, so an invisible widget of a visible action means overflow.
            EXPECT_TRUE(w->isVisible()) << width << " " << a->objectName().toStdString();
        }
        // The render command keeps its caption; only the rarer ones give
        // theirs up.
        auto* render = qobject_cast<QToolButton*>(bar->widgetForAction(action(main, "actionRender")));
        EXPECT_EQ(render->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << width;
        auto* save = qobject_cast<QToolButton*>(bar->widgetForAction(main.saveTBAction));
        ASSERT_NE(save, nullptr);
        // The loop passes over hidden actions and would not notice if the save action itself were
        // hidden, so its button is checked separately.
        EXPECT_TRUE(save->isVisible()) << width;
    }
    // With room again the captions come back.
    main.resize(1900, 800);
    // setMainToolTexts is not called again here: the resize alone has to give the captions back.
    QApplication::processEvents();
    for (QAction* a : yielding)
        EXPECT_EQ(qobject_cast<QToolButton*>(bar->widgetForAction(a))->toolButtonStyle(), Qt::ToolButtonTextBesideIcon)
            << a->objectName().toStdString();
}

// Goes through three places that decide on commands when no project is active: UpdateControls for
// the bars, and the aboutToShow slots of the File and View menus. About and Quit have to remain
// usable.
TEST(MainWindow, WithoutAProjectWindowTheWorkflowIsOff)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    main.UpdateControls();
    EXPECT_FALSE(main.findChild<QToolBar*>(QStringLiteral("taskToolBar"))->isVisible());
    EXPECT_EQ(main.taskBox->currentIndex(), 0);
    // The same text as the tool tip of actionStitchPartial, so the first task's hint is there even
    // while the box is disabled.
    EXPECT_EQ(main.taskBox->toolTip(), QStringLiteral("Bilder eines einreihigen (Teil-)Panoramas ausrichten"));
    EXPECT_FALSE(main.taskBox->isEnabled());
    EXPECT_FALSE(main.viewBox->isEnabled());
    for (const char* name : {"actionImportImages", "actionPresets", "actionRender", "actionScalePano", "actionHotspots",
                             "actionPrintPanorama"}) {
        EXPECT_FALSE(action(main, name)->isEnabled()) << name;
        auto* button = qobject_cast<QToolButton*>(
            main.findChild<QToolBar*>(QStringLiteral("mainToolBar"))->widgetForAction(action(main, name)));
        // A disabled command keeps its button on the bar, which is what the style check below
        // relies on; in this state it is shown without its caption.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
    }
    // Menus opened without a project window disable their entries.
    main.on_menuFile_aboutToShow();
    EXPECT_FALSE(action(main, "actionSaveProject")->isEnabled());
    EXPECT_TRUE(action(main, "actionAbout")->isEnabled());
    EXPECT_TRUE(action(main, "actionQuit")->isEnabled());
    // Importing a panorama picture needs an empty project window.
    EXPECT_FALSE(action(main, "actionImportPanoImage")->isEnabled());
    // Called directly, as Qt would on opening the menu, so the entries are updated without a
    // pop-up on the screen.
    main.on_menuView_aboutToShow();
    EXPECT_FALSE(action(main, "actionZoomIn")->isEnabled());
}

TEST(MainWindow, ControlStateFollowsTheActiveProject)
{
    // The first part of a row, up to busy, is the state given to the fake project; the part from
    // taskBar on is what the window must show for it. The name goes into SCOPED_TRACE to tell
    // which row failed.
    struct Case {
        const char* name;
        int stage, kind, images, selected, mode;
        bool busy;
        bool taskBar, presets, stitchMenu, stitch360Shown, render, scale, imagesButton, rotateShown;
        const char* stitchText;
        int viewPages; // -1 untouched
    };
    // Some expectations are not in the table but worked out from the row further down. Row "two
    // images", with stage 1 and 2 images: saving and restoring are enabled, drops accepted,
    // printing off. Row "aligned", with stage 9 and 4 images: saving stays on, restoring and drops
    // are off, printing still waits for stage 12.
    const Case cases[] = {
        {"empty single-row", 1, 0, 0, 0, 1, false, true, false, true, true, false, false, false, true,
         "(Teil-)Panorama ausrichten", 0},
        {"two images", 1, 0, 2, 0, 1, false, false, true, true, true, false, false, true, true,
         "(Teil-)Panorama ausrichten", 0},
        {"document kind", 1, 1, 3, 1, 1, false, false, false, false, false, false, false, true, true,
         "Dokument zusammenfügen", 0},
        {"aligned", 9, 0, 4, 0, 0, false, false, false, true, true, true, false, false, true,
         "(Teil-)Panorama ausrichten", 1},
        {"rendered", 12, 0, 4, 0, 0, false, false, false, true, true, true, true, false, true,
         "(Teil-)Panorama ausrichten", 1},
        {"rendered in hotspot mode", 12, 0, 4, 0, 6, false, false, false, true, true, true, true, false, true,
         "(Teil-)Panorama ausrichten", -1},
        {"busy", 1, 0, 3, 0, 1, true, false, false, true, true, false, false, false, false,
         "(Teil-)Panorama ausrichten", 0},
    };
    for (const Case& c : cases) {
        // Folders and window are built anew for each row, so a state left by one project cannot
        // hide a missing update in the next.
        apptest::Folders folders;
        ZentrelQT main;
        main.show();
        apptest::FakeProjectWindow project(main.mdiArea);
        project.state.stage = c.stage;
        project.state.kind = c.kind;
        project.state.images = c.images;
        project.state.selected = c.selected;
        project.state.mode = c.mode;
        project.controlsDisabled = c.busy;
        // State and busy flag are filled in before the window is registered and made active, so
        // updates set off by those steps already see the row's values.
        main.addProjectWindow(&project);
        project.sub->show();
        main.mdiArea->setActiveSubWindow(project.sub);
        main.UpdateControls();
        // The slots come after UpdateControls because the arrange entries depend on the order: in
        // the busy row they must be hidden at this point, and a further UpdateControls at the end
        // of the round shows them again.
        main.on_menuPanorama_aboutToShow();
        main.on_menuInputImages_aboutToShow();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(main.findChild<QToolBar*>(QStringLiteral("taskToolBar"))->isVisible(), c.taskBar);
        EXPECT_EQ(action(main, "actionPresets")->isEnabled(), c.presets);
        // For the document kind the button has no menu and stands for a single command; the other
        // rows expect a menu on it.
        EXPECT_EQ(main.stitchTBAction->menu() != nullptr, c.stitchMenu);
        EXPECT_EQ(action(main, "actionStitch360")->isVisible(), c.stitch360Shown);
        EXPECT_EQ(action(main, "actionRender")->isEnabled(), c.render);
        EXPECT_EQ(action(main, "actionScalePano")->isEnabled(), c.scale);
        EXPECT_EQ(main.imagesTBAction->isEnabled(), c.imagesButton);
        EXPECT_EQ(action(main, "actionRotate90")->isVisible(), c.rotateShown);
        EXPECT_EQ(action(main, "actionImageCrop")->isVisible(), c.rotateShown);
        EXPECT_EQ(action(main, "actionStitchPartial")->text(), QString::fromUtf8(c.stitchText));
        // Printing needs a rendered panorama; a PDF file stands in for a
        // printer where none is installed.
        EXPECT_EQ(action(main, "actionPrintPanorama")->isEnabled(), c.stage >= 12);
        // Saving needs photos: an enabled Ctrl+S on an empty project did nothing.
        EXPECT_EQ(action(main, "actionSaveProject")->isEnabled(), !c.busy && c.images > 0);
        // Restoring is tied to stage 1: it is on in the rows "two images" and "document kind", off
        // from "aligned" on, and off in the busy row in spite of its stage 1 and 3 images.
        EXPECT_EQ(action(main, "actionRestoreOriginals")->isEnabled(), !c.busy && c.stage == 1 && c.images > 0);
        EXPECT_EQ(main.taskBox->currentIndex(), c.busy ? c.kind : c.kind);
        EXPECT_EQ(project.viewPages, c.viewPages);
        // Files can be dropped while the stage is below 2 and no work is running, with or without
        // images, so the empty project accepts them too.
        EXPECT_EQ(project.viewCanvas()->acceptDrops(), !c.busy && c.stage < 2);
        // Work in progress must not take the view controls away: image numbers and zoom stay
        // within reach although the workflow is off.
        if (c.busy) {
            EXPECT_TRUE(action(main, "actionShowImgNumbers")->isVisible());
            EXPECT_TRUE(main.viewBox->isEnabled());
        }
        main.UpdateControls(); // shows the arrange entries again, disabled while busy
        EXPECT_TRUE(action(main, "actionRotate90")->isVisible());
        // project was declared after main and is destroyed before it, so the window has to forget
        // the pointer first.
        main.removeProjectWindow(&project);
    }
}

// Covers the effects of a change of window one after the other: the tool box's Ready/OK is
// pressed, the Window menu carries the tick on the new window, and a minimised window chosen there
// comes back.
TEST(MainWindow, SwitchingWindowsWithTheToolboxOpenEndsItsMode)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    RecordingToolbox toolbox;
    main.setToolbox(&toolbox);
    apptest::FakeProjectWindow first(main.mdiArea, QStringLiteral("Eins"));
    apptest::FakeProjectWindow second(main.mdiArea, QStringLiteral("Zwei"));
    main.addProjectWindow(&first);
    main.addProjectWindow(&second);
    first.sub->show();
    second.sub->show();
    main.mdiArea->setActiveSubWindow(first.sub);
    main.UpdateControls();
    // A starting value instead of zero, so presses caused by the set-up above do not count.
    const int before = toolbox.clicks;
    toolbox.visible = true;
    main.mdiArea->setActiveSubWindow(second.sub);
    main.UpdateControls();
    // The check asks for an increase and not for an exact number, so it holds whether the press
    // comes with the activation or with the explicit call.
    EXPECT_GT(toolbox.clicks, before);
    const int after = toolbox.clicks;
    main.UpdateControls(); // no change of window: nothing pressed
    EXPECT_EQ(toolbox.clicks, after);

    // The Window menu lists both, numbered, the active one ticked.
    main.on_menuWindow_aboutToShow();
    QStringList entries;
    // Window entries are checkable while the cascade, tile and minimise commands are not, which is
    // what separates them here. A ticked entry gets a star: the second window is active, so its
    // text becomes "&2 Zwei*".
    for (QAction* a : main.findChild<QMenu*>(QStringLiteral("menuWindow"))->actions())
        if (a->isCheckable()) entries << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("&1 Eins"), QStringLiteral("&2 Zwei*")}));

    // After "Alle minimieren", choosing a window in the menu shows it again:
    // it is not only the target of the commands but back in sight.
    toolbox.visible = false;
    main.on_windowMinimizeAction_triggered();
    // If the window were not minimised now, the check after the trigger would prove nothing.
    ASSERT_TRUE(first.sub->isMinimized());
    // The slot brings the window entries up to date, so the entry is looked up after this call and
    // not taken from the earlier list.
    main.on_menuWindow_aboutToShow();
    QAction* eins = nullptr;
    for (QAction* a : main.findChild<QMenu*>(QStringLiteral("menuWindow"))->actions())
        if (a->text() == QStringLiteral("&1 Eins")) eins = a;
    ASSERT_NE(eins, nullptr);
    eins->trigger();
    EXPECT_FALSE(first.sub->isMinimized());
    // A minimised sub-window shrinks to its title bar; the height shows that the content has room
    // again, not just that the state flag has changed.
    EXPECT_GT(first.sub->height(), 100);
    EXPECT_EQ(main.mdiArea->activeSubWindow(), first.sub);
    EXPECT_TRUE(second.sub->isMinimized()); // the other stays as the user left it
    // toolbox and both projects are destroyed before main, so their pointers are taken out of the
    // window first.
    main.setToolbox(nullptr);
    main.removeProjectWindow(&first);
    main.removeProjectWindow(&second);
}

// Closes the same window twice, first against a refusal and then freely, so the effects withheld
// the first time are seen to happen the second: the settings file, the closed tool box and the
// flag closingAll.
TEST(MainWindow, ARefusedCloseKeepsTheWindowOpenAndWritesNothing)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    apptest::FakeProjectWindow first(main.mdiArea, QStringLiteral("Eins"));
    apptest::FakeProjectWindow second(main.mdiArea, QStringLiteral("Zwei"));
    main.addProjectWindow(&first);
    main.addProjectWindow(&second);
    first.sub->show();
    second.sub->show();
    std::vector<QObject*> asked;
    // Both gates are destroyed before the windows they watch. Qt takes a destroyed filter object
    // off the watched one, so they need no removal.
    CloseGate keepFirst, keepSecond;
    // One list for both gates, or the order in which the windows are asked could not be seen.
    keepFirst.asked = keepSecond.asked = &asked;
    keepSecond.refuse = true;
    first.sub->installEventFilter(&keepFirst);
    second.sub->installEventFilter(&keepSecond);
    RecordingToolbox toolbox;
    main.setToolbox(&toolbox);

    // The last window's Cancel ends the quit: the first is not asked at all,
    // so no answer to it can close or save it after the quit was called off.
    EXPECT_FALSE(main.close());
    // Exactly one entry proves two things: the second window is asked first, and its refusal stops
    // the asking.
    EXPECT_EQ(asked, (std::vector<QObject*>{second.sub}));
    EXPECT_TRUE(first.sub->isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.closingAll);
    // Settings are written when the quit goes through; a file here would mean that they were saved
    // before the windows had agreed.
    EXPECT_FALSE(QFile::exists(folders.settingsPath()));
    EXPECT_EQ(toolbox.closes, 0);

    keepSecond.refuse = false;
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(main.closingAll);
    EXPECT_TRUE(QFile::exists(folders.settingsPath()));
    // One close in total, counted over both attempts.
    EXPECT_EQ(toolbox.closes, 1);
    main.setToolbox(nullptr);
    main.removeProjectWindow(&first);
    main.removeProjectWindow(&second);
}

TEST(MainWindow, AnUncreatableTempFolderFallsBackToTheSystemFolder)
{
    apptest::Folders folders;
    // A plain file cannot have entries below it, so creating the folder fails whatever rights the
    // user has. That makes the failure repeatable without touching permissions.
    QFile blocker(folders.dir.path() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings s(folders.settingsPath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("Temp/UseWinTemp"), false);
    s.setValue(QStringLiteral("Temp/TempDir"), blocker.fileName() + QStringLiteral("/below/"));
    // Written out before the window is built, so that its own reading of the settings file finds
    // the unusable folder.
    s.sync();
    ZentrelQT main;
    EXPECT_EQ(kvl::globalConfig.tempSubDir, L"pano_temp/");
    int fell = 0;
    // Falling back counts as success: the result is true, and the out parameter tells the caller
    // that the wanted folder was not used.
    EXPECT_TRUE(ZentrelQT::UpdateTempDir(&fell));
    EXPECT_EQ(fell, 1);
    EXPECT_EQ(kvl::globalConfig.tempPath, ZentrelQT::systemTempFolder() + L"pano_temp/");
    EXPECT_TRUE(QDir(kvl::toQString(kvl::globalConfig.tempPath)).exists());
    const QString system = kvl::toQString(ZentrelQT::systemTempFolder());
    EXPECT_TRUE(system.startsWith(QDir::tempPath()));
    // Hexadecimal, since QFile's permission flags take four bits per class: group is 0x0070 and
    // others 0x0007. A folder open to its owner alone has 0x7700, which masks to 0; read and
    // execute for the rest, 0x7755, would leave 0x0055.
    EXPECT_EQ(QFile::permissions(system) & 0x0077, 0); // nothing for group and others
}

// Several ZentrelQT objects in one process play several running programs. The file names cover
// what is cleared and what is kept: .bmp and .jpg go, while keep.png, swap0123 and the sub-folder
// stay.
TEST(MainWindow, OnlyTheFirstInstanceClearsLeftOverImages)
{
    apptest::Folders folders;
    // The folder has to end in a slash, because the file name is appended as it is. Opening for
    // writing creates the empty file, which is closed when f goes out of scope.
    auto leave = [](const QString& folder) {
        for (const char* name : {"a.bmp", "b.jpg", "swap0123", "keep.png"}) {
            QFile f(folder + QLatin1String(name));
            f.open(QIODevice::WriteOnly);
        }
        QDir().mkpath(folder + QStringLiteral("sub"));
    };
    auto present = [](const QString& folder) {
        // Sorted by name, so the joined text can be compared with a fixed string whatever order
        // the file system gives.
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        return names.join(QLatin1Char(','));
    };
    // Left-over files of an earlier run, before the program starts.
    const QString folder = kvl::toQString(ZentrelQT::systemTempFolder()) + QStringLiteral("pano_temp/");
    QDir().mkpath(folder);
    leave(folder);
    ZentrelQT first;
    // The left-over files were put there before the window chose its folder; if it used another
    // one, the rest would check the wrong place.
    ASSERT_EQ(kvl::toQString(kvl::globalConfig.tempPath), folder);
    // Another running program may hold the marker, and then this instance clears nothing. The
    // check is left out in that case, yet the part with the second instance is carried out before
    // the test reports itself as skipped.
    if (first.firstInstance) {
        EXPECT_EQ(present(folder), QStringLiteral("keep.png,sub,swap0123"));
    }
    // Puts back the two files cleared above, so there is something the second instance could
    // delete.
    leave(folder);
    {
        // Started while the first runs: deletes nothing.
        ZentrelQT second;
        EXPECT_FALSE(second.firstInstance);
        EXPECT_EQ(present(folder), QStringLiteral("a.bmp,b.jpg,keep.png,sub,swap0123"));
    }
    if (!first.firstInstance) GTEST_SKIP() << "another program of this user held the first-instance marker";
}

// Runs the instances in an overlapping order, brought about by the nested blocks and the early
// reset. Two files tell the outcome: one must survive while an instance works, the other must go
// once none is left.
TEST(MainWindow, TheMarkerLivesWhileAnyInstanceRuns)
{
    // The first instance quits while a second one works on: a third one
    // started then (a batch run, say) must not delete the second's images.
    // Once every instance has quit, the next start clears what they left.
    apptest::Folders folders;
    const QString folder = kvl::toQString(ZentrelQT::systemTempFolder()) + QStringLiteral("pano_temp/");
    QDir().mkpath(folder);
    auto touch = [&folder](const char* name) {
        QFile file(folder + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return folder + QLatin1String(name);
    };
    {
        // On the heap so that it can end while second is still alive; as local objects they would
        // be destroyed in reverse order, the second first.
        auto first = std::make_unique<ZentrelQT>();
        if (!first->firstInstance) GTEST_SKIP() << "another program of this user held the first-instance marker";
        ZentrelQT second;
        EXPECT_FALSE(second.firstInstance);
        first.reset();
        // Made after the first has gone and before the third starts, so its loss could be put down
        // to the third instance.
        const QString working = touch("working.bmp");
        {
            ZentrelQT third;
            // The first instance has ended, but the second still runs, and that is enough to keep
            // a newcomer from counting as first.
            EXPECT_FALSE(third.firstInstance);
            EXPECT_TRUE(QFile::exists(working));
        }
        // Checked once more after the third's destructor, which must not clear the folder while
        // the second works.
        EXPECT_TRUE(QFile::exists(working)) << "the third instance took the marker with it";
    }
    // The end of the block has destroyed the second, so no instance of this test is left and the
    // next one counts as first.
    const QString leftOver = touch("left.jpg");
    ZentrelQT next;
    EXPECT_TRUE(next.firstInstance);
    EXPECT_FALSE(QFile::exists(leftOver));
}

// Inverting is its own inverse: a channel of 40 becomes 215 and then 40 again. A second inversion
// by the repeated updateStyle or by the style event would bring back the old picture, and the
// comparison at the end would fail.
TEST(MainWindow, DarkThemeInvertsTheImageListIconExactlyOnce)
{
    apptest::Folders folders;
    ZentrelQT main;
    QAction* manage = action(main, "actionImgManage2");
    const QImage light = manage->icon().pixmap(QSize(16, 16)).toImage();
    const bool saved = kvl::globalConfig.darkTheme;
    // Switched to the opposite of the current theme, so the change is real whichever the run
    // started with; it is restored at the end because globalConfig is shared.
    kvl::globalConfig.darkTheme = !saved;
    main.updateStyle();
    main.updateStyle(); // unchanged theme: nothing more
    QEvent style(QEvent::StyleChange);
    QCoreApplication::sendEvent(&main, &style);
    const QImage dark = manage->icon().pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(manage->property("dark").toBool(), !saved);
    QImage expected = light;
    expected.invertPixels(QImage::InvertRgb);
    // InvertRgb leaves alpha alone. Both images are brought to one format first, since QImage
    // treats different formats as unequal even for the same picture.
    EXPECT_EQ(dark.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    kvl::globalConfig.darkTheme = saved;
}

TEST(MainWindow, BusyBracketDisablesTheWorkflowAndEnableAllRecomputesIt)
{
    apptest::Folders folders;
    ZentrelQT main;
    main.show();
    apptest::FakeProjectWindow project(main.mdiArea);
    // With photos in the project the stitch button is on beforehand, so its going off can be put
    // down to DisableAll.
    project.state.images = 3;
    main.addProjectWindow(&project);
    project.sub->show();
    main.mdiArea->setActiveSubWindow(project.sub);
    main.UpdateControls();
    EXPECT_TRUE(main.stitchTBAction->isEnabled());
    // Noted rather than assumed, because the point is that DisableAll does not change it.
    const bool manual = action(main, "actionOpenManual")->isEnabled();
    main.DisableAll();
    EXPECT_TRUE(project.controlsDisabled);
    EXPECT_FALSE(main.stitchTBAction->isEnabled());
    EXPECT_FALSE(action(main, "actionNewProject")->isEnabled());
    EXPECT_EQ(action(main, "actionOpenManual")->isEnabled(), manual); // left alone
    EXPECT_TRUE(action(main, "actionAbout")->isEnabled());            // Help stays usable
    // Disabling the menuAction closes off the whole File menu from the bar, in addition to single
    // actions such as actionNewProject.
    EXPECT_FALSE(main.findChild<QMenu*>(QStringLiteral("menuFile"))->menuAction()->isEnabled());
    main.EnableAll();
    // EnableAll also takes back the busy flag that DisableAll set in the project; the busy row of
    // the control-state test shows how much depends on it.
    EXPECT_FALSE(project.controlsDisabled);
    EXPECT_TRUE(main.stitchTBAction->isEnabled());
    EXPECT_TRUE(action(main, "actionNewProject")->isEnabled());
    EXPECT_TRUE(main.findChild<QMenu*>(QStringLiteral("menuFile"))->menuAction()->isEnabled());
    main.removeProjectWindow(&project);
}

TEST(MainWindow, DocumentStateIsReadFromTheDocument)
{
    kvl::PanoramaProject project;
    // project is declared first and so outlives the document that is given its address. The kind
    // passed here is what the value 1 below comes from.
    kvl::singlerow::PanoramaSingleRow document(&project, kvl::panoDocument, L"Karte");
    // This pattern tells the three selection values apart: the count is 1, the first image is
    // selected and the last is not.
    for (bool selected : {true, false, false}) {
        auto* image = new kvl::InputImage;
        image->selected = selected;
        document.images.push_back(image);
    }
    // Set on the project and not on the document; the snapshot has to pick it up through the
    // project the document was built with.
    project.state.stage = 9;
    const ProjectControlState s = documentControlState(document);
    EXPECT_TRUE(s.document);
    EXPECT_EQ(s.stage, 9);
    EXPECT_EQ(s.images, 3);
    EXPECT_EQ(s.selected, 1);
    EXPECT_TRUE(s.firstSelected);
    EXPECT_FALSE(s.lastSelected);
    EXPECT_EQ(s.kind, 1);
    // Nothing has been imported or stitched here, so these last values must show an untouched
    // document.
    EXPECT_FALSE(s.imported);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.hotspots, 0);
}

TEST(MainWindow, DestructionReleasesTheFileDialogsOfTheFirstShow)
{
    apptest::Folders folders;
    {
        ZentrelQT main;
        // The dialogs are global pointers, set once the window exists. The test deletes nothing
        // itself: leaving the block runs the window's destructor, which has to reset the pointers
        // so that no later window uses dead objects.
        OpenDialog = new IOpenDialog;
        OpenProjectDialog = new IOpenProjectDialog;
    }
    EXPECT_EQ(OpenDialog, nullptr);
    EXPECT_EQ(OpenProjectDialog, nullptr);
    // Not set by this test itself, so it confirms that the window's end leaves no pointer behind
    // here either.
    EXPECT_EQ(Formats, nullptr);
}
