#include "toolbox/ToolboxBase.h"

#include "project/PanoramaBase.h"
#include "project/PanoramaProject.h"
#include "toolbox/ToolboxDialog.h"

#include <cstdio>

int rightPhotoNumber(const kvl::PanoramaProject& project, int s)
{
    const size_t count = project.document ? project.document->images.size() : 0;
    if (project.options.config.repeatFirst && count >= 3 && size_t(s) + 2 == count) return 1;
    return s + 2;
}

QString latin1Format(const QString& format, int first, int second)
{
    // A translation is filled only when it asks for whole numbers and
    // nothing else: any other conversion would read arguments that are not
    // there, so such a text is shown with its numbers appended instead.
    const QByteArray pattern = format.toLatin1();
    int conversions = 0;
    bool wellFormed = true;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (next == 'd')
            ++conversions;
        else if (next != '%')
            wellFormed = false;
        ++i;
    }
    if (!wellFormed || conversions > 2)
        return format + QStringLiteral(" %1 %2").arg(first).arg(second);
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, pattern.constData(), first, second);
#pragma GCC diagnostic pop
    return QString::fromLatin1(text);
}

void ToolboxBase::parentFormUpdate() { toolbox->FormUpdate(); }
