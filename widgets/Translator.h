// The language table and the two translators of the program: one entry for
// the automatic choice ("system") and one per translation file in the
// program folder that declares itself for this version. Built once at
// start-up, then only the current index changes (preferences); the chosen
// translators are installed once and stay until exit. GUI thread only;
// unusable files are skipped without a message and leave the German texts.
#pragma once

#include <QList>
#include <QString>

class QTranslator;

struct tLanguage {
    QString file;   // empty for the automatic entry
    QString name;
    QString locale; // "de-DE" form, or "system"
};

class tTranslator {
public:
    static QList<tLanguage> languageList;
    static int currentIndex;
    static QString systemLocale;
    static QTranslator* translator;  // the program's texts
    static QTranslator* translator2; // the toolkit's texts

    // Fills the table from ExeDir's "zentrel*.qm" files.
    static void buildLanguageList();
    // The settings' language (Form/LanguageLocale, else the older
    // Form/Language), matched against the table: the value to load, or
    // "system".
    static QString chosenLanguage();
    // Loads and installs both translators for the chosen language and sets
    // currentIndex.
    static void installTranslators();
    // Removes and deletes both translators (tests, exit).
    static void removeTranslators();
    // The locale written back on closing: the current entry's, index reset
    // to 0 when out of range.
    static QString currentLocaleForStore();
};
