// The texts of the information dialogs' tables: labels translated in the
// context QObject, and printf-style values whose format is translated too.
#pragma once

#include <QString>

QString reportText(const char* text);
// Fills the translated format (UTF-8, so "°" and umlauts pass) like printf.
QString reportFormat(const char* format, ...);
