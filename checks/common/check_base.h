// The one base of every check handler, and the helpers all families share
// (parameters and variables, registry locations, comparison operators).
//
// The entry protocol, in short: an entry the keyword has no form for answers
// 50 before anything else, even in a decided block; an empty parameter text
// is a bad line (11) when the keyword takes parameters; a finished block, or
// one whose "_and" checks already failed, runs nothing more (0); once an "_or"
// check came out true the other "_or" checks are skipped (0); otherwise the
// check runs and, when it could run and decided, writes its outcome into the
// AND flag (mode 1) or the OR flag (mode 2). A check that cannot run returns
// its code and writes nothing.
//
// A keyword declares its forms, whether it takes parameters, its shape and
// its operators in its family's KeywordDecl row; the handler is made from
// that row and the base splits the parameter text by it (keyword_row.h), so
// a hook receives the strings of a line that fits and never parses. A report
// form without a report answers 50 before its text is split.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/check_platform.h"
#include "checks/common/keyword_row.h"
#include "engine/check_env.h"
#include "engine/keyword_registry.h"
#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "report/report_views.h"
#include "text/text.h"

namespace solvix {

// What a test decided: TRUE, FALSE, or nothing (the line ran but leaves the
// block as it was).
using CheckOutcome = std::optional<bool>;

class CKeyword_Base : public IKeywordHandler {
 public:
  explicit CKeyword_Base(const KeywordDecl& decl) : m_row(decl) {}

  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) final;
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) final;

  bool IsParamRequired() const { return m_row.m_bParamsRequired; }
  bool CanCheckSystem() const { return m_row.m_eForms != CheckForms::kReport; }
  bool CanCheckReport() const { return m_row.m_eForms != CheckForms::kLive; }

 protected:
  // The tests; called only for a form the keyword declares, with the
  // strings its row split the parameter text into (the whole text as the
  // one string where the row names no parser), those the row's form names
  // already expanded, and the operator already known where the row tests
  // it first. *outcome starts empty. A keyword
  // whose report form is the live one (CheckForms::kSame) has its live test
  // run for both.
  virtual ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome);
  virtual ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome);

 private:
  ErrorCode Check(bool served, bool report, CTroubleContext* context, const WString& params, std::int32_t mode);
  // The strings of a line as the row splits it, its operator judged where
  // the row tests it first: 11 for a text that does not fit the shape
  // (*fits false) or an operator the form does not know.
  ErrorCode ReadLine(const CTroubleContext* context, bool live, const WString& params, WStringArray* strings,
                     bool* fits) const;

  // The strings whose bits are set, each expanded in place.
  static void ExpandByRow(const CTroubleContext* context, std::uint8_t positions, WStringArray* strings);

  KeywordDecl m_row;
};

// The factory of a declaration row: the handler class, with the values that
// set a shared class to one keyword (the kind of probe, the wanted answer).
template <typename T, auto... kArgs>
std::unique_ptr<IKeywordHandler> Make(const KeywordDecl& decl) {
  return std::make_unique<T>(decl, kArgs...);
}

// The last step of every entry: the outcome into the flag of the mode (the
// plain mode writes nothing).
void WriteOutcome(CTroubleContext* context, std::int32_t mode, bool outcome);

// The computer a run's checks reach, through the context's environment. A
// live form runs only with a platform attached (the composition root and the
// test harnesses attach one).
const CCheckPlatform& Platform(const CTroubleContext* context);
// The run's report; null when it holds none, and a report form then has
// nothing to ask (50).
const IReportViews* Report(const CTroubleContext* context);

// A report form whose line is one string (CParam_SZ, expanded by its row) and whose
// answer is one question of the reported system about it. 50 without a
// report.
using ReportSystemQuestion = bool (IReportSystemView::*)(WStringView) const;
[[nodiscard]] ErrorCode AskReportAboutString(const CTroubleContext* context, const WStringArray& strings,
                                             ReportSystemQuestion question, CheckOutcome* outcome);

// Expands variables for the context's product. A text with an unbalanced
// percent sign becomes empty, and the check goes on with it.
WString ExpandParam(const CTroubleContext* context, WStringView text);

// False in a verify run: a check that repairs something must then stop
// before its change and leave the system as it was.
bool MayChangeSystem(const CTroubleContext* context);

// A registry location of a live check: the expanded key text without its
// trailing backslashes, split at its first backslash into a root ("HKLM",
// "HKCU" or "HKCR", any case; never the long names) and a subkey. 11 for any
// other root or a text without a backslash.
[[nodiscard]] ErrorCode ParseRegistryLocation(WStringView keyText, RegistryRoot* root, WString* subKey);

// Numeric operators: ">=" "=>" "<=" "=<" ">" "<" "==" "!=", case-sensitive,
// the actual value on the left. 11 for any other token.
bool IsNumericOperator(WStringView op);
template <typename T>
ErrorCode CompareNumbers(WStringView op, T actual, T expected, bool* outcome) {
  if (op == u">=" || op == u"=>") {
    *outcome = actual >= expected;
  } else if (op == u"<=" || op == u"=<") {
    *outcome = actual <= expected;
  } else if (op == u">") {
    *outcome = actual > expected;
  } else if (op == u"<") {
    *outcome = actual < expected;
  } else if (op == u"==") {
    *outcome = actual == expected;
  } else if (op == u"!=") {
    *outcome = actual != expected;
  } else {
    return kErrorBadFormat;
  }
  return kErrorSuccess;
}

// String operators: "==" equal ignoring case, "!=" not equal, "find" the
// expected text occurs in the actual one (both lower-cased). The operator is
// compared with case. 11 for any other token.
bool IsStringOperator(WStringView op);
// The same, with "find" in any letter case.
bool IsStringOperatorAnyCaseFind(WStringView op);
// "==" and "!=" alone.
bool IsEqualityOperator(WStringView op);
ErrorCode CompareStrings(WStringView op, WStringView actual, WStringView expected, bool* outcome);

}  // namespace solvix
