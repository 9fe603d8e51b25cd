/*
 * Wires one set of managers into an environment and makes scan jobs from it. The constructor fills
 * the environment; CreateJob then gives each job the keyword registry and that environment, with
 * its window, run kind and input.
 */
#include "engine/engine_services.h"

namespace solvix {

WString DefaultDataFolder() { return GetModuleFolder() + u"\\Data"; }

WString SettingsFilePath(WStringView dataFolder) { return WString(dataFolder) + u"\\Solvara.ini"; }

CEngineServices::CEngineServices(const CRuleBundle& bundle, const RuleFileKey& key, TraceHelper::CTraceLog* trace,
                                 std::optional<CRunSettings> settings) {
  // These point at this object's own members, so the services must outlive every use of the
  // environment.
  m_env.m_pParamMgr = &m_params;
  m_env.m_pVariableMgr = &m_variables;
  m_env.m_pProductMgr = &m_products;
  m_env.m_pTrace = trace;
  m_env.m_ruleBundle = bundle;
  m_env.m_ruleFileKey = key;
  m_env.m_settings = settings ? std::move(*settings) : CRunSettings::Read(bundle);
}

std::unique_ptr<CZ5ScanJob> CEngineServices::CreateJob(IScanWindow* window, RunKind kind, WStringView input) {
  auto job = std::make_unique<CZ5ScanJob>(m_keywords, m_env);
  job->SetWindow(window);
  job->SetRunKind(static_cast<std::int32_t>(kind));
  // A live or verify run ignores `input`.
  if (kind == RunKind::kReport) job->SetReportPath(input);
  if (kind == RunKind::kFind) job->SetSearchText(input);
  return job;
}

}  // namespace solvix
