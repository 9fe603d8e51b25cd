// The managers a run uses, built once in one place by the program (the GUI's
// start-up, the command line) and handed to every job. Tests build their own
// managers and environments directly when they need other pieces.
#pragma once

#include <memory>
#include <optional>

#include "engine/check_env.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/product_mgr.h"
#include "engine/scan_job.h"
#include "engine/variable_mgr.h"
#include "platform/system_helpers.h"
#include "streams/secure_stream.h"

namespace solvix {

// The data folder beside the program: "<program folder>\Data".
WString DefaultDataFolder();
// The settings file of a data folder: "<data folder>\Solvara.ini", where
// the rule-file key is kept (streams/rule_key_setting.h reads it).
WString SettingsFilePath(WStringView dataFolder);

class CEngineServices {
 public:
  // The keyword registry holds the block keywords; the caller registers the
  // check families on Keywords().
  // `bundle` is the data folder as the front end decided to trust it;
  // `settings` its settings file as read once for the run (without them they
  // are read here, once).
  CEngineServices(const CRuleBundle& bundle, const RuleFileKey& key, TraceHelper::CTraceLog* trace,
                  std::optional<CRunSettings> settings = std::nullopt);
  CEngineServices(const CEngineServices&) = delete;
  CEngineServices& operator=(const CEngineServices&) = delete;

  CKeywordHandlerMgr& Keywords() { return m_keywords; }
  CCheckEnv& Env() { return m_env; }

  // A job for one run, not yet started.
  std::unique_ptr<CZ5ScanJob> CreateJob(IScanWindow* window, RunKind kind, WStringView input = {});

 private:
  CKeywordHandlerMgr m_keywords;
  CParamMgr m_params;
  CVariableMgr m_variables;
  CProductMgr m_products;
  CCheckEnv m_env;
};

}  // namespace solvix
