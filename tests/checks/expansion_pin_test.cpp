// How the handlers expand the strings of their lines today, held fast while
// the expansion moves between the handlers and their base. Every keyword's
// forms run lines of every shape with "%any_name%" in one string position
// at a time (and in all of them); the unique-name counter then tells how
// many names each line drew, so an expansion added, lost or moved ahead of
// an early return shows as a changed count. The counts are kept in
// fixtures/expansion_counts.txt (SX_WRITE_EXPANSION_COUNTS=1 rewrites it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "check_test_support.h"
#include "object_fakes.h"
#include "checks/check_families.h"
#include "checks/common/keyword_row.h"
#include "platform/internet.h"
#include "platform/redirector.h"
#include "platform/system_helpers.h"
#include "platform/udp.h"
#include "report/qrn_rpt_info.h"

namespace solvix {
namespace {

// The areas the harness leaves out, each answering that it cannot be
// reached: a line's expansions come before its question.
class CUnreachable final : public IInternet, public IUdpNetwork, public IToolRunner, public ICommandRunner {
 public:
  ErrorCode OpenSession(WStringView, std::uint32_t, WStringView, std::unique_ptr<IInternetSession>*) override {
    return kErrorNotSupported;
  }
  bool UrlmonDownload(WStringView, WStringView) override { return false; }
  ErrorCode OpenUdpSocket(std::unique_ptr<IUdpSocket>*) override { return kErrorNotSupported; }
  ErrorCode RunToFile(const ProgramLaunch&, WStringView) override { return kErrorNotSupported; }
  void Pause(std::uint32_t) override {}
  bool Run(const ProgramLaunch&, bool) override { return false; }
};

// Texts that fit the usual shapes; 'S' marks a string position.
constexpr const char16_t* kTemplates[] = {
    u"\"S\"",          u"\"S\" \"S\"",        u"\"S\" \"S\" \"S\"",      u"\"S\" \"S\" \"S\" \"S\"",
    u"\"S\" == \"S\"", u"\"S\" find \"S\"",   u"\"S\" >= 5",             u"\"S\" & 5",
    u"\"S\" \"S\" == \"S\"", u"\"S\" \"S\" find \"S\"", u"\"S\" \"S\" >= 5", u"\"S\" \"S\" & 5",
    u"\"S\" \"S\" \"S\" == \"S\"", u"S",
};

// The template with the marker in position `marked` (every position where
// it is the count of positions) and a registry-like text elsewhere.
WString Fill(WStringView pattern, std::size_t marked, std::size_t* positions) {
  WString out;
  std::size_t at = 0;
  for (const char16_t c : pattern) {
    if (c != u'S') {
      out.push_back(c);
      continue;
    }
    const bool mark = at == marked || marked == static_cast<std::size_t>(-1);
    out += mark ? u"%any_name%" : u"HKLM\\Software\\x";
    ++at;
  }
  *positions = at;
  return out;
}

std::uint32_t CounterNow(CVariableMgr& variables) {
  return static_cast<std::uint32_t>(std::stoul(ToUtf8(variables.UniqueName().substr(0, 8)), nullptr, 16));
}

std::string CountsNow() {
  testing::CCheckHarness h;
  CQrnRptInfo report{QrnReportSetup{}};
  h.env.m_pReport = &report;
  testing::CFakeModuleExports modules;
  testing::CFakeKernelObjects objects;
  testing::CFakeNameLookup names;
  CUnreachable unreachable;
  h.platform.m_pModules = &modules;
  h.platform.m_pKernelObjects = &objects;
  h.platform.m_pNameLookup = &names;
  h.platform.m_pInternet = &unreachable;
  h.platform.m_pUdp = &unreachable;
  h.platform.m_pTools = &unreachable;
  h.platform.m_pCommandRunner = &unreachable;
  CKeywordHandlerMgr families;
  EXPECT_EQ(RegisterCheckFamilies(families), kErrorSuccess);
  const CKeywordHandlerMgr engineOwn;  // the block keywords, which no family carries
  std::ostringstream out;
  for (const KeywordDecl* row : families.Declarations()) {
    if (engineOwn.IsRegistered(row->m_strName)) continue;
    const WString keyword = WString(row->m_strName) + (row->m_bCondition ? u"_and" : u"");
    for (const CheckForm form : {CheckForm::kLive, CheckForm::kReport}) {
      if (!HasOwnForm(*row, form)) continue;
      // A verify run: a repairing check stops before its change.
      const RunKind kind = form == CheckForm::kLive ? RunKind::kVerify : RunKind::kReport;
      out << ToUtf8(keyword) << (form == CheckForm::kLive ? " live:" : " report:");
      for (const char16_t* pattern : kTemplates) {
        std::size_t positions = 0;
        Fill(pattern, 0, &positions);
        for (std::size_t marked = 0; marked <= positions; ++marked) {
          const WString text = Fill(pattern, marked == positions ? static_cast<std::size_t>(-1) : marked, &positions);
          h.env.m_nRunKind = kind;
          CTroubleContext context(&h.env);
          const std::uint32_t before = CounterNow(h.variables);
          const ErrorCode code = h.keywords.RunKeyword(kind, &context, keyword, text);
          const std::uint32_t drawn = CounterNow(h.variables) - before - 1;
          out << ' ' << drawn << '/' << code;
        }
      }
      out << '\n';
    }
  }
  return out.str();
}

TEST(ExpansionPin, EveryKeywordExpandsTheStringsItExpandedBefore) {
  const std::string path = std::string(SX_SOURCE_DIR) + "/tests/checks/fixtures/expansion_counts.txt";
  const std::string now = CountsNow();
  if (std::getenv("SX_WRITE_EXPANSION_COUNTS")) {
    std::ofstream(path, std::ios::binary) << now;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::ostringstream kept;
  kept << in.rdbuf();
  std::istringstream a(kept.str()), b(now);
  std::string want, got;
  int lines = 0;
  while (std::getline(a, want)) {
    ASSERT_TRUE(std::getline(b, got)) << want;
    EXPECT_EQ(got, want);
    ++lines;
  }
  EXPECT_FALSE(std::getline(b, got)) << got;
  // Every keyword of the rules but the engine's own, with both forms where it has them.
  EXPECT_GT(lines, 68);
}

}  // namespace
}  // namespace solvix
