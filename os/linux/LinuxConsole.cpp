#include "os/Console.h"

namespace norvo::os {

// A Linux program always writes to the terminal or pipe it was given.
void useParentConsole() {}

} // namespace norvo::os
