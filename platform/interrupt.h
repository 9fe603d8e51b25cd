// Ctrl+C at the console, as a request the program polls: a long run keeps
// control of how it stops instead of being killed in the middle of a file.
#pragma once

namespace solvix {

// From now on Ctrl+C (and Ctrl+Break) only sets the request.
void WatchInterrupt();
// True once Ctrl+C was pressed after WatchInterrupt.
bool InterruptRequested();

}  // namespace solvix
