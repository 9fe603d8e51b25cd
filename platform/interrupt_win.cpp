/*
 * Turns Ctrl+C and Ctrl+Break into a flag that the program polls; once set, it stays set.
 */
#include <windows.h>

#include <atomic>

#include "platform/interrupt.h"

namespace solvix {

namespace {

std::atomic<bool> g_bInterrupted{false};

// Windows calls this on a separate thread, hence the atomic. FALSE hands other events, such as
// closing the console, to the next handler.
BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  g_bInterrupted.store(true);
  return TRUE;
}

}  // namespace

void WatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool InterruptRequested() { return g_bInterrupted.load(); }

}  // namespace solvix
