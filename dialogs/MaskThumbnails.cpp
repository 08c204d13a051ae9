// The thumbnail operations of MaskDialog (see MaskDialog.h).
#include "dialogs/MaskDialog.h"

#include "core/PanoImage.h"
#include "core/Pixel.h"
#include "imageio/ColorManagement.h"
#include "project/PanoramaBase.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace kvl;

namespace {

// One outlined text: four shadow passes and the white text on top, each in
// its own rectangle (left, top, right, bottom, inclusive).
struct OutlinePass {
    // The colour is used as opaque RGB, since QColor::fromRgb ignores the alpha bits.
    QRgb colour;
    int left, top, right, bottom;
};

// Draws in array order, so the last pass lies on top and has to be the text colour itself.
void drawOutlined(QPainter& p, const QString& text, int flags, const OutlinePass (&passes)[5])
{
    for (const OutlinePass& s : passes) {
        p.setPen(QColor::fromRgb(s.colour));
        p.drawText(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)), flags, text);
    }
}

// The picture pixel of one source pixel, or the background for a pixel
// without data or of a type the thumbnails do not draw.
inline uint32_t thumbPixel(const uint8_t* row, int x, int32_t type, uint32_t background)
{
    switch (type) {
    case pxBGRA8: {
        const uint8_t* s = row + size_t(x) * 4;
        // In the two integer formats a full alpha means no data, the mask convention of the edit
        // copies.
        if (s[3] == 0xFF) return background;
        return 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
    case pxBGRA16: {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(row) + size_t(x) * 4;
        if ((s[3] >> 8) == 0xFF) return background;
        return 0xFF000000u | uint32_t(s[2] >> 8) << 16 | uint32_t(s[1] >> 8) << 8 | uint32_t(s[0] >> 8);
    }
    case pxBGRAHalf:
    case pxBGRAFloat: {
        float c[4];
        if (type == pxBGRAFloat) {
            std::memcpy(c, row + size_t(x) * 16, sizeof c);
        } else {
            const half* h = reinterpret_cast<const half*>(row) + size_t(x) * 4;
            for (int i = 0; i < 4; ++i) c[i] = float(h[i]);
        }
        // Float formats work the other way round: alpha above zero means data. The negated
        // comparison sends NaN to the background as well.
        if (!(c[3] > 0.0f)) return background;
        // Clamps first, so values beyond 0 to 1 cannot spill into a neighbouring channel; 0.5
        // becomes 128.
        auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return 0xFF000000u | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
    }
    default:
        return background;
    }
}

} // namespace

// Fits the image into the picture with its proportions kept, centres it and picks the nearest
// lower source pixel. The picture must be a 32-bit one made by the caller; any other is returned
// unchanged. Without usable image data just the background is left.
void MaskDialog::createThumbImage(ColorManagement* cm, PanoImage* image, QImage& picture, unsigned int background)
{
    if (picture.isNull() || picture.depth() != 32) return;
    picture.fill(background);
    if (!image || !image->hasMemory() || image->width <= 0 || image->height <= 0) return;
    const int pw = picture.width(), ph = picture.height();
    const int iw = image->width, ih = image->height;
    // The smaller ratio makes both sides fit. A 4000x2000 image in an 80x76 picture gets f = 0.02,
    // so 80x40 pixels with top = 18 and left = 0. Smaller images are enlarged, as f has no upper
    // limit.
    const double f = std::min(double(ph) / ih, double(pw) / iw);
    const int th = int(ih * f);
    // A very flat image can shrink to no row at all: 5000x20 in 80x76 gives int(0.32) = 0.
    if (th < 1) return;
    const int tw = int(iw * f);
    const int top = (ph - th) / 2;
    const int left = (pw - tw) / 2;
    // Starts as an inverted rectangle, so if no pixel is drawn x1 stays below x0 and the colour
    // transform is skipped.
    int x0 = pw, x1 = -1, y0 = ph, y1 = -1;
    for (int r = 0; r < th; ++r) {
        // Maps back to the source: with f = 0.02, thumbnail row 10 reads source row 500.
        const int sy = int(r / f);
        const int y = top + r;
        if (sy >= ih || y < 0 || y >= ph) continue;
        const uint8_t* src = image->line(sy);
        auto* dst = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int c = 0; c < tw; ++c) {
            const int x = left + c;
            const int sx = int(c / f);
            if (x < 0 || x >= pw || sx >= iw) continue;
            dst[x] = thumbPixel(src, sx, image->pixelType, background);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // The bounds are inclusive, the transform takes exclusive ends, hence the + 1. The border
    // around the image keeps its plain background.
    if (cm && x1 >= x0 && y1 >= y0)
        ColorManagement::applyDisplayTransform(cm->displayTransform, &picture, x0, y0, x1 + 1, y1 + 1, false);
}

// Builds the icon in three steps: thumbnail, number, and a star for masked images. The table
// supplies just the icon size; the new item is not inserted, so the caller has to place it or
// delete it.
QTableWidgetItem* MaskDialog::createThumbItem(PanoImage* image, const QString& name, QTableWidget* table, int number,
                                              bool masked)
{
    const QSize size = table ? table->iconSize() : QSize(80, 76);
    const int w = size.width(), h = size.height();
    QImage picture(size, QImage::Format_ARGB32);
    createThumbImage(project ? project->colorManagement : nullptr, image, picture, kMaskThumbBackground);
    {
        // The inner block ends the painter before the picture is converted to a pixmap.
        QPainter p(&picture);
        p.setFont(thumbFont);
        // Moves the number right by the surplus width of a wide icon: 80x76 gives 4. The four
        // shadow rectangles are the white one shifted by one pixel left, up, down and right.
        const int d = std::max(0, w - h);
        const OutlinePass numberPasses[5] = {{0x909090, d, 1, w - 2, h - 1},
                                             {0x909090, d + 1, 0, w - 1, h - 2},
                                             {0x606060, d + 1, 2, w - 1, h},
                                             {0x000000, d + 2, 1, w, h - 1},
                                             {0xFFFFFF, d + 1, 1, w - 1, h - 1}};
        drawOutlined(p, QString::number(number), Qt::AlignLeft | Qt::TextWordWrap, numberPasses);
        if (masked) {
            const OutlinePass starPasses[5] = {{0x909090, d, 1, w - 3, h - 2},
                                               {0x909090, d + 1, 0, w - 2, h - 3},
                                               {0x606060, d + 1, 2, w - 2, h - 1},
                                               {0x000000, d + 2, 1, w - 1, h - 2},
                                               {0xFFFFFF, d + 1, 1, w - 2, h - 2}};
            drawOutlined(p, QStringLiteral("*"), Qt::AlignRight | Qt::TextWordWrap, starPasses);
        }
    }
    // The cell text stays empty; the name appears as the tooltip.
    auto* item = new QTableWidgetItem(QIcon(QPixmap::fromImage(picture)), QString(), 0);
    item->setData(Qt::ToolTipRole, name);
    return item;
}

