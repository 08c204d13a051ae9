// The change list of the update dialog: markup that came from the network,
// shown without ever reaching local resources. It loads no images or style
// sheets (file:, qrc: or any other), never navigates itself, and hands only
// http(s) links to the desktop's browser. GUI thread only.
#pragma once

#include <QTextBrowser>

class ChangeListBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit ChangeListBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

private slots:
    void openLink(const QUrl& link);
};
