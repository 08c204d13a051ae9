#include "dialogs/PanoInfoDialog.h"

#include "core/Config.h"
#include "core/ExposureCorrection.h"
#include "core/ImageDistortion.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "dialogs/DialogShellServices.h"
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

#include <cstdarg>
#include <cstdio>

namespace {

QString translated(const char* text) { return QCoreApplication::translate("QObject", text); }

// A printf-style text from a translated format; formats and values are
// UTF-8 ("°", "Sphärisch"), so the result is read back as UTF-8.
QString formatted(const char* format, ...)
{
    const QByteArray pattern = translated(format).toUtf8();
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, pattern.constData(), args);
    va_end(args);
    return QString::fromUtf8(buffer);
}

const QString kDash = QStringLiteral("-");

struct Row {
    QString label, value;
    bool header = false;
};

int bitsPerChannel(kvl::tPixelType type)
{
    int bytesPerPixel = 0, channels = 0;
    kvl::getPixelProperties(type, bytesPerPixel, channels);
    return channels > 0 ? bytesPerPixel * 8 / channels : 8;
}

int bytesPerPixel(kvl::tPixelType type)
{
    int bytes = 0, channels = 0;
    kvl::getPixelProperties(type, bytes, channels);
    return bytes;
}

} // namespace

PanoInfoDialog::PanoInfoDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    verticalLayout_2->setSpacing(2);
    shellDpiScale(this);
}

PanoInfoDialog::~PanoInfoDialog()
{
    treeView->setModel(nullptr);
    delete model_;
}

int PanoInfoDialog::addLensAndVignetting(kvl::PanoramaBase* p, int row)
{
    const kvl::InputImage* first = p && !p->images.empty() ? p->images[0] : nullptr;
    const kvl::ZTRegistration::ImageDistortion* lens = first ? first->projection.distortion : nullptr;
    QString lensText = QStringLiteral("[-,-,-,-,-,-]");
    if (lens) {
        const kvl::PanoImage* sized = first->image ? first->image : first->workImage;
        const bool landscape = sized && sized->width > sized->height;
        const double* shift = landscape ? lens->shiftLandscape : lens->shiftPortrait;
        lensText = formatted("[%.4f, %.4f, %.4f, %.4f, %.4f, %.4f]", lens->a, lens->b, lens->c, lens->d, shift[0],
                             shift[1]);
    }
    const kvl::ZTRegistration::ExposureCorrection* exposure = first ? first->projection.exposure : nullptr;
    const QString vignetting = exposure && exposure->vignetting
                                   ? formatted("[%.4f, %.4f, %.4f]", exposure->vig1, exposure->vig2, exposure->vig3)
                                   : QStringLiteral("[-,-,-]");
    model_->setItem(row, 0, new QStandardItem(translated("Objektiv-Parameter [a,b,c,d,x,y]")));
    model_->setItem(row, 1, new QStandardItem(lensText));
    model_->setItem(row + 1, 0, new QStandardItem(translated("Vignettierungsparameter [v1,v2,v3]")));
    model_->setItem(row + 1, 1, new QStandardItem(vignetting));
    return row + 2;
}

void PanoInfoDialog::showEvent(QShowEvent* event)
{
    shownProject_ = project;
    kvl::PanoramaBase* p = project;
    if (!p) {
        QDialog::showEvent(event);
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    const bool document = p->type == kvl::panoDocument;
    const auto* row = dynamic_cast<const kvl::singlerow::PanoramaSingleRow*>(p);
    const bool imported = p->importedPano();
    const kvl::_panoconfig* config = p->options ? &p->options->config : nullptr;
    const int stage = p->state ? p->state->stage : 0;

    std::vector<Row> rows;
    rows.push_back({translated("Panorama fertiggestellt"), translated(stage >= 12 ? "ja" : "nein")});
    rows.push_back({translated("Größe (Pixel)"), formatted("%dx%d", int(p->width), int(p->height))});
    // 64-bit all the way: a panorama above 2^31 pixels keeps its true count.
    const long long pixels = (long long)(p->width) * (long long)(p->height);
    rows.push_back({translated("Anzahl Pixel"),
                    pixels < 1000000 ? formatted("%lld", pixels) : formatted("%.2f Mio", double(pixels) / 1000000.0)});
    const int perPixel = p->result && bytesPerPixel(kvl::tPixelType(p->result->pixelType)) == 8 ? 6 : 3;
    const double bytes = double(pixels) * perPixel;
    rows.push_back({translated("Dateigröße unkomprimiert"),
                    bytes > 1048576.0 ? formatted("%.2f MB", bytes / 1048576.0) : formatted("%.2f kB", bytes / 1024.0)});
    rows.push_back({translated("Brennweite"), document || imported || !config
                                                   ? kDash
                                                   : formatted("%.2f mm", config->focalLength)});
    if (document || !row) {
        rows.push_back({translated("Horizontaler Bildwinkel (HFOV)"), kDash});
        rows.push_back({translated("Vertikaler Bildwinkel (VFOV)"), kDash});
        rows.push_back({translated("Bereich vertikales Sichtfeld"), kDash});
    } else {
        const kvl::_tFOVSection& s = row->section;
        rows.push_back({translated("Horizontaler Bildwinkel (HFOV)"), formatted("%.2f°", s.panRight - s.panLeft)});
        rows.push_back({translated("Vertikaler Bildwinkel (VFOV)"), formatted("%.2f°", s.tiltBottom - s.tiltTop)});
        rows.push_back(
            {translated("Bereich vertikales Sichtfeld"), formatted("%.2f bis %.2f°", s.tiltTop, s.tiltBottom)});
    }
    const int lensRow = int(rows.size());
    if (!document) {
        rows.push_back({}); // lens, filled below
        rows.push_back({}); // vignetting
    }
    int used = int(p->images.size());
    if (config && config->repeatFirst && used > 0) --used;
    rows.push_back({translated("Verwendete Bilder"), formatted("%d", used)});
    kvl::tPixelType depthType = kvl::pxBGRA8;
    if (p->result)
        depthType = kvl::tPixelType(p->result->pixelType);
    else if (row && row->highBitDepth)
        depthType = kvl::pxBGRA16;
    // The words "float" and "integer" stay as they are in every language.
    rows.push_back({translated("Farbtiefe"), formatted("%d Bit/Kanal (%s)", bitsPerChannel(depthType),
                                                       kvl::isFloat(depthType) ? "float" : "integer")});
    rows.push_back({translated("Projektion"), document || !config
                                                  ? kDash
                                                  : translated(config->spherical ? "Sphärisch" : "Zylindrisch")});
    QString aspect;
    if (p->width == p->height)
        aspect = QStringLiteral("1:1");
    else if (p->width < p->height)
        aspect = formatted("1.0:%.2f", p->width > 0 ? double(p->height) / p->width : 0.0);
    else
        aspect = formatted("%.2f:1.0", p->height > 0 ? double(p->width) / p->height : 0.0);
    rows.push_back({translated("Seitenverhältnis"), aspect});
    if (kvl::ColorManagement::cmsEnabled && p->colorManagement)
        rows.push_back({translated("Farbprofil"),
                        QString::fromStdWString(kvl::ColorManagement::getProfileInfo(
                            p->colorManagement->workingProfile, cmsInfoDescription))});
    rows.push_back({translated("Dateinamen Einzelbilder"), QString(), true});
    for (size_t i = 0; i < p->images.size(); ++i) {
        const kvl::InputImage* in = p->images[i];
        const kvl::PanoImage* source = in ? (in->image ? in->image : in->workImage) : nullptr;
        rows.push_back({formatted("  Bild %d", int(i) + 1),
                        source ? QString::fromStdWString(source->_fileInfo.path) : QString()});
    }

    if (treeView->model() == model_) treeView->setModel(nullptr);
    delete model_;
    model_ = new QStandardItemModel(int(rows.size()), 2, this);
    for (size_t r = 0; r < rows.size(); ++r) {
        model_->setItem(int(r), 0, new QStandardItem(rows[r].label));
        model_->setItem(int(r), 1, new QStandardItem(rows[r].value));
    }
    if (!document) addLensAndVignetting(p, lensRow);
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
    treeView->setModel(model_);
    treeView->resizeColumnToContents(0);
    QDialog::showEvent(event);
}

void PanoInfoDialog::on_OkButton_clicked() { close(); }

void PanoInfoDialog::on_ClipboardButton_clicked()
{
    if (!model_) return;
    QString text;
    if (shownProject_ && !shownProject_->name.empty())
        text += translated("Name: ") + QString::fromStdWString(shownProject_->name) + QStringLiteral("\r\n\r\n");
    for (int r = 0; r < model_->rowCount(); ++r)
        text += model_->index(r, 0).data().toString() + QStringLiteral(": ") + model_->index(r, 1).data().toString() +
                QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
