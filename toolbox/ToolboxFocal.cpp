#include "toolbox/ToolboxFocal.h"

#include "widgets/Translate.h"
#include "core/Config.h"
#include "core/PanoImage.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoScrollCanvas.h"
#include "docview/PanoramaEditorHelper.h"
#include "imageio/PanoramaMetadata.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"
#include "toolbox/ToolboxGridAlign.h"
#include "toolbox/ToolboxWindowHost.h"

#include <QFontMetrics>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

// The page's own pictures live in the ui library, which is static.
static void initLensPageResources() { Q_INIT_RESOURCE(lenspages); }

using namespace kvl;

namespace {

// Heights of the advanced box, closed and open.
constexpr int kAdvancedClosed = 28, kAdvancedOpen = 169;
bool isFisheye(int32_t kind) { return kind == 3 || kind == 4; }

// The form is drawn with absolute positions for the German texts; where a
// translation or the interface font is wider, the rows are fitted again when
// the page is shown, as wide as the box they stand in allows.
constexpr int kBoxMargin = 4;

int rightEdge(const QWidget* w) { return w->parentWidget()->width() - kBoxMargin; }

// The page's numbers take the decimal point in every language. A German or
// French typist's comma would be read as a thousands mark ("33,25" became
// 332 mm), so it is typed as the point it means.
class CommaAsPoint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() != QStringLiteral(",")) return false;
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."),
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(watched, &point);
        return true;
    }
};

void moveAlong(std::initializer_list<QWidget*> row, int dx)
{
    for (QWidget* w : row) w->move(w->x() + dx, w->y());
}

void moveDown(const std::vector<QWidget*>& below, int dy)
{
    for (QWidget* w : below) w->move(w->x(), w->y() + dy);
}

void widenBy(QWidget* control, int lacking, std::initializer_list<QWidget*> after)
{
    if (lacking <= 0) return;
    control->resize(control->width() + lacking, control->height());
    moveAlong(after, lacking);
}

// A control (or a caption with nothing in front of it) widened to what its
// text needs; what follows on its row moves along.
void widenToText(QWidget* control, std::initializer_list<QWidget*> after = {})
{
    widenBy(control, control->sizeHint().width() - control->width(), after);
}

// A spin box widened until its value shows whole, with a digit to spare
// where asked (a focal length of 38.40mm may become 100.00mm). The field its
// text stands in is what the style leaves of the box beside the buttons; the
// text keeps two pixels from either side of it.
void widenSpin(QAbstractSpinBox* spin, QString shown, bool spareDigit, std::initializer_list<QWidget*> after)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = QRect(QPoint(), spin->size());
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                         QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    const int field = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin).width();
    if (spareDigit) shown += QLatin1Char('0');
    const int needed = QFontMetrics(spin->font()).horizontalAdvance(shown) + 4;
    widenBy(spin, needed - field, after);
}

void widenSpin(QDoubleSpinBox* spin, bool spareDigit, std::initializer_list<QWidget*> after = {})
{
    const QString shown = spin->prefix() + QString::number(spin->value(), 'f', spin->decimals()) + spin->suffix();
    widenSpin(spin, shown, spareDigit, after);
}

void widenSpin(QSpinBox* spin, std::initializer_list<QWidget*> after = {})
{
    widenSpin(spin, spin->prefix() + QString::number(spin->value()) + spin->suffix(), false, after);
}

// A control kept inside its box: what runs past the right edge is taken
// from its width.
void keepInside(QWidget* control)
{
    const int over = control->geometry().right() - rightEdge(control);
    if (over > 0) control->resize(control->width() - over, control->height());
}

// A caption in front of a control, widened to its text: a right-aligned one
// grows to the left first, as far as the box's margin; what it still lacks
// moves the control and the rest of the row along.
void fitCaption(QLabel* caption, std::initializer_list<QWidget*> row)
{
    int lacking = caption->sizeHint().width() - caption->width();
    if (lacking <= 0) return;
    if (caption->alignment() & Qt::AlignRight) {
        const int left = std::min(caption->x(), std::max(kBoxMargin, caption->x() - lacking));
        lacking -= caption->x() - left;
        caption->setGeometry(left, caption->y(), caption->geometry().right() - left + 1, caption->height());
    }
    widenBy(caption, lacking, row);
}

// A caption at the end of its row: it takes the rest of the row; where its
// text is wider than that, the row first moves left into the room its
// right-aligned first caption has to spare, and what is still lacking wraps
// the text onto a second line, centred on the row. A caption whose text
// changes while the page is open (`twoLines`) has room for a second line
// whatever it shows now.
void fitLastCaption(QLabel* last, QLabel* first, std::initializer_list<QWidget*> row, bool twoLines = false)
{
    if (last->wordWrap()) {
        last->resize(rightEdge(last) - last->x() + 1, last->height());
        return;
    }
    const int needed = last->sizeHint().width();
    const int over = last->x() + needed - 1 - rightEdge(last);
    if (over > 0 && first && (first->alignment() & Qt::AlignRight)) {
        const int spare = std::min(over, std::max(0, first->width() - first->sizeHint().width()));
        first->resize(first->width() - spare, first->height());
        moveAlong(row, -spare);
    }
    last->resize(rightEdge(last) - last->x() + 1, last->height());
    if (needed <= last->width() && !twoLines) return;
    last->setWordWrap(true);
    const int line = last->fontMetrics().lineSpacing();
    int height = last->heightForWidth(last->width());
    if (twoLines && height < 2 * line) height += line;
    height = std::max(last->height(), height);
    last->setGeometry(last->x(), last->y() + (last->height() - height) / 2, last->width(), height);
}

// The camera row: the type box as wide as its widest type, as far as the
// button beside it (when it is shown) leaves room; the button keeps its place
// where it can and stays inside the box.
void fitCameraRow(QComboBox* types, QPushButton* define)
{
    widenToText(define);
    const int reserved = define->isHidden() ? 0 : define->width() + 5;
    types->resize(std::min(types->sizeHint().width(), rightEdge(types) - reserved - types->x() + 1), types->height());
    const int x = std::max(define->x(), types->geometry().right() + 5);
    define->move(std::min(x, rightEdge(define) - define->width() + 1), define->y());
}

// A line of text wider than its box starts at the box's margin; still too
// wide, it wraps onto a second line, and what stands below it moves down and
// the box grows by the line.
void fitLine(QLabel* line, const std::vector<QWidget*>& below, QWidget* box)
{
    if (line->wordWrap() || line->sizeHint().width() <= line->width()) return;
    line->setGeometry(kBoxMargin, line->y(), rightEdge(line) - kBoxMargin + 1, line->height());
    if (line->sizeHint().width() <= line->width()) return;
    line->setWordWrap(true);
    const int before = line->height();
    line->resize(line->width(), line->heightForWidth(line->width()));
    const int grown = line->height() - before;
    moveDown(below, grown);
    box->setMinimumHeight(box->minimumHeight() + grown);
}

// The converter caption shares its row with the check box: it starts after
// the check box, the factor and its sign stand at the box's right edge, and
// the caption wraps onto a second line between them rather than running into
// either.
void fitConverterCaption(QCheckBox* box, QLabel* caption, QWidget* factor, QWidget* sign)
{
    const int over = sign->geometry().right() - rightEdge(sign);
    if (over > 0) moveAlong({factor, sign}, -over);
    const QRect row = caption->geometry();
    const int textEnd = box->geometry().right() + 4;
    if (textEnd <= factor->x() - 2 - caption->sizeHint().width()) return;
    moveAlong({factor, sign}, rightEdge(sign) - sign->geometry().right());
    const int left = std::max(row.x(), textEnd);
    caption->setGeometry(left, row.y(), factor->x() - 2 - left, row.height());
    if (caption->sizeHint().width() <= caption->width()) return;
    caption->setWordWrap(true);
    const int height = std::max(row.height(), caption->heightForWidth(caption->width()));
    caption->setGeometry(left, row.y() + (row.height() - height) / 2, caption->width(), height);
}

// A check box whose text is wider than its box allows: the text breaks at
// the last space that fits onto a second line, and the controls below move
// down by the height that adds.
void fitCheckBoxText(QCheckBox* box, const std::vector<QWidget*>& below)
{
    keepInside(box);
    const QString text = box->text();
    if (text.contains(QLatin1Char('\n'))) return;
    const QFontMetrics metrics(box->font());
    const int indicator = box->sizeHint().width() - metrics.horizontalAdvance(text);
    const int room = box->width() - indicator;
    if (metrics.horizontalAdvance(text) <= room) return;
    int cut = text.lastIndexOf(QLatin1Char(' '));
    while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > room) cut = text.lastIndexOf(QLatin1Char(' '), cut - 1);
    if (cut <= 0) return;
    const int before = box->height();
    box->setText(text.left(cut) + QLatin1Char('\n') + text.mid(cut + 1));
    box->resize(box->width(), std::max(before, box->sizeHint().height()));
    moveDown(below, box->height() - before);
}

void fitTexts(Ui::focalWidget& ui)
{
    fitCaption(ui.focLabel1, {ui.focalLength, ui.estLabel1, ui.estEdit, ui.hfovLabel1});
    widenSpin(ui.focalLength, true, {ui.estLabel1, ui.estEdit, ui.hfovLabel1});
    widenToText(ui.estLabel1, {ui.estEdit, ui.hfovLabel1});
    widenSpin(ui.estEdit, {ui.hfovLabel1});
    // The field of view changes with the focal length.
    fitLastCaption(ui.hfovLabel1, ui.focLabel1, {ui.focalLength, ui.estLabel1, ui.estEdit, ui.hfovLabel1}, true);
    ui.estimateNote->resize(rightEdge(ui.estimateNote) - ui.estimateNote->x() + 1, ui.estimateNote->height());

    fitCaption(ui.camLabel, {ui.camTypeBox, ui.defineButton});
    fitCameraRow(ui.camTypeBox, ui.defineButton);
    const int clash = ui.defineButton->geometry().bottom() + 1 - ui.camLabel1->y();
    if (clash > 0) moveDown({ui.camLabel1, ui.camLabel2}, clash);
    fitCaption(ui.filmSizeLabel, {ui.filmWidth, ui.filmWidthLabel, ui.filmHeight});
    widenSpin(ui.filmWidth, true, {ui.filmWidthLabel, ui.filmHeight});
    // The "x" between the two sides stands apart from both.
    ui.filmWidthLabel->setGeometry(ui.filmWidth->geometry().right() + 4, ui.filmWidthLabel->y(),
                                   ui.filmWidthLabel->sizeHint().width(), ui.filmWidthLabel->height());
    ui.filmHeight->move(std::max(ui.filmHeight->x(), ui.filmWidthLabel->geometry().right() + 4), ui.filmHeight->y());
    widenSpin(ui.filmHeight, true);
    std::vector<QWidget*> below = {ui.line_2,        ui.lensLabel,     ui.lensCombo,       ui.vignettingBox,
                                   ui.converterBox,  ui.converterLabel1, ui.converterEdit, ui.converterLabel2,
                                   ui.cropImgButton};
    for (QWidget* w : {ui.camLabel1, ui.camLabel2}) keepInside(w);
    fitLine(ui.camLabel2, below, ui.filmBox);
    below.push_back(ui.camLabel2);
    fitLine(ui.camLabel1, below, ui.filmBox);
    fitCaption(ui.lensLabel, {ui.lensCombo});
    keepInside(ui.lensCombo);
    widenToText(ui.converterBox);
    widenSpin(ui.converterEdit, false, {ui.converterLabel2});
    fitConverterCaption(ui.converterBox, ui.converterLabel1, ui.converterEdit, ui.converterLabel2);
    widenToText(ui.cropImgButton);

    fitLastCaption(ui.label10, nullptr, {});

    fitCaption(ui.detectionLabel, {ui.detectionBox});
    widenToText(ui.detectionBox);
    keepInside(ui.detectionBox);
    fitCheckBoxText(ui.badCPRemovalBox, {ui.metaDataAlignBox, ui.gridAlignButton});
    fitCheckBoxText(ui.metaDataAlignBox, {ui.gridAlignButton});
}

PanoImage* photoOf(const InputImage* image)
{
    if (!image) return nullptr;
    return image->workImage ? image->workImage : image->image;
}

} // namespace

bool isRegularLens(int32_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == kLensStrongDistortion; }

int32_t& lensModeOf(PanoramaBase& document)
{
    return document.type == panoMultiRow ? document.options->lensModeMr : document.options->lensMode;
}

int32_t& falloffModeOf(PanoramaBase& document)
{
    return document.type == panoMultiRow ? document.options->falloffModeMr : document.options->falloffMode;
}

int shownLensKind(const PanoramaBase& document)
{
    const int32_t kind = document.type == panoMultiRow ? document.options->lensModeMr : document.options->lensMode;
    return kind == kLensStrongDistortion ? 1 : kind;
}

ToolboxFocal::ToolboxFocal(ToolboxDialog* owner) : ToolboxBase(owner)
{
    initLensPageResources();
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // The camera line and the field of view are written with a decimal
    // point in every language; the page's fields take the same mark, so
    // that one panel never shows "33,00mm" beside "24.00mm".
    QLocale point = QLocale::c();
    point.setNumberOptions(QLocale::OmitGroupSeparator);
    page->setLocale(point);
    auto* commaAsPoint = new CommaAsPoint(page);
    for (QDoubleSpinBox* box : page->findChildren<QDoubleSpinBox*>()) box->installEventFilter(commaAsPoint);
    // The focal length is taken when typed in (Enter, Tab, leaving the box),
    // not at every key: each value redraws the page, and a lens chosen for
    // the "3" of "33.25" wrote the box over under the typist's hands.
    ui.focalLength->setKeyboardTracking(false);

    for (const char* text :
         {QT_TRANSLATE_NOOP("QObject", "Digitalkamera"), QT_TRANSLATE_NOOP("QObject", "Analog 35mm-Film"),
          QT_TRANSLATE_NOOP("QObject", "APS Panorama"), QT_TRANSLATE_NOOP("QObject", "APS HD"),
          QT_TRANSLATE_NOOP("QObject", "APS Classic"), QT_TRANSLATE_NOOP("QObject", "Andere Filmgröße")})
        ui.camTypeBox->addItem(qo(text));
    for (const char* text :
         {QT_TRANSLATE_NOOP("QObject", "Regulär  (keine Verzeichnung)"),
          QT_TRANSLATE_NOOP("QObject", "Regulär  (geringe Verzeichnung)"),
          QT_TRANSLATE_NOOP("QObject", "Regulär  (starke Verzeichnung)"),
          QT_TRANSLATE_NOOP("QObject", "Vollbild-Fischauge"), QT_TRANSLATE_NOOP("QObject", "Rundbild-Fischauge")})
        ui.lensCombo->addItem(qo(text));
    QFont bold = ui.lensCombo->font();
    bold.setWeight(QFont::Bold);
    ui.lensCombo->setItemData(1, bold, Qt::FontRole);
    for (const char* text : {QT_TRANSLATE_NOOP("QObject", "Niedrig (schnell)"), QT_TRANSLATE_NOOP("QObject", "Normal"),
                             QT_TRANSLATE_NOOP("QObject", "Hoch"), QT_TRANSLATE_NOOP("QObject", "Sehr Hoch (langsam)")})
        ui.detectionBox->addItem(qo(text));
    ui.cropImgButton->setIcon(
        QIcon::fromTheme(QStringLiteral("c_crop"), QIcon(QStringLiteral(":/icons/icons/ZentrelIcons/png/c_crop.png"))));
    ui.advancedBox->setStyleSheet(QStringLiteral(
        "QGroupBox::indicator{ width: 16px; height: 16px; }"
        "QGroupBox::indicator:unchecked{ image: url(:/treeBranch/BMPS/png/branchClosed.png); }"
        "QGroupBox::indicator:unchecked:hover{ image: url(:/treeBranch/BMPS/png/branchClosedHover.png); }"
        "QGroupBox::indicator:checked{ image: url(:/treeBranch/BMPS/png/branchOpen.png); }"
        "QGroupBox::indicator:checked:hover{ image: url(:/treeBranch/BMPS/png/branchOpenHover.png); }"));

    connect(ui.exifButton, &QPushButton::clicked, this, &ToolboxFocal::exifButtonClicked);
    connect(ui.advancedBox, &QGroupBox::toggled, this, &ToolboxFocal::advancedBox_toggled);
    connect(ui.focalLengthMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxFocal::focalLengthModeIndexChanged);
    connect(ui.defineButton, &QPushButton::clicked, this, &ToolboxFocal::defineButtonClicked);
    connect(ui.camTypeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxFocal::camTypeBoxIndexChanged);
    connect(ui.cropImgButton, &QPushButton::clicked, this, &ToolboxFocal::cropImgButtonClicked);
    connect(ui.projComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxFocal::projComboBoxIndexChanged);
    connect(ui.detectionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxFocal::detectionBoxIndexChanged);
    connect(ui.badCPRemovalBox, &QCheckBox::clicked, this, &ToolboxFocal::badCPRemovalBoxClicked);
    connect(ui.metaDataAlignBox, &QCheckBox::clicked, this, &ToolboxFocal::metaDataAlignBoxClicked);
    connect(ui.vignettingBox, &QCheckBox::clicked, this, &ToolboxFocal::vignettingBoxClicked);
    connect(ui.lensCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolboxFocal::lensComboIndexChanged);
    connect(ui.horizonEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxFocal::horizonEditValueChanged);
    connect(ui.converterBox, &QCheckBox::clicked, this, &ToolboxFocal::converterBoxClicked);
    connect(ui.focalLength, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxFocal::focalLengthValueChanged);
    connect(ui.estEdit, qOverload<int>(&QSpinBox::valueChanged), this, &ToolboxFocal::estEditValueChanged);
    connect(ui.filmWidth, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxFocal::filmWidthValueChanged);
    connect(ui.filmHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxFocal::filmHeightValueChanged);
    connect(ui.converterEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ToolboxFocal::converterEditValueChanged);
    connect(ui.gridAlignButton, &QPushButton::clicked, this, &ToolboxFocal::gridAlignButtonClicked);
    ui.advancedBox->setChecked(false);
    lensIndex = 0;
    updating = stitchPending = false;
}

MDIChildWin* ToolboxFocal::window() const { return toolbox->activeWindow(); }

void ToolboxFocal::repaintCanvas(MDIChildWin* w)
{
    if (w && w->canvas) w->canvas->viewport()->repaint();
}

void ToolboxFocal::formUpdate(PanoramaProject* project)
{
    if (!project || !project->document || !project->document->metadata) return;
    PanoramaBase& document = *project->document;
    PanoramaOptions& options = project->options;
    _panoconfig& c = options.config;
    const PanoramaMetadata& meta = *document.metadata;
    const bool multiRow = document.type == panoMultiRow;
    updating = true;
    c.lensConfirmed = true;

    // Fisheyes and multi-row projects have no projection or horizon of
    // their own; they show the advanced box instead.
    const bool rowSettings = !multiRow && options.lensMode < 3;
    for (QWidget* w : {ui.projHorWidget, static_cast<QWidget*>(ui.projectionBox), static_cast<QWidget*>(ui.horBox)})
        w->setVisible(rowSettings);
    ui.advancedBox->setVisible(!rowSettings);
    page->adjustSize();
    toolbox->adjustSize();
    page->adjustSize();
    toolbox->adjustSize();
    toolbox->SetDetailed(true);

    const int type = c.cameraType;
    if (type >= 0 && type <= 5) ui.camTypeBox->setCurrentIndex(type);
    QWidget* const filmSize[] = {ui.filmWidth, ui.filmHeight, ui.filmWidthLabel, ui.filmSizeLabel};
    QWidget* const cameraLines[] = {ui.camLabel1,    ui.camLabel2,     ui.exifButton,    ui.converterLabel1,
                                    ui.converterLabel2, ui.converterBox, ui.converterEdit, ui.defineButton};
    if (type >= 1 && type <= 5) {
        ui.focalBox->setTitle(qo("Brennweite"));
        ui.focalLengthMode->setEnabled(true);
        for (QWidget* w : filmSize) {
            w->setVisible(true);
            w->setEnabled(type == 5);
        }
        for (QWidget* w : cameraLines) w->setVisible(false);
    } else if (type == 0) {
        ui.focalBox->setTitle(qo("Brennweite (35mm-Kleinbild-Äquivalent)"));
        for (QWidget* w : {static_cast<QWidget*>(ui.filmWidth), static_cast<QWidget*>(ui.filmHeight),
                           static_cast<QWidget*>(ui.filmWidthLabel)}) {
            w->setEnabled(false);
            w->setVisible(false);
        }
        ui.filmSizeLabel->setVisible(false);
        for (QWidget* w : {static_cast<QWidget*>(ui.camLabel1), static_cast<QWidget*>(ui.camLabel2),
                           static_cast<QWidget*>(ui.converterLabel1), static_cast<QWidget*>(ui.converterLabel2),
                           static_cast<QWidget*>(ui.converterBox), static_cast<QWidget*>(ui.converterEdit)})
            w->setVisible(true);
        ui.exifButton->setVisible(meta.focalLength35 != 0);
        if (meta.focalLength35 == 0) c.useExif = false;
        const bool converter = c.useConverter && c.useExif && meta.focalLength35 != 0;
        ui.converterBox->setChecked(c.useConverter);
        for (QWidget* w : {static_cast<QWidget*>(ui.converterLabel1), static_cast<QWidget*>(ui.converterLabel2),
                           static_cast<QWidget*>(ui.converterEdit)})
            w->setEnabled(converter);
        ui.converterBox->setEnabled(c.useExif);
        ui.converterEdit->setValue(converter ? c.converterFactor / 1000.0 : 1.0);
        ui.focalLengthMode->setEnabled(!c.useExif);
        ui.defineButton->setVisible(!meta.exifMake.empty() && !meta.exifModel.empty() && meta.focalLength != 0 &&
                                    meta.cameraModel.empty());
    }

    if (multiRow && c.useExif) takeExifFocalLength(document);
    ui.focalLength->setValue(c.focalLength);
    if (!document.images.empty()) updateHFovLabel();
    ui.vignettingBox->setChecked(falloffModeOf(document) == 1);

    lensIndex = shownLensKind(document);
    ui.lensCombo->setCurrentIndex(lensIndex >= 0 && lensIndex <= 4 ? lensIndex : -1);
    QWidget* const converterRow[] = {ui.converterBox, ui.converterLabel1, ui.converterLabel2, ui.converterEdit};
    if (lensIndex >= 3) {
        ui.cropImgButton->setVisible(lensIndex == 4);
        c.useConverter = false;
        for (QWidget* w : converterRow) w->setVisible(false);
    } else {
        ui.cropImgButton->setVisible(false);
        for (QWidget* w : converterRow) w->setVisible(true);
    }

    ui.filmWidth->setValue(c.filmWidth);
    ui.filmHeight->setValue(c.filmHeight);
    ui.estEdit->setValue(c.focalRange);
    const int mode = c.focalSearch;
    if (mode == 0) {
        ui.focalLengthMode->setCurrentIndex(0);
        for (QWidget* w : {static_cast<QWidget*>(ui.estLabel1), static_cast<QWidget*>(ui.estEdit),
                           static_cast<QWidget*>(ui.focLabel1), static_cast<QWidget*>(ui.focalLength),
                           static_cast<QWidget*>(ui.hfovLabel1)})
            w->setEnabled(false);
    } else if (mode == 1 || mode == 2) {
        ui.focalLengthMode->setCurrentIndex(mode);
        ui.estLabel1->setEnabled(mode == 1);
        ui.estEdit->setEnabled(mode == 1);
        ui.focLabel1->setEnabled(true);
        const bool typed = !c.useExif || type != 0;
        ui.focalLength->setEnabled(typed);
        ui.hfovLabel1->setEnabled(typed);
    }
    // Neither the photos nor the user gave the stitch a focal length to
    // start from: after a stitch (the lens step takes the project back to
    // its started stage; a stitch that failed or was cancelled goes back to
    // the photos as loaded) the value shown, greyed as the automatic mode
    // has it, is the stitch's own estimate, and the page says so.
    ui.estimateNote->setVisible(project->state.stage > kStageImagesLoaded && mode == 0 && meta.focalLength35 == 0);
    ui.projComboBox->setCurrentIndex(c.spherical ? 1 : 0);
    if (c.verticalCentreSet) {
        ui.horizonEdit->setValue(int(100.0 - 100.0 * c.verticalCentre + 0.5));
        ui.horizonEdit->setEnabled(true);
    } else {
        ui.horizonEdit->setValue(50);
        ui.horizonEdit->setEnabled(false);
    }
    if (options.detection >= 0 && options.detection <= 3) ui.detectionBox->setCurrentIndex(options.detection);
    ui.badCPRemovalBox->setChecked(options.autoOptimize);
    ui.metaDataAlignBox->setChecked(document.alignment.metaDataEnabled());
    ui.metaDataAlignBox->setEnabled(allPhotosHaveGimbalAngles(document));
    page->layout()->activate();
    const int boxHeight = ui.filmBox->minimumHeight();
    fitTexts(ui);
    if (ui.filmBox->minimumHeight() != boxHeight) {
        page->adjustSize();
        toolbox->adjustSize();
    }
    updating = false;
}

void ToolboxFocal::updateHFovLabel()
{
    MDIChildWin* w = window();
    if (!w || w->project->document->images.empty()) return;
    PanoramaBase& document = *w->project->document;
    const PanoImage* photo = photoOf(document.images[0]);
    if (!photo) return;
    const _panoconfig& c = w->project->options.config;
    const double W = photo->width, H = photo->height;
    const double d = std::sqrt(c.filmWidth * c.filmWidth + c.filmHeight * c.filmHeight);
    double f = std::sqrt(W * W + H * H) / std::max(1.0, d) * c.focalLength;
    if (f == 0) f = 1;
    const int32_t kind = document.type == panoMultiRow ? document.options->lensModeMr : document.options->lensMode;
    const double angle = isFisheye(kind) ? W / f : 2.0 * std::atan(W / (2.0 * f));
    // QString::asprintf formats in the C locale: a point in every language.
    QString text = QString::asprintf(qo("( HFoV: %.2f° )").toUtf8().constData(), angle * 180.0 / M_PI);
    // The caption may wrap onto a second line, but never inside its brackets.
    text.replace(QLatin1String("( "), QStringLiteral("(\u00a0")).replace(QLatin1String(" )"), QStringLiteral("\u00a0)"));
    ui.hfovLabel1->setText(text);
}

void ToolboxFocal::onShow()
{
    MDIChildWin* w = window();
    if (!w) return;
    PanoramaProject& project = *w->project;
    _panoconfig& c = project.options.config;
    c.focalSearch = project.options.focalSearchSetting;
    updateCamBox();
    // A wide angle gets the strong-distortion model once per project; a
    // fisheye keeps its kind.
    int32_t& lens = lensModeOf(*project.document);
    if (c.focalLength <= kWideAngleLimit && globalConfig.autoStrongDistortion && !project.state.strongLensApplied &&
        isRegularLens(lens)) {
        lens = 2;
        project.state.strongLensApplied = true;
    }
    formUpdate(&project);
    advancedBox_toggled(ui.advancedBox->isChecked());
}

void ToolboxFocal::advancedBox_toggled(bool)
{
    // Texts wrapped onto second lines may need more than the form's height.
    const int open = std::max(kAdvancedOpen, ui.gridAlignButton->geometry().bottom() + 1 + kBoxMargin);
    ui.advancedBox->setFixedHeight(ui.advancedBox->isChecked() ? open : kAdvancedClosed);
    page->adjustSize();
    toolbox->adjustSize();
    ui.advancedBox->adjustSize();
    toolbox->adjustSize();
    page->adjustSize();
}

void ToolboxFocal::okClicked(MDIChildWin* w) { finish(w, true); }

void ToolboxFocal::cancelClicked(MDIChildWin* w) { finish(w, false); }

void ToolboxFocal::finish(MDIChildWin* w, bool confirmed)
{
    if (!w || !w->project || !w->project->document || !w->project->editor) return;
    PanoramaProject& project = *w->project;
    PanoramaOptions& options = project.options;
    PanoramaEditorHelper& editor = *project.editor;
    const bool multiRow = project.document->type == panoMultiRow;
    if (confirmed) {
        // Lens and vignetting count again as to be found by the stitch.
        options.lensFixed = false;
        options.vignettingFixed = false;
        // What was confirmed here are the project's presets: the stitch does
        // not ask for them as if none were set, and neither it nor the next
        // opening puts the EXIF focal length back over a length typed in.
        options.presetsAsked = true;
        options.useExifFocalLength = options.config.useExif;
    }
    const auto takeRegistration = [&]() {
        if (!confirmed || !multiRow) return;
        SetRegistrationQuality(&options.registration, options.detection);
        options.autoOptimize = ui.badCPRemovalBox->isChecked();
    };
    const auto leaveMode = [&]() {
        editor.enterEditMode(kEditScroll, 0);
        w->EditMode(kEditScroll);
    };
    if (project.state.stage <= kStageImagesLoaded) {
        takeRegistration();
        leaveMode();
        if (stitchPending) {
            stitchPending = false;
            if (stitchCommands && toolbox->action == kToolboxStitch360) stitchCommands->stitchClosedRow();
            if (stitchCommands && toolbox->action == kToolboxStitchPartial) stitchCommands->stitchPartial();
        } else {
            if (project.state.stage == kStageImagesLoaded) {
                editor.editMode = kEditSelect;
                editor.selectedIndex = project.document->images.empty() ? -1 : 0;
            }
            w->EditMode(kEditSelect);
        }
        if (ToolboxWindowHost* host = toolbox->windowHost()) host->updateControls();
        repaintCanvas(w);
        return;
    }
    // Stitching had started: stitch again with the new settings.
    stitchPending = false;
    if (confirmed && multiRow) {
        takeRegistration();
        project.state.stage = 2;
    }
    leaveMode();
    if (stitchCommands) stitchCommands->stitchPartial();
}
