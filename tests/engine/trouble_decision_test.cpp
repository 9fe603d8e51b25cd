#include <gtest/gtest.h>

#include "engine/param_mgr.h"
#include "engine/trouble_context.h"
#include "engine/variable_mgr.h"
#include "tests/engine/engine_fakes.h"

namespace solvix {
namespace {

using testing::CScriptedCheck;

TEST(TroubleDecision, FoundOnlyForTheThreeFlagPairs) {
  for (const std::int32_t andFlag : {-1, 0, 1}) {
    for (const std::int32_t orFlag : {-1, 0, 1}) {
      // A 0 in either flag blocks the find, and two undecided flags are not a find either. So (-1,
      // 1), (1, -1) and (1, 1) pass, while (1, 0) fails although the and part holds.
      const bool expected = (andFlag == -1 && orFlag == 1) || (andFlag == 1 && orFlag == -1) ||
                            (andFlag == 1 && orFlag == 1);
      CTroubleContext context;
      context.m_strId = u"Q-1";
      context.m_strProduct = u"Vaultline";
      context.m_nAnd = andFlag;
      context.m_nOr = orFlag;
      EXPECT_EQ(context.IsTroubleFound(), expected) << andFlag << "," << orFlag;
      EXPECT_EQ(context.IsProductFound(), expected) << andFlag << "," << orFlag;
      // A finished context reports no trouble whatever its flags say. The mark is taken off again
      // below so that the next expectations depend on the emptied names instead.
      context.m_bFinished = true;
      EXPECT_FALSE(context.IsTroubleFound());
      context.m_bFinished = false;
      context.m_strId.clear();
      context.m_strProduct.clear();
      EXPECT_FALSE(context.IsTroubleFound());
      EXPECT_FALSE(context.IsProductFound());
    }
  }
}

TEST(TroubleDecision, ResetClearsEveryField) {
  CTroubleContext context;
  context.m_strId = u"a";
  context.m_strProduct = u"b";
  context.m_strLang = u"c";
  context.m_strDetail = u"d";
  context.m_mapDescriptions[u"en_us"] = u"e";
  context.m_bFinished = true;
  // Both values differ from the undecided -1, so a Reset that skipped either flag would show up.
  context.m_nAnd = 0;
  context.m_nOr = 1;
  context.Reset();
  EXPECT_TRUE(context.m_strId.empty() && context.m_strProduct.empty() && context.m_strLang.empty() &&
              context.m_strDetail.empty() && context.m_mapDescriptions.empty());
  EXPECT_FALSE(context.m_bFinished);
  EXPECT_EQ(context.m_nAnd, -1);
  EXPECT_EQ(context.m_nOr, -1);
}

// A check that serves only one entry and takes no parameters.
class CLiveOnlyCheck : public CKeyword_Base {
 public:
  CLiveOnlyCheck() : CKeyword_Base(KeywordDecl{u"check_tdi", true, CheckForms::kLive, false}) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext*, const WStringArray&, CheckOutcome* outcome) override {
    *outcome = true;
    return kErrorSuccess;
  }
};

// One row gives the flags before the call, the parameters and mode, then the expected code and
// flags afterwards. A false "ran" means the entry point must answer without reaching the derived
// check.
struct ProtocolCase {
  const char* what;
  WString params;
  bool finished;
  std::int32_t andFlag, orFlag, mode;
  ErrorCode code;
  bool ran;
  std::int32_t andAfter, orAfter;
};

TEST(KeywordBase, KeepsTheEntryProtocol) {
  // Work is skipped once it cannot matter: a finished block, an and flag of 0, or an or flag of 1
  // when the mode is or. An or flag of 1 does not skip an and check, since a false there still
  // blocks the find: (-1, 1) becomes (0, 1). In and mode a false turns 1 into 0; in or mode a true
  // turns 0 into 1. A check that fails to run passes its error on and leaves both flags as they
  // were.
  const ProtocolCase cases[] = {
      {"empty parameters", u"", false, -1, -1, kModeAnd, kErrorBadFormat, false, -1, -1},
      {"finished block", u"true", true, -1, -1, kModeAnd, 0, false, -1, -1},
      {"and already false", u"true", false, 0, -1, kModeOr, 0, false, 0, -1},
      {"or already true skips or", u"true", false, -1, 1, kModeOr, 0, false, -1, 1},
      {"or already true runs and", u"false", false, -1, 1, kModeAnd, 0, true, 0, 1},
      {"and true", u"true", false, -1, -1, kModeAnd, 0, true, 1, -1},
      {"and false", u"false", false, 1, -1, kModeAnd, 0, true, 0, -1},
      {"or false", u"false", false, -1, -1, kModeOr, 0, true, -1, 0},
      {"or true after false", u"true", false, 1, 0, kModeOr, 0, true, 1, 1},
      {"plain writes nothing", u"true", false, -1, -1, kModePlain, 0, true, -1, -1},
      {"cannot run", u"fail:2", false, 1, 0, kModeAnd, kErrorFileNotFound, true, 1, 0},
  };
  for (const ProtocolCase& c : cases) {
    // Both entry points must behave alike for each row. The check and context are built anew each
    // time, so run counts and flags cannot carry over.
    for (const bool report : {false, true}) {
      CScriptedCheck check;
      CTroubleContext context;
      context.m_bFinished = c.finished;
      context.m_nAnd = c.andFlag;
      context.m_nOr = c.orFlag;
      const ErrorCode code = report ? check.CheckReport(&context, c.params, c.mode)
                                    : check.CheckSystem(&context, c.params, c.mode);
      EXPECT_EQ(code, c.code) << c.what;
      EXPECT_EQ(check.runs.load() == 1, c.ran) << c.what;
      EXPECT_EQ(context.m_nAnd, c.andAfter) << c.what;
      EXPECT_EQ(context.m_nOr, c.orAfter) << c.what;
    }
  }
}

TEST(KeywordBase, UnservedEntryAnswersNotSupportedEvenWhenDecided) {
  CLiveOnlyCheck check;
  CTroubleContext context;
  // A finished block normally answers 0, as in the protocol table, so getting kErrorNotSupported
  // here shows that the served-entry test comes first.
  context.m_bFinished = true;
  EXPECT_EQ(check.CheckReport(&context, u"", kModeAnd), kErrorNotSupported);
  // Without this Reset the finished mark would skip the check and m_nAnd would stay at -1.
  context.Reset();
  // Parameters not required: an empty text runs.
  EXPECT_EQ(check.CheckSystem(&context, u"", kModeAnd), 0u);
  EXPECT_EQ(context.m_nAnd, 1);
}

TEST(KeywordBase, RegistryLocations) {
  // Root names match in any letter case, but only the short forms tried here are accepted; the
  // long HKEY_ name is refused. All trailing backslashes go, so two after Quorin leave
  // "Software\Quorin". A root with nothing behind it is a format error.
  const struct {
    WString text;
    ErrorCode code;
    RegistryRoot root;
    WString subKey;
  } cases[] = {
      {u"hklm\\Software", 0, RegistryRoot::kLocalMachine, u"Software"},
      {u"HKLM\\Software\\", 0, RegistryRoot::kLocalMachine, u"Software"},
      {u"HKCU\\Software\\Quorin\\\\", 0, RegistryRoot::kCurrentUser, u"Software\\Quorin"},
      {u"HkCr\\.txt", 0, RegistryRoot::kClassesRoot, u".txt"},
      {u"HKU\\.DEFAULT", kErrorBadFormat, RegistryRoot::kLocalMachine, u""},
      {u"HKEY_LOCAL_MACHINE\\Software", kErrorBadFormat, RegistryRoot::kLocalMachine, u""},
      {u"HKLM", kErrorBadFormat, RegistryRoot::kLocalMachine, u""},
      {u"HKLM\\", kErrorBadFormat, RegistryRoot::kLocalMachine, u""},
      {u"", kErrorBadFormat, RegistryRoot::kLocalMachine, u""},
  };
  for (const auto& c : cases) {
    RegistryRoot root = RegistryRoot::kLocalMachine;
    WString subKey;
    EXPECT_EQ(ParseRegistryLocation(c.text, &root, &subKey), c.code) << ToUtf8(c.text);
    // Root and subkey are checked only on success; in the failing rows those columns are fillers.
    if (c.code == 0) {
      EXPECT_EQ(root, c.root) << ToUtf8(c.text);
      EXPECT_EQ(subKey, c.subKey) << ToUtf8(c.text);
    }
  }
}

TEST(KeywordBase, ComparisonOperators) {
  // "=>" and "=<" are accepted as other spellings of ">=" and "<=", whereas a single "=" is
  // refused.
  const struct {
    WString op;
    long long actual, expected;
    ErrorCode code;
    bool outcome;
  } numeric[] = {
      {u">=", 5, 5, 0, true},  {u"=>", 4, 5, 0, false}, {u"<=", 5, 5, 0, true},   {u"=<", 6, 5, 0, false},
      {u">", 101, 100, 0, true}, {u">", 100, 100, 0, false}, {u"<", 1, 2, 0, true}, {u"==", 3, 3, 0, true},
      {u"!=", 3, 3, 0, false}, {u"=", 3, 3, kErrorBadFormat, false}, {u"find", 3, 3, kErrorBadFormat, false},
      {u"", 3, 3, kErrorBadFormat, false},
  };
  for (const auto& c : numeric) {
    bool outcome = false;
    EXPECT_EQ(CompareNumbers(c.op, c.actual, c.expected, &outcome), c.code) << ToUtf8(c.op);
    if (c.code == 0) {
      EXPECT_EQ(outcome, c.outcome) << ToUtf8(c.op);
    }
    // The predicate must accept exactly the operators that CompareNumbers accepts, so callers can
    // test an operator before they have values.
    EXPECT_EQ(IsNumericOperator(c.op), c.code == 0) << ToUtf8(c.op);
  }
  // Text compares without regard to case, and "find" looks for the expected text inside the actual
  // one, with an empty text always found. The operator itself is case-sensitive, so "FIND" is a
  // format error.
  const struct {
    WString op, actual, expected;
    ErrorCode code;
    bool outcome;
  } strings[] = {
      {u"==", u"Vaultline", u"VAULTLINE", 0, true},
      {u"!=", u"Vaultline", u"VAULTLINE", 0, false},
      {u"!=", u"a", u"b", 0, true},
      {u"find", u"C:\\Program Files\\Quorin", u"program files", 0, true},
      {u"find", u"abc", u"", 0, true},
      {u"find", u"abc", u"abcd", 0, false},
      {u"FIND", u"abc", u"b", kErrorBadFormat, false},
      {u">=", u"abc", u"b", kErrorBadFormat, false},
  };
  for (const auto& c : strings) {
    bool outcome = false;
    EXPECT_EQ(CompareStrings(c.op, c.actual, c.expected, &outcome), c.code) << ToUtf8(c.op);
    if (c.code == 0) {
      EXPECT_EQ(outcome, c.outcome) << ToUtf8(c.op) << " " << ToUtf8(c.expected);
    }
    EXPECT_EQ(IsStringOperator(c.op), c.code == 0) << ToUtf8(c.op);
  }
}

TEST(KeywordBase, HelpersUseTheRunEnvironment) {
  CParamMgr params;
  CVariableMgr variables;
  variables.SetVariable(u"installpath_Vaultline", u"C:\\Quorin\\Vaultline");
  CCheckEnv env;
  env.m_pParamMgr = &params;
  env.m_pVariableMgr = &variables;
  CTroubleContext context(&env);
  context.m_strProduct = u"Vaultline";

  // A row's shape splits with the run's parser; a shape that names none
  // hands the text over whole, and needs no parser.
  WStringArray out;
  KeywordDecl row{u"exist_regvalue", true, CheckForms::kBoth, true, "SZ_SZ"};
  EXPECT_EQ(SplitByRow(row, env.m_pParamMgr, u"\"a\" \"b\"", &out), 0u);
  EXPECT_EQ(out, (WStringArray{u"a", u"b"}));
  EXPECT_EQ(SplitByRow(row, nullptr, u"\"a\" \"b\"", &out), kErrorInvalidParameter);
  row.m_szShape = "MULTI_SZ+: text, ...";
  EXPECT_EQ(SplitByRow(row, env.m_pParamMgr, u"no quotes", &out), kErrorBadFormat);
  row.m_szShape = "source=LOG,event_id=N";
  EXPECT_EQ(SplitByRow(row, nullptr, u" a, b ", &out), 0u);
  EXPECT_EQ(out, (WStringArray{u" a, b "}));

  EXPECT_EQ(ExpandParam(&context, u"%installpath%\\vlx.exe"), u"C:\\Quorin\\Vaultline\\vlx.exe");
  EXPECT_EQ(ExpandParam(&context, u"%installpath\\vlx.exe"), u"");

  // A verify run only proves lines well formed: repairs must not happen.
  for (const RunKind kind : {RunKind::kLive, RunKind::kReport, RunKind::kVerify}) {
    env.m_nRunKind = kind;
    EXPECT_EQ(MayChangeSystem(&context), kind != RunKind::kVerify);
  }
}

}  // namespace
}  // namespace solvix
