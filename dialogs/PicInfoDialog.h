// "Bildinformation": what is known about one input image of a project (file,
// format, size, bits per channel, the project's working profile and every
// EXIF tag the format module delivered), as a two-column table filled when
// the dialog is shown. The opener sets the image and the project, runs the
// dialog modally and deletes it. GUI thread only.
#pragma once

#include "ui_PicInfoDialog.h"

#include <QDialog>

class QStandardItemModel;

namespace kvl {
class InputImage;
class PanoramaBase;
} // namespace kvl

class PicInfoDialog : public QDialog, public Ui::PicInfoDialog {
    Q_OBJECT
public:
    explicit PicInfoDialog(QWidget* parent);
    ~PicInfoDialog() override;

    kvl::InputImage* image = nullptr;     // not owned; without one the dialog closes on show
    kvl::PanoramaBase* project = nullptr; // not owned; may be null (no profile row)

    QStandardItemModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_OkButton_clicked();

private:
    QStandardItemModel* model_ = nullptr;
};
