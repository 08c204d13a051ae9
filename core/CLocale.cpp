/*
 * One locale object, created on first use and never freed, serves both formatting, which installs
 * it on the calling thread and then puts the previous one back, and parsing, which takes it as an
 * argument.
 */
#include "core/CLocale.h"

#include <QLocale>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace kvl {

namespace {
locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}
} // namespace

std::string formatC(const char* format, ...)
{
    locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass for long texts needs its own copy.
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && size_t(n) < sizeof small) {
        text.assign(small, size_t(n));
    } else if (n >= 0) {
        // n leaves out the terminating null: 300 characters need 301 bytes, then the string is cut
        // back to 300.
        text.resize(size_t(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(size_t(n));
    }
    va_end(again);
    uselocale(previous);
    return text;
}

double parseDoubleC(const char* text, char** end) { return strtod_l(text, end, cLocale()); }

QString withLocaleDecimals(QString text)
{
    const QChar point = QLocale().decimalPoint();
    if (point == QLatin1Char('.')) return text;
    for (int i = 1; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('.') && text[i - 1].isDigit() && text[i + 1].isDigit()) text[i] = point;
    return text;
}

} // namespace kvl
