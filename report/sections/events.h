// The event logs of a reported system: tab-separated text files that the
// collector writes beside the report, either one file for all logs
// ("Evt_Windows.txt", nine fields, the log named in field 1) or one file per
// log ("Evt_Application.txt", "Evt_System.txt", eight fields).
#pragma once

#include <functional>

#include "report/event_log_info.h"
#include "report/report_text.h"
#include "report/report_time.h"
#include "report/section_reading.h"

namespace solvix {

// How the files beside a report are reached: the reader's own way (from the
// disk, or from the files in memory it was given).
struct BesideFiles {
  std::function<bool(WStringView path)> exists;
  std::function<ErrorCode(CReportText& reader, WStringView path)> open;
  CTextArena* pText = nullptr;  // what the line reader keeps
  CReportText::Reading reading = CReportText::Reading::kBlocks;
};

class CEventFiles {
 public:
  void Clear();
  // Reads the event files in `folder` (the report's; empty: the current
  // folder). A stamp that is not the collector's own is read by `picture`.
  void Read(CSectionReading& in, const BesideFiles& files, WStringView folder, const DatePicture& picture);

  // Newest first as the collector wrote them.
  const EventLogList& App() const { return m_arrApp; }
  const EventLogList& Sys() const { return m_arrSys; }
  const EventLogList& Sec() const { return m_arrSec; }
  // The list of a log by name ("Application", "System", "Security", any case);
  // nullptr for another name.
  const EventLogList* List(WStringView logName) const;

 private:
  // One event file, combined (nine fields, tagged) or separate (eight);
  // `listOf` picks the list for a line's fields, nullptr to skip the line.
  template <typename ListFn>
  bool ReadFile(CSectionReading& in, const BesideFiles& files, WStringView path, const DatePicture& picture,
                bool combined, ListFn&& listOf);

  EventLogList m_arrApp;
  EventLogList m_arrSys;
  EventLogList m_arrSec;
};

}  // namespace solvix
