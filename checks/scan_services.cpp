#include "checks/scan_services.h"

#include "checks/check_families.h"

namespace solvix {

CScanServices::CScanServices(const CRuleBundle& bundle, const RuleFileKey& key, TraceHelper::CTraceLog* trace)
    : m_engine(bundle, key, trace) {
  m_computer.Attach(m_engine.Env());
}

ErrorCode CScanServices::RegisterChecks(WString* refused) { return RegisterCheckFamilies(m_engine.Keywords(), refused); }

void CScanServices::EnableReports(QrnReportSetup setup) {
  setup.settingsBundle = m_engine.Env().m_ruleBundle;
  m_report.emplace(std::move(setup));
  m_report->Attach(m_engine.Env());
}

}  // namespace solvix
