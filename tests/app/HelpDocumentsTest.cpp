// The Help menu's documents: the manual and the web viewer's documentation
// are built into the program folder in German, English and French, and each
// menu command opens the PDF of the interface language through the desktop.
#include "AppFixture.h"

#include "core/PathUtils.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace {

// Records the addresses the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Closes, and remembers, every message box that comes up: a document that
// is not found is said in one.
class BoxCatcher {
public:
    BoxCatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->close();
            }
        });
        timer.start();
    }
    QStringList texts;
    QTimer timer;
};

// The title the build writes into the PDF's information, as the PDF keeps
// it: UTF-16, big-endian, after its byte-order mark.
QByteArray pdfTitle(const QString& title)
{
    QByteArray bytes("\xfe\xff", 2);
    for (const QChar c : title) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

// A help document is a few pages of text: more than a stub, less than a book.
constexpr qint64 kMinDocumentBytes = 20 * 1024;
constexpr qint64 kMaxDocumentBytes = 2 * 1024 * 1024;

struct Language {
    const char* code; // "" for the untranslated German
    const char* manual;
    const char* manualTitle;
    const char* viewer;
    const char* viewerTitle;
};

const Language kLanguages[] = {
    {"", "Zentrel Handbuch.pdf", "Zentrel – Handbuch", "ZentrelViewer/Dokumentation.pdf",
     "Zentrel Viewer – Dokumentation"},
    {"en", "Zentrel Manual.pdf", "Zentrel – User manual", "ZentrelViewer/Documentation.pdf",
     "Zentrel Viewer – Documentation"},
    {"fr", "Zentrel Manuel.pdf", "Zentrel – Manuel d'utilisation", "ZentrelViewer/Documentation du visualiseur.pdf",
     "Zentrel Viewer – Documentation"},
};

// The program's translation of a language installed for as long as it
// lives; the untranslated German ("") installs nothing.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const char* code) : code(code)
    {
        if (!*code) return;
        loaded = translator.load(QStringLiteral("zentrel_") + QLatin1String(code),
                                 QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
        if (loaded) QCoreApplication::installTranslator(&translator);
    }
    ~InterfaceLanguage()
    {
        if (loaded) QCoreApplication::removeTranslator(&translator);
    }
    bool ready() const { return !*code || loaded; }

private:
    const char* code;
    QTranslator translator;
    bool loaded = false;
};

QAction* helpEntry(ZentrelQT& main, const char* name)
{
    auto* menu = main.findChild<QMenu*>(QStringLiteral("menuHelp"));
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

TEST(HelpDocuments, EachMenuCommandOpensThePdfOfTheInterfaceLanguage)
{
    apptest::Folders folders;
    const std::wstring savedExeDir = kvl::ExeDir;
    const QString program = QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/"));
    kvl::ExeDir = kvl::fromQString(program);
    for (const Language& language : kLanguages) {
        UrlRecorder recorder;
        BoxCatcher boxes;
        {
            InterfaceLanguage translated(language.code);
            ASSERT_TRUE(translated.ready()) << language.code;
            ZentrelQT main;
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
            for (const char* entry : {"actionOpenManual", "actionOpenViewerDocu"}) {
                QAction* action = helpEntry(main, entry);
                ASSERT_NE(action, nullptr) << entry;
                action->trigger();
            }
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        }

        EXPECT_TRUE(boxes.texts.isEmpty()) << language.code << ": " << boxes.texts.join('\n').toStdString();
        ASSERT_EQ(recorder.opened.size(), 2) << language.code;
        const struct {
            const char* name;
            const char* title;
        } expected[] = {{language.manual, language.manualTitle}, {language.viewer, language.viewerTitle}};
        for (int i = 0; i < 2; ++i) {
            const QString path = program + QString::fromUtf8(expected[i].name);
            EXPECT_EQ(recorder.opened[i], QUrl::fromLocalFile(path)) << language.code;
            QFile pdf(recorder.opened[i].toLocalFile());
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_GE(pdf.size(), kMinDocumentBytes) << path.toStdString();
            EXPECT_LE(pdf.size(), kMaxDocumentBytes) << path.toStdString();
            const QByteArray bytes = pdf.readAll();
            EXPECT_TRUE(bytes.startsWith("%PDF-")) << path.toStdString();
            EXPECT_TRUE(bytes.contains(pdfTitle(QString::fromUtf8(expected[i].title))))
                << path.toStdString() << ": the document of this language";
        }
    }
    kvl::ExeDir = savedExeDir;
}

// A program folder without the documents says which file it misses and
// opens nothing.
TEST(HelpDocuments, AMissingDocumentIsNamed)
{
    apptest::Folders folders;
    const std::wstring savedExeDir = kvl::ExeDir;
    kvl::ExeDir = kvl::fromQString(folders.dir.path()) + L"/";
    ZentrelQT main;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    BoxCatcher boxes;
    helpEntry(main, "actionOpenManual")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(recorder.opened.isEmpty());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Zentrel Handbuch.pdf"))) << boxes.texts[0].toStdString();
    kvl::ExeDir = savedExeDir;
}

// Every menu path of the main window, its steps joined by " › ", as the
// manuals write them: mnemonics dropped.
void collectMenuPaths(const QList<QAction*>& actions, const QString& prefix, QStringList& paths)
{
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        QString text = action->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        const QString path = prefix.isEmpty() ? text : prefix + QStringLiteral(" › ") + text;
        paths << path;
        if (QMenu* sub = action->menu()) collectMenuPaths(sub->actions(), path, paths);
    }
}

// A guide that sends the user down a menu path the program does not have
// leaves them searching: every "Menu › Entry" the manual or the viewer
// documentation names is in the menus of its own language, the filters the
// plug-in adds to "Optimieren" on the first show among them.
TEST(HelpDocuments, EveryMenuPathAGuideNamesIsInTheMenus)
{
    apptest::Folders folders;
    const std::wstring savedExeDir = kvl::ExeDir;
    kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
    for (const Language& language : kLanguages) {
        QStringList paths;
        QString filterMenu;
        {
            InterfaceLanguage translated(language.code);
            ASSERT_TRUE(translated.ready()) << language.code;
            std::unique_ptr<ZentrelQT> main;
            const auto savedFreeSpace = apptest::buildMainWindow(main);
            kvl::globalConfig.autoUpdateCheck = false;
            kvl::globalConfig.showProjectDialog = false;
            main->show();
            QCoreApplication::processEvents();
            collectMenuPaths(main->menuBar()->actions(), QString(), paths);
            const QMenu* optimize = main->findChild<QMenu*>(QStringLiteral("menuOptimize"));
            ASSERT_NE(optimize, nullptr);
            filterMenu = optimize->menuAction()->text().remove(QLatin1Char('&'));
            // The plug-in names its filters once per process, in the language
            // the program started with; this process started in the first
            // language of the list, so a filter's name in this one is its
            // translation, as a program started in it shows.
            for (QAction* filter : optimize->actions())
                if (!filter->isSeparator())
                    paths << QStringLiteral("Panorama › ") + filterMenu + QStringLiteral(" › ") +
                                 QCoreApplication::translate("QObject", filter->text().toUtf8().constData());
            apptest::closeMainWindow(main, savedFreeSpace);
        }
        const char* code = *language.code ? language.code : "de";
        int filters = 0;
        for (const QString& path : paths)
            if (path.contains(QStringLiteral(" › ") + filterMenu + QStringLiteral(" › "))) ++filters;
        EXPECT_GE(filters, 6) << code << ": the filters are in the menus the guides are checked against";
        int named = 0;
        for (const char* guide : {"manual", "viewer"}) {
            QFile file(QString::fromUtf8(ZENTREL_SOURCE_PATH("/docs/")) + QLatin1String(guide) + QLatin1Char('/') +
                       QLatin1String(code) + QStringLiteral(".md"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            QRegularExpressionMatchIterator it =
                QRegularExpression(QStringLiteral("\\*([^*\n]+ › [^*\n]+)\\*")).globalMatch(text);
            while (it.hasNext()) {
                const QString path = it.next().captured(1);
                ++named;
                EXPECT_TRUE(paths.contains(path)) << guide << "/" << code << ".md: " << path.toStdString();
            }
        }
        EXPECT_GE(named, 40) << code << ": the guides name their commands by menu path";
    }
    kvl::ExeDir = savedExeDir;
}

} // namespace

#include "HelpDocumentsTest.moc"
