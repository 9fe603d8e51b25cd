// The two places trace lines go: the shared log file and the debugger output.
#pragma once

#include <cstdint>
#include <string_view>

#include "trace/trace.h"
#include "trace/trace_environment.h"

namespace solvix::TraceHelper {

// How long a line waits for the log's lock, and how long while the lock has
// been found taken.
inline constexpr std::uint32_t kTraceLockWaitMs = 3000;
inline constexpr std::uint32_t kTraceLockBusyWaitMs = 50;

// Appends each text to the log file under the file's own writers' lock
// (CFile::LockForWriting), so the processes that share the log take turns and
// only one that can open the log can hold them up. The file is opened and
// closed for every text, so any number of processes can share it. When a
// text would take the file past MAXLOG megabytes, the file is emptied first
// (it is never rotated).
class CTrace::CFileWriter : public CTrace::CLogWriter {
 public:
  // Without a log file the writer writes nothing.
  CFileWriter(WStringView logFile, std::uint16_t maxLogMegabytes);
  // A process that can open the log can keep its lock taken, and a log must
  // never stop the program: the wait is bounded and the text is dropped
  // after it. Once a wait has run out, later texts wait only briefly until
  // one gets the lock again, so a lock kept taken costs one long wait, not
  // one per line.
  bool Write(std::string_view text) override;

 private:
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
