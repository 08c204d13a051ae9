/*
 * Edits the hotspots of the active window's document in place. The selection is the list's current
 * entry; the property slots write each change straight into it, and effect and colours also become
 * the defaults in globalConfig. onShow copies the list and saves those defaults, cancelClicked
 * puts both back, and a timer advances the sprites between onShow and onHide. formUpdate fills the
 * controls from the selection while the updating flag keeps their signals from writing back. The
 * view points at the hovered hotspot, so that pointer is cleared before an entry is freed.
 */
#include "toolbox/ToolboxHotspots.h"

#include "widgets/NotificationBox.h"
#include "widgets/SliderPopupLabel.h"
#include "core/Config.h"
#include "core/PathUtils.h"
#include "dialogs/MaskDialog.h"
#include "docview/DisplayProps.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/Hotspots.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/HotspotPlacement.h"
#include "toolbox/HsConfigWidget.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxGridAlign.h"
#include "toolbox/ToolboxIcons.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>

using namespace kvl;

// Outside any namespace, as the resource initialiser's name requires.
static void initHotspotIcons() { Q_INIT_RESOURCE(HotspotIcons); }

namespace {

// Thumbnail of a picture hotspot whose file is no PNG, pixels a side.
constexpr int kThumbSide = 32;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toUtf8(const QString& s) { return s.toUtf8().toStdString(); }

// Also guards the index into lensFlareActions in formUpdate, which is the type minus
// hsLensFlareFirst. Null gives false.
bool isFlare(const hotSpotv3* s) { return s && s->type >= hsLensFlareFirst && s->type <= hsLensFlareLast; }
// Kinds whose texts, effect and graphic the panel edits: shapes, outlines,
// pictures and sprites.
bool hasProperties(const hotSpotv3* s) { return s && (s->type <= hsBitmap || s->type == hsSprite); }

// Maps a stored effect code to its place in the effect box. Codes 1 and 2 are swapped there: code
// 1 is the third entry, code 2 the second. An unknown code shows the first entry, no effect.
int effectIndex(int effect)
{
    switch (effect) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

} // namespace


ToolboxHotspots::ToolboxHotspots(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initToolboxIcons();
    initHotspotIcons();
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // The order of these entries is the one effectIndex and kEffectOfIndex count in, so the three
    // must change together. They are added before the signals are connected, because the first
    // addItem already changes the current index.
    for (const char* text :
         {QT_TRANSLATE_NOOP("QObject", "Keiner"), QT_TRANSLATE_NOOP("QObject", "Einzoomen"),
          QT_TRANSLATE_NOOP("QObject", "Überblenden"), QT_TRANSLATE_NOOP("QObject", "Einzoomen und Überblenden")})
        ui.hsEffectBox->addItem(QCoreApplication::translate("QObject", text));
    ui.hsTargetEdit->setCurrentIndex(-1);
    ui.hsTargetEdit->setEditText(QString());

    connect(ui.hsEffectBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxHotspots::hsEffectBoxIndexChanged);
    connect(ui.delHSButton, &QPushButton::clicked, this, &ToolboxHotspots::delHSButtonClicked);
    connect(ui.hsUrlEdit, &QLineEdit::textChanged, this, &ToolboxHotspots::hsUrlEditChanged);
    connect(ui.hsTooltipEdit, &QPlainTextEdit::textChanged, this, &ToolboxHotspots::hsTooltipEditChanged);
    connect(ui.hsTargetEdit, &QComboBox::editTextChanged, this, &ToolboxHotspots::hsTargetEditChanged);
    connect(ui.hsInfoBoxEdit, &QPlainTextEdit::textChanged, this, &ToolboxHotspots::hsInfoBoxEditChanged);
    connect(ui.hsConfigButton, &QPushButton::clicked, this, &ToolboxHotspots::hsConfigButtonClicked);
    // Both colour buttons share one slot, which tells them apart by sender().
    connect(ui.hsColorButton, &QPushButton::clicked, this, &ToolboxHotspots::hsColorButtonClicked);
    connect(ui.hsBorderButton, &QPushButton::clicked, this, &ToolboxHotspots::hsColorButtonClicked);
    connect(ui.hsProjectionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxHotspots::hsProjectionTypeChanged);
    connect(ui.hsTypeLink, &QRadioButton::toggled, this, &ToolboxHotspots::hsTypeLink_toggled);
    connect(ui.hsTypeInfo, &QRadioButton::toggled, this, &ToolboxHotspots::hsTypeInfo_toggled);
    connect(ui.stackedHsTypes, &QStackedWidget::currentChanged, this, &ToolboxHotspots::hsTypesCurrentChanged);
    ui.newHSButton->installEventFilter(this);

    buildMenus();

    animationTimer = new QTimer(this);
    animationTimer->setInterval(kClockInterval);
    connect(animationTimer, &QTimer::timeout, this, &ToolboxHotspots::animationTimerTimer);

    // setDefaultWidget hands the panel to the action, which page owns in turn, so the destructor
    // does not delete hsConfig. The panel gets a pointer back to the menu that shows it.
    hsConfig = new HsConfigWidget(page);
    hsConfig->updateStyle();
    auto* action = new QWidgetAction(page);
    action->setDefaultWidget(hsConfig);
    hsConfigMenu = new PopupMenu(page);
    hsConfigMenu->addAction(action);
    hsConfig->menu = hsConfigMenu;

    // hsColorButtonClicked asks for colours through this member; whatever is set here must return
    // an invalid colour when the user cancels.
    pickColour = [](const QColor& initial, QWidget* parent) { return QColorDialog::getColor(initial, parent); };
    updateStyle();
}

ToolboxHotspots::~ToolboxHotspots()
{
    animationTimer->stop();
    delete animationTimer;
    // A widget does not own the style set on it, so the menus must let go of iconStyle before it
    // is deleted, or they would keep a dangling pointer.
    for (QMenu* m : {newLfPopup, editLfPopup}) m->setStyle(nullptr);
    delete iconStyle;
    delete hotspotsPopupMenu;
    delete hsConfigMenu;
}

// Null without an active window, and also for a document that has no list yet; onShow creates one.
Hotspots* ToolboxHotspots::hotspotList() const
{
    MDIChildWin* window = toolbox->activeWindow();
    return window ? window->project->document->hotspots : nullptr;
}

// The property slots fetch the selection anew through this for each signal and do nothing when it
// is null, so no pointer to a hotspot is kept between events.
hotSpotv3* ToolboxHotspots::selection() const
{
    Hotspots* list = hotspotList();
    return list ? list->current : nullptr;
}

// Null when there is no active window or no placement helper, so callers test the result before
// arming or disarming.
PendingHotspot* ToolboxHotspots::pending() const
{
    MDIChildWin* window = toolbox->activeWindow();
    return window && placement ? placement->pending(window) : nullptr;
}

void ToolboxHotspots::deactivateTool()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window || !window->tool) return;
    // Deactivate wants a rectangle to report into; its content is dropped here, and callers that
    // change the picture repaint the whole view.
    _trect dirty{0, 0, 0, 0};
    window->tool->Deactivate(dirty);
}

void ToolboxHotspots::restoreHint() { toolbox->Desc->setText(toolbox->hotspotHelpText); }

void ToolboxHotspots::arm()
{
    if (PendingHotspot* p = pending()) p->arm();
}

void ToolboxHotspots::repaintView()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

// Call this before the memory of a hotspot goes, as the timer hands the hover pointer to
// advanceSprites on its next tick. With null the hover pointer is cleared whatever it points at.
void ToolboxHotspots::releaseHotspot(const hotSpotv3* freed)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (window && window->view && (!freed || window->view->hoverHotspot == freed))
        window->view->hoverHotspot = nullptr;
    if (hsConfig) hsConfig->forget(freed);
}

void ToolboxHotspots::pushPlacingCursor()
{
    // Override cursors form a stack. Pushing only when the open hand is not already on top keeps
    // repeated calls from piling it up, so that one popPlacingCursor is enough.
    const QCursor* current = QGuiApplication::overrideCursor();
    if (current && current->shape() == Qt::OpenHandCursor) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::OpenHandCursor));
}

void ToolboxHotspots::popPlacingCursor()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    // Restores only when the open hand is on top, so a cursor set by someone else, such as a wait
    // cursor, is left in place.
    if (current && current->shape() == Qt::OpenHandCursor) QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- refresh

void ToolboxHotspots::formUpdate(PanoramaProject* project)
{
    // Returns before the updating flag is touched, so it cannot be left set.
    if (!project || !project->document) return;
    // The controls' own signals must not write the values back (a flare
    // would lose its texts, the default effect would follow).
    updating = true;
    Hotspots* list = project->document->hotspots;
    hotSpotv3* s = list ? list->current : nullptr;
    // Without a selection kind is -1, which is below hsBitmap; that is why shape tests s as well.
    const int kind = s ? s->type : -1;
    const bool flare = isFlare(s), props = hasProperties(s);
    const bool picture = kind == hsBitmap || kind == hsSprite, shape = s && kind < hsBitmap;

    // A document without a list counts as empty, so the first hotspot can still be added.
    ui.newHSButton->setEnabled(!list || int(list->list.size()) < kMaxHotspots);
    ui.newLFButton->setEnabled(project->document->type != panoDocument);
    ui.delHSButton->setEnabled(s != nullptr);
    ui.lfFormButton->setEnabled(flare);
    ui.hsFormButton->setEnabled(props);
    ui.hsConfigButton->setEnabled(picture);
    ui.hotspotPropBox->setEnabled(props);
    for (QWidget* w : {static_cast<QWidget*>(ui.hsColorLabel), static_cast<QWidget*>(ui.hsColorButton),
                       static_cast<QWidget*>(ui.hsBorderLabel), static_cast<QWidget*>(ui.hsBorderButton)}) {
        // Colours belong to shapes and the projection to pictures and sprites, so at most one of
        // the two groups is visible.
        w->setVisible(shape);
        w->setEnabled(shape);
    }
    for (QWidget* w : {static_cast<QWidget*>(ui.hsProjectionLabel), static_cast<QWidget*>(ui.hsProjectionBox)}) {
        w->setVisible(picture);
        w->setEnabled(picture);
    }

    ui.lfFormButton->setIcon(QIcon());
    if (flare) ui.lfFormButton->setIcon(lensFlareActions[s->type - hsLensFlareFirst]->icon());
    // Cleared first, as the branches below may set nothing, for instance for a picture that is not
    // loaded, and the icon of the previous selection would remain.
    ui.hsFormButton->setIcon(QIcon());
    if (kind == hsBitmap) {
        const QString path = toQString(s->bitmapPath);
        if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            ui.hsFormButton->setIcon(QIcon(path));
        } else if (s->picture && s->picture->image) {
            QImage thumb(kThumbSide, kThumbSide, QImage::Format_ARGB32);
            MaskDialog::createThumbImage(nullptr, s->picture->image, thumb, 0xffffff);
            ui.hsFormButton->setIcon(QIcon(QPixmap::fromImage(thumb)));
        }
    } else if (kind == hsSprite) {
        const QString path = toQString(s->bitmapPath);
        // Swaps the last four characters for the suffix, so fire.png becomes fire-preview.png.
        // This relies on a dot and a three-letter extension.
        ui.hsFormButton->setIcon(QIcon(path.left(path.size() - 4) + QStringLiteral("-preview.png")));
    }

    if (props) {
        (s->clickAction ? ui.hsTypeInfo : ui.hsTypeLink)->setChecked(true);
        // Set explicitly because checking a button that is already checked emits no signal, and
        // the page could then belong to the previous selection.
        ui.stackedHsTypes->setCurrentIndex(s->clickAction ? 1 : 0);
        ui.hsUrlEdit->setText(fromUtf8(s->href));
        ui.hsTooltipEdit->setPlainText(fromUtf8(s->text));
        ui.hsTargetEdit->setEditText(fromUtf8(s->target));
        ui.hsInfoBoxEdit->setPlainText(fromUtf8(s->info));
        if (shape) {
            ToolboxDialog::UpdateColorButton(ui.hsColorButton, QColor::fromRgb(QRgb(s->colour1)));
            ToolboxDialog::UpdateColorButton(ui.hsBorderButton, QColor::fromRgb(QRgb(s->colour2)));
        }
        // Anything other than 0 counts as embedded and shows the second entry.
        if (picture) ui.hsProjectionBox->setCurrentIndex(s->embedded == 0 ? 0 : 1);
        ui.hsEffectBox->setCurrentIndex(effectIndex(s->openEffect));
    } else {
        ui.hsUrlEdit->clear();
        ui.hsTooltipEdit->clear();
        ui.hsTargetEdit->setEditText(QString());
        ui.hsInfoBoxEdit->clear();
        ui.hsEffectBox->setCurrentIndex(0);
    }
    updating = false;
}

// ---------------------------------------------------------------- lifecycle

void ToolboxHotspots::onShow()
{
    if (MDIChildWin* window = toolbox->activeWindow()) {
        PanoramaBase* document = window->project->document;
        if (!document->hotspots) document->hotspots = new Hotspots;
        // A backup may be left from an earlier visit, since cancelClicked copies it without
        // deleting it. It is freed here before the new one takes its place.
        if (document->hotspotsBackup) {
            document->hotspotsBackup->clear();
            delete document->hotspotsBackup;
        }
        // This copy is what cancelClicked restores, so it must be made before anything on the page
        // can change the list.
        document->hotspotsBackup = new Hotspots(document->hotspots);
        // The page opens with nothing selected, which leaves the property controls disabled.
        document->hotspots->current = nullptr;
    }
    // Editing a hotspot overwrites these defaults at once, so their old values are kept for
    // cancelClicked.
    savedBlendFx = globalConfig.hotspotBlendFx;
    savedColor = globalConfig.hotspotColor;
    savedBorderColor = globalConfig.hotspotBorderColor;
    Hotspots* list = hotspotList();
    bool outlines = false;
    if (list)
        for (hotSpotv3* s : list->list) {
            if (s->type == hsSprite) restartSprite(s);
            outlines |= s->type <= hsOutline;
        }
    if (outlines && globalConfig.showPolygonHotspotsNotice) {
        const bool ticked = NotificationBox::show(
            toolbox, QCoreApplication::translate("QObject", "Hinweis"),
            QCoreApplication::translate("QObject", "Das Projekt enthält Polygon-Hotspots. Diese werden in der aktuellen "
                                                   "HTML5-Ausgabe nicht unterstützt. Bitte verwenden Sie Bitmap-Hotspots "
                                                   "(PNG-, JPG-, oder GIF-Dateien) als Hotspots."));
        if (ticked) globalConfig.showPolygonHotspotsNotice = false;
    }
    // Started last, once the sprites have been reset and the notice has been answered.
    animationTimer->start();
}

void ToolboxHotspots::onHide()
{
    // An armed placement and its cursor must not outlive the page, and no sprite needs advancing
    // while it is hidden.
    if (PendingHotspot* p = pending()) p->disarm();
    popPlacingCursor();
    animationTimer->stop();
}

void ToolboxHotspots::cancelClicked(MDIChildWin* window)
{
    // Works on the window passed in, which need not be the active one, so deactivateTool is not
    // used. Without a window the cursor and the defaults are still restored below.
    if (window) {
        // The tool is ended before the list is replaced, so it does not finish its work on
        // hotspots that have been freed.
        if (window->tool) {
            _trect dirty{0, 0, 0, 0};
            window->tool->Deactivate(dirty);
        }
        PanoramaBase* document = window->project->document;
        if (document->hotspotsBackup) {
            // Every hotspot of the list goes: nothing may point at one.
            if (window->view) window->view->hoverHotspot = nullptr;
            hsConfig->forget();
            if (document->hotspots) {
                document->hotspots->clear();
                delete document->hotspots;
            }
            // A fresh copy, so the backup stays with the document and the two lists can be freed
            // independently.
            document->hotspots = new Hotspots(document->hotspotsBackup);
        }
        PanoramaEditorHelper* editor = window->project->editor;
        if (editor->editMode != kEditScroll) {
            editor->enterEditMode(kEditScroll, 0);
            window->EditMode(kEditScroll);
        }
        if (window->canvas) window->canvas->viewport()->repaint();
    }
    popPlacingCursor();
    globalConfig.hotspotBlendFx = savedBlendFx;
    globalConfig.hotspotColor = savedColor;
    globalConfig.hotspotBorderColor = savedBorderColor;
}

// ---------------------------------------------------------------- property slots

void ToolboxHotspots::hsEffectBoxIndexChanged(int index)
{
    hotSpotv3* s = selection();
    // The range test protects the table lookup; a combo box reports -1 when it has no current
    // entry.
    if (updating || !s || index < 0 || index > 3) return;
    // The table must be the inverse of effectIndex: index 1 has to store code 2, or the next
    // formUpdate would show another entry.
    s->openEffect = kEffectOfIndex[index];
    globalConfig.hotspotBlendFx = s->openEffect;
}

void ToolboxHotspots::delHSButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    deactivateTool();
    Hotspots* list = window->project->document->hotspots;
    // Read after the tool has been deactivated, so that a selection changed by this is respected.
    hotSpotv3* s = list ? list->current : nullptr;
    if (!s) return;
    // The entry first leaves the list, then releaseHotspot drops the pointers to it, and only then
    // is it freed. In another order a repaint or timer tick could reach freed memory.
    list->list.erase(std::remove(list->list.begin(), list->list.end(), s), list->list.end());
    releaseHotspot(s);
    list->deleteHS(s);
    repaintView();
    parentFormUpdate();
}

void ToolboxHotspots::hsUrlEditChanged(const QString& text)
{
    // Stored with each change of the text, without waiting for OK; cancelClicked undoes it by
    // replacing the whole list. While formUpdate fills the field, nothing is written.
    if (hotSpotv3* s = updating ? nullptr : selection()) s->href = toUtf8(text);
}

void ToolboxHotspots::hsTooltipEditChanged()
{
    if (hotSpotv3* s = updating ? nullptr : selection()) s->text = toUtf8(ui.hsTooltipEdit->toPlainText());
}

void ToolboxHotspots::hsTargetEditChanged(const QString& text)
{
    if (hotSpotv3* s = updating ? nullptr : selection()) s->target = toUtf8(text);
}

void ToolboxHotspots::hsInfoBoxEditChanged()
{
    if (hotSpotv3* s = updating ? nullptr : selection()) s->info = toUtf8(ui.hsInfoBoxEdit->toPlainText());
}

void ToolboxHotspots::hsConfigButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    hotSpotv3* s = selection();
    if (!window || !s || !hsConfig) return;
    // The panel is bound to the hotspot before the menu appears. popup returns at once, so the
    // panel is used after this slot has ended.
    hsConfig->open(s, window->project->document, window);
    if (window->canvas) {
        hsConfigMenu->viewWidget = window->canvas->viewport();
        hsConfigMenu->receiver = window->canvas;
    }
    hsConfigMenu->popup(ui.hsConfigButton->mapToGlobal(QPoint(0, 0)));
}

void ToolboxHotspots::hsColorButtonClicked()
{
    hotSpotv3* s = selection();
    if (!s) return;
    deactivateTool();
    const bool border = sender() == ui.hsBorderButton;
    const QColor chosen = pickColour(QColor::fromRgb(QRgb(border ? s->colour2 : s->colour1)), page);
    // The dialog was cancelled; the hotspot and the default colour stay as they are.
    if (!chosen.isValid()) return;
    // QColor::rgb sets the top byte to full opacity. Masking it off leaves plain red, green and
    // blue, so 255, 128, 0 is stored as 0xff8000 and the signed value does not turn negative.
    const int32_t rgb = int32_t(chosen.rgb() & 0xffffffu);
    if (border) {
        s->colour2 = rgb;
        globalConfig.hotspotBorderColor = rgb;
    } else {
        s->colour1 = rgb;
        globalConfig.hotspotColor = rgb;
    }
    ToolboxDialog::UpdateColorButton(border ? ui.hsBorderButton : ui.hsColorButton, chosen);
    repaintView();
}

void ToolboxHotspots::hsProjectionTypeChanged(int index)
{
    hotSpotv3* s = updating ? nullptr : selection();
    if (!s) return;
    deactivateTool();
    if (index == s->embedded) return;
    if (index == 0) {
        s->embedded = 0;
    } else {
        s->embedded = 1;
        // An embedded picture needs a visible size to stand in the view.
        if (s->embeddedWidth < 0.001f) s->embeddedWidth = 0.1f;
    }
    repaintView();
}

void ToolboxHotspots::setLinkOrInfo(int pageIndex)
{
    // The page follows the buttons even during formUpdate; only the write to the hotspot is held
    // back by the flag.
    ui.stackedHsTypes->setCurrentIndex(pageIndex);
    hotSpotv3* s = updating ? nullptr : selection();
    // Limited to the kinds below the lens flares and to sprites, so a flare keeps its clickAction
    // when the buttons change.
    if (s && (s->type < hsLensFlareFirst || s->type == hsSprite)) s->clickAction = pageIndex;
}

// Switching between the two buttons fires both slots, one with false and one with true. Each works
// out the same page, so their order does not matter.
void ToolboxHotspots::hsTypeLink_toggled(bool on) { setLinkOrInfo(on ? 0 : 1); }

void ToolboxHotspots::hsTypeInfo_toggled(bool on) { setLinkOrInfo(on ? 1 : 0); }

void ToolboxHotspots::animationTimerTimer()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    const hotSpotv3* hover = window->view ? window->view->hoverHotspot : nullptr;
    // Repaints only when advanceSprites reports a change, so a view whose sprites stand still is
    // not redrawn on every tick.
    if (advanceSprites(window->project->document->hotspots, hover, clock()) && window->canvas)
        window->canvas->viewport()->repaint();
}
