// The update check: asks the update service whether a newer version exists
// and, when one does, shows its number, the change list fetched from the
// service and links to the update information and download pages. It runs
// synchronously on the GUI thread inside its caller, with the main window
// disabled (re-enabled on every path) and each request bounded by a time-out
// in a nested event loop. Failures become a message box when asked for,
// otherwise silence; the day of the last check is kept in the native
// settings ("Zentrel", "Update", "lastCheck"). A build without an update
// service asks nothing.
#pragma once

#include "ui_UpdateCheckDialog.h"

#include <QDialog>
#include <QNetworkAccessManager>
#include <QUrl>

class QDate;
class QNetworkReply;

class UpdateCheckDialog : public QDialog, private Ui::UpdateCheckDlg {
    Q_OBJECT
public:
    // The one entry of the start-up check (false, 1, 3, false) and of the
    // Help menu's check (true, 5, 0, true). intervalDays > 0 asks only when
    // that many days have passed since the last check.
    static void checkForUpdates(QWidget* mainWindow, bool reportUpToDate, int timeoutSeconds, int intervalDays,
                                bool reportErrors);

    // One GET, waited for; true when the reply text is longer than 16
    // characters. Only a 2xx answer counts; redirects are not followed.
    bool startRequest(const QUrl& url, int timeoutSeconds);

    // Scheme, host and port of the update service: the one the build names,
    // none by default; tests point it at a local server.
    static QUrl serviceAddress;
    // Whether there is a service to ask (an http or https address with a
    // host). Without one the check asks nothing, stamps nothing and only
    // the menu command says so.
    static bool serviceConfigured();
    // The days from 30 December 1899 to date, the count "lastCheck" keeps.
    static int dayNumber(const QDate& date);

    QString replyText;

private slots:
    void on_updateInfoLabel_linkActivated(const QString& link);
    void on_downloadLabel_linkActivated(const QString& link);
    void on_continueLabel_linkActivated(const QString& link);

private:
    explicit UpdateCheckDialog(QWidget* parent);
    // Whether address may be asked for the change list: http(s) on the
    // update service's host.
    static bool onServiceHost(const QUrl& address);

    QNetworkAccessManager network;
    QNetworkReply* currentReply = nullptr;
};
