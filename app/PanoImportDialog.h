// "Bestehendes Panoramabild importieren": the geometry of an imported
// finished panorama (closed 360° or wide angle, cylindrical or spherical,
// fields of view, vertical range, horizon). Every change goes straight into
// the project, which recomputes its field of view, and the preview is
// repainted. The main window creates it once, on the first import that needs
// it, sets the window and its panorama for each import and shows it
// modeless; closing it leads on to cropping and rendering or, through the
// horizon button, to straightening the horizon first. GUI thread only.
#pragma once

#include "app/PanoImportView.h"
#include "ui_PanoImportDialog.h"

#include <QDialog>

class MDIChildWin;
class ZentrelQT;

namespace kvl {
class PanoramaBase;
namespace singlerow {
class PanoramaSingleRow;
}
} // namespace kvl

class PanoImportDialog : public QDialog, public Ui::PanoImportDialog, public PanoImportView {
    Q_OBJECT
public:
    explicit PanoImportDialog(ZentrelQT* mainWindow);

    MDIChildWin* projectWindow = nullptr; // not owned; set before each show
    kvl::PanoramaBase* project = nullptr; // not owned; the window's panorama
    bool straightenNext = false;          // the horizon button closed the dialog

    // Refreshes the controls from the project; the sender keeps what the user typed.
    void FormUpdate(QObject* sender);

    // PanoImportView
    QWidget* window() override { return this; }
    void formUpdate() override { FormUpdate(nullptr); }
    void repaintHorizonEdit() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_typeButton1_clicked();
    void on_typeButton2_clicked();
    void on_projectionBox_currentIndexChanged(int index);
    void on_hfovEdit_valueChanged(double value);
    void on_vfovEdit_valueChanged(double value);
    void on_minTiltEdit_valueChanged(double value);
    void on_maxTiltEdit_valueChanged(double value);
    void on_horizonEdit_valueChanged(int value);
    void on_closeButton_clicked();
    void on_horizonButton_clicked();

private:
    // The imported panorama the value slots may change; null when they must
    // ignore the input (no project, not imported, no photo).
    kvl::singlerow::PanoramaSingleRow* editable() const;
    void chooseType(bool closed);
    void verticalFromHorizon(kvl::singlerow::PanoramaSingleRow& p);
    void tiltsChanged(kvl::singlerow::PanoramaSingleRow& p, QObject* sender);
    void valueTail(kvl::singlerow::PanoramaSingleRow& p, QObject* sender);

    ZentrelQT* main_;
    bool closing_ = false; // the close steps ran for this show
    bool inClose_ = false; // the hide comes from a close
};
