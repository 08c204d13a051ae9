// The picking side of the hotspot page: the catalogues of built-in graphics,
// the graphics and flare-variant menus, arming the view's hotspot tool, the
// replacing of the selected hotspot's graphic and the last-used files.
#include "toolbox/ToolboxHotspots.h"

#include "widgets/SliderPopupLabel.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "docview/MDIChildWin.h"
#include "output/PanoExport.h"
#include "project/Hotspots.h"
#include "project/PanoramaProject.h"
#include "toolbox/HotspotPlacement.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxGridAlign.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleFactory>

using namespace kvl;

namespace {

// Both roots are Qt resource prefixes and must end in a slash, as the file names are joined
// straight onto them.
const char* const kIconRoot = ":/hotspots/BMPS/hotspots/";
const char* const kAnimRoot = ":/anims/BMPS/animations/";

// The static symbols, row by row: the motif's file stem, the action numbers
// of its normal and large picture (0: none) and its menu text.
struct Motif {
    const char* stem;
    int normal, large;
    const char* name;
};
// The table order is the menu order. The numbers become object names "actionDefaultIcon_N" and
// must not repeat across both columns: normal pictures take 1 to 23, large ones 24 to 45. The
// names are only marked for translation here and are translated when the actions are built.
const Motif kMotifs[] = {
    {"arrow1", 1, 0, QT_TRANSLATE_NOOP("QObject", "Pfeil")},
    {"arrow_3d_up", 2, 27, QT_TRANSLATE_NOOP("QObject", "Pfeil, hoch")},
    {"arrow_3d_left", 3, 25, QT_TRANSLATE_NOOP("QObject", "Pfeil, links")},
    {"arrow_3d_right", 4, 26, QT_TRANSLATE_NOOP("QObject", "Pfeil, rechts")},
    {"arrow_3d_down", 5, 24, QT_TRANSLATE_NOOP("QObject", "Pfeil, runter")},
    {"circle", 6, 28, QT_TRANSLATE_NOOP("QObject", "Pfeil, kreisförmig")},
    {"circle_up", 7, 32, QT_TRANSLATE_NOOP("QObject", "Pfeil, hoch, kreisförmig")},
    {"circle_left", 8, 30, QT_TRANSLATE_NOOP("QObject", "Pfeil, links, kreisförmig")},
    {"circle_right", 9, 31, QT_TRANSLATE_NOOP("QObject", "Pfeil, rechts, kreisförmig")},
    {"circle_down", 10, 29, QT_TRANSLATE_NOOP("QObject", "Pfeil, runter, kreisförmig")},
    {"info_white", 11, 34, QT_TRANSLATE_NOOP("QObject", "Information, weiß")},
    {"info_blue", 12, 33, QT_TRANSLATE_NOOP("QObject", "Information, blau")},
    {"marker_white", 13, 38, QT_TRANSLATE_NOOP("QObject", "Marker, weiß")},
    {"marker_white_shadow", 14, 39, QT_TRANSLATE_NOOP("QObject", "Marker, weiß mit Schatten")},
    {"marker_red", 15, 37, QT_TRANSLATE_NOOP("QObject", "Marker, rot")},
    {"marker_green", 16, 36, QT_TRANSLATE_NOOP("QObject", "Marker, grün")},
    {"marker_blue", 17, 35, QT_TRANSLATE_NOOP("QObject", "Marker, blau")},
    {"marker_yellow", 18, 40, QT_TRANSLATE_NOOP("QObject", "Marker, gelb")},
    {"spot_white", 19, 44, QT_TRANSLATE_NOOP("QObject", "Ziel, weiß")},
    {"spot_red", 20, 43, QT_TRANSLATE_NOOP("QObject", "Ziel, rot")},
    {"spot_green", 21, 42, QT_TRANSLATE_NOOP("QObject", "Ziel, grün")},
    {"spot_blue", 22, 41, QT_TRANSLATE_NOOP("QObject", "Ziel, blau")},
    {"spot_yellow", 23, 45, QT_TRANSLATE_NOOP("QObject", "Ziel, gelb")},
};

// The animated symbols: sheet path under the animation root and menu text;
// the preview lies beside the sheet.
const defaultHotspotData kAnimations[] = {
    {"actionDefaultAnimation_1", "1x/circles.png", QT_TRANSLATE_NOOP("QObject", "Kreis"), nullptr},
    {"actionDefaultAnimation_2", "2x/circles_2x.png", QT_TRANSLATE_NOOP("QObject", "Kreis, groß"), nullptr},
    {"actionDefaultAnimation_3", "1x/rings.png", QT_TRANSLATE_NOOP("QObject", "Ring"), nullptr},
    {"actionDefaultAnimation_4", "2x/rings_2x.png", QT_TRANSLATE_NOOP("QObject", "Ring, groß"), nullptr},
    {"actionDefaultAnimation_5", "1x/perspectiveArrow.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, vorwärts"), nullptr},
    {"actionDefaultAnimation_6", "2x/perspectiveArrow2x.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, vorwärts, groß"),
     nullptr},
    {"actionDefaultAnimation_7", "1x/runningArrowLeft.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, links"), nullptr},
    {"actionDefaultAnimation_8", "2x/runningArrowLeft2x.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, links, groß"),
     nullptr},
    {"actionDefaultAnimation_9", "1x/runningArrowRight.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, rechts"), nullptr},
    {"actionDefaultAnimation_10", "2x/runningArrowRight2x.png", QT_TRANSLATE_NOOP("QObject", "Pfeil, rechts, groß"),
     nullptr},
};

// The context must stay "QObject", the one the catalogue tables use in QT_TRANSLATE_NOOP; with
// another context the lookup would fall back to the German text.
QString tr0(const char* text) { return QCoreApplication::translate("QObject", text); }

// A preview path: the sheet path with ".png" replaced.
QString previewOf(const QString& sheet) { return sheet.left(sheet.size() - 4) + QStringLiteral("-preview.png"); }

// Builds one catalogue entry, owned by owner. The action's data carries the graphic's path and is
// what the rest of the page works with: addHotspot reads the file from it, and
// setLastUsedNameAndIcon finds an entry by comparing it.
QAction* catalogueAction(QWidget* owner, const QString& name, const QString& graphic, const QString& text,
                         const QString& preview)
{
    // The preview serves only the icon and the tool tip; the data keeps the real graphic, so
    // picking an animation yields its sheet and not the still picture.
    const QString shown = preview.isEmpty() ? graphic : preview;
    auto* a = new QAction(QIcon(shown), text, owner);
    a->setObjectName(name);
    a->setToolTip(hotspotPictureToolTip(shown));
    a->setData(graphic);
    return a;
}

} // namespace

QString hotspotPictureToolTip(const QString& path)
{
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
               "p, li { white-space: pre-wrap; }\n"
               "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8pt; font-weight:400; "
               "font-style:normal;\">\n"
               "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
               "-qt-block-indent:0; text-indent:0px;\"><img src=\"") +
           path + QStringLiteral("\"/></p></body></html>");
}

// Appends to list without clearing it. A motif with two sizes gives two neighbouring actions:
// "circle" becomes actionDefaultIcon_6 with 1x/circle.png and actionDefaultIcon_28 with
// 2x/circle_2x.png. The 23 motifs give 45 actions.
void ToolboxHotspots::createDefaultIcons(QList<QAction*>& list, QWidget* owner)
{
    for (const Motif& m : kMotifs) {
        const QString stem = QString::fromLatin1(m.stem), name = tr0(m.name);
        // A motif without a large picture lies directly under the icon root, not in 1x/, so its
        // path is built separately.
        if (!m.large) {
            list.append(catalogueAction(owner, QStringLiteral("actionDefaultIcon_%1").arg(m.normal),
                                        QLatin1String(kIconRoot) + stem + QStringLiteral(".png"), name, QString()));
            continue;
        }
        list.append(catalogueAction(owner, QStringLiteral("actionDefaultIcon_%1").arg(m.normal),
                                    QLatin1String(kIconRoot) + QStringLiteral("1x/") + stem + QStringLiteral(".png"),
                                    name, QString()));
        list.append(catalogueAction(owner, QStringLiteral("actionDefaultIcon_%1").arg(m.large),
                                    QLatin1String(kIconRoot) + QStringLiteral("2x/") + stem +
                                        QStringLiteral("_2x.png"),
                                    name + tr0(", groß"), QString()));
    }
}

// Appends to list like createDefaultIcons. For "1x/circles.png" the data is that sheet under the
// animation root, while icon and tool tip use "1x/circles-preview.png" beside it.
void ToolboxHotspots::createDefaultAnimations(QList<QAction*>& list, QWidget* owner)
{
    for (const defaultHotspotData& d : kAnimations) {
        const QString sheet = QLatin1String(kAnimRoot) + QLatin1String(d.graphicPath);
        list.append(catalogueAction(owner, QLatin1String(d.actionName), sheet, tr0(d.displayName), previewOf(sheet)));
    }
}

// Needs page, toolbox and the ui members to exist already, and must run before updateStyle, which
// uses both flare menus without a null check.
void ToolboxHotspots::buildMenus()
{
    newLfPopup = new QMenu(page);
    editLfPopup = new QMenu(page);
    // The same seven actions sit in both flare menus, so a triggered action does not tell which
    // menu it came from. addHotspot decides by the pending request instead: opening the edit menu
    // clears it, while opening the new menu runs arm().
    for (int n = 1; n <= 7; ++n) {
        // Picture numbers start at 0 and variants at 1: "Variante 1" shows flare_typ0.png.
        auto* a = new QAction(QIcon(QStringLiteral(":/hotspots/BMPS/png/flare_typ%1.png").arg(n - 1)),
                              tr0("Variante %1").arg(n), page);
        a->setData(n);
        connect(a, &QAction::triggered, this, &ToolboxHotspots::lensFlareItemClicked);
        // The order of this list matters: addHotspot derives the variant from an action's position
        // in it.
        lensFlareActions.append(a);
        newLfPopup->addAction(a);
        editLfPopup->addAction(a);
    }
    ui.newLFButton->setMenu(newLfPopup);
    connect(ui.newLFButton, &QPushButton::clicked, this, &ToolboxHotspots::newLFButtonClicked);
    connect(newLfPopup, &QMenu::aboutToShow, this, &ToolboxHotspots::newLfPopup_aboutToShow);
    connect(editLfPopup, &QMenu::aboutToShow, this, &ToolboxHotspots::editLfPopup_aboutToShow);
    connect(ui.lfFormButton, &QPushButton::clicked, this, &ToolboxHotspots::lfFormButtonClicked);
    connect(ui.hsFormButton, &QPushButton::clicked, this, &ToolboxHotspots::hsFormButtonClicked);

    // The create functions only append, so the lists are emptied first.
    defaultIcons.clear();
    defaultAnimations.clear();
    createDefaultIcons(defaultIcons, page);
    createDefaultAnimations(defaultAnimations, page);
    for (QAction* a : defaultIcons + defaultAnimations)
        connect(a, &QAction::triggered, this, &ToolboxHotspots::defaultIconClicked);

    // The submenus are children of this menu and go with it. Both newHSButton and
    // hsFormButtonClicked open this one menu; whether a pick adds or replaces depends on the
    // pending request, not on the menu.
    hotspotsPopupMenu = new TooltipMenu(toolbox);
    auto* icons = new TooltipMenu(hotspotsPopupMenu);
    icons->setTitle(tr0("Statische Icons"));
    icons->addActions(defaultIcons);
    auto* animations = new TooltipMenu(hotspotsPopupMenu);
    animations->setTitle(tr0("Animierte Icons"));
    animations->addActions(defaultAnimations);
    auto* lastUsed = new TooltipMenu(hotspotsPopupMenu);
    lastUsed->setTitle(tr0("Zuletzt verwendete Dateien:"));
    hotspotsPopupMenu->addMenu(icons);
    hotspotsPopupMenu->addMenu(animations);
    hotspotsPopupMenu->addSeparator();
    hotspotsPopupMenu->addAction(ui.actionHotspotFromFile);
    hotspotsPopupMenu->addMenu(lastUsed);
    for (QAction* a : {ui.actionLastUsed1, ui.actionLastUsed2, ui.actionLastUsed3, ui.actionLastUsed4}) {
        lastUsed->addAction(a);
        connect(a, &QAction::triggered, this, &ToolboxHotspots::lastUsedClicked);
    }
    connect(ui.actionHotspotFromFile, &QAction::triggered, this, &ToolboxHotspots::newGraphicHotspotClicked);
    connect(hotspotsPopupMenu, &QMenu::aboutToShow, this, &ToolboxHotspots::hotspotsPopupMenu_aboutToShow);
    ui.newHSButton->setMenu(hotspotsPopupMenu);
}

// Rebuilds the menus' style only on the first call or after the theme has changed.
void ToolboxHotspots::updateStyle()
{
    const bool dark = globalConfig.darkTheme;
    if (iconStyle && iconStyleDark == dark) return;
    // The variant icons show at 32 pixels: a style of the application's
    // base style whose small icons are that large.
    QStyle* app = QApplication::style();
    // QStyleFactory needs a style's factory name, which a proxy need not carry, so the name is
    // taken from its base style.
    if (auto* proxy = qobject_cast<QProxyStyle*>(app)) app = proxy->baseStyle();
    auto* fresh = new MyIconStyle64(QStyleFactory::create(app->objectName()), 1.0);
    newLfPopup->setStyle(fresh);
    editLfPopup->setStyle(fresh);
    // QWidget::setStyle does not take ownership, so the page frees the old style itself, and only
    // after both menus have been switched to the new one.
    delete iconStyle;
    iconStyle = fresh;
    iconStyleDark = dark;
}

// Arms on the press, before the button's menu can offer a pick, so that addHotspot finds a request
// and adds a hotspot. hsFormButtonClicked opens the same menu without arming. The event is still
// passed on, otherwise the button would not react to it.
bool ToolboxHotspots::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.newHSButton && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        arm();
    return ToolboxBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menu slots

void ToolboxHotspots::newLFButtonClicked()
{
    if (!toolbox->activeWindow()) return;
    deactivateTool();
    arm();
}

// Clears the request so that the variant picked next changes the selected flare and does not arm a
// new one.
void ToolboxHotspots::editLfPopup_aboutToShow()
{
    if (!toolbox->activeWindow()) return;
    deactivateTool();
    if (PendingHotspot* p = pending()) p->request = 0;
}

void ToolboxHotspots::lfFormButtonClicked()
{
    if (!toolbox->activeWindow()) return;
    if (PendingHotspot* p = pending()) p->request = 0;
    hotSpotv3* s = selection();
    // exec blocks until the menu closes, and the pick is handled inside it. A pick may change the
    // selection, so s must not be relied on after this call.
    if (s && s->type >= hsLensFlareFirst && s->type <= hsLensFlareLast)
        editLfPopup->exec(ui.lfFormButton->mapToGlobal(QPoint(0, ui.lfFormButton->height())));
}

void ToolboxHotspots::hsFormButtonClicked()
{
    if (!toolbox->activeWindow()) return;
    if (PendingHotspot* p = pending()) p->request = 0;
    hotSpotv3* s = selection();
    // Flares are left out here; their variants are changed through lfFormButtonClicked.
    if (s && (s->type <= hsBitmap || s->type == hsSprite))
        hotspotsPopupMenu->exec(ui.hsFormButton->mapToGlobal(QPoint(0, ui.hsFormButton->height())));
}

void ToolboxHotspots::hotspotsPopupMenu_aboutToShow()
{
    // An open hand left from an earlier arming would otherwise stay over the menu.
    popPlacingCursor();
    QAction* const actions[] = {ui.actionLastUsed1, ui.actionLastUsed2, ui.actionLastUsed3, ui.actionLastUsed4};
    for (int i = 0; i < 4; ++i) {
        // Refreshed at each opening, because picks change the list in between. The name must be
        // set before the visibility, which depends on it: an entry with no text is hidden. The
        // data receives the path that addHotspot reads.
        setLastUsedNameAndIcon(actions[i], globalConfig.hotspotsLastUsed[i]);
        actions[i]->setData(toQString(globalConfig.hotspotsLastUsed[i]));
        actions[i]->setVisible(!actions[i]->text().isEmpty());
    }
}

void ToolboxHotspots::newGraphicHotspotClicked()
{
    if (!toolbox->activeWindow()) return;
    deactivateTool();
    addHotspot(ui.actionHotspotFromFile);
}

void ToolboxHotspots::lastUsedClicked()
{
    if (!toolbox->activeWindow()) return;
    deactivateTool();
    // sender() also holds when defaultIconClicked forwards here, since that is a plain call made
    // within the running slot. Without a sending action addHotspot gets null and recognises no
    // kind.
    addHotspot(qobject_cast<QAction*>(sender()));
}

void ToolboxHotspots::lensFlareItemClicked()
{
    if (!toolbox->activeWindow()) return;
    addHotspot(qobject_cast<QAction*>(sender()));
}

// ---------------------------------------------------------------- picking

void ToolboxHotspots::addHotspot(QAction* source)
{
    // One pick has two outcomes. With a request set, kind and file are stored in it for the view's
    // next click; without one, the selected hotspot is changed at once.
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    deactivateTool();
    Hotspots* list = window->project->document->hotspots;
    hotSpotv3* s = list ? list->current : nullptr;
    ui.lfFormButton->setIcon(QIcon());
    ui.hsFormButton->setIcon(QIcon());
    PendingHotspot* request = pending();
    // The active tool is not the hotspot tool, so there is nothing to arm or to change.
    if (!request) {
        repaintView();
        return;
    }
    // Fixes the rectangle from getDRect as the hotspot's own position and size: a box from left 10
    // to right 50 gives x 10 and w 40. This happens before the pick is evaluated, so also when a
    // new hotspot is being armed.
    if (s && s->outline) {
        _trectd box;
        Hotspots::getDRect(s, &box);
        s->x = box.left;
        s->y = box.top;
        s->w = box.right - box.left;
        s->h = box.bottom - box.top;
    }

    // Stays -1 when source is none of the known actions; then no hotspot is armed or changed.
    int kind = -1;
    std::wstring file;
    // indexOf gives -1 for an action that is no flare, hence variant 0. The third flare has index
    // 2 and becomes variant 3.
    const int variant = lensFlareActions.indexOf(source) + 1;
    const bool lastUsed = source == ui.actionLastUsed1 || source == ui.actionLastUsed2 ||
                          source == ui.actionLastUsed3 || source == ui.actionLastUsed4;
    if (source && source == ui.actionHotspotFromFile) {
        kind = hsBitmap;
    } else if (source && (lastUsed || defaultIcons.contains(source))) {
        kind = hsBitmap;
        file = fromQString(source->data().toString());
    } else if (source && defaultAnimations.contains(source)) {
        kind = hsSprite;
        file = fromQString(source->data().toString());
    } else if (variant > 0) {
        // Relies on the flare types following hsBitmap without a gap, in the order of the menu:
        // variant 3 is type hsBitmap + 3.
        kind = hsBitmap + variant;
        ui.lfFormButton->setIcon(source->icon());
    }

    if (request->request) {
        request->kind = kind;
        request->file = variant > 0 ? std::wstring() : file;
        if (kind >= 0) {
            pushPlacingCursor();
            // Deselects, so that the page no longer edits the old hotspot while the new one waits
            // for its click.
            if (list) list->current = nullptr;
            toolbox->Desc->setText(
                tr0("Zum Einfügen des Lens Flares an die gewünschte Stelle im Bild klicken.\nHinweis: Lens Flares sind "
                    "im interaktiven Panorama nur dann sichtbar, wenn der Browser WebGL unterstützt und nicht "
                    "blockiert."));
        }
    } else if (s && kind >= 0) {
        // A variant is only another type value on the same object, so nothing has to be released.
        // s is set only when list is, so list needs no check below.
        if (variant > 0) {
            s->type = kind;
        } else {
            // Must come before replace, which may free s; the view's hover and the pop-up would
            // otherwise keep a dangling pointer. From here on s is not used; the new hotspot is
            // fetched through the returned index.
            releaseHotspot(s);
            const int index = list->replace(s, kind, file);
            if (index >= 0) {
                hotSpotv3* now = list->list[size_t(index)];
                // The type is read from the new hotspot and not from kind, so the list records
                // what replace really produced.
                if (now->type == hsBitmap || now->type == hsSprite) addLastUsed(now);
            }
        }
    }
    parentFormUpdate();
    // A request counts for one pick. When arming, kind and file stay stored for the click; only
    // the flag is cleared, so the next pick changes the selection unless arm() has run again.
    request->request = 0;
    repaintView();
}

void ToolboxHotspots::addLastUsed(const hotSpotv3* s)
{
    // Takes only hotspots whose picture was loaded from a real file. Paths starting with a colon
    // are built-in resources, which have their own menus.
    if (!s || !s->picture || !s->picture->image || s->bitmapPath.empty() || s->bitmapPath[0] == L':') return;
    std::wstring* entries = globalConfig.hotspotsLastUsed;
    // A file already among the four keeps its place and the order is unchanged.
    for (int i = 0; i < 4; ++i)
        if (entries[i] == s->bitmapPath) return;
    // Shifts from the end so that no entry is overwritten before it is copied: A, B, C, D with a
    // new E becomes E, A, B, C, and D drops out.
    for (int i = 3; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = s->bitmapPath;
}

void ToolboxHotspots::removeLastUsed(const std::wstring& file)
{
    forgetLastUsedPicture(file);
}

void ToolboxHotspots::setLastUsedNameAndIcon(QAction* action, const std::wstring& path)
{
    if (!action) return;
    const QString p = toQString(path);
    // A built-in graphic shows its translated catalogue name in place of its resource file name. A
    // resource path found in neither catalogue falls through to the file handling below.
    if (p.size() >= 2 && p.startsWith(QLatin1Char(':'))) {
        for (QAction* a : defaultIcons + defaultAnimations)
            if (a->data().toString() == p) {
                action->setText(a->text());
                action->setToolTip(hotspotPictureToolTip(p));
                action->setIcon(QIcon(p));
                return;
            }
    }
    action->setText(toQString(ExtractFileName(path)));
    action->setToolTip(QStringLiteral("<html><head/><body><p><img src=\"file:///") + p +
                       QStringLiteral("\"/></p></body></html>"));
    // Actions are reused between openings, so an empty path must replace the previous picture with
    // an empty icon.
    action->setIcon(p.isEmpty() ? QIcon() : QIcon(p));
}
