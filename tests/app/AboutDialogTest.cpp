// The about window and the licences window: fixed size and texts, one
// licence open at a time below its row, line breaks, and the site address by
// the interface language.
#include "AppFixture.h"

#include "app/AboutDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextBrowser>
#include <QTranslator>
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
    EXPECT_EQ(about.titleLabel->text(), QStringLiteral("Zentrel 3"));
    EXPECT_EQ(about.versionLabel->text(), QStringLiteral("Version 3.6.7 (64bit)"));
    EXPECT_FALSE(about.imgLabel->pixmap()->isNull());
    EXPECT_EQ(about.versionLabel->x(), about.imgLabel->x() + about.imgLabel->width() + 7);
    EXPECT_EQ(about.comments->y(), about.imgLabel->y() + about.imgLabel->height() + 12 + 32);
    // The text fits its label whole.
    EXPECT_GE(about.versionLabel->width(), about.versionLabel->sizeHint().width());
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

TEST(About, SiteLinkFollowsTheInterfaceLanguage)
{
    apptest::Folders folders;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    AboutDialog about(nullptr);
    about.on_linkLabel_linkActivated(QString());
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZENTREL_BINARY_DIR "/bin/zentrel_en.qm")));
    QCoreApplication::installTranslator(&english);
    about.on_linkLabel_linkActivated(QString());
    QCoreApplication::removeTranslator(&english);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0].host(), QStringLiteral("www.korvell.de"));
    EXPECT_NE(recorder.opened[1].host(), QStringLiteral("www.korvell.de"));
}

#include "AboutDialogTest.moc"
