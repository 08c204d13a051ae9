// CropDialog: review and edit of the circular crop of every photo of a
// circular-fisheye project. On showing, photos without a circle get the
// automatically detected one (per group of one working-image size) or the
// circle through the picture's corners; the circle is moved by dragging
// inside it and resized at its rim, or typed in pixels, and a change goes to
// every photo of the same working size unless "Nur dieses Bild" is checked.
// Cancel brings back the circles as they were after the detection. editCrops
// runs it modally for the focal panel's crop button. GUI thread only; nothing
// is reported (a failed detection only means the corner circle).
#pragma once

#include "core/CircularCrop.h"

#include <QDialog>
#include <QFont>

#include <string>
#include <vector>

class QTableWidgetItem;
class QTableWidget;

namespace Ui {
class CropDialog;
}

namespace kvl {
class CropRenderer;
class PanoImage;
class PanoramaBase;
}

class CropDialog : public QDialog {
    Q_OBJECT
public:
    CropDialog(QWidget* parent, kvl::PanoramaBase* panorama);
    ~CropDialog() override;

    // Runs the dialog modally for panorama; on any ending but OK the crops
    // go back to what they were after the detection. True when accepted.
    static bool editCrops(QWidget* parent, kvl::PanoramaBase* panorama);

    void ChangeImage(int index);
    void UpdateZoom();
    void UpdateControls();
    QTableWidgetItem* createThumbItem(kvl::PanoImage* image, const QString& name, QTableWidget* table, int number,
                                      bool unused);
    // Detection and corner circles for every photo without a circle.
    void detectCircles();
    // The circle through the corners of a w x h picture.
    static kvl::_CircularCrop cornerCircle(int width, int height);

    kvl::PanoramaBase* panorama = nullptr;
    std::vector<kvl::_CircularCrop> cropBackup;
    kvl::CropRenderer* renderer = nullptr;
    int zoomStep = 15;
    bool fitFlag = false;
    int wheelAccumulator = 0;
    int startIndex = 0;
    std::vector<std::wstring> names;
    kvl::PanoImage* displayImage = nullptr;
    int currentIndex = -1;
    QFont thumbFont;
    Ui::CropDialog* ui = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_imgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_resetAllButton_clicked();
    void on_removeButton_clicked();
    void on_zoomInButton_clicked();
    void on_zoomOutButton_clicked();
    void on_rSizeButton_clicked();
    void on_fitButton_clicked();
    void on_cxEdit_valueChanged(double value);
    void on_cyEdit_valueChanged(double value);
    void on_radiusEdit_valueChanged(double value);

private:
    // Gives the current photo's record to it and, unless "Nur dieses Bild"
    // is checked, to every photo of the same working size.
    void spread(const kvl::_CircularCrop& crop);
    void repaintCanvas();
    bool restoreBackup();
};
