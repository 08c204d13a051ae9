// The update check against an HTTP server of the test on 127.0.0.1 (the
// service address pointed at it), with the native settings in a private
// configuration folder: the query and its "&lc=", the three-day interval,
// the version comparison, the change list by language, failures as
// messages or silence, the time-out, the address rules for the change list,
// the disabled main window, and the links through the desktop services.
#include "dialogs/UpdateCheckDialog.h"

#include "DialogDriver.h"
#include "Screenshot.h"
#include "support/TempDir.h"

#include <QDate>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

// The native settings go to a folder of this test program, set before the
// first settings object reads the environment.
const testsupport::TempDir* const configHome = [] {
    // Nothing deletes this object, so the folder's path stays available through every test and
    // into program shutdown.
    auto* dir = new testsupport::TempDir;
    ::setenv("XDG_CONFIG_HOME", dir->path().c_str(), 1);
    return dir;
}();

// A minimal HTTP/1.1 server: answers each path with its status and body, or
// not at all; records every request target.
class LocalServer {
public:
    // Tests fill this as an aggregate, so the order of the fields matters: {404, list} sets status
    // and body, {200, {}, true} a silent answer. An empty {} means status 200 with an empty body.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false;
    };

    // No port is given, so the system picks a free one. The server has no thread of its own: its
    // handlers run in the test's event loop, so it answers while the check under test is
    // processing events.
    LocalServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // One request may arrive in several pieces, so each connection gathers its bytes
                // in its own buffer. The buffer is freed with the socket, which is a child of the
                // server and therefore goes with it at the latest.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // The blank line ends the request header. Until it has arrived, the bytes are
                    // kept and the next readyRead tries again.
                    if (!buffer->contains("\r\n\r\n")) return;
                    // "GET /changes.xml HTTP/1.1" splits into three parts, and part 1 is the
                    // target. value() gives an empty array for a malformed line where an index
                    // would run out of range.
                    const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    const QByteArray target = line.value(1);
                    requests.push_back(target);
                    // Answers are looked up without the query: "/zentrel_update.xml?version=3.6.7"
                    // finds the entry "/zentrel_update.xml", while the recorded target keeps the
                    // query for the tests to compare.
                    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
                    const auto found = answers.find(path);
                    const Answer answer = found != answers.end() ? found->second : Answer{404, "<html>nicht da</html>"};
                    buffer->clear();
                    // The request has been recorded by now, and the connection stays open without
                    // a byte sent. The client sees neither an error nor an end, so its own
                    // time-out has to stop the wait.
                    if (answer.silent) return;
                    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                                  " X\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  answer.body);
                    // Data still waiting to be written is sent before the connection closes, so
                    // the body is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // The port is known once listen() has succeeded, so the address is built on demand.
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())); }
    // The base has no trailing slash, so the path must begin with one.
    QByteArray url(const char* path) const { return base().toString().toLatin1() + path; }

    QTcpServer server;
    // Read when a request arrives, so a test may replace an entry between two checks. A path
    // without an entry is answered with 404.
    std::map<QByteArray, Answer> answers;
    // In order of arrival and added up over several checks; a test that counts the requests of one
    // check must clear this first.
    std::vector<QByteArray> requests;
};

// What the user met during one check: every window, with the state of the
// main window and of the window itself at that moment.
struct Met {
    QString kind; // "box" or "dialog"
    QString title, text, version, changes;
    // The tests expect Qt::PlainText, so a format that was never read from the window cannot pass
    // by its default.
    Qt::TextFormat textFormat = Qt::AutoText, versionFormat = Qt::AutoText;
    bool infoLinkVisible = false;
    // Only the dialog branch of Responder sets this. It starts as true, so a record without that
    // probe cannot pass for a change list that loads nothing.
    bool loadsLocalFiles = true; // the change list would load a file or a resource
    bool mainEnabled = true;
    bool windowEnabled = false;
};

// Answers every modal window of one check: Ok on a box, "Schließen" in the
// update dialog.
class Responder {
public:
    // checkForUpdates() returns after its windows are closed, so the test cannot act on them in
    // sequence. The timer fires inside the event loop of the modal window instead, records what is
    // there and closes it. A Responder must therefore exist before the check starts.
    explicit Responder(QWidget* main) : main(main)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // The timer may tick again before a closing window is gone; comparing with the last
            // one handled keeps it from being recorded twice.
            if (!w || !w->isVisible() || w == handled) return;
            handled = w;
            Met m;
            // Without "this->" the name would mean the constructor's parameter, which the lambda
            // does not capture.
            m.mainEnabled = this->main->isEnabled();
            m.windowEnabled = w->isEnabled();
            m.title = w->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                m.kind = QStringLiteral("box");
                m.text = box->text();
                m.textFormat = box->textFormat();
                // Recorded before the click, because the click ends the box and lets the check go
                // on.
                met.push_back(m);
                box->button(QMessageBox::Ok)->click();
                return;
            }
            m.kind = QStringLiteral("dialog");
            m.version = dialogtest::child<QLabel>(w, "VersionLabel")->text();
            m.versionFormat = dialogtest::child<QLabel>(w, "VersionLabel")->textFormat();
            // isVisibleTo() tells whether the label itself was hidden inside the dialog, whatever
            // the state of the dialog on the screen.
            m.infoLinkVisible = dialogtest::child<QLabel>(w, "updateInfoLabel")->isVisibleTo(w);
            auto* browser = dialogtest::child<QTextBrowser>(w, "updateText");
            m.changes = browser->toPlainText();
            // The running test program is a file that surely exists, so an invalid result means
            // that the browser refused it and not that the file was missing.
            const QUrl localFile = QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
            const QUrl resource(QStringLiteral("qrc:/background/BMPS/png/VERLAUF6.png"));
            // loadResource() returns an invalid QVariant when it delivers nothing. One valid
            // result out of the three attempts is enough to set the flag.
            m.loadsLocalFiles = browser->loadResource(QTextDocument::ImageResource, localFile).isValid() ||
                                browser->loadResource(QTextDocument::StyleSheetResource, localFile).isValid() ||
                                browser->loadResource(QTextDocument::ImageResource, resource).isValid();
            met.push_back(m);
            auto* close = dialogtest::child<QLabel>(w, "continueLabel");
            // Emitting the signal takes the place of a mouse click on the link in the label.
            emit close->linkActivated(QStringLiteral("#"));
        });
        timer.start(5);
    }
    QWidget* main;
    QTimer timer;
    QWidget* handled = nullptr;
    std::vector<Met> met;
};

// Translates only "Abbrechen" of the context "QObject".
class CancelTranslator : public QTranslator {
public:
    // The tests choose the interface language with this one word: "Annuler" leads to the French
    // addresses, "Cancel" to the English ones, and no translator at all leaves German.
    explicit CancelTranslator(QString cancel) : cancel(std::move(cancel)) {}
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "QObject" && QByteArray(source) == "Abbrechen") return cancel;
        // A null string means "no translation here", so Qt goes on to other translators and at
        // last to the source text.
        return QString();
    }
    // No translation file is loaded, so the base class would report this translator as empty.
    bool isEmpty() const override { return false; }
    QString cancel;
};

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name "open" through the meta-object. Renaming it, or
    // changing its single QUrl argument, breaks the link test at run time and not at compile time.
    void open(const QUrl& url) { opened.push_back(url); }
};

// This text is also the beginning of kUnreachable, so the tests compare whole strings; a search
// for the beginning would not tell the two failures apart.
const QString kFailed = QString::fromUtf8("Prüfung auf eine neue Version fehlgeschlagen!");
const QString kUnreachable =
    QString::fromUtf8("Prüfung auf eine neue Version fehlgeschlagen! Webseite konnte nicht erreicht werden.");
const QString kUpToDate = QString::fromUtf8("Ihre Version von Zentrel ist auf dem neuesten Stand!");
const QString kNoService = QString::fromUtf8("Diese Ausgabe von Zentrel hat keinen Update-Dienst; sie sucht nicht nach "
                                             "neuen Versionen.\nNeue Versionen erhalten Sie dort, woher Sie Zentrel "
                                             "bezogen haben.");

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogtest::application();
        // The service address is static and shared by the whole program. It is saved before it is
        // overwritten, so that TearDown() can put it back for the next test.
        savedAddress = UpdateCheckDialog::serviceAddress;
        UpdateCheckDialog::serviceAddress = server.base();
        // A stamp left by an earlier test would hold off the start-up check, so every test begins
        // without one.
        settings().remove(QStringLiteral("lastCheck"));
        main.resize(400, 300);
        main.show();
    }
    void TearDown() override { UpdateCheckDialog::serviceAddress = savedAddress; }
    // QSettings cannot be copied; returning it directly works because C++17 builds the object in
    // place at the caller. The temporary writes its changes out when it is destroyed, at the end
    // of the calling statement.
    static QSettings settings()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrel"),
                         QStringLiteral("Update"));
    }
    static int today() { return UpdateCheckDialog::dayNumber(QDate::currentDate()); }
    // A missing key gives an invalid QVariant, which is how a test recognizes that nothing was
    // stamped.
    static QVariant lastCheck() { return settings().value(QStringLiteral("lastCheck")); }
    // The parts go into the XML attributes as they are, so a caller must escape markup itself, as
    // in "4&lt;img".
    void serveVersion(const char* major, const char* minor, const char* revision, const char* changes = "/changes.xml")
    {
        server.answers["/zentrel_update.xml"] = {
            200, "<?xml version=\"1.0\"?><zentrelVersion major=\"" + QByteArray(major) + "\" minor=\"" + minor +
                     "\" revision=\"" + revision + "\" url=\"" + server.url(changes) + "\"/>"};
    }
    void serveChanges(const QByteArray& body) { server.answers["/changes.xml"] = {200, body}; }
    // The menu's check (or the start-up's with automatic), answered by a Responder.
    std::vector<Met> check(bool automatic = false)
    {
        // Must be built before the call below, which blocks until the windows it opens are closed.
        Responder responder(&main);
        if (automatic)
            UpdateCheckDialog::checkForUpdates(&main, false, 1, 3, false);
        else
            UpdateCheckDialog::checkForUpdates(&main, true, 5, 0, true);
        EXPECT_TRUE(main.isEnabled()) << "enabled again on every path";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
        return responder.met;
    }

    // Members are initialized in the order of their declaration, so this one must stay above
    // "main": a QWidget needs an existing application. The comma expression makes the application
    // and yields true.
    const bool applicationReady = (dialogtest::application(), true); // before any widget
    LocalServer server;
    QMainWindow main;
    QUrl savedAddress;
};

TEST(UpdateDays, CountFromTheLastDayOf1899)
{
    EXPECT_EQ(UpdateCheckDialog::dayNumber(QDate(2024, 1, 1)), 45292);
    // With 1 January 1900 as 2, day 0 is 30 December 1899 and 31 December 1899 is day 1.
    EXPECT_EQ(UpdateCheckDialog::dayNumber(QDate(1900, 1, 1)), 2);
}

// The menu check always asks, without "&lc=", and stamps today.
TEST_F(UpdateCheck, MenuCheckAsksWithTheVersionAndStampsToday)
{
    serveVersion("3", "6", "7");
    // A stamp ten days old is present, so the missing "&lc=" in the query comes from the kind of
    // check and not from an unknown last day.
    settings().setValue(QStringLiteral("lastCheck"), QString::number(today() - 10));
    const std::vector<Met> met = check();
    // A newer version would cause a second request for the change list, so the count also shows
    // that 3.6.7 was taken as up to date.
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0], QByteArray("/zentrel_update.xml?version=3.6.7"));
    EXPECT_EQ(lastCheck().toString(), QString::number(today()));
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0].title, QStringLiteral("Hinweis"));
    EXPECT_EQ(met[0].text, kUpToDate);
    EXPECT_FALSE(met[0].mainEnabled) << "the main window is disabled meanwhile";
    EXPECT_TRUE(met[0].windowEnabled) << "yet the box takes clicks";
}

// The automatic check runs only after three days; a stored day in the
// future holds it off; "&lc=" carries the days since the last check.
TEST_F(UpdateCheck, AutomaticCheckKeepsItsInterval)
{
    serveVersion("3", "6", "7");
    struct Case {
        const char* what;
        QVariant stored;
        bool asks;
        QByteArray query;
    };
    // Taken once, so that the stored days, the expected queries and the expected stamp rest on the
    // same day number.
    const int t = today();
    // "&lc=" is today minus the stored day: t - (t - 3) gives 3. A missing or unreadable day
    // counts as 0, so t - 0 gives t itself.
    const Case cases[] = {
        {"two days ago", QString::number(t - 2), false, {}},
        {"today", QString::number(t), false, {}},
        {"in the future", QString::number(t + 5), false, {}},
        {"three days ago", QString::number(t - 3), true, "/zentrel_update.xml?version=3.6.7&lc=3"},
        {"missing", QVariant(), true, "/zentrel_update.xml?version=3.6.7&lc=" + QByteArray::number(t)},
        {"not a number", QStringLiteral("gestern"), true, "/zentrel_update.xml?version=3.6.7&lc=" + QByteArray::number(t)},
    };
    for (const Case& c : cases) {
        // The menu check is not used here, and a silent start-up check looks the same whether it
        // asked or not; the recorded requests are what tells the two apart.
        server.requests.clear();
        if (c.stored.isValid())
            settings().setValue(QStringLiteral("lastCheck"), c.stored);
        else
            settings().remove(QStringLiteral("lastCheck"));
        EXPECT_TRUE(check(true).empty()) << c.what << ": the start-up check is silent when up to date";
        if (c.asks) {
            ASSERT_EQ(server.requests.size(), 1u) << c.what;
            EXPECT_EQ(server.requests[0], c.query) << c.what;
            EXPECT_EQ(lastCheck().toString(), QString::number(t)) << c.what;
        } else {
            EXPECT_TRUE(server.requests.empty()) << c.what;
            // A check that is held off must not write today, or a start every day would push the
            // next check further and further away.
            EXPECT_EQ(lastCheck(), c.stored) << c.what << ": the stored day stays";
        }
    }
}

// Which versions count as newer, and how each is shown.
TEST_F(UpdateCheck, NewerVersionsShowTheDialog)
{
    serveChanges("<zentrelChanges><de><ul><li>Neu: schneller</li></ul></de><en>Faster</en></zentrelChanges>");
    struct Case {
        const char *major, *minor, *revision;
        const char* headline; // null: nothing newer
        bool infoLink;
    };
    // Compared with the installed 3.6.7, major decides before minor and minor before revision:
    // 2.99.0 and 3.5.99 are older in spite of their large later parts. "x" and an empty part count
    // as 0, so "12", "x", "" becomes 12.0.0. The information link belongs to a higher major
    // number.
    const Case cases[] = {
        {"3", "6", "8", "Ein Update auf Zentrel 3.6.8 ist verfügbar", false},
        {"3", "7", "0", "Ein Update auf Zentrel 3.7.0 ist verfügbar", false},
        {"4", "0", "0", "Eine neue Version Zentrel 4.0.0 ist verfügbar", true},
        {"12", "x", "", "Eine neue Version Zentrel 12.0.0 ist verfügbar", true},
        // Markup in the service's numbers is not carried into the headline.
        {"4&lt;img src='/etc/x.png'&gt;", "0&lt;h1&gt;", "1", "Eine neue Version Zentrel 4.0.1 ist verfügbar", true},
        {"2", "99", "0", nullptr, false},
        {"3", "6", "7", nullptr, false},
        {"3", "5", "99", nullptr, false},
    };
    for (const Case& c : cases) {
        serveVersion(c.major, c.minor, c.revision);
        const std::vector<Met> met = check();
        ASSERT_EQ(met.size(), 1u) << c.major << c.minor << c.revision;
        if (!c.headline) {
            EXPECT_EQ(met[0].text, kUpToDate);
            EXPECT_EQ(met[0].textFormat, Qt::PlainText);
            continue;
        }
        EXPECT_EQ(met[0].kind, QStringLiteral("dialog"));
        EXPECT_EQ(met[0].version, QString::fromUtf8(c.headline));
        EXPECT_EQ(met[0].versionFormat, Qt::PlainText);
        EXPECT_EQ(met[0].infoLinkVisible, c.infoLink);
        EXPECT_EQ(met[0].changes, QString::fromUtf8("Neu: schneller"));
        EXPECT_FALSE(met[0].mainEnabled);
        EXPECT_TRUE(met[0].windowEnabled);
    }
    serveVersion("3", "7", "0");
    EXPECT_EQ(check()[0].title, QString::fromUtf8("Neue Version 3.7.0 verfügbar (installiert ist 3.6.7)"));
    // The start-up check shows a newer version too.
    settings().remove(QStringLiteral("lastCheck"));
    const std::vector<Met> automatic = check(true);
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_EQ(automatic[0].kind, QStringLiteral("dialog"));
}

// The list of the interface language: German from "de" elements, anything
// else from "en" elements; several are joined; French asks the "/fr/" query.
TEST_F(UpdateCheck, ChangeListFollowsTheInterfaceLanguage)
{
    server.answers["/fr/zentrel_update.xml"] = {
        200, "<zentrelVersion major=\"3\" minor=\"6\" revision=\"9\" url=\"" + server.url("/changes.xml") + "\"/>"};
    serveVersion("3", "6", "9");
    // One "en" element lies inside a group and one directly under the root; both must be found.
    // They are joined without a separator, which gives "First english itemSecond english item",
    // and the inner "b" disappears in the plain text.
    serveChanges("<zentrelChanges><group><en>First english item</en><de>Deutscher Eintrag</de></group>"
                 "<en>Second <b>english</b> item</en></zentrelChanges>");
    struct Case {
        const char* cancel;
        QByteArray query;
        QString changes;
    };
    const Case cases[] = {
        {nullptr, "/zentrel_update.xml?version=3.6.7", QStringLiteral("Deutscher Eintrag")},
        {"Cancel", "/zentrel_update.xml?version=3.6.7", QStringLiteral("First english itemSecond english item")},
        {"Annuler", "/fr/zentrel_update.xml?version=3.6.7", QStringLiteral("First english itemSecond english item")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CancelTranslator> translator;
        if (c.cancel) {
            translator = std::make_unique<CancelTranslator>(QString::fromLatin1(c.cancel));
            QCoreApplication::installTranslator(translator.get());
        }
        server.requests.clear();
        const std::vector<Met> met = check();
        // Removed before the first ASSERT, which may leave the test function early.
        if (translator) QCoreApplication::removeTranslator(translator.get());
        ASSERT_EQ(met.size(), 1u) << c.query.constData();
        EXPECT_EQ(met[0].changes, c.changes);
        ASSERT_EQ(server.requests.size(), 2u);
        EXPECT_EQ(server.requests[0], c.query);
        EXPECT_EQ(server.requests[1], QByteArray("/changes.xml"));
    }
    // Without a "de" element a German interface has no list: a failure.
    serveChanges("<zentrelChanges><en>Only english here</en></zentrelChanges>");
    const std::vector<Met> met = check();
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0].text, kFailed);
}

// Every way a check can fail, reported by the menu check and silent at
// start-up; the main window comes back in every case.
TEST_F(UpdateCheck, FailuresAreReportedOnlyWhenAskedFor)
{
    struct Case {
        const char* what;
        LocalServer::Answer version;
        LocalServer::Answer changes;
        QString message;
        size_t requests;
    };
    // A complete and valid reply for a newer version. Sent with status 500 or 302 it shows that
    // the status alone makes the check fail.
    const QByteArray newer = "<zentrelVersion major=\"3\" minor=\"7\" revision=\"0\" url=\"" +
                             server.url("/changes.xml") + "\"/>";
    const QByteArray list = "<zentrelChanges><de>Eine lange Liste</de></zentrelChanges>";
    // Trouble with the version request itself, a bad status or a reply as short as "<a/>", gives
    // kUnreachable. Content that arrives but cannot be used gives kFailed, and so does any trouble
    // with the list, even a 404. The last column is 2 where the check got as far as asking for the
    // list.
    const Case cases[] = {
        {"HTML page", {200, "<!DOCTYPE html><html><body>Wartung</body></html>"}, {}, kFailed, 1},
        {"short reply", {200, "<a/>"}, {}, kUnreachable, 1},
        {"not found", {404, "<zentrelVersion major=\"9\" minor=\"0\" revision=\"0\"/>"}, {}, kUnreachable, 1},
        {"server error", {500, newer}, {}, kUnreachable, 1},
        {"redirect", {302, newer}, {}, kUnreachable, 1},
        {"no url", {200, "<zentrelVersion major=\"3\" minor=\"7\" revision=\"0\"/>"}, {}, kFailed, 1},
        {"list not found", {200, newer}, {404, list}, kFailed, 2},
        {"wrong list element", {200, newer}, {200, "<changes><de>Eine lange Liste</de></changes>"}, kFailed, 2},
        {"list too short", {200, newer}, {200, "<zentrelChanges><de>kurz</de></zentrelChanges>"}, kFailed, 2},
    };
    for (const Case& c : cases) {
        server.answers["/zentrel_update.xml"] = c.version;
        server.answers["/changes.xml"] = c.changes;
        for (bool automatic : {false, true}) {
            server.requests.clear();
            // The failed check of the round before has stamped today; without this the automatic
            // round would send no request and its count would be wrong.
            settings().remove(QStringLiteral("lastCheck"));
            const std::vector<Met> met = check(automatic);
            EXPECT_EQ(server.requests.size(), c.requests) << c.what;
            if (automatic) {
                EXPECT_TRUE(met.empty()) << c.what;
                continue;
            }
            ASSERT_EQ(met.size(), 1u) << c.what;
            EXPECT_EQ(met[0].title, QStringLiteral("Fehler")) << c.what;
            EXPECT_EQ(met[0].text, c.message) << c.what;
            EXPECT_FALSE(met[0].mainEnabled) << c.what;
            EXPECT_TRUE(met[0].windowEnabled) << c.what;
        }
        EXPECT_EQ(lastCheck().toString(), QString::number(today())) << c.what << ": a failed check counts";
    }
    // A reply that holds no element at all is nothing newer.
    server.answers["/zentrel_update.xml"] = {200, "Hier steht nur ein langer Text ohne Auszeichnung."};
    EXPECT_EQ(check()[0].text, kUpToDate);
}

// The change list is asked only of the update service itself, over http(s):
// another scheme or host is never requested.
TEST_F(UpdateCheck, ChangeListComesOnlyFromTheUpdateHost)
{
    serveChanges("<zentrelChanges><de>Eine lange Liste</de></zentrelChanges>");
    const QByteArray port = QByteArray::number(server.server.serverPort());
    const QByteArray refused[] = {"file:///etc/passwd", "qrc:/background/BMPS/png/VERLAUF6.png",
                                  "http://localhost:" + port + "/changes.xml", "ftp://127.0.0.1:" + port + "/changes.xml",
                                  "http://elsewhere.invalid/changes.xml"};
    for (const QByteArray& url : refused) {
        server.answers["/zentrel_update.xml"] = {
            200, "<zentrelVersion major=\"3\" minor=\"7\" revision=\"0\" url=\"" + url + "\"/>"};
        server.requests.clear();
        const std::vector<Met> met = check();
        ASSERT_EQ(met.size(), 1u) << url.constData();
        EXPECT_EQ(met[0].text, kFailed) << url.constData();
        // The single request is the one for the version, so the refused address was not asked for.
        EXPECT_EQ(server.requests.size(), 1u) << url.constData();
    }
    // A relative address resolves on the update host.
    server.answers["/zentrel_update.xml"] = {200, "<zentrelVersion major=\"3\" minor=\"7\" revision=\"0\" url=\"/changes.xml\"/>"};
    EXPECT_EQ(check()[0].kind, QStringLiteral("dialog"));
}

// The list is shown as markup but loads nothing: images and style sheets of
// local files or resources stay out.
TEST_F(UpdateCheck, ChangeListLoadsNoLocalResources)
{
    serveVersion("3", "7", "0");
    serveChanges("<zentrelChanges><de><p>Liste mit Bild <img src=\"file:///etc/hostname\"/>"
                 "<img src=\"qrc:/background/BMPS/png/VERLAUF6.png\"/></p></de></zentrelChanges>");
    const std::vector<Met> met = check();
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0].kind, QStringLiteral("dialog"));
    // The images may leave placeholder characters in the plain text, so the beginning is compared
    // and not the whole.
    EXPECT_TRUE(met[0].changes.startsWith(QStringLiteral("Liste mit Bild")));
    EXPECT_FALSE(met[0].loadsLocalFiles);
}

// A server that takes the request and never answers: the check ends at its
// time-out and reports the service unreachable.
TEST_F(UpdateCheck, ASilentServerEndsAtTheTimeOut)
{
    server.answers["/zentrel_update.xml"] = {200, {}, true};
    // The check() of the fixture is not used, because it passes 5 for the time-out where this test
    // passes 1.
    Responder responder(&main);
    QElapsedTimer clock;
    clock.start();
    UpdateCheckDialog::checkForUpdates(&main, true, 1, 0, true);
    // Slightly less than the full second, since a timer may fire a little early. The lower limit
    // shows that the check really waited and did not fail at once.
    EXPECT_GE(clock.elapsed(), 900);
    ASSERT_EQ(responder.met.size(), 1u);
    EXPECT_EQ(responder.met[0].text, kUnreachable);
    EXPECT_TRUE(main.isEnabled());
}

// Without a service (the build names none) nothing is asked and nothing is
// stamped: the menu command says so plainly, the start-up check is silent.
TEST_F(UpdateCheck, WithoutAServiceNothingIsAsked)
{
    // An empty address, one without a scheme, and one with a scheme other than http(s) are treated
    // alike, as no service.
    for (const QUrl& none : {QUrl(), QUrl(QStringLiteral("update-host-without-scheme")),
                             QUrl(QStringLiteral("ftp://127.0.0.1/"))}) {
        UpdateCheckDialog::serviceAddress = none;
        EXPECT_FALSE(UpdateCheckDialog::serviceConfigured()) << none.toString().toStdString();
        settings().remove(QStringLiteral("lastCheck"));
        std::vector<Met> met = check();
        ASSERT_EQ(met.size(), 1u);
        EXPECT_EQ(met[0].title, QStringLiteral("Hinweis"));
        EXPECT_EQ(met[0].text, kNoService);
        EXPECT_TRUE(met[0].mainEnabled) << "nothing runs, so nothing is disabled";
        EXPECT_TRUE(check(true).empty());
        EXPECT_FALSE(lastCheck().isValid()) << "no check, no stamp";
    }
    EXPECT_TRUE(server.requests.empty());
    UpdateCheckDialog::serviceAddress = server.base();
    EXPECT_TRUE(UpdateCheckDialog::serviceConfigured());
}

// The links open the update service's pages of the interface language
// through the desktop services; "Schließen" closes the dialog.
TEST_F(UpdateCheck, LinksOpenThePagesOfTheInterfaceLanguage)
{
    // A higher major number, so that the dialog also shows the information link.
    serveVersion("4", "0", "0");
    serveChanges("<zentrelChanges><de>Eine lange Liste</de><en>A long english list</en></zentrelChanges>");
    UrlRecorder recorder;
    // The handler holds for the whole process and for the scheme "http", which the service address
    // of the test uses, so no real browser is started.
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    struct Case {
        const char* cancel;
        const char* info;
        const char* download;
    };
    const Case cases[] = {{nullptr, "/de/update_de", "/de/download_de"},
                          {"Annuler", "/fr/update_fr", "/fr/download_fr"},
                          {"Cancel", "/en/update_en", "/en/download_en"}};
    for (const Case& c : cases) {
        std::unique_ptr<CancelTranslator> translator;
        if (c.cancel) {
            translator = std::make_unique<CancelTranslator>(QString::fromLatin1(c.cancel));
            QCoreApplication::installTranslator(translator.get());
        }
        // A French interface asks under "/fr/", so the same reply must be there as well, or the
        // check would end in a 404.
        server.answers["/fr/zentrel_update.xml"] = server.answers["/zentrel_update.xml"];
        recorder.opened.clear();
        // Responder would close the dialog at once; this driver first follows both links and
        // closes it last, so the order in the recorder is information, then download.
        dialogtest::ModalDriver driver([](QWidget* w) {
            emit dialogtest::child<QLabel>(w, "updateInfoLabel")->linkActivated(QStringLiteral("#"));
            emit dialogtest::child<QLabel>(w, "downloadLabel")->linkActivated(QStringLiteral("#"));
            EXPECT_TRUE(w->isVisible()) << "the links leave the dialog open";
            emit dialogtest::child<QLabel>(w, "continueLabel")->linkActivated(QStringLiteral("#"));
        });
        UpdateCheckDialog::checkForUpdates(&main, true, 5, 0, true);
        if (translator) QCoreApplication::removeTranslator(translator.get());
        EXPECT_TRUE(driver.fired());
        ASSERT_EQ(recorder.opened.size(), 2u);
        EXPECT_EQ(recorder.opened[0], QUrl(QString::fromLatin1(server.url(c.info))));
        EXPECT_EQ(recorder.opened[1], QUrl(QString::fromLatin1(server.url(c.download))));
    }
    // The recorder is a local object, so the handler is taken out before it is destroyed.
    QDesktopServices::unsetUrlHandler("http");
}

// The dialog of a newer version, and the notice of a build without a
// service, in each of the program's languages.
TEST_F(UpdateCheck, Screenshot)
{
    serveVersion("4", "0", "0");
    serveChanges("<zentrelChanges><de><p><b>Neu in Version 4.0.0</b></p><ul><li>Schnellere Ausrichtung grosser "
                 "Reihen</li><li>Neue Objektiv-Datenbank mit Laden und Speichern</li><li>RAW-Vorschau mit Zoom</li>"
                 "</ul></de><en><p><b>New in version 4.0.0</b></p><ul><li>Faster alignment of long rows</li>"
                 "</ul></en></zentrelChanges>");
    server.answers["/fr/zentrel_update.xml"] = server.answers["/zentrel_update.xml"];
    for (const char* language : {"de", "en", "fr"}) {
        QTranslator translator;
        // German is the language of the source texts and needs no translation file.
        if (QByteArray(language) != "de") {
            ASSERT_TRUE(translator.load(QString("zentrel_") + language, ZENTREL_BINARY_PATH("/bin")));
            QCoreApplication::installTranslator(&translator);
        }
        const std::string suffix = std::string("-") + language;
        {
            // The inner block ends this driver before the next one is made for the notice. The
            // suffix can be captured by reference because the check returns while it still exists.
            dialogtest::ModalDriver driver([&suffix](QWidget* w) {
                dialogtest::screenshot(w, ("update-check" + suffix).c_str());
                emit dialogtest::child<QLabel>(w, "continueLabel")->linkActivated(QStringLiteral("#"));
            });
            UpdateCheckDialog::checkForUpdates(&main, true, 5, 0, true);
            EXPECT_TRUE(driver.fired());
        }
        // An empty address brings up the notice without any request.
        UpdateCheckDialog::serviceAddress = QUrl();
        {
            dialogtest::ModalDriver driver([&suffix](QWidget* w) {
                dialogtest::screenshot(w, ("update-check-no-service" + suffix).c_str());
                static_cast<QDialog*>(w)->accept();
            });
            UpdateCheckDialog::checkForUpdates(&main, true, 5, 0, true);
            EXPECT_TRUE(driver.fired());
        }
        // The next language needs the service again for its first picture.
        UpdateCheckDialog::serviceAddress = server.base();
        if (QByteArray(language) != "de") QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace

#include "UpdateCheckTest.moc"
