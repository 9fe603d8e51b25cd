#include <windows.h>

#include <memory>

#include "platform/event_log.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using CEventLogHandle = CUniqueHandle<NullIsNoneTraits<HANDLE, &::CloseEventLog>>;

using win::W;

class CWinEventLogReader final : public IEventLogReader {
 public:
  explicit CWinEventLogReader(HANDLE log) : m_hLog(log) {}

  ErrorCode Read(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* read, std::uint32_t* needed) override {
    DWORD readBytes = 0;
    DWORD neededBytes = 0;
    // A sequential read takes no record number, so the offset is 0; the backwards flag gives
    // newest first.
    const BOOL ok = ReadEventLogW(m_hLog.Get(), EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer, size,
                                  &readBytes, &neededBytes);
    *read = readBytes;
    *needed = neededBytes;
    return ok ? kErrorSuccess : GetLastError();
  }

 private:
  CEventLogHandle m_hLog;
};

class CWinEventLogs final : public IEventLogs {
 public:
  ErrorCode Open(WStringView logName, std::unique_ptr<IEventLogReader>* log) override {
    // The null server name selects the local computer.
    HANDLE handle = OpenEventLogW(nullptr, W(WString(logName)));
    if (!handle) return GetLastError();
    *log = std::make_unique<CWinEventLogReader>(handle);
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<IEventLogs> CreateSystemEventLogs() { return std::make_unique<CWinEventLogs>(); }

}  // namespace solvix
