// The computer's own platform under a run environment of a Windows test:
// the keyword registry with every family, the live variables and this
// computer's adapters, attached the way the program attaches them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "checks/check_families.h"
#include "checks/computer.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/product_mgr.h"
#include "engine/trouble_context.h"
#include "engine/variable_mgr.h"

namespace solvix::testing {

class CLiveHarness {
 public:
  CLiveHarness() {
    m_env.m_pParamMgr = &m_params;
    m_env.m_pVariableMgr = &m_variables;
    m_env.m_pProductMgr = &m_products;
    m_computer.Attach(m_env);
    m_variables.InitLive(*m_env.ShellFolders());
    EXPECT_EQ(RegisterCheckFamilies(m_keywords), kErrorSuccess);
  }

  // The outcome of a line run with "_and": 1, 0, or -1 when nothing was written.
  std::int32_t Outcome(WStringView keyword, const WString& params, RunKind kind = RunKind::kLive,
                       WStringView product = u"") {
    m_env.m_nRunKind = kind;
    CTroubleContext context(&m_env);
    context.m_strProduct = WString(product);
    const ErrorCode code = m_keywords.RunKeyword(kind, &context, WString(keyword) + u"_and", params);
    EXPECT_EQ(code, kErrorSuccess) << ToUtf8(keyword) << " " << ToUtf8(params);
    return context.m_nAnd;
  }
  ErrorCode Code(WStringView keyword, const WString& params, WStringView product = u"") {
    m_env.m_nRunKind = RunKind::kLive;
    CTroubleContext context(&m_env);
    context.m_strProduct = WString(product);
    return m_keywords.RunKeyword(RunKind::kLive, &context, WString(keyword), params);
  }
  CVariableMgr& Variables() { return m_variables; }
  // The snapshot as the scan job refreshes it.
  ILiveSnapshot& Processes() { return *m_env.m_pProcesses; }
  ILiveSnapshot& EventLogs() { return *m_env.m_pEventLogs; }

 private:
  CParamMgr m_params;
  CVariableMgr m_variables;
  CProductMgr m_products;
  CCheckEnv m_env;
  CComputer m_computer;
  CKeywordHandlerMgr m_keywords;
};

}  // namespace solvix::testing
