// The WMI job of start-up: one query of WMI on a thread of its own beside
// the user interface, which never waits for it. What it reads is kept in the
// job; it only shows in the trace log whether WMI answers on this computer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace solvix {

namespace TraceHelper {
class CTraceLog;
}

class CWMIMgr;

class CWMIJob {
 public:
  explicit CWMIJob(CWMIMgr* manager) : m_pManager(manager) {}

  // The thread's work: the query, its trace lines, then the done flag.
  void Run();

  std::uint32_t Value() const { return m_dwValue; }
  std::int64_t StartTime() const { return m_nStartTime; }  // seconds since 1970
  bool IsDone() const { return m_bDone.load(); }

 private:
  CWMIMgr* m_pManager;
  std::uint32_t m_dwValue = 0;
  std::int64_t m_nStartTime = 0;
  std::atomic<bool> m_bDone{false};
};

class CWMIMgr {
 public:
  explicit CWMIMgr(TraceHelper::CTraceLog* trace);
  // A job still running at exit is ended where it stands.
  ~CWMIMgr();
  CWMIMgr(const CWMIMgr&) = delete;
  CWMIMgr& operator=(const CWMIMgr&) = delete;

  // Starts the job once; false when its thread could not be made.
  bool Start();

  TraceHelper::CTraceLog* Trace() const { return m_pTrace; }
  const CWMIJob& Job() const { return m_job; }

 private:
  TraceHelper::CTraceLog* m_pTrace;
  CWMIJob m_job;
  struct Thread;
  std::unique_ptr<Thread> m_pThread;  // the job's thread, once started
};

}  // namespace solvix
