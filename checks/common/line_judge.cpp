#include "checks/common/line_judge.h"

namespace solvix {

LineJudgement JudgeRuleLine(const CKeywordHandlerMgr& keywords, const CParamMgr& params, WStringView line) {
  LineJudgement j;
  j.m_eKind = SplitRuleLine(line, &j.m_strKeyword, &j.m_strParams);
  if (j.m_eKind == RuleLineKind::kIgnored) return j;
  if (j.m_eKind == RuleLineKind::kNoKeyword) {
    j.m_eFault = LineFault::kNoKeyword;
    return j;
  }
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
  WStringArray strings;
  if (SplitByRow(*j.m_pDecl, &params, j.m_strParams, &strings) != kErrorSuccess) {
    j.m_eFault = LineFault::kShape;
    return j;
  }
  for (const CheckForm form : {CheckForm::kLive, CheckForm::kReport}) {
    if (HasOwnForm(*j.m_pDecl, form) && !HasStringsFor(*j.m_pDecl, form, strings)) {
      j.m_eFault = LineFault::kShape;
      return j;
    }
  }
  const WString* op = OperatorOf(*j.m_pDecl, strings);
  if (!op) return j;
  for (const CheckForm form : {CheckForm::kLive, CheckForm::kReport}) {
    if (HasOwnForm(*j.m_pDecl, form) && !AcceptsOperator(*j.m_pDecl, form, *op)) {
      j.m_eFault = LineFault::kOperator;
      j.m_strOperator = *op;
      break;
    }
  }
  return j;
}

}  // namespace solvix
