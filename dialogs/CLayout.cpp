/*
 * Keeps a list of items, each wrapped with its position, and places them in setGeometry in two
 * passes, rows before columns, with the centre last. Items belong to the layout from add until
 * takeAt hands them back or the destructor deletes them. Several items may share a side; they line
 * up from the edge inwards in the order they were added.
 */
#include "dialogs/CLayout.h"

#include <QWidgetItem>

CLayout::CLayout(QWidget* parent, int margin, int spacing) : QLayout(parent)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

// The items are deleted here because the base class destructor can no longer reach this class's
// takeAt. Deleting a QWidgetItem does not delete its widget.
CLayout::~CLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void CLayout::addItem(QLayoutItem* item) { add(item, West); }

void CLayout::add(QLayoutItem* item, int position) { list.append(new ItemWrapper(item, position)); }

void CLayout::addWidget(QWidget* widget, int position)
{
    addChildWidget(widget);
    add(new QWidgetItem(widget), position);
}

Qt::Orientations CLayout::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

bool CLayout::hasHeightForWidth() const { return false; }

int CLayout::count() const { return list.size(); }

// Qt walks a layout by raising the index until null comes back, so an index past the end must give
// null.
QLayoutItem* CLayout::itemAt(int index) const
{
    return index >= 0 && index < list.size() ? list.at(index)->item : nullptr;
}

QLayoutItem* CLayout::takeAt(int index)
{
    if (index < 0 || index >= list.size())
        return nullptr;
    // Only the wrapper is deleted; the item now belongs to the caller, and later items move down
    // one index.
    ItemWrapper* wrapper = list.takeAt(index);
    QLayoutItem* item = wrapper->item;
    delete wrapper;
    return item;
}

QSize CLayout::minimumSize() const { return calculateSize(MinimumSize); }

QSize CLayout::sizeHint() const { return calculateSize(HintSize); }

void CLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int s = spacing();

    // Rows first: they span the whole width.
    int topHeight = 0;
    int bottomHeight = 0;
    ItemWrapper* center = nullptr;
    for (ItemWrapper* wrapper : list) {
        QLayoutItem* item = wrapper->item;
        switch (wrapper->position) {
        case North:
            item->setGeometry(QRect(rect.x(), topHeight, rect.width(), item->sizeHint().height()));
            topHeight += item->geometry().height() + s;
            break;
        case South:
            item->setGeometry(QRect(item->geometry().x(), item->geometry().y(), rect.width(), item->sizeHint().height()));
            // The sum includes the spacing beyond this row, hence the + s below: with height 100,
            // spacing 5 and rect.y() 0, a row 20 high lands at 80 and a following one 10 high at
            // 65.
            bottomHeight += item->geometry().height() + s;
            item->setGeometry(QRect(QPoint(rect.x(), rect.y() + rect.height() - bottomHeight + s), item->geometry().size()));
            break;
        case Center:
            center = wrapper;
            break;
        default:
            break;
        }
    }
    // Known only after the whole list has been seen, since a row may have been added after a
    // column.
    const int centerHeight = rect.height() - topHeight - bottomHeight;

    // Then the columns, in the band between the rows.
    int leftWidth = 0;
    int rightWidth = 0;
    for (ItemWrapper* wrapper : list) {
        QLayoutItem* item = wrapper->item;
        switch (wrapper->position) {
        case West:
            item->setGeometry(QRect(rect.x() + leftWidth, topHeight, item->sizeHint().width(), centerHeight));
            leftWidth += item->geometry().width() + s;
            break;
        case East:
            item->setGeometry(QRect(item->geometry().x(), item->geometry().y(), item->sizeHint().width(), centerHeight));
            rightWidth += item->geometry().width() + s;
            item->setGeometry(QRect(QPoint(rect.x() + rect.width() - rightWidth + s, topHeight), item->geometry().size()));
            break;
        default:
            break;
        }
    }
    if (center)
        center->item->setGeometry(QRect(leftWidth, topHeight, rect.width() - rightWidth - leftWidth, centerHeight));
}

// Rows are stretched to the full width and columns to the height of the band, so a row's width and
// a column's height stay out of the sum; the centre counts in both directions.
QSize CLayout::calculateSize(SizeKind kind) const
{
    QSize total(-1, -1);
    for (const ItemWrapper* wrapper : list) {
        const QSize size = kind == MinimumSize ? wrapper->item->minimumSize() : wrapper->item->sizeHint();
        const int position = wrapper->position;
        if (position == North || position == South || position == Center)
            total.rheight() += size.height();
        if (position == West || position == East || position == Center)
            total.rwidth() += size.width();
    }
    return total;
}
