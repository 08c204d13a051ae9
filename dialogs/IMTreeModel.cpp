/*
 * Keeps the image list as a tree of IMTreeItem objects and presents it to Qt. An index carries its
 * item's address, so the model itself stores only the root. Items own their children, and each
 * change of structure on an attached item is announced by the item through the model's begin and
 * end calls. Attachment hangs on the view pointer: an item with a view finds the model through it,
 * one without is changed silently. Top-level items have a null parent although they sit in the
 * root's children, which siblings and insertChild allow for.
 */
#include "dialogs/IMTreeModel.h"

#include "dialogs/IMPropsDelegate.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QPixmap>
#include <QTextDocument>

#include <algorithm>

namespace {

// Point size of the documents that lay the cells' HTML out.
constexpr int kCellFontPoints = 10;
// The tool tip's picture marker: vertical tab, "th", vertical tab.
const QString kThumbMarker = QStringLiteral("\vth\v");
// The tool tip cell is this much wider than the picture.
constexpr int kToolTipPictureMargin = 8;

// Looks the text up at run time; the literals themselves are marked for translation in the
// IMTreeWidget constructor.
QString headerText(const char* text) { return QCoreApplication::translate("ImageManageWidget", text); }

} // namespace

// ---------------------------------------------------------------------------
// IMTreeItem

IMTreeItem::IMTreeItem(bool isImageRow, kvl::InputImage* image, int groupNumber)
    : isImage(isImageRow), group(isImageRow ? 0 : groupNumber)
{
    cells.reserve(kIMColumnCount);
    // The photo is stored as an untyped pointer in the first column's user data, from where
    // image() reads it back. The item does not own it.
    setData(kColumnImage, Qt::UserRole, QVariant::fromValue(static_cast<void*>(image)));
    setData(kColumnViewpoint, Qt::CheckStateRole, 0);
    anchors.resize(kIMColumnCount);
    for (DocumentAnchorData& a : anchors) {
        a.document = new QTextDocument;
        QFont font = a.document->defaultFont();
        font.setPointSize(kCellFontPoints);
        a.document->setDefaultFont(font);
    }
}

// An attached item may be deleted directly: it takes itself out of its parent's list and tells the
// views. The children go with it.
IMTreeItem::~IMTreeItem()
{
    IMTreeModel* m = model();
    const std::vector<IMTreeItem*>* list = m ? siblings() : nullptr;
    if (m && list) {
        auto it = std::find(list->begin(), list->end(), this);
        if (it != list->end()) {
            const int r = int(it - list->begin());
            IMTreeItem* owner = parent ? parent : m->root();
            m->beginRemove(parent, r);
            owner->children.erase(owner->children.begin() + r);
            m->endRemove();
        }
    }
    for (IMTreeItem* c : children) {
        // Cut off before deletion: without a view a child finds no model, so its destructor
        // neither notifies the views nor erases itself from the list being walked here.
        c->parent = nullptr;
        c->setViewRecursive(nullptr);
        delete c;
    }
    children.clear();
    for (DocumentAnchorData& a : anchors) delete a.document;
    delete previewPixmap;
}

void IMTreeItem::setData(int column, int role, const QVariant& value)
{
    if (column < 0) return;
    // A column past the end enlarges the row. Since the number of cells is what the model reports
    // as column count, filling a new column of the root or of a group also widens what lies below
    // it. Nothing is announced to the views from here.
    if (column >= int(cells.size())) {
        cells.resize(size_t(column) + 1);
        cells[size_t(column)].push_back({role, value});
        return;
    }
    for (IMTreeItemData& d : cells[size_t(column)]) {
        if (d.role != role) continue;
        if (d.value != value) d.value = value;
        return;
    }
    cells[size_t(column)].push_back({role, value});
}

QVariant IMTreeItem::data(int column, int role) const
{
    if (column < 0 || column >= int(cells.size())) return QVariant();
    for (const IMTreeItemData& d : cells[size_t(column)]) {
        if (d.role != role) continue;
        // With a preview set, the stored tool tip is a template: "%1" becomes the picture's width
        // plus the margin, 168 for a pixmap 160 wide, and the marker becomes the picture as an
        // inline PNG. This is built again for each request; without a preview the stored value is
        // returned as it is.
        if (role != Qt::ToolTipRole || !previewPixmap) return d.value;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        previewPixmap->save(&buffer, "PNG");
        const QString tag = QStringLiteral("<img src=\"data:image/png;base64,") +
                            QString::fromLatin1(png.toBase64()) + QStringLiteral("\"/>");
        QString text = d.value.toString();
        if (text.contains(QStringLiteral("%1"))) text = text.arg(previewPixmap->width() + kToolTipPictureMargin);
        text.replace(kThumbMarker, tag);
        return text;
    }
    return QVariant();
}

// Null for the root and for a detached item without a parent, both of which have no row.
const std::vector<IMTreeItem*>* IMTreeItem::siblings() const
{
    if (parent) return &parent->children;
    IMTreeModel* m = model();
    if (m && m->root() != this) return &m->root()->children;
    return nullptr;
}

int IMTreeItem::row() const
{
    const std::vector<IMTreeItem*>* list = siblings();
    if (!list) return -1;
    // The cached row is only a hint and is checked against the list before use. If an earlier
    // sibling is removed, an item cached at 5 now stands at 4; the check fails and the search
    // below corrects the cache.
    if (cachedRow >= 0 && cachedRow < int(list->size()) && (*list)[size_t(cachedRow)] == this) return cachedRow;
    for (int i = int(list->size()) - 1; i >= 0; --i) {
        if ((*list)[size_t(i)] == this) {
            cachedRow = i;
            return i;
        }
    }
    return -1;
}

IMTreeModel* IMTreeItem::model() const { return view ? view->treeModel() : nullptr; }

kvl::InputImage* IMTreeItem::image() const
{
    return static_cast<kvl::InputImage*>(data(kColumnImage, Qt::UserRole).value<void*>());
}

IMTreeItem* IMTreeItem::child(int r) const
{
    if (r < 0 || r >= int(children.size())) return nullptr;
    return children[size_t(r)];
}

// The whole subtree has to change together, since each item looks up the model through its own
// view pointer.
void IMTreeItem::setViewRecursive(IMTreeWidget* v)
{
    view = v;
    for (IMTreeItem* c : children) c->setViewRecursive(v);
}

bool IMTreeItem::insertChild(int r, IMTreeItem* c)
{
    // Both the view and the parent are tested, because an attached top-level item has no parent
    // and a child in a detached tree has no view. After a refusal the caller still owns the item.
    if (!c || r < 0 || r > int(children.size()) || c->view || c->parent) return false;
    IMTreeModel* m = model();
    const bool isRoot = m && m->root() == this;
    if (m) {
        c->parent = isRoot ? nullptr : this;
        m->beginInsert(this, r);
        children.insert(children.begin() + r, c);
        // Views may read the new rows as soon as endInsert runs, so parent, list, view and cached
        // row must all be in place before it. Children that the new item already has come along
        // with it.
        c->setViewRecursive(view);
        c->cachedRow = r;
        m->endInsert();
    } else {
        c->parent = this;
        children.insert(children.begin() + r, c);
        c->cachedRow = r;
    }
    return true;
}

// Gives ownership to the caller. The item keeps its own children and, once detached, can be
// inserted elsewhere.
IMTreeItem* IMTreeItem::takeChild(int r)
{
    if (r < 0 || r >= int(children.size())) return nullptr;
    IMTreeModel* m = model();
    if (m) m->beginRemove(this == m->root() ? nullptr : this, r);
    IMTreeItem* c = children[size_t(r)];
    children.erase(children.begin() + r);
    c->parent = nullptr;
    c->setViewRecursive(nullptr);
    c->cachedRow = -1;
    if (m) m->endRemove();
    return c;
}

void IMTreeItem::setPreview(QPixmap* pixmap)
{
    // The item owns the pixmap. Setting the same one again must not get past this line, or the
    // picture to be kept would be deleted.
    if (pixmap == previewPixmap) return;
    delete previewPixmap;
    previewPixmap = pixmap;
}

// ---------------------------------------------------------------------------
// IMTreeModel

IMTreeModel::IMTreeModel(IMTreeWidget* view, QObject* parentObject) : QAbstractItemModel(parentObject)
{
    // Makes the pointer type known to Qt's meta-type system by name, which queued signals carrying
    // it require.
    qRegisterMetaType<IMTreeItem*>("IMTreeItem*");
    rootItem = new IMTreeItem(false, nullptr, 0);
    // The root holds no row of its own. Its view pointer is what items inserted below it inherit,
    // and its display data are the column headers.
    rootItem->view = view;
}

IMTreeModel::~IMTreeModel()
{
    clear();
    // Without a view the root's destructor treats it as a detached item and makes no calls into
    // the model being destroyed.
    rootItem->view = nullptr;
    delete rootItem;
}

void IMTreeModel::clear()
{
    beginResetModel();
    std::vector<IMTreeItem*> top;
    // The root's list is emptied first and each item detached before its deletion, so no removal
    // of single rows is announced in the middle of the reset.
    top.swap(rootItem->children);
    for (IMTreeItem* item : top) {
        item->parent = nullptr;
        item->setViewRecursive(nullptr);
        delete item;
    }
    endResetModel();
}

IMTreeItem* IMTreeModel::itemFromIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<IMTreeItem*>(index.internalPointer());
}

QModelIndex IMTreeModel::indexFromItem(const IMTreeItem* item, int column) const
{
    // Qt stands for the root by an invalid index, so it gets the same answer as an item that is
    // not in the tree.
    if (!item || item == rootItem) return QModelIndex();
    const int r = item->row();
    if (r < 0) return QModelIndex();
    return createIndex(r, column, const_cast<IMTreeItem*>(item));
}

QModelIndex IMTreeModel::index(int row, int column, const QModelIndex& parentIndex) const
{
    IMTreeItem* p = parentIndex.isValid() ? itemFromIndex(parentIndex) : rootItem;
    // The columns are limited by the parent's cells, not the child's: below a parent with 5 cells,
    // columns 0 to 4 exist.
    if (!p || row < 0 || column < 0 || column >= int(p->cells.size())) return QModelIndex();
    IMTreeItem* c = p->child(row);
    if (!c) return QModelIndex();
    // Fills the hint for row(), which spares a search when the index of this item is needed again.
    c->cachedRow = row;
    return createIndex(row, column, c);
}

QModelIndex IMTreeModel::parent(const QModelIndex& index) const
{
    IMTreeItem* item = itemFromIndex(index);
    if (!item || item == rootItem || !item->parent) return QModelIndex();
    IMTreeItem* p = item->parent;
    return createIndex(p->row(), 0, p);
}

int IMTreeModel::rowCount(const QModelIndex& parentIndex) const
{
    // By Qt's convention only column 0 has children, which matches the column that parent()
    // returns.
    if (parentIndex.column() > 0) return 0;
    IMTreeItem* p = parentIndex.isValid() ? itemFromIndex(parentIndex) : rootItem;
    return p ? p->childCount() : 0;
}

int IMTreeModel::columnCount(const QModelIndex& parentIndex) const
{
    IMTreeItem* p = parentIndex.isValid() ? itemFromIndex(parentIndex) : rootItem;
    return p ? int(p->cells.size()) : 0;
}

QVariant IMTreeModel::data(const QModelIndex& index, int role) const
{
    IMTreeItem* item = itemFromIndex(index);
    return item ? item->data(index.column(), role) : QVariant();
}

bool IMTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    IMTreeItem* item = itemFromIndex(index);
    // Check states are the only thing a view may edit; other data are set on the item itself.
    if (!item || role != Qt::CheckStateRole) return false;
    const int before = item->data(index.column(), Qt::CheckStateRole).toInt();
    item->setData(index.column(), Qt::CheckStateRole, value);
    emit dataChanged(index, index, {});
    // The repaint is announced for each write, the state change only if the value differs: 0 to 2
    // emits, 2 to 2 does not. States set directly on the item do not emit it at all.
    if (value.toInt() != before) emit checkStateChanged(item, index.column());
    return true;
}

QVariant IMTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return rootItem->data(section, Qt::DisplayRole);
}

Qt::ItemFlags IMTreeModel::flags(const QModelIndex& index) const
{
    IMTreeItem* item = itemFromIndex(index);
    if (!item) return Qt::NoItemFlags;
    // A check box still shows only in cells that have a check state. Group rows cannot be
    // selected, so a selection consists of images.
    if (item->isImage) return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled;
}

// For callers that changed an item through its own setData, which is silent. The empty role list
// tells the views that any role may have changed.
void IMTreeModel::cellChanged(IMTreeItem* item, int column)
{
    const QModelIndex i = indexFromItem(item, column);
    if (i.isValid()) emit dataChanged(i, i, {});
}

void IMTreeModel::beginInsert(IMTreeItem* parentItem, int row)
{
    // The root and a null parent both mean the top level, for which Qt expects an invalid index.
    const QModelIndex p = (parentItem && parentItem != rootItem) ? indexFromItem(parentItem) : QModelIndex();
    beginInsertRows(p, row, row);
}

void IMTreeModel::beginRemove(IMTreeItem* parentItem, int row)
{
    const QModelIndex p = (parentItem && parentItem != rootItem) ? indexFromItem(parentItem) : QModelIndex();
    beginRemoveRows(p, row, row);
}

// ---------------------------------------------------------------------------
// IMSelectionModel and IMTreeWidget

void IMSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::select(selection, command);
}

IMTreeWidget::IMTreeWidget(QWidget* parentWidget) : QTreeView(parentWidget)
{
    imModel = new IMTreeModel(this);
    IMTreeItem* root = imModel->root();
    const char* headers[kIMColumnCount] = {QT_TRANSLATE_NOOP("ImageManageWidget", "Bild/Gruppe"),
                                           QT_TRANSLATE_NOOP("ImageManageWidget", "Datei"),
                                           QT_TRANSLATE_NOOP("ImageManageWidget", "Bildeigenschaften"),
                                           QT_TRANSLATE_NOOP("ImageManageWidget", "Ausrichtung (yaw|pitch|roll)"),
                                           QT_TRANSLATE_NOOP("ImageManageWidget", "Viewpoint-Korrektur"),
                                           QT_TRANSLATE_NOOP("ImageManageWidget", "Belichtungs-Korrektur")};
    // Also fixes the number of columns, as the root's cells are counted for it; done before
    // setModel, so the view starts with the full set.
    for (int c = 0; c < kIMColumnCount; ++c) root->setData(c, Qt::DisplayRole, headerText(headers[c]));
    setModel(imModel);
    // setModel has created a selection model of its own, and replacing it does not delete it. The
    // connections below must follow the replacement, or they would listen to the deleted one.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(new IMSelectionModel(imModel, this));
    delete old;
    propsDelegate = new IMPropsDelegate(this);
    for (int c = 0; c < kIMColumnCount; ++c) setItemDelegateForColumn(c, propsDelegate);
    // Without tracking, moves arrive only while a button is held, and links would not react to
    // hovering.
    setMouseTracking(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &IMTreeWidget::im_selectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &IMTreeWidget::im_emitCurrentItemChanged);
    connect(this, &QAbstractItemView::viewportEntered, propsDelegate, &IMPropsDelegate::onViewportEntered);
}

IMTreeWidget::~IMTreeWidget()
{
    // Fetched first because setModel(nullptr) replaces the selection model. The base class
    // outlives this body, so model and delegate are unhooked from it before they are deleted.
    QItemSelectionModel* selection = selectionModel();
    setModel(nullptr);
    delete selection;
    delete imModel;
    imModel = nullptr;
    for (int c = 0; c < kIMColumnCount; ++c) setItemDelegateForColumn(c, nullptr);
    delete propsDelegate;
    propsDelegate = nullptr;
}

void IMTreeWidget::expandAllGroups()
{
    IMTreeItem* root = imModel->root();
    for (IMTreeItem* g : root->children) {
        const QModelIndex i = imModel->indexFromItem(g);
        if (i.isValid()) expand(i);
    }
}

void IMTreeWidget::im_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Mirrors the selection into the items, before the signal goes out, so that its receivers can
    // read the flags. The lists hold only what changed, with one index per cell, so an item may be
    // marked several times.
    for (const QModelIndex& i : selected.indexes())
        if (IMTreeItem* item = itemFromIndex(i)) item->selected = true;
    for (const QModelIndex& i : deselected.indexes())
        if (IMTreeItem* item = itemFromIndex(i)) item->selected = false;
    emit itemSelectionChanged();
}

void IMTreeWidget::im_emitCurrentItemChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // An invalid index, as when nothing was current before, arrives as a null item.
    emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
}
