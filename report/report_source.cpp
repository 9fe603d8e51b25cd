/*
 * Passes the engine's report calls on to the single reader held here, unchanged but for the
 * truncation text, which is made from the reader's contents.
 */
#include "report/report_source.h"

#include <utility>

namespace solvix {

CQrnReportSource::CQrnReportSource(QrnReportSetup setup) : m_report(std::move(setup)) {}

void CQrnReportSource::Attach(CCheckEnv& env) {
  // Both pointers are borrowed and lead to the same reader, so an alias added through the source
  // also reaches the checks; attaching another source replaces both.
  env.m_pReport = &m_report;
  env.m_pReportSource = this;
}

ErrorCode CQrnReportSource::OpenReport(WStringView path, const std::function<bool()>& cancelled) {
  return m_report.OpenReport(path, cancelled);
}
WString CQrnReportSource::GetWindowsFolder() { return m_report.GetWindowsFolder(); }
WString CQrnReportSource::GetSystemFolder() { return m_report.GetSystemFolder(); }
WString CQrnReportSource::GetProgramFilesFolder() { return m_report.GetProgramFilesFolder(); }
WString CQrnReportSource::GetCommonFilesFolder() { return m_report.GetCommonFilesFolder(); }
WString CQrnReportSource::GetAppDataFolder() { return m_report.GetAppDataFolder(); }
WString CQrnReportSource::GetReportFolder() { return m_report.GetReportFolder(); }
void CQrnReportSource::ClearPathAliases() { m_report.ClearPathAliases(); }
// The namespace qualifier is needed: inside the class the bare name finds this member, which takes
// no argument and hides the free function.
WString CQrnReportSource::DescribeTruncation() { return solvix::DescribeTruncation(m_report.GetContents()); }

void CQrnReportSource::AddPathAlias(WStringView reportedPath, WStringView localPath) {
  // The reader refuses an empty key itself; nothing else can fail.
  m_report.AddPathAlias(reportedPath, localPath);
}

}  // namespace solvix
