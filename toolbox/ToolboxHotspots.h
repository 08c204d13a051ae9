// ToolboxHotspots: the tool-box page of viewer hotspots and lens flares. The
// user adds hotspots and flares (arming the view's hotspot tool, whose next
// click places them), gives the selected one a built-in graphic, a picture
// file or a flare variant, edits its link or info-box texts, tooltip,
// opening effect, colours and display mode, opens its properties pop-up,
// deletes it, and cancels every change made since the page was shown.
// While shown, a 40 ms clock plays the animated hotspots. Every change goes
// straight into the active project's hotspot list. GUI thread only; the
// slots do nothing without an active project window; a picture that
// cannot be used is reported by the hotspot model and changes nothing.
#pragma once

#include "toolbox/HotspotClock.h"
#include "toolbox/ToolboxBase.h"

#include "ui_ToolboxHotspots.h"

#include <QColor>
#include <QList>

#include <functional>
#include <string>

class HotspotPlacement;
class HsConfigWidget;
class MyIconStyle64;
class PopupMenu;
class QAction;
class QMenu;
class QTimer;
class TooltipMenu;
struct PendingHotspot;

namespace kvl {
class Hotspots;
class hotSpotv3;
}

// One entry of the built-in graphics catalogues: the menu action's object
// name, the graphic's resource path, the menu text and the still preview
// (empty for static symbols).
struct defaultHotspotData {
    const char* actionName;
    const char* graphicPath;
    const char* displayName;
    const char* previewPath;
};

// The rich-text tool tip that shows the picture at path.
QString hotspotPictureToolTip(const QString& path);

class ToolboxHotspots : public ToolboxBase {
    Q_OBJECT
public:
    // Hotspots a project may hold.
    static constexpr int kMaxHotspots = 250;
    // Interval of the animation clock, milliseconds.
    static constexpr int kClockInterval = 40;
    // The opening effects in the order of the effect box's entries.
    static constexpr int kEffectOfIndex[4] = {0, 2, 1, 3};

    explicit ToolboxHotspots(ToolboxDialog* owner);
    ~ToolboxHotspots() override;

    QWidget* getWidget() override { return page; }
    void updateStyle() override;
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;
    void onHide() override;
    void cancelClicked(MDIChildWin* window) override;

    // The view's hotspot tool, set by the program's wiring; without it no
    // new hotspot is armed.
    void setPlacement(HotspotPlacement* p) { placement = p; }
    // A placement ended: the hint label shows the mode's text again.
    void restoreHint();
    // Replaces the wall clock of the animation (tests step their own).
    void setTimeSource(HotspotTimeSource source) { clock = std::move(source); }

    static void createDefaultIcons(QList<QAction*>& list, QWidget* owner);
    static void createDefaultAnimations(QList<QAction*>& list, QWidget* owner);

    // Picks what source stands for: arms a new hotspot, or changes the
    // selected one's graphic or flare variant.
    void addHotspot(QAction* source);
    // Puts the hotspot's picture file first in the last-used list.
    static void addLastUsed(const kvl::hotSpotv3* hotspot);
    // Takes a file that could not be placed out of the list; the later
    // entries move up.
    static void removeLastUsed(const std::wstring& file);
    void setLastUsedNameAndIcon(QAction* action, const std::wstring& path);

    Ui::hotspotsWidget ui;
    QList<QAction*> defaultIcons, defaultAnimations, lensFlareActions;
    QMenu* newLfPopup = nullptr;
    QMenu* editLfPopup = nullptr;
    TooltipMenu* hotspotsPopupMenu = nullptr;
    HsConfigWidget* hsConfig = nullptr;
    PopupMenu* hsConfigMenu = nullptr;
    QTimer* animationTimer = nullptr;
    // The colour dialog; tests answer it themselves.
    std::function<QColor(const QColor& initial, QWidget* parent)> pickColour;

public slots:
    void hsEffectBoxIndexChanged(int index);
    void delHSButtonClicked();
    void hsUrlEditChanged(const QString& text);
    void hsTooltipEditChanged();
    void hsTargetEditChanged(const QString& text);
    void hsInfoBoxEditChanged();
    void hsConfigButtonClicked();
    void hsColorButtonClicked();
    void hsProjectionTypeChanged(int index);
    void hsTypeLink_toggled(bool on);
    void hsTypeInfo_toggled(bool on);
    void hsTypesCurrentChanged(int) {}
    void animationTimerTimer();

    void newLFButtonClicked();
    void newLfPopup_aboutToShow() { newLFButtonClicked(); }
    void editLfPopup_aboutToShow();
    void lfFormButtonClicked();
    void hsFormButtonClicked();
    void hotspotsPopupMenu_aboutToShow();
    void newGraphicHotspotClicked();
    void lastUsedClicked();
    void defaultIconClicked() { lastUsedClicked(); }
    void lensFlareItemClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The active window's list and its selected hotspot; null without.
    kvl::Hotspots* hotspotList() const;
    kvl::hotSpotv3* selection() const;
    // The active window's hotspot tool's request; null when its tool is
    // another one.
    PendingHotspot* pending() const;
    void deactivateTool();
    void arm();
    void repaintView();
    void setLinkOrInfo(int page);
    // A hotspot is about to be freed: the view's hover and the pop-up let
    // go of it (null: of every hotspot).
    void releaseHotspot(const kvl::hotSpotv3* freed);
    // The open hand shown while a new hotspot is armed: at most one pushed.
    void pushPlacingCursor();
    void popPlacingCursor();
    void buildMenus();

    QWidget* page = nullptr;
    bool updating = false;
    MyIconStyle64* iconStyle = nullptr;
    bool iconStyleDark = false;
    int32_t savedBlendFx = 3, savedColor = 0xffa040, savedBorderColor = 0xffff00;
    HotspotPlacement* placement = nullptr;
    HotspotTimeSource clock = steadyMilliseconds;
};
