/*
 * Deletes a wide-path file through QFile.
 */
#include "imageio/FileRemoval.h"

#include "core/PathUtils.h"

#include <QFile>

namespace kvl {

bool tDeleteFileW(const wchar_t* path)
{
    // Constructing std::wstring from null is undefined behaviour.
    if (!path || !*path)
        return false;
    return QFile::remove(toQString(std::wstring(path)));
}

} // namespace kvl
