// Numbers written to or read from files use the "C" numeric locale, whatever
// the process locale is. These helpers format and parse with a private "C"
// locale object, so they never switch the process or thread locale and are
// safe on any thread.
#pragma once

#include <QString>

#include <string>

namespace kvl {

// printf-style formatting in the "C" locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// strtod in the "C" locale.
double parseDoubleC(const char* text, char** end = nullptr);
// A text whose numbers were formatted in the "C" locale, for display: each
// decimal point between two digits becomes the decimal separator of the
// default QLocale, which start-up sets to the language the user chose.
QString withLocaleDecimals(QString text);

} // namespace kvl
