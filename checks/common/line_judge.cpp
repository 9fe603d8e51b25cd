/*
 * Judges one rule line in stages, from the split to the comparison operator, and stops at the
 * first fault found. JudgeRuleLine fills the judgement as it goes, so the fields of the stages
 * already passed stay set beside the fault. ShapeOf turns the declaration's shape text into the
 * number the parameter parser takes, and OperatorIndex uses that number to find the operator among
 * the parsed strings.
 */
#include "checks/common/line_judge.h"

#include <string_view>

#include "checks/common/check_base.h"

namespace solvix {

// The match is exact, case included, after the text is cut at its first colon and one trailing "+"
// is taken off: "MULTI_SZ+" looks up "MULTI_SZ" with a minimum of one string. A null shape text is
// read as empty and names no shape.
std::optional<DeclaredShape> ShapeOf(const KeywordDecl& decl) {
  static constexpr struct {
    std::string_view m_szName;
    std::int32_t m_nShape;
  } kShapes[] = {
      {"NORMAL", kShapeNormal},
      {"SZ", kShapeSz},
      {"SZ_SZ", kShapeSzSz},
      {"MULTI_SZ", kShapeMultiSz},
      {"SZ_COMPARE_NORMAL", kShapeSzCompareNormal},
      {"SZ_COMPARE_SZ", kShapeSzCompareSz},
      {"SZ_SZ_COMPARE_NORMAL", kShapeSzSzCompareNormal},
      {"SZ_SZ_COMPARE_SZ", kShapeSzSzCompareSz},
      {"SZ_COMPARE", kShapeSzCompare},
  };
  std::string_view text = decl.m_szShape ? decl.m_szShape : "";
  text = text.substr(0, text.find(':'));
  DeclaredShape shape;
  if (!text.empty() && text.back() == '+') {
    shape.m_nMinStrings = 1;
    text.remove_suffix(1);
  }
  for (const auto& known : kShapes) {
    if (known.m_szName == text) {
      shape.m_nShape = known.m_nShape;
      return shape;
    }
  }
  return std::nullopt;
}

namespace {

// Where a shape's operator stands among its strings; none without one.
std::optional<std::size_t> OperatorIndex(std::int32_t shape, bool* beforeString) {
  // The default case leaves *beforeString alone, so the caller sets it beforehand.
  switch (shape) {
    case kShapeSzCompareNormal: *beforeString = false; return 1;
    case kShapeSzCompareSz: *beforeString = true; return 1;
    case kShapeSzSzCompareNormal: *beforeString = false; return 2;
    case kShapeSzSzCompareSz: *beforeString = true; return 2;
    default: return std::nullopt;
  }
}

}  // namespace

LineJudgement JudgeRuleLine(const CKeywordHandlerMgr& keywords, const CParamMgr& params, WStringView line) {
  LineJudgement j;
  j.m_eKind = SplitRuleLine(line, &j.m_strKeyword, &j.m_strParams);
  if (j.m_eKind == RuleLineKind::kIgnored) return j;
  if (j.m_eKind == RuleLineKind::kNoKeyword) {
    j.m_eFault = LineFault::kNoKeyword;
    return j;
  }
  // The parameters end the line and one "=" stands before them, which gives both offsets by
  // subtraction. For "ab=cde" they are 6 - 3 = 3 and 3 - 1 - 2 = 0. This needs both parts exactly
  // as SplitRuleLine cut them, with nothing trimmed.
  j.m_nParamsAt = line.size() - j.m_strParams.size();
  j.m_nKeywordAt = j.m_nParamsAt - 1 - j.m_strKeyword.size();
  j.m_strName = CKeywordHandlerMgr::ResolveKeyword(j.m_strKeyword, &j.m_nMode, &j.m_strLanguage);
  j.m_pDecl = keywords.Declaration(j.m_strName);
  if (!j.m_pDecl) {
    j.m_eFault = LineFault::kUnknownKeyword;
    return j;
  }
  if (!CKeywordHandlerMgr::SuffixFits(*j.m_pDecl, j.m_nMode)) {
    j.m_eFault = LineFault::kSuffix;
    return j;
  }
  if (j.m_pDecl->m_bParamsRequired && j.m_strParams.empty()) {
    j.m_eFault = LineFault::kMissingParams;
    return j;
  }
  const std::optional<DeclaredShape> shape = ShapeOf(*j.m_pDecl);
  // A keyword whose shape is not in the table is judged no further and carries no fault.
  if (!shape) return j;
  WStringArray strings;
  if (params.Parse(shape->m_nShape, j.m_strParams, &strings) != kErrorSuccess ||
      strings.size() < shape->m_nMinStrings) {
    j.m_eFault = LineFault::kShape;
    return j;
  }
  bool beforeString = false;
  // The size test guards the read: when the parser gave fewer strings than the operator's place,
  // there is no operator to judge.
  if (const auto index = OperatorIndex(shape->m_nShape, &beforeString); index && *index < strings.size()) {
    const WString& op = strings[*index];
    // A keyword's own operator test goes before the general ones, which are chosen by whether text
    // or a number follows the operator.
    const bool known = j.m_pDecl->m_pfnOperator ? j.m_pDecl->m_pfnOperator(op)
                                                : (beforeString ? IsStringOperator(op) : IsNumericOperator(op));
    if (!known) {
      j.m_eFault = LineFault::kOperator;
      j.m_strOperator = op;
    }
  }
  return j;
}

}  // namespace solvix
