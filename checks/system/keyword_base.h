// What every check handler shares: the entry protocol of direct handlers, the
// template base CKeyword_Base, and the helpers several check families use
// (parameters and variables, registry locations, comparison operators).
//
// The protocol, in short: an empty parameter text is a bad line (11); a
// finished block, or one whose "_and" checks already failed, runs nothing
// more (0); once an "_or" check came out true the other "_or" checks are
// skipped (0); otherwise the check runs and, when it could run, writes its
// outcome into the AND flag (mode 1) or the OR flag (mode 2). A check that
// cannot run returns its code and writes nothing.
#pragma once

#include <cstdint>

#include "engine/check_env.h"
#include "engine/keyword_registry.h"
#include "engine/trouble_context.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "text/text.h"

namespace solvix {

// Steps 1 to 3 of a direct handler's entry. True when the entry must return
// *result at once (11 for an empty text, 0 for a check that need not run).
bool SkipDirectCheck(const CTroubleContext* context, const WString& params, std::int32_t mode, ErrorCode* result);

// The last step of every entry: the outcome into the flag of the mode (the
// plain mode writes nothing).
void WriteOutcome(CTroubleContext* context, std::int32_t mode, bool outcome);

// A template handler: the base keeps the protocol, the derived class says
// which entries it serves and carries out the test itself. The registry only
// passes a mode that fits the keyword's condition flag, so the outcome is
// written for every "_and" and "_or" line.
class CKeyword_Base : public IKeywordHandler {
 public:
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t mode) final;
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) final;

 protected:
  virtual bool IsParamRequired() const = 0;
  virtual bool CanCheckSystem() const = 0;
  virtual bool CanCheckReport() const = 0;
  // The tests. *outcome starts FALSE; a hook sets it when it decides. The
  // hook of an entry the class does not serve is never called; by default it
  // answers 50.
  virtual ErrorCode DoCheckSystem(bool* outcome, CTroubleContext* context, const WString& params);
  virtual ErrorCode DoCheckReport(bool* outcome, CTroubleContext* context, const WString& params);

 private:
  ErrorCode Check(bool served, bool report, CTroubleContext* context, const WString& params, std::int32_t mode);
};

// Splits the parameter text by a shape with the run's parameter manager.
ErrorCode ParseParams(const CTroubleContext* context, std::int32_t shape, const WString& params, WStringArray* out);

// Expands variables for the context's product. A text with an unbalanced
// percent sign becomes empty, and the check goes on with it.
WString ExpandParam(const CTroubleContext* context, WStringView text);

// False in a verify run: a check that repairs something must then stop
// before its change and leave the system as it was.
bool MayChangeSystem(const CTroubleContext* context);

// A registry location of a live check: the expanded key text without its
// trailing backslashes, split at its first backslash into a root ("HKLM",
// "HKCU" or "HKCR", any case) and a subkey. 11 for any other root or a text
// without a backslash.
ErrorCode ParseRegistryLocation(WStringView keyText, RegistryRoot* root, WString* subKey);

// A string value as the checks read it: REG_SZ or REG_EXPAND_SZ (taken as
// stored), at most 4095 characters (234 for a longer one), 13 for another type.
ErrorCode ReadRegistryString(const CRegKey& key, WStringView name, WString* value);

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
ErrorCode CompareStrings(WStringView op, WStringView actual, WStringView expected, bool* outcome);

}  // namespace solvix
