// exist_system_event, live over the event logs the scan job loaded at the
// start of the scan, and against a report over the events of its event
// files, with the report's time as "now".
#include "checks/eventlogs/event_checks.h"

#include "checks/common/check_base.h"
#include "checks/eventlogs/event_log_mgr.h"
#include "engine/param_mgr.h"
#include "platform/clock.h"

namespace solvix {

namespace {

// In seconds: 5 * 24 * 60 * 60. A record exactly this far from "now" still counts.
constexpr std::uint32_t kFiveDays = 432000;

bool LogNameOf(WStringView value) {
  return EqualsNoCase(value, u"Application") || EqualsNoCase(value, u"System") || EqualsNoCase(value, u"Security");
}

// The numbers are the Windows event type values, and "Info" is a second spelling of "Information".
// *type is left alone when no name fits.
bool EventTypeOf(WStringView value, std::uint16_t* type) {
  static constexpr struct {
    WStringView name;
    std::uint16_t type;
  } kTypes[] = {
      {u"Error", 1}, {u"Warning", 2}, {u"Information", 4}, {u"Info", 4}, {u"AuditSuccess", 8}, {u"AuditFailure", 16},
  };
  for (const auto& entry : kTypes) {
    if (EqualsNoCase(value, entry.name)) {
      *type = entry.type;
      return true;
    }
  }
  return false;
}

// The smaller is taken from the larger, so the unsigned result cannot wrap, and a record dated
// after "now" is measured like one before it.
std::uint32_t Distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

bool Contains(WStringView text, WStringView part) { return ToLower(text).find(ToLower(part)) != WString::npos; }

// The event ID must be equal. The other fields are compared only when both sides have them, so a
// record that lacks a field is not ruled out by it.
bool MatchesRecord(const EVENTLOGINFO& filter, const EVENTLOGINFO& record) {
  if (filter.m_nEventId != record.m_nEventId) return false;
  if (filter.m_bTypePresent && record.m_bTypePresent && filter.m_nType != record.m_nType) return false;
  if (filter.m_bCategoryPresent && record.m_bCategoryPresent && filter.m_nCategory != record.m_nCategory) return false;
  if (filter.m_bSourcePresent && record.m_bSourcePresent && !Contains(record.m_strSource, filter.m_strSource)) {
    return false;
  }
  if (filter.m_bStringsPresent && record.m_bStringsPresent) {
    // Every wanted text must occur somewhere among the record's strings, in any order; one string
    // may serve several of them.
    for (const WString& wanted : filter.m_arrStrings) {
      bool found = false;
      for (const WString& text : record.m_arrStrings) {
        if (!text.empty() && Contains(text, wanted)) {
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
  }
  return true;
}

// The line's pieces, split at every "," and taken as written.
ErrorCode ParseLine(const WString& params, WString* logName, EVENTLOGINFO* filter) {
  // A value cannot hold a comma: the text after it becomes a piece of its own and is refused
  // unless it reads as name=value.
  WStringArray pieces;
  SplitText(params, u',', &pieces);
  return ParseEventFilter(pieces, logName, filter);
}

class CKeyword_exist_system_event final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    WString logName;
    EVENTLOGINFO filter;
    const ErrorCode err = ParseLine(strings[0], &logName, &filter);
    if (err != kErrorSuccess) return err;
    const CCheckPlatform& platform = Platform(context);
    const EventLogList* list = platform.m_pEventLogs ? platform.m_pEventLogs->GetLog(logName) : nullptr;
    if (!list) return kErrorNotFound;
    *outcome = MatchEvents(filter, *list, platform.m_pClock->UnixTimeNow(), kFiveDays);
    return kErrorSuccess;
  }

  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const IReportViews* report = Report(context);
    if (!report) return kErrorNotSupported;
    WString logName;
    EVENTLOGINFO filter;
    const ErrorCode err = ParseLine(strings[0], &logName, &filter);
    if (err != kErrorSuccess) return err;
    const EventLogList* list = report->GetEventList(logName);
    if (!list) return kErrorNotFound;
    const std::uint32_t now = LocalTimeToUnixSeconds(report->GetReportTime());
    *outcome = MatchEvents(filter, *list, now, kFiveDays);
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kEventLogKeywords[] = {
    {u"exist_system_event", true, CheckForms::kBoth, true, "source=LOG,event_id=N[,event_type=T][,...]",
     &Make<CKeyword_exist_system_event>},
};

}  // namespace

// The pieces may come in any order and their names in any case. A repeated source, type or ID
// replaces the earlier one, while each description is added to the texts wanted. An unknown name
// or value gives kErrorBadFormat; a missing source or event_id gives kErrorInvalidParameter.
ErrorCode ParseEventFilter(const WStringArray& pieces, WString* logName, EVENTLOGINFO* filter) {
  if (pieces.empty()) return kErrorInvalidParameter;
  logName->clear();
  *filter = EVENTLOGINFO();
  bool haveSource = false;
  bool haveId = false;
  for (const WString& piece : pieces) {
    WStringArray parts;
    SplitText(piece, u'=', &parts);
    if (parts.size() < 2) return kErrorBadFormat;
    const WString& name = parts[0];
    const WString& value = parts[1];
    if (EqualsNoCase(name, u"source")) {
      if (!LogNameOf(value)) return kErrorBadFormat;
      *logName = value;
      haveSource = true;
    } else if (EqualsNoCase(name, u"event_type")) {
      if (!EventTypeOf(value, &filter->m_nType)) return kErrorBadFormat;
      filter->m_bTypePresent = true;
    } else if (EqualsNoCase(name, u"event_source")) {
      filter->m_strSource = value;
      filter->m_bSourcePresent = true;
    } else if (EqualsNoCase(name, u"event_id")) {
      std::int32_t id = 0;
      if (!ScanDecimal(value, &id)) return kErrorBadFormat;
      // A negative number wraps to the upper half of the range: -1 becomes 4294967295.
      filter->m_nEventId = static_cast<std::uint32_t>(id);
      haveId = true;
    } else if (EqualsNoCase(name, u"description")) {
      filter->m_arrStrings.push_back(value);
      filter->m_bStringsPresent = true;
    } else {
      return kErrorBadFormat;
    }
  }
  // The filter is emptied again so that a half-filled one does not reach the caller.
  if (!haveSource || !haveId) {
    *filter = EVENTLOGINFO();
    return kErrorInvalidParameter;
  }
  return kErrorSuccess;
}

// Expects the newest record first and no null entries in the list.
bool MatchEvents(const EVENTLOGINFO& filter, const EventLogList& list, std::uint32_t now, std::uint32_t window) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const EVENTLOGINFO& record = *list[i];
    // Each record is compared with its neighbour in the list, even one that was itself skipped.
    // With times 300, 200, 250, 240 the 250 is passed over and the 240 is judged.
    if (i > 0 && record.m_nTime > list[i - 1]->m_nTime) continue;
    // Ends the whole search, not just this record, since what follows is taken to be older still.
    // With "now" at 1000000 and the five-day window, a record at 568000 is judged and one at
    // 567999 stops the walk.
    if (Distance(now, record.m_nTime) > window) return false;
    if (MatchesRecord(filter, record)) return true;
  }
  return false;
}

std::span<const KeywordDecl> EventLogKeywords() { return kEventLogKeywords; }

}  // namespace solvix
