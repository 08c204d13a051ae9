// MaskDialog: the mask editor. Two image panels (the right one only in the
// split view) each show one input image's full-size edit copy, whose alpha
// carries the mask while it is shown; the user paints it with the mouse,
// copies, pastes, loads, saves, fills and deletes it. When a panel leaves an
// image its mask goes back into the image's kvl::Mask; Cancel gives every
// image back the mask it had. The photo's own pixels without data (rotated
// corners, transparency) are kept apart from the mask bits throughout.
// editMasks runs the dialog for a project and writes the masks into the
// working images afterwards. Also home of the thumbnail pictures that the
// image list dock and the hotspot panel share. GUI thread only; file
// commands report their failures in message boxes.
#pragma once

#include "project/Mask.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QImage;
class QKeyEvent;
class QMouseEvent;
class QTableWidget;
class QTableWidgetItem;
class ScrollCanvasWidget;

namespace Ui {
class MaskDialog;
}

namespace kvl {
class ColorManagement;
class InputImage;
class MaskRenderer;
class PanoImage;
class PanoramaBase;
class PanoramaProject;
}

// Background of the mask editor's image cells.
constexpr unsigned int kMaskThumbBackground = 0xFF303030u;

class MaskDialog : public QDialog {
    Q_OBJECT
public:
    // One image panel.
    struct MaskPanel {
        bool left = true;
        kvl::MaskRenderer* renderer = nullptr;
        int startIndex = -1;
        kvl::PanoImage* editCopy = nullptr; // shared with the other panel when both show one image
        kvl::InputImage* inputImage = nullptr;
        int currentIndex = -1;
        ScrollCanvasWidget* canvasWidget = nullptr;
        // The edit copy's own pixels without data, taken before its mask went
        // in; shared like the copy.
        std::shared_ptr<kvl::OwnNoData> ownNoData;
    };

    // What the dialog changed of one image's mask: the mask it had before.
    struct MaskBackup {
        bool saved = false;
        std::unique_ptr<kvl::Mask> mask;
    };

    // The editor for panorama (may be null: then it only serves the
    // thumbnails); selectedIndex is the image shown first on the left.
    MaskDialog(QWidget* parent, kvl::PanoramaBase* panorama, int selectedIndex = 0);
    ~MaskDialog() override;

    // Runs the editor modally for the project's active document and, when
    // it was accepted, writes every changed mask into its image's working
    // image (a removed mask gives the pixels their data back, the photo's
    // own gaps excepted). Returns whether the dialog was accepted; the
    // caller then re-stitches and refreshes its views.
    static bool editMasks(QWidget* mainWindow, kvl::PanoramaProject* project);
    // The two halves of editMasks, for a caller that does more between
    // them: the modal run starting at image `selected`, and the write-back
    // after OK given which images had a mask when the editor opened.
    static bool run(QWidget* mainWindow, kvl::PanoramaBase* panorama, int selected);
    static void writeBack(kvl::PanoramaBase* panorama, const std::vector<bool>& hadMask);

    // Shows image index (-1: none) in a panel; the image left stores its
    // mask in its kvl::Mask.
    void ChangeImage(int index, MaskPanel& panel);
    void UpdateZoom();
    void maskDlgKeyPressed(QKeyEvent* event, bool right);
    void pasteMask(MaskPanel& panel);
    void deleteMask(MaskPanel& panel);
    void fillMask(MaskPanel& panel);
    void copyMask(MaskPanel& panel);
    // The file commands: the file dialogs, then loadMaskFile and saveMaskFile.
    void loadMask(MaskPanel& panel);
    void saveMask(MaskPanel& panel);
    // Replaces the panel's mask by the one read from path (masked where
    // max(R, G, B) > 127, scaled to the image); reports an unknown format.
    // A file that gives no mask leaves the painted mask as it was. True when
    // a mask was read.
    bool loadMaskFile(MaskPanel& panel, const QString& path);
    // Writes the panel's mask as a 1-bit 72-dpi PNG of the edit copy's size
    // to maskFilePath(path), through a temporary beside it that replaces an
    // earlier file only once complete; false on failure, without a message
    // (saveMask reports it), with what the failed step left in errno in
    // error (0 when no write was tried or the module said nothing more).
    bool saveMaskFile(MaskPanel& panel, const QString& path, int* error = nullptr);
    // The file a mask chosen as path is written to: ".png" added when the
    // name has no extension.
    static QString maskFilePath(const QString& path);
    // The brush size of slider value v for the left panel's image: v percent
    // of a tenth of its diagonal, at least 4; 100 without an image.
    int brushSizeFor(int value) const;

    // Fills picture (32 bits per pixel, any size) with background and draws
    // image into it, scaled to fit by nearest neighbour and centred; masked
    // and no-data pixels keep the background. cm, when given, converts the
    // drawn rectangle for the display.
    static void createThumbImage(kvl::ColorManagement* cm, kvl::PanoImage* image, QImage& picture,
                                 unsigned int background);
    // A table cell of the table's icon size showing image with number in its
    // top left corner and, for a masked image, a star in its top right one;
    // name becomes the tool tip. The caller owns the item.
    QTableWidgetItem* createThumbItem(kvl::PanoImage* image, const QString& name, QTableWidget* table, int number,
                                      bool masked);

    // The last copied mask, kept across panels, images and openings.
    static kvl::Mask maskClipboard;

    // The font of the numbers in the thumbnail cells.
    QFont thumbFont;
    kvl::PanoramaBase* project = nullptr;

    Ui::MaskDialog* ui = nullptr;
    MaskPanel leftPanel, rightPanel;
    int zoomStep = 15;
    bool fitFlag = false;
    int wheelAccumulator = 0;
    std::vector<MaskBackup> backups;
    std::vector<std::wstring> names;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_leftImgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void on_rightImgRow_currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void on_colorMaskBox_currentIndexChanged(int index);
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_zoomInButton_clicked();
    void on_zoomOutButton_clicked();
    void on_rSizeButton_clicked();
    void on_fitButton_clicked();
    void on_leftCopyButton_clicked();
    void on_leftPasteButton_clicked();
    void on_leftLoadButton_clicked();
    void on_leftSaveButton_clicked();
    void on_leftFillButton_clicked();
    void on_leftDeleteButton_clicked();
    void on_rightCopyButton_clicked();
    void on_rightPasteButton_clicked();
    void on_rightLoadButton_clicked();
    void on_rightSaveButton_clicked();
    void on_rightFillButton_clicked();
    void on_rightDeleteButton_clicked();
    void on_singleViewButton_clicked();
    void on_dualViewButton_clicked();
    void on_splitter_splitterMoved(int position, int index);
    void on_brushSizeBar_valueChanged(int value);
    void on_brushShapeBox_currentIndexChanged(int index);

private:
    bool shared() const;
    MaskPanel& otherOf(MaskPanel& panel) { return &panel == &leftPanel ? rightPanel : leftPanel; }
    void repaintPanel(MaskPanel& panel);
    void refreshThumbnail(int index, kvl::PanoImage* drawn, bool masked);
    // The painting rules of one canvas viewport's mouse events.
    void mousePressed(MaskPanel& panel, QMouseEvent* event);
    void mouseMoved(MaskPanel& panel, QMouseEvent* event);
    void mouseReleased(MaskPanel& panel, QMouseEvent* event);
    void pointerLeft(MaskPanel& panel);
    void setupButtons();
    void releaseEditCopies();
    bool closed = false;
};
