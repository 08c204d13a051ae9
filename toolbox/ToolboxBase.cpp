#include "toolbox/ToolboxBase.h"

#include "toolbox/ToolboxDialog.h"

#include <cstdio>

QString latin1Format(const QString& format, int first, int second)
{
    char text[512];
    const QByteArray pattern = format.toLatin1();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, pattern.constData(), first, second);
#pragma GCC diagnostic pop
    return QString::fromLatin1(text);
}

void ToolboxBase::parentFormUpdate() { toolbox->FormUpdate(); }
