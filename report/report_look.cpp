// A look inside a report: the rows of a section as its tables hold them.
// Each section walks its own tables (its Each); the events beside the report
// are walked here.
#include <string>

#include "report/qrn_rpt_info.h"

namespace solvix {
namespace {

// "yyyy-mm-dd hh:mm:ss" of seconds since 1970 (UTC): the record's time as
// the reader converted the collector's stamp.
WString UtcText(std::uint32_t seconds) {
  // Unsigned 32-bit seconds are never negative, so the plain divisions below need no rounding down
  // for dates before 1970; the latest result is 2106-02-07 06:28:15.
  const std::int64_t days = seconds / 86400;
  const std::uint32_t inDay = seconds % 86400;
  // Days to a civil date (Howard Hinnant's algorithm).
  const std::int64_t z = days + 719468;
  // Adding 719468 moved day 0 to 0000-03-01. An era is 400 years, always 146097 days, and counting
  // years from March puts the leap day last.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // The divisions take out the leap days so that 365 divides evenly. For 951782400 seconds, days
  // is 11016, era 4 and doe 146096, which gives yoe 399 and doy 365.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and 153 days span each run of five. In the example mp is 11 and
  // day 29, so month is 2; January and February belong to the next calendar year, hence
  // 2000-02-29.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Format(u"%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                static_cast<int>(inDay % 60));
}

const char16_t* EventTypeName(std::uint16_t type) {
  switch (type) {
    case 1: return u"error";
    case 2: return u"warning";
    case 4: return u"information";
    case 8: return u"audit success";
    case 16: return u"audit failure";
    // An unlisted type gives an empty text, never null, so the event still gets its row.
    default: return u"";
  }
}

}  // namespace

void CQrnRptInfo::EachShownRow(std::size_t shown, const ShownRowFn& onRow) const {
  switch (shown) {
    case static_cast<std::size_t>(ReportSection::kProducts): return m_products.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kFiles): return m_files.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kRegistry): return m_registry.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kDocuments): return m_documents.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kProcesses): return m_processes.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kEnvironment): return m_environment.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kBrowser): return m_browser.Each(onRow);
    // One provider table serves two sections: false walks the network rows, true the Winsock rows.
    case static_cast<std::size_t>(ReportSection::kNetwork): return m_providers.Each(false, onRow);
    case static_cast<std::size_t>(ReportSection::kServices): return m_services.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kInstalled): return m_installed.Each(onRow);
    case static_cast<std::size_t>(ReportSection::kWinsock): return m_providers.Each(true, onRow);
    case static_cast<std::size_t>(ReportSection::kMiscellaneous): return m_misc.Each(onRow);
    default: break;
  }
  // A number that is neither a section above nor kShownEvents ends here without a call to onRow.
  if (shown != kShownEvents) return;
  const std::pair<const char16_t*, const EventLogList*> logs[] = {
      {u"Application", &m_events.App()}, {u"System", &m_events.Sys()}, {u"Security", &m_events.Sec()}};
  ShownRow row{u"events", {}, {}};
  for (const auto& [log, list] : logs) {
    for (const auto& event : *list) {
      row.strKey = log;
      // The one row is refilled for every event, so the fields of the event before must go first.
      row.fields.clear();
      row.Add(u"time", UtcText(event->m_nTime));
      row.Add(u"type", EventTypeName(event->m_nType));
      row.Add(u"id", FromAscii(std::to_string(event->m_nEventId)));
      row.Add(u"source", event->m_strSource);
      row.Add(u"description", Join(event->m_arrStrings, u"\n"));
      onRow(row);
    }
  }
}

}  // namespace solvix
