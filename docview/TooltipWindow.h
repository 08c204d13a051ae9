// kvl::TooltipWindow: the translucent help box in the top-right corner of
// every flat document view: a headline naming the kind of project and its
// workflow step, an explanatory text and, for a preview, a remark on its
// quality; folded into a small square with an arrow on a click. It renders
// into an image of its own only when something changed and is composed into
// the canvas on every paint. Owned by the preview renderer; the mouse tools
// toggle it. GUI thread only; nothing fails.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>

#include <cwchar>

class QAbstractScrollArea;

namespace kvl {

class PanoramaProject;

class TooltipWindow {
public:
    explicit TooltipWindow(QAbstractScrollArea* scrollArea);

    // Remembers the project, renders the box when needed and composes it
    // into the canvas's top-right corner where rect (inclusive corners)
    // reaches it.
    void copy2QImage(PanoramaProject* project, QImage* canvas, QRect rect);
    // Renders the box for the remembered project into boxImage.
    void renderContent();
    int getHeadlineHeight();
    int getInfoTextHeight();
    int getRemarkHeight();
    // The texts for the remembered project, written into buffer (at most
    // length characters with the terminating zero).
    void getHeadlineText(wchar_t* buffer, size_t length);
    void getInfoText(wchar_t* buffer, size_t length);
    void getRemark(wchar_t* buffer, size_t length);

    int fullWidth = 178, fullHeight = 768;
    QAbstractScrollArea* scrollArea = nullptr;
    QImage sizeImage;
    QImage boxImage;
    int boxWidth = 120, boxHeight = 60;
    QFont infoFont, headlineFont, remarkFont;
    QImage openedIcon, closedIcon;
    PanoramaProject* project = nullptr;
    double boxScale = 1.2;
    bool pressHeld = false;
    bool closed = false;
    bool rendered = false;
    bool shown = false;

private:
    // k scaled by boxScale, rounded.
    int S(double k) const { return int(k * boxScale + 0.5); }
    QString headline() const;
    QString infoText() const;
    QString remark() const;
    // The multi-row project's texts before and during editing.
    QString multiRowImportText() const;
    QString multiRowEditingText() const;
    // The open box of a multi-row project being edited in its 3D or flat
    // view shows a picture under the headline.
    bool showsPicture() const;
    void drawIcon(const QImage& icon);
};

} // namespace kvl
