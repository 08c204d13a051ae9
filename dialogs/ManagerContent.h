// The content widget of the image list dock: its size hint is the size the
// user last gave the dock (settings ImageManager/Width and Height), so that
// the dock opens at that size. GUI thread only.
#pragma once

#include <QWidget>

class ManagerContent : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QSize sizeHint() const override;
};
