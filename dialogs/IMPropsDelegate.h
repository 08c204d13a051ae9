// The delegate of every image list column: paints a cell's HTML through the
// node's document with the row's colours filled into the colour markers,
// underlines the anchors of the hovered class, tracks which anchor the mouse
// is over and raises the tree's itemLinkActivated on the left button's
// release over an anchor (the press goes to the view and selects the row).
// GUI thread only.
#pragma once

#include <QStyledItemDelegate>

class IMTreeWidget;

class IMPropsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit IMPropsDelegate(IMTreeWidget* tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The lens block's anchors only show values on hover; they never fire.
    static bool isInertAnchor(const QString& anchor);

public slots:
    void onViewportEntered();

private:
    IMTreeWidget* tree = nullptr;
};
