/*
 * Draws each cell in two layers: the style paints background, check box and decoration without
 * text, then the cell's own document lays the HTML over it. The document and the hover state live
 * in the tree item's anchors, one entry per column. paint records where the text starts, and
 * editorEvent uses that origin to find the link under the mouse, so hit testing depends on an
 * earlier paint. A change of the hovered link is sent out as dataChanged, which brings the cell
 * back to paint with the new underline.
 */
#include "dialogs/IMPropsDelegate.h"

#include "dialogs/IMTreeModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace {

const QString kLabelMarker = QStringLiteral("\vlc\v");
const QString kValueMarker = QStringLiteral("\vrc\v");
// Label and value colours of a row that is neither selected nor hovered.
const QString kLabelColour = QStringLiteral("#bbbbbb");
const QString kValueColour = QStringLiteral("#eeeeee");
// Group rows are shaded over the base colour.
const QColor kGroupShade(86, 86, 86, 160);
// The frame lines of an image row's cells.
const QColor kCellFrame(104, 104, 104);

} // namespace

IMPropsDelegate::IMPropsDelegate(IMTreeWidget* treeWidget) : QStyledItemDelegate(treeWidget), tree(treeWidget) {}

bool IMPropsDelegate::isInertAnchor(const QString& anchor)
{
    return anchor == QLatin1String("lens_sr") || anchor == QLatin1String("vign_sr");
}

// Reached when the mouse moves to a part of the viewport without items, where no editorEvent
// arrives that could take back the hand cursor of a link.
void IMPropsDelegate::onViewportEntered()
{
    if (tree) tree->unsetCursor();
}

void IMPropsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QString text = opt.text;
    // The text rectangle is laid out for the cell with its text.
    const QStyleOptionViewItem textOption(opt);
    // The style would print the HTML source as plain text, so it gets the option without it;
    // textOption above keeps a copy with the text for the layout.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    IMTreeItem* item = tree ? tree->itemFromIndex(index) : nullptr;
    QString linkColour = QStringLiteral("#818181");
    QString viewpointColour = QStringLiteral("#757575");
    // On a highlighted row labels, values and links all take the palette's highlighted text
    // colour, so that they stay readable on the highlight.
    if (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        const QString name = opt.palette.color(QPalette::Active, QPalette::HighlightedText).name();
        text.replace(kLabelMarker, name);
        text.replace(kValueMarker, name);
        linkColour = viewpointColour = name;
    } else {
        if (item && !item->isImage) {
            painter->save();
            painter->fillRect(opt.rect, kGroupShade);
            painter->restore();
        }
        text.replace(kLabelMarker, kLabelColour);
        text.replace(kValueMarker, kValueColour);
    }

    const int column = index.column();
    if (!item || column < 0 || column >= int(item->anchors.size()) || !item->anchors[size_t(column)].document)
        return;
    DocumentAnchorData& cell = item->anchors[size_t(column)];
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &textOption, opt.widget);
    bool mouseInside = false;
    if ((opt.state & QStyle::State_MouseOver) && (opt.state & QStyle::State_Enabled) && tree) {
        const QPoint cursor = tree->viewport()->mapFromGlobal(QCursor::pos());
        mouseInside = textRect.contains(cursor);
    }
    // editorEvent hears only of moves over the cell, so the mouse leaving it is noticed here.
    // Group rows ask for one more repaint; this does not loop, because the anchor is empty by
    // then.
    if (!mouseInside && !cell.hoveredAnchor.isEmpty()) {
        cell.hoveredAnchor.clear();
        if (!item->isImage) {
            if (IMTreeModel* m = tree->treeModel()) emit m->dataChanged(index, index, {});
        }
    }
    // Kept for editorEvent, which subtracts it from the mouse position to get document
    // coordinates.
    cell.textOrigin = textRect.topLeft();

    QString sheet = QStringLiteral("a {color: #eeeeee; text-decoration: none;}\n") +
                    QStringLiteral("a.lens, a.vign { color: ") + linkColour +
                    QStringLiteral("; text-decoration: none; }\n") + QStringLiteral("a.vp {color: ") +
                    viewpointColour + QStringLiteral("; text-decoration: none;}\n") +
                    QStringLiteral("a.wbred {color: ") + viewpointColour +
                    QStringLiteral("; text-decoration: none;}\n") + QStringLiteral("a.wbblue {color: ") +
                    viewpointColour + QStringLiteral("; text-decoration: none;}\n");
    // The hovered anchor is the link's target, yet it serves as a class selector here. A link is
    // underlined only if its class and its target have the same name, and all links of that class
    // in the cell light up together.
    if (!cell.hoveredAnchor.isEmpty())
        sheet += QStringLiteral("a.") + cell.hoveredAnchor + QStringLiteral(" {color: #eeeeee; text-decoration: underline;}\n");
    // The order matters: a document applies its default style sheet only while HTML is being set,
    // so a sheet set afterwards would change nothing.
    cell.document->setDefaultStyleSheet(sheet);
    cell.document->setHtml(text);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(cell.textOrigin);
    const QRect clip(0, 0, textRect.width(), textRect.height());
    // Set after the translation, so the rectangle is in the document's coordinates and keeps long
    // text out of the neighbouring cells.
    painter->setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    cell.document->documentLayout()->draw(painter, context);
    painter->restore();

    if (item->isImage) {
        painter->save();
        painter->setPen(kCellFrame);
        const QRect r = opt.rect;
        painter->drawLine(r.left(), r.top() + 2, r.left(), r.bottom() - 2);
        // One pixel beyond the cell, since QRect::right() is its last column; the line falls where
        // the next cell draws its left one.
        painter->drawLine(r.right() + 1, r.top() + 2, r.right() + 1, r.bottom() - 2);
        painter->restore();
    }
}

QSize IMPropsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    IMTreeItem* item = tree ? tree->itemFromIndex(index) : nullptr;
    const int column = index.column();
    int baseHeight = 0;
    int extraWidth = 0;
    if (item && item->isImage) {
        if (column == kColumnImage) return QStyledItemDelegate::sizeHint(option, index);
        // An image row is at least as high as the default hint of its first column, whichever
        // column is asked.
        baseHeight = QStyledItemDelegate::sizeHint(option, index.sibling(index.row(), 0)).height();
        // The viewpoint column counts as checkable in every image row, the alignment and exposure
        // columns only once a check state has been stored for them.
        const bool checkable = column == kColumnViewpoint ||
                               ((column == kColumnAlignment || column == kColumnExposure) &&
                                item->data(column, Qt::CheckStateRole).isValid());
        if (checkable) {
            QStyleOptionViewItem opt(option);
            initStyleOption(&opt, index);
            opt.text.clear();
            QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            // Measured with the text removed, this is the room that the check box and the style's
            // margins need beside the HTML.
            extraWidth = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget).width();
        }
    } else if (item && column > 0) {
        // Only the first column of a group row sizes itself by its text. The others take its
        // height and a token width of 8, so they never widen a column. The recursion ends after
        // one step because column 0 does not enter this branch.
        return QSize(8, sizeHint(option, index.sibling(index.row(), 0)).height());
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // A throwaway document with the same 10 point font as the cells' own; if the two sizes differ,
    // the row heights no longer fit the painted text.
    QTextDocument doc;
    QFont font = doc.defaultFont();
    font.setPointSize(10);
    doc.setDefaultFont(font);
    doc.setHtml(opt.text);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const int textHeight = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).height();
    const int height = std::max(int(doc.size().height()), textHeight);
    const int width = int(doc.idealWidth()) + extraWidth;
    return QSize(width, std::max(baseHeight, height));
}

bool IMPropsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    IMTreeItem* item = tree ? tree->itemFromIndex(index) : nullptr;
    const int column = index.column();
    const bool mouse = event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease;
    if (mouse && item && column >= 0 && column < int(item->anchors.size()) &&
        item->anchors[size_t(column)].document && (option.state & QStyle::State_Enabled)) {
        DocumentAnchorData& cell = item->anchors[size_t(column)];
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->localPos().toPoint() - cell.textOrigin;
        const QString anchor = cell.document->documentLayout()->anchorAt(p);
        // Also true when the mouse moves from a link to plain text: the anchor is then empty and
        // the repaint removes the underline.
        if (anchor != cell.hoveredAnchor) {
            cell.hoveredAnchor = anchor;
            emit model->dataChanged(index, index, {});
        }
        if (!anchor.isEmpty() && !isInertAnchor(anchor)) {
            tree->setCursor(Qt::PointingHandCursor);
            if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
                emit tree->itemLinkActivated(index, anchor);
                // Consumes the release, so that a click on a link does not also reach the base
                // class's check box handling.
                return true;
            }
        } else {
            tree->unsetCursor();
        }
    }
    if (event->type() == QEvent::MouseMove) return false;
    // The base class toggles the check box and writes the new state through IMTreeModel::setData.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
