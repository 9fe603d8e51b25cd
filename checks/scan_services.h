// The program's composition root: the engine's managers, this computer's
// platform and snapshots, the check families and the report reader, built
// once and wired together. Each front end builds one; tests build the parts
// they need in the same way (CEngineServices, AttachPlatform, the families).
#pragma once

#include <optional>

#include "checks/computer.h"
#include "engine/engine_services.h"
#include "report/report_source.h"

namespace solvix {

class CScanServices {
 public:
  // `bundle`: the data folder, checked against its signed manifest or
  // unsigned by the front end's decision; `settings`: its settings file as
  // the front end read it once (without them they are read here, once).
  CScanServices(const CRuleBundle& bundle, const RuleFileKey& key, TraceHelper::CTraceLog* trace,
                std::optional<CRunSettings> settings = std::nullopt);
  CScanServices(const CScanServices&) = delete;
  CScanServices& operator=(const CScanServices&) = delete;

  // Registers every check family. A program whose registration fails must
  // not scan: its rules would meet keywords that answer "unknown".
  // *refused names the keyword whose row failed.
  [[nodiscard]] ErrorCode RegisterChecks(WString* refused = nullptr);
  // Lets report scans read reports with the labels of the run's settings
  // (read once through the services' bundle), keeping what they extract
  // below the setup's work folder.
  void EnableReports(QrnReportSetup setup);

  CEngineServices& Engine() { return m_engine; }

 private:
  CEngineServices m_engine;
  CComputer m_computer;
  std::optional<CQrnReportSource> m_report;
};

}  // namespace solvix
