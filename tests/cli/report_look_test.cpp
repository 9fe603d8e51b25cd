// solvix-cli report show and report query: in process over reports the
// tests write, and through the program over the sample report and damaged
// copies of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/report_look.h"
#include "tests/report/report_test_util.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::Section;
using testing::TempDir;

// Holds the answers and listings the report commands give against fixed expectations, from two
// sides. The in-process tests build a small UTF-16 report in memory, write it to a temporary
// folder, open it through a fixture and call the query and show functions on its reader. The
// program tests run solvix-cli instead and compare exit codes, output and error text. Both sides
// take their settings from the same data folder. Throughout, 0 means an answer was given, 2 a
// wrong call, and 3 a report that cannot be read or cannot tell.
const std::string kSample = SX_SOURCE_DIR "/data/sample/sample.qrp";

// Used by the fixture and by Cli() alike, so that a report is read under the same settings in
// process and through the program.
std::string DataFolder() { return testing::BinFolder() + "/Data"; }

// Files, registry and services; no processes, no installed programs.
WString SmallReport(bool cutInServices) {
  // The texts are chosen for the conversions the tests check: a size with a thousands comma,
  // attribute letters, an escape character inside a file name, the default registry value, and a
  // string value that carries its own quotes.
  WString text = MinimalHeader() +
                 Section(u"File Information", {u"^:c:1 Name\t2 Version\t3 Size\t4 Attributes", u"", u"C:\\Windows",
                                               u"notepad.exe\t10.0.1.2\t1,024\tah", u"\x1b[31mred.exe\t1.0\t1\ta"}) +
                 Section(u"Registry Information", {u"^:c:1 Name\t2 Type\t3 Value", u"", u"HKLM\\Software\\X",
                                                   u"(Default)\tREG_DWORD\t7", u"Path\tREG_SZ\t\"C:\\x\""});
  // Kept apart from the other sections so that it alone can be cut. The search for the "====="
  // runs from the end, so it meets the closing line even if the same characters stand earlier in
  // the section.
  const WString services = Section(u"Services", {u"^:c:1 Name\t2 Status\t3 Path\t4 Signature",
                                                 u"VlxSvc\tStarted\tC:\\v.exe\tSigned (Q)"});
  // Cut after the service's row, before the "=" line that closes the section.
  return text + (cutInServices ? services.substr(0, services.rfind(u"=====")) : services);
}

// The first line of `text` that begins with `head`, empty when none does.
std::string LineStarting(const std::string& text, const std::string& head) {
  // The line comes back without its line feed, so callers compare it whole.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 looks at the start of the line only, which makes it a prefix test.
    if (line.rfind(head, 0) == 0) return line;
  }
  return {};
}

// Gives a test a prepared run and a way to open report text. The temporary folder is redirected
// before the run is prepared, so that whatever the preparation or a report puts there lands in
// m_temp. Open() needs the setup that SetUp() leaves in m_setup.
class ReportLookInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
    cli::RunOptions options;
    options.strData = DataFolder();
    m_setup = cli::PrepareRun(options, cli::ChooseRulesTrust(options, RunKind::kReport));
    // A fatal failure here keeps the test body from running, so Open() may dereference m_setup
    // without a test of its own.
    ASSERT_TRUE(m_setup);
  }
  std::unique_ptr<cli::CLookedReport> Open(const WString& text) {
    auto report = std::make_unique<cli::CLookedReport>(*m_setup);
    std::string message;
    // An ASSERT cannot stand in a function that returns a value. A report that fails to open is
    // therefore recorded as a failure with its message, and is still returned to the test.
    EXPECT_TRUE(report->Open(m_reports.Write("case.qrp", testing::Utf16LeBytes(text)), &message)) << message;
    return report;
  }

  // The order of these members matters, since they are destroyed from the last to the first: the
  // setup goes while the override is still in force, and the override ends while its folder still
  // exists. A test's report is a local and goes before all of them.
  TempDir m_temp;
  std::optional<testing::CTempFolderOverride> m_tempOverride;
  TempDir m_reports;
  std::optional<cli::RunSetup> m_setup;
};

TEST_F(ReportLookInProcess, QuestionsAreAnsweredAsTheChecksAskThem) {
  // A "no" comes with 0 when the report settles it and with 3 when the section is lacking or cut
  // before the row was met. The file row shows the conversions: "ah" becomes 0x20 | 0x02 = 0x22,
  // and "1,024" becomes 1024. Keys are given in other letter case than the report's to show that
  // case does not count.
  const struct {
    const char* what;
    bool cut;
    std::vector<std::string> args;
    int exitCode;
    const char* out;    // the whole output, or nullptr
    const char* error;  // in the error, or nullptr for none
  } cases[] = {
      {"a file's row", false, {"file", "c:\\windows\\NOTEPAD.exe"}, 0,
       "exists      yes\nattributes  0x00000022\nsize        1024\nversion     10.0.1.2\n", nullptr},
      {"one field", false, {"file", "c:\\windows\\notepad.exe", "size"}, 0, "size  1024\n", nullptr},
      {"a file not there", false, {"file", "c:\\windows\\none.exe", "exists"}, 0, "exists  no\n", nullptr},
      {"a field there is none of", false, {"file", "c:\\windows\\notepad.exe", "colour"}, 2, "",
       "usage: report query FILE file PATH"},
      {"a key, trailing separator", false, {"regkey", "hklm\\software\\x\\"}, 0, "listed  yes\nstatus  0\n", nullptr},
      {"the default value", false, {"regvalue", "HKLM\\Software\\X", ""}, 0, "number  7 (0x00000007)\n", nullptr},
      {"a string without its quotes", false, {"regvalue", "hklm\\software\\x", "path"}, 0, "string  \"C:\\x\"\n",
       nullptr},
      {"a value not there", false, {"regvalue", "hklm\\software\\x", "none"}, 0, "value  not there\n", nullptr},
      {"a service", false, {"service", "vlxsvc"}, 0, "registered  yes\nrunning     yes\nsigned      yes\n", nullptr},
      {"a service not there", false, {"service", "other"}, 0, "registered  no\nrunning     no\nsigned      no\n",
       nullptr},
      {"a section the report lacks", false, {"process", "c:\\a.exe"}, 3, "runs  no\n",
       "the report cannot tell: the report holds no Processes and Modules section"},
      {"installed programs lacked", false, {"installed", "App"}, 3, nullptr, "holds no Installed Programs section"},
      {"a row found in a cut section", true, {"service", "VlxSvc"}, 0, nullptr, nullptr},
      {"not there in a cut section", true, {"service", "other"}, 3, nullptr,
       "the report ends inside its Services section"},
      {"an unknown kind", false, {"bogus", "x"}, 2, "", "unknown kind of question \"bogus\""},
      {"no question", false, {}, 2, "", "no question given"},
      {"a key too few", false, {"module", "*"}, 2, "", "usage: report query FILE module PROCESS DLL"},
      {"a document outside the folder", false, {"document", "..\\hosts"}, 2, "", "usage: report query FILE document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case, because the cut differs between them.
    const auto report = Open(SmallReport(c.cut));
    const cli::QueryAnswer answer = cli::AnswerQuery(report->Reader(), c.args);
    EXPECT_EQ(answer.nExitCode, c.exitCode);
    // A null `out` leaves the output unchecked, while "" demands that nothing was written.
    if (c.out) EXPECT_EQ(answer.strOut, c.out);
    if (c.error) {
      EXPECT_NE(answer.strError.find(c.error), std::string::npos) << answer.strError;
    } else {
      EXPECT_EQ(answer.strError, "");
    }
    // The list of kinds helps only a caller who named no kind or an unknown one; a known kind with
    // wrong arguments gets its own usage line. The empty test must come first, as args[0] does not
    // exist without arguments.
    EXPECT_EQ(answer.bListKinds, c.args.empty() || c.args[0] == "bogus");
  }
}

TEST_F(ReportLookInProcess, ShowGivesTheDocumentedJson) {
  // The cut lies in Services, so one report shows a whole section, a cut one and missing ones side
  // by side.
  const auto report = Open(SmallReport(true));
  const auto section = cli::ShownSectionByName("FILES");
  ASSERT_TRUE(section);
  // The parse throws on malformed JSON, which fails the test. The last argument chooses JSON over
  // text.
  const nlohmann::json out = nlohmann::json::parse(cli::ShowReport(report->Reader(), u"x.qrp", section, true));
  EXPECT_EQ(out["report"], "x.qrp");
  EXPECT_EQ(out["header"]["time"], nullptr);
  EXPECT_EQ(out["header"]["codePage"], 0);
  EXPECT_EQ(out["header"]["datePicture"]["pattern"], "yyyy-MM-dd tt h:mm:ss");
  EXPECT_EQ(out["ended"]["clean"], false);
  EXPECT_EQ(out["ended"]["cutInSection"], true);
  EXPECT_NE(out["ended"]["truncation"].get<std::string>().find("it ends inside its Services section"),
            std::string::npos);
  // Missing sections are listed too, so a section keeps its index whatever the report holds: 1 is
  // Files, 8 Services, 12 Events. The size is asserted first because indexing a const array past
  // its end is undefined.
  ASSERT_EQ(out["sections"].size(), kShownSectionCount);
  const nlohmann::json& files = out["sections"][1];
  EXPECT_EQ(files["name"], "Files");
  EXPECT_EQ(files["present"], true);
  EXPECT_EQ(files["whole"], true);
  EXPECT_EQ(files["lines"], 3);
  // Files are counted apart from lines: the same section has 3 lines but 2 files.
  EXPECT_EQ(files["rows"]["files"], 2);
  EXPECT_EQ(out["sections"][8]["name"], "Services");
  EXPECT_EQ(out["sections"][8]["whole"], false);
  EXPECT_EQ(out["sections"][4]["present"], false);
  EXPECT_EQ(out["sections"][12]["name"], "Events");
  EXPECT_EQ(out["unknown"]["count"], 0);
  const nlohmann::json& rows = out["section"]["tables"][0]["rows"];
  EXPECT_EQ(out["section"]["name"], "Files");
  EXPECT_EQ(out["section"]["tables"][0]["name"], "files");
  ASSERT_EQ(rows.size(), 2u);
  // The key joins the folder line and the name in the row below it. The fields keep the report's
  // own spelling, "1,024" and "ah", where a query answers 1024 and 0x00000022.
  EXPECT_EQ(rows[0]["key"], "C:\\Windows\\notepad.exe");
  EXPECT_EQ(rows[0]["fields"]["version"], "10.0.1.2");
  EXPECT_EQ(rows[0]["fields"]["size"], "1,024");
  EXPECT_EQ(rows[0]["fields"]["attr"], "ah");
  // Without --section there is no "section".
  EXPECT_FALSE(nlohmann::json::parse(cli::ShowReport(report->Reader(), u"x.qrp", std::nullopt, true)).contains("section"));
}

TEST_F(ReportLookInProcess, ShowTextIsAlignedAndShowsNoControlCharacter) {
  const auto report = Open(SmallReport(false));
  const std::string text = cli::ShowReport(report->Reader(), u"x.qrp", cli::ShownSectionByName("files"), false);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // Of the two backslashes in the expected text, the first is the path separator and the second
  // begins \x1B, the visible form of the escape character.
  EXPECT_NE(text.find("C:\\Windows\\\\x1B[31mred.exe"), std::string::npos) << text;
  EXPECT_EQ(LineStarting(text, "ended "), "ended             cleanly") << text;
  EXPECT_NE(text.find("  Files                  whole    3      0        files 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Processes and Modules  missing\n"), std::string::npos) << text;
  // The rows' columns line up under their heads.
  const std::size_t head = text.find("    KEY ");
  ASSERT_NE(head, std::string::npos) << text;
  const std::string headLine = text.substr(head, text.find('\n', head) - head);
  const std::size_t row = text.find("    C:\\Windows\\notepad.exe");
  ASSERT_NE(row, std::string::npos);
  const std::string rowLine = text.substr(row, text.find('\n', row) - row);
  // The other row has the wider key: with \x1B written out it takes 26 characters against 22 for
  // notepad.exe's. The columns line up only if the width is taken from the escaped text and the
  // shorter key is padded.
  EXPECT_EQ(headLine.find("VERSION"), rowLine.find("10.0.1.2")) << headLine << "\n" << rowLine;
  EXPECT_EQ(headLine.find("ATTR"), rowLine.find("ah")) << headLine << "\n" << rowLine;
}

TEST_F(ReportLookInProcess, ASectionOfManyRowsGoesOutInPieces) {
  WString files = u"^:c:1 Name\t2 Size\r\n\r\nC:\\Many\r\n";
  // A text row takes about 45 bytes, so 3000 of them come to some 135,000, well over what one
  // piece may hold.
  for (int i = 0; i < 3000; ++i) files += u"file" + FromAscii(std::to_string(i)) + u".dat\t" + FromAscii(std::to_string(i)) + u"\r\n";
  const auto report = Open(MinimalHeader() + Lines({u"File Information", u"====="}) + files + u"=====\r\n");
  for (const bool json : {true, false}) {
    SCOPED_TRACE(json);
    std::vector<std::string> pieces;
    // The callback copies the piece into a string, since a view need not stay valid after the
    // call.
    cli::WriteReportLook(report->Reader(), u"x.qrp", cli::ShownSectionByName("Files"), json,
                         [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_GT(pieces.size(), 2u);
    std::string whole;
    for (const std::string& piece : pieces) {
      EXPECT_LT(piece.size(), std::size_t{70'000});
      whole += piece;
    }
    // Joined in order, the pieces must equal the listing made in one go, so a cut between pieces
    // neither loses nor repeats a byte.
    EXPECT_EQ(whole, cli::ShowReport(report->Reader(), u"x.qrp", cli::ShownSectionByName("Files"), json));
    if (json) {
      const nlohmann::json out = nlohmann::json::parse(whole);
      ASSERT_EQ(out["section"]["tables"][0]["rows"].size(), 3000u);
      EXPECT_EQ(out["section"]["tables"][0]["rows"][2999]["fields"]["size"], "2999");
    } else {
      EXPECT_NE(whole.find("  files (3000)\n"), std::string::npos);
      EXPECT_NE(whole.find("\n    C:\\Many\\file2999.dat  file2999.dat  2999\n"), std::string::npos);
    }
  }
}

TEST(ReportLookSections, NamesAreTheSectionsWithoutCase) {
  // The result is an optional index, and an empty one equals no number, so an unknown name fails
  // here as well.
  EXPECT_EQ(cli::ShownSectionByName("processes and modules"), static_cast<std::size_t>(ReportSection::kProcesses));
  EXPECT_EQ(cli::ShownSectionByName("Events"), kShownEvents);
  // A name must match in full; the beginning of one is not enough.
  EXPECT_FALSE(cli::ShownSectionByName("Process"));
  EXPECT_FALSE(cli::ShownSectionByName(""));
  EXPECT_NE(cli::ShownSectionNames().find("\"Installed Programs\", \"Winsock\", \"Miscellaneous\", \"Events\""),
            std::string::npos);
}

// --- through the program -------------------------------------------------------

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps CR LF and the two-byte characters as they are, which the cut at an exact
  // byte count relies on. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

testing::ProgramResult Cli(std::vector<std::string> args) {
  args.insert(args.end(), {"--data", DataFolder()});
  return testing::RunProgram("solvix-cli", args);
}

TEST(ReportLookProgram, ShowsTheSampleAndAnswersItsQuestions) {
  const testing::ProgramResult show = Cli({"report", "show", kSample, "--json", "--section", "services"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  const nlohmann::json out = nlohmann::json::parse(show.out);
  // These values and the counts below belong to the sample report: a change to the sample must be
  // followed here.
  EXPECT_EQ(out["header"]["time"], "2024-03-05 14:30:15");
  EXPECT_EQ(out["header"]["folders"]["system"], "c:\\windows\\system32");
  EXPECT_EQ(out["sections"][1]["rows"]["files"], 29);
  EXPECT_EQ(out["unknown"]["count"], 4);
  EXPECT_EQ(out["section"]["tables"][0]["rows"].size(), 8u);
  EXPECT_EQ(out["ended"]["clean"], true);

  const testing::ProgramResult text = Cli({"report", "show", kSample});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(LineStarting(text.out, "ended "), "ended             cleanly") << text.out;

  const testing::ProgramResult version = Cli({"report", "query", kSample, "file", "C:\\Windows\\notepad.exe", "version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "version  10.0.19041.3996\n");
  const testing::ProgramResult hosts = Cli({"report", "query", kSample, "document", "hosts"});
  EXPECT_EQ(hosts.exitCode, 0) << hosts.err;
  EXPECT_NE(hosts.out.find("127.0.0.1       update.quorin.example"), std::string::npos) << hosts.out;
}

TEST(ReportLookProgram, UsageErrorsNameWhatMayBeGiven) {
  const testing::ProgramResult section = Cli({"report", "show", kSample, "--section", "Nope"});
  EXPECT_EQ(section.exitCode, 2);
  EXPECT_NE(section.err.find("no section \"Nope\"; the sections: \"Products\", \"Files\""), std::string::npos)
      << section.err;
  // An unknown kind is told before the report is read: there is no report.
  const testing::ProgramResult kind = Cli({"report", "query", "missing.qrp", "bogus"});
  EXPECT_EQ(kind.exitCode, 2);
  EXPECT_NE(kind.err.find("unknown kind of question \"bogus\"; the kinds:\n  file PATH"), std::string::npos)
      << kind.err;
  EXPECT_NE(kind.err.find("\n  regvalue KEY NAME "), std::string::npos) << kind.err;
}

TEST(ReportLookProgram, DamagedReportsGiveTheReadersErrorsOrSayTheyAreCut) {
  TempDir dir;
  const std::string full = ReadBytes(kSample);
  WString many = u"^:dt:x\r\n=\r\n";
  // This text has no section label either, yet the case expects the size error, so the limit must
  // be met before the missing label is reported.
  for (int i = 0; i < 1'000'001; ++i) many += u"a\r\n";
  // The cut case clears the lowest bit of half the size, so that no two-byte character is split:
  // 1006 bytes give 503, then 502. It is the one damaged report that still opens, hence 0 and no
  // error.
  const struct {
    const char* what;
    std::string bytes;  // empty: no file at all
    bool folder;
    int exitCode;
    const char* error;
  } cases[] = {
      {"no such file", "", false, 3, "no such file"},
      {"a folder", "", true, 3, "a folder, not a report file"},
      {"no label", "^:dt:x\r\n=\r\nanything\r\n", false, 3,
       ": no section of Solvara.ini's [QrnReport] labels found: not a system report"},
      {"too many lines", testing::Utf16LeBytes(many), false, 3, "larger than a system report may be"},
      {"cut at half", full.substr(0, full.size() / 2 & ~std::size_t{1}), false, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = ToUtf8(dir.W(std::string(c.what) + ".qrp"));
    // The first case makes neither folder nor file, so its path names nothing.
    if (c.folder) std::filesystem::create_directory(path);
    if (!c.bytes.empty()) dir.Write(std::string(c.what) + ".qrp", c.bytes);
    const testing::ProgramResult show = Cli({"report", "show", path, "--json"});
    EXPECT_EQ(show.exitCode, c.exitCode) << show.err;
    if (c.error) {
      EXPECT_NE(show.err.find(c.error), std::string::npos) << show.err;
      EXPECT_EQ(show.out, "");
      // A query opens the report the same way, so it must fail with the same code and message as
      // show.
      const testing::ProgramResult query = Cli({"report", "query", path, "service", "vlxsvc"});
      EXPECT_EQ(query.exitCode, c.exitCode);
      EXPECT_NE(query.err.find(c.error), std::string::npos) << query.err;
      continue;
    }
    const nlohmann::json out = nlohmann::json::parse(show.out);
    EXPECT_EQ(out["ended"]["clean"], false);
    EXPECT_NE(out["ended"]["truncation"].get<std::string>().find("its last line has no line end"), std::string::npos);
    // What was cut away cannot be told; what was read can.
    const testing::ProgramResult lost = Cli({"report", "query", path, "installed", "nothing"});
    EXPECT_EQ(lost.exitCode, 3) << lost.out;
    EXPECT_NE(lost.err.find("the report cannot tell: the report holds no Installed Programs section (it is truncated)"),
              std::string::npos)
        << lost.err;
    // The Files section stands in the half that was kept, so the answer is as good as from the
    // full report.
    const testing::ProgramResult kept = Cli({"report", "query", path, "file", "c:\\windows\\notepad.exe", "exists"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, "exists  yes\n");
  }
}

}  // namespace
}  // namespace solvix
