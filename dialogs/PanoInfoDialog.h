// "Eigenschaften Panorama": the properties of a project's panorama (size,
// pixel count, memory, focal length, fields of view, lens and vignetting,
// images used, depth, projection, aspect, profile and the photos' files) as a
// two-column table built each time the dialog is shown, and copied to the
// clipboard as plain text. The opener sets the project of the active window,
// runs the dialog modally and deletes it. GUI thread only.
#pragma once

#include "ui_PanoInfoDialog.h"

#include <QDialog>

class QStandardItemModel;

namespace kvl {
class PanoramaBase;
} // namespace kvl

class PanoInfoDialog : public QDialog, public Ui::PanoInfoDialog {
    Q_OBJECT
public:
    explicit PanoInfoDialog(QWidget* parent);
    ~PanoInfoDialog() override;

    // The active window's project, not owned; without one the dialog closes
    // as soon as it is shown.
    kvl::PanoramaBase* project = nullptr;

    QStandardItemModel* model() const { return model_; }

    // Fills the lens and vignetting rows from row on; returns the row after.
    int addLensAndVignetting(kvl::PanoramaBase* project, int row);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_OkButton_clicked();
    void on_ClipboardButton_clicked();

private:
    QStandardItemModel* model_ = nullptr;
    kvl::PanoramaBase* shownProject_ = nullptr; // the project the table was built from
};
