#include "dialogs/ReportText.h"

#include "core/CLocale.h"

#include <QCoreApplication>

#include <cstdarg>
#include <cstdio>

QString reportText(const char* text) { return QCoreApplication::translate("QObject", text); }

QString reportFormat(const char* format, ...)
{
    // The toolkit's printf formats numbers in the "C" locale, whatever the
    // process locale; the decimal separator then follows the chosen language.
    const QByteArray pattern = reportText(format).toUtf8();
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(pattern.constData(), args);
    va_end(args);
    return kvl::withLocaleDecimals(text);
}
