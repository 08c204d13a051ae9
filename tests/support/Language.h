// The program's translations in tests: windows take their texts when they
// are built, so a language is installed before them.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace testsupport {

// Installs the program's translation into language ("en", "fr"; empty or
// "de": its own German, nothing to install) for as long as the translator
// lives. False when the translation was asked for and could not be loaded.
inline bool installLanguage(QTranslator& translator, const QString& language)
{
    if (language.isEmpty() || language == QLatin1String("de")) return true;
    if (!translator.load(QStringLiteral("zentrel_") + language, QString::fromUtf8(ZENTREL_BINARY_PATH("/bin"))))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

// The language pictures are asked for in: ZENTREL_SCREENSHOT_LANG ("en",
// "fr"), empty for German.
inline QString screenshotLanguage() { return qEnvironmentVariable("ZENTREL_SCREENSHOT_LANG"); }

} // namespace testsupport
