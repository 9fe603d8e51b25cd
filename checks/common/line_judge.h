// A rule line judged from its text alone, the way a verify run judges it
// but without running a check: the line splits, its keyword is known, its
// suffix fits the keyword, a keyword that takes parameters has some, the
// parameter text fits the shape the keyword declares, and its comparison
// operator is one the check accepts. The rule tools use it where no
// computer is at hand. The parameters are judged by the keyword's row with
// the functions the handler base splits them with (keyword_row.h): a text
// is a bad line here when some form of the keyword refuses it (11), in a
// live or in a report scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "checks/common/keyword_row.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/rule_file.h"
#include "text/text.h"

namespace solvix {

enum class LineFault {
  kNone,
  kNoKeyword,       // no "=", or "=" first (a verify run lists it)
  kUnknownKeyword,  // 127: a verify run lets it pass, a scan finishes the trouble
  kSuffix,          // 11: "_and"/"_or" where the keyword takes none, or none where it needs one
  kMissingParams,   // 11: an empty parameter text for a keyword that takes parameters
  kShape,           // 11: the parameter text does not fit the keyword's shape
  kOperator,        // 11: a comparison operator the check does not know
};

struct LineJudgement {
  RuleLineKind m_eKind = RuleLineKind::kIgnored;
  LineFault m_eFault = LineFault::kNone;
  WString m_strKeyword;          // as written
  WString m_strParams;           // as written
  std::size_t m_nKeywordAt = 0;  // offsets into the line
  std::size_t m_nParamsAt = 0;
  WString m_strName;  // the handler's name, suffix cut
  std::int32_t m_nMode = kModePlain;
  WString m_strLanguage;  // of a description keyword
  const KeywordDecl* m_pDecl = nullptr;
  WString m_strOperator;  // with kOperator: the operator as written
};

LineJudgement JudgeRuleLine(const CKeywordHandlerMgr& keywords, const CParamMgr& params, WStringView line);

}  // namespace solvix
