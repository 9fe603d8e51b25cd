#include "trace/trace_writers.h"

#include "platform/file.h"

namespace solvix::TraceHelper {

CTrace::CFileWriter::CFileWriter(WStringView logFile, std::uint16_t maxLogMegabytes)
    : m_strLogFile(logFile), m_nMaxBytes(static_cast<std::uint64_t>(maxLogMegabytes) * 1048576u) {}

bool CTrace::CFileWriter::Write(std::string_view text) {
  if (m_strLogFile.empty()) return true;
  CFile file;
  // A log that cannot be opened loses the text, as a log always has.
  if (file.Open(m_strLogFile, FileAccess::kReadWrite, FileDisposition::kOpenAlways, kShareRead | kShareWrite) !=
      kErrorSuccess) {
    return true;
  }
  if (file.LockForWriting(m_bLockBusy ? kTraceLockBusyWaitMs : kTraceLockWaitMs) != kErrorSuccess) {
    m_bLockBusy = true;
    return false;
  }
  m_bLockBusy = false;
  // The size is read under the lock: another writer may just have appended.
  std::uint64_t length = 0;
  if (file.GetLength(&length) == kErrorSuccess) {
    bool ready;
    if (m_nMaxBytes != 0 && length + text.size() > m_nMaxBytes)
      ready = file.SetLength(0) == kErrorSuccess && file.Seek(0, SeekOrigin::kBegin) == kErrorSuccess;
    else
      ready = file.Seek(0, SeekOrigin::kEnd) == kErrorSuccess;
    if (ready) file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  file.Unlock();
  return true;
}

}  // namespace solvix::TraceHelper
