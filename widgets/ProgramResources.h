// The program's pictures and texts compiled into the user-interface library:
// icons, cursors, logos and the licence texts of the libraries it uses. The
// resource file of a static library is not linked in unless someone asks for
// it, so every window that shows them registers them first (repeating is
// harmless). GUI thread.
#pragma once

// Registers the program's resource trees.
void initZentrelResources();
