// ToolboxGridAlign: the tool-box page that takes the focal page's place in
// the lens step when the user asks to arrange the photos as a grid (rows and
// columns shot by a panorama head in a known order from a known corner, with
// overlaps or angular steps, a centre and a rotation). It edits the
// document's grid settings in place and redraws the preview; placing the
// photos from the grid is the document's own updateConnectedImagesFromGrid.
// While it is shown a stitched project's stage is held at 2; OK and Cancel
// put it back and let the focal page finish the step. GUI thread only;
// out-of-range input is clamped and written back, nothing is reported.
#pragma once

#include "toolbox/ToolboxBase.h"

#include <QProxyStyle>

#include <cstdint>
#include <utility>

#include "ui_ToolboxGridAlign.h"

class QDoubleSpinBox;
class QMenu;
class SliderPopupLabel;
class ToolboxFocal;

namespace kvl {
class GridBlock;
class PanoramaBase;
}

// A style whose small icons (those of menus) are 32 pixels at scale 1.
class MyIconStyle64 : public QProxyStyle {
public:
    MyIconStyle64(QStyle* base, double scale) : QProxyStyle(base), scale(scale) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    double scale;
};

// The resource path of layout action k (8 x order + 4 x direction + corner).
QString gridLayoutIcon(int k);
// How many photos a grid places: the photos from the start image on, at
// most rows x columns (counted in 64 bits: each may be 99999).
int gridPhotoCount(const kvl::GridBlock& grid, int imageCount);
// Rows and columns that best cover a sphere with imageCount photos, each
// hA x vA degrees, stepped by the grid's overlaps or distances; (1, 1) when
// no candidate scores.
std::pair<int, int> estimateGridSize(const kvl::GridBlock& grid, int imageCount, double hA, double vA);

class ToolboxGridAlign : public ToolboxBase {
    Q_OBJECT
public:
    ToolboxGridAlign(ToolboxDialog* owner, ToolboxFocal* focal);
    ~ToolboxGridAlign() override;

    void updateStyle() override;
    QWidget* getWidget() override { return page; }
    void formUpdate(kvl::PanoramaProject* project) override;
    void onShow() override;
    void onInit() override;
    void okClicked(MDIChildWin* window) override;
    void cancelClicked(MDIChildWin* window) override;

    void updateDistanceEdit(int kind, QDoubleSpinBox* edit, SliderPopupLabel* label, double percent, double angle);
    void updateNumberLabel(kvl::PanoramaBase& document);
    void updatePreview(MDIChildWin* window);

    Ui::gridAlignWidget& form() { return ui; }
    QMenu* menu() const { return layoutMenu; }
    QAction* layoutAction(int k) const { return layoutActions[k]; }
    QProxyStyle* menuStyle() const { return iconStyle; }
    int savedStage = 0;

public slots:
    void onLayoutButton_clicked();
    void layoutActionClicked();
    void onGridEnableBox_toggled(bool);
    void onOrderBox_currentIndexChanged(int);
    void onStartBox_currentIndexChanged(int);
    void onDirectionBox_currentIndexChanged(int);
    void onRowsEdit_valueChanged(int value);
    void onColumnsEdit_valueChanged(int value);
    void onStartImgEdit_valueChanged(int value);
    void onHorzEdit_valueChanged(double value);
    void onHorzTypeBox_currentIndexChanged(int);
    void onVertEdit_valueChanged(double value);
    void onVertTypeBox_currentIndexChanged(int);
    void onHorzCenterEdit_valueChanged(double value);
    void onVertCenterEdit_valueChanged(double value);
    void onRotateEdit_valueChanged(double value);
    void onRotateLeftButton_clicked();
    void onRotateRightButton_clicked();
    void onPresetsButton_clicked();

private:
    static constexpr int kLayouts = 16;
    // The active window whose project has a document, or null.
    MDIChildWin* window() const;
    void updateLayoutIcon(const kvl::GridBlock& grid);
    void showDistanceSide(bool horizontal, const kvl::GridBlock& grid);
    void storeDistance(bool horizontal, double value);
    void turn(double degrees);

    ToolboxFocal* focalPage = nullptr;
    Ui::gridAlignWidget ui;
    QWidget* page = nullptr;
    MyIconStyle64* iconStyle = nullptr;
    bool iconStyleDark = false;
    QMenu* layoutMenu = nullptr;
    QAction* layoutActions[kLayouts] = {};
    bool updating = false;
};
