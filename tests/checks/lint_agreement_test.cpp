// rules lint and the scans judge a line by the same row. For every keyword
// of the families, texts of every shape and every operator a rule might
// write go through lint's judgement and through the handler base as a live
// and a report scan run it: lint calls a line bad exactly when some form of
// the keyword refuses it (11). The real handlers then refuse every line lint
// calls bad, in both kinds of scan, before they reach the computer or the
// report.
#include <gtest/gtest.h>

#include "check_test_support.h"
#include "checks/check_families.h"
#include "checks/common/check_base.h"
#include "checks/common/line_judge.h"
#include "report/qrn_rpt_info.h"

namespace solvix {
namespace {

// A handler that is only the base and its row: its tests accept whatever
// reaches them, and test the operator where the row says the check's own
// test reaches it.
class CRowProbe final : public CKeyword_Base {
 public:
  explicit CRowProbe(const KeywordDecl& row) : CKeyword_Base(row), m_row(row) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext*, const WStringArray& strings, CheckOutcome* outcome) override {
    return Test(CheckForm::kLive, strings, outcome);
  }
  ErrorCode DoCheckReport(CTroubleContext*, const WStringArray& strings, CheckOutcome* outcome) override {
    return Test(CheckForm::kReport, strings, outcome);
  }

 private:
  ErrorCode Test(CheckForm form, const WStringArray& strings, CheckOutcome* outcome) const {
    const WString* op = OperatorOf(m_row, strings);
    if (!TestsOperatorFirst(m_row, form) && op && !AcceptsOperator(m_row, form, *op)) return kErrorBadFormat;
    *outcome = true;
    return kErrorSuccess;
  }

  KeywordDecl m_row;
};

// Parameter texts of every shape, fitting and not, and each shape that has
// an operator with every operator rules are written with (and some they
// must not be).
std::vector<WString> ProbeTexts() {
  std::vector<WString> texts = {
      u"\"a\"",          u"\"a\" \"b\"", u"\"a\" \"b\" \"c\"", u"\"\"",   u"a",        u"\"a",
      u"nothing quoted", u"\"a\" junk",  u"\"a\" \"b\" junk",  u"\"a\" ", u"  \"a\"  ", u"\"a\" \"b\" 3",
  };
  for (const WStringView op : {u">=", u"=>", u"<=", u"=<", u">", u"<", u"==", u"!=", u"&", u"!&", u"find", u"FIND",
                               u"Find", u"<>", u"=!", u"===", u"finds", u"~"}) {
    const WString o(op);
    for (const WString& text : {u"\"a\" " + o + u" 5", u"\"a\" " + o + u" \"b\"", u"\"a\" " + o + u"5",
                                u"\"a\" \"b\" " + o + u" 5", u"\"a\" \"b\" " + o + u" \"c\"", u"\"a\" " + o + u" "}) {
      texts.push_back(text);
    }
  }
  return texts;
}

WString KeywordText(const KeywordDecl& row) {
  return WString(row.m_strName) + (row.m_bCondition ? u"_and" : u"");
}

bool LintCallsBad(const LineJudgement& j) {
  return j.m_eFault == LineFault::kShape || j.m_eFault == LineFault::kOperator ||
         j.m_eFault == LineFault::kMissingParams;
}

class LintAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    h.env.m_pReport = &m_report;
    ASSERT_EQ(RegisterCheckFamilies(m_families), kErrorSuccess);
    for (const KeywordDecl* row : m_families.Declarations()) {
      if (m_probes.IsRegistered(row->m_strName)) continue;  // the engine's own block keywords
      ASSERT_EQ(m_probes.Register(*row, std::make_unique<CRowProbe>(*row)), kErrorSuccess);
      m_rows.push_back(row);
    }
  }

  // Whether a form of the keyword, as `keywords` carry it out, refuses the
  // line with 11; every other answer of a probe is 0.
  bool SomeFormRefuses(const CKeywordHandlerMgr& keywords, const KeywordDecl& row, const WString& text,
                       bool probe) {
    bool refused = false;
    for (const RunKind kind : {RunKind::kLive, RunKind::kReport}) {
      if (!HasOwnForm(row, kind == RunKind::kLive ? CheckForm::kLive : CheckForm::kReport)) continue;
      h.env.m_nRunKind = kind;
      CTroubleContext context(&h.env);
      const ErrorCode code = keywords.RunKeyword(kind, &context, KeywordText(row), text);
      if (probe) EXPECT_TRUE(code == kErrorSuccess || code == kErrorBadFormat) << code;
      refused = refused || code == kErrorBadFormat;
    }
    return refused;
  }

  testing::CCheckHarness h;
  CQrnRptInfo m_report{QrnReportSetup{}};
  CKeywordHandlerMgr m_families;
  CKeywordHandlerMgr m_probes;
  std::vector<const KeywordDecl*> m_rows;
};

TEST_F(LintAgreement, LintCallsALineBadExactlyWhenSomeFormOfItsKeywordRefusesIt) {
  ASSERT_EQ(m_rows.size(), 68u);  // the 71 keywords but id, product and description
  int bad = 0;
  int good = 0;
  for (const KeywordDecl* row : m_rows) {
    for (const WString& text : ProbeTexts()) {
      const LineJudgement j = JudgeRuleLine(m_families, h.params, KeywordText(*row) + u"=" + text);
      ASSERT_EQ(j.m_pDecl, m_families.Declaration(row->m_strName));
      const bool lintBad = LintCallsBad(j);
      EXPECT_EQ(SomeFormRefuses(m_probes, *row, text, true), lintBad)
          << ToUtf8(KeywordText(*row)) << "=" << ToUtf8(text) << " lint fault " << int(j.m_eFault);
      ++(lintBad ? bad : good);
    }
  }
  // Every kind of verdict is met, over many lines.
  EXPECT_GT(bad, 1000);
  EXPECT_GT(good, 1000);
}

// The handlers themselves: a line lint calls bad is refused by some form,
// and a form that tests its operator first, or meets a text that does not
// fit, refuses it before its test, so nothing here reaches the stand-ins.
TEST_F(LintAgreement, TheHandlersRefuseEveryLineLintCallsBad) {
  int run = 0;
  for (const KeywordDecl* row : m_rows) {
    for (const WString& text : ProbeTexts()) {
      const LineJudgement j = JudgeRuleLine(m_families, h.params, KeywordText(*row) + u"=" + text);
      if (!LintCallsBad(j)) continue;
      const bool early = j.m_eFault != LineFault::kOperator ||
                         (TestsOperatorFirst(*row, CheckForm::kLive) && TestsOperatorFirst(*row, CheckForm::kReport));
      if (!early) continue;
      EXPECT_TRUE(SomeFormRefuses(h.keywords, *row, text, false)) << ToUtf8(KeywordText(*row)) << "=" << ToUtf8(text);
      ++run;
    }
  }
  EXPECT_GT(run, 1000);
}

// Lines lint once judged otherwise than the scans: "find" in any case is
// compare_string's (a scan runs it), compare_file_attribute takes "==" and
// "!=" alone (a scan answers 11 to any other), and the live form of a trace
// log search wants a text beside the path.
TEST_F(LintAgreement, LinesLintOnceJudgedOtherwise) {
  const struct {
    const char16_t* line;
    LineFault fault;
  } cases[] = {
      {u"compare_string_and=\"abc\" FIND \"B\"", LineFault::kNone},
      {u"compare_string_and=\"abc\" Find \"B\"", LineFault::kNone},
      {u"compare_string_and=\"abc\" finds \"B\"", LineFault::kShape},  // five characters
      {u"compare_string_and=\"abc\" <> \"B\"", LineFault::kOperator},
      {u"compare_file_attribute_and=\"C:\\x\" >= \"rh\"", LineFault::kOperator},
      {u"compare_file_attribute_and=\"C:\\x\" != rh", LineFault::kNone},
      // A trace log line without a text: the live form refuses it, the
      // report form finds nothing.
      {u"exist_freshlane_log_and=\"C:\\x.log\"", LineFault::kShape},
      {u"exist_freshlane_log_and=\"C:\\x.log\" \"a\"", LineFault::kNone},
      // The live form of compare_regvalue_sz takes "find" as written only.
      {u"compare_regvalue_sz_and=\"HKLM\\SOFTWARE\" \"v\" FIND \"y\"", LineFault::kOperator},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeRuleLine(m_families, h.params, c.line).m_eFault, c.fault) << ToUtf8(c.line);
  }
  for (const RunKind kind : {RunKind::kLive, RunKind::kReport}) {
    const testing::LineResult found = h.Run(u"compare_string_and", u"\"abc\" FIND \"B\"", kind);
    EXPECT_EQ(found.code, kErrorSuccess);
    EXPECT_EQ(found.andFlag, 1);
    EXPECT_EQ(h.Run(u"compare_file_attribute_and", u"\"C:\\x\" >= \"rh\"", kind).code, kErrorBadFormat);
  }
}

}  // namespace
}  // namespace solvix
