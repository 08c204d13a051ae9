/*
 * Finds the usable translation files in the program folder, picks a language from the settings and
 * installs its texts along with the toolkit's. The table has to be built before a language is
 * chosen: a stored locale counts only if an entry carries it, and the build also records the
 * system locale that the automatic choice loads.
 */
#include "widgets/Translator.h"

#include "widgets/SettingsFile.h"
#include "core/Config.h"
#include "core/PathUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

QList<tLanguage> tTranslator::languageList;
int tTranslator::currentIndex = 0;
QString tTranslator::systemLocale;
QTranslator* tTranslator::translator = nullptr;
QTranslator* tTranslator::translator2 = nullptr;

namespace {

// A translation file belongs to this program version when it says so.
const char* const kVersionText = "version3.6";

// Turns "de_DE" into "de-DE", the form the table and the settings are compared in.
QString dashed(QString locale) { return locale.replace('_', '-'); }

} // namespace

void tTranslator::buildLanguageList()
{
    currentIndex = 0;
    languageList.clear();
    // The automatic entry must stay first: chosenLanguage() starts its search at 1, and index 0 is
    // the fallback elsewhere.
    languageList.append({QString(), QStringLiteral("automatisch"), QStringLiteral("system")});
    const char* keyName = QT_TRANSLATE_NOOP("QTranslator", "languageName");
    const char* keyVersion = QT_TRANSLATE_NOOP("QTranslator", "languageVersion");
    const char* keyLocale = QT_TRANSLATE_NOOP("QTranslator", "languageLocale");

    const QDir exeDir(kvl::toQString(ExeDir));
    const QStringList files = exeDir.entryList({QStringLiteral("zentrel*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QTranslator probe;
        if (!probe.load(file, exeDir.path())) continue;
        // A key the file lacks translates to an empty string, so a file without a version entry is
        // skipped too.
        if (probe.translate("QTranslator", keyVersion) != QLatin1String(kVersionText)) continue;
        languageList.append({file, probe.translate("QTranslator", keyName),
                             dashed(probe.translate("QTranslator", keyLocale))});
    }
    const QStringList languages = QLocale::system().uiLanguages();
    systemLocale = languages.isEmpty() ? QLocale::system().name() : languages.first();
}

QString tTranslator::chosenLanguage()
{
    const std::wstring file = settingsFile();
    QString value = kvl::toQString(iniReadString(L"Form", L"LanguageLocale", L"0", file));
    // "0" is also the default for a missing key, so the older numeric setting decides then: 2
    // gives "de-DE". Outside 0 to 3 the value stays "0".
    if (value == QLatin1String("0")) {
        static const char* const kOlder[] = {"system", "en-US", "de-DE", "fr-FR"};
        const int older = iniReadInteger(L"Form", L"Language", 0, file);
        if (older >= 0 && older < 4) value = QLatin1String(kOlder[older]);
    }
    // A stored locale whose file is gone matches no entry and ends as "system".
    for (int i = 1; i < languageList.size(); ++i)
        if (languageList[i].locale == value) return value;
    return QStringLiteral("system");
}

void tTranslator::installTranslators()
{
    const QString value = chosenLanguage();
    const QLocale locale(value == QLatin1String("system") ? systemLocale : value);
    const QString folder = kvl::toQString(ExeDir);
    if (!translator) translator = new QTranslator;
    if (!translator2) translator2 = new QTranslator;

    currentIndex = 0;
    // The load may settle for a less specific file, such as zentrel_de.qm for "de-DE". The index
    // is therefore looked up by the locale the loaded file declares, not by the one requested.
    translator->load(locale, QStringLiteral("zentrel"), QStringLiteral("_"), folder, QStringLiteral(".qm"));
    if (value != QLatin1String("system")) {
        const QString loaded = dashed(translator->translate("QTranslator", "languageLocale"));
        for (int i = 0; i < languageList.size(); ++i)
            if (languageList[i].locale == loaded) {
                currentIndex = i;
                break;
            }
    }
    QCoreApplication::installTranslator(translator);
    // Numbers and dates on screen follow the chosen language; the automatic
    // entry keeps the system's own formats.
    QLocale::setDefault(value == QLatin1String("system") ? QLocale::system() : locale);
    translator2->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder, QStringLiteral(".qm"));
    QCoreApplication::installTranslator(translator2);
}

void tTranslator::removeTranslators()
{
    // Going through the pointers' addresses lets the loop null the static members, so a later
    // installTranslators() creates new objects.
    for (QTranslator** t : {&translator, &translator2}) {
        if (!*t) continue;
        QCoreApplication::removeTranslator(*t);
        delete *t;
        *t = nullptr;
    }
    QLocale::setDefault(QLocale::system());
}

QString tTranslator::currentLocaleForStore()
{
    if (currentIndex < 0 || currentIndex >= languageList.size()) currentIndex = 0;
    // With an empty table even index 0 has no entry.
    return languageList.isEmpty() ? QStringLiteral("system") : languageList[currentIndex].locale;
}
