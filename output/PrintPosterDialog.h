// "Druckvorschau": prints a panorama enlarged over a grid of printer pages,
// to be cut and glued into a poster. The user sets the poster's size and
// position, the page borders, cut markers, glue strips and an overfill at
// the glued edges, picks pages in a zoomable preview and prints. The main
// window opens it two pages wide, the flat view one page wide (printImage).
// The section "Print" of the settings file is read by the constructor and
// written by the destructor. Layout arithmetic: PosterLayout.cpp; printing:
// PosterPrinting.cpp; preview: PosterPreview.cpp. GUI thread only; printing
// failures are shown as message boxes.
#pragma once

#include "dialogs/PRenderHost.h"
#include "output/PosterLayout.h"
#include "ui_PrintPosterDialog.h"

#include <QDialog>
#include <QPrinterInfo>
#include <QString>

#include <vector>

class QCheckBox;
class QMainWindow;
class QMenu;
class QPainter;
class QPrinter;
class ProgressDialog;

namespace kvl {
class PanoImage;
struct _trect;
}

class PrintPosterDialog : public QDialog, public Ui::PrintPosterDialog, public PRenderHost {
    Q_OBJECT
public:
    // image must outlive the dialog; columns is the poster's width in pages
    // at the first show (0 or less keeps the initial rectangle). The display
    // transform is applied to the preview only; the profile bytes are kept
    // and not applied.
    PrintPosterDialog(QWidget* parent, kvl::PanoImage* image, int columns, void* displayTransform,
                      unsigned char* profileData, int profileSize);
    ~PrintPosterDialog() override;

    // Builds, runs and deletes the dialog: the entry of the main window and
    // the flat view. Answers the dialog's result.
    static int printImage(QWidget* parent, kvl::PanoImage* image, int columns, void* displayTransform,
                           unsigned char* profileData, int profileSize);
    // True when there is something to print to: an installed printer, or
    // the PDF printer that stands in for one.
    static bool printerAvailable();

    // A new printer in high-resolution mode, owned by the caller: the last
    // chosen, the named one, the first installed one, or else the PDF
    // printer writing to pdfFallbackFile.
    static QPrinter* GetCurrentPrinter(const QString& name);
    static QPrinterInfo current_printerinfo;
    static bool qprinter_valid;
    // Where the PDF printer writes when no printer is installed.
    static QString pdfFallbackFile;

    void UpdateImageControls();
    void UpdateBorderControls();
    void UpdatePageLabel();

    // --- page layout (PosterLayout.cpp) ---
    kvl::_trect GetBorderRect();
    void CheckBorder();
    void UpdatePageCount();
    void PositionPosterImg(int position);
    void GetImgRect(int column, int row, kvl::_trect* source, kvl::_trect* target, double overlap);
    // Lengths in a unit (0 millimetres, 1 inches) and device pixels of the
    // printer, along its width or height; 0 without a printer.
    double lengthToPixels(double value, int unit, bool vertical) const;
    double pixelsToLength(double pixels, int unit, bool vertical) const;
    // Millimetres along the width in device pixels (the marks, the filler).
    double millimetresToPixels(double mm) const;
    void initialLayout();

    // --- preview (PosterPreview.cpp) ---
    void renderCanvas(QImage* canvas, QRect rect) override;
    void updateScrollBars() override;
    // Sizes the preview pages for zoomPercent.
    void sizePreviewPages();

    // --- printing (PosterPrinting.cpp) ---
    // One page's marks and image; false when its source is empty.
    void printCutMarkers(QPainter& painter, int column, int row);
    void printGlueStrips(QPainter& painter, int column, int row);
    bool printImageShare(QPainter& painter, int column, int row);
    // After a job the printer is made anew; keepJob keeps the page layout
    // and the PDF file of the job that failed, for trying it again.
    void renewPrinter(bool keepJob);
    // A job that failed after it began: the user is told, the half-written
    // PDF goes, and the printer, left in its error state, is made anew.
    void jobFailed(const QString& pdfFile);

    PosterLayout* posterLayout = nullptr;
    QMenu* pagesMenu = nullptr;
    QMainWindow* toolbarWindow = nullptr;
    std::vector<QCheckBox*> pageChecks;
    ProgressDialog* printProgress = nullptr;
    QPrinter* printer = nullptr;
    int zoomPercent = 100;
    int pageColumns = 1;
    int pageRows = 1;
    int viewInsetX = 0;
    int viewInsetY = 0;
    int viewPageWidth = 0;
    int viewPageHeight = 0;
    int viewOriginX = 4;
    int viewOriginY = 4;
    int pageWidth = 0;
    int pageHeight = 0;
    int checkColumns = -1;
    int checkRows = -1;
    double borderLeft = 8.0;
    double borderTop = 8.0;
    double borderRight = 8.0;
    double borderBottom = 8.0;
    int borderUnit = 0;
    int cutMarkers = 1;
    int glueStrips = 1;
    int posterPosition = 0;
    double filler = 0.0;
    int startColumns = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void on_unitBox_currentIndexChanged(int index);
    void on_borderUnitBox_currentIndexChanged(int index);
    void on_leftBorderEdit_valueChanged(double value);
    void on_rightBorderEdit_valueChanged(double value);
    void on_topBorderEdit_valueChanged(double value);
    void on_bottomBorderEdit_valueChanged(double value);
    void on_widthEdit_valueChanged(double value);
    void on_heightEdit_valueChanged(double value);
    void on_bigger10Button_clicked();
    void on_smaller10Button_clicked();
    void on_pageWidthButton_clicked();
    void on_pageHeightButton_clicked();
    void on_positionBox_currentIndexChanged(int index);
    void on_cutMarkersBox_stateChanged(int state);
    void on_glueStripsBox_stateChanged(int state);
    void on_cancelAction_triggered();
    void on_zoomInAction_triggered();
    void on_zoomOutAction_triggered();
    void on_pageSizeAction_triggered();
    void on_printAction_triggered();
    void on_printerSetupAction_triggered();
    void on_selectAllPagesAction_triggered();
    void on_deselectPagesAction_triggered();
    void on_fillEdit_valueChanged(double value);
    void on_previewArea_customContextMenuRequested(const QPoint& pos);
    void checkBox_stateChanged(int state);

private:
    // The common tail of the four border slots.
    void borderChanged();
    // The printer's page size taken anew, and everything that follows it.
    void pageSizeChanged();
    // The printable width and height, at least 1 pixel each.
    int printableWidth();
    int printableHeight();
    void viewportUpdate();
    void viewportRepaint();
};
