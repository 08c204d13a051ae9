// The image list's tree offscreen: node insertion rules, the model's flags
// and check-state signals, the tool tip with its inline picture, and the
// delegate's link handling driven with real mouse events (the press selects
// the row, only the left release fires a link, the lens block's anchors
// never fire) and its colour markers.
#include "dialogs/IMPropsDelegate.h"
#include "dialogs/IMTreeModel.h"

#include "DialogDriver.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts with a shown tree that holds one group and two image rows. The node pointers
// stay raw: a node that was inserted goes with the tree, and a test that deletes one itself must
// null its slot, as the insertion test does with rows[1].
class ImageListTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        tree = std::make_unique<IMTreeWidget>();
        tree->resize(700, 300);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        model = tree->treeModel();
        root = model->root();
        // The first constructor argument is false for the group and true for the image rows below.
        // Column 0 gets its text here, so the loop that blanks the other columns starts at 1.
        group = new IMTreeItem(false, nullptr, 0);
        group->setData(0, Qt::DisplayRole, QStringLiteral("<b>Gruppe</b>"));
        for (int c = 1; c < kIMColumnCount; ++c) group->setData(c, Qt::DisplayRole, QString());
        ASSERT_TRUE(root->insertChild(0, group));
        for (int i = 0; i < 2; ++i) {
            auto* row = new IMTreeItem(true, nullptr, 0);
            for (int c = 0; c < kIMColumnCount; ++c) row->setData(c, Qt::DisplayRole, QString());
            // A link in the file column, an inert lens anchor in the properties column.
            row->setData(kColumnFile, Qt::DisplayRole,
                         QStringLiteral("<table><tr><td><a class=\"yaw\" name=\"yaw\" href=\"yaw\">YAWYAWYAW</a>"
                                        "</td></tr></table>"));
            row->setData(kColumnProperties, Qt::DisplayRole,
                         QStringLiteral("<a class=\"lens\" name=\"lens\" href=\"lens_sr\">LENSLENSLENS</a>"));
            ASSERT_TRUE(group->insertChild(i, row));
            rows[i] = row;
        }
        // Rows of a collapsed group are not painted, so the group has to be open and the columns
        // at their final width before grab() runs. Otherwise the recorded text positions would be
        // absent or outdated when anchorPoint reads them.
        tree->expandAllGroups();
        for (int c = 0; c < kIMColumnCount; ++c) tree->resizeColumnToContents(c);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
        tree->grab(); // paints once, which records where each cell's text lies
    }

    // The viewport point over the first anchor of a row's cell.
    QPoint anchorPoint(IMTreeItem* row, int column)
    {
        // The row must be visible and painted already, since document and textOrigin come from
        // that painting.
        const DocumentAnchorData& cell = row->anchors[size_t(column)];
        QTextDocument* doc = cell.document;
        // Scans the laid-out text pixel by pixel, top line first, and stops at the first hit. The
        // 2 pixels added move the point off the link's edge: a hit at (4, 3) gives textOrigin +
        // (6, 5). The long link texts leave room for that step.
        for (int y = 0; y < int(doc->size().height()); ++y)
            for (int x = 0; x < int(doc->size().width()); ++x)
                if (!doc->documentLayout()->anchorAt(QPointF(x, y)).isEmpty()) return cell.textOrigin + QPoint(x + 2, y + 2);
        // ASSERT macros need a void function, so this records the failure and the caller goes on
        // with the point (0, 0).
        ADD_FAILURE() << "no anchor in the cell";
        return {};
    }

    std::unique_ptr<IMTreeWidget> tree;
    IMTreeModel* model = nullptr;
    IMTreeItem* root = nullptr;
    IMTreeItem* group = nullptr;
    IMTreeItem* rows[2] = {};
};

TEST_F(ImageListTree, InsertionRefusesAttachedChildrenAndRowsOutOfRange)
{
    auto* detached = new IMTreeItem(true, nullptr, 0);
    // The group has two rows, so positions 0 to 2 are valid and 2 appends. The same node is
    // offered again after both refusals, which works only if a refused insertion leaves it
    // detached and still owned by the caller.
    EXPECT_FALSE(group->insertChild(5, detached)) << "row beyond the child count";
    EXPECT_FALSE(group->insertChild(-1, detached));
    EXPECT_FALSE(group->insertChild(0, rows[0])) << "a child that has a parent and a view";
    // The group's parent is null although it is in the tree, so looking at the parent alone would
    // take it for a free node. The view pointer is what shows that it is attached.
    EXPECT_FALSE(root->insertChild(0, group)) << "a top-level row has a view";
    ASSERT_TRUE(group->insertChild(2, detached));
    EXPECT_EQ(detached->parent, group);
    EXPECT_EQ(detached->view, tree.get());
    EXPECT_EQ(group->parent, nullptr) << "top-level rows have no parent";
    EXPECT_EQ(model->rowCount(model->indexFromItem(group)), 3);

    // Taking a child hands it back to the caller with parent and view cleared, which is why the
    // test deletes it. The group goes from three rows to two here, and to one when rows[1] is
    // deleted below.
    IMTreeItem* taken = group->takeChild(2);
    ASSERT_EQ(taken, detached);
    EXPECT_EQ(taken->parent, nullptr);
    EXPECT_EQ(taken->view, nullptr);
    EXPECT_EQ(group->takeChild(7), nullptr);
    delete taken;
    delete rows[1]; // an attached node leaves its parent's list
    rows[1] = nullptr;
    EXPECT_EQ(group->childCount(), 1);
    EXPECT_EQ(model->rowCount(model->indexFromItem(group)), 1);
}

TEST_F(ImageListTree, FlagsAndIndexesOfGroupAndImageRows)
{
    const QModelIndex g = model->indexFromItem(group);
    const QModelIndex r = model->indexFromItem(rows[1], kColumnAlignment);
    // 32 is Qt::ItemIsEnabled alone, so a group row cannot be selected. 49 is 32 + 16 + 1:
    // enabled, user checkable and selectable.
    EXPECT_EQ(int(model->flags(g)), 32);
    EXPECT_EQ(int(model->flags(r)), 49);
    EXPECT_EQ(int(model->flags(QModelIndex())), 0);
    EXPECT_EQ(model->parent(r), g);
    EXPECT_FALSE(model->parent(g).isValid());
    EXPECT_EQ(r.row(), 1);
    EXPECT_EQ(model->rowCount(r), 0) << "only column 0 has children";
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Bild/Gruppe"));
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

TEST_F(ImageListTree, SetDataTakesCheckStatesOnlyAndSignalsOnlyRealChanges)
{
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy checks(model, &IMTreeModel::checkStateChanged);
    const QModelIndex cell = model->indexFromItem(rows[0], kColumnViewpoint);

    // The model refuses texts, while the fixture writes them through the item's own setData, which
    // does not pass through this check.
    EXPECT_FALSE(model->setData(cell, QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_EQ(changed.count(), 0);
    // Writing the state a cell already has still succeeds and emits dataChanged, but
    // checkStateChanged stays silent. Code that reacts to a check box should therefore listen to
    // the second signal, which fires below on the step from 0 to 2.
    EXPECT_TRUE(model->setData(cell, 0, Qt::CheckStateRole)); // same state as at creation
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(checks.count(), 0);
    EXPECT_TRUE(model->setData(cell, 2, Qt::CheckStateRole));
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(checks.count(), 1);
    EXPECT_EQ(checks[0][0].value<IMTreeItem*>(), rows[0]);
    EXPECT_EQ(checks[0][1].toInt(), kColumnViewpoint);
}

TEST_F(ImageListTree, ToolTipInlinesThePreviewAsPng)
{
    IMTreeItem* row = rows[0];
    // The template has two gaps: %1 for the cell width and the th marker between vertical tabs for
    // the picture. Both are filled once a preview is set, and the width becomes the picture's plus
    // 8, here 30 + 8 = 38.
    const QString text = QStringLiteral("<td width=\"%1\">\vth\v</td><b>x</b>");
    row->setData(kColumnImage, Qt::ToolTipRole, text);
    EXPECT_EQ(row->data(kColumnImage, Qt::ToolTipRole).toString(), text) << "no picture: the text unchanged";
    EXPECT_FALSE(row->data(kColumnProperties, Qt::ToolTipRole).isValid());

    QPixmap pixmap(30, 20);
    pixmap.fill(Qt::red);
    row->setPreview(new QPixmap(pixmap));
    const QString tip = row->data(kColumnImage, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<td width=\"38\"><img src=\"data:image/png;base64,"))) << tip.toStdString();
    // The 7 skips the characters of "base64,". The payload runs up to the next double quote, which
    // cannot occur within base64 data, so the slice is exactly the encoded PNG.
    const int start = tip.indexOf(QStringLiteral("base64,")) + 7;
    const QByteArray png = QByteArray::fromBase64(tip.mid(start, tip.indexOf('"', start) - start).toLatin1());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(30, 20));
    EXPECT_EQ(decoded.pixel(5, 5), QColor(Qt::red).rgb());
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\"/></td><b>x</b>")));
}

TEST_F(ImageListTree, PressSelectsAndOnlyTheLeftReleaseFiresTheLink)
{
    QSignalSpy links(tree.get(), &IMTreeWidget::itemLinkActivated);
    const QPoint p = anchorPoint(rows[1], kColumnFile);
    QWidget* viewport = tree->viewport();

    // The pointer moves before a button goes down, so the cursor shape is checked for hovering
    // alone.
    QTest::mouseMove(viewport, p);
    EXPECT_EQ(tree->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(viewport, Qt::LeftButton, {}, p);
    EXPECT_EQ(links.count(), 0) << "the press only selects";
    EXPECT_TRUE(rows[1]->selected);
    EXPECT_EQ(tree->itemFromIndex(tree->currentIndex()), rows[1]);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][1].toString(), QStringLiteral("yaw"));
    EXPECT_EQ(tree->itemFromIndex(links[0][0].toModelIndex()), rows[1]);

    // The spy keeps adding up, so an unchanged count of 1 means that this right-button pair added
    // nothing.
    QTest::mousePress(viewport, Qt::RightButton, {}, p);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, p);
    EXPECT_EQ(links.count(), 1) << "a right-button release raises nothing";
}

TEST_F(ImageListTree, LensBlockAnchorsKeepTheNormalCursorAndNeverFire)
{
    QSignalSpy links(tree.get(), &IMTreeWidget::itemLinkActivated);
    const QPoint p = anchorPoint(rows[0], kColumnProperties);
    QTest::mouseMove(tree->viewport(), p);
    // The hovered anchor is recorded for an inert link too. Being inert affects the cursor and the
    // click, and it is decided by the href text: vign_sr is inert, vign is not.
    EXPECT_EQ(rows[0]->anchors[kColumnProperties].hoveredAnchor, QStringLiteral("lens_sr"));
    EXPECT_NE(tree->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(links.count(), 0);
    EXPECT_TRUE(IMPropsDelegate::isInertAnchor(QStringLiteral("vign_sr")));
    EXPECT_FALSE(IMPropsDelegate::isInertAnchor(QStringLiteral("vign")));
}

// The colour markers become the fixed label and value colours, or the
// highlighted-text colour on a selected or hovered row; the class of the
// hovered anchor is underlined while the mouse stays in the cell.
TEST_F(ImageListTree, PaintFillsTheColourMarkersByRowState)
{
    struct Case {
        QStyle::State state;
        bool highlightedColours;
        bool underlined;
    };
    // On a highlighted row both markers take this one colour, so the label and value checks below
    // then look for the same string.
    const QString highlighted = tree->palette().color(QPalette::Active, QPalette::HighlightedText).name();
    const Case cases[] = {
        {QStyle::State_Enabled, false, false}, // the mouse left: the hovered anchor is cleared
        {QStyle::State_Enabled | QStyle::State_MouseOver, true, true},
        {QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Selected, true, true},
    };
    // Puts the real cursor inside the 200 x 40 cell painted below, so that its position agrees
    // with the hover states under test.
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(20, 10)));
    for (const Case& c : cases) {
        IMTreeItem* row = rows[0];
        row->setData(kColumnExposure, Qt::DisplayRole,
                     QStringLiteral("<span style=\"color: \vlc\v\">L</span><span style=\"color: \vrc\v\">V</span>"
                                    "<a class=\"exposure\" href=\"exposure\">E</a>"));
        // Set by hand before each painting, in place of a mouse move. In the first case the state
        // lacks State_MouseOver, so the missing underline shows that paint dropped this anchor.
        row->anchors[kColumnExposure].hoveredAnchor = QStringLiteral("exposure");
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.widget = tree.get();
        option.rect = QRect(0, 0, 200, 40);
        option.state = c.state;
        QImage canvas(200, 40, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        tree->delegate()->paint(&painter, option, model->indexFromItem(row, kColumnExposure));
        painter.end();
        const QTextDocument* doc = row->anchors[kColumnExposure].document;
        const QString html = doc->toHtml();
        const QString label = c.highlightedColours ? highlighted : QStringLiteral("#bbbbbb");
        const QString value = c.highlightedColours ? highlighted : QStringLiteral("#eeeeee");
        EXPECT_TRUE(html.contains(label, Qt::CaseInsensitive)) << html.toStdString();
        EXPECT_TRUE(html.contains(value, Qt::CaseInsensitive));
        EXPECT_FALSE(html.contains(QChar('\v')));
        // The link rule keeps #eeeeee even where the markers turn to the highlighted colour. Only
        // the underline depends on the hover state.
        EXPECT_EQ(doc->defaultStyleSheet().contains(
                      QStringLiteral("a.exposure {color: #eeeeee; text-decoration: underline;}")),
                  c.underlined);
    }
}

} // namespace
