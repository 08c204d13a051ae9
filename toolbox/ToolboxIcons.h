// The tool-box pages' own icons (the detail arrows and the few button icons
// the program's icon set lacks), compiled into the ui library. Pages call
// initToolboxIcons before their forms load the icons; repeated calls are
// harmless. GUI thread only.
#pragma once

void initToolboxIcons();
