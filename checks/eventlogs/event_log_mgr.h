// The event logs of this computer as the event check reads them: the
// Application, System and Security logs, read whole into memory once at the
// start of every live scan, newest record first.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "engine/check_env.h"
#include "platform/event_log.h"
#include "report/event_log_info.h"
#include "text/text.h"

namespace solvix {

// Size of the fixed part of an EVENTLOGRECORD; the source name follows it.
inline constexpr std::uint32_t kEventRecordFixedBytes = 56;

// Appends an event for every record of a block as ReadEventLogW returns it,
// walking the records by their length fields. 13 at a record whose length,
// source name or strings do not fit inside it; the events of the records
// before it stay.
[[nodiscard]] ErrorCode ConvertEventRecords(std::span<const std::uint8_t> block, EventLogList* list);

// Reads a whole log into an empty list, newest first, in blocks that grow to
// the size the system asks for. 87 for an empty name or a list that holds
// records; 8 when a buffer cannot be had; the system's code when the log does
// not open or a read fails, and then the list is left empty.
[[nodiscard]] ErrorCode ReadEventLog(IEventLogs& logs, WStringView logName, EventLogList* list);

class CEventLogMgr final : public ILiveSnapshot {
 public:
  explicit CEventLogMgr(IEventLogs& logs) : m_logs(logs) {}

  // Reads the three logs afresh. A log that cannot be read is kept as an
  // empty list, so the event check answers false for it, not an error.
  void LoadLogs();
  ErrorCode Refresh() override {
    LoadLogs();
    return kErrorSuccess;
  }
  // The log by name, any case; null before the logs were loaded.
  const EventLogList* GetLog(WStringView logName) const;
  void Clear() { m_mapLogs.clear(); }

 private:
  IEventLogs& m_logs;
  std::map<WString, EventLogList, std::less<>> m_mapLogs;  // by lower-case name
};

}  // namespace solvix
