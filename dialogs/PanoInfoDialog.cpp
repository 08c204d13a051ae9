/*
 * Lists the properties of a panorama as label and value rows in a tree view and copies them to the
 * clipboard as text. Each showing collects the rows afresh from the current project, builds a new
 * model from them and hands it to the view. Lens and vignetting rows are reserved first and filled
 * once the model exists, so their position must be remembered. The clipboard text is read back
 * from the model, so it matches what the view shows.
 */
#include "dialogs/PanoInfoDialog.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/ReportText.h"
#include "imageio/ColorManagement.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"
#include "project/PanoramaOptions.h"
#include "project/PanoramaProject.h"
#include "singlerow/PanoramaSingleRow.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QStandardItemModel>

namespace {

// Stands for a value that does not apply to the kind of panorama shown.
const QString kDash = QStringLiteral("-");

// One line of the list before it becomes model items; header lines are later set in bold on a
// coloured background across both columns.
struct Row {
    QString label, value;
    bool header = false;
};

int bytesPerPixel(kvl::tPixelType type)
{
    int bytes = 0, channels = 0;
    kvl::getPixelProperties(type, bytes, channels);
    return bytes;
}

} // namespace

PanoInfoDialog::PanoInfoDialog(QWidget* parent) : QDialog(parent)
{
    // Creates the child widgets, so it has to run before the layout is touched and the dialog is
    // scaled.
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    verticalLayout_2->setSpacing(2);
    shellDpiScale(this);
}

PanoInfoDialog::~PanoInfoDialog()
{
    // The view outlives this destructor body as a child widget, so it lets go of the model before
    // the model is deleted.
    treeView->setModel(nullptr);
    delete model_;
}

// Describes the first image of the project and writes two rows starting at the given one,
// replacing items already there. Missing projects, images, lens data or exposure data give dashes
// instead of numbers. Needs model_ to exist; returns the row after the two it wrote.
int PanoInfoDialog::addLensAndVignetting(kvl::PanoramaBase* p, int row)
{
    const kvl::InputImage* first = p && !p->images.empty() ? p->images[0] : nullptr;
    const kvl::ZTRegistration::ImageDistortion* lens = first ? first->projection.distortion : nullptr;
    QString lensText = QStringLiteral("[-,-,-,-,-,-]");
    if (lens) {
        const kvl::PanoImage* sized = first->image ? first->image : first->workImage;
        // The shift differs by orientation. A square picture, or none at all, uses the portrait
        // values.
        const bool landscape = sized && sized->width > sized->height;
        const double* shift = landscape ? lens->shiftLandscape : lens->shiftPortrait;
        lensText = reportFormat("[%.4f, %.4f, %.4f, %.4f, %.4f, %.4f]", lens->a, lens->b, lens->c, lens->d, shift[0],
                             shift[1]);
    }
    const kvl::ZTRegistration::ExposureCorrection* exposure = first ? first->projection.exposure : nullptr;
    // The three coefficients are shown just when the exposure data has vignetting switched on.
    const QString vignetting = exposure && exposure->vignetting
                                   ? reportFormat("[%.4f, %.4f, %.4f]", exposure->vig1, exposure->vig2, exposure->vig3)
                                   : QStringLiteral("[-,-,-]");
    model_->setItem(row, 0, new QStandardItem(reportText("Objektiv-Parameter [a,b,c,d,x,y]")));
    model_->setItem(row, 1, new QStandardItem(lensText));
    model_->setItem(row + 1, 0, new QStandardItem(reportText("Vignettierungsparameter [v1,v2,v3]")));
    model_->setItem(row + 1, 1, new QStandardItem(vignetting));
    return row + 2;
}

// Collects all rows in a vector first, because their number depends on the project type, the
// colour management and the number of images. The model is then created in its final size.
void PanoInfoDialog::showEvent(QShowEvent* event)
{
    // Remembered for the clipboard button, which puts this project's name above the rows.
    shownProject_ = project;
    kvl::PanoramaBase* p = project;
    if (!p) {
        QDialog::showEvent(event);
        // Queued, so the dialog closes after the running show event has finished and not in the
        // middle of it.
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    const bool document = p->type == kvl::panoDocument;
    // Null for any other kind of panorama; the three field of view rows then show dashes.
    const auto* row = dynamic_cast<const kvl::singlerow::PanoramaSingleRow*>(p);
    const bool imported = p->importedPano();
    const kvl::_panoconfig* config = p->options ? &p->options->config : nullptr;
    // A project without a state counts as stage 0 and is reported as not finished.
    const int stage = p->state ? p->state->stage : 0;

    std::vector<Row> rows;
    rows.push_back(
        {reportText("Panorama fertiggestellt"),
         reportText(stage >= 12 ? QT_TRANSLATE_NOOP("QObject", "ja") : QT_TRANSLATE_NOOP("QObject", "nein"))});
    rows.push_back({reportText("Größe (Pixel)"), reportFormat("%dx%d", int(p->width), int(p->height))});
    // 64-bit all the way: a panorama above 2^31 pixels keeps its true count.
    const long long pixels = (long long)(p->width) * (long long)(p->height);
    rows.push_back({reportText("Anzahl Pixel"),
                    pixels < 1000000
                        ? reportFormat("%lld", pixels)
                        : reportFormat(QT_TRANSLATE_NOOP("QObject", "%.2f Mio"), double(pixels) / 1000000.0)});
    // Counts three colour components without alpha: two bytes each if the result has 8 bytes per
    // pixel, otherwise one byte each, also when there is no result yet. A panorama of 4000x2000
    // has 8,000,000 pixels and so 24,000,000 bytes, shown as 22.89 MB.
    const int perPixel = p->result && bytesPerPixel(kvl::tPixelType(p->result->pixelType)) == 8 ? 6 : 3;
    const double bytes = double(pixels) * perPixel;
    rows.push_back({reportText("Dateigröße unkomprimiert"),
                    bytes > 1048576.0 ? reportFormat("%.2f MB", bytes / 1048576.0) : reportFormat("%.2f kB", bytes / 1024.0)});
    rows.push_back({reportText("Brennweite"), document || imported || !config
                                                   ? kDash
                                                   : reportFormat("%.2f mm", config->focalLength)});
    if (document || !row) {
        rows.push_back({reportText("Horizontaler Bildwinkel (HFOV)"), kDash});
        rows.push_back({reportText("Vertikaler Bildwinkel (VFOV)"), kDash});
        rows.push_back({reportText("Bereich vertikales Sichtfeld"), kDash});
    } else {
        const kvl::_tFOVSection& s = row->section;
        rows.push_back({reportText("Horizontaler Bildwinkel (HFOV)"), reportFormat("%.2f°", s.panRight - s.panLeft)});
        rows.push_back({reportText("Vertikaler Bildwinkel (VFOV)"), reportFormat("%.2f°", s.tiltBottom - s.tiltTop)});
        rows.push_back({reportText("Bereich vertikales Sichtfeld"),
                        reportFormat(QT_TRANSLATE_NOOP("QObject", "%.2f bis %.2f°"), s.tiltTop, s.tiltBottom)});
    }
    // Index of the first reserved row. Both empty rows must be pushed right here, as
    // addLensAndVignetting writes to lensRow and lensRow + 1.
    const int lensRow = int(rows.size());
    if (!document) {
        rows.push_back({}); // lens, filled below
        rows.push_back({}); // vignetting
    }
    int used = int(p->images.size());
    // With repeatFirst set, one entry in the list is not counted: five entries are reported as
    // four images.
    if (config && config->repeatFirst && used > 0) --used;
    rows.push_back({reportText("Verwendete Bilder"), reportFormat("%d", used)});
    // The result decides if there is one; before that a single row project with highBitDepth
    // counts as 16-bit and everything else as 8-bit.
    kvl::tPixelType depthType = kvl::pxBGRA8;
    if (p->result)
        depthType = kvl::tPixelType(p->result->pixelType);
    else if (row && row->highBitDepth)
        depthType = kvl::pxBGRA16;
    // The words "float" and "integer" stay as they are in every language.
    rows.push_back({reportText("Farbtiefe"),
                    reportFormat(QT_TRANSLATE_NOOP("QObject", "%d Bit/Kanal (%s)"), kvl::getBitsPerSample(depthType),
                                 kvl::isFloat(depthType) ? "float" : "integer")});
    rows.push_back({reportText("Projektion"),
                    document || !config ? kDash
                                        : reportText(config->spherical ? QT_TRANSLATE_NOOP("QObject", "Sphärisch")
                                                                       : QT_TRANSLATE_NOOP("QObject", "Zylindrisch"))});
    // The shorter side is written as 1.0: 4000x2000 gives 2.00:1.0 and 2000x4000 gives 1.0:2.00. A
    // side of zero yields 0.00 instead of a division by zero.
    QString aspect;
    if (p->width == p->height)
        aspect = QStringLiteral("1:1");
    else if (p->width < p->height)
        aspect = reportFormat("1.0:%.2f", p->width > 0 ? double(p->height) / p->width : 0.0);
    else
        aspect = reportFormat("%.2f:1.0", p->height > 0 ? double(p->width) / p->height : 0.0);
    rows.push_back({reportText("Seitenverhältnis"), aspect});
    // This row is optional, so rows after it have no fixed index; headers are found by their flag
    // instead.
    if (kvl::ColorManagement::cmsEnabled && p->colorManagement)
        rows.push_back({reportText("Farbprofil"),
                        QString::fromStdWString(kvl::ColorManagement::getProfileInfo(
                            p->colorManagement->workingProfile, cmsInfoDescription))});
    rows.push_back({reportText("Dateinamen Einzelbilder"), QString(), true});
    for (size_t i = 0; i < p->images.size(); ++i) {
        const kvl::InputImage* in = p->images[i];
        // Prefers the full image over the work image; with neither, the row stays but its path is
        // empty.
        const kvl::PanoImage* source = in ? (in->image ? in->image : in->workImage) : nullptr;
        rows.push_back({reportFormat(QT_TRANSLATE_NOOP("QObject", "  Bild %d"), int(i) + 1),
                        source ? QString::fromStdWString(source->_fileInfo.path) : QString()});
    }

    // Detaches the model of the previous showing before it is deleted, so the view never holds a
    // dangling pointer.
    if (treeView->model() == model_) treeView->setModel(nullptr);
    delete model_;
    model_ = new QStandardItemModel(int(rows.size()), 2, this);
    for (size_t r = 0; r < rows.size(); ++r) {
        model_->setItem(int(r), 0, new QStandardItem(rows[r].label));
        model_->setItem(int(r), 1, new QStandardItem(rows[r].value));
    }
    // Has to follow the loop above, which would otherwise overwrite these two rows with the empty
    // placeholders.
    if (!document) addLensAndVignetting(p, lensRow);
    // Row 0 always exists here, as the first rows are pushed without a condition.
    QFont bold = model_->item(0, 0)->font();
    bold.setWeight(75);
    const QBrush background(kvl::globalConfig.darkTheme ? Qt::darkGray : Qt::lightGray, Qt::SolidPattern);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].header) continue;
        for (int column = 0; column < 2; ++column) {
            model_->item(int(r), column)->setFont(bold);
            model_->item(int(r), column)->setBackground(background);
        }
    }
    // Set once the model is complete; the column width can be measured only after that.
    treeView->setModel(model_);
    treeView->resizeColumnToContents(0);
    QDialog::showEvent(event);
}

void PanoInfoDialog::on_OkButton_clicked() { close(); }

// Writes one "label: value" line per row, ended by CR LF, below the project name if there is one.
// The remembered project is dereferenced here, so it must still exist when the button is pressed.
void PanoInfoDialog::on_ClipboardButton_clicked()
{
    // No model exists until the dialog has been shown with a project; the clipboard then keeps its
    // content.
    if (!model_) return;
    QString text;
    if (shownProject_ && !shownProject_->name.empty())
        text += reportText("Name: ") + QString::fromStdWString(shownProject_->name) + QStringLiteral("\r\n\r\n");
    for (int r = 0; r < model_->rowCount(); ++r)
        text += model_->index(r, 0).data().toString() + QStringLiteral(": ") + model_->index(r, 1).data().toString() +
                QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
