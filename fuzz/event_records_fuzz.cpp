// Fuzzes the reading of event records from the bytes ReadEventLogW hands
// out, and the filter of an exist_system_event line: neither may read
// outside what it was given, and what they accept must hold together.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "checks/eventlogs/event_checks.h"
#include "checks/eventlogs/event_log_mgr.h"
#include "engine/param_mgr.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace solvix;
  EventLogList list;
  const ErrorCode err = ConvertEventRecords(std::span<const std::uint8_t>(data, size), &list);
  Check(err == kErrorSuccess || err == kErrorInvalidData);
  // Every record takes its fixed part at least.
  Check(list.size() * kEventRecordFixedBytes <= size);
  for (const auto& event : list) {
    Check(event->m_nEventId <= 0xFFFF);
    Check(event->m_bTypePresent && event->m_bSourcePresent);
    Check(event->m_bStringsPresent || event->m_arrStrings.empty());
  }

  const WString text = FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  WStringArray pieces;
  SplitText(text, u',', &pieces);
  WString log;
  EVENTLOGINFO filter;
  const ErrorCode parsed = ParseEventFilter(pieces, &log, &filter);
  Check(parsed == kErrorSuccess || parsed == kErrorBadFormat || parsed == kErrorInvalidParameter);
  if (parsed == kErrorSuccess) {
    Check(EqualsNoCase(log, u"Application") || EqualsNoCase(log, u"System") || EqualsNoCase(log, u"Security"));
    MatchEvents(filter, list, 1709616615u, 432000u);
  }
  return 0;
}
