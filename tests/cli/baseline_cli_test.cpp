// solvix-cli scan --baseline as a support engineer runs it: the sample
// report and a copy with one trouble fixed, over the bundled rules
// (bin/Data); the exit codes with and without --fail-on-new, the text and
// JSON output, and a triage against a folder of earlier results.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sample_copies.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Keeps the list's order, so the comparisons made with it check order as well as content. A null
// list iterates as an empty one and gives no ids, and an "id" that is not a string throws in the
// conversion.
std::vector<std::string> IdsOf(const nlohmann::json& list) {
  std::vector<std::string> ids;
  for (const nlohmann::json& entry : list) ids.push_back(entry["id"]);
  return ids;
}

// Gives each test its own pair of sample reports and its own temp folder. The reports lie outside
// that temp folder, so whatever is found in it at the end was left by a program run and not by the
// fixture.
class BaselineCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both copies hold a report of the same name, sample.qrp, so they need a folder each.
    testing::CopySample(SX_SOURCE_DIR, m_files.path() / "before");
    testing::CopySampleWithHostsFixed(SX_SOURCE_DIR, m_files.path() / "after");
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
  }

  void TearDown() override {
    // The override ends before the folder is looked at and, as TearDown runs before the members
    // are destroyed, before m_temp goes away.
    m_tempOverride.reset();
    // A run that leaves a work file behind fails here even when its output and exit code were
    // right.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
  }

  // Tests write names with "/". make_preferred turns them into the platform's own separators, so
  // the result also equals the path as the program prints it back in messages and JSON.
  std::string File(const std::string& name) const {
    return (m_files.path() / std::filesystem::path(name).make_preferred()).string();
  }

  // The caller's arguments come after the fixed ones, so a trailing --report list stays last. The
  // language is pinned because the tests compare English messages word for word.
  ProgramResult Scan(std::vector<std::string> args) const {
    std::vector<std::string> all{"scan", "--data", testing::BinFolder() + "/Data", "--lang", "en_us", "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("solvix-cli", all);
  }

  TempDir m_files;
  TempDir m_temp;
  // Declared after m_temp and so destroyed before it: the override cannot outlive the folder it
  // points to, even if TearDown did not reset it.
  std::optional<testing::CTempFolderOverride> m_tempOverride;
};

// "after" is "before" less one trouble, so the pair gives both directions: before as the baseline
// has nothing new and one fixed, after as the baseline has one new. Both reports still list
// troubles, which is why a 0 in the table can come only from --fail-on-new.
TEST_F(BaselineCli, FailOnNewMakesOnlyANewTroubleFailAndTodaysCodesStayWithoutIt) {
  const std::string before = File("before/sample.qrp");
  const std::string after = File("after/sample.qrp");
  const struct {
    std::vector<std::string> args;
    // 0 is nothing that counts, 1 a trouble that counts, 2 a usage error and 3 a baseline that
    // cannot be used.
    int exitCode;
  } cases[] = {
      // Troubles listed: 1, as without a baseline.
      {{"--report", after}, 1},
      {{"--report", after, "--baseline", before}, 1},
      {{"--report", before, "--baseline", before}, 1},
      // Only what is new counts.
      {{"--report", after, "--baseline", before, "--fail-on-new"}, 0},
      {{"--report", before, "--baseline", before, "--fail-on-new"}, 0},
      {{"--report", before, "--baseline", after, "--fail-on-new"}, 1},
      // A flag without its baseline is a usage error; a baseline that
      // cannot be used fails the call before the scan.
      {{"--report", after, "--fail-on-new"}, 2},
      {{"--report", after, "--baseline", File("before"), "--fail-on-new"}, 3},
      {{"--report", after, "--baseline", File("missing.json")}, 3},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Scan(c.args);
    std::string shown;
    // The rows have no names, so the joined arguments tell which one failed.
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
  }
  // Run without --fail-on-new, unlike the row in the table: a folder is refused for a single
  // report whether or not the flag is given.
  const ProgramResult folder = Scan({"--report", after, "--baseline", File("before")});
  EXPECT_EQ(folder.err, "solvix-cli: --baseline " + File("before") +
                            ": a folder, not an earlier report or saved scan result\n");
  // Nothing on standard output shows that the refusal came before any scan result was printed.
  EXPECT_EQ(folder.out, "");
  const ProgramResult alone = Scan({"--report", after, "--fail-on-new"});
  EXPECT_EQ(alone.err, "solvix-cli: --fail-on-new goes with --baseline\n");
}

TEST_F(BaselineCli, TextAndJsonShowTheFixedTroubleAgainstAReportAndASavedResult) {
  const ProgramResult text = Scan({"--report", File("after/sample.qrp"), "--baseline", File("before/sample.qrp")});
  ASSERT_EQ(text.exitCode, 1) << text.err;
  // The newline in front makes the heading begin a line. Cutting the text there keeps the ordinary
  // list of troubles above it from satisfying the checks below.
  const std::size_t at = text.out.find("\nCompared with the earlier report ");
  ASSERT_NE(at, std::string::npos) << text.out;
  const std::string compare = text.out.substr(at);
  // The part up to "Unchanged: " is compared exactly, so a second fixed trouble or an extra line
  // fails. If "Unchanged: " is missing, find gives npos, substr takes the whole rest and the
  // comparison fails too.
  EXPECT_EQ(compare.substr(0, compare.find("Unchanged: ")),
            "\nCompared with the earlier report " + File("before/sample.qrp") +
                "\nNew: 0\nFixed: 1\n  " + testing::kFixedSampleTrouble + "  " + testing::kFixedSampleDescription +
                "\n");
  // 15 unchanged and 1 fixed: the earlier report lists 16 different troubles.
  EXPECT_NE(compare.find("Unchanged: 15\n"), std::string::npos) << compare;

  // The earlier scan saved with --json, under a name that says nothing.
  const ProgramResult saved = Scan({"--report", File("before/sample.qrp"), "--json"});
  ASSERT_EQ(saved.exitCode, 1) << saved.err;
  const std::string savedPath = ToUtf8(m_files.Write("ticket-4711.txt", saved.out));
  const ProgramResult json = Scan({"--report", File("after/sample.qrp"), "--baseline", savedPath, "--json"});
  ASSERT_EQ(json.exitCode, 1) << json.err;
  // With exceptions off, bad output parses to a discarded value, which is no object, so the next
  // assertion can show the output instead of the test dying in a throw.
  const nlohmann::json result = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << json.out;
  const nlohmann::json& baseline = result["baseline"];
  // The whole object is compared, so an added field fails as well. The kind is "json" although the
  // file is named .txt: the content decides it.
  EXPECT_EQ(baseline["source"], (nlohmann::json{{"path", savedPath}, {"kind", "json"}, {"truncated", nullptr}}));
  EXPECT_EQ(IdsOf(baseline["new"]), std::vector<std::string>{});
  EXPECT_EQ(baseline["fixed"], nlohmann::json::array({{{"id", testing::kFixedSampleTrouble},
                                                      {"description", testing::kFixedSampleDescription}}}));
  EXPECT_EQ(baseline["unchanged"].size(), 15u);
  // Every trouble the report cannot judge, in both scans: never fixed, never new.
  ASSERT_EQ(baseline["notJudged"].size(), result["notJudged"].size());
  // The equal sizes checked above and "not judged" on both sides here together show that no
  // trouble moved into this group from another.
  for (const nlohmann::json& entry : baseline["notJudged"]) {
    EXPECT_EQ(entry["before"], "not judged") << entry.dump();
    EXPECT_EQ(entry["now"], "not judged") << entry.dump();
  }
}

// A report's counterpart is found by its file name: pc1.qrp meets pc1.qrp and pc2.qrp meets
// pc2.json in the earlier folder.
TEST_F(BaselineCli, TriageComparesEachReportWithItsNamesakeAndGoesOnWithoutOne) {
  // pc1: fixed since its earlier report; pc2: a trouble new since its saved
  // result; pc3: no earlier result; pc4: an earlier result cut short.
  TempDir reports;
  // A folder apart from the reports, because a counterpart may have the very name of its report.
  TempDir earlier;
  const auto copy = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  };
  const std::filesystem::path before = m_files.path() / "before" / "sample.qrp";
  const std::filesystem::path after = m_files.path() / "after" / "sample.qrp";
  // The event files and logs the collector put beside each report.
  testing::CopySample(SX_SOURCE_DIR, reports.path());
  testing::CopySample(SX_SOURCE_DIR, earlier.path());
  copy(after, reports.path() / "pc1.qrp");
  copy(before, earlier.path() / "pc1.qrp");
  copy(before, reports.path() / "pc2.qrp");
  // Saved from the report with the trouble fixed. pc2.qrp is the unfixed one, so against this
  // result it has exactly that trouble as new.
  const ProgramResult saved = Scan({"--report", after.string(), "--json"});
  earlier.Write("pc2.json", saved.out);
  copy(before, reports.path() / "pc3.qrp");
  copy(before, reports.path() / "pc4.qrp");
  // Half of the text cannot close its outermost brace, so it is broken wherever the cut falls.
  earlier.Write("pc4.json", saved.out.substr(0, saved.out.size() / 2));

  // --report comes last because the report paths are appended after it.
  std::vector<std::string> args{"--jobs", "2", "--baseline", earlier.path().string(), "--report"};
  for (const char* name : {"pc1.qrp", "pc2.qrp", "pc3.qrp"}) args.push_back((reports.path() / name).string());
  ProgramResult r = Scan(args);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Put in front, so that the paths still follow --report directly.
  args.insert(args.begin(), "--fail-on-new");
  r = Scan(args);
  // Still 1, and pc2 alone is the cause: pc1 has nothing new and pc3 has nothing to be compared
  // with.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::vector<nlohmann::json> records;
  std::istringstream lines(r.out);
  // One JSON record per line. The checks below go by index, so with two jobs the records must
  // still come in the order of the arguments.
  for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line, nullptr, false));
  ASSERT_EQ(records.size(), 3u) << r.out;
  EXPECT_EQ(records[0]["baseline"]["source"]["path"], (earlier.path() / "pc1.qrp").string());
  EXPECT_EQ(records[0]["baseline"]["source"]["kind"], "report");
  EXPECT_EQ(IdsOf(records[0]["baseline"]["fixed"]), std::vector<std::string>{testing::kFixedSampleTrouble});
  EXPECT_EQ(IdsOf(records[0]["baseline"]["new"]), std::vector<std::string>{});
  EXPECT_EQ(records[1]["baseline"]["source"]["kind"], "json");
  EXPECT_EQ(IdsOf(records[1]["baseline"]["new"]), std::vector<std::string>{testing::kFixedSampleTrouble});
  // Exact equality: a report without a counterpart has no "new" or "fixed" lists at all, not empty
  // ones.
  EXPECT_EQ(records[2]["baseline"],
            (nlohmann::json{{"source", nullptr},
                            {"missing", "no earlier result pc3.qrp or pc3.json in " + earlier.path().string() +
                                            ": compared with nothing"}}));
  EXPECT_TRUE(records[2]["error"].is_null());
  EXPECT_FALSE(records[2]["rows"].empty());

  // Without a new trouble anywhere, --fail-on-new passes; a counterpart
  // that cannot be used fails its report, and the batch goes on.
  r = Scan({"--fail-on-new", "--baseline", earlier.path().string(), "--report", (reports.path() / "pc1.qrp").string(),
            (reports.path() / "pc3.qrp").string()});
  // The troubles of pc3 do not count as new, since it has no earlier result, so the status is 0
  // though the report lists them.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = Scan({"--fail-on-new", "--baseline", earlier.path().string(), "--report", (reports.path() / "pc4.qrp").string(),
            (reports.path() / "pc1.qrp").string()});
  // The failing report goes first, so the record of pc1 after it proves that the batch went on.
  // The failure decides the status, as pc1 by itself passed with 0 above.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // The old records must go first, or the indexes below would still read the previous run.
  records.clear();
  std::istringstream more(r.out);
  for (std::string line; std::getline(more, line);) records.push_back(nlohmann::json::parse(line, nullptr, false));
  ASSERT_EQ(records.size(), 2u) << r.out;
  EXPECT_EQ(records[0]["baseline"]["error"], (earlier.path() / "pc4.json").string() +
                                                 ": the JSON ends before its document does (cut short?)");
  EXPECT_EQ(IdsOf(records[1]["baseline"]["fixed"]), std::vector<std::string>{testing::kFixedSampleTrouble});

  // A baseline of several reports is a folder; a summary has no records to compare in.
  r = Scan({"--baseline", File("before/sample.qrp"), "--report", File("before/sample.qrp"), File("after/sample.qrp")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no folder"), std::string::npos) << r.err;
  // The folder is a valid baseline here, which leaves --summary as the one thing to refuse.
  r = Scan({"--summary", "--baseline", earlier.path().string(), "--report", File("before/sample.qrp")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "solvix-cli: --baseline DIR compares each report in its record: without --summary\n");
}

TEST_F(BaselineCli, TheHelpOfScanTellsTheExitCodesOfFailOnNew) {
  const ProgramResult r = RunProgram("solvix-cli", {"scan", "--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--fail-on-new"), std::string::npos);
  // Searched as one string, so the help must keep this sentence on a single line.
  EXPECT_NE(r.out.find("With --fail-on-new the status is 1 only for a trouble new since --baseline, else 0"),
            std::string::npos)
      << r.out;
  // Other commands keep the common footer alone.
  const ProgramResult find = RunProgram("solvix-cli", {"find", "--help"});
  EXPECT_NE(find.out.find("Exit codes:"), std::string::npos);
  EXPECT_EQ(find.out.find("--fail-on-new"), std::string::npos);
}

}  // namespace
}  // namespace solvix
