// The about window and the licences window: fixed size and texts, one
// licence open at a time below its row, line breaks, and no outside address
// in any language.
#include "AppFixture.h"

#include "app/AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextBrowser>
#include <QTranslator>
#include <QTimer>
#include <QUrl>

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

QString shownHtml(LicensesDialog& dialog) { return dialog.licenseBrowser->toPlainText(); }

} // namespace

TEST(About, AboutWindowIsFixedAndNamesTheVersion)
{
    apptest::Folders folders;
    AboutDialog about(nullptr);
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    // The same name and version as the splash shows.
    EXPECT_EQ(about.titleLabel->text(), QStringLiteral("Zentrel 3.6"));
    EXPECT_EQ(about.versionLabel->text(), QStringLiteral("Version 3.6.7 (64bit)"));
    EXPECT_FALSE(about.imgLabel->pixmap()->isNull());
    EXPECT_EQ(about.versionLabel->x(), about.imgLabel->x() + about.imgLabel->width() + 7);
    // The text fits its label whole.
    EXPECT_GE(about.versionLabel->width(), about.versionLabel->sizeHint().width());
}

// The window is as tall as its texts need and opens over the middle of
// the main window, wherever that stands.
TEST(About, EndsBelowItsTextsAndOpensOverItsParent)
{
    apptest::Folders folders;
    QWidget parent;
    parent.setGeometry(300, 200, 900, 700);
    parent.show();
    QCoreApplication::processEvents();
    AboutDialog about(&parent);
    about.centreOver(&parent);
    about.show();
    QCoreApplication::processEvents();
    const int below = about.frame->height() - about.comments->geometry().bottom();
    EXPECT_GE(below, 8) << "the link keeps clear of the frame";
    EXPECT_LE(below, 24) << "no empty band under the link";
    const QPoint offset = about.frameGeometry().center() - parent.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

TEST(About, LicencesOpenOneAtATimeBelowTheirRow)
{
    apptest::Folders folders;
    LicensesDialog licences(nullptr);
    EXPECT_EQ(licences.size(), QSize(640, 350));
    EXPECT_EQ(licences.shown, LicensesDialog::kNone);
    const QString plain = shownHtml(licences);
    EXPECT_TRUE(plain.contains(QStringLiteral("Qt5 library")));

    licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("LibRaw")));
    EXPECT_EQ(licences.shown, 4);
    QString text = shownHtml(licences);
    const int raw = text.indexOf(QStringLiteral("LibRaw"));
    const int x3f = text.indexOf(QStringLiteral("X3F tools"));
    ASSERT_GE(raw, 0);
    EXPECT_GT(text.indexOf(QStringLiteral("Upstream-Name: LibRaw")), raw);
    EXPECT_LT(text.indexOf(QStringLiteral("Upstream-Name: LibRaw")), x3f);

    licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("LibRaw")));
    EXPECT_EQ(licences.shown, LicensesDialog::kNone);
    EXPECT_EQ(shownHtml(licences), plain);

    licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("LibRaw")));
    licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("lcms")));
    EXPECT_EQ(licences.shown, 8);
    text = shownHtml(licences);
    EXPECT_EQ(text.indexOf(QStringLiteral("Upstream-Name: LibRaw")), -1);
    EXPECT_GT(text.indexOf(QStringLiteral("Little CMS"), Qt::CaseInsensitive), text.indexOf(QStringLiteral("LCMS")));

    licences.on_licenseBrowser_anchorClicked(QUrl(QStringLiteral("libraw"))); // case matters
    EXPECT_EQ(licences.shown, 8);
    const QString lines = LicensesDialog::pageWith(4);
    EXPECT_TRUE(lines.contains(QStringLiteral("<br/>")));
    EXPECT_FALSE(lines.contains(QStringLiteral("<a name=\"libraw\"></a>")));
}

// The window shows the program's own texts: what it does, the libraries it
// uses with the toolkit's running version, and the licences link, which
// opens the licences window, not a site; no text, in any of the program's
// languages, names an outside address. Every text fits its label.
TEST(About, NamesTheLibrariesAndLinksNowhereOutside)
{
    apptest::Folders folders;
    for (const char* language : {"", "en", "fr"}) {
        QTranslator translator;
        if (*language) {
            ASSERT_TRUE(translator.load(QStringLiteral("zentrel_") + QLatin1String(language),
                                        QString::fromUtf8(ZENTREL_BINARY_PATH("/bin"))));
            QCoreApplication::installTranslator(&translator);
        }
        UrlRecorder recorder;
        for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
        {
            AboutDialog about(nullptr);
            about.show();
            EXPECT_TRUE(about.noticeLabel->text().contains(QStringLiteral("Qt ") + QLatin1String(qVersion())))
                << language;
            EXPECT_TRUE(about.noticeLabel->text().contains(QStringLiteral("libjpeg-turbo"))) << language;
            EXPECT_FALSE(about.descriptionLabel->text().isEmpty()) << language;
            for (QLabel* label : about.findChildren<QLabel*>()) {
                const QString text = label->text();
                for (const char* outside : {"http", "www.", ".com", ".de", "orvell"})
                    EXPECT_FALSE(text.contains(QLatin1String(outside))) << language << ": " << text.toStdString();
                if (label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << language << ": "
                                                                                      << text.toStdString();
                else if (!text.isEmpty())
                    EXPECT_GE(label->width(), label->sizeHint().width()) << language << ": " << text.toStdString();
            }
            // The texts keep clear of one another and of the frame's edge.
            EXPECT_GT(about.noticeLabel->y(), about.imgLabel->geometry().bottom());
            EXPECT_GT(about.comments->y(), about.noticeLabel->geometry().bottom());
            EXPECT_LE(about.comments->geometry().bottom(), about.frame->height());
            bool licencesOpened = false;
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* licences = qobject_cast<LicensesDialog*>(w); licences && licences->isVisible()) {
                        licencesOpened = true;
                        licences->accept();
                    }
            });
            emit about.comments->linkActivated(QLatin1String(kLicencesLinkTarget));
            EXPECT_TRUE(licencesOpened) << language;
        }
        for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        EXPECT_TRUE(recorder.opened.isEmpty()) << language;
        if (*language) QCoreApplication::removeTranslator(&translator);
    }
}

#include "AboutDialogTest.moc"
