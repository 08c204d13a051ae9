#include "dialogs/ReportText.h"

#include <QCoreApplication>

#include <cstdarg>
#include <cstdio>

QString reportText(const char* text) { return QCoreApplication::translate("QObject", text); }

QString reportFormat(const char* format, ...)
{
    const QByteArray pattern = reportText(format).toUtf8();
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, pattern.constData(), args);
    va_end(args);
    return QString::fromUtf8(buffer);
}
