// The one place where the program wires the hooks that later parts of the
// user interface fill. A hook left empty here keeps the engine's headless
// behaviour (see unfilledHooks): the command line is not processed, no
// splash dialog is made, and the progress slots 34 to 40 keep the engine's
// silent entries until the progress dialog is wired in.
#include "app/Startup.h"

namespace zentrel {

ProgramHooks programHooks()
{
    ProgramHooks hooks;
    return hooks;
}

} // namespace zentrel
