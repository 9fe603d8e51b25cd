// The report reader as the scan job sees it.
//
// The engine knows a report only through IReportSource (the folders that
// become the report's variables, the path aliases) and through the reader
// pointer of the check environment, which the report forms of the checks
// query. CQrnReportSource owns the program's one reader and serves both: a
// front end builds one beside its engine services and attaches it to their
// environment.
#pragma once

#include "engine/check_env.h"
#include "report/qrn_rpt_info.h"

namespace solvix {

class CQrnReportSource final : public IReportSource {
 public:
  // The settings file with the report labels (the data folder's Solvara.ini)
  // and the work folder whose "Qrp" subfolder the reader owns.
  explicit CQrnReportSource(QrnReportSetup setup);
  CQrnReportSource(const CQrnReportSource&) = delete;
  CQrnReportSource& operator=(const CQrnReportSource&) = delete;

  // Makes this reader the report of every run of `env`; the source must
  // outlive the runs.
  void Attach(CCheckEnv& env);

  CQrnRptInfo& Report() { return m_report; }

  ErrorCode OpenReport(WStringView path, const std::function<bool()>& cancelled) override;
  WString GetWindowsFolder() override;
  WString GetSystemFolder() override;
  WString GetProgramFilesFolder() override;
  WString GetCommonFilesFolder() override;
  WString GetAppDataFolder() override;
  WString GetReportFolder() override;
  void ClearPathAliases() override;
  void AddPathAlias(WStringView reportedPath, WStringView localPath) override;
  WString DescribeTruncation() override;
  WString UnreadSettings() override { return m_report.UnreadSettings(); }

 private:
  CQrnRptInfo m_report;
};

}  // namespace solvix
