/*
 * Shows the exposure and white balance values of a project on one tool-box page and connects the
 * page's controls to their slots. The constructor builds the page once and keeps a pointer to its
 * second tab; formUpdate then copies project values into the controls, one way, and can run any
 * number of times. The photo comes from the active window's selection through currentImage, while
 * the panorama-wide values come from the project passed in. Stored factors become EV through log2,
 * with sliders counting 80 steps to one EV. The updating flag is true for as long as formUpdate
 * writes, because setValue emits the same valueChanged signals as a user's drag.
 */
#include "toolbox/ToolboxExposure.h"

#include "core/CLocale.h"
#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "docview/MDIChildWin.h"
#include "docview/PanoramaEditorHelper.h"
#include "project/InputImage.h"
#include "project/PanoramaProject.h"
#include "singlerow/OldSRExposureCorrection.h"
#include "toolbox/ToolboxDialog.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace kvl;

namespace {

// A translated line with one whole number and one value of two decimals
// ("Bild %d: %.2f EV"). A translation asking for anything else would read
// arguments that are not there: the untranslated text is used instead.
QString imageLine(const QString& translated, const char* source, int number, double value)
{
    QByteArray pattern = translated.toLatin1();
    // The number must come before the value, since asprintf takes its arguments in that order.
    // Exactly two percent signs rules out a further placeholder, and also a literal "%%".
    const int d = pattern.indexOf("%d"), f = pattern.indexOf("%.2f");
    const bool wellFormed = pattern.count('%') == 2 && d >= 0 && f > d;
    if (!wellFormed) pattern = source;
    // Formatted in "C", shown with the decimal separator of the language on
    // screen.
    return kvl::withLocaleDecimals(QString::asprintf(pattern.constData(), number, value));
}

// A translated text with one "%d" and "%s" places filled in order; places
// beyond the texts given stay as they are.
QString fillTexts(QString pattern, int number, std::initializer_list<QString> texts)
{
    pattern.replace(QStringLiteral("%d"), QString::number(number));
    int from = 0;
    for (const QString& text : texts) {
        const int at = pattern.indexOf(QStringLiteral("%s"), from);
        if (at < 0) break;
        pattern.replace(at, 2, text);
        // Searching resumes after the inserted text, so a "%s" inside that text is not taken for
        // the next place.
        from = at + text.size();
    }
    return pattern;
}

// Slider steps of a stored value: truncated, and 0 for a value a damaged
// project made infinite or not a number (the slider clamps the rest).
int steps(double v) { return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 0; }

// A factor as EV with two decimals and "+" before positive values.
QString signedEV(double factor, const char* unit)
{
    // A factor of 2 gives "+1.00", 0.5 gives "-1.00" and 1 gives "0.00" without a sign, each
    // followed by the unit.
    const double ev = std::log2(factor);
    return kvl::withLocaleDecimals(QString::asprintf(ev > 0 ? "+%.2f%s" : "%.2f%s", ev, unit));
}

} // namespace

ToolboxExposure::ToolboxExposure(ToolboxDialog* owner) : ToolboxBase(owner)
{
    page = new QWidget(owner);
    page->hide();
    ui.setupUi(page);
    // The check boxes use clicked, which setChecked does not emit, so formUpdate can set them
    // without running these slots. The valueChanged signals below do fire on setValue.
    connect(ui.expCorrCheck, &QCheckBox::clicked, this, &ToolboxExposure::expCorrCheckClicked);
    connect(ui.expMatchCheck, &QCheckBox::clicked, this, &ToolboxExposure::expMatchCheckClicked);
    connect(ui.exposureNoBandBox, &QCheckBox::clicked, this, &ToolboxExposure::exposureNoBandBoxClicked);
    connect(ui.wbMatchCheck, &QCheckBox::clicked, this, &ToolboxExposure::wbMatchCheckClicked);
    const auto bar = [this](QSlider* slider, void (ToolboxExposure::*slot)(int)) {
        connect(slider, &QSlider::valueChanged, this, slot);
    };
    const auto evBox = [this](QDoubleSpinBox* box, void (ToolboxExposure::*slot)(double)) {
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, slot);
    };
    bar(ui.expCorrAmBar, &ToolboxExposure::expCorrAmBarValueChanged);
    // valueChanged has more than one overload in Qt 5, so the int version has to be picked
    // explicitly.
    connect(ui.expCorrAmBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ToolboxExposure::expCorrAmBoxValueChanged);
    bar(ui.manualOverallEVBar, &ToolboxExposure::manualOverallEVBarValueChanged);
    evBox(ui.manualOverallEVBox, &ToolboxExposure::manualOverallEVBoxValueChanged);
    bar(ui.expMatchAmBar, &ToolboxExposure::expMatchAmBarValueChanged);
    connect(ui.expMatchAmBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ToolboxExposure::expMatchAmBoxValueChanged);
    bar(ui.expMatchBrightBar, &ToolboxExposure::expMatchBrightBarValueChanged);
    evBox(ui.expMatchBrightBox, &ToolboxExposure::expMatchBrightBoxValueChanged);
    bar(ui.wbGlobalRedBar, &ToolboxExposure::wbGlobalRedBarValueChanged);
    evBox(ui.wbGlobalRedBox, &ToolboxExposure::wbGlobalRedBoxValueChanged);
    bar(ui.wbGlobalBlueBar, &ToolboxExposure::wbGlobalBlueBarValueChanged);
    evBox(ui.wbGlobalBlueBox, &ToolboxExposure::wbGlobalBlueBoxValueChanged);
    bar(ui.wbImgRedBar, &ToolboxExposure::wbImgRedBarValueChanged);
    evBox(ui.wbImgRedBox, &ToolboxExposure::wbImgRedBoxValueChanged);
    bar(ui.wbImgBlueBar, &ToolboxExposure::wbImgBlueBarValueChanged);
    evBox(ui.wbImgBlueBox, &ToolboxExposure::wbImgBlueBoxValueChanged);
    // Index 1 is right just after setupUi; later the tab may be taken out, so the widget itself is
    // remembered and looked up with indexOf.
    whiteBalancePage = ui.tabWidget->widget(1);
}

void ToolboxExposure::onShow()
{
    if (toolbox->activeWindow()) ui.tabWidget->setCurrentIndex(0);
}

InputImage* ToolboxExposure::currentImage() const
{
    MDIChildWin* window = toolbox->activeWindow();
    if (!window) return nullptr;
    // The index can be negative or beyond the list; both count as no selection and yield null.
    const int i = window->project->editor->selectedIndex;
    const auto& images = window->project->document->images;
    if (i < 0 || i >= int(images.size())) return nullptr;
    return images[size_t(i)];
}

double ToolboxExposure::correctionEV(PanoramaProject* project, const InputImage& image)
{
    // The result depends on the project's current settings as well as on the photo. A divisor of 2
    // darkens and reads -1 EV, 0.5 reads +1 EV.
    const singlerow::SRExposureSettings settings{&project->options.config, project->options.expMatchAmount};
    // + 0.0 turns a correction of -0 into 0: the line never reads "-0.00".
    return -std::log2(singlerow::divisorOf(settings, image)) + 0.0;
}

void ToolboxExposure::showEV(QDoubleSpinBox* box, double ev)
{
    // Negative values bring their own minus sign and zero stays bare, so the prefix must be
    // cleared again when a positive value goes away.
    box->setPrefix(ev > 0 ? QStringLiteral("+") : QString());
    box->setValue(ev);
}

void ToolboxExposure::formUpdate(PanoramaProject* project)
{
    if (!project || !project->document) return;
    // Set after the early return above and cleared at the very end; a return added in between
    // would leave the flag stuck at true.
    updating = true;
    const bool multiRow = project->document->type == panoMultiRow;
    // removeTab takes the page out without deleting it, so the same widget can be added again when
    // a multi-row project follows. indexOf gives -1 while it is out, which keeps repeated calls
    // from adding or removing it twice.
    const int wbTab = ui.tabWidget->indexOf(whiteBalancePage);
    if (!multiRow && wbTab >= 0)
        ui.tabWidget->removeTab(wbTab);
    else if (multiRow && wbTab < 0)
        ui.tabWidget->addTab(whiteBalancePage, tr("Weißabgleich"));

    InputImage* image = currentImage();
    // Photos are counted from 1 on screen, from 0 in the list.
    const int number = project->editor ? project->editor->selectedIndex + 1 : 0;
    QString line, wbLine;
    if (image) {
        const double shown = correctionEV(project, *image);
        line = shown > 0 ? imageLine(QObject::tr("Bild %d: +%.2f EV"), "Bild %d: +%.2f EV", number, shown)
                         : imageLine(QObject::tr("Bild %d: %.2f EV"), "Bild %d: %.2f EV", number, shown);
        const ZTRegistration::ExposureCorrection* x = image->projection.exposure;
        // A photo without an exposure record gets no white balance line, and the label is emptied
        // below.
        if (multiRow && x)
            wbLine = fillTexts(QObject::tr("Bild %d: R/B %s %s"), number,
                               {signedEV(x->whiteBalance[0], "/"), signedEV(x->whiteBalance[2], " EV")});
    }
    ui.expImageLabel->setText(line);
    ui.wbImageLabel->setText(wbLine);

    const _panoconfig& c = project->options.config;
    ui.expCorrCheck->setChecked(c.expCorr);
    ui.expMatchCheck->setChecked(c.expMatch);
    ui.manualOverallEVBar->setValue(steps(c.overallEV));
    // The added 0.5 rounds, because steps truncates: 0.29 times 100 is slightly below 29 in
    // floating point and would otherwise show as 28.
    const int match = steps(100.0 * project->options.expMatchAmount + 0.5);
    ui.expMatchAmBar->setValue(match);
    ui.expMatchAmBox->setValue(match);
    for (QWidget* w : std::initializer_list<QWidget*>{ui.expMatchAmBar, ui.expMatchAmBox, ui.expMatchLabel2})
        w->setEnabled(c.expMatch);
    // overallEV is stored in slider steps, so 40 puts the slider at 40 and the box at +0.50.
    showEV(ui.manualOverallEVBox, c.overallEV / 80.0);
    ui.expCorrAmBar->setValue(steps(c.expCorrAmount));
    ui.expCorrAmBox->setValue(steps(c.expCorrAmount));
    for (QWidget* w : std::initializer_list<QWidget*>{ui.expCorrAmBar, ui.expCorrAmBox, ui.expAmLabel2})
        w->setEnabled(c.expCorr);
    const double* wb = project->options.wbGlobal;
    // Global white balance is stored as factors: 2 puts the slider at 80 and the box at +1.00. A
    // factor of 0 has an infinite logarithm, which steps turns into slider position 0.
    ui.wbGlobalRedBar->setValue(steps(80.0 * std::log2(wb[0])));
    showEV(ui.wbGlobalRedBox, std::log2(wb[0]));
    ui.wbGlobalBlueBar->setValue(steps(80.0 * std::log2(wb[2])));
    showEV(ui.wbGlobalBlueBox, std::log2(wb[2]));

    const ZTRegistration::ExposureCorrection* x = image ? image->projection.exposure : nullptr;
    // Without a record the factors default to 1, which is 0 EV.
    const double brightness = x ? x->gain2 : 1.0;
    // gain2 works as a divisor, hence the minus sign: 0.5 means one EV brighter and puts the
    // slider at 80.
    ui.expMatchBrightBar->setValue(image ? steps(-80.0 * std::log2(brightness)) : 0);
    showEV(ui.expMatchBrightBox, image ? -std::log2(brightness) : 0.0);
    // Brightness needs just a selected photo, whereas the photo's white balance controls below
    // also need its exposure record to exist.
    ui.expMatchBrightBar->setEnabled(image);
    ui.expMatchBrightBox->setEnabled(image);
    const double red = x ? x->whiteBalance[0] : 1.0, blue = x ? x->whiteBalance[2] : 1.0;
    ui.wbImgRedBar->setValue(steps(80.0 * std::log2(red)));
    showEV(ui.wbImgRedBox, std::log2(red));
    ui.wbImgBlueBar->setValue(steps(80.0 * std::log2(blue)));
    showEV(ui.wbImgBlueBox, std::log2(blue));
    for (QWidget* w : std::initializer_list<QWidget*>{ui.wbImgRedBar, ui.wbImgRedBox, ui.wbImgBlueBar, ui.wbImgBlueBox})
        w->setEnabled(x != nullptr);

    ui.Label2->setEnabled(image);
    // This setting comes from the program-wide configuration, so it stays the same when another
    // project is shown.
    ui.exposureNoBandBox->setChecked(globalConfig.exposureViewMode != 0);
    ui.wbMatchCheck->setChecked(project->options.wbMatch);
    updating = false;
}
