/*
 * Keeps the list of installed products and runs the preparation some of them need before a scan.
 * PreScanAll matches each listed product to a handler by lower-cased name; the one handler here
 * locates the product's export tool, works out a date range and starts the tool once per log name.
 * AddProduct calls have to come before PreScanAll, which sees only what is listed by then.
 */
#include "engine/product_mgr.h"

#include <algorithm>
#include <chrono>

#include "engine/variable_mgr.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/system_helpers.h"
#include "trace/trace.h"

namespace solvix {

// The key has to be lower case, because PreScanAll lowers each product name before the lookup.
CProductMgr::CProductMgr() { m_mapPreScan.emplace(u"v5ez2007", std::make_unique<CPreScanV5EZ2007>()); }

void CProductMgr::ClearProducts() { m_arrInstalled.clear(); }

bool CProductMgr::AddProduct(WStringView name) {
  if (!IsInstalled(name)) m_arrInstalled.emplace_back(name);
  return true;
}

bool CProductMgr::IsInstalled(WStringView name) const {
  return std::find(m_arrInstalled.begin(), m_arrInstalled.end(), name) != m_arrInstalled.end();
}

void CProductMgr::GetProducts(WStringArray* names) const {
  names->clear();
  for (const WString& name : m_arrInstalled) names->push_back(ToLower(name));
}

void CProductMgr::PreScanAll(const CCheckEnv& env) {
  for (const WString& product : m_arrInstalled) {
    const WString name = ToLower(product);
    const auto it = m_mapPreScan.find(name);
    if (it == m_mapPreScan.end()) continue;
    const ErrorCode err = it->second->PreScan(env);
    if (err != kErrorSuccess) TraceHelper::TraceError(env.m_pTrace, u"Failed PreScan(%d) : %s", err, name);
  }
}

// The range runs from 00:00 of the first day to 23:59 of the last. Zero padding keeps the fields
// at fixed width: month 3, day 7 becomes "0307".
WString CPreScanV5EZ2007::FormatDateFilter(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                                           int toDay) {
  return Format(u"/FILTER_FROM:%04d%02d%02d0000 /FILTER_TO:%04d%02d%02d2359", fromYear, fromMonth, fromDay, toYear,
                toMonth, toDay);
}

const WStringArray& CPreScanV5EZ2007::LogNames() {
  // Each name serves twice in PreScan, as the tool's /LOG argument and as the stem of the output
  // file.
  static const WStringArray kNames{
      u"scan_log_z5",       u"scan_log_pestora",   u"event_log_z5",       u"event_log_ostrel",
      u"event_log_pellin",  u"event_log_quennet",  u"event_log_tavisk",   u"event_log_lumevane",
      u"event_log_corvatin", u"event_log_freshlane",
  };
  return kNames;
}

ErrorCode CPreScanV5EZ2007::PreScan(const CCheckEnv& env) {
  WString tool;
  // Without a variable manager the path stays empty and the result is kErrorNotFound, as for a
  // missing tool.
  if (env.m_pVariableMgr) env.m_pVariableMgr->Expand(u"%installpath_v5ez2007%\\z5exec.exe", &tool);
  if (tool.empty() || !PathExists(tool)) return kErrorNotFound;
  // The logs go only into the scan's own folder, never beside a name that
  // could not be made.
  if (env.m_strScanTempFolder.empty()) return kErrorPathNotFound;

  // Five days back from today, by calendar date.
  using namespace std::chrono;
  const LocalTime now = LocalTimeNow();
  const year_month_day today{year{now.nYear}, month{static_cast<unsigned>(now.nMonth)},
                             day{static_cast<unsigned>(now.nDay)}};
  // Going through sys_days lets the subtraction cross month and year ends: 3 January gives 29
  // December of the year before.
  const year_month_day from{sys_days{today} - days{5}};
  const WString filter =
      FormatDateFilter(static_cast<int>(from.year()), static_cast<int>(static_cast<unsigned>(from.month())),
                       static_cast<int>(static_cast<unsigned>(from.day())), now.nYear, now.nMonth, now.nDay);

  for (const WString& log : LogNames()) {
    const WString logFile = Format(u"%s\\%s.log", env.m_strScanTempFolder, log);
    ProgramLaunch launch;
    // A launch that cannot be built ends the loop, and logs already asked for are left as they
    // are.
    if (MakeProgramLaunch(tool, Format(u"/LOG:%s /RAW %s /LOGFILE:\"%s\"", log, filter, logFile), &launch) !=
        kErrorSuccess) {
      return kErrorBadPathName;
    }
    // The outcome of a run is not looked at, so one failed export does not stop the next.
    if (ICommandRunner* runner = env.CommandRunner()) runner->Run(launch, true);
  }
  return kErrorSuccess;
}

}  // namespace solvix
