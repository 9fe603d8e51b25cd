/*
 * Decides whether a check runs at all and carries its answer into the block's flags. CKeyword_Base
 * sends both entries through Check, while a direct handler puts SkipDirectCheck and WriteOutcome
 * around its own test. The flags live in the trouble context, so the gates see what earlier checks
 * wrote there. The other helpers split and expand parameters through the managers of the context's
 * environment, and compare the results.
 */
#include "checks/system/keyword_base.h"

#include "engine/param_mgr.h"
#include "engine/variable_mgr.h"

namespace solvix {

bool SkipDirectCheck(const CTroubleContext* context, const WString& params, std::int32_t mode, ErrorCode* result) {
  // Comes before the flags are read, so an empty line is reported as bad even in a decided block.
  if (params.empty()) {
    *result = kErrorBadFormat;
    return true;
  }
  *result = kErrorSuccess;
  if (context->m_bFinished || context->m_nAnd == 0) return true;
  return context->m_nOr == 1 && mode == kModeOr;
}

void WriteOutcome(CTroubleContext* context, std::int32_t mode, bool outcome) {
  // Overwriting loses nothing while the gates run first: a 0 here stops later checks before they
  // could write 1, and a 1 in the OR flag stops later "_or" checks.
  if (mode == kModeAnd) context->m_nAnd = outcome ? 1 : 0;
  if (mode == kModeOr) context->m_nOr = outcome ? 1 : 0;
}

ErrorCode CKeyword_Base::CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckSystem(), false, context, params, mode);
}

ErrorCode CKeyword_Base::CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) {
  return Check(CanCheckReport(), true, context, params, mode);
}

ErrorCode CKeyword_Base::DoCheckSystem(bool*, CTroubleContext*, const WString&) { return kErrorNotSupported; }

ErrorCode CKeyword_Base::DoCheckReport(bool*, CTroubleContext*, const WString&) { return kErrorNotSupported; }

ErrorCode CKeyword_Base::Check(bool served, bool report, CTroubleContext* context, const WString& params,
                               std::int32_t mode) {
  // An entry the class does not serve answers 50 even in a decided block.
  if (!served) return kErrorNotSupported;
  if (IsParamRequired() && params.empty()) return kErrorBadFormat;
  if (context->m_bFinished || context->m_nAnd == 0) return kErrorSuccess;
  if (context->m_nOr == 1 && mode == kModeOr) return kErrorSuccess;
  // A hook that returns 0 without setting this writes false, unlike a CDirectCheck test, whose
  // empty outcome writes nothing.
  bool outcome = false;
  const ErrorCode err = report ? DoCheckReport(&outcome, context, params) : DoCheckSystem(&outcome, context, params);
  if (err != kErrorSuccess) return err;
  WriteOutcome(context, mode, outcome);
  return kErrorSuccess;
}

ErrorCode ParseParams(const CTroubleContext* context, std::int32_t shape, const WString& params, WStringArray* out) {
  if (!context->m_pEnv || !context->m_pEnv->m_pParamMgr) return kErrorInvalidParameter;
  return context->m_pEnv->m_pParamMgr->Parse(shape, params, out);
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
  // Without an environment the answer is true; only an environment can hold a change back.
  return !context->m_pEnv || context->m_pEnv->MayChangeSystem();
}

ErrorCode ParseRegistryLocation(WStringView keyText, RegistryRoot* root, WString* subKey) {
  std::size_t end = keyText.size();
  while (end > 0 && keyText[end - 1] == u'\\') --end;
  const WStringView text = keyText.substr(0, end);
  const std::size_t cut = text.find(u'\\');
  // Trailing backslashes are already gone, so "HKLM\" ends here with 11 and a subkey is never
  // empty. "hklm\Software\App\" gives kLocalMachine and "Software\App".
  if (cut == WStringView::npos) return kErrorBadFormat;
  const WStringView rootText = text.substr(0, cut);
  if (EqualsNoCase(rootText, u"HKLM")) {
    *root = RegistryRoot::kLocalMachine;
  } else if (EqualsNoCase(rootText, u"HKCU")) {
    *root = RegistryRoot::kCurrentUser;
  } else if (EqualsNoCase(rootText, u"HKCR")) {
    *root = RegistryRoot::kClassesRoot;
  } else {
    return kErrorBadFormat;
  }
  *subKey = WString(text.substr(cut + 1));
  return kErrorSuccess;
}

ErrorCode ReadRegistryString(const CRegKey& key, WStringView name, WString* value) {
  return key.QueryString(name, value, 4095);
}

bool IsNumericOperator(WStringView op) {
  bool unused = false;
  // A trial comparison of zeros, so the accepted operators are listed only in CompareNumbers.
  return CompareNumbers(op, 0, 0, &unused) == kErrorSuccess;
}

// Repeats the operators of CompareStrings, so a change to one list must be made in both.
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
