// solvix-cli scan --report, run as a user runs it: a report written as the
// collector writes it (Korean labels), a data folder whose settings file maps
// the labels, and rule files enciphered with `solvix-cli rules encrypt`.
//
// The rules here decide the same way whichever report forms the checks have:
// the product and the file they look for are not in the report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/report_writer.h"
#include "tests/support/noise_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix {
namespace {

using report_testing::ReportDescription;
using report_testing::ReportLabels;
using testing::CTempFolderOverride;
using testing::ProgramResult;
using testing::RunCliOnUnsignedRules;
using testing::RunProgram;
using testing::TempDir;

ReportDescription SmallReport() {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrEnvironment = {{u"windir", u"C:\\WINDOWS"}, {u"ProgramFiles", u"C:\\Program Files"}};
  d.arrFolders = {{u"C:\\WINDOWS", {{u"explorer.exe", u"10.0.19041.4046", u"5,116,008", u"a", u"", u"", u""}}, {}}};
  // A document, which the reader extracts into the run's work folder.
  d.arrDocuments = {{u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts", {u"127.0.0.1 localhost"}}};
  return d;
}

class ReportScanCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(m_data.path() / "Troubles");
    const ReportLabels english = ReportLabels::English();
    const ReportLabels korean = ReportLabels::Korean();
    m_data.Write("Solvara.ini",
                 testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english, &korean}) +
                                       u"[Rules]\r\nFileKey=7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E\r\n"));
    Encipher("product.db",
             "product=pestora\n"
             "installpath=\"HKLM\\SOFTWARE\\Quorin\\Pestora\\InstallPath\"\n"
             "exist_regkey_and=\"HKLM\\SOFTWARE\\Quorin\\Pestora\"\n");
    Encipher("Troubles/pestora.db",
             "id=PS-1\n"
             "product=common\n"
             "description_en_us=Pestora left its program in the Windows folder\n"
             "exist_file_and=\"%windir%\\pestora.exe\"\n");
    ASSERT_EQ(report_testing::WriteReport(SmallReport(), ReportLabels::Korean(), m_reports.W(), u"pc.qrp"),
              kErrorSuccess);
    m_strReport = ToUtf8(m_reports.W("pc.qrp"));
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
  }

  void TearDown() override {
    m_tempOverride.reset();
    // Whatever the runs made in the temporary folder is gone.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
  }

  void Encipher(const std::string& name, const std::string& text) {
    const WString plain = m_data.Write("plain.txt", text);
    const ProgramResult r = RunProgram("solvix-cli", {"rules", "encrypt", ToUtf8(plain), ToUtf8(m_data.W(name)),
                                                      "--data", ToUtf8(m_data.W())});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::filesystem::remove(m_data.path() / "plain.txt");
  }

  ProgramResult Scan(const std::string& report, bool json) {
    // Status texts one per line, so that the tests can look for them.
    std::vector<std::string> args{"scan", "--report", report, "--data", ToUtf8(m_data.W()), "--verbose"};
    if (json) args.emplace_back("--json");
    return RunCliOnUnsignedRules(args);
  }

  // scan --report with the reports given in order, then `extra`.
  ProgramResult Triage(const std::vector<std::string>& reports, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"scan", "--report"};
    args.insert(args.end(), reports.begin(), reports.end());
    args.insert(args.end(), {"--data", ToUtf8(m_data.W())});
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCliOnUnsignedRules(args);
  }

  static std::vector<nlohmann::json> Records(const std::string& out) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line, nullptr, false));
    return records;
  }

  TempDir m_data;
  TempDir m_reports;
  TempDir m_temp;
  std::string m_strReport;
  std::optional<CTempFolderOverride> m_tempOverride;
};

TEST_F(ReportScanCli, ScanOpensTheReportAndWalksEveryRuleFile) {
  ProgramResult r = Scan(m_strReport, true);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(nlohmann::json::accept(r.out)) << r.out;
  // A report that was read lists the placeholder row when nothing is found.
  const nlohmann::json expected = nlohmann::json::parse(
      R"js({"rows":[{"id":"00","description":"탐지된 내역이 없습니다","detail":null}],"notJudged":[],
            "truncated":null,"productMissing":true})js");
  EXPECT_EQ(nlohmann::json::parse(r.out), expected);
  for (const char* status : {"Gathering the qrnreport's information...", "Scaning product(pestora)...",
                             "Scaning trouble(PS-1)..."}) {
    EXPECT_NE(r.err.find(status), std::string::npos) << status << "\n" << r.err;
  }

  r = Scan(m_strReport, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Id  Description\n"
            "00  탐지된 내역이 없습니다\n"
            "(the guarded product was not found)\n");
}

#ifndef _WIN32
// Where no work folder of the program's own can be made (here the
// temporary folder is a file) a report scan stops before it reads anything:
// the report's documents would have nowhere safe to go. The test's own
// temporary folder stays usable: only the program is told the file.
TEST_F(ReportScanCli, ScanWithoutAWorkFolderOfItsOwnStopsWithTwo) {
  const std::string file = ToUtf8(m_reports.Write("not-a-folder", "x"));
  const std::string cli = testing::BinFolder() + "/solvix-cli";
  const std::string data = ToUtf8(m_data.W());
  const std::vector<std::string> runs[] = {
      {"TMPDIR=" + file, cli, "scan", "--report", m_strReport, "--data", data, "--unsigned-rules"},
      {"TMPDIR=" + file, cli, "scan", "--report", m_strReport, m_strReport, "--data", data, "--jobs", "2", "--unsigned-rules"},
  };
  for (const std::vector<std::string>& args : runs) {
    const ProgramResult r = testing::RunProgramFile("/usr/bin/env", args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("no work folder of its own can be made in the temporary folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}
#endif

TEST_F(ReportScanCli, TextOutputShowsTheControlCharactersOfRulesAndReports) {
  // A trouble whose id and description carry terminal escape sequences (a
  // new title, a cleared screen, a line break that would forge a row) and a
  // Korean text: text mode shows each control character as \xHH, the progress lines and
  // --explain alike; JSON keeps the texts as they are, escaped its own way.
  Encipher("Troubles/pestora.db",
           "id=PS-\x1b[2J1\n"
           "product=common\n"
           "description_en_us=Title \x1b]0;owned\x07 \xed\x8c\x8c\xec\x9d\xbc\tx\x7f\xc2\x9b\n"
           "exist_file_and=\"%windir%\\explorer.exe\"\n");
  const std::string path = m_strReport;

  const ProgramResult text = Triage({path}, {"--verbose", "--explain", "--lang", "en_us"});
  EXPECT_EQ(text.exitCode, 1) << text.err;
  EXPECT_NE(text.out.find("PS-\\x1B[2J1  Title \\x1B]0;owned\\x07 \xed\x8c\x8c\xec\x9d\xbc\\x09x\\x7F\\x9B\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.err.find("Scaning trouble(PS-\\x1B[2J1)"), std::string::npos) << text.err;
  for (const std::string* output : {&text.out, &text.err}) {
    for (const char control : {'\x1b', '\x07', '\x7f', '\t'}) {
      EXPECT_EQ(output->find(control), std::string::npos) << int{control} << "\n" << *output;
    }
    EXPECT_EQ(output->find("\xc2\x9b"), std::string::npos) << *output;
  }

  const ProgramResult json = Triage({path}, {"--json", "--lang", "en_us"});
  EXPECT_EQ(json.exitCode, 1) << json.err;
  const nlohmann::json rows = nlohmann::json::parse(json.out, nullptr, false)["rows"];
  ASSERT_TRUE(rows.is_array() && !rows.empty()) << json.out;
  EXPECT_EQ(rows[0]["id"], "PS-\x1b[2J1");
  EXPECT_EQ(rows[0]["description"], "Title \x1b]0;owned\x07 \xed\x8c\x8c\xec\x9d\xbc\tx\x7f\xc2\x9b");
}

TEST_F(ReportScanCli, FileThatIsNoReportListsNothingAndFailsWithThree) {
  const std::string noise = testing::NoiseBytes(100 * 1024, 7);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"notes.qrp", "meeting notes\r\n=====\r\nno report in here\r\n"},
      {"noise.qrp", noise},
      {"empty.qrp", ""},
  };
  for (const auto& c : cases) {
    const std::string path = ToUtf8(m_reports.Write(c.name, c.bytes));
    const ProgramResult r = Scan(path, true);
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("solvix-cli: " + path +
                         ": no section of Solvara.ini's [QrnReport] labels found: not a system report, or written "
                         "in another language or encoding"),
              std::string::npos)
        << r.err;
    // Neither the nothing-found row nor a missing guarded product: no verdict at all.
    EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false),
              nlohmann::json::parse(R"js({"rows":[],"notJudged":[],"truncated":null,"productMissing":false})js"))
        << c.name;
    EXPECT_EQ(r.err.find("Scaning"), std::string::npos) << r.err;
  }
}

TEST_F(ReportScanCli, ReportPathThatNamesNoFileFailsWithThree) {
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {ToUtf8(m_reports.W("missing.qrp")), ": no such file"},
      {ToUtf8(m_reports.W()), ": a folder, not a report file"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Scan(c.path, true);
    EXPECT_EQ(r.exitCode, 3) << c.path;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// Several reports in one call: a JSON Lines record for each, in the order
// given, each failed one with the message its scan alone prints, and the
// others go on.
TEST_F(ReportScanCli, TriageWritesARecordPerReportInTheGivenOrder) {
  std::filesystem::copy_file(m_reports.path() / "pc.qrp", m_reports.path() / "pc2.qrp");
  const std::string second = ToUtf8(m_reports.W("pc2.qrp"));
  const std::string missing = ToUtf8(m_reports.W("missing.qrp"));
  const std::string notes = ToUtf8(m_reports.Write("notes.qrp", "meeting notes\r\nno report in here\r\n"));
  const std::string folder = ToUtf8(m_reports.W());
  const std::vector<std::string> reports{m_strReport, missing, notes, folder, second};
  const ProgramResult r = Triage(reports, {"--jobs", "2"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const std::vector<nlohmann::json> records = Records(r.out);
  ASSERT_EQ(records.size(), reports.size()) << r.out;
  const nlohmann::json verdict = nlohmann::json::parse(
      R"js({"rows":[{"id":"00","description":"탐지된 내역이 없습니다","detail":null}],"notJudged":[],
            "truncated":null,"productMissing":true,"error":null})js");
  for (std::size_t i = 0; i < reports.size(); ++i) {
    nlohmann::json record = records[i];
    ASSERT_TRUE(record.is_object()) << r.out;
    EXPECT_EQ(record["report"], reports[i]);
    record.erase("report");
    if (reports[i] == m_strReport || reports[i] == second) {
      EXPECT_EQ(record, verdict) << i;
      continue;
    }
    EXPECT_EQ(record["rows"], nlohmann::json::array()) << i;
    EXPECT_EQ(record["productMissing"], false) << i;
    ASSERT_TRUE(record["error"].is_string()) << record.dump();
    const ProgramResult alone = Scan(reports[i], true);
    EXPECT_EQ(alone.exitCode, 3);
    EXPECT_NE(alone.err.find("solvix-cli: " + record["error"].get<std::string>() + "\n"), std::string::npos)
        << record["error"] << "\n" << alone.err;
  }
}

TEST_F(ReportScanCli, TriageWithoutTroublesExitsZeroAndSummarises) {
  std::filesystem::copy_file(m_reports.path() / "pc.qrp", m_reports.path() / "pc2.qrp");
  const std::string second = ToUtf8(m_reports.W("pc2.qrp"));
  ProgramResult r = Triage({m_strReport, second}, {});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Records(r.out).size(), 2u) << r.out;
  // Stderr is no terminal: no progress, and no status texts of the runs.
  EXPECT_EQ(r.err, "");

  r = Triage({m_strReport, second}, {"--summary", "--verbose"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Reports  Id  Description\n2 reports scanned, 0 with troubles, 0 failed\n");
  // A line for every finished report.
  for (const std::string& report : {m_strReport, second}) {
    EXPECT_NE(r.err.find(" " + report + ": no troubles\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(r.err.find("Scaning"), std::string::npos) << r.err;

  r = Triage({m_strReport, ToUtf8(m_reports.W("missing.qrp"))}, {"--summary", "--json"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false),
            nlohmann::json::parse(R"js({"troubles":[],"notJudged":[],"scanned":2,"withTroubles":0,"failed":1})js"))
      << r.out;
}

// A report whose scan met a rule file it could not use is a failed one, and
// the troubles it listed count nowhere: its rows are no verdict.
TEST_F(ReportScanCli, TriageCountsNoTroubleOfAFailedReport) {
  Encipher("Troubles/explorer.db",
           "id=PS-2\n"
           "product=common\n"
           "description_en_us=Explorer is there\n"
           "exist_file_and=\"%windir%\\explorer.exe\"\n");
  ProgramResult r = Triage({m_strReport}, {"--summary", "--json"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false),
            nlohmann::json::parse(R"js({"troubles":[{"id":"PS-2","description":"Explorer is there","reports":1}],
                                        "notJudged":[],"scanned":1,"withTroubles":1,"failed":0})js"))
      << r.out;

  // A rule file that does not decipher to its end, read after the one that finds.
  m_data.Write("Troubles/zz.db", testing::NoiseBytes(4096, 3));
  const ProgramResult alone = Scan(m_strReport, true);
  EXPECT_EQ(alone.exitCode, 3) << alone.err;
  EXPECT_NE(alone.out.find("PS-2"), std::string::npos) << alone.out;
  r = Triage({m_strReport}, {"--summary", "--json"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false),
            nlohmann::json::parse(R"js({"troubles":[],"notJudged":[],"scanned":1,"withTroubles":0,"failed":1})js"))
      << r.out;
  r = Triage({m_strReport}, {"--jobs", "1"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const std::vector<nlohmann::json> records = Records(r.out);
  ASSERT_EQ(records.size(), 1u) << r.out;
  // The message the scan alone prints.
  const std::string error = records[0]["error"].is_string() ? records[0]["error"].get<std::string>() : "";
  EXPECT_NE(error.find("zz.db: cannot be deciphered to its end"), std::string::npos) << r.out;
  EXPECT_NE(alone.err.find("solvix-cli: " + error + "\n"), std::string::npos) << alone.err;
  EXPECT_NE(records[0]["rows"].dump().find("PS-2"), std::string::npos) << r.out;
}

#ifndef _WIN32
// On a terminal the progress is one line that rewrites itself: reports done,
// troubles found, time left; it steps aside for every record.
TEST_F(ReportScanCli, TriageShowsItsProgressOnATerminal) {
  std::filesystem::copy_file(m_reports.path() / "pc.qrp", m_reports.path() / "pc2.qrp");
  const std::vector<std::string> args{"scan", "--report", m_strReport, ToUtf8(m_reports.W("pc2.qrp")), "--data",
                                      ToUtf8(m_data.W()), "--jobs", "1"};
  ProgramResult r = testing::StripUnsignedRulesNotice(
        testing::RunProgramOnTerminal("solvix-cli", testing::WithUnsignedRules(args)));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Records(r.out).size(), 2u) << r.out;
  // The time left after the first report is an estimate: "m:ss left".
  const std::string first = "\r1/2 reports, 0 troubles found, ";
  ASSERT_EQ(r.err.compare(0, first.size(), first), 0) << r.err;
  const std::string left = r.err.substr(first.size(), 9);
  EXPECT_TRUE(left.size() == 9 && left[1] == ':' && left.substr(4) == " left") << r.err;
  const std::string cleared = "\r" + std::string(40, ' ') + "\r";
  EXPECT_EQ(r.err, first + left + cleared + "\r2/2 reports, 0 troubles found, 0:00 left" + cleared);

  std::vector<std::string> quiet = args;
  quiet.emplace_back("--quiet");
  r = testing::StripUnsignedRulesNotice(
        testing::RunProgramOnTerminal("solvix-cli", testing::WithUnsignedRules(quiet)));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}
#endif

// The test's own rules are not signed: refused without --unsigned-rules,
// and with it every record and the summary say so, beside one warning.
TEST_F(ReportScanCli, UnsignedRulesAreRefusedOrNamedInEveryRecord) {
  std::filesystem::copy_file(m_reports.path() / "pc.qrp", m_reports.path() / "pc2.qrp");
  const std::vector<std::string> base{"scan", "--report", m_strReport, ToUtf8(m_reports.W("pc2.qrp")), "--data",
                                      ToUtf8(m_data.W()), "--jobs", "2"};
  ProgramResult r = RunProgram("solvix-cli", base);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("are refused: the rules are not signed"), std::string::npos) << r.err;

  const std::string warning = "solvix-cli: warning: --unsigned-rules: the rules of " + ToUtf8(m_data.W()) +
                              " are carried out without checking who wrote them\n";
  std::vector<std::string> args = base;
  args.emplace_back("--unsigned-rules");
  r = RunProgram("solvix-cli", args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, warning);
  const std::vector<nlohmann::json> records = Records(r.out);
  ASSERT_EQ(records.size(), 2u) << r.out;
  for (const nlohmann::json& record : records) EXPECT_EQ(record["unsignedRules"], true) << record;

  args.insert(args.end(), {"--summary", "--json"});
  r = RunProgram("solvix-cli", args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false)["unsignedRules"], true) << r.out;
}

// One report alone is the plain scan (the tests above); --jobs or --summary
// make it a triage of one.
TEST_F(ReportScanCli, OneReportIsATriageOnlyWithJobsOrSummary) {
  const ProgramResult plain = Scan(m_strReport, true);
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("report"));

  const ProgramResult one = Triage({m_strReport}, {"--jobs", "1"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  const std::vector<nlohmann::json> records = Records(one.out);
  ASSERT_EQ(records.size(), 1u) << one.out;
  EXPECT_EQ(records[0]["report"], m_strReport);
  EXPECT_EQ(records[0]["rows"], nlohmann::json::parse(plain.out)["rows"]);

  const struct {
    std::vector<std::string> args;
    const char* message;
  } usage[] = {
      {{"scan", "--summary", "--data", ToUtf8(m_data.W())}, "--jobs and --summary go with --report"},
      {{"scan", "--report", m_strReport, m_strReport, "--explain", "--data", ToUtf8(m_data.W())},
       "--explain scans one report"},
      {{"scan", "--report", m_strReport, "--summary", "--html", ToUtf8(m_data.W()) + "/page.html", "--data",
        ToUtf8(m_data.W())},
       "--html scans one report"},
      {{"scan", "--report", m_strReport, "--jobs", "0", "--data", ToUtf8(m_data.W())}, "--jobs"},
  };
  for (const auto& u : usage) {
    const ProgramResult r = RunCliOnUnsignedRules(u.args);
    EXPECT_EQ(r.exitCode, 2) << u.message;
    EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// The README's main job: the bundled rules (as the build enciphers them into
// bin/Data) over the shipped sample report, a PC with Vaultline installed.
TEST(ReportScanCliSample, BundledRulesListTheTroublesOfTheSampleReport) {
  TempDir temp;
  std::optional<CTempFolderOverride> tempOverride;
  tempOverride.emplace(ToUtf8(temp.W()));
  const ProgramResult r = RunProgram("solvix-cli", {"scan", "--report", SX_SOURCE_DIR "/data/sample/sample.qrp",
                                                    "--data", testing::BinFolder() + "/Data", "--json", "--verbose"});
  tempOverride.reset();
  EXPECT_EQ(r.exitCode, 1) << r.err;  // troubles were found
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << r.out;
  EXPECT_EQ(result["productMissing"], false);
  std::vector<std::string> ids;
  for (const auto& row : result["rows"]) ids.push_back(row["id"].get<std::string>());
  // Found: the firewall driver is stopped (VL-1004), two running services
  // are unsigned (VL-1006), the System log holds the filter driver's start
  // failure of 14:28 (VL-1007), the service's trace log holds an engine
  // start failure wrapped onto a second line (VL-1008), the update agent's
  // enciphered log holds a download error (VL-2004), the hosts file sends
  // the update server to 127.0.0.1 (VL-2003), a policy value turns real-time
  // scanning off (VL-3101), the engine DLL is version 3.1 (VL-3201), the
  // service log is 179 MB (VL-3207), the Vaultline build is 318, older than
  // 400 (VL-6006),
  // nProtect Netizen's Winsock provider is installed (VL-6003), the Internet
  // Explorer components are 11.0.19041.3636, older than the web protection
  // needs (VL-5002), only 7412 free system page-table entries are left
  // (VL-5003), the WMI status reads "WMI repository is inconsistent"
  // (VL-5004), a keyboard hook is loaded in Explorer (VL-3304) and the
  // maker's certificate is among the untrusted ones (VL-6004). Not found,
  // among others: the real-time scan service runs (VL-1001, VL-3301), the
  // update settings are right (VL-2002), the engine DLL is large enough
  // (VL-1003), and troubles whose checks have no report form (VL-1002,
  // VL-1005, VL-3107, VL-3203, VL-6001, VL-6002, VL-6005, the filter
  // driver's link time stamp of VL-3205, which a report does not record,
  // the unsupported
  // Windows of VL-5001, and the network and clock troubles VL-4001 to
  // VL-4003). The trouble files are read in name order; the first one
  // (antivirus.txt) finds nothing, so the list starts with the placeholder
  // row.
  EXPECT_EQ(ids, (std::vector<std::string>{"00", "VL-1004", "VL-1006", "VL-1007", "VL-1008", "VL-3201",
                                           "VL-3207", "VL-6006", "VL-6003", "VL-5002", "VL-5003", "VL-5004", "VL-3304",
                                           "VL-3101", "VL-6004", "VL-2003", "VL-2004"}))
      << r.out;
  // Every trouble listed has its guide page in both languages.
  for (const std::string& id : ids) {
    if (id == "00") continue;
    for (const char* lang : {"ko_kr", "en_us"}) {
      const std::string page =
          std::string(SX_SOURCE_DIR "/data/Guide/BRVDG-") + id + "/" + lang + "/BRVDG-" + id + ".html";
      EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
    }
  }
  // The unsigned services go with their trouble as its detail text, in the
  // report's table order.
  for (const auto& row : result["rows"]) {
    if (row["id"] == "VL-1006") {
      EXPECT_EQ(
          row["detail"],
          "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<UnsignedServices>\r\n"
          "<Service>\r\n<NAME>msupdt64</NAME>\r\n<PATH>\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys</PATH>\r\n"
          "<COMPANY></COMPANY>\r\n<PRODUCT></PRODUCT>\r\n</Service>\r\n"
          "<Service>\r\n<NAME>npkcrypt</NAME>\r\n<PATH>C:\\Program Files (x86)\\NPKI\\npkcrypt.dll</PATH>\r\n"
          "<COMPANY>INCA Internet</COMPANY>\r\n<PRODUCT>nProtect KeyCrypt</PRODUCT>\r\n</Service>\r\n"
          "</UnsignedServices>\r\n");
    } else {
      EXPECT_TRUE(row["detail"].is_null()) << row["id"];
    }
  }
  EXPECT_NE(r.err.find("Scaning product(vaultline)..."), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// scan --html over the sample report: the same output as without it, and a
// page with every row, the unsigned services as a table and the guides.
TEST(ReportScanCliSample, HtmlWritesTheResultPageBesideTheUnchangedOutput) {
  TempDir temp;
  TempDir pages;
  std::optional<CTempFolderOverride> tempOverride;
  tempOverride.emplace(ToUtf8(temp.W()));
  const std::vector<std::string> args{"scan", "--report", SX_SOURCE_DIR "/data/sample/sample.qrp", "--data",
                                      testing::BinFolder() + "/Data", "--lang", "en_us", "--json", "--quiet"};
  auto withHtml = [&args](const std::string& path) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--html", path});
    return RunProgram("solvix-cli", all);
  };
  const ProgramResult plain = RunProgram("solvix-cli", args);
  const std::string pagePath = ToUtf8(pages.W("result page.html"));
  const ProgramResult r = withHtml(pagePath);
  tempOverride.reset();
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, plain.err);
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << r.out;
  const std::string page = ReadFileBytes(pages.path() / "result page.html");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"),
            std::string::npos);
  EXPECT_EQ(CountOf(page, " src="), 0u);  // nothing to fetch
  EXPECT_NE(page.find("sample.qrp</td>"), std::string::npos);
  EXPECT_NE(page.find("<td id=\"product\">found</td>"), std::string::npos);
  EXPECT_NE(page.find("<td id=\"language\">en_us</td>"), std::string::npos);

  // Every row in the scan's order, the placeholder row without a section;
  // every trouble of the sample has its guide page.
  const nlohmann::json& rows = result["rows"];
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(CountOf(page, "<tr class=\"result\">"), rows.size());
  std::size_t at = 0;
  for (const auto& row : rows) {
    const std::string id = row["id"];
    // Some descriptions hold an apostrophe ("Vaultline's").
    std::string description;
    for (const char c : row["description"].get<std::string>()) {
      description += c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    at = page.find("<td>" + description + "</td></tr>", at);
    EXPECT_NE(at, std::string::npos) << id;
    if (id != "00") EXPECT_NE(page.find(">" + id + " &mdash; "), std::string::npos) << id;
  }
  EXPECT_EQ(CountOf(page, "<section class=\"trouble\""), rows.size() - 1);
  EXPECT_EQ(CountOf(page, "<iframe class=\"guide\" sandbox "), rows.size() - 1);
  EXPECT_EQ(CountOf(page, "class=\"no-guide\""), 0u);
  EXPECT_NE(page.find("srcdoc=\"&lt;!DOCTYPE html&gt;\n&lt;html lang=&quot;en&quot;&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;h1&gt;Unsigned programs running as services&lt;/h1&gt;"), std::string::npos);
  // VL-1006's detail: one row per unsigned service.
  EXPECT_EQ(CountOf(page, "<table class=\"detail\">"), 1u);
  EXPECT_NE(page.find("<thead><tr><th>NAME</th><th>PATH</th><th>COMPANY</th><th>PRODUCT</th></tr></thead>\n"
                      "<tbody>\n"
                      "<tr><td>msupdt64</td><td>\\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys</td>"
                      "<td></td><td></td></tr>\n"
                      "<tr><td>npkcrypt</td><td>C:\\Program Files (x86)\\NPKI\\npkcrypt.dll</td><td>INCA Internet</td>"
                      "<td>nProtect KeyCrypt</td></tr>\n</tbody></table>"),
            std::string::npos);

  // A page that cannot be written: a message and 3, the output unchanged,
  // nothing left behind.
  const struct {
    std::string path;
    const char* message;
  } failures[] = {
      {ToUtf8(pages.W("no-such-folder")) + "/page.html", ": the result page cannot be written (no such folder)"},
      {ToUtf8(pages.W()), ": the result page cannot be written ("},
  };
  for (const auto& f : failures) {
    const ProgramResult failed = withHtml(f.path);
    EXPECT_EQ(failed.exitCode, 3) << f.path;
    EXPECT_EQ(failed.out, plain.out) << f.path;
    EXPECT_NE(failed.err.find(f.message), std::string::npos) << failed.err;
  }
  EXPECT_FALSE(std::filesystem::exists(pages.path() / "no-such-folder"));
  EXPECT_TRUE(std::filesystem::is_directory(pages.path()));
}

// scan --explain over the bundled rules and the sample report: what the
// scan lists stays the same, and every trouble is told line by line, by the
// line numbers of the plain rule files (kept with CR LF, as the program's
// rule files are).
class ExplainCli : public ::testing::Test {
 protected:
  ProgramResult ScanSample(std::vector<std::string> extra) {
    TempDir temp;
    std::optional<CTempFolderOverride> tempOverride;
    tempOverride.emplace(ToUtf8(temp.W()));
    std::vector<std::string> args{"scan", "--report", SX_SOURCE_DIR "/data/sample/sample.qrp", "--data",
                                  testing::BinFolder() + "/Data", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram("solvix-cli", args);
  }
};

TEST_F(ExplainCli, JsonKeepsTheRowsAndExplainsEveryTrouble) {
  const ProgramResult plain = ScanSample({"--json"});
  const ProgramResult explained = ScanSample({"--json", "--explain"});
  EXPECT_EQ(plain.exitCode, 1) << plain.err;
  EXPECT_EQ(explained.exitCode, 1) << explained.err;
  const nlohmann::json a = nlohmann::json::parse(plain.out, nullptr, false);
  const nlohmann::json b = nlohmann::json::parse(explained.out, nullptr, false);
  ASSERT_TRUE(a.is_object() && b.is_object()) << explained.out.substr(0, 400);
  EXPECT_EQ(a["rows"], b["rows"]);
  EXPECT_EQ(a["productMissing"], b["productMissing"]);
  EXPECT_FALSE(a.contains("explain"));

  const nlohmann::json& troubles = b["explain"];
  ASSERT_TRUE(troubles.is_array());
  std::vector<std::string> found;
  const nlohmann::json* av4002 = nullptr;
  for (const auto& t : troubles) {
    for (const char* key : {"id", "product", "file", "lines", "found", "outcome", "reason"}) {
      ASSERT_TRUE(t.contains(key)) << key << " in " << t.dump();
    }
    for (const auto& line : t["lines"]) {
      for (const char* key :
           {"line", "keyword", "params", "expanded", "result", "resultName", "gated", "finished", "and", "or"}) {
        ASSERT_TRUE(line.contains(key)) << key << " in " << line.dump();
      }
    }
    const std::string reason = t["reason"];
    const std::string outcome = t["outcome"];
    EXPECT_EQ(outcome, t["found"] ? "found" : outcome == "not judged" ? "not judged" : "not found") << t.dump();
    EXPECT_EQ(reason.rfind(outcome + ": ", 0), 0u) << reason;
    if (t["found"]) found.push_back(t["id"]);
    if (t["id"] == "AV-4002") av4002 = &t;
  }
  // The troubles explained as found are the rows the scan listed.
  std::vector<std::string> rows;
  for (const auto& row : b["rows"]) {
    if (row["id"] != "00") rows.push_back(row["id"]);
  }
  EXPECT_EQ(found, rows);

  // AV-4002: a product that a report scan does not test, an "%installpath%"
  // that expands to nothing, a false "_and" check and the line it gated.
  ASSERT_NE(av4002, nullptr);
  EXPECT_EQ((*av4002)["file"], "antivirus.db");
  EXPECT_EQ((*av4002)["product"], "v5ez2007");
  EXPECT_EQ((*av4002)["reason"], "not found: exist_process_and at line 14 came out false");
  const nlohmann::json& lines = (*av4002)["lines"];
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"js({"line":10,"keyword":"id","params":"AV-4002","expanded":"AV-4002",
      "result":0,"resultName":"ERROR_SUCCESS","gated":false,"finished":false,"and":-1,"or":-1})js"));
  EXPECT_EQ(lines[4]["params"], "\"%installpath%\\z5svc.exe\"");
  EXPECT_EQ(lines[4]["expanded"], "\"\\z5svc.exe\"");
  EXPECT_EQ(lines[4]["and"], 0);
  EXPECT_EQ(lines[4]["gated"], false);
  EXPECT_EQ(lines[5]["gated"], true);
}

TEST_F(ExplainCli, TextFollowsTheUnchangedTable) {
  const ProgramResult plain = ScanSample({});
  const ProgramResult explained = ScanSample({"--explain"});
  EXPECT_EQ(explained.exitCode, plain.exitCode);
  ASSERT_EQ(explained.out.compare(0, plain.out.size(), plain.out), 0) << explained.out.substr(0, 400);
  const std::string text = explained.out.substr(plain.out.size());
  for (const char* part : {
           "\nAV-4001 (product v5ez2007, antivirus.db)\n"
           "  line 4: id=AV-4001\n"
           "    result 0 (ERROR_SUCCESS), AND -1, OR -1\n",
           "  line 8: exist_z5engine_log_and=\"scan_log_z5\" \"error\"\n"
           "    result 0 (ERROR_SUCCESS), AND 0, OR -1\n"
           "  not found: exist_z5engine_log_and at line 8 came out false\n",
           "  line 14: exist_process_and=\"%installpath%\\z5svc.exe\"\n"
           "    expanded: \"\\z5svc.exe\"\n",
           "    result 0 (ERROR_SUCCESS), AND 0, OR -1, skipped by the entry gates\n",
           // A check without a report form finishes its trouble, which nobody then knows.
           "    result 50 (ERROR_NOT_SUPPORTED), AND -1, OR -1, finished\n"
           "  not judged: check_compatibility_list_and at line 8 returned 50 (ERROR_NOT_SUPPORTED)\n",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace solvix
