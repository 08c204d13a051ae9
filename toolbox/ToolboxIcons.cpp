#include "toolbox/ToolboxIcons.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser's name requires.
void initToolboxIcons() { Q_INIT_RESOURCE(ToolboxIcons); }
