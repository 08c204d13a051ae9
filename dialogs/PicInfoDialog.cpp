#include "dialogs/PicInfoDialog.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "dialogs/DialogShellServices.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"

#include <QCoreApplication>
#include <QStandardItemModel>

#include <cstdarg>
#include <cstdio>

namespace {

QString translated(const char* text) { return QCoreApplication::translate("QObject", text); }

// A printf-style text: the format is translated, taken as Latin-1, filled and
// read back as Latin-1.
QString formatted(const char* format, ...)
{
    const QByteArray pattern = translated(format).toLatin1();
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, pattern.constData(), args);
    va_end(args);
    return QString::fromLatin1(buffer);
}

void setRow(QStandardItemModel* model, int row, const QString& label, const QString& value)
{
    model->setItem(row, 0, new QStandardItem(label));
    model->setItem(row, 1, new QStandardItem(value));
}

// Bits per channel of a pixel type; float and half types count their real
// width rather than being taken for 8-bit.
int bitsPerChannel(int32_t pixelType)
{
    int bytesPerPixel = 0;
    int channels = 0;
    kvl::getPixelProperties(kvl::tPixelType(pixelType), bytesPerPixel, channels);
    return channels > 0 ? bytesPerPixel * 8 / channels : 8;
}

} // namespace

PicInfoDialog::PicInfoDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    shellDpiScale(this);
    model_ = new QStandardItemModel(4, 2, this);
}

PicInfoDialog::~PicInfoDialog()
{
    treeView->setModel(nullptr);
    delete model_;
}

void PicInfoDialog::showEvent(QShowEvent* event)
{
    kvl::PanoImage* work = image ? (image->workImage ? image->workImage : image->image) : nullptr;
    if (!work) {
        QDialog::showEvent(event);
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    treeView->setModel(model_);
    // The full image keeps its size and layout after its pixels are released;
    // an imported panorama has only its working image.
    const kvl::PanoImage* sized = image->image ? image->image : work;

    setRow(model_, 0, translated("Dateiname"), QString::fromStdWString(work->_fileInfo.path));
    const int32_t formatId = work->_fileInfo.options.formatId;
    const QString formatName = (formatId != -1 && Formats) ? QString::fromLatin1(Formats->getFileFormatName(formatId).c_str())
                                                           : QStringLiteral("n\\a");
    setRow(model_, 1, translated("Dateityp"), formatName);
    setRow(model_, 2, translated("Bildgröße"), formatted("%dx%d Pixel", int(sized->width), int(sized->height)));
    setRow(model_, 3, translated("Farbtiefe"), formatted("%d Bit/Kanal", bitsPerChannel(sized->pixelType)));

    int next = 4;
    if (project && project->colorManagement && kvl::ColorManagement::cmsEnabled) {
        model_->insertRow(next);
        setRow(model_, next, translated("Farbprofil"),
               QString::fromStdWString(kvl::ColorManagement::getProfileInfo(project->colorManagement->workingProfile,
                                                                            cmsInfoDescription)));
        ++next;
    }

    const kvl::ExifInfo* exif = image->metadata.exif;
    if (exif && !exif->tags.empty()) {
        model_->insertRow(next);
        setRow(model_, next, translated("EXIF Daten"), translated(""));
        QFont bold = model_->item(0, 0)->font();
        bold.setWeight(75);
        const QBrush background(kvl::globalConfig.darkTheme ? Qt::darkGray : Qt::lightGray, Qt::SolidPattern);
        for (int column = 0; column < 2; ++column) {
            model_->item(next, column)->setFont(bold);
            model_->item(next, column)->setBackground(background);
        }
        for (const kvl::_exif_tag_info& tag : exif->tags) {
            ++next;
            model_->insertRow(next);
            setRow(model_, next, QString::fromLatin1(tag.name.c_str()), QString::fromLatin1(tag.value.c_str()));
        }
    }
    treeView->resizeColumnToContents(0);
    QDialog::showEvent(event);
}

void PicInfoDialog::on_OkButton_clicked() { close(); }
