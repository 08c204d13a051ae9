// The language table from the program folder's translation files and the
// choice of the translators from the settings.
#include "AppFixture.h"

#include "widgets/Translator.h"
#include "app/ZentrelQT.h"
#include "core/CLocale.h"

#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QSettings>

namespace {

struct Languages : ::testing::Test {
    void SetUp() override
    {
        kvl::ExeDir = kvl::fromQString(QString::fromUtf8(ZENTREL_BINARY_PATH("/bin/")));
        tTranslator::buildLanguageList();
    }
    void TearDown() override { tTranslator::removeTranslators(); }
    void store(const char* key, const QVariant& value)
    {
        QSettings s(folders.settingsPath(), QSettings::IniFormat);
        s.setValue(QLatin1String(key), value);
    }
    apptest::Folders folders;
};

} // namespace

TEST_F(Languages, TableHoldsTheAutomaticEntryAndEachAcceptedFile)
{
    ASSERT_EQ(tTranslator::languageList.size(), 4);
    EXPECT_EQ(tTranslator::languageList[0].name, QStringLiteral("automatisch"));
    EXPECT_EQ(tTranslator::languageList[0].locale, QStringLiteral("system"));
    // German, so that a user on a system of another language can choose it.
    EXPECT_EQ(tTranslator::languageList[1].file, QStringLiteral("zentrel_de.qm"));
    EXPECT_EQ(tTranslator::languageList[1].name, QStringLiteral("Deutsch"));
    EXPECT_EQ(tTranslator::languageList[1].locale, QStringLiteral("de-DE"));
    EXPECT_EQ(tTranslator::languageList[2].file, QStringLiteral("zentrel_en.qm"));
    EXPECT_EQ(tTranslator::languageList[2].name, QStringLiteral("English"));
    EXPECT_EQ(tTranslator::languageList[2].locale, QStringLiteral("en-US"));
    EXPECT_EQ(tTranslator::languageList[3].locale, QStringLiteral("fr-FR"));
    EXPECT_EQ(tTranslator::languageList[3].name, QStringLiteral("Français"));
}

TEST_F(Languages, SettingsChooseTheTranslators)
{
    struct Case {
        const char* locale; // Form/LanguageLocale, or nullptr for missing
        int older;          // Form/Language, -1 for missing
        int index;
        const char* fileMenu;
        char decimalPoint; // of the numbers shown
        // "Abbrechen" in the plain object context, which the update check
        // and the splash link read to tell the language; then a text of the
        // filter plug-in's dialogs and one of the web-export dialog.
        const char* cancel;
        const char* toneCurve;
        const char* output;
    };
    const Case cases[] = {
        {"fr-FR", -1, 3, "Fichier", ',', "Annuler", "Courbe de tonalité", "Sortie"},
        {"0", 3, 3, "Fichier", ',', "Annuler", "Courbe de tonalité", "Sortie"},
        {nullptr, 1, 2, "File", '.', "Cancel", "Tone curve", "Output"},
        {"de-DE", -1, 1, "Datei", ',', "Abbrechen", "Tonkurve", "Ausgabe"},
        {"0", 2, 1, "Datei", ',', "Abbrechen", "Tonkurve", "Ausgabe"},
        {"en-US", -1, 2, "File", '.', "Cancel", "Tone curve", "Output"},
        {"it-IT", -1, 0, nullptr, 0, nullptr, nullptr, nullptr},
        {"0", 9, 0, nullptr, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        QFile::remove(folders.settingsPath());
        if (c.locale) store("Form/LanguageLocale", QLatin1String(c.locale));
        if (c.older >= 0) store("Form/Language", c.older);
        tTranslator::installTranslators();
        EXPECT_EQ(tTranslator::currentIndex, c.index) << (c.locale ? c.locale : "-");
        if (c.cancel) {
            EXPECT_EQ(QCoreApplication::translate("QObject", "Abbrechen"), QString::fromUtf8(c.cancel));
            EXPECT_EQ(QCoreApplication::translate("FXDialog", "Tonkurve"), QString::fromUtf8(c.toneCurve));
            EXPECT_EQ(QCoreApplication::translate("MainDlg", "Ausgabe"), QString::fromUtf8(c.output));
        }
        if (c.decimalPoint) {
            EXPECT_EQ(QLocale().decimalPoint(), QLatin1Char(c.decimalPoint));
            // A text formatted in the "C" locale shows the language's separator
            // in every number, never two kinds side by side.
            const QString formatted = QStringLiteral("21.61mm ( = 33.00mm). 3.6");
            EXPECT_EQ(kvl::withLocaleDecimals(formatted),
                      c.decimalPoint == ',' ? QStringLiteral("21,61mm ( = 33,00mm). 3,6") : formatted);
        }
        if (c.fileMenu) {
            ZentrelQT main;
            EXPECT_EQ(main.findChild<QMenu*>(QStringLiteral("menuFile"))->title(), QString::fromUtf8(c.fileMenu));
            main.close();
            QSettings s(folders.settingsPath(), QSettings::IniFormat);
            EXPECT_EQ(s.value(QStringLiteral("Form/LanguageLocale")).toString(),
                      tTranslator::languageList[c.index].locale);
        }
        tTranslator::removeTranslators();
    }
    tTranslator::currentIndex = 7; // out of range: stored as the automatic entry
    EXPECT_EQ(tTranslator::currentLocaleForStore(), QStringLiteral("system"));
    EXPECT_EQ(tTranslator::currentIndex, 0);
}
