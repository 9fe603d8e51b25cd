// RunTriage in process over copies of the shipped sample report, with the
// bundled rules (bin/Data): what it writes, in which order, what the summary
// counts and how it stops.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/cli_common.h"
#include "cli/scan_output.h"
#include "cli/scan_run.h"
#include "cli/triage.h"
#include "platform/file.h"
#include "streams/secure_stream.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_folder_override.h"

namespace solvix {
namespace {

using cli::RunTriage;
using cli::TriageIo;
using cli::TriageOptions;
using testing::CTempFolderOverride;
using testing::TempDir;

class Triage : public ::testing::Test {
 protected:
  void SetUp() override {
    m_tempOverride.emplace(ToUtf8(m_temp.W()));
    cli::RunOptions options;
    options.strData = testing::BinFolder() + "/Data";
    options.bQuiet = true;
    m_setup = cli::PrepareRun(options, cli::ChooseRulesTrust(options, RunKind::kReport));
    ASSERT_TRUE(m_setup);
    // The report with what the collector put beside it, which every copy
    // in the same folder shares.
    std::filesystem::copy(SX_SOURCE_DIR "/data/sample", m_reports.path(), std::filesystem::copy_options::recursive);
  }

  void TearDown() override {
    // The override ends before the folder is checked. m_setup is still alive at that point, so the
    // check also requires that the prepared setup itself keeps nothing in the temporary folder.
    m_tempOverride.reset();
    // Every engine set removed its work folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
  }

  // Copies of the sample report named 1.qrp ... count.qrp.
  std::vector<WString> Copies(int count) {
    std::vector<WString> paths;
    for (int i = 1; i <= count; ++i) {
      const std::string name = std::to_string(i) + ".qrp";
      // Overwriting allows a second call within one test. Copies(3) gives 1.qrp, 2.qrp and 3.qrp
      // in that order, all with the same content and therefore with the same expected rows.
      std::filesystem::copy_file(m_reports.path() / "sample.qrp", m_reports.path() / name,
                                 std::filesystem::copy_options::overwrite_existing);
      paths.push_back(m_reports.W(name));
    }
    return paths;
  }

  struct Output {
    // Starts at a value that stands for "not run yet" and is replaced by the return value of
    // RunTriage.
    int exitCode = -1;
    std::string text;
    std::vector<std::string> writes;  // one call of the writer each
  };

  // The cancel callback receives the output gathered so far, so a test can tie the moment of
  // cancelling to what has already been written.
  Output Run(const std::vector<WString>& reports, unsigned jobs, bool summary = false, bool json = false,
             std::function<bool(const Output&)> cancel = {}) {
    TriageOptions options;
    options.arrReports = reports;
    options.nJobs = jobs;
    options.bSummary = summary;
    options.bJson = json;
    options.bQuiet = true;
    Output output;
    TriageIo io;
    // Capturing output by reference works because RunTriage has returned before output goes out of
    // scope. There is no lock here, even for two jobs: the writer must not be called from two
    // threads at once.
    io.write = [&output](std::string_view text) {
      output.text += text;
      // The text is copied, since a string_view need not outlive the call.
      output.writes.emplace_back(text);
    };
    if (cancel) io.cancelRequested = [&output, cancel] { return cancel(output); };
    output.exitCode = RunTriage(*m_setup, options, io);
    return output;
  }

  // Expects one JSON object per line. A line that does not parse fails the test but still takes a
  // place in the list, so the index of a record keeps matching the index of its report.
  static std::vector<nlohmann::json> Records(const std::string& text) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      records.push_back(nlohmann::json::parse(line, nullptr, false));
      EXPECT_TRUE(records.back().is_object()) << line;
    }
    return records;
  }

  // What the command line writes, as a record read back holds it.
  static nlohmann::json AsRecord(const cli::Json& written) { return nlohmann::json::parse(written.dump()); }

  // Rows with the id "00" do not count as troubles here. The others keep the order in which the
  // record lists them.
  static std::vector<std::string> TroubleIds(const nlohmann::json& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
      if (row["id"] != "00") ids.push_back(row["id"]);
    }
    return ids;
  }

  // Members are destroyed in reverse order, so the setup and the override go before the two
  // folders they may refer to. Keep the folders declared first.
  TempDir m_temp;
  TempDir m_reports;
  std::optional<CTempFolderOverride> m_tempOverride;
  std::optional<cli::RunSetup> m_setup;
};

TEST_F(Triage, RecordsComeInTheGivenOrderWithFailedReportsInPlace) {
  const std::vector<WString> copies = Copies(3);
  const WString notes = m_reports.Write("notes.qrp", "meeting notes\r\nno report in here\r\n");
  const WString missing = m_reports.W("missing.qrp");
  const std::vector<WString> reports{copies[0], missing, notes, copies[1], m_reports.W(), copies[2]};
  const Output out = Run(reports, 2);
  EXPECT_EQ(out.exitCode, cli::kExitFailure);
  const std::vector<nlohmann::json> records = Records(out.text);
  ASSERT_EQ(records.size(), reports.size()) << out.text;
  // A record is written whole, one at a time.
  EXPECT_EQ(out.writes.size(), reports.size());

  const struct {
    std::size_t index;
    std::string error;  // empty: a verdict
  } expected[] = {
      {0, ""},
      {1, ToUtf8(missing) + ": no such file"},
      {2, ToUtf8(notes) + ": no section of Solvara.ini's [QrnReport] labels found: not a system report, or "
              "written in another language or encoding"},
      {3, ""},
      {4, ToUtf8(m_reports.W()) + ": a folder, not a report file"},
      {5, ""},
  };
  for (const auto& e : expected) {
    const nlohmann::json& record = records[e.index];
    EXPECT_EQ(record["report"], ToUtf8(reports[e.index])) << e.index;
    if (e.error.empty()) {
      EXPECT_TRUE(record["error"].is_null()) << record.dump();
      EXPECT_EQ(record["productMissing"], false);
      // The troubles of the sample report (see the sample's scan test).
      EXPECT_EQ(TroubleIds(record["rows"]).size(), 16u) << record.dump();
      EXPECT_EQ(record["rows"], records[0]["rows"]);
    } else {
      EXPECT_EQ(record["error"], e.error);
      EXPECT_EQ(record["rows"], nlohmann::json::array());
      EXPECT_EQ(record["productMissing"], false);
    }
  }
}

// The settings file is read once, when the call is set up, and checked
// against the bundle then: one emptied after that (no labels, no [Path]) is
// never read, and the reports scan with the settings that were checked.
TEST_F(Triage, SettingsChangedAfterTheCheckAreNeverRead) {
  const std::vector<WString> copies = Copies(2);
  const std::string before = Run(copies, 2).text;
  TempDir data;
  std::filesystem::copy(testing::BinFolder() + "/Data", data.path(), std::filesystem::copy_options::recursive);
  cli::RunOptions options;
  options.strData = ToUtf8(data.W());
  options.bQuiet = true;
  m_setup = cli::PrepareRun(options, cli::ChooseRulesTrust(options, RunKind::kReport));
  ASSERT_TRUE(m_setup);
  std::ofstream(data.path() / "Solvara.ini", std::ios::binary | std::ios::trunc) << "; changed after the check\r\n";
  const Output out = Run(copies, 2);
  EXPECT_EQ(out.exitCode, cli::kExitFound);
  EXPECT_EQ(out.text, before);
  // Read again now, the bundle would refuse it.
  EXPECT_EQ(CRunSettings::Read(m_setup->bundle).Error(), kErrorInvalidImageHash);
}

// The rules a triage prepares once give every report what reading them at
// each report gives: the same rows, troubles not judged, truncation and
// errors, for healthy, cut and damaged reports and files that are none.
TEST_F(Triage, PreparedRulesGiveTheRecordsOfRulesReadAtEachReport) {
  std::vector<WString> reports = Copies(2);
  const std::filesystem::path full = m_reports.path() / "sample.qrp";
  std::filesystem::copy_file(full, m_reports.path() / "cut.qrp");
  std::filesystem::resize_file(m_reports.path() / "cut.qrp", std::filesystem::file_size(full) / 3 | 1);
  std::string damaged;
  ASSERT_EQ(ReadWholeFile(m_reports.W("sample.qrp"), &damaged), kErrorSuccess);
  for (std::size_t i = damaged.size() / 5; i < damaged.size(); i += 997) damaged[i] = '\x01';
  reports.insert(reports.begin() + 1, m_reports.W("cut.qrp"));
  reports.push_back(m_reports.Write("damaged.qrp", damaged));
  reports.push_back(m_reports.Write("notes.qrp", "meeting notes\r\n"));
  const std::vector<nlohmann::json> records = Records(Run(reports, 2).text);
  ASSERT_EQ(records.size(), reports.size());
  ASSERT_FALSE(m_setup->pPreparedRules);
  cli::CRunEngine readEachTime(*m_setup, RunKind::kReport);
  ASSERT_EQ(readEachTime.Ready(), kErrorSuccess);
  cli::RunHooks hooks;
  hooks.bOnCallingThread = true;
  std::size_t unjudged = 0, failed = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const cli::RunOutcome outcome = readEachTime.Run(cli::FullPathOf(reports[i]), hooks);
    ASSERT_TRUE(outcome.bCompleted);
    EXPECT_EQ(records[i]["rows"], AsRecord(cli::RowsJson(outcome.arrRows))) << i;
    EXPECT_EQ(records[i]["notJudged"], AsRecord(cli::UnjudgedJson(outcome.arrUnjudged))) << i;
    EXPECT_EQ(records[i]["truncated"].is_null(), outcome.strTruncation.empty()) << i;
    EXPECT_EQ(records[i]["error"].is_null(), outcome.arrUnusable.empty()) << i;
    unjudged += outcome.arrUnjudged.empty() ? 0 : 1;
    failed += outcome.arrUnusable.empty() ? 0 : 1;
  }
  EXPECT_GE(unjudged, 3u);
  EXPECT_GE(failed, 1u);
}

// Prepared rules are read once: a run that walks them lists what they held
// when they were prepared, though the trouble files are gone since.
TEST_F(Triage, PreparedRulesAreNotReadAgain) {
  TempDir data;
  std::filesystem::copy(testing::BinFolder() + "/Data", data.path(), std::filesystem::copy_options::recursive);
  cli::RunOptions options;
  options.strData = ToUtf8(data.W());
  options.bQuiet = true;
  options.bUnsignedRules = true;  // the files go below
  std::optional<cli::RunSetup> setup = cli::PrepareRun(options, cli::ChooseRulesTrust(options, RunKind::kReport));
  ASSERT_TRUE(setup);
  const WString report = cli::FullPathOf(Copies(1)[0]);
  cli::RunHooks hooks;
  hooks.bOnCallingThread = true;
  const cli::RunOutcome before = cli::CRunEngine(*setup, RunKind::kReport).Run(report, hooks);
  ASSERT_TRUE(before.arrUnusable.empty());
  setup->pPreparedRules = CPreparedRules::Prepare(setup->bundle, setup->key);
  std::filesystem::remove_all(data.path() / "Troubles");
  std::filesystem::remove(data.path() / "product.db");
  const cli::RunOutcome prepared = cli::CRunEngine(*setup, RunKind::kReport).Run(report, hooks);
  EXPECT_TRUE(prepared.arrUnusable.empty());
  EXPECT_EQ(cli::RowsJson(prepared.arrRows), cli::RowsJson(before.arrRows));
  EXPECT_EQ(cli::UnjudgedJson(prepared.arrUnjudged), cli::UnjudgedJson(before.arrUnjudged));
  setup->pPreparedRules.reset();
  EXPECT_FALSE(cli::CRunEngine(*setup, RunKind::kReport).Run(report, hooks).arrUnusable.empty());
}

// A report cut short keeps its rows in its record, says how it ended and
// which troubles were not judged, and counts as failed: its rows are no
// whole verdict.
TEST_F(Triage, ATruncatedReportSaysSoAndCountsAsFailed) {
  const std::vector<WString> copies = Copies(1);
  const std::filesystem::path full = m_reports.path() / "sample.qrp";
  const std::uintmax_t size = std::filesystem::file_size(full);
  std::filesystem::copy_file(full, m_reports.path() / "cut.qrp");
  std::filesystem::resize_file(m_reports.path() / "cut.qrp", size / 2 | 1);
  const std::vector<WString> reports{copies[0], m_reports.W("cut.qrp")};
  const Output out = Run(reports, 2);
  EXPECT_EQ(out.exitCode, cli::kExitFailure);
  const std::vector<nlohmann::json> records = Records(out.text);
  ASSERT_EQ(records.size(), 2u) << out.text;
  EXPECT_TRUE(records[0]["truncated"].is_null());
  EXPECT_TRUE(records[0]["error"].is_null());
  ASSERT_TRUE(records[1]["truncated"].is_string()) << records[1].dump();
  EXPECT_EQ(records[1]["truncated"].get<std::string>().rfind("the report is truncated: ", 0), 0u);
  EXPECT_GT(records[1]["notJudged"].size(), records[0]["notJudged"].size());
  for (const auto& row : records[1]["rows"]) {
    EXPECT_NE(std::find(records[0]["rows"].begin(), records[0]["rows"].end(), row), records[0]["rows"].end())
        << row.dump();
  }
  const Output summary = Run(reports, 2, true, true);
  const nlohmann::json totals = nlohmann::json::parse(summary.text, nullptr, false);
  EXPECT_EQ(totals["scanned"], 2);
  EXPECT_EQ(totals["failed"], 1);
  EXPECT_FALSE(totals["notJudged"].empty());
}

TEST_F(Triage, OneJobAndTwoWriteTheSameRecords) {
  std::vector<WString> reports = Copies(6);
  // The empty file goes in as the third of seven reports. It fails, which explains the failure
  // code expected from both runs.
  reports.insert(reports.begin() + 2, m_reports.Write("empty.qrp", ""));
  const Output one = Run(reports, 1);
  const Output two = Run(reports, 2);
  EXPECT_EQ(one.exitCode, cli::kExitFailure);
  EXPECT_EQ(two.exitCode, cli::kExitFailure);
  EXPECT_EQ(Records(one.text).size(), reports.size());
  // Compares the full text, so the number of jobs may change neither the order nor a single
  // character.
  EXPECT_EQ(one.text, two.text);
}

// Many reports over several jobs, with failures among them that finish far
// sooner than the reports around them: the records finish out of order, yet
// each job count writes exactly the records of one job, one whole record a
// write, in the given order.
TEST_F(Triage, ManyReportsOverSeveralJobsGiveTheRecordsOfOneJobInOrder) {
  std::vector<WString> reports = Copies(60);
  for (std::size_t at : {3u, 17u, 18u, 41u}) reports.insert(reports.begin() + at, m_reports.W("missing.qrp"));
  reports.insert(reports.begin() + 30, m_reports.Write("empty.qrp", ""));
  const Output one = Run(reports, 1);
  const std::vector<nlohmann::json> records = Records(one.text);
  ASSERT_EQ(records.size(), reports.size());
  EXPECT_EQ(one.writes.size(), reports.size());
  for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(records[i]["report"], ToUtf8(reports[i])) << i;
  for (const unsigned jobs : {3u, 8u}) {
    const Output many = Run(reports, jobs);
    EXPECT_EQ(many.exitCode, one.exitCode) << jobs;
    EXPECT_EQ(many.writes, one.writes) << jobs;
  }
}

#ifndef _WIN32
// A pipe nobody writes to, endless zeros and endless noise among real
// reports: each is refused at once as no regular file, and the batch goes
// on to a record for every report.
TEST_F(Triage, SpecialFilesAmongReportsEachGetARecordAndTheBatchEnds) {
  std::vector<WString> reports = Copies(47);
  const std::filesystem::path fifo = m_reports.path() / "pipe.qrp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<std::size_t, WString>> special{
      {3, m_reports.W("pipe.qrp")}, {20, u"/dev/zero"}, {40, u"/dev/urandom"}};
  for (const auto& [at, path] : special) reports.insert(reports.begin() + static_cast<std::ptrdiff_t>(at), path);
  ASSERT_EQ(reports.size(), 50u);
  const Output out = Run(reports, 4);
  EXPECT_EQ(out.exitCode, cli::kExitFailure);
  const std::vector<nlohmann::json> records = Records(out.text);
  ASSERT_EQ(records.size(), reports.size()) << out.text;
  const nlohmann::json& rows = records[0]["rows"];
  ASSERT_FALSE(TroubleIds(rows).empty());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]["report"], ToUtf8(reports[i])) << i;
    const bool isSpecial =
        std::any_of(special.begin(), special.end(), [i](const auto& entry) { return entry.first == i; });
    if (isSpecial) {
      EXPECT_EQ(records[i]["error"], ToUtf8(reports[i]) + ": not a regular file (a pipe, a device or a socket), "
                                                         "not a report")
          << i;
    } else {
      EXPECT_TRUE(records[i]["error"].is_null()) << i << ": " << records[i]["error"];
      EXPECT_EQ(records[i]["rows"], rows) << i;
    }
  }
}
#endif

TEST_F(Triage, SummaryCountsEachTroubleOncePerReportMostFirst) {
  std::vector<WString> reports = Copies(3);
  reports.push_back(m_reports.W("missing.qrp"));
  const Output records = Run({reports[0]}, 1);
  const std::vector<std::string> ids = TroubleIds(Records(records.text).at(0)["rows"]);
  ASSERT_EQ(ids.size(), 16u);

  const Output json = Run(reports, 2, true, true);
  EXPECT_EQ(json.exitCode, cli::kExitFailure);
  const nlohmann::json summary = nlohmann::json::parse(json.text, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << json.text;
  EXPECT_EQ(summary["scanned"], 4);
  EXPECT_EQ(summary["withTroubles"], 3);
  EXPECT_EQ(summary["failed"], 1);
  std::vector<std::string> counted;
  for (const auto& trouble : summary["troubles"]) {
    counted.push_back(trouble["id"]);
    EXPECT_EQ(trouble["reports"], 3) << trouble.dump();
    EXPECT_FALSE(trouble["description"].get<std::string>().empty());
  }
  std::vector<std::string> sortedIds = ids;
  std::sort(sortedIds.begin(), sortedIds.end());
  EXPECT_EQ(counted, sortedIds);  // equal counts: by id

  const Output table = Run(reports, 2, true, false);
  EXPECT_EQ(table.exitCode, cli::kExitFailure);
  EXPECT_EQ(table.text.rfind("Reports  Id       Description\n", 0), 0u) << table.text;
  EXPECT_NE(table.text.find("\n      3  VL-1004  "), std::string::npos) << table.text;
  const std::string last = "\n4 reports scanned, 3 with troubles, 1 failed\n";
  EXPECT_EQ(table.text.substr(table.text.size() - last.size()), last) << table.text;

  // Without a failed report the troubles decide.
  reports.pop_back();
  EXPECT_EQ(Run(reports, 2, true, true).exitCode, cli::kExitFound);
}

TEST_F(Triage, SummaryPutsTheTroublesMoreReportsShowFirst) {
  // A copy without the files the collector put beside the report (the
  // System log, the service logs) shows fewer troubles.
  const std::vector<WString> copies = Copies(2);
  // A folder of its own is needed, because m_reports holds the collector's files beside each
  // report in it.
  TempDir bareFolder;
  std::filesystem::copy_file(m_reports.path() / "sample.qrp", bareFolder.path() / "bare.qrp");
  const WString bare = bareFolder.W("bare.qrp");
  const std::vector<std::string> all = TroubleIds(Records(Run({copies[0]}, 1).text).at(0)["rows"]);
  const std::vector<std::string> fewer = TroubleIds(Records(Run({bare}, 1).text).at(0)["rows"]);
  // If both reports showed equally many troubles, all counts could be equal and the order by count
  // would go untested.
  ASSERT_LT(fewer.size(), all.size());

  std::map<std::string, int> reportsOf;
  // Mirrors the run below, two full copies and one bare: a trouble that both kinds show counts 3,
  // one that only the full copies show counts 2.
  for (const std::vector<std::string>* ids : {&all, &fewer, &all}) {
    for (const std::string& id : *ids) ++reportsOf[id];
  }
  std::vector<std::pair<int, std::string>> expected;
  // The negated count lets a plain ascending sort put the highest count first and break ties by
  // id: (-3, "B") comes before (-2, "A").
  for (const auto& [id, count] : reportsOf) expected.emplace_back(-count, id);
  std::sort(expected.begin(), expected.end());

  const Output json = Run({copies[0], bare, copies[1]}, 2, true, true);
  EXPECT_EQ(json.exitCode, cli::kExitFound);
  const nlohmann::json summary = nlohmann::json::parse(json.text, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << json.text;
  std::vector<std::pair<int, std::string>> listed;
  for (const auto& trouble : summary["troubles"]) listed.emplace_back(-trouble["reports"].get<int>(), trouble["id"]);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(summary["scanned"], 3);
  EXPECT_EQ(summary["withTroubles"], 3);
  EXPECT_EQ(summary["failed"], 0);
}

// Rules that give a trouble's id twice (which `rules lint` reports) list
// both rows when both are found: the summary still counts the trouble once
// in the report.
TEST_F(Triage, SummaryCountsATroubleOnceInAReportWhoseRowsRepeatItsId) {
  TempDir data;
  std::filesystem::copy(testing::BinFolder() + "/Data", data.path(), std::filesystem::copy_options::recursive);
  RuleFileKey key;
  std::string message;
  ASSERT_TRUE(cli::ResolveRuleFileKey("", false, CRuleBundle::Unsigned(data.W()), &key, &message)) << message;
  // The rules of the service troubles once more, in a file of their own.
  std::string plain;
  ASSERT_EQ(ReadWholeFile(FromUtf8(SX_SOURCE_DIR "/data/Troubles/engine_service.txt"), &plain), kErrorSuccess);
  data.Write("Troubles/repeated.db", EncipherRuleText(key, FromUtf8(plain)));
  cli::RunOptions options;
  options.strData = ToUtf8(data.W());
  options.bQuiet = true;
  // A file added to the signed folder: the rules are the author's own.
  options.bUnsignedRules = true;
  m_setup = cli::PrepareRun(options, cli::ChooseRulesTrust(options, RunKind::kReport));
  ASSERT_TRUE(m_setup);

  const std::vector<WString> reports = Copies(2);
  const std::vector<std::string> ids = TroubleIds(Records(Run({reports[0]}, 1).text).at(0)["rows"]);
  std::map<std::string, int> rowsOf;
  for (const std::string& id : ids) ++rowsOf[id];
  ASSERT_EQ(rowsOf["VL-1004"], 2);  // the rows repeat the id

  const nlohmann::json summary = nlohmann::json::parse(Run(reports, 2, true, true).text, nullptr, false);
  ASSERT_TRUE(summary.is_object());
  ASSERT_EQ(summary["troubles"].size(), rowsOf.size());
  for (const auto& trouble : summary["troubles"]) EXPECT_EQ(trouble["reports"], 2) << trouble.dump();
  EXPECT_EQ(summary["scanned"], 2);
}

TEST_F(Triage, CancelStopsTakingReportsAndFails) {
  const std::vector<WString> reports = Copies(4);
  // Ctrl+C once the first record is out.
  const Output out = Run(reports, 1, false, false, [](const Output& o) { return !o.writes.empty(); });
  EXPECT_EQ(out.exitCode, cli::kExitFailure);
  EXPECT_EQ(Records(out.text).size(), 1u) << out.text;
}

TEST_F(Triage, CancelDuringAReportStopsItsScan) {
  const std::vector<WString> reports = Copies(2);
  // Ctrl+C after the first report was taken: its scan asks at its first
  // status text and stops there, so not even the first record is written.
  int asked = 0;
  // The first question, asked before a report is taken, gets false, and each later one gets true.
  // The test therefore depends on RunTriage asking just once before the scan starts.
  const Output out = Run(reports, 1, false, false, [&asked](const Output&) { return ++asked > 1; });
  EXPECT_EQ(out.exitCode, cli::kExitFailure);
  EXPECT_TRUE(out.text.empty()) << out.text;
}

}  // namespace
}  // namespace solvix
