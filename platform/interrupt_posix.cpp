#include <atomic>
#include <csignal>

#include "platform/interrupt.h"

namespace solvix {

namespace {

// Set by the signal handler, read by every thread that polls it (the workers
// of a triage too): a lock-free atomic, which a handler may store to, where a
// volatile sig_atomic_t would only be safe for the thread the signal lands on.
std::atomic<bool> g_bInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { g_bInterrupted.store(true); }

}  // namespace

void WatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return g_bInterrupted.load(); }

}  // namespace solvix
