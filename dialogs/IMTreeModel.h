// The tree under the image list dock: nodes (IMTreeItem) holding one HTML
// text per column plus check states, a tool tip and a preview picture; the
// item model over them (IMTreeModel); the view (IMTreeWidget) that owns
// model and delegate and reports current row, selection and link clicks;
// and its selection model. Group rows are top-level nodes, image rows their
// children. Nodes are plain objects, owned by their parent (top-level nodes
// by the model's root). GUI thread only; nothing here reports failures:
// refused insertions answer false, out-of-range takes answer null.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPoint>
#include <QString>
#include <QTreeView>
#include <QVariant>

#include <vector>

class QPixmap;
class QTextDocument;
class IMPropsDelegate;
class IMTreeModel;
class IMTreeWidget;

namespace kvl {
class InputImage;
}

// Columns of the image list.
enum IMColumn : int {
    kColumnImage = 0,
    kColumnFile = 1,
    kColumnProperties = 2,
    kColumnAlignment = 3,
    kColumnViewpoint = 4,
    kColumnExposure = 5,
    kIMColumnCount = 6,
};

// Qt::AlignTop | Qt::AlignHCenter, the alignment of every cell but the
// thumbnail.
constexpr int kIMCellAlignment = 36;

// One stored value of a cell.
struct IMTreeItemData {
    int role = 0;
    QVariant value;
};

// Per-column painting state: where the text was drawn last, the anchor the
// mouse is over, and the document that lays the cell's HTML out.
struct DocumentAnchorData {
    QPoint textOrigin{-1, -1};
    QString hoveredAnchor;
    QTextDocument* document = nullptr; // owned by the node
};

class IMTreeItem {
public:
    IMTreeItem(bool isImage, kvl::InputImage* image, int group);
    ~IMTreeItem();
    IMTreeItem(const IMTreeItem&) = delete;
    IMTreeItem& operator=(const IMTreeItem&) = delete;

    // Stores value under role in column (ignored for a negative column).
    void setData(int column, int role, const QVariant& value);
    // The stored value; the tool tip gets the preview picture inlined.
    QVariant data(int column, int role) const;

    // Inserts a detached child (no parent, no view) at row; false when
    // refused. Announced to the model when this node is attached.
    bool insertChild(int row, IMTreeItem* child);
    // Detaches and returns the child at row (the caller owns it); null when
    // there is none.
    IMTreeItem* takeChild(int row);

    IMTreeItem* child(int row) const;
    int childCount() const { return int(children.size()); }
    // Position among its siblings (cached), -1 when not found.
    int row() const;
    kvl::InputImage* image() const;
    // The model of the view this node belongs to, null while detached.
    IMTreeModel* model() const;
    // Replaces the tool tip's picture (owned; null for none).
    void setPreview(QPixmap* pixmap);
    QPixmap* preview() const { return previewPixmap; }

    bool isImage = false;
    int group = 0;
    bool vignHovered = false;
    bool lensHovered = false;
    std::vector<DocumentAnchorData> anchors;
    std::vector<IMTreeItem*> children;
    IMTreeItem* parent = nullptr;
    IMTreeWidget* view = nullptr;
    int columnCount = kIMColumnCount;
    std::vector<std::vector<IMTreeItemData>> cells;
    mutable int cachedRow = -1;
    bool selected = false;

private:
    friend class IMTreeModel;
    // The list this node sits in: its parent's children, or the root's.
    const std::vector<IMTreeItem*>* siblings() const;
    void setViewRecursive(IMTreeWidget* v);

    QPixmap* previewPixmap = nullptr;
};

class IMTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit IMTreeModel(IMTreeWidget* view, QObject* parent = nullptr);
    ~IMTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes Qt::CheckStateRole only.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Deletes every top-level node.
    void clear();
    IMTreeItem* root() const { return rootItem; }
    IMTreeItem* itemFromIndex(const QModelIndex& index) const;
    // The index of a node in column (invalid for the root or null).
    QModelIndex indexFromItem(const IMTreeItem* item, int column = 0) const;
    // Emits dataChanged for one cell of a node.
    void cellChanged(IMTreeItem* item, int column);

signals:
    void checkStateChanged(IMTreeItem* item, int column);

private:
    friend class IMTreeItem;
    void beginInsert(IMTreeItem* parent, int row);
    void endInsert() { endInsertRows(); }
    void beginRemove(IMTreeItem* parent, int row);
    void endRemove() { endRemoveRows(); }

    IMTreeItem* rootItem = nullptr;
};

class IMSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    using QItemSelectionModel::QItemSelectionModel;

    using QItemSelectionModel::select;

public slots:
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
};

class IMTreeWidget : public QTreeView {
    Q_OBJECT
public:
    explicit IMTreeWidget(QWidget* parent = nullptr);
    ~IMTreeWidget() override;

    IMTreeModel* treeModel() const { return imModel; }
    IMPropsDelegate* delegate() const { return propsDelegate; }
    IMTreeItem* itemFromIndex(const QModelIndex& index) const { return imModel->itemFromIndex(index); }
    // The top-level node at row, null when none.
    IMTreeItem* topLevelItem(int row) const { return imModel->root()->child(row); }
    int topLevelItemCount() const { return imModel->root()->childCount(); }
    void expandAllGroups();

signals:
    void currentItemChanged(IMTreeItem* current, IMTreeItem* previous);
    void itemSelectionChanged();
    void itemLinkActivated(const QModelIndex& index, const QString& anchor);

private slots:
    void im_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void im_emitCurrentItemChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    IMTreeModel* imModel = nullptr;
    IMPropsDelegate* propsDelegate = nullptr;
};

Q_DECLARE_METATYPE(IMTreeItem*)
