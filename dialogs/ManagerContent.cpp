/*
 * Answers size queries from the global configuration, read anew at each call.
 */
#include "dialogs/ManagerContent.h"

#include "core/Config.h"

QSize ManagerContent::sizeHint() const
{
    return QSize(kvl::globalConfig.imageManagerWidth, kvl::globalConfig.imageManagerHeight);
}
