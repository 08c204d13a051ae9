// The overview: PanoPreviewThumb shows the active document's whole panorama
// as a small picture with a rectangle around the part its window shows; a
// drag in the picture scrolls the document. The main window's thumbnail
// tool bar holds one (a right click or double click opens the pop-up);
// PopupOverviewDialog, the floating pop-up, holds another (the same clicks
// close it). addDropShadow gives a label the program's text shadow. GUI
// thread only; without an active document nothing is drawn.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <climits>
#include <functional>
#include <vector>

class CLayout;
class MDIChildWin;
class PopupOverviewDialog;
class QLabel;

// What the overview needs of the main window: the active document window,
// the receiver of the view-changed event (1710) and the pop-up.
struct OverviewHost {
    std::function<MDIChildWin*()> activeDocument;
    QObject* eventReceiver = nullptr;
    PopupOverviewDialog* popup = nullptr;
    // The main window's geometry and its thumbnail tool bar's y position,
    // which place the pop-up.
    std::function<QRect()> mainWindowGeometry;
    std::function<int()> thumbnailBarY;
};

class PanoPreviewThumb : public QWidget {
    Q_OBJECT
public:
    PanoPreviewThumb(QWidget* parent, bool opensPopup, OverviewHost* host);
    ~PanoPreviewThumb() override;

    // Renders the active document's picture again.
    void Update();
    // A new picture and save buffer when the widget's size changed.
    void initBuffer();
    // Draws the rectangle of the document's visible part.
    void DrawViewRect();
    // Centres the document view on picture point (px, py).
    void SetStartPos(int px, int py);
    // Multi-row projects: turns the 3D view (or scrolls the flat view) to the
    // direction of picture point (px, py), the picture spanning 360 by 180
    // degrees.
    void SetMRView(int px, int py);

    std::vector<uint32_t> saveBuffer;
    bool rectDrawn = false;
    int drawnRect[4] = {0, 0, 0, 0};
    int fitWidth = 0, fitHeight = 0;
    int picLeft = 0, picTop = 0, picRight = 0, picBottom = 0;
    bool darkTheme = false;
    int dragStartX = INT_MAX, dragStartY = INT_MAX;
    int dragScrollX = INT_MAX, dragScrollY = INT_MAX;
    bool dragging = false;
    bool opensPopup = false;
    QImage picture;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    OverviewHost* host = nullptr;
    MDIChildWin* document() const;
    bool hasPicture() const { return fitWidth != 0 && fitHeight != 0; }
    bool inPicture(int x, int y) const { return x >= picLeft && x < picRight && y >= picTop && y < picBottom; }
    // The visible size of the document's canvas (without shown scroll bars).
    QSize visibleSize(MDIChildWin* w) const;
    void togglePopup();
    // The rectangle of a multi-row window's 3D or flat view over the sphere
    // picture; false on the image tab or without its 3D renderer.
    bool multiRowViewRect(MDIChildWin* w, int& L, int& T, int& R, int& B) const;
    // Puts the pixels under the drawn rectangle back.
    void removeViewRect();
    template <class Visit>
    void walkOutline(int l, int t, int r, int b, const Visit& at);
    void notifyViewChanged();
};

class PopupOverviewDialog : public QDialog {
    Q_OBJECT
public:
    PopupOverviewDialog(QWidget* parent, OverviewHost* host);
    ~PopupOverviewDialog() override;

    CLayout* layout = nullptr;
    PanoPreviewThumb* thumb = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    OverviewHost* host = nullptr;
};

// A drop shadow (blur 3, black, offset 1, 1) as the label's graphics effect.
void addDropShadow(QLabel* label);
