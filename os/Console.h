#pragma once
// Where a program without a console of its own writes its output.

namespace norvo::os {

// A Windows GUI-subsystem program gets no console. When its standard output
// or error is not already redirected, this attaches the process to the
// console of the program that started it (a command prompt) and points those
// streams there; started by a double click there is no such console and
// nothing changes. Elsewhere it does nothing.
void useParentConsole();

} // namespace norvo::os
