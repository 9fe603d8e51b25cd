/*
 * The engine is built first; the computer and, on request, the report reader then attach to its
 * environment.
 */
#include "checks/scan_services.h"

#include "checks/check_families.h"

namespace solvix {

CScanServices::CScanServices(const CRuleBundle& bundle, const RuleFileKey& key, TraceHelper::CTraceLog* trace,
                             std::optional<CRunSettings> settings)
    : m_engine(bundle, key, trace, std::move(settings)) {
  m_computer.Attach(m_engine.Env());
}

ErrorCode CScanServices::RegisterChecks(WString* refused) { return RegisterCheckFamilies(m_engine.Keywords(), refused); }

void CScanServices::EnableReports(QrnReportSetup setup) {
  // Replaces any settings the caller put in the setup; must come before the move below.
  setup.settings = m_engine.Env().m_settings;
  m_report.emplace(std::move(setup));
  m_report->Attach(m_engine.Env());
}

}  // namespace solvix
