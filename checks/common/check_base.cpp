/*
 * Runs one check line from the parameter text to the block's flag. Both public entries meet in
 * Check, which turns away unserved forms, bad lines and decided blocks, has the text split and
 * expanded by the keyword's row, and calls one hook. The hook's answer reaches the context only
 * when no section was lacking and no error came back. The free functions after it give the hooks
 * their platform, report, variables, registry roots and comparisons.
 */
#include "checks/common/check_base.h"

#include "engine/variable_mgr.h"

namespace solvix {

ErrorCode CKeyword_Base::CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckSystem(), false, context, params, mode);
}

ErrorCode CKeyword_Base::CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckReport(), true, context, params, mode);
}

// Reached when a row declares the live form but its class overrides no live test; the line then
// fails with 50 and writes no flag.
ErrorCode CKeyword_Base::DoCheckSystem(CTroubleContext*, const WStringArray&, CheckOutcome*) {
  return kErrorNotSupported;
}

ErrorCode CKeyword_Base::DoCheckReport(CTroubleContext*, const WStringArray&, CheckOutcome*) {
  return kErrorNotSupported;
}

ErrorCode CKeyword_Base::Check(bool served, bool report, CTroubleContext* context, const WString& params,
                               std::int32_t mode) {
  // An entry without a form answers 50 even in a decided block: a rule that
  // uses it can never be found in that kind of run.
  if (!served) return kErrorNotSupported;
  // Tested before the gates, so an empty line is reported even in a decided block. A text that is
  // present but malformed is found only after them, so a decided block hides it.
  if (m_row.m_bParamsRequired && params.empty()) return kErrorBadFormat;
  if (context->GatesSkip(mode)) return kErrorSuccess;
  // A kSame keyword asked about a report takes the live path throughout: live string count, live
  // expansion bits, live hook, and no report views.
  const bool live = !report || m_row.m_eForms == CheckForms::kSame;
  const IReportViews* views = live ? nullptr : Report(context);
  WStringArray strings;
  bool fits = true;
  if (const ErrorCode err = ReadLine(context, live, params, &strings, &fits); err != kErrorSuccess) {
    // A report form without a report has nothing to answer from, whatever
    // its line says.
    if (!live && !views) return kErrorNotSupported;
    // Only a misfit of shape can pass as 0, and it leaves the flags alone. An unknown operator
    // keeps fits true, so its 11 goes back even when the row lets bad shapes pass.
    return !fits && live && m_row.m_bLivePassesBadShape ? kErrorSuccess : err;
  }

  // A report form that had to answer "not there" from a section the report
  // does not hold whole decides nothing: its answer would be the gap's.
  if (views) views->TakeLack();
  // The strings the row names expanded, first to last, before the test
  // asks anything; a report form without a report answers 50 unexpanded.
  if (live || views) ExpandByRow(context, live ? m_row.m_nLiveExpand : m_row.m_nReportExpand, &strings);
  CheckOutcome outcome;
  const ErrorCode err = live ? DoCheckSystem(context, strings, &outcome) : DoCheckReport(context, strings, &outcome);
  // The lack explains a failure too: a value "not found" (1168) in a
  // section that is not there.
  const std::optional<ReportSection> lack = views ? views->TakeLack() : std::nullopt;
  // Ranks above both the error and the outcome: a test that came out true is dropped too if a
  // section was lacking.
  if (lack) {
    context->m_strLack = views->GetContents().Lack(*lack);
    return kErrorReportLacksSection;
  }
  if (err != kErrorSuccess) return err;
  // An empty outcome writes nothing, so 0 from this method does not mean that a flag was set.
  if (outcome) WriteOutcome(context, mode, *outcome);
  return kErrorSuccess;
}

void CKeyword_Base::ExpandByRow(const CTroubleContext* context, std::uint8_t positions, WStringArray* strings) {
  // Bit i stands for string i: 5 (binary 101) expands strings 0 and 2. The mask has eight bits, so
  // a ninth string is never expanded.
  for (std::size_t i = 0; i < strings->size() && i < 8; ++i) {
    if (positions & (1u << i)) (*strings)[i] = ExpandParam(context, (*strings)[i]);
  }
}

ErrorCode CKeyword_Base::ReadLine(const CTroubleContext* context, bool live, const WString& params,
                                  WStringArray* strings, bool* fits) const {
  const CParamMgr* parser = context->m_pEnv ? context->m_pEnv->m_pParamMgr : nullptr;
  const ErrorCode err = SplitByRow(m_row, parser, params, strings);
  *fits = err != kErrorBadFormat;
  if (err != kErrorSuccess) return err;
  const CheckForm form = live ? CheckForm::kLive : CheckForm::kReport;
  // A report line skips this count, so a report hook can receive fewer strings than the live one.
  if (!HasStringsFor(m_row, form, *strings)) {
    *fits = false;
    return kErrorBadFormat;
  }
  if (!TestsOperatorFirst(m_row, form)) return kErrorSuccess;
  const WString* op = OperatorOf(m_row, *strings);
  // A shape with no operator position gives null here and passes.
  return op && !AcceptsOperator(m_row, form, *op) ? kErrorBadFormat : kErrorSuccess;
}

void WriteOutcome(CTroubleContext* context, std::int32_t mode, bool outcome) {
  // Plain assignment is enough for an AND: once a check has put 0 here, the gates skip the later
  // ones, so no 1 can overwrite it.
  if (mode == kModeAnd) context->m_nAnd = outcome ? 1 : 0;
  if (mode == kModeOr) context->m_nOr = outcome ? 1 : 0;
}

const CCheckPlatform& Platform(const CTroubleContext* context) { return *context->m_pEnv->m_pPlatform; }

const IReportViews* Report(const CTroubleContext* context) {
  return context->m_pEnv ? context->m_pEnv->m_pReport : nullptr;
}

ErrorCode AskReportAboutString(const CTroubleContext* context, const WStringArray& strings,
                               ReportSystemQuestion question, CheckOutcome* outcome) {
  const IReportSystemView* report = Report(context);
  if (!report) return kErrorNotSupported;
  *outcome = (report->*question)(strings[0]);
  return kErrorSuccess;
}

WString ExpandParam(const CTroubleContext* context, WStringView text) {
  WString result;
  if (context->m_pEnv && context->m_pEnv->m_pVariableMgr) {
    // The product decides which variables apply; without a variable manager the text comes back
    // unchanged, percent signs included.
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
  // A text of backslashes alone becomes empty, and "HKLM\" becomes "HKLM"; neither has a backslash
  // left to cut at, so both give 11. "HKCU\Software\" gives the root HKCU and the subkey
  // "Software".
  const WStringView text = keyText.substr(0, keyText.find_last_not_of(u'\\') + 1);
  const std::size_t cut = text.find(u'\\');
  if (cut == WStringView::npos) return kErrorBadFormat;
  if (!ParseRegistryRoot(text.substr(0, cut), root, RootNames::kShortOnly)) return kErrorBadFormat;
  *subKey = WString(text.substr(cut + 1));
  return kErrorSuccess;
}

bool IsNumericOperator(WStringView op) {
  bool unused = false;
  // Asks the comparison itself with dummy zeros, so the accepted operators are listed in one
  // place.
  return CompareNumbers(op, 0, 0, &unused) == kErrorSuccess;
}

bool IsStringOperator(WStringView op) { return op == u"==" || op == u"!=" || op == u"find"; }

// CompareStrings knows only the lower-case "find", so a "Find" accepted here must be lowered
// before it goes there.
bool IsStringOperatorAnyCaseFind(WStringView op) { return op == u"==" || op == u"!=" || EqualsNoCase(op, u"find"); }

bool IsEqualityOperator(WStringView op) { return op == u"==" || op == u"!="; }

// An empty expected text is found in every actual one. An unknown operator leaves *outcome as it
// was.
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
