// Fuzzes the judgement of rule lines that `rules lint` gives without a
// computer: any line against the rows of every check family.
//
// Input: UTF-8 text; every line of it is judged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checks/check_families.h"
#include "checks/common/line_judge.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"

namespace {

using namespace solvix;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CKeywordHandlerMgr* keywords = [] {
    auto* registry = new CKeywordHandlerMgr;
    Check(RegisterCheckFamilies(*registry) == kErrorSuccess);
    return registry;
  }();
  static const CParamMgr params;
  const WString text = FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == WString::npos) end = text.size();
    const WStringView line = WStringView(text).substr(start, end - start);
    const LineJudgement j = JudgeRuleLine(*keywords, params, line);
    if (j.m_eKind == RuleLineKind::kKeyword) {
      // The offsets point at the keyword and the parameters as written.
      Check(j.m_nParamsAt <= line.size() && j.m_nKeywordAt < j.m_nParamsAt);
      Check(line.substr(j.m_nKeywordAt, j.m_strKeyword.size()) == j.m_strKeyword);
      Check(line[j.m_nParamsAt - 1] == u'=');
      Check(line.substr(j.m_nParamsAt) == j.m_strParams);
      Check((j.m_pDecl == nullptr) == (j.m_eFault == LineFault::kUnknownKeyword));
    } else {
      Check(j.m_eFault == (j.m_eKind == RuleLineKind::kNoKeyword ? LineFault::kNoKeyword : LineFault::kNone));
    }
    start = end + 1;
  }
  return 0;
}
