// A manual-reset event: stays signalled until reset, and releases every
// waiter while signalled.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace solvix {

class CManualResetEvent {
 public:
  explicit CManualResetEvent(bool signalled) : m_bSignalled(signalled) {}
  CManualResetEvent(const CManualResetEvent&) = delete;
  CManualResetEvent& operator=(const CManualResetEvent&) = delete;

  void Set() {
    {
      std::lock_guard<std::mutex> lock(m_csState);
      m_bSignalled = true;
    }
    m_cvChanged.notify_all();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_csState);
    m_bSignalled = false;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> lock(m_csState);
    return m_bSignalled;
  }
  void Wait() const {
    std::unique_lock<std::mutex> lock(m_csState);
    m_cvChanged.wait(lock, [this] { return m_bSignalled; });
  }
  // True when the event was signalled within the time.
  bool WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_csState);
    return m_cvChanged.wait_for(lock, timeout, [this] { return m_bSignalled; });
  }

 private:
  mutable std::mutex m_csState;
  mutable std::condition_variable m_cvChanged;
  bool m_bSignalled;
};

}  // namespace solvix
