#include "report/sections/events.h"

#include <algorithm>
#include <memory>

namespace solvix {
namespace {

// Field positions of a record line in each layout.
struct EventLayout {
  std::size_t nFields;
  std::size_t nSource;
  std::size_t nType;
  std::size_t nEventId;
  std::size_t nDescription;
  bool bAuditNamesWithBlank;  // only the combined file writes "Success Audit"/"Failure Audit"
};
constexpr EventLayout kCombinedLayout{9, 2, 3, 5, 8, true};
constexpr EventLayout kSeparateLayout{8, 1, 2, 4, 7, false};

bool EventTypeOf(WStringView name, bool auditNamesWithBlank, std::uint16_t* type) {
  struct Name {
    WStringView text;
    std::uint16_t value;
    bool withBlank;
  };
  static constexpr Name kNames[] = {
      {u"Error", 1, false},         {u"Warning", 2, false},       {u"Info", 4, false},
      {u"Information", 4, false},   {u"AuditSuccess", 8, false},  {u"Success Audit", 8, true},
      {u"AuditFailure", 16, false}, {u"Failure Audit", 16, true},
  };
  for (const Name& n : kNames) {
    if ((!n.withBlank || auditNamesWithBlank) && EqualsNoCase(name, n.text)) {
      *type = n.value;
      return true;
    }
  }
  return false;
}

bool IsBlankUnit(char16_t c) { return IsCSpace(c); }

// One "%<width>d" conversion of swscanf: white space skipped, then a sign
// and digits, at most `width` characters of them.
bool ScanField(WStringView text, std::size_t* pos, std::size_t width, std::uint16_t* value) {
  while (*pos < text.size() && IsBlankUnit(text[*pos])) ++*pos;
  const std::size_t end = std::min(text.size(), *pos + width);
  std::size_t i = *pos;
  bool negative = false;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::uint32_t number = 0;
  const std::size_t digitsStart = i;
  for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) number = number * 10 + (text[i] - u'0');
  if (i == digitsStart) return false;
  *pos = i;
  // A negative field is out of every range; keep it out of range.
  *value = negative ? 0xFFFF : static_cast<std::uint16_t>(std::min<std::uint32_t>(number, 0xFFFF));
  return true;
}

// "%4d%2d%2d %2d%2d%2d" and, with milliseconds, " %d" more. Fields read
// before a mismatch keep their values.
void ScanStamp(WStringView text, bool withMilliseconds, SystemTime* t) {
  std::size_t pos = 0;
  std::uint16_t* const fields[] = {&t->wYear, &t->wMonth, &t->wDay, &t->wHour, &t->wMinute, &t->wSecond};
  constexpr std::size_t kWidths[] = {4, 2, 2, 2, 2, 2};
  for (std::size_t i = 0; i < 6; ++i) {
    if (!ScanField(text, &pos, kWidths[i], fields[i])) return;
  }
  if (withMilliseconds) ScanField(text, &pos, text.size(), &t->wMilliseconds);
}

// Seconds since 1970 of a record's stamp: the collector's own
// ("yyyymmdd hhmmss", with milliseconds after a blank or not), else a date
// by the report's picture.
std::uint32_t EventTime(const DatePicture& picture, WStringView stamp) {
  SystemTime time;
  if (stamp.size() == 15 && stamp[8] == u' ') {
    ScanStamp(stamp, false, &time);
  } else if (stamp.size() == 19 && stamp[8] == u' ' && stamp[15] == u' ') {
    ScanStamp(stamp, true, &time);
  } else {
    ParseDateText(picture, stamp, &time);
  }
  return LocalTimeToUnixSeconds(time);
}

// Builds a record from a line's fields, or returns nullptr when the event
// identifier or the type does not read.
std::unique_ptr<EVENTLOGINFO> MakeRecord(const WStringArray& fields, const EventLayout& layout, std::uint32_t time) {
  std::int32_t eventId = 0;
  std::uint16_t type = 0;
  if (!ScanInt32(fields[layout.nEventId], &eventId)) return nullptr;
  if (!EventTypeOf(fields[layout.nType], layout.bAuditNamesWithBlank, &type)) return nullptr;
  auto record = std::make_unique<EVENTLOGINFO>();
  record->m_nEventId = static_cast<std::uint32_t>(eventId);
  record->m_nTime = time;
  record->m_bTypePresent = true;
  record->m_nType = type;
  record->m_bSourcePresent = true;
  record->m_strSource = fields[layout.nSource];
  record->m_bStringsPresent = true;
  record->m_arrStrings.push_back(fields[layout.nDescription]);
  return record;
}

// A line that is not a record continues the description of the list's last one.
void ContinueLast(EventLogList* list, WStringView line) {
  if (!list->empty()) list->back()->m_arrStrings.emplace_back(line);
}

}  // namespace

void CEventFiles::Clear() {
  m_arrApp.clear();
  m_arrSys.clear();
  m_arrSec.clear();
}

const EventLogList* CEventFiles::List(WStringView logName) const {
  if (EqualsNoCase(logName, u"Application")) return &m_arrApp;
  if (EqualsNoCase(logName, u"System")) return &m_arrSys;
  if (EqualsNoCase(logName, u"Security")) return &m_arrSec;
  return nullptr;
}

void CEventFiles::Read(CSectionReading& in, const BesideFiles& files, WStringView folder,
                       const DatePicture& picture) {
  auto beside = [folder](WStringView name) {
    return folder.empty() ? WString(name) : WString(folder) + u"\\" + WString(name);
  };
  const WString combined = beside(u"Evt_Windows.txt");
  if (files.exists(combined)) {
    // The log of a line is named by its tag in field 1.
    ReadFile(in, files, combined, picture, true, [this](const WStringArray& fields) -> EventLogList* {
      if (fields.size() < 2) return nullptr;
      if (EqualsNoCase(fields[1], u"App")) return &m_arrApp;
      if (EqualsNoCase(fields[1], u"Sys")) return &m_arrSys;
      if (EqualsNoCase(fields[1], u"Sec")) return &m_arrSec;
      return nullptr;
    });
    return;
  }
  ReadFile(in, files, beside(u"Evt_Application.txt"), picture, false,
           [this](const WStringArray&) { return &m_arrApp; });
  ReadFile(in, files, beside(u"Evt_System.txt"), picture, false, [this](const WStringArray&) { return &m_arrSys; });
}

template <typename ListFn>
bool CEventFiles::ReadFile(CSectionReading& in, const BesideFiles& files, WStringView path,
                           const DatePicture& picture, bool combined, ListFn&& listOf) {
  const EventLayout& layout = combined ? kCombinedLayout : kSeparateLayout;
  CReportText reader(files.pText, CReportText::kBlockUnits, files.reading);
  if (files.open(reader, path) != kErrorSuccess) return false;
  WStringView line;
  EventLogList* lastList = nullptr;  // the list that got the last record
  while (in.ReadLine(reader, &line)) {
    if (line.empty()) continue;
    const WStringArray fields = Split(line, u'\t');
    EventLogList* list = listOf(fields);
    // A description that runs over several lines continues on lines without
    // tabs, which name no log: they belong to the last record read.
    if (!list && fields.size() < 2) list = lastList;
    if (!list) continue;
    if (fields.size() != layout.nFields) {
      ContinueLast(list, line);
    } else if (auto record = MakeRecord(fields, layout, EventTime(picture, fields[0]))) {
      list->push_back(std::move(record));
      lastList = list;
    }
  }
  return true;
}

}  // namespace solvix
