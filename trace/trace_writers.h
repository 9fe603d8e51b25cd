// The two places trace lines go: the shared log file and the debugger output.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/named_lock.h"
#include "trace/trace.h"
#include "trace/trace_environment.h"

namespace solvix::TraceHelper {

// How long a line waits for the log's lock, and how long while the lock has
// been found taken.
inline constexpr std::uint32_t kTraceLockWaitMs = 3000;
inline constexpr std::uint32_t kTraceLockBusyWaitMs = 50;

// Appends each text to the log file under the cross-process lock. The file is
// opened and closed for every text, so any number of processes can share it.
// When a text would take the file past MAXLOG megabytes, the file is emptied
// first (it is never rotated).
class CTrace::CFileWriter : public CTrace::CLogWriter {
 public:
  // Without a usable lock name, or when the lock cannot be made, the writer
  // writes nothing.
  CFileWriter(WStringView lockName, WStringView logFile, std::uint16_t maxLogMegabytes);
  // Any process that can open the lock can keep it taken, and a log must
  // never stop the program: the wait is bounded and the text is dropped
  // after it. Once a wait has run out, later texts wait only briefly until
  // one gets the lock again, so a lock kept taken costs one long wait, not
  // one per line.
  bool Write(std::string_view text) override;

 private:
  CNamedLock m_lock;
  bool m_bLockBusy = false;
  WString m_strLogFile;
  std::uint64_t m_nMaxBytes;  // 0: no limit
};

class CTrace::CConsoleWriter : public CTrace::CLogWriter {
 public:
  explicit CConsoleWriter(ITraceEnvironment& environment) : m_environment(environment) {}
  bool Write(std::string_view text) override {
    m_environment.DebugOutput(text);
    return true;
  }

 private:
  ITraceEnvironment& m_environment;
};

}  // namespace solvix::TraceHelper
