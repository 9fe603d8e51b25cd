// solvix-cli rules test: the case format, the runner over a small folder of
// plain rules and the sample report (passes, failures with their
// explanation, not judged, hostile case files, coverage), the JUnit writer,
// and the program as a rule author runs it (exit codes, the JUnit file read
// back by Python's XML parser).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/rules_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

namespace fs = std::filesystem;
using cli::CaseFileResult;
using cli::ExpectationResult;
using testing::TempDir;

// Binary mode keeps the CRLFs and the report's bytes as they are on disk. A path that cannot be
// opened gives an empty string and no error, so a wrong SX_SOURCE_DIR shows up later, as rules or
// reports that are refused.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(fs::path(SX_SOURCE_DIR) / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The name may hold folders of its own. They are made first, so "data/tests/x.json" can go
// straight into an empty temp folder; folders that exist already are no error.
void Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories((dir.path() / name).parent_path());
  dir.Write(name, bytes);
}

// Troubles of "common" over the sample report, where the firewall driver
// vlnet is stopped and a report holds no start types.
constexpr const char* kTroubles =
    "; troubles of the test\r\n"
    "id=T-STOPPED\r\n"                                            // 2
    "product=common\r\n"
    "description_en_us=vlnet is stopped\r\n"
    "is_not_service_running_and=\"vlnet\"\r\n"                    // 5
    "\r\n"
    "id=T-RUNNING\r\n"                                            // 7
    "product=common\r\n"
    "description_en_us=vlnet runs\r\n"
    "is_service_running_and=\"vlnet\"\r\n"                        // 10
    "is_not_service_running_and=\"vlnet\"\r\n"                    // 11: after a false _and, never reached
    "\r\n"
    "id=T-STARTTYPE\r\n"                                          // 13
    "product=common\r\n"
    "description_en_us=a start type\r\n"
    "is_service_starttype_and=\"VlxSvc\" \"DEMAND_START\"\r\n"    // 16: no report form
    "\r\n"
    "id=T-VARIABLE\r\n"                                           // 18
    "product=common\r\n"
    "description_en_us=a registry key the case names\r\n"
    "exist_regvalue_and=\"HKLM\\%casekey%\" \"InstallPath\"\r\n";  // 21

// A data folder of plain rules with its test cases, the sample report beside it.
struct RulesFolder {
  // Case files go to data/tests and the report lies one level up, which is why the cases below
  // name it "../sample.qrp": a report path counts from the folder of its case file.
  TempDir dir;
  // LoadPlainRules needs both the settings file and a *.txt in Troubles, as the refusal test below
  // shows, so a folder without one of them could run no case. data/tests is not made here; it
  // appears with the first Case().
  RulesFolder() {
    Put(dir, "data/Solvara.ini", ReadSource("data/Solvara.ini"));
    Put(dir, "data/Troubles/t.txt", kTroubles);
    Put(dir, "data/sample.qrp", ReadSource("data/sample/sample.qrp"));
  }
  std::string Data() const { return (dir.path() / "data").string(); }
  // Writes over a case file of the same name, which lets one folder serve a whole table of cases.
  // It is const because what changes is on disk, not in the members.
  void Case(const std::string& name, const std::string& json) const { Put(dir, "data/tests/" + name, json); }
};

// Runs a single case through load, tester and runner. Rules and tester are new at each call, so no
// result or coverage carries over from an earlier case in the same folder.
CaseFileResult RunOne(const RulesFolder& folder, const std::string& json) {
  folder.Case("one.json", json);
  std::string message;
  const std::optional<cli::PlainRules> rules = cli::LoadPlainRules(folder.Data(), &message);
  // The ASSERT macros return without a value and cannot stand in a function that returns one. So
  // the failure is recorded here and an empty result returned, which then fails the caller's check
  // of how many expectations there are.
  EXPECT_TRUE(rules) << message;
  if (!rules) return {};
  cli::CRulesTester tester(*rules);
  // The first argument is the file to read, the second the name the results show for it.
  return tester.RunCaseFile(folder.dir.W("data/tests/one.json"), "tests/one.json");
}

// ---- the case format ----

TEST(RulesTestCase, ReadsItsKeysAndRefusesWhatIsNoCase) {
  cli::RulesTestCase parsed;
  std::string message;
  // The raw string hands the parser two backslashes, which JSON reads as one. The value is
  // therefore C:\x, the same as the C++ literal it is compared with below.
  ASSERT_TRUE(cli::ParseRulesTestCase(
      R"({"report": "r.qrp", "variables": {"casedir": "C:\\x"}, "language": "ko_kr", "found": ["A"], "notFound": ["B", "C"]})",
      &parsed, &message))
      << message;
  EXPECT_EQ(parsed.strReport, "r.qrp");
  ASSERT_EQ(parsed.arrVariables.size(), 1u);
  EXPECT_EQ(parsed.arrVariables[0].first, u"casedir");
  EXPECT_EQ(parsed.arrVariables[0].second, u"C:\\x");
  EXPECT_EQ(parsed.strLanguage, "ko_kr");
  EXPECT_EQ(parsed.arrFound, std::vector<WString>{u"A"});
  EXPECT_EQ(parsed.arrNotFound, (std::vector<WString>{u"B", u"C"}));

  // The messages are pieces to search for, not whole texts. The "notfound" row has two faults, a
  // key in the wrong case and, since that key is not known, no trouble named. It expects the key
  // to be reported, because that is what helps an author who misspelt it.
  const struct {
    const char* json;
    const char* message;
  } bad[] = {
      {R"({"report": "r.qrp", "found": ["A"])", "not JSON"},
      {R"(["r.qrp"])", "not a JSON object"},
      {R"({"report": "r.qrp", "notfound": ["A"]})", "unknown key \"notfound\""},
      {R"({"found": ["A"]})", "\"report\" names no report"},
      {R"({"report": 7, "found": ["A"]})", "\"report\" names no report"},
      {R"({"report": "r.qrp", "found": "A"})", "\"found\" is not a list"},
      {R"({"report": "r.qrp", "notFound": [1]})", "\"notFound\" holds something other"},
      {R"({"report": "r.qrp", "found": [""]})", "\"found\" holds something other"},
      {R"({"report": "r.qrp", "found": ["A"], "variables": {"%windir%": "x"}})", "variable \"%windir%\""},
      {R"({"report": "r.qrp", "found": ["A"], "variables": {"a": 1}})", "variable \"a\""},
      {R"({"report": "r.qrp", "found": ["A"], "language": 1})", "\"language\" is not"},
      {R"({"report": "r.qrp", "found": [], "notFound": []})", "names no trouble"},
  };
  for (const auto& c : bad) {
    // Without this, a row that is refused with no message could pass on the text left by the row
    // before.
    message.clear();
    EXPECT_FALSE(cli::ParseRulesTestCase(c.json, &parsed, &message)) << c.json;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.json << ": " << message;
  }
}

// ---- the runner ----

TEST(RulesTestRunner, EachExpectationPassesOrFailsWithWhyAndTheExplanation) {
  const RulesFolder folder;
  // In the sample report vlnet is stopped, so T-STOPPED is found and T-RUNNING is not; the rows
  // turn these two facts into passes and failures by asking for them in the right or the wrong
  // list. An empty explanation is found in any string, so the T-NONE row checks the reason alone.
  const struct {
    const char* what;
    std::string json;
    bool passed;
    const char* why;          // for a failure
    const char* explanation;  // a piece of the explanation, for a failure
  } cases[] = {
      {"found, as expected", R"({"report": "../sample.qrp", "found": ["T-STOPPED"]})", true, "", ""},
      {"not found, as expected", R"({"report": "../sample.qrp", "notFound": ["T-RUNNING"]})", true, "", ""},
      {"expected found, not found", R"({"report": "../sample.qrp", "found": ["T-RUNNING"]})", false,
       "it was not found", "line 10: is_service_running_and=\"vlnet\""},
      {"expected not found, found", R"({"report": "../sample.qrp", "notFound": ["T-STOPPED"]})", false,
       "it was found", "T-STOPPED (product common, t.txt)\n"},
      {"not judged where found was expected", R"({"report": "../sample.qrp", "found": ["T-STARTTYPE"]})", false,
       "not judged (", "ERROR_NOT_SUPPORTED"},
      {"not judged where notFound was expected", R"({"report": "../sample.qrp", "notFound": ["T-STARTTYPE"]})", false,
       "not judged (", "line 16: is_service_starttype_and"},
      {"an id the rules do not hold", R"({"report": "../sample.qrp", "notFound": ["T-NONE"]})", false,
       "the rules hold no trouble T-NONE", ""},
      {"a variable of the case", R"({"report": "../sample.qrp", "variables": {"casekey": "SOFTWARE\\Quorin\\Vaultline"},
         "found": ["T-VARIABLE"]})", true, "", ""},
      {"the same without it", R"({"report": "../sample.qrp", "found": ["T-VARIABLE"]})", false, "it was not found",
       "line 21: exist_regvalue_and=\"HKLM\\%casekey%\" \"InstallPath\""},
      {"a language", R"({"report": "../sample.qrp", "language": "ko_kr", "found": ["T-STOPPED"]})", true, "", ""},
  };
  for (const auto& c : cases) {
    const CaseFileResult result = RunOne(folder, c.json);
    EXPECT_TRUE(result.arrErrors.empty()) << c.what << ": " << (result.arrErrors.empty() ? "" : result.arrErrors[0]);
    // Each row names one trouble in one report, which makes one expectation. ASSERT, because
    // element 0 is read next.
    ASSERT_EQ(result.arrExpectations.size(), 1u) << c.what;
    const ExpectationResult& e = result.arrExpectations[0];
    // A trouble that could not be judged must fail in both lists. If notFound accepted it, a check
    // that a report cannot answer would look like a proof that the trouble is absent.
    EXPECT_EQ(e.bPassed, c.passed) << c.what << ": " << e.strWhy;
    if (c.passed) {
      EXPECT_EQ(e.strWhy, "") << c.what;
      continue;
    }
    EXPECT_NE(e.strWhy.find(c.why), std::string::npos) << c.what << ": " << e.strWhy;
    EXPECT_NE(e.strExplanation.find(c.explanation), std::string::npos) << c.what << ": " << e.strExplanation;
    // A wrong verdict, a trouble not judged and an unknown id all end in the same exit code. Case
    // files that cannot run give kExitUsage instead, as the table further down checks.
    EXPECT_EQ(cli::RulesTestExitCode({result}), cli::kExitFound) << c.what;
  }
  // One case with both lists makes one expectation for each id, the found ones first. Their names
  // hold the report path as the case wrote it, not the full path.
  const CaseFileResult passing = RunOne(folder, R"({"report": "../sample.qrp", "found": ["T-STOPPED"],
                                                    "notFound": ["T-RUNNING"]})");
  ASSERT_EQ(passing.arrExpectations.size(), 2u);
  EXPECT_EQ(passing.arrExpectations[0].strName, "../sample.qrp: found T-STOPPED");
  EXPECT_EQ(passing.arrExpectations[1].strName, "../sample.qrp: notFound T-RUNNING");
  EXPECT_EQ(cli::RulesTestExitCode({passing}), cli::kExitOk);
}

TEST(RulesTestRunner, AFolderOfReportsRunsEveryReportInIt) {
  const RulesFolder folder;
  // Two reports and one id give two expectations, a.qrp before b.qrp. The text file beside them
  // must be passed over: taken as a report, it would add an error.
  Put(folder.dir, "data/reports/a.qrp", ReadSource("data/sample/sample.qrp"));
  Put(folder.dir, "data/reports/b.qrp", ReadSource("data/sample/sample.qrp"));
  Put(folder.dir, "data/reports/notes.txt", "not a report");
  const CaseFileResult result = RunOne(folder, R"({"report": "../reports", "found": ["T-STOPPED"]})");
  EXPECT_TRUE(result.arrErrors.empty());
  ASSERT_EQ(result.arrExpectations.size(), 2u);
  EXPECT_EQ(result.arrExpectations[0].strName, "../reports/a.qrp: found T-STOPPED");
  EXPECT_EQ(result.arrExpectations[1].strName, "../reports/b.qrp: found T-STOPPED");
  EXPECT_TRUE(result.arrExpectations[0].bPassed && result.arrExpectations[1].bPassed);
}

TEST(RulesTestRunner, CaseFilesThatCannotRunSayWhyAndTheOthersStillRun) {
  const RulesFolder folder;
  // Each row leaves one case file, x.json, that cannot run. The large one is nothing but spaces,
  // one byte over the limit, so it is no JSON either: the expected text shows that the size is
  // checked before the parser sees the content.
  const struct {
    const char* what;
    std::function<void(const RulesFolder&)> make;  // makes data/tests/x.json
    const char* error;
  } cases[] = {
      {"bad JSON", [](const RulesFolder& f) { f.Case("x.json", "{\"report\": "); }, "not JSON"},
      {"a missing report",
       [](const RulesFolder& f) { f.Case("x.json", R"({"report": "gone.qrp", "found": ["T-STOPPED"]})"); },
       "gone.qrp: no such file"},
      {"a file that is no report",
       [](const RulesFolder& f) {
         // The report lies beside the case file and is named without a folder. Its ending keeps it
         // from being listed as a case, so the count of two results below still holds.
         Put(f.dir, "data/tests/plain.qrp", "just text\r\n");
         f.Case("x.json", R"({"report": "plain.qrp", "found": ["T-STOPPED"]})");
       },
       "plain.qrp"},
      {"a report that ends early",
       [](const RulesFolder& f) {
         // Losing three bytes at the end is enough for an error: a verdict on a shortened report
         // must not pass for a verdict on the whole one.
         const std::string sample = ReadSource("data/sample/sample.qrp");
         Put(f.dir, "data/tests/cut.qrp", sample.substr(0, sample.size() - 3));
         f.Case("x.json", R"({"report": "cut.qrp", "found": ["T-STOPPED"]})");
       },
       "the troubles that read what it lost are not judged"},
      {"a folder without reports",
       [](const RulesFolder& f) {
         // The folder exists, so the error has to come from what it lacks and not from a missing
         // path.
         fs::create_directories(f.dir.path() / "data/empty");
         f.Case("x.json", R"({"report": "../empty", "found": ["T-STOPPED"]})");
       },
       "a folder without reports"},
      {"a case file that is a folder",
       [](const RulesFolder& f) { fs::create_directories(f.dir.path() / "data/tests/x.json"); },
       "a folder, not a case file"},
      {"a case file too large",
       [](const RulesFolder& f) { f.Case("x.json", std::string(cli::kMaxCaseFileBytes + 1, ' ')); },
       "larger than a case file may be"},
#ifndef _WIN32
      {"a case file that is a FIFO",
       [](const RulesFolder& f) {
         fs::create_directories(f.dir.path() / "data/tests");
         // Opening a FIFO for reading waits for a writer, and none comes here, so a runner that
         // opened the file before looking at its type would hang the test. A failed ASSERT leaves
         // just this lambda; the test then stops at the count of results, as x.json is missing.
         ASSERT_EQ(mkfifo((f.dir.path() / "data/tests/x.json").c_str(), 0600), 0);
       },
       "not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    // The x.json of the row before may be a folder or a FIFO, which the next row could not simply
    // write over, so the whole folder goes and is built again.
    fs::remove_all(folder.dir.path() / "data/tests");
    folder.Case("a-good.json", R"({"report": "../sample.qrp", "found": ["T-STOPPED"]})");
    c.make(folder);
    std::string message;
    const std::optional<cli::PlainRules> rules = cli::LoadPlainRules(folder.Data(), &message);
    ASSERT_TRUE(rules) << message;
    cli::CRulesTester tester(*rules);
    std::vector<CaseFileResult> results;
    // The checks below rely on the order of the listing: a-good.json comes first and x.json
    // second. The folder and the FIFO named x.json have to be listed as well, or they would be
    // skipped without a word.
    for (const auto& [path, shown] : cli::FindCaseFiles(folder.Data())) results.push_back(tester.RunCaseFile(path, shown));
    ASSERT_EQ(results.size(), 2u) << c.what;
    EXPECT_TRUE(results[0].arrErrors.empty()) << c.what;
    ASSERT_EQ(results[0].arrExpectations.size(), 1u) << c.what;
    EXPECT_TRUE(results[0].arrExpectations[0].bPassed) << c.what;
    ASSERT_EQ(results[1].arrErrors.size(), 1u) << c.what;
    EXPECT_NE(results[1].arrErrors[0].find(c.error), std::string::npos) << c.what << ": " << results[1].arrErrors[0];
    // One case file that cannot run decides the exit code, although the good case beside it
    // passed.
    EXPECT_EQ(cli::RulesTestExitCode(results), cli::kExitUsage) << c.what;
  }
}

TEST(RulesTestRunner, CoverageNamesTheTroublesNoCaseNamedAndTheLinesNoScanReached) {
  const RulesFolder folder;
  folder.Case("a.json", R"({"report": "../sample.qrp", "found": ["T-STOPPED"], "notFound": ["T-RUNNING"]})");
  std::string message;
  const std::optional<cli::PlainRules> rules = cli::LoadPlainRules(folder.Data(), &message);
  ASSERT_TRUE(rules) << message;
  cli::CRulesTester tester(*rules);
  // The results are not looked at here. The tester gathers over its runs which troubles were named
  // and which lines were reached, so CoverageText is asked after the last case.
  for (const auto& [path, shown] : cli::FindCaseFiles(folder.Data())) tester.RunCaseFile(path, shown);
  const std::string file = folder.Data() + "/Troubles/t.txt";
  const std::string expected =
      file + ": 2 of 4 troubles named by no case, 1 of 5 check lines reached by no scan\n" +
      file + ":11:1: note: no case's scan reached is_not_service_running_and [unreached-line]\n" +
      file + ":13:1: note: no case names trouble 'T-STARTTYPE' [unexercised-trouble]\n" +
      file + ":18:1: note: no case names trouble 'T-VARIABLE' [unexercised-trouble]\n";
  EXPECT_EQ(tester.CoverageText(), expected);

  // Rules written with bare LFs are numbered as an editor numbers them too.
  std::string lf = kTroubles;
  // Each round turns one CRLF into LF and the loop ends when none is left. The number of lines
  // stays the same, so the expected text above must hold unchanged for this file.
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  Put(folder.dir, "data/Troubles/t.txt", lf);
  // The rules loaded earlier came from the CRLF text. A new load and a new tester are needed for
  // the numbers to come from the file as it is now.
  const std::optional<cli::PlainRules> lfRules = cli::LoadPlainRules(folder.Data(), &message);
  ASSERT_TRUE(lfRules) << message;
  cli::CRulesTester lfTester(*lfRules);
  for (const auto& [path, shown] : cli::FindCaseFiles(folder.Data())) lfTester.RunCaseFile(path, shown);
  EXPECT_EQ(lfTester.CoverageText(), expected);
}

// The folder is built up step by step, each step adding what the refusal before it asked for, so
// that the next check is the one that speaks.
TEST(RulesTestRunner, AFolderWithoutPlainRulesOrItsKeyIsRefused) {
  const TempDir dir;
  std::string message;
  EXPECT_FALSE(cli::LoadPlainRules((dir.path() / "none").string(), &message));
  EXPECT_NE(message.find("no data folder of plain rules"), std::string::npos) << message;
  Put(dir, "data/Troubles/t.txt", kTroubles);
  EXPECT_FALSE(cli::LoadPlainRules((dir.path() / "data").string(), &message));
  EXPECT_NE(message.find("Solvara.ini"), std::string::npos) << message;
  Put(dir, "data/Solvara.ini", ReadSource("data/Solvara.ini"));
  // Enciphered rule files alone are no plain rules to test.
  fs::remove(dir.path() / "data/Troubles/t.txt");
  // The content is no real cipher text and need not be: the refusal expected is for the lack of a
  // *.txt file.
  Put(dir, "data/Troubles/t.db", "enciphered");
  EXPECT_FALSE(cli::LoadPlainRules((dir.path() / "data").string(), &message));
  EXPECT_NE(message.find("Troubles: no plain rules (*.txt)"), std::string::npos) << message;
  // With a good rule file back in place, the refusal can come from odd.txt alone: one unreadable
  // file refuses the whole folder, and the rest is not loaded without it.
  Put(dir, "data/Troubles/t.txt", kTroubles);
  // FF FE is the UTF-16 little-endian byte order mark, and the single byte after it is half a code
  // unit. The literal is split because "\xFEa" would be read as one longer hex escape.
  Put(dir, "data/Troubles/odd.txt", "\xFF\xFE" "a");
  EXPECT_FALSE(cli::LoadPlainRules((dir.path() / "data").string(), &message));
  EXPECT_NE(message.find("odd.txt: UTF-16 text with an odd number of bytes"), std::string::npos) << message;
}

// ---- the writers ----

TEST(RulesTestOutput, XmlTextIsEscapedAndLosesWhatXmlCannotHold) {
  // Some literals are split so that a letter such as the e of "esc" is not taken into the hex
  // escape before it. U+0085 is the two bytes C2 85 and both must go, while the Korean text holds
  // bytes such as 8B and 96 and must stay, so the filter has to judge characters and not single
  // bytes.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b>&\"c\"'", "a&lt;b&gt;&amp;&quot;c&quot;&apos;"},
      {"tab\tline\nend\r", "tab\tline\nend\r"},
      {"bell\x07" "esc\x1B[31m" "nul", "bellesc[31mnul"},
      {"c1\xC2\x85" "del\x7F" "x", "c1delx"},
      {"\xEC\x8B\xA4\xED\x96\x89", "\xEC\x8B\xA4\xED\x96\x89"},  // Korean stays
  };
  for (const auto& c : cases) EXPECT_EQ(cli::XmlEscaped(std::string(c.in)), c.out) << c.in;
  // This stands outside the table because a const char* ends at the NUL. The length of 3 keeps the
  // NUL and the b in the input, and the NUL alone is dropped.
  EXPECT_EQ(cli::XmlEscaped(std::string("a\0b", 3)), "ab");
}

TEST(RulesTestOutput, TextAndJUnitTellPassesFailuresAndCasesNotRun) {
  // The results are made by hand, with no rules or reports, so the writers are tested on
  // characters that a scan would hardly give.
  CaseFileResult one;
  one.strFile = "tests/a.json";
  one.arrExpectations.push_back({"r.qrp: found T-1", true, "", ""});
  // The explanation begins with a line break and has an indent of its own. The text output drops
  // that first break and moves each line four spaces in; the JUnit file keeps the explanation as
  // it is.
  one.arrExpectations.push_back({"r.qrp: notFound T-<2>", false, "it was found", "\nT-2 (product common, t.txt)\n  found\n"});
  CaseFileResult two;
  two.strFile = "tests/b&c.json";
  // An escape character reaches the two outputs in different ways: the text shows it as \x1B, so
  // it cannot steer a terminal, and the XML leaves it out.
  two.arrErrors.push_back("not JSON\x1B");
  EXPECT_EQ(cli::RulesTestText({one, two}, true),
            "tests/a.json: r.qrp: found T-1: passed\n"
            "tests/a.json: r.qrp: notFound T-<2>: FAILED: it was found\n"
            "    T-2 (product common, t.txt)\n"
            "      found\n"
            "tests/b&c.json: not run: not JSON\\x1B\n"
            "1 passed, 1 failed, 1 not run (unsigned rules)\n");
  // A case file that did not run counts as one test with one error, so tests is 2 + 1 = 3. The
  // wrong verdict is counted under failures and not under errors. With false as the second
  // argument no word about unsigned rules appears.
  EXPECT_EQ(cli::RulesTestJUnit({one, two}, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites name=\"solvix-cli rules test\" tests=\"3\" failures=\"1\" errors=\"1\">\n"
            "  <testsuite name=\"tests/a.json\" tests=\"2\" failures=\"1\" errors=\"0\">\n"
            "    <testcase classname=\"tests/a.json\" name=\"r.qrp: found T-1\"/>\n"
            "    <testcase classname=\"tests/a.json\" name=\"r.qrp: notFound T-&lt;2&gt;\">\n"
            "      <failure message=\"it was found\">\nT-2 (product common, t.txt)\n  found\n</failure>\n"
            "    </testcase>\n"
            "  </testsuite>\n"
            "  <testsuite name=\"tests/b&amp;c.json\" tests=\"1\" failures=\"0\" errors=\"1\">\n"
            "    <testcase classname=\"tests/b&amp;c.json\" name=\"not run\">\n"
            "      <error message=\"not JSON\"/>\n"
            "    </testcase>\n"
            "  </testsuite>\n"
            "</testsuites>\n");
}

// ---- the program ----

#ifndef _WIN32
// Python's XML parser reads the JUnit file back: suites, cases, failures and errors.
std::string ReadBackJUnit(const std::string& path) {
  // The first line prints the counts that the root element states, the lines after it count the
  // elements themselves, so a total that does not fit its content shows up. Suite names are cut to
  // what follows the last slash.
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "print(r.tag, r.get('tests'), r.get('failures'), r.get('errors'))\n"
      "for s in r.findall('testsuite'):\n"
      "  print(s.get('name').rsplit('/', 1)[-1], len(s.findall('testcase')), len(s.findall('testcase/failure')),"
      " len(s.findall('testcase/error')))\n";
  // After -c and the script, the path arrives as sys.argv[1]. A file that is not well-formed makes
  // the parser raise an exception, which ends Python with a code other than 0. The test needs
  // Python at this fixed path.
  const testing::ProgramResult python = testing::RunProgramFile("/usr/bin/python3", {"-c", script, path});
  EXPECT_EQ(python.exitCode, 0) << python.err;
  return python.out;
}
#endif

// Three runs over a folder that gains a case file each time: a.json passes (exit 0), b.json adds a
// failure (1), c.json cannot run (2). All three write the same JUnit path, so each read-back also
// shows that the older file was replaced.
TEST(RulesTestProgram, ExitCodesOutputAndAJUnitFileThatParses) {
  const RulesFolder folder;
  folder.Case("a.json", R"({"report": "../sample.qrp", "found": ["T-STOPPED"], "notFound": ["T-RUNNING"]})");
  const std::string junit = (folder.dir.path() / "out.xml").string();

  testing::ProgramResult run = testing::RunProgram("solvix-cli", {"rules", "test", folder.Data(), "--junit", junit});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("tests/a.json: ../sample.qrp: found T-STOPPED: passed\n"), std::string::npos) << run.out;
  // The part about cases not run is left out of the last line when there are none; compare the
  // writer test above, where there is one.
  EXPECT_NE(run.out.find("2 passed, 0 failed (unsigned rules)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("carried out unsigned"), std::string::npos) << run.err;
#ifndef _WIN32
  // The numbers are tests, failures and errors for the root, then test cases, failures and errors
  // for each suite.
  EXPECT_EQ(ReadBackJUnit(junit), "testsuites 2 0 0\na.json 2 0 0\n");
#endif

  folder.Case("b.json", R"({"report": "../sample.qrp", "found": ["T-RUNNING"]})");
  run = testing::RunProgram("solvix-cli", {"rules", "test", folder.Data(), "--junit", junit, "--coverage"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("b.json: ../sample.qrp: found T-RUNNING: FAILED: it was not found\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("    T-RUNNING (product common, t.txt)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nCoverage:\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("t.txt:13:1: note: no case names trouble 'T-STARTTYPE' [unexercised-trouble]\n"),
            std::string::npos)
      << run.out;
#ifndef _WIN32
  EXPECT_EQ(ReadBackJUnit(junit), "testsuites 3 1 0\na.json 2 0 0\nb.json 1 1 0\n");
#endif

  folder.Case("c.json", "{ not json");
  run = testing::RunProgram("solvix-cli", {"rules", "test", folder.Data(), "--junit", junit});
  // b.json still fails in this run, yet the case file that cannot run outranks it: 2, not 1. The
  // JUnit file then holds 2 + 1 + 1 = 4 tests.
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_NE(run.out.find("c.json: not run: not JSON\n"), std::string::npos) << run.out;
#ifndef _WIN32
  EXPECT_EQ(ReadBackJUnit(junit), "testsuites 4 1 1\na.json 2 0 0\nb.json 1 1 0\nc.json 1 0 1\n");
#endif

  // The third row names a folder that exists but is the parent of the data folder, so it must be
  // refused just like the missing one: the program does not look for rules further down.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } usage[] = {
      {{"rules", "test"}, "DIR is required"},
      {{"rules", "test", (folder.dir.path() / "none").string()}, "no data folder of plain rules"},
      {{"rules", "test", folder.dir.path().string()}, "no data folder of plain rules"},
  };
  for (const auto& u : usage) {
    run = testing::RunProgram("solvix-cli", u.args);
    EXPECT_EQ(run.exitCode, 2) << u.err;
    EXPECT_NE(run.err.find(u.err), std::string::npos) << run.err;
  }
  // The rules are still good here and just the cases are gone. A run with nothing to test is a
  // usage error, so a mistaken folder cannot look like a pass with 0 failures.
  fs::remove_all(folder.dir.path() / "data/tests");
  run = testing::RunProgram("solvix-cli", {"rules", "test", folder.Data()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no case files (*.json)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace solvix
