/*
 * Turns off the browser's own link handling, so that a click reaches only openLink, which checks
 * the scheme.
 */
#include "dialogs/ChangeListBrowser.h"

#include <QDesktopServices>

ChangeListBrowser::ChangeListBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChangeListBrowser::openLink);
}

// The invalid QVariant tells the document that there is no data.
QVariant ChangeListBrowser::loadResource(int, const QUrl&) { return QVariant(); }

void ChangeListBrowser::openLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) QDesktopServices::openUrl(link);
}
