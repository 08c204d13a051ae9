// A layout that places its items at five positions: rows along the top and
// the bottom, columns along the left and the right between them, and one
// item in the centre that takes what is left. Used by the project window's
// central widget, the main window and the overview pop-up, all with margin
// and spacing 0. GUI thread only.
#pragma once

#include <QLayout>
#include <QList>

class CLayout : public QLayout {
public:
    enum Position { West = 0, North = 1, South = 2, East = 3, Center = 4 };

    struct ItemWrapper {
        ItemWrapper(QLayoutItem* item, int position) : item(item), position(position) {}
        QLayoutItem* item;
        int position;
    };

    explicit CLayout(QWidget* parent, int margin = 0, int spacing = 0);
    ~CLayout() override;

    // Appends at the left (position 0).
    void addItem(QLayoutItem* item) override;
    // Appends an item, or a widget, at one of the five positions.
    void add(QLayoutItem* item, int position);
    void addWidget(QWidget* widget, int position);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    QSize sizeHint() const override;

private:
    enum SizeKind { MinimumSize, HintSize };
    QSize calculateSize(SizeKind kind) const;

    QList<ItemWrapper*> list;
};
