/*
 * Collects the properties of one input image into a two-column item model and hands it to the tree
 * view when the dialog is shown. The constructor makes the model with four rows, which showEvent
 * fills first; the colour profile and the EXIF tags follow in rows inserted below, so their
 * positions depend on what is present. The model belongs to the dialog and is released in the
 * destructor.
 */
#include "dialogs/PicInfoDialog.h"

#include "core/Config.h"
#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "dialogs/DialogShellServices.h"
#include "dialogs/ReportText.h"
#include "imageio/ColorManagement.h"
#include "imageio/ExifInfo.h"
#include "imageio/ImageFormats.h"
#include "project/InputImage.h"
#include "project/PanoramaBase.h"

#include <QCoreApplication>
#include <QStandardItemModel>

namespace {

void setRow(QStandardItemModel* model, int row, const QString& label, const QString& value)
{
    // The model takes ownership of the items, so nothing here deletes them.
    model->setItem(row, 0, new QStandardItem(label));
    model->setItem(row, 1, new QStandardItem(value));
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
    // The view lets go of the model before it is deleted. Deleting a child also takes it off its
    // parent's list, so the dialog does not delete it a second time.
    treeView->setModel(nullptr);
    delete model_;
}

void PicInfoDialog::showEvent(QShowEvent* event)
{
    // The working image is preferred and the full image is the fallback; work stays null if the
    // image or both of its pictures are absent.
    kvl::PanoImage* work = image ? (image->workImage ? image->workImage : image->image) : nullptr;
    if (!work) {
        QDialog::showEvent(event);
        // Queued, so that the dialog is rejected from the event loop and not in the middle of
        // being shown.
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    treeView->setModel(model_);
    // The full image keeps its size and layout after its pixels are released;
    // an imported panorama has only its working image.
    const kvl::PanoImage* sized = image->image ? image->image : work;

    setRow(model_, 0, reportText("Dateiname"), QString::fromStdWString(work->_fileInfo.path));
    const int32_t formatId = work->_fileInfo.options.formatId;
    const QString formatName = (formatId != -1 && Formats) ? QString::fromLatin1(Formats->getFileFormatName(formatId).c_str())
                                                           : QStringLiteral("n\\a");
    setRow(model_, 1, reportText("Dateityp"), formatName);
    setRow(model_, 2, reportText("Bildgröße"), reportFormat("%dx%d Pixel", int(sized->width), int(sized->height)));
    setRow(model_, 3, reportText("Farbtiefe"),
           reportFormat("%d Bit/Kanal", kvl::getBitsPerSample(kvl::tPixelType(sized->pixelType))));

    // First row below the four fixed ones. With a profile the EXIF heading lands in row 5 and the
    // first tag in row 6, without one in rows 4 and 5.
    int next = 4;
    if (project && project->colorManagement && kvl::ColorManagement::cmsEnabled) {
        model_->insertRow(next);
        setRow(model_, next, reportText("Farbprofil"),
               QString::fromStdWString(kvl::ColorManagement::getProfileInfo(project->colorManagement->workingProfile,
                                                                            cmsInfoDescription)));
        ++next;
    }

    const kvl::ExifInfo* exif = image->metadata.exif;
    if (exif && !exif->tags.empty()) {
        model_->insertRow(next);
        // The second cell gets an item as well, because the loop below styles both columns and
        // item() returns null for a cell never set.
        setRow(model_, next, reportText("EXIF Daten"), reportText(""));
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
