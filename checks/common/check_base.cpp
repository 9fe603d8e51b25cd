#include "checks/common/check_base.h"

#include "engine/param_mgr.h"
#include "engine/variable_mgr.h"

namespace solvix {

ErrorCode CKeyword_Base::CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckSystem(), false, context, params, mode);
}

ErrorCode CKeyword_Base::CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckReport(), true, context, params, mode);
}

ErrorCode CKeyword_Base::DoCheckSystem(CTroubleContext*, const WString&, CheckOutcome*) { return kErrorNotSupported; }

ErrorCode CKeyword_Base::DoCheckReport(CTroubleContext*, const WString&, CheckOutcome*) { return kErrorNotSupported; }

ErrorCode CKeyword_Base::Check(bool served, bool report, CTroubleContext* context, const WString& params,
                               std::int32_t mode) {
  // An entry without a form answers 50 even in a decided block: a rule that
  // uses it can never be found in that kind of run.
  if (!served) return kErrorNotSupported;
  if (m_bParamsRequired && params.empty()) return kErrorBadFormat;
  if (context->GatesSkip(mode)) return kErrorSuccess;
  const bool live = !report || m_eForms == CheckForms::kSame;
  // A report form that had to answer "not there" from a section the report
  // does not hold whole decides nothing: its answer would be the gap's.
  const IReportViews* views = live ? nullptr : Report(context);
  if (views) views->TakeLack();
  CheckOutcome outcome;
  const ErrorCode err = live ? DoCheckSystem(context, params, &outcome) : DoCheckReport(context, params, &outcome);
  // The lack explains a failure too: a value "not found" (1168) in a
  // section that is not there.
  const std::optional<ReportSection> lack = views ? views->TakeLack() : std::nullopt;
  if (lack) {
    context->m_strLack = views->GetContents().Lack(*lack);
    return kErrorReportLacksSection;
  }
  if (err != kErrorSuccess) return err;
  if (outcome) WriteOutcome(context, mode, *outcome);
  return kErrorSuccess;
}

void WriteOutcome(CTroubleContext* context, std::int32_t mode, bool outcome) {
  if (mode == kModeAnd) context->m_nAnd = outcome ? 1 : 0;
  if (mode == kModeOr) context->m_nOr = outcome ? 1 : 0;
}

const CCheckPlatform& Platform(const CTroubleContext* context) { return *context->m_pEnv->m_pPlatform; }

const IReportViews* Report(const CTroubleContext* context) {
  return context->m_pEnv ? context->m_pEnv->m_pReport : nullptr;
}

ErrorCode ParseParams(const CTroubleContext* context, std::int32_t shape, const WString& params, WStringArray* out) {
  if (!context->m_pEnv || !context->m_pEnv->m_pParamMgr) return kErrorInvalidParameter;
  return context->m_pEnv->m_pParamMgr->Parse(shape, params, out);
}

ErrorCode ParseExpandedString(const CTroubleContext* context, const WString& params, WString* text) {
  WStringArray strings;
  const ErrorCode err = ParseParams(context, kShapeSz, params, &strings);
  if (err != kErrorSuccess) return err;
  *text = ExpandParam(context, strings[0]);
  return kErrorSuccess;
}

ErrorCode AskReportAboutString(const CTroubleContext* context, const WString& params, ReportSystemQuestion question,
                               CheckOutcome* outcome) {
  const IReportSystemView* report = Report(context);
  if (!report) return kErrorNotSupported;
  WString text;
  const ErrorCode err = ParseExpandedString(context, params, &text);
  if (err != kErrorSuccess) return err;
  *outcome = (report->*question)(text);
  return kErrorSuccess;
}

ErrorCode ParseNumericCompare(const CTroubleContext* context, const WString& params, WStringArray* strings) {
  const ErrorCode err = ParseParams(context, kShapeSzCompareNormal, params, strings);
  if (err != kErrorSuccess) return err;
  return IsNumericOperator((*strings)[1]) ? kErrorSuccess : kErrorBadFormat;
}

WString ExpandParam(const CTroubleContext* context, WStringView text) {
  WString result;
  if (context->m_pEnv && context->m_pEnv->m_pVariableMgr) {
    context->m_pEnv->m_pVariableMgr->Expand(context->m_strProduct, text, &result);
  } else {
    result = WString(text);
  }
  return result;
}

bool MayChangeSystem(const CTroubleContext* context) {
  return !context->m_pEnv || context->m_pEnv->MayChangeSystem();
}

ErrorCode ParseRegistryLocation(WStringView keyText, RegistryRoot* root, WString* subKey) {
  const WStringView text = keyText.substr(0, keyText.find_last_not_of(u'\\') + 1);
  const std::size_t cut = text.find(u'\\');
  if (cut == WStringView::npos) return kErrorBadFormat;
  if (!ParseRegistryRoot(text.substr(0, cut), root, RootNames::kShortOnly)) return kErrorBadFormat;
  *subKey = WString(text.substr(cut + 1));
  return kErrorSuccess;
}

bool IsNumericOperator(WStringView op) {
  bool unused = false;
  return CompareNumbers(op, 0, 0, &unused) == kErrorSuccess;
}

bool IsStringOperator(WStringView op) { return op == u"==" || op == u"!=" || op == u"find"; }

ErrorCode CompareStrings(WStringView op, WStringView actual, WStringView expected, bool* outcome) {
  if (op == u"==") {
    *outcome = EqualsNoCase(actual, expected);
  } else if (op == u"!=") {
    *outcome = !EqualsNoCase(actual, expected);
  } else if (op == u"find") {
    *outcome = ToLower(actual).find(ToLower(expected)) != WString::npos;
  } else {
    return kErrorBadFormat;
  }
  return kErrorSuccess;
}

}  // namespace solvix
