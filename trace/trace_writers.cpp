/*
 * Each text gets its own cycle of lock, open, size check, write, close and unlock, so writers
 * sharing the lock cannot change the length between check and write.
 */
#include "trace/trace_writers.h"

#include "platform/file.h"

namespace solvix::TraceHelper {

CTrace::CFileWriter::CFileWriter(WStringView lockName, WStringView logFile, std::uint16_t maxLogMegabytes)
    : m_strLogFile(logFile), m_nMaxBytes(static_cast<std::uint64_t>(maxLogMegabytes) * 1048576u) {
  if (!lockName.empty() && lockName.size() < kTraceMaxPath) m_lock.Create(lockName);
}

bool CTrace::CFileWriter::Write(std::string_view text) {
  // Having no lock or path counts as success; false means only that the lock was not acquired.
  if (!m_lock.IsValid() || m_strLogFile.empty()) return true;
  if (m_lock.Acquire(m_bLockBusy ? kTraceLockBusyWaitMs : kTraceLockWaitMs) != kErrorSuccess) {
    m_bLockBusy = true;
    return false;
  }
  m_bLockBusy = false;
  {
    CFile file;
    std::uint64_t length = 0;
    if (file.Open(m_strLogFile, FileAccess::kReadWrite, FileDisposition::kOpenAlways, kShareRead | kShareWrite) ==
            kErrorSuccess &&
        file.GetLength(&length) == kErrorSuccess) {
      bool ready;
      // With a 1 MB limit (1048576 bytes) and a length of 1048570, 6 more bytes are appended, but
      // 7 empty the file first.
      if (m_nMaxBytes != 0 && length + text.size() > m_nMaxBytes)
        ready = file.SetLength(0) == kErrorSuccess && file.Seek(0, SeekOrigin::kBegin) == kErrorSuccess;
      else
        ready = file.Seek(0, SeekOrigin::kEnd) == kErrorSuccess;
      // File errors drop the text, yet the result stays true.
      if (ready) file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    }
  }  // closed before the next process may open it
  m_lock.Release();
  return true;
}

}  // namespace solvix::TraceHelper
