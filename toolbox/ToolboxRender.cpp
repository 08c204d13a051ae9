// The render panel's form, option lists and output size; rendering and the
// output files are in ToolboxRenderOutput.cpp.
#include "toolbox/ToolboxRender.h"

#include "widgets/DpiScale.h"
#include "core/CLocale.h"
#include "core/Config.h"
#include "core/Rect.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "docview/ViewParts.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QAction>
#include <QColorDialog>
#include <QGroupBox>
#include <QLocale>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <stdexcept>
#include <string>

// Builds the finishing step's panel and keeps its size controls, labels and file group in step
// with the active window's project. The shared value is renderScale in the project's options: the
// bar, the percent edit and the pixel edits write it, and outputSize asks the document which
// pixels follow from it. The size handlers update their sibling controls with signals blocked, so
// that one edit does not set off another round. initCropSize settles crop and factor before
// initRenderBox fills the option controls, and updateCropLabel derives from the size whether
// output files are needed and whether OK is enabled.
static void initToolboxResources() { Q_INIT_RESOURCE(toolbox); }

using namespace kvl;

namespace {

// The mode each interpolation item stores (bilinear, three bicubics, three
// sincs, nearest neighbour).
constexpr int kItemModes[] = {0, 1, 3, 4, 6, 7, 8, 12};
// The items are the positions in kItemModes, so the texts the constructor adds to the
// interpolation list must keep the same order and number.
constexpr int kItemCount = int(sizeof kItemModes / sizeof kItemModes[0]);
// This item is the fallback of both lookups below and the entry shown in bold.
constexpr int kBicubicItem = 1;

// The proposed output size in megapixels is kept within these bounds.
constexpr int kMinProposedMegapixels = 10;
constexpr int kMaxProposedMegapixels = 10000;
constexpr int kDefaultProposedMegapixels = 250;

// The options group shrinks to this height once the rows of the multi-row
// controls are hidden; the remaining rows move up to these lines.
constexpr int kOptionsBoxHeight = 190;
constexpr int kInpaintLabelY = 85, kCompletionBoxY = 109, kColourButtonY = 108, kEditSwitchY = 146;

// Qt's largest widget size, 2^24 - 1; as a maximum height it means no limit.
constexpr int kUnlimited = 16777215;

const char kNoticeStyle[] =
    "QLabel { border-radius: 3px; padding: 1px; margin: 4px; border-width: 1px; border-style: solid; "
    "border-color: #f7e38a; background-color: #fff0ac; color: #3a3109; font-weight: normal; }";

// Formats one or two numbers into a translated text with the decimal
// separator of the user's environment (or of the language chosen in the
// preferences); the text passes through Latin-1, as
// every panel text with numbers does.
QString localeText(const QString& format, double first, double second = 0.0)
{
    // The text is a printf pattern with one or two floating-point conversions; an argument it does
    // not use is ignored. Latin-1 keeps umlauts and the degree sign as single bytes, while
    // characters outside it become question marks.
    const QByteArray pattern = format.toLatin1();
    char text[256] = {};
    // A language chosen in the preferences brings its own numbers.
    if (QLocale() != QLocale::system()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const std::string c = kvl::formatC(pattern.constData(), first, second);
#pragma GCC diagnostic pop
        // Cut to 255 characters, the same limit the buffer sets for the snprintf path.
        return kvl::withLocaleDecimals(QString::fromLatin1(c.substr(0, sizeof text - 1).c_str()));
    }
    // The C library's own locale (the toolkit set it from the environment)
    // is put back as it was, not as the standard library's global one.
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    // A default-constructed locale is a copy of the current global one, kept here for the way
    // back.
    std::locale previous;
    bool switched = false;
    try {
        // An empty name selects the environment's locale. Making it global also switches the C
        // library's locale, which is what snprintf obeys: 12.34 comes out as 12,34 in a German
        // environment. The constructor throws before anything is switched, so the catch branch has
        // nothing to restore.
        previous = std::locale::global(std::locale(""));
        switched = true;
    } catch (const std::runtime_error&) {
        // An environment whose locale the C library lacks (French, say, on a
        // machine with only German installed) formats in "C"; the toolkit
        // knows that language's decimal separator.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const std::string c = kvl::formatC(pattern.constData(), first, second);
#pragma GCC diagnostic pop
        return kvl::withLocaleDecimals(QString::fromLatin1(c.substr(0, sizeof text - 1).c_str()));
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, pattern.constData(), first, second);
#pragma GCC diagnostic pop
    if (switched) std::locale::global(previous);
    // This has to come last, because restoring the global locale can itself set the C locale
    // again. The name was copied into a string since a later setlocale call may overwrite the
    // buffer it returned.
    std::setlocale(LC_ALL, cLocale.c_str());
    return QString::fromLatin1(text);
}

QIcon themedIcon(const char* name)
{
    const QString fallback = QStringLiteral(":/icons/icons/ZentrelIcons/png/%1.png").arg(QLatin1String(name));
    return QIcon::fromTheme(QLatin1String(name), QIcon(fallback));
}

// Sets a control without running its valueChanged handler, which would write the displayed value
// back into the project. Qt clamps the value to the control's range, so the control can show
// something other than what was passed.
void setBlocked(QAbstractSlider* control, int value)
{
    const QSignalBlocker quiet(control);
    control->setValue(value);
}

void setBlocked(QSpinBox* control, int value)
{
    const QSignalBlocker quiet(control);
    control->setValue(value);
}

// Null without a window, and possibly null with one, so callers test the result. A window must
// have a project with an editor.
singlerow::PanoramaSingleRow* rowOf(MDIChildWin* window)
{
    return window ? window->project->editor->singleRow() : nullptr;
}

} // namespace

// An index outside the list, such as the -1 of a combo box without a selection, gives mode 1; item
// 5 gives mode 7.
int interpolationModeOfItem(int index)
{
    return index >= 0 && index < kItemCount ? kItemModes[index] : kItemModes[kBicubicItem];
}

// The reverse lookup is not exact for every mode: 12 gives item 7, but a mode without an item,
// such as 2, gives item 1, and OK then stores mode 1 in its place.
int interpolationItemOfMode(int mode)
{
    for (int i = 0; i < kItemCount; ++i)
        if (kItemModes[i] == mode) return i;
    return kBicubicItem;
}

bool rendersInMemory(int64_t width, int64_t height)
{
    // The product is formed in 64 bits and the division drops the remainder: 500,999,999 pixels
    // still count as 500 megapixels and fit, 501,000,000 do not. An empty size fits too, so
    // callers test for that separately.
    return width * height / 1000000 <= kInMemoryMegapixels;
}

ToolboxRender* ToolboxRender::CurOwner = nullptr;

ToolboxRender::ToolboxRender(ToolboxDialog* owner) : ToolboxBase(owner)
{
    // Registered before setupUi and themedIcon, so that paths into the compiled-in resources
    // resolve when they are loaded.
    initToolboxResources();
    // The page is a child of the dialog, which deletes it; the destructor here must not.
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // The group titles are bold, their contents not.
    for (QGroupBox* box : {ui.cropBox, ui.cropOptionsBox, ui.fileSaveBox})
        for (QWidget* child : box->findChildren<QWidget*>()) {
            // A weight set on the child itself stops it from inheriting the group box's bold font.
            // findChildren also reaches nested widgets.
            QFont font = child->font();
            font.setWeight(QFont::Normal);
            child->setFont(font);
        }
    // Done after the loop, which would set a label inside one of the groups back to normal weight.
    QFont bold = ui.mpLabel->font();
    bold.setWeight(QFont::Bold);
    ui.mpLabel->setFont(bold);
    // The property records whether the icon is currently inverted. It has to match the fresh icon
    // before updateStyle first compares it with the theme.
    ui.resetFOVButton->setProperty("dark", false);
    ui.resetFOVButton->setIcon(themedIcon("refresh"));
    ui.editSwitchButton->setIcon(themedIcon("navigate_left"));
    ui.renderSaveImgButton->setIcon(themedIcon("save"));
    ui.renderSaveFlashButton->setIcon(themedIcon("save"));

    // The strings are only marked for translation here; the loop below translates them in the same
    // QObject context.
    const char* const interpolations[] = {QT_TRANSLATE_NOOP("QObject", "Bilinear"),
                                          QT_TRANSLATE_NOOP("QObject", "Bikubisch (normal)"),
                                          QT_TRANSLATE_NOOP("QObject", "Bikubisch (schärfer)"),
                                          QT_TRANSLATE_NOOP("QObject", "Bikubisch (weicher)"),
                                          QT_TRANSLATE_NOOP("QObject", "Lanczos3 (Sinc36)"),
                                          QT_TRANSLATE_NOOP("QObject", "Lanczos4 (Sinc64)"),
                                          QT_TRANSLATE_NOOP("QObject", "Lanczos8 (Sinc256)"),
                                          QT_TRANSLATE_NOOP("QObject", "Keine (NN)")};
    for (const char* text : interpolations) ui.interpolationBox->addItem(QObject::tr(text));
    QFont itemFont = ui.interpolationBox->font();
    itemFont.setWeight(QFont::Bold);
    ui.interpolationBox->setItemData(kBicubicItem, itemFont, Qt::FontRole);
    ui.sizeInfoLabel->setStyleSheet(QLatin1String(kNoticeStyle));
    // The position is the stored meaning: okClicked reads index 1 as adaptive blending.
    ui.blendMethodBox->addItem(QObject::tr("Statisches Multiband (Standard)"));
    ui.blendMethodBox->addItem(QObject::tr("Adaptives Multiband (Anti-Ghost)"));
    ui.cropProjectionBox->addItem(QObject::tr("Sphärisch (Equirectangular)"));
    ui.cropProjectionBox->addItem(QObject::tr("Zylindrisch"));
    // Index 0 is stored as gap filling 1 (colour) and index 1 as 2 (interpolation).
    ui.completionBox->addItem(QObject::tr("Farbe ergänzen"));
    ui.completionBox->addItem(QObject::tr("Umgebung interpolieren"));

    // Connected after the lists are filled, because the first item added to an empty combo box
    // changes its index from -1 to 0 and would already run the handler.
    connect(ui.cropProjectionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxRender::cropProjectionBoxIndexChanged);
    connect(ui.completionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxRender::completionBoxIndexChanged);
    connect(ui.equirectangularButton, &QPushButton::clicked, this, &ToolboxRender::equirectangularButtonClicked);
    connect(ui.resetFOVButton, &QPushButton::clicked, this, &ToolboxRender::resetFOVButtonClicked);
    connect(ui.cropSizeBar, &QSlider::valueChanged, this, &ToolboxRender::cropSizeBarValueChanged);
    connect(ui.cropSizeEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxRender::cropSizeEditValueChanged);
    connect(ui.completionColorButton, &QPushButton::clicked, this, &ToolboxRender::completionColorButtonClicked);
    connect(ui.pixelXEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxRender::pixelXEditValueChanged);
    connect(ui.pixelYEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxRender::pixelYEditValueChanged);
    connect(ui.renderSaveImgButton, &QPushButton::clicked, this, &ToolboxRender::renderSaveImgButtonClicked);
    connect(ui.renderSaveFlashButton, &QPushButton::clicked, this, &ToolboxRender::renderSaveFlashButtonClicked);

    editModesMenu = new QMenu(page);
    fillEditModesMenu();
    // Visibility is worked out at each opening, since the active document may have changed since
    // the last one.
    connect(editModesMenu, &QMenu::aboutToShow, this, &ToolboxRender::editModesButtonMenu_aboutToShow);
    ui.editSwitchButton->setMenu(editModesMenu);

    ui.aspectRatioBox->addItem(QObject::tr("aktuell"));
    ui.aspectRatioBox->addItem(QObject::tr("maximale Überdeckung"));
    for (int r = 2; r <= 10; ++r) ui.aspectRatioBox->addItem(QStringLiteral("%1:1").arg(r), double(r));
    for (int r = 10; r >= 2; --r) ui.aspectRatioBox->addItem(QStringLiteral("1:%1").arg(r), 1.0 / r);
    ui.aspectRatioBox->addItem(QStringLiteral("1:1"), 1.0);
    connect(ui.aspectRatioBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxRender::aspectRatioBoxChanged);
    updateStyle();
}

ToolboxRender::~ToolboxRender()
{
    // renderToFiles registers its panel here, and SaveFlashProc would follow a dangling pointer if
    // the panel went away while registered. Another panel's registration is left alone.
    if (CurOwner == this) CurOwner = nullptr;
}

void ToolboxRender::fillEditModesMenu()
{
    // Filled once. If there is no main window yet, the menu stays empty and the next opening tries
    // again.
    if (!editModesMenu->actions().isEmpty()) return;
    QWidget* main = toolbox->windowHost() ? toolbox->windowHost()->mainWindow() : nullptr;
    if (!main) return;
    const char* const names[] = {"actionEditFocal",   "actionEditMask",        "actionEditKeyPoints",
                                 "actionEditImgAlignment", "actionEditDetails", "actionEditBlendings",
                                 "actionEditExposure", "actionEditMRHorizon",  "actionInsertGraphics"};
    // The menu holds the main window's own actions and does not own them; a name that is not found
    // is skipped.
    for (const char* name : names)
        if (QAction* action = main->findChild<QAction*>(QLatin1String(name))) editModesMenu->addAction(action);
}

void ToolboxRender::outputSize(MDIChildWin* window, int& width, int& height)
{
    // Cleared first, so that callers read 0 by 0 when there is no window.
    width = height = 0;
    if (window) window->project->document->projectedRenderSize(width, height, nullptr);
}

int ToolboxRender::selectedBytesPerPixel() const { return ui.crop8BitBox->isChecked() ? 4 : 8; }

void ToolboxRender::repaintView(MDIChildWin* window)
{
    // repaint draws at once, whereas update would only queue the drawing.
    if (window && window->canvas) window->canvas->viewport()->repaint();
}

void ToolboxRender::updateStyle()
{
    const bool dark = globalConfig.darkTheme;
    // Inverting twice brings the first icon back, so it may run only when the theme differs from
    // what the icon shows.
    if (ui.resetFOVButton->property("dark").toBool() == dark) return;
    ThemeHelpers::invertIcon(ui.resetFOVButton);
    ui.resetFOVButton->setProperty("dark", dark);
}

void ToolboxRender::formUpdate(PanoramaProject* project)
{
    // Unlike rowOf, this accepts a project without an editor, or no project at all; the 16-bit
    // choice is then disabled.
    const singlerow::PanoramaSingleRow* row = project && project->editor ? project->editor->singleRow() : nullptr;
    ui.crop16BitBox->setEnabled(row && row->highBitDepth);
    // The projection, blending and aspect-ratio rows and the full-sphere
    // button serve documents of the multi-row kind, which no project has.
    ui.equirectangularButton->hide();
    ui.crop8BitBox->show();
    ui.crop16BitBox->show();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.cropProjectionLabel, ui.cropProjectionBox,
                                                      ui.blendMethodLabel, ui.blendMethodBox, ui.aspectRatioLabel,
                                                      ui.aspectRatioBox})
        w->hide();
    ui.cropOptionsBox->setFixedHeight(kOptionsBoxHeight);
    const auto toLine = [](QWidget* w, int y) { w->move(w->x(), y); };
    toLine(ui.inpaintLabel, kInpaintLabelY);
    toLine(ui.completionBox, kCompletionBoxY);
    toLine(ui.completionColorButton, kColourButtonY);
    toLine(ui.editSwitchButton, kEditSwitchY);
    updateCropBar();
    updateCropWidthHeight();
    ui.imgFileName->setText(QString::fromStdWString(imageFile));
    ui.flashFileName->setText(QString::fromStdWString(pageFile));
    updateCropLabel();
    updateRenderBoxSize();
    updateStyle();
}

void ToolboxRender::onShow()
{
    // Neither a new crop nor a new proposed size: a recorded last render supplies the crop, and
    // the project keeps its factor.
    initRenderBox(false, false);
    // Every opening of the finishing step starts without output files.
    imageFile.clear();
    pageFile.clear();
    saveFormatId = 0;
    ui.flashFileName->clear();
    ui.imgFileName->clear();
}

void ToolboxRender::initRenderBox(bool recrop, bool propose)
{
    // Crop and factor come first. The call does its own check for a window.
    initCropSize(recrop, propose);
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    const PanoramaOptions& options = window->project->options;
    const singlerow::PanoramaSingleRow* row = rowOf(window);
    const bool sixteen = row && row->highBitDepth;
    (sixteen ? ui.crop16BitBox : ui.crop8BitBox)->setChecked(true);
    ui.crop16BitBox->setEnabled(sixteen);
    ui.interpolationBox->setCurrentIndex(interpolationItemOfMode(options.config.interpolation));
    ui.blendMethodBox->setCurrentIndex(options.adaptiveBlending ? 1 : 0);
    // Only 2 shows as interpolation; any other stored value appears as filling with a colour.
    ui.completionBox->setCurrentIndex(options.fillGaps == 2 ? 1 : 0);
    // The top byte is dropped so that the field stays 0xRRGGBB: 0xFF336699 becomes 0x336699.
    fillColour = options.fillColour & 0xFFFFFFu;
    ToolboxDialog::UpdateColorButton(ui.completionColorButton, QColor(QRgb(fillColour)));
    // Set here as well as in the index handler, because setCurrentIndex sends no signal when the
    // index stays the same.
    ui.completionColorButton->setEnabled(ui.completionBox->currentIndex() == 0);
}

void ToolboxRender::updateRenderBoxSize()
{
    ui.cropOptionsBox->adjustSize();
    page->adjustSize();
    toolbox->ensurePolished();
    // Settles pending layout changes now, as the size hint would otherwise describe the layout
    // before them.
    toolbox->layout()->activate();
    QSize hint = toolbox->sizeHint();
    if (hint.isValid()) toolbox->resize(hint);
    // Works because the groups' heights were set explicitly: with 190 for the options and, say,
    // 150 for the crop group, the page needs 364 pixels before the file group is added.
    int height = ui.cropOptionsBox->minimumHeight() + ui.cropBox->minimumHeight() + 24;
    // isHidden asks whether the group itself was hidden. isVisible would also be false whenever
    // the page or the dialog is not on screen, and the group's height would then be missing.
    if (!ui.fileSaveBox->isHidden()) height += ui.fileSaveBox->minimumHeight();
    page->setMinimumHeight(height);
    page->adjustSize();
    // The hint is read again because the page's new minimum height changes it.
    hint = toolbox->sizeHint();
    if (hint.isValid()) toolbox->resize(hint);
}

void ToolboxRender::completionBoxIndexChanged(int)
{
    ui.completionColorButton->setEnabled(ui.completionBox->currentIndex() == 0);
}

void ToolboxRender::editModesButtonMenu_aboutToShow()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    fillEditModesMenu();
    PanoramaBase* doc = window->project->document;
    const int n = int(doc->images.size());
    const bool flat = doc->type == panoDocument;
    for (QAction* action : editModesMenu->actions()) {
        // Names not listed here stay visible. A flat document with three photos offers mask,
        // alignment and blendings but neither focal length nor details; with a single photo those
        // three go as well.
        const QString name = action->objectName();
        bool visible = true;
        if (name == QLatin1String("actionEditFocal") || name == QLatin1String("actionEditDetails"))
            visible = n > 1 && !flat;
        else if (name == QLatin1String("actionEditMask") || name == QLatin1String("actionEditImgAlignment") ||
                 name == QLatin1String("actionEditBlendings"))
            visible = n > 1;
        else if (name == QLatin1String("actionEditKeyPoints"))
            visible = false;
        else if (name == QLatin1String("actionEditMRHorizon"))
            visible = !flat && doc->importedPano();
        // The main window shares this action, so its visibility changes wherever else the action
        // is shown.
        action->setVisible(visible);
    }
}

void ToolboxRender::completionColorButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // An active tool is ended before the modal dialog opens. The rectangle is only there because
    // Deactivate requires one.
    if (window->tool) {
        _trect dirty{0, 0, 0, 0};
        window->tool->Deactivate(dirty);
    }
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(fillColour)), page, QString(), {});
    // A cancelled dialog returns an invalid colour; the earlier choice stays.
    if (!chosen.isValid()) return;
    // Red 255, green 128, blue 0 gives 0xFF8000. The project receives the colour only in
    // okClicked.
    fillColour = uint32_t(chosen.red()) << 16 | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue());
    ToolboxDialog::UpdateColorButton(ui.completionColorButton, chosen);
}

// --- output size and field of view ---

void ToolboxRender::updateCropBar()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // Cut to whole percents for display, at least 1: a factor of 0.7071 shows as 70 and 0.004 as
    // 1. With signals blocked, the exact factor in the project survives.
    const int p = std::max(1, int(window->project->options.renderScale * 100.0));
    setBlocked(ui.cropSizeBar, p);
    setBlocked(ui.cropSizeEdit, p);
}

void ToolboxRender::updateCropWidthHeight()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    int w = 0, h = 0;
    outputSize(window, w, h);
    setBlocked(ui.pixelXEdit, w);
    setBlocked(ui.pixelYEdit, h);
}

void ToolboxRender::cropSizeBarValueChanged(int)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // The value is read from the control and the argument ignored, which lets initCropSize call
    // this directly. The factor must be stored before the two updates below, since both derive
    // their pixels from it.
    setBlocked(ui.cropSizeEdit, ui.cropSizeBar->value());
    window->project->options.renderScale = ui.cropSizeBar->value() / 100.0;
    updateCropLabel();
    updateCropWidthHeight();
}

void ToolboxRender::cropSizeEditValueChanged(int)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    setBlocked(ui.cropSizeBar, ui.cropSizeEdit->value());
    window->project->options.renderScale = ui.cropSizeEdit->value() / 100.0;
    updateCropLabel();
    updateCropWidthHeight();
}

void ToolboxRender::pixelXEditValueChanged(int) { typedSize(true); }
void ToolboxRender::pixelYEditValueChanged(int) { typedSize(false); }

// A typed width (or height) fixes the factor; the other side follows the
// crop's aspect ratio, and nothing grows beyond the full resolution.
void ToolboxRender::typedSize(bool width)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    double& factor = window->project->options.renderScale;
    // Kept for the early return: the factor is set to 1 for a moment, so that outputSize reports
    // the full resolution.
    const double before = factor;
    factor = 1.0;
    int W = 0, H = 0;
    outputSize(window, W, H);
    QSpinBox* typed = width ? ui.pixelXEdit : ui.pixelYEdit;
    const int full = width ? W : H;
    // An empty crop has no side to divide by; the factor goes back to what it was.
    if (full <= 0) {
        factor = before;
        return;
    }
    // With a full size of 12000 x 6000, a typed width of 3000 gives 0.25 and a height of 1500. A
    // typed 15000 gives 1.25, so the field is set to 12000 and the factor to 1.
    double f = double(typed->value()) / full;
    if (f > 1.0) {
        setBlocked(typed, full);
        f = 1.0;
    }
    factor = f;
    int w = 0, h = 0;
    outputSize(window, w, h);
    // Only the other side is written; updateCropWidthHeight would also overwrite the field the
    // user is typing in.
    setBlocked(width ? ui.pixelYEdit : ui.pixelXEdit, width ? h : w);
    updateCropBar();
    updateCropLabel();
}

void ToolboxRender::updateCropLabel()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    int w = 0, h = 0;
    outputSize(window, w, h);
    // Multiplied as doubles, since a size such as 50000 x 50000 exceeds an int. 12000 x 6000 shows
    // as 72.00.
    ui.mpLabel->setText(localeText(QObject::tr("Größe: %.2f Megapixel"), double(w) * double(h) / 1e6));
    const bool direct = !rendersInMemory(w, h);
    if (direct) {
        ui.sizeInfoLabel->setText(
            latin1Format(QObject::tr("Größen über %d Megapixel können nur direkt auf Festplatte ausgegeben werden!"),
                         kInMemoryMegapixels));
    }
    ui.sizeInfoLabel->setVisible(direct);
    // The notice is the group's last line: without it the group ends under
    // the field-of-view row instead of keeping the notice's room empty.
    const QRect notice = ui.sizeInfoLabel->geometry();
    const int groupHeight = direct ? notice.bottom() + 6 : notice.top() + 4;
    ui.cropBox->setMinimumHeight(groupHeight);
    ui.cropBox->setMaximumHeight(groupHeight);
    ui.fileSaveBox->setVisible(direct);
    PanoramaBase* doc = window->project->document;
    if (doc->type == panoDocument) {
        ui.cropFovInfo->hide();
    } else {
        ui.cropFovInfo->show();
        if (singlerow::PanoramaSingleRow* row = rowOf(window)) {
            // Fills the section angles read below, so it has to run first. Pan from -60 to 60 and
            // tilt from -25 to 25 show as 120.0° x 50.0°.
            row->CalcFOV(singlerow::kEditModeRenderCrop);
            ui.cropFovInfo->setText(localeText(QObject::tr("Sichtfeld: %.1f° x %.1f°"),
                                               row->section.panRight - row->section.panLeft,
                                               row->section.tiltBottom - row->section.tiltTop));
        }
    }
    // Above the limit nothing can be rendered without an output file: OK
    // waits for one, whatever the kind of document.
    toolbox->OkButton->setEnabled(!direct || !imageFile.empty() || !pageFile.empty());
    // Lifts any height limit first, because Qt would clamp the resize that follows to it.
    toolbox->setMaximumHeight(kUnlimited);
    updateRenderBoxSize();
}

void ToolboxRender::initCropSize(bool recrop, bool propose)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    PanoramaProject& project = *window->project;
    PanoramaOptions& options = project.options;
    PanoramaBase* doc = project.document;
    singlerow::PanoramaSingleRow* row = rowOf(window);
    const ProjectState& state = project.state;
    const bool useRecord =
        !recrop && row && state.renderStarted && !state.flagE && state.flagF && row->lastRender.hasRender;
    // Crop, offset and projection are taken from the last render as a set, as they describe one
    // view. Its size factor is taken only when a new one is asked for.
    if (useRecord) {
        row->cropQuad = row->lastRender.crop;
        row->panOffset = row->lastRender.panOffset;
        if (propose) options.renderScale = row->lastRender.renderScale;
        options.renderProjection = row->lastRender.projection;
    } else {
        if (propose) {
            // The full resolution can be measured only at factor 1.
            options.renderScale = 1.0;
            int W = 0, H = 0;
            outputSize(window, W, H);
            // A setting of 5 is raised to 10 and 20000 lowered to 10000; zero or a negative value
            // means 250.
            const int proposed = globalConfig.proposedRenderSize > 0
                                     ? std::clamp(globalConfig.proposedRenderSize, kMinProposedMegapixels,
                                                  kMaxProposedMegapixels)
                                     : kDefaultProposedMegapixels;
            const double L = proposed * 1e6;
            const double full = double(W) * double(H);
            // The factor scales both sides, hence the root: 40000 x 20000 is 800 megapixels, and
            // for 250 the factor is about 0.559, giving roughly 22361 x 11180. Smaller and empty
            // crops stay at 1, which also avoids dividing by zero.
            options.renderScale = full > L ? std::sqrt(L / full) : 1.0;
        }
        // An imported panorama gets its own field of view and horizon back, or the full 360
        // degrees when the first image repeats. Other documents return to projection 0.
        if (doc->importedPano() && row) {
            row->section.panRight = options.config.repeatFirst ? 360.0 : row->importedFov;
            options.config.verticalCentre = row->importedHorizon;
        } else {
            options.renderProjection = 0;
        }
    }
    // The bar shows whole percents; the factor itself is kept as it was.
    const double f = options.renderScale;
    ui.cropSizeBar->setValue(int(f * 100.0));
    // Called explicitly because the bar sends no signal when it already stands at this value.
    cropSizeBarValueChanged(0);
    // The handler has just stored whole percents, for example 0.55 for 0.559; this puts the exact
    // factor back.
    options.renderScale = f;
}

void ToolboxRender::resetClicked(MDIChildWin* window)
{
    if (!window) return;
    window->project->options.renderProjection = 0;
    window->project->document->calcCrop(window->project->options.config.repeatFirst);
    // The new crop must exist by now, since the proposed size is measured on it. The option
    // controls also return to the project's stored values, dropping choices not yet confirmed with
    // OK.
    initRenderBox(true, true);
}

void ToolboxRender::resetFOVButtonClicked()
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    window->project->options.renderProjection = 0;
    window->project->document->calcCrop(window->project->options.config.repeatFirst);
    // Only the crop is reset here: the size factor and the option controls keep their values,
    // unlike in resetClicked.
    initCropSize(true, false);
    repaintView(window);
    parentFormUpdate();
}

void ToolboxRender::cropProjectionBoxIndexChanged(int)
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return;
    // The list position is itself the stored projection, 0 for equirectangular and 1 for
    // cylindrical, so the items must keep their order.
    window->project->options.renderProjection = ui.cropProjectionBox->currentIndex();
    updateCropLabel();
}

// The aspect ratio and the full-sphere crop apply to documents of the
// multi-row kind only; their controls stay hidden for every other.
void ToolboxRender::aspectRatioBoxChanged(int) {}
void ToolboxRender::equirectangularButtonClicked() {}
