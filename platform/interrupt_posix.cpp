#include <csignal>

#include "platform/interrupt.h"

namespace solvix {

namespace {

volatile std::sig_atomic_t g_nInterrupted = 0;

extern "C" void OnInterrupt(int) { g_nInterrupted = 1; }

}  // namespace

void WatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return g_nInterrupted != 0; }

}  // namespace solvix
