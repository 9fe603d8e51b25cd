/*
 * Turns raw EVENTLOGRECORD blocks into EVENTLOGINFO lists and keeps one list per log in memory.
 * LoadLogs calls ReadEventLog for each log name; that pulls blocks through an IEventLogReader and
 * hands them to ConvertEventRecords, which cuts them into records for ConvertRecord. Error codes
 * travel back up and end at LoadLogs, which stores an empty list instead. GetLog returns a pointer
 * into the map, so a later LoadLogs or Clear leaves it dangling.
 */
#include "checks/eventlogs/event_log_mgr.h"

#include <algorithm>
#include <memory>
#include <new>

namespace solvix {

namespace {

constexpr std::uint32_t kFirstBufferBytes = 4096;

// Field offsets of an EVENTLOGRECORD.
constexpr std::size_t kLengthAt = 0;
constexpr std::size_t kTimeWrittenAt = 16;
constexpr std::size_t kEventIdAt = 20;
constexpr std::size_t kEventTypeAt = 24;
constexpr std::size_t kNumStringsAt = 26;
constexpr std::size_t kCategoryAt = 28;
constexpr std::size_t kStringOffsetAt = 36;

// Does no range check: it relies on ConvertEventRecords passing on only records of at least 56
// bytes, while the last fixed field read here ends at byte 40.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}
std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// A zero-terminated UTF-16 text that starts at *at and ends inside the
// record; *at moves past its terminator.
bool ReadRecordText(std::span<const std::uint8_t> record, std::size_t* at, WString* text) {
  text->clear();
  // Both bytes of a unit must lie inside the record, so an odd last byte is never read.
  for (std::size_t i = *at; i + 1 < record.size(); i += 2) {
    const char16_t unit = Le16(record, i);
    if (unit == 0) {
      *at = i + 2;
      return true;
    }
    text->push_back(unit);
  }
  return false;
}

ErrorCode ConvertRecord(std::span<const std::uint8_t> record, EVENTLOGINFO* event) {
  // The upper half of the stored id carries severity and facility bits; the mask leaves the event
  // code, so 0xC0001B58 becomes 7000.
  event->m_nEventId = Le32(record, kEventIdAt) & 0xFFFF;
  event->m_nTime = Le32(record, kTimeWrittenAt);
  event->m_nType = Le16(record, kEventTypeAt);
  event->m_bTypePresent = true;
  event->m_nCategory = Le16(record, kCategoryAt);
  event->m_bCategoryPresent = true;
  std::size_t at = kEventRecordFixedBytes;
  if (!ReadRecordText(record, &at, &event->m_strSource)) return kErrorInvalidData;
  event->m_bSourcePresent = true;
  const std::uint16_t count = Le16(record, kNumStringsAt);
  // Without strings the offset field is not looked at, and m_bStringsPresent is not set.
  if (count == 0) return kErrorSuccess;
  at = Le32(record, kStringOffsetAt);
  // A smaller offset would read the fixed fields as text.
  if (at < kEventRecordFixedBytes) return kErrorInvalidData;
  for (std::uint16_t i = 0; i < count; ++i) {
    WString text;
    if (!ReadRecordText(record, &at, &text)) return kErrorInvalidData;
    event->m_arrStrings.push_back(std::move(text));
  }
  event->m_bStringsPresent = true;
  return kErrorSuccess;
}

}  // namespace

ErrorCode ConvertEventRecords(std::span<const std::uint8_t> block, EventLogList* list) {
  while (!block.empty()) {
    if (block.size() < kEventRecordFixedBytes) return kErrorInvalidData;
    const std::uint32_t length = Le32(block, kLengthAt);
    // The lower bound also keeps the walk moving, as a length of 0 would stay on the same record
    // forever; the upper one keeps first() and subspan() inside the block.
    if (length < kEventRecordFixedBytes || length > block.size()) return kErrorInvalidData;
    auto event = std::make_unique<EVENTLOGINFO>();
    const ErrorCode err = ConvertRecord(block.first(length), event.get());
    if (err != kErrorSuccess) return err;
    list->push_back(std::move(event));
    block = block.subspan(length);
  }
  return kErrorSuccess;
}

ErrorCode ReadEventLog(IEventLogs& logs, WStringView logName, EventLogList* list) {
  if (logName.empty() || !list->empty()) return kErrorInvalidParameter;
  std::uint32_t size = kFirstBufferBytes;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
  if (!buffer) return kErrorNotEnoughMemory;
  std::unique_ptr<IEventLogReader> log;
  ErrorCode err = logs.Open(logName, &log);
  if (err != kErrorSuccess) return err;
  for (;;) {
    std::uint32_t read = 0;
    std::uint32_t needed = 0;
    err = log->Read(buffer.get(), size, &read, &needed);
    if (err == kErrorInsufficientBuffer) {
      // A log that asks for no more than it has would ask forever.
      if (needed <= size) break;
      size = needed;
      buffer.reset(new (std::nothrow) std::uint8_t[size]);
      if (!buffer) {
        err = kErrorNotEnoughMemory;
        break;
      }
      continue;
    }
    // A successful read of no bytes must end the loop too: an empty block converts without error,
    // and the loop would go on.
    if (err == kErrorHandleEof || (err == kErrorSuccess && read == 0)) {
      err = kErrorSuccess;
      break;
    }
    if (err != kErrorSuccess) break;
    err = ConvertEventRecords({buffer.get(), std::min(read, size)}, list);
    if (err != kErrorSuccess) break;
  }
  // Drops the events of earlier blocks, and those ConvertEventRecords appended before a bad
  // record, so a partial log is never returned.
  if (err != kErrorSuccess) list->clear();
  return err;
}

void CEventLogMgr::LoadLogs() {
  m_mapLogs.clear();
  for (const WStringView name : {WStringView(u"Application"), WStringView(u"System"), WStringView(u"Security")}) {
    EventLogList list;
    // A log that cannot be read leaves its list empty.
    (void)ReadEventLog(m_logs, name, &list);
    m_mapLogs[ToLower(name)] = std::move(list);
  }
}

const EventLogList* CEventLogMgr::GetLog(WStringView logName) const {
  const auto it = m_mapLogs.find(ToLower(logName));
  return it == m_mapLogs.end() ? nullptr : &it->second;
}

}  // namespace solvix
