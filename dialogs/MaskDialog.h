// MaskDialog: the mask editor's dialog class. What lives here so far are its
// two thumbnail operations, which the image list dock and the hotspot panel
// share: createThumbImage draws an image into a picture, scaled to fit,
// centred on a background and passed through a project's display colour
// transform; createThumbItem makes the numbered cell of the mask editor's
// image table from it. Neither changes the image drawn. GUI thread only; no
// failures (an image without pixels leaves the background).
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QImage;
class QTableWidget;
class QTableWidgetItem;

namespace kvl {
class ColorManagement;
class PanoImage;
class PanoramaBase;
}

// Background of the mask editor's image cells.
constexpr unsigned int kMaskThumbBackground = 0xFF303030u;

class MaskDialog : public QDialog {
    Q_OBJECT
public:
    MaskDialog(QWidget* parent, kvl::PanoramaBase* project);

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

    // The font of the numbers in the thumbnail cells.
    QFont thumbFont;
    kvl::PanoramaBase* project = nullptr;
};
