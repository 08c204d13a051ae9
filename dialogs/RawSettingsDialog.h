// "Einstellungen für das Importieren von RAW-Bildern": colour depth, camera
// and automatic white balance, brightness and colour space with which camera
// RAW files are developed on import, kept in the RAW block of
// kvl::globalConfig. It shows the file being imported, developed with the
// stored block, in a zoomable, draggable preview. The preview button and OK
// store the controls, Reset stores the defaults at once; what Cancel puts
// back is the opener's (IOpenDialog::checkRaw). GUI thread only; a file that
// cannot be developed leaves the preview empty, without a message.
#pragma once

#include "dialogs/PRenderHost.h"
#include "ui_RawSettingsDialog.h"

#include <QDialog>

#include <climits>
#include <memory>
#include <string>

class QAction;
class QLabel;

namespace kvl {
class ColorManagement;
class PanoImage;
} // namespace kvl

class RawSettingsDialog : public QDialog, private Ui::RawSettingsDialog, public PRenderHost {
    Q_OBJECT
public:
    RawSettingsDialog(QWidget* parent, const std::wstring& path);
    ~RawSettingsDialog() override;

    // The runner of the RAW question: builds the dialog with parent, runs it
    // modally and answers 1 when it was confirmed, else 0.
    static int run(QWidget* parent, const std::wstring& path);

    // (Re)develops the preview with the stored RAW block.
    void OpenPreview();
    void renderCanvas(QImage* canvas, QRect area) override;
    void updateScrollBars() override;

    // Preview pixels per image pixel.
    double zoom() const { return zoomFactor; }
    bool hasPreview() const { return previewImage != nullptr; }
    QSize previewSize() const;
    // The zoom steps of the tool bar and the wheel.
    void zoomIn();
    void zoomOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_previewButton_clicked();
    void on_brightBar_valueChanged(int value);
    void on_brightEdit_valueChanged(double value);
    void on_resetButton_clicked();
    void on_okButton_clicked();
    void fitAction_triggered();
    void rSizeAction_triggered();
    void zoomInAction_triggered();
    void zoomOutAction_triggered();

private:
    void storeControls();
    double fitZoom() const;
    void refreshView();

    QLabel* zoomLabel = nullptr;
    QAction* fitAction = nullptr;
    QAction* rSizeAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    kvl::PanoImage* previewImage = nullptr;
    std::unique_ptr<kvl::ColorManagement> colorManagement;
    std::wstring rawPath;
    double zoomFactor = 1.0;
    int wheelAccumulator = 0;
    int lastX = INT_MAX;
    int lastY = INT_MAX;
};
