// RectilinearDialog: turns a finished panorama into a flat view, a planar
// (perspective) view or a little planet. The user picks the section on a
// live preview (drag to steer, wheel to zoom), sets a maximum size and an
// interpolation, sees the result size and a rating of its resolution,
// renders the view, inspects it at zoom steps on the page "Ergebnis", saves
// and prints it. The main window runs it over a project's panorama; the web
// export's field-of-view chooser runs it in field-of-view mode to pick the
// viewer's starting view. Split over three sources: the form, settings and
// lists (RectilinearDialog.cpp), the preview, constraints and mouse
// (RectilinearPreview.cpp), the render, result view, save and print
// (RectilinearResult.cpp). GUI thread only; one dialog open at a time (the
// current settings and the preview transform are process-wide). Failures
// are shown in message boxes; an allocation the render cannot get keeps the
// previous result.
#pragma once

#include "core/Config.h"
#include "core/FOVSection.h"
#include "dialogs/PRenderHost.h"
#include "output/FlatViewSettings.h"

#include "ui_RectilinearDialog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>

#include <climits>
#include <vector>

class QMenu;
class QTimer;

namespace kvl {
class PanoImage;
class PanoramaBase;
class PanoramaTransform;
} // namespace kvl

class RectilinearDialog : public QDialog, public Ui::RectilinearDialog, public PRenderHost {
    Q_OBJECT

public:
    explicit RectilinearDialog(QWidget* parent);
    ~RectilinearDialog() override;

    void renderCanvas(QImage* canvas, QRect rect) override;
    void updateScrollBars() override;

    // Hands the panorama over: its section is (0, extent) horizontally and
    // top to bottom tilt vertically, in degrees. project may be null.
    void setPano(kvl::PanoImage* panorama, double extent, double topTilt, double bottomTilt, bool spherical,
                 bool closed, void* displayTransform, kvl::PanoramaBase* project);

    // Field-of-view mode, after setPano: only the planar view, chosen for a
    // viewer of width x height, with OK and Cancel; no render, sizes or
    // result. The chooser then sets the view and limits of previewRender.
    void enterFovChooserMode(int width, int height);

    void populateLastUsedBox();
    // Constrains the current settings to the panorama and brings every
    // editor, the result size and the rating in line with them.
    void testConstraints();
    // Shows the size target writes in the size line; its height.
    int showResultSize(kvl::PanoramaTransform& target);
    // Redraws the preview canvas.
    void renderPreview();
    void previewPanAction();
    // One step of the pan drag: the pointer's offset from the press point
    // turns the view for the milliseconds since the previous step.
    void panStep(const QPoint& pointer, double milliseconds);
    void SetVertLabel();
    void UpdateZoomLabel();

    // The preview transform; created by setPano, deleted with the dialog.
    static kvl::PanoramaTransform* previewRender;
    // The current settings; they outlive the dialog.
    static kvl::ProjectionSettings projectionSettings;
    // Set while the dialog itself changes its controls.
    static bool locked;
    // The palette's shadow colour, the preview's frame.
    static QRgb shadowColor;

    std::vector<flatview::RenderSize> renderSizes;
    QTimer* editTimer = nullptr;
    QTimer* refreshTimer = nullptr;
    QPoint pressPos{INT_MAX, INT_MAX};
    bool dragging = false;
    bool fastPreview = false;
    kvl::PanoImage* resultImage = nullptr;
    int zoomStep = 0;
    QPoint areaPressPos{INT_MAX, INT_MAX};
    int wheelDelta = 0;
    QElapsedTimer lastPanTime;
    kvl::PanoImage* panorama = nullptr;
    kvl::PanoramaBase* project = nullptr;
    void* displayTransform = nullptr;
    kvl::_tFOVSection panoSection;
    bool sphericalPano = true;
    bool closedPano = false;
    bool fovChooserMode = false;
    QMenu* sizeMenu = nullptr;

    // Limits of the result view's zoom (0 is 1:1, 9 is 1:10, -6 is 7:1).
    static constexpr int kMaxZoomOut = 9;
    static constexpr int kMaxZoomIn = -6;

    // Whether (x, y) on the preview canvas lies on the view.
    bool insideView(int x, int y) const;

public slots:
    void on_renderButton_clicked();
    void on_saveButton_clicked();
    void on_printButton_clicked();
    void on_zoomInButton_clicked();
    void on_zoomOutButton_clicked();
    void on_rSizeButton_clicked();
    void on_hfovEdit_valueChanged(double value);
    void on_panEdit_valueChanged(double value);
    void on_tiltEdit_valueChanged(double value);
    void on_panEdit_2_valueChanged(double value);
    void on_tiltEdit_2_valueChanged(double value);
    void on_widthEdit_valueChanged(int value);
    void on_heightEdit_valueChanged(int value);
    void on_planetZoom_valueChanged(int value);
    void on_lpZoomEdit_valueChanged(double value);
    void on_presetsButton_clicked();
    void sizeAction1Clicked();
    void on_interpolationBox_currentIndexChanged(int index);
    void on_lastUsedBox_currentIndexChanged(int index);
    void on_planarValidBox_stateChanged(int state);
    void on_keystoningBox_stateChanged(int state);
    void on_projectionWidget_currentChanged(int index);
    void editTimerTimer();
    void refreshTimerTimer();
    void previewMouseDown(QMouseEvent* event);
    void previewMouseUp(QMouseEvent* event);
    void previewMouseMove(QMouseEvent* event);
    void previewMouseWheel(QWheelEvent* event);
    void previewAreaMouseDown(QMouseEvent* event);
    void previewAreaMouseUp(QMouseEvent* event);
    void previewAreaMouseMove(QMouseEvent* event);
    void previewAreaMouseWheel(QWheelEvent* event);
    void hideLittlePlanetTab();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool onPlanetPage() const;
    // The transform kind the planar page renders (256 with the keystoning box).
    int planarType() const;
    // A transform of the panorama for a render at the target size, set up
    // for the page shown; the caller owns it.
    kvl::PanoramaTransform* targetTransform() const;
    // Restarts the commit of typed values.
    void restartEditTimer();
    void zoomChanged();
    void setCursorFor(const QPoint& position);
};
