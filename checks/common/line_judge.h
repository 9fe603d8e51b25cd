// A rule line judged from its text alone, the way a verify run judges it
// but without running a check: the line splits, its keyword is known, its
// suffix fits the keyword, a keyword that takes parameters has some, the
// parameter text fits the shape the keyword declares, and its comparison
// operator is one the check accepts. The rule tools use it where no
// computer is at hand; a verify run reaches the same verdicts through the
// registry and the handlers' own parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

// What a declaration's shape text names: "SZ_COMPARE_NORMAL: ..." names
// shape 4, "MULTI_SZ+" shape 3 with one string at least. None for keywords
// that split their own lists, take their text whole or read none.
struct DeclaredShape {
  std::int32_t m_nShape = kShapeNormal;
  std::size_t m_nMinStrings = 0;
};
std::optional<DeclaredShape> ShapeOf(const KeywordDecl& decl);

LineJudgement JudgeRuleLine(const CKeywordHandlerMgr& keywords, const CParamMgr& params, WStringView line);

}  // namespace solvix
