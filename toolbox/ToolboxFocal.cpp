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
#include <QIcon>

#include <algorithm>
#include <cmath>

// The page's own pictures live in the ui library, which is static.
static void initLensPageResources() { Q_INIT_RESOURCE(lenspages); }

using namespace kvl;

namespace {

// Heights of the advanced box, closed and open.
constexpr int kAdvancedClosed = 28, kAdvancedOpen = 169;
bool isFisheye(int32_t kind) { return kind == 3 || kind == 4; }

// The converter caption shares its row with the check box; where the
// interface font is wider than the form was drawn for, it starts after the
// check box's text and wraps onto a second line rather than running into it.
void fitConverterCaption(QCheckBox* box, QLabel* caption)
{
    const QRect row = caption->geometry();
    const int textEnd = box->x() + box->sizeHint().width() + 4;
    if (textEnd <= row.x() + row.width() - caption->sizeHint().width()) return;
    const int left = std::max(row.x(), textEnd);
    caption->setWordWrap(true);
    caption->setGeometry(left, row.y() - 6, row.right() - left + 1, row.height() + 12);
}

// A caption in front of a control: widened to its text, the control moved
// along when they would meet.
void fitCaption(QLabel* caption, QWidget* control)
{
    const int needed = caption->sizeHint().width();
    if (needed <= caption->width()) return;
    caption->resize(needed, caption->height());
    const int gap = caption->x() + needed + 1 - control->x();
    if (gap > 0) control->move(control->x() + gap, control->y());
}

// A check box whose text is wider than the box the form gives it: the text
// breaks at the last space that fits onto a second line, and the control
// below moves down by the height that adds.
void fitCheckBoxText(QCheckBox* box, QWidget* below)
{
    const QString text = box->text();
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
    below->move(below->x(), below->y() + box->height() - before);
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
    fitConverterCaption(ui.converterBox, ui.converterLabel1);
    fitCaption(ui.detectionLabel, ui.detectionBox);
    fitCheckBoxText(ui.metaDataAlignBox, ui.gridAlignButton);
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
    ui.hfovLabel1->setText(QString::asprintf(qo("( HFoV: %.2f° )").toUtf8().constData(), angle * 180.0 / M_PI));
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
    ui.advancedBox->setFixedHeight(ui.advancedBox->isChecked() ? kAdvancedOpen : kAdvancedClosed);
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
