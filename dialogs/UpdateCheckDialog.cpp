#include "dialogs/UpdateCheckDialog.h"

#include "dialogs/DialogShellServices.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The running version.
constexpr int kMajor = 3;
constexpr int kMinor = 6;
constexpr int kRevision = 7;

// The update service of this build: scheme, host and port, given by the
// build (ZENTREL_UPDATE_SERVICE); empty when the build has none, and then
// nothing is ever asked.
#ifdef ZENTREL_UPDATE_SERVICE
const char* const kUpdateService = ZENTREL_UPDATE_SERVICE;
#else
const char* const kUpdateService = "";
#endif

// A reply of at most this many characters carries nothing usable.
constexpr int kMinReplyChars = 16;
// A change list of at most this many characters counts as missing.
constexpr int kMinChangeListChars = 10;
// The service's replies are small documents; a larger body is not an answer.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

enum class Language { German, French, English };

// The user interface's language, told by how "Abbrechen" is translated.
Language probeLanguage()
{
    const QString cancel = QCoreApplication::translate("QObject", "Abbrechen");
    if (cancel == QLatin1String("Abbrechen")) return Language::German;
    if (cancel == QLatin1String("Annuler")) return Language::French;
    return Language::English;
}

QString qo(const char* text) { return QCoreApplication::translate("QObject", text); }

// C atoi on an attribute: leading blanks and sign, then digits; 0 without.
int leadingInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

QString versionText(int major, int minor, int revision)
{
    return QString::asprintf("%d.%d.%d", major, minor, revision);
}

// Shows a message box on a window that is itself disabled meanwhile: the box
// must still take the user's click.
void messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setEnabled(true);
    box.exec();
}

// The change list: the contents of every element named language, in
// document order and with their markup. Empty when the document does not
// start with "zentrelChanges".
bool readChangeList(const QString& document, const QString& language, QString& changes)
{
    QXmlStreamReader reader(document);
    if (reader.readNextStartElement() && reader.name() != QLatin1String("zentrelChanges")) return false;
    QByteArray buffer;
    {
        QXmlStreamWriter writer(&buffer);
        writer.setCodec("UTF-8");
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement() || reader.name() != language) continue;
            int depth = 0;
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && reader.name() == language) ++depth;
                if (reader.isEndElement() && reader.name() == language && depth-- == 0) break;
                if (reader.hasError()) break;
                writer.writeCurrentToken(reader);
            }
        }
    }
    changes = QString::fromUtf8(buffer);
    return changes.size() > kMinChangeListChars;
}

QString changeListPage(const QString& changes)
{
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
               "p, li { white-space: pre-wrap; }\n"
               "</style></head><body style=\" font-family:'.SF NS Text','Helvetica Neue','Lucida Grande'; "
               "font-size:13pt; font-weight:400; font-style:normal;\">\n"
               "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
               "text-indent:0px;\"><span>") +
           changes + QStringLiteral("</span></p></body></html>");
}

// Keeps the main window disabled for the check and enables it again on
// every way out.
class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window) : window_(window)
    {
        if (window_) window_->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (window_) window_->setEnabled(true);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QWidget* window_;
};

} // namespace

QUrl UpdateCheckDialog::serviceAddress = QUrl(QString::fromLatin1(kUpdateService));

bool UpdateCheckDialog::serviceConfigured()
{
    const QString scheme = serviceAddress.scheme().toLower();
    return serviceAddress.isValid() && !serviceAddress.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

int UpdateCheckDialog::dayNumber(const QDate& date) { return int(QDate(1899, 12, 30).daysTo(date)); }

UpdateCheckDialog::UpdateCheckDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    // The main window is disabled while the dialog runs; the dialog is a
    // window of its own and stays usable.
    setEnabled(true);
    shellDpiScale(this);
}

bool UpdateCheckDialog::onServiceHost(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           address.host().compare(serviceAddress.host(), Qt::CaseInsensitive) == 0;
}

bool UpdateCheckDialog::startRequest(const QUrl& url, int timeoutSeconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&network, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    currentReply = network.get(request);
    timer.start(timeoutSeconds * 1000);
    loop.exec();
    const bool timedOut = !timer.isActive();
    timer.stop();
    QString text;
    if (!timedOut && currentReply && currentReply->isFinished()) {
        const int status = currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error page, a redirect or a refused connection is no answer.
        if (currentReply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            QByteArray body = currentReply->read(kMaxReplyBytes + 1);
            if (body.size() <= kMaxReplyBytes) {
                const int zero = body.indexOf('\0');
                if (zero >= 0) body.truncate(zero);
                text = QString::fromUtf8(body);
            }
        }
    }
    replyText = text;
    if (currentReply) {
        if (!currentReply->isFinished()) currentReply->abort();
        currentReply->deleteLater();
    }
    currentReply = nullptr;
    return text.size() > kMinReplyChars;
}

void UpdateCheckDialog::checkForUpdates(QWidget* mainWindow, bool reportUpToDate, int timeoutSeconds,
                                        int intervalDays, bool reportErrors)
{
    // Without a service there is nothing to ask: the start-up check stays
    // silent, the menu command says so instead of reporting a network error.
    if (!serviceConfigured()) {
        if (reportErrors)
            messageBox(mainWindow, QMessageBox::Information, qo("Hinweis"),
                       qo("Diese Ausgabe von Zentrel hat keinen Update-Dienst; sie sucht nicht nach neuen "
                          "Versionen.\nNeue Versionen erhalten Sie dort, woher Sie Zentrel bezogen haben."));
        return;
    }
    // Due test and stamp: a failed check counts as a check too.
    int daysSince = 0;
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrel"),
                           QStringLiteral("Update"));
        const int today = dayNumber(QDate::currentDate());
        if (intervalDays > 0) {
            bool numeric = false;
            int stored = settings.value(QStringLiteral("lastCheck")).toString().toInt(&numeric);
            if (!numeric) stored = 0;
            daysSince = today - stored;
            if (daysSince < intervalDays) return;
        }
        settings.setValue(QStringLiteral("lastCheck"), QString::number(today));
        settings.sync();
    }

    const QString running = versionText(kMajor, kMinor, kRevision);
    DisabledWindow disabled(mainWindow);
    std::unique_ptr<UpdateCheckDialog> dialog(new UpdateCheckDialog(mainWindow));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool cursorSet = true;
    const auto restoreCursor = [&cursorSet] {
        if (cursorSet) QApplication::restoreOverrideCursor();
        cursorSet = false;
    };

    const Language language = probeLanguage();
    dialog->replyText.clear();
    QString failure;
    bool newer = false, newVersion = false;
    QString offered, changes;

    QUrl query = serviceAddress;
    query.setPath(language == Language::French ? QStringLiteral("/fr/zentrel_update.xml")
                                               : QStringLiteral("/zentrel_update.xml"));
    QString queryText = QStringLiteral("version=") + running;
    if (daysSince > 0) queryText += QString::asprintf("&lc=%d", daysSince);
    query.setQuery(queryText);

    if (!dialog->startRequest(query, timeoutSeconds)) {
        failure = qo("Prüfung auf eine neue Version fehlgeschlagen! Webseite konnte nicht erreicht werden.");
    } else {
        QXmlStreamReader reader(dialog->replyText);
        if (reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("zentrelVersion")) {
                failure = qo("Prüfung auf eine neue Version fehlgeschlagen!");
            } else {
                const QXmlStreamAttributes a = reader.attributes();
                const int major = leadingInt(a.value(QLatin1String("major")).toString());
                const int minor = leadingInt(a.value(QLatin1String("minor")).toString());
                const int revision = leadingInt(a.value(QLatin1String("revision")).toString());
                const QString url = a.value(QLatin1String("url")).toString();
                offered = versionText(major, minor, revision);
                newVersion = major > kMajor;
                const bool update =
                    major == kMajor && (minor > kMinor || (minor == kMinor && revision > kRevision));
                newer = newVersion || update;
                if (newer) {
                    // Only the update service itself is asked for the list.
                    const QUrl address = query.resolved(QUrl(url));
                    const QString code = language == Language::German ? QStringLiteral("de") : QStringLiteral("en");
                    if (url.isEmpty() || !onServiceHost(address) || !dialog->startRequest(address, timeoutSeconds) ||
                        !readChangeList(dialog->replyText, code, changes))
                        failure = qo("Prüfung auf eine neue Version fehlgeschlagen!");
                }
            }
        }
    }

    if (!failure.isEmpty()) {
        if (reportErrors) messageBox(mainWindow, QMessageBox::Critical, qo("Fehler"), failure);
        restoreCursor();
        return;
    }
    restoreCursor();
    if (!newer) {
        if (reportUpToDate)
            messageBox(mainWindow, QMessageBox::Information, qo("Hinweis"),
                       qo("Ihre Version von Zentrel ist auf dem neuesten Stand!"));
        return;
    }
    // The version comes from the service: the label shows its characters
    // (the form makes it plain text), built from the three numbers alone.
    dialog->VersionLabel->setText(newVersion ? qo("Eine neue Version Zentrel %1 ist verfügbar").arg(offered)
                                             : qo("Ein Update auf Zentrel %1 ist verfügbar").arg(offered));
    dialog->updateInfoLabel->setVisible(newVersion);
    dialog->setWindowTitle(qo("Neue Version %1 verfügbar (installiert ist %2)").arg(offered, running));
    dialog->updateText->setHtml(changeListPage(changes));
    dialog->exec();
}

namespace {

// The update service's page of the interface language.
void openSitePage(const char* page)
{
    const Language language = probeLanguage();
    const char* code = language == Language::German ? "de" : language == Language::French ? "fr" : "en";
    QUrl address = UpdateCheckDialog::serviceAddress;
    address.setPath(QString::asprintf("/%s/%s_%s", code, page, code));
    QDesktopServices::openUrl(address);
}

} // namespace

void UpdateCheckDialog::on_updateInfoLabel_linkActivated(const QString&) { openSitePage("update"); }

void UpdateCheckDialog::on_downloadLabel_linkActivated(const QString&) { openSitePage("download"); }

void UpdateCheckDialog::on_continueLabel_linkActivated(const QString&) { close(); }
