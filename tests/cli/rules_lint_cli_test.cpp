// solvix-cli rules lint, run as a rule author runs it over a data folder of
// plain rule text: diagnostics in the compilers' form, SARIF, exit codes,
// and the same verdict as a verify run on every line both judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Splits at LF. A final newline adds no empty element and empty text gives an empty vector, so the
// size is the number of output lines. "a\nb\n" gives {"a", "b"}. An empty line in the middle is
// kept as an empty string.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A data folder as rule authors keep it: product.txt, Troubles/*.txt and
// guide pages in two languages.
class RulesLintCli : public ::testing::Test {
 protected:
  // Guide pages exist for T-1 and T-2 only, in both languages. Tests use these two ids when a
  // trouble must draw no missing-guide warning, and other ids (T-7, T-9) when it must draw one.
  // product.txt supplies the product name vaultline and the %installpath% that the clean trouble
  // refers to.
  void SetUp() override {
    std::filesystem::create_directories(m_dir.path() / "Troubles");
    WriteRules("product.txt", "product=vaultline\ninstallpath=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"\n");
    for (const char* id : {"T-1", "T-2"}) {
      for (const char* lang : {"en_us", "ko_kr"}) {
        // For T-1 and en_us this gives Guide/BRVDG-T-1/en_us, with the page BRVDG-T-1.html in it.
        const std::string folder = std::string("Guide/BRVDG-") + id + "/" + lang;
        std::filesystem::create_directories(m_dir.path() / folder);
        m_dir.Write(folder + "/BRVDG-" + id + ".html", "<html></html>");
      }
    }
  }

  // Tests join this with "/" and a relative name, both for arguments and for the expected
  // diagnostics, since the lint prints paths in that same form.
  std::string Data() const { return ToUtf8(m_dir.W()); }
  // Plain rules as the bundled ones are kept: lines end with CR LF.
  void WriteRules(const std::string& name, const std::string& text) {
    // Callers pass text with bare LF: "a\n" is written as "a\r\n". Text that already has CR LF
    // would come out as CR CR LF, so tests that need exact line ends or UTF-16 bytes call
    // m_dir.Write instead.
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    m_dir.Write(name, crlf);
  }
  // A file URI as code-scanning tools read it: forward slashes, and a drive
  // letter after a third slash ("file:///C:/...").
  static std::string FileUri(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path.starts_with('/') ? "file://" + path : "file:///" + path;
  }

  // The arguments are taken by value, so putting the subcommand in front leaves the caller's list
  // alone. An empty list runs a plain "rules lint", which the exit code test uses.
  ProgramResult Lint(std::vector<std::string> args) {
    args.insert(args.begin(), {"rules", "lint"});
    return RunProgram("solvix-cli", args);
  }

  // GoogleTest builds a new fixture object for each test, so each test has its own TempDir member,
  // filled by SetUp before the test body runs.
  TempDir m_dir;
};

// Clean only together with what SetUp writes: T-1 has its guide pages, and product.txt knows
// vaultline and installpath. Changing any of these there can bring up diagnostics here.
constexpr const char* kCleanTrouble =
    "; a clean trouble\n"
    "id=T-1\n"
    "product=vaultline\n"
    "description_en_us=The engine stopped\n"
    "description_ko_kr=엔진이 멈췄습니다\n"
    "exist_file_and=\"%installpath%\\VlxSvc.exe\"\n"
    "compare_regvalue_sz_or=\"HKLM\\SOFTWARE\\Quorin\" \"Mode\" find \"safe\"\n";

TEST_F(RulesLintCli, CleanRulesPassWithNothingSaid) {
  WriteRules("Troubles/engine.txt", kCleanTrouble);
  const ProgramResult r = Lint({Data()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

// Each bad line with the diagnostic it gets: where (line:column) and which rule.
TEST_F(RulesLintCli, BadLinesGetTheirDiagnostics) {
  WriteRules("Troubles/bad.txt",
              "id=T-2\n"                                    // 1
              "product=vaultline\n"                         // 2
              "description_en_us=Bad lines\n"               // 3
              "description_ko_kr=잘못된 줄\n"               // 4
              "no equals sign here\n"                       // 5
              "  =starts with equals\n"                     // 6
              "exist_fil_and=\"x\"\n"                       // 7
              "exist_file_and =\"x\"\n"                     // 8
              "exist_file=\"x\"\n"                          // 9
              "product_and=vaultline\n"                     // 10
              "exist_file_and=\n"                           // 11
              "exist_file_and=x\n"                          // 12
              "compare_file_size_and=\"x\" >=5\n"           // 13
              "exist_file_and=\"%windir\\x\"\n"             // 14
              "exist_regvalue_and=\"HKLM\\a\" \"100%%\"\n"  // 15: a percent sign of its own
              "id=T-2\n"                                    // 16
              "product=pestora\n"                           // 17
              "description_en_us=only English\n"            // 18
              "compare_file_size_and=\"x\" =! 5\n");        // 19
  // This file has no id line at all, so its only line belongs to no trouble.
  WriteRules("Troubles/outside.txt", "exist_file_and=\"x\"\n");
  WriteRules("product.txt", "product=vaultline\nid=X\n");
  const ProgramResult r = Lint({Data()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string p = Data() + "/product.txt";
  const std::string b = Data() + "/Troubles/bad.txt";
  const std::string o = Data() + "/Troubles/outside.txt";
  const std::vector<std::string> expected{
      p + ":2:1: error: the product file has no trouble blocks: an id line is a bad line [id-in-product-file]",
      b + ":5:1: error: the line has no \"=\": neither a keyword line nor a comment [line-split]",
      b + ":6:3: error: the line begins with \"=\": it has no keyword [line-split]",
      b + ":7:1: error: unknown keyword 'exist_fil_and' [unknown-keyword]",
      b + ":8:1: error: unknown keyword 'exist_file_and ' (a blank before \"=\" belongs to the keyword) "
          "[unknown-keyword]",
      b + ":9:11: error: 'exist_file' is a check: it needs \"_and\" or \"_or\" [suffix]",
      b + ":10:8: error: 'product' takes no \"_and\" or \"_or\" [suffix]",
      b + ":11:16: error: 'exist_file_and' needs parameters [missing-params]",
      b + ":12:16: error: the parameters of 'exist_file_and' do not fit its shape SZ [param-shape]",
      b + ":13:23: error: the parameters of 'compare_file_size_and' do not fit its shape SZ_COMPARE_NORMAL "
          "[param-shape]",
      b + ":14:17: error: a percent sign without its pair: the check would go on with an empty string [percent]",
      b + ":16:4: error: trouble id 'T-2' is already used at " + b + ":1 [duplicate-id]",
      b + ":17:9: error: product 'pestora' is not a product of product.db (nor common) [unknown-product]",
      b + ":19:23: error: 'compare_file_size_and' does not know the operator '=!' [operator]",
      b + ":16:4: error: trouble 'T-2' has no description_ko_kr [missing-description]",
      o + ":1:1: warning: this line stands before the first id line and belongs to no trouble [outside-trouble]",
  };
  EXPECT_EQ(Lines(r.out), expected) << r.out;
}

TEST_F(RulesLintCli, TextShowsTheControlCharactersOfTheRules) {
  // A keyword and an id with escape sequences in them: the text names them
  // with each control character shown as \xHH; SARIF (JSON) escapes its own.
  m_dir.Write("Troubles/esc.txt",
              "id=T-1\nproduct=vaultline\ndescription_en_us=x\ndescription_ko_kr=y\n"
              "exist\x1b]0;owned\x07_and=\"x\"\nid=T-1\x1b[2J\n");
  // The rules were written with bare LF, which draws a line-ends warning as well. That is why the
  // checks below look for fragments and do not compare the whole output.
  const ProgramResult r = Lint({Data() + "/Troubles/esc.txt", "--data", Data()});
  EXPECT_EQ(r.exitCode, 1);
  // The doubled backslash stands for a real backslash in the output: the ESC byte must appear as
  // the four characters \x1B, with upper-case digits.
  EXPECT_NE(r.out.find("unknown keyword 'exist\\x1B]0;owned\\x07_and'"), std::string::npos) << r.out;
  // This id differs from T-1 by its escape sequence, so it opens a second trouble. That trouble
  // has no descriptions, and the diagnostics about it have to name the id.
  EXPECT_NE(r.out.find("'T-1\\x1B[2J'"), std::string::npos) << r.out;
  // Finding the escaped form is not enough; the raw bytes must also be absent, as a terminal would
  // act on them.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
}

TEST_F(RulesLintCli, Utf16TextWithCrLfIsReadAsAuthorsWriteIt) {
  // The blank third line has to be counted for the bad line to be number 6. The column counts
  // characters, not bytes: "exist_file_and=" takes 15, so the parameters start at 16, although in
  // UTF-16 they start at byte 31.
  const WString text =
      u"id=T-1\r\nproduct=vaultline\r\n\r\ndescription_en_us=x\r\ndescription_ko_kr=y\r\nexist_file_and=x\r\n";
  m_dir.Write("Troubles/wide.txt", testing::Utf16LeBytes(text));
  const ProgramResult r = Lint({Data() + "/Troubles/wide.txt", "--data", Data()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Data() +
                       "/Troubles/wide.txt:6:16: error: the parameters of 'exist_file_and' do not fit its "
                       "shape SZ [param-shape]\n");
}

// A file with a line end other than CR LF is numbered as an editor numbers
// it, but once enciphered by hand (or by an older tool) its lines would be
// counted otherwise: the first such line end is named.
TEST_F(RulesLintCli, LineEndsOtherThanCrLfAreWarnedAboutOnce) {
  // A warning points at the line end itself. "id=T-1" has 6 characters, so its LF is at 1:7;
  // "product=vaultline" has 17, so its CR is at 2:18. In the second row the first bare LF ends an
  // empty line, which gives 3:1, and the two later ones add nothing. The third row also shows that
  // a last line with no line end is not reported.
  const struct {
    const char* text;
    const char* warning;  // null: nothing said
  } cases[] = {
      {"id=T-1\r\nproduct=vaultline\r\n\r\ndescription_en_us=x\r\ndescription_ko_kr=y\r\n", nullptr},
      {"id=T-1\r\nproduct=vaultline\r\n\ndescription_en_us=x\ndescription_ko_kr=y\n", ":3:1: warning: this line ends with a bare LF"},
      {"id=T-1\nproduct=vaultline\r\ndescription_en_us=x\r\ndescription_ko_kr=y", ":1:7: warning: this line ends with a bare LF"},
      {"id=T-1\r\nproduct=vaultline\rdescription_en_us=x\r\ndescription_ko_kr=y\r\n", ":2:18: warning: this line ends with a bare CR"},
  };
  for (const auto& c : cases) {
    // PrintToString shows CR and LF as escapes, so a failure tells which row it came from.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    // Written as it stands, since WriteRules would change the line ends under test. Each row
    // replaces the file of the row before.
    m_dir.Write("Troubles/ends.txt", c.text);
    const ProgramResult r = Lint({Data() + "/Troubles/ends.txt", "--data", Data()});
    if (!c.warning) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "");
      continue;
    }
    EXPECT_EQ(r.exitCode, 1) << r.err;
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    // rfind with position 0 can only match at the start, so this checks that the line begins with
    // the path and position.
    EXPECT_EQ(r.out.rfind(Data() + "/Troubles/ends.txt" + c.warning, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("[line-ends]"), std::string::npos) << r.out;
  }
}

TEST_F(RulesLintCli, ExitCodes) {
  WriteRules("Troubles/engine.txt", kCleanTrouble);
  // A trouble without guide pages is a warning: exit 1 unless only errors count.
  WriteRules("Troubles/noguide.txt", "id=T-9\nproduct=common\ndescription_en_us=a\ndescription_ko_kr=b\n");
  // 0 means nothing that counts was found, 1 means findings, and 2 means the run itself could not
  // be done: no path, a missing path, or a bad option or value. The folder rows differ only by the
  // T-9 warning: it gives 1 by default and 0 once only errors count. The first row stays 0 because
  // it names engine.txt alone.
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      // clang-format off
      {{Data() + "/Troubles/engine.txt"}, 0},
      {{Data()}, 1},
      {{Data(), "--fail-on", "error"}, 0},
      {{}, 2},
      {{Data() + "/nothing-here"}, 2},
      {{Data(), "--format", "xml"}, 2},
      {{Data(), "--fail-on", "never"}, 2},
      {{Data(), "--no-such-option"}, 2},
      // clang-format on
  };
  for (const auto& c : cases) {
    const ProgramResult r = Lint(c.args);
    // All rows share one EXPECT line, so the arguments are put in the message to tell them apart.
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.out << r.err;
  }
}

TEST_F(RulesLintCli, SarifDocumentHasWhatCodeScanningNeeds) {
  WriteRules("Troubles/bad.txt",
              "id=T-1\nproduct=vaultline\ndescription_en_us=a\ndescription_ko_kr=b\nexist_file=\"x\"\n"
              "id=T-7\nproduct=common\ndescription_en_us=a\ndescription_ko_kr=b\n");
  const ProgramResult r = Lint({Data(), "--format", "sarif"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // With exceptions turned off, output that is not JSON gives a discarded value instead of a
  // throw, and the next check then fails with the output shown.
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << r.out;
  EXPECT_EQ(doc["version"], "2.1.0");
  ASSERT_TRUE(doc["$schema"].is_string());
  EXPECT_NE(doc["$schema"].get<std::string>().find("sarif-2.1.0"), std::string::npos);
  ASSERT_TRUE(doc["runs"].is_array());
  // Must hold before the first run is taken below, so it is an ASSERT.
  ASSERT_EQ(doc["runs"].size(), 1u);
  const nlohmann::json& run = doc["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "solvix-cli rules lint");
  std::set<std::string> ruleIds;
  // Collected first, so that each result can be checked to name a rule the tool declares.
  for (const auto& rule : run["tool"]["driver"]["rules"]) ruleIds.insert(rule["id"].get<std::string>());
  ASSERT_TRUE(run["results"].is_array());
  std::vector<std::string> seen;
  for (const auto& result : run["results"]) {
    ASSERT_TRUE(result["ruleId"].is_string()) << result.dump();
    EXPECT_TRUE(ruleIds.count(result["ruleId"])) << result["ruleId"];
    EXPECT_TRUE(result["message"]["text"].is_string());
    EXPECT_TRUE(result["level"] == "error" || result["level"] == "warning");
    ASSERT_TRUE(result["locations"].is_array() && !result["locations"].empty());
    const nlohmann::json& location = result["locations"][0]["physicalLocation"];
    // The whole folder is linted, yet all results must lie in bad.txt: the product.txt from SetUp
    // has to stay without findings.
    EXPECT_EQ(location["artifactLocation"]["uri"], FileUri(Data() + "/Troubles/bad.txt"));
    // SARIF counts lines and columns from 1, so a 0 here would mean a position left unset or
    // counted from 0.
    EXPECT_GE(location["region"]["startLine"].get<int>(), 1);
    EXPECT_GE(location["region"]["startColumn"].get<int>(), 1);
    seen.push_back(result["ruleId"].get<std::string>() + "@" +
                   std::to_string(location["region"]["startLine"].get<int>()));
  }
  // Compared as a list, so both the order and the repeated missing-guide entry matter.
  EXPECT_EQ(seen, (std::vector<std::string>{"suffix@5", "missing-guide@6", "missing-guide@6"}));
}

// Lint and a verify run over the same lines, lint on the plain text and
// verify on the text enciphered as the build does it: every line that both
// judge gets the same verdict. A few lines only lint judges: a verify run
// lets unknown keywords pass (127), cannot reach the parameters of a check
// without a live form (50), and the live form of compare_regvalue_dword
// swallows parameters that do not parse; those rows say so.
TEST_F(RulesLintCli, LintAndVerifyAgreeOnEveryLineBothJudge) {
  // kGood: neither reports the line. kBad: both do. kLintOnly: lint reports an error and verify
  // must say nothing.
  enum Verdict { kGood, kBad, kLintOnly };
  // The place in the table decides the line number, and a row must be a single line of text. A new
  // row can go anywhere, as the expected numbers are worked out from the index.
  const struct {
    const char* line;
    Verdict verdict;
  } table[] = {
      {"exist_file_and=\"C:\\x\"", kGood},
      {"exist_file=\"C:\\x\"", kBad},
      {"exist_file_or =\"C:\\x\"", kLintOnly},
      {"id_and=T-9", kBad},
      {"product_or=common", kBad},
      {"description_en_us=", kBad},
      {"exist_file_and=", kBad},
      {"exist_file_and=C:\\x", kBad},
      {"exist_file_and=\"C:\\x", kBad},
      {"exist_regvalue_and=\"HKLM\\SOFTWARE\"", kBad},
      {"exist_regvalue_and=\"HKLM\\SOFTWARE\" \"v\"", kGood},
      {"compare_file_size_and=\"C:\\x\" >= 5", kGood},
      {"compare_file_size_and=\"C:\\x\" >=5", kBad},
      {"compare_file_size_and=\"C:\\x\" === 5", kBad},
      {"compare_file_size_and=\"C:\\x\" =! 5", kBad},
      {"compare_file_attribute_or=\"C:\\x\" <> 5", kBad},
      {"compare_regvalue_sz_and=\"HKLM\\SOFTWARE\" \"v\" find \"y\"", kGood},
      {"compare_regvalue_sz_and=\"HKLM\\SOFTWARE\" \"v\" finds \"y\"", kBad},
      {"compare_regvalue_sz_and=\"HKLM\\SOFTWARE\" \"v\" >= \"y\"", kBad},
      {"compare_string_and=\"a\" != \"b\"", kGood},
      {"compare_regvalue_dword_and=\"HKLM\\SOFTWARE\" \"v\" & 4", kGood},
      {"compare_regvalue_dword_and=\"HKLM\\SOFTWARE\" \"v\"", kLintOnly},
      {"exist_hosts_and=\"update.quorin.example\"", kGood},
      {"exist_hosts_and=nothing quoted", kBad},
      {"check_temppath_and=nothing quoted", kGood},
      {"check_memory_and=", kBad},
      {"can_not_create_file_and=C:\\x", kBad},
      {"exist_api_and=\"kernel32.dll\"", kBad},
      {"check_datetime_and=\"a\" \"b\"", kGood},
      {"is_service_signed_and=unquoted", kLintOnly},
      {"find_regkey_and=\"HKLM\\SOFTWARE\" \"x\" 2", kGood},
      {"find_regkey_and=\"HKLM\\SOFTWARE\" \"x\"", kBad},
      {"find_regkey_and=\"HKLM\\SOFTWARE\" 2", kBad},
      {"exist_qrntrace_log_or=\"C:\\x.log\"", kBad},
      {"exist_qrntrace_log_or=\"C:\\x.log\" \"started\"", kGood},
      {"this line has no equals sign", kBad},
      {"=no keyword", kBad},
  };
  std::string text = "id=T-1\nproduct=common\ndescription_en_us=a\ndescription_ko_kr=b\n";
  constexpr int kFirst = 5;
  std::set<int> bothBad;
  std::set<int> lintOnly;
  for (std::size_t i = 0; i < std::size(table); ++i) {
    text += std::string(table[i].line) + "\n";
    const int number = kFirst + static_cast<int>(i);
    if (table[i].verdict == kBad) bothBad.insert(number);
    if (table[i].verdict == kLintOnly) lintOnly.insert(number);
  }
  // The CR LF ends written here matter: with other line ends the enciphered text could be counted
  // otherwise than the plain text, and the two sets of numbers would not match.
  WriteRules("Troubles/table.txt", text);
  // The encrypt run below takes its data folder from here, while verify reads the ini of its own
  // folder. Both must hold the same FileKey, or verify could not read what was enciphered.
  m_dir.Write("Solvara.ini", "[Rules]\r\nFileKey=7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E\r\n");

  const ProgramResult lint = Lint({Data() + "/Troubles/table.txt", "--data", Data()});
  std::set<int> lintBad;
  const std::string prefix = Data() + "/Troubles/table.txt:";
  for (const std::string& line : Lines(lint.out)) {
    // Guards the substr and stoi below: what follows the prefix must be the line number.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // stoi stops at the first colon, so "6:11: error: ..." gives 6. Warnings are left out, and the
    // set keeps a line with several errors as one entry.
    if (line.find(": error: ") != std::string::npos) lintBad.insert(std::stoi(line.substr(prefix.size())));
  }

  // Verify: the same text enciphered into a data folder of its own.
  TempDir verifyData;
  std::filesystem::create_directories(verifyData.path() / "Troubles");
  verifyData.Write("Solvara.ini", "[Rules]\r\nFileKey=7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E\r\n");
  const ProgramResult enc = RunProgram("solvix-cli", {"rules", "encrypt", Data() + "/Troubles/table.txt",
                                                      ToUtf8(verifyData.W("Troubles/table.db")), "--data", Data()});
  // Without table.db there is nothing to verify, so the test stops here and does not go on to
  // compare an empty set.
  ASSERT_EQ(enc.exitCode, 0) << enc.err;
  const ProgramResult verify = RunProgram("solvix-cli", {"verify", "--data", ToUtf8(verifyData.W()), "--json"});
  const nlohmann::json rows = nlohmann::json::parse(verify.out, nullptr, false);
  ASSERT_TRUE(rows.is_object()) << verify.out << verify.err;
  std::set<int> verifyBad;
  // Each row must be a bad format report for table.db; a row of another kind fails the test. From
  // "bad format(table.db)(6" onwards stoi reads 6, the line number in the deciphered text.
  for (const auto& row : rows["rows"]) {
    const std::string description = row["description"];
    const std::string head = "bad format(table.db)(";
    ASSERT_EQ(description.rfind(head, 0), 0u) << description;
    verifyBad.insert(std::stoi(description.substr(head.size())));
  }

  // Checks both directions at once: a kBad line that verify lets pass fails, and so does a kGood
  // or kLintOnly line that it reports.
  EXPECT_EQ(verifyBad, bothBad);
  // Lint must report all that verify does and the lint-only rows besides, and no kGood row.
  std::set<int> lintExpected = bothBad;
  lintExpected.insert(lintOnly.begin(), lintOnly.end());
  EXPECT_EQ(lintBad, lintExpected);
}

}  // namespace
}  // namespace solvix
