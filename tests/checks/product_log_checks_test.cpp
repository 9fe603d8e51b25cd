// The product-log family over log files the test writes: trace logs in the
// ANSI code page and in UTF-16, the update agent's enciphered log (written
// with the agent's own cipher), the engine's initialisation log and the
// logs the antivirus pre-scan exports; the line searches first, then the
// keywords live and against a report.
//
// Stamps are local times: the tests pin the time zone to one without
// daylight saving (UTC+9), so "now", 2024-03-05 05:30:15 UTC, is 14:30:15
// on the stamps' clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "report/qrn_rpt_info.h"
#include "tests/support/report_writer.h"
#include "streams/fl_log_stream.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using report_testing::ReportDescription;
using report_testing::ReportLabels;
using testing::CCheckHarness;
using testing::TempDir;

constexpr std::uint32_t kNow = 1709616615;  // 2024-03-05 14:30:15 in UTC+9
constexpr std::uint32_t kDay = 86400;

// The process's time zone for the life of a test.
class CPinnedTimeZone {
 public:
  explicit CPinnedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    Set(zone);
  }
  ~CPinnedTimeZone() {
    if (m_old) {
      Set(m_old->c_str());
    } else {
      Set(nullptr);
    }
  }
  CPinnedTimeZone(const CPinnedTimeZone&) = delete;
  CPinnedTimeZone& operator=(const CPinnedTimeZone&) = delete;

 private:
  static void Set(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
    _tzset();
#else
    if (zone) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }
  std::optional<std::string> m_old;
};

std::string Joined(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Utf16Joined(std::initializer_list<std::string> lines) {
  return testing::Utf16LeBytes(FromUtf8(Joined(lines)));
}

std::string AgentLog(std::initializer_list<std::string> lines, bool header) {
  const std::vector<std::string> records(lines);
  return BuildUpdateAgentLog(records, header);
}

class ProductLogs : public ::testing::Test {
 protected:
  CPinnedTimeZone m_zone{"KST-9"};
  TempDir m_dir;
};

// Stamps of two and six days before now, one a second past five days, and
// lines that only look stamped.
const std::initializer_list<std::string> kTraceLines = {
    "[2024:2:28:14:30:15] service start failed",        // 0: six days old
    "",                                                 // 1
    "start failed without a stamp",                     // 2
    "[INFO] [2024:3:3:14:30:0] Service Start Failed",   // 3: the second part is the stamp
    "[2024:2:29:14:30:14] service start failed late",   // 4: five days and one second
    "[2024:13:3:14:30:0] service start failed",         // 5: no such month
    "[2024:3:3:14:30:0] service start failed",          // 6
    "[2024:3:3] start failed [2024:3:4:9:0:0]",         // 7: the first part that reads as six numbers
};

TEST_F(ProductLogs, TraceLogLinesOfTheLastFiveDays) {
  const WString ansi = m_dir.Write("trace.log", Joined(kTraceLines));
  const WString utf16 = m_dir.Write("trace16.log", Utf16Joined(kTraceLines));
  const struct {
    WStringArray texts;
    std::int32_t mode;
    std::int32_t index;
  } cases[] = {
      {{u"start", u"failed"}, kMatchAll, 6},
      // Texts are lower-cased, the line is not: "Failed" matches "failed" only.
      {{u"Failed"}, kMatchAll, 6},
      {{u"SERVICE", u"START"}, kMatchAll, 6},
      {{u"start", u"missing"}, kMatchAll, -1},
      {{u"start", u"missing"}, 0, 6},
      {{u"late"}, kMatchAll, -1},
      {{u"without"}, kMatchAll, -1},
      {{u"failed ["}, kMatchAll, 7},
      {{}, kMatchAll, -1},
  };
  for (const WString& path : {ansi, utf16}) {
    for (const auto& c : cases) {
      EXPECT_EQ(SearchTraceLog(path, c.texts, c.mode, kNow, kLogWindowSeconds), c.index)
          << ToUtf8(path) << " " << ToUtf8(Join(c.texts, u","));
    }
  }
  // The distance counts both ways.
  EXPECT_EQ(SearchTraceLog(ansi, {u"start"}, kMatchAll, kNow - 5 * kDay, kLogWindowSeconds), 0);
  EXPECT_EQ(SearchTraceLog(ansi, {u"start"}, kMatchAll, kNow + 30 * kDay, kLogWindowSeconds), -1);
  EXPECT_EQ(SearchTraceLog(m_dir.W("missing.log"), {u"start"}, kMatchAll, kNow, kLogWindowSeconds), -1);
  EXPECT_EQ(SearchTraceLog(m_dir.W(), {u"start"}, kMatchAll, kNow, kLogWindowSeconds), -1);
}

TEST_F(ProductLogs, StampsAsTheirLogsWriteThem) {
  std::uint32_t time = 0;
  ASSERT_TRUE(ReadTraceLogStamp(u"x [2009:3:5:14:30:0] y", &time));
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2009, 3, 0, 5, 14, 30, 0, 0}));
  EXPECT_TRUE(ReadTraceLogStamp(u"[ 2024: 3:3:1:2:3]", &time));  // "%d" skips blanks before a number
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024 :3:3:1:2:3]", &time));   // a separator is matched as written
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:3:3:1:2]", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:2:30:1:2:3]", &time));   // no such day
  EXPECT_FALSE(ReadTraceLogStamp(u"[70000:1:1:0:0:0]", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:3:3:1:2:3", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"", &time));

  ASSERT_TRUE(ReadUpdateLogStamp(u"[info] 03/05/09 14:30:00 download error", &time));
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2009, 3, 0, 5, 14, 30, 0, 0}));
  ASSERT_TRUE(ReadUpdateLogStamp(u"[warn][net] 03/04/24 9:00:00 x", &time));
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2024, 3, 0, 4, 9, 0, 0, 0}));
  EXPECT_FALSE(ReadUpdateLogStamp(u"03/04/24 9:00:00 [info] no date after the part", &time));
  EXPECT_FALSE(ReadUpdateLogStamp(u"[info] 13/04/24 9:00:00", &time));

  ASSERT_TRUE(ReadEngineInitStamp(u"[0x1a2B] [2024/3/4 5:00:00] ----- ascinitialize", &time));
  EXPECT_EQ(time, 1709528400u);  // 2024-03-04 05:00:00 UTC, whatever the zone
  EXPECT_TRUE(ReadEngineInitStamp(u"[ff]  [2024/3/4 5:00:00]", &time));
  EXPECT_FALSE(ReadEngineInitStamp(u" x [ff] [2024/3/4 5:00:00]", &time));  // read from the start
  EXPECT_FALSE(ReadEngineInitStamp(u"[zz] [2024/3/4 5:00:00]", &time));
}

TEST_F(ProductLogs, TwoLineSearchJoinsAStampedLineWithTheNext) {
  const WString path = m_dir.Write("trace.log", Joined({
                                                   "[2024:3:4:10:0:0] Engine start",  // 0
                                                   "FAILED: code 5",                  // 1
                                                   "first without a stamp",           // 2
                                                   "[2024:3:4:10:0:0] second",        // 3: only the second is stamped
                                                   "[2024:2:27:10:0:0] old start",    // 4
                                                   "failed old",                      // 5
                                               }));
  const struct {
    WStringArray texts;
    std::int32_t result;
  } cases[] = {
      {{u"start", u"failed"}, 1},
      {{u"startfailed"}, 1},  // nothing is put between the lines
      {{u"Engine Start", u"Code 5"}, 1},
      {{u"stamp", u"second"}, 0},
      {{u"old start", u"failed old"}, 0},
      {{u"start", u"absent"}, 0},
      {{}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchTraceLogTwoLine(path, c.texts, kNow, kLogWindowSeconds), c.result) << ToUtf8(Join(c.texts, u","));
  }
  EXPECT_EQ(SearchTraceLogTwoLine(m_dir.W("missing.log"), {u"start"}, kNow, kLogWindowSeconds), -1);
  EXPECT_EQ(SearchTraceLogTwoLine(m_dir.Write("one.log", "[2024:3:4:10:0:0] start failed"), {u"start"}, kNow,
                                  kLogWindowSeconds),
            0);
  EXPECT_EQ(SearchTraceLogTwoLine(m_dir.Write("empty.log", ""), {u"start"}, kNow, kLogWindowSeconds), 0);
}

const std::initializer_list<std::string> kAgentLines = {
    "[INFO] 03/03/24 14:30:00 Download started",              // 0
    "[ERROR] 02/28/24 14:30:00 Download error (old)",         // 1
    "\r\n",                                                   // 2: a record of line breaks alone is an empty line
    "[ERROR][net] 03/03/24 14:31:00 Download Error: timeout", // 3
    "[ERROR] download error without a date",                  // 4
};

TEST_F(ProductLogs, UpdateAgentLogIsDecipheredAndSearchedWithoutCase) {
  for (const bool header : {true, false}) {
    const WString path = m_dir.Write("agent.log", AgentLog(kAgentLines, header));
    EXPECT_EQ(SearchUpdateLog(path, {u"download", u"error"}, kMatchAll, kNow, kLogWindowSeconds), 3) << header;
    EXPECT_EQ(SearchUpdateLog(path, {u"DOWNLOAD", u"STARTED"}, kMatchAll, kNow, kLogWindowSeconds), 0);
    EXPECT_EQ(SearchUpdateLog(path, {u"old"}, kMatchAll, kNow, kLogWindowSeconds), -1);
    EXPECT_EQ(SearchUpdateLog(path, {u"without"}, kMatchAll, kNow, kLogWindowSeconds), -1);
    EXPECT_EQ(SearchUpdateLog(path, {}, kMatchAll, kNow, kLogWindowSeconds), -1);
  }
  // A log cut inside its fourth record still gives its first three.
  const std::string whole = AgentLog(kAgentLines, true);
  const std::string cut = whole.substr(0, whole.size() - 70);
  const WString path = m_dir.Write("cut.log", cut);
  EXPECT_EQ(SearchUpdateLog(path, {u"download", u"started"}, kMatchAll, kNow, kLogWindowSeconds), 0);
  EXPECT_EQ(SearchUpdateLog(path, {u"timeout"}, kMatchAll, kNow, kLogWindowSeconds), -1);
  // The same lines in plain text are read as they are (there the third
  // line's breaks make two empty lines).
  const WString plain = m_dir.Write("plain.log", Joined(kAgentLines));
  EXPECT_EQ(SearchUpdateLog(plain, {u"download", u"error"}, kMatchAll, kNow, kLogWindowSeconds), 4);
}

TEST_F(ProductLogs, EngineLogIsSearchedFromTheOldestRecentInitialisation) {
  const std::string tenDays = "[1a2b] [2024/2/24 5:00:00] ----- AscInitialize";
  const std::string oneDay = "[1a2c] [2024/3/4 5:00:00] ----- ascinitialize done";
  const std::string alsoRecent = "[1a2d] [2024/3/5 1:00:00] ----- AscInitialize";
  const WString both = m_dir.Write("both.log", Joined({tenDays, "engine error before", oneDay, "",
                                                       "engine error after", alsoRecent}));
  const WString oldOnly = m_dir.Write("old.log", Joined({"engine error before", tenDays, "engine error after"}));
  const WString none = m_dir.Write("none.log", Joined({"engine error before", "no marker here"}));
  const struct {
    WString path;
    WStringArray texts;
    bool found;
  } cases[] = {
      {both, {u"Engine", u"Error"}, true},
      {both, {u"before"}, false},  // above yesterday's marker
      {both, {u"after"}, true},
      {oldOnly, {u"before"}, true},  // no recent marker: the whole log
      {none, {u"before"}, true},
      {both, {}, false},
      {m_dir.W("missing.log"), {u"error"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchEngineInitLog(c.path, c.texts, kNow), c.found) << ToUtf8(c.path) << " " << ToUtf8(Join(c.texts, u","));
  }

  std::vector<std::int32_t> indexes = {9};
  WStringArray lines = {u"stale"};
  CollectLinesContaining(both, u"----- ASCINITIALIZE", &indexes, &lines);
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 2, 5}));
  EXPECT_EQ(lines[1], u"[1a2c] [2024/3/4 5:00:00] ----- ascinitialize done");
  CollectLinesContaining(both, u"", &indexes, &lines);
  EXPECT_TRUE(indexes.empty() && lines.empty());
}

TEST_F(ProductLogs, FindLineWithKeywordsByModeAndFirstLine) {
  const WString path = m_dir.Write("wmi.log", Joined({"Repository is consistent", "", "WMI repository is INCONSISTENT",
                                                      "inconsistent again"}));
  EXPECT_EQ(FindLineWithKeywords(path, {u"repository", u"inconsistent"}, kMatchAll, 0, 0), 2);
  EXPECT_EQ(FindLineWithKeywords(path, {u"absent", u"consistent"}, 0, 0, 0), 0);
  EXPECT_EQ(FindLineWithKeywords(path, {u"inconsistent"}, kMatchAll, 3, 0), 3);
  EXPECT_EQ(FindLineWithKeywords(path, {u"repository"}, kMatchAll, 4, 0), -1);
  EXPECT_EQ(FindLineWithKeywords(path, {}, kMatchAll, 0, 0), -1);
  EXPECT_EQ(FindLineWithKeywords(m_dir.W("missing.log"), {u"x"}, kMatchAll, 0, 0), -1);
}

TEST(ProductLogSource, PiecesOfTheLine) {
  const struct {
    WStringArray pieces;
    ErrorCode code;
  } cases[] = {
      {{u"source=event_log_x", u"text=virus"}, kErrorSuccess},
      {{u"SOURCE=event_log_x", u"Text=virus", u"text=found=now"}, kErrorSuccess},
      {{u"source=event_log_x"}, kErrorInvalidParameter},
      {{u"text=virus"}, kErrorInvalidParameter},
      {{u"source=event_log_x", u"text"}, kErrorBadFormat},
      {{u"source =event_log_x", u"text=virus"}, kErrorBadFormat},
      {{u"log=x", u"text=virus"}, kErrorBadFormat},
  };
  for (const auto& c : cases) {
    WString source;
    WStringArray texts;
    EXPECT_EQ(ParseLogSourceParams(c.pieces, &source, &texts), c.code) << ToUtf8(Join(c.pieces, u","));
    if (c.code == kErrorSuccess) {
      EXPECT_EQ(source, u"event_log_x");
    }
  }
  WString source;
  WStringArray texts;
  ASSERT_EQ(ParseLogSourceParams({u"text=a", u"source=s1", u"text=b=c", u"source=s2"}, &source, &texts), kErrorSuccess);
  EXPECT_EQ(source, u"s2");
  EXPECT_EQ(texts, (WStringArray{u"a", u"b"}));
}

struct LineCase {
  std::u16string params;
  ErrorCode code;
  std::int32_t outcome;
};

void ExpectLines(CCheckHarness& h, const char16_t* keyword, const std::vector<LineCase>& cases, RunKind kind) {
  for (const LineCase& c : cases) {
    const testing::LineResult r = h.Run(WString(keyword) + u"_and", c.params, kind, u"vaultline");
    EXPECT_EQ(r.code, c.code) << ToUtf8(keyword) << " " << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(keyword) << " " << ToUtf8(c.params);
  }
}

TEST_F(ProductLogs, KeywordsOnThisComputer) {
  CCheckHarness h;
  h.clock.now = kNow;
  const WString logs = m_dir.W();
  std::filesystem::create_directories(m_dir.path() / "windows" / "temp");
  std::filesystem::create_directories(m_dir.path() / "scan");
  h.variables.SetVariable(u"installpath_vaultline", logs);
  h.variables.SetVariable(u"temp", m_dir.W("usertemp"));  // no engine log there
  h.variables.SetVariable(u"windir", m_dir.W("windows"));
  h.env.m_strScanTempFolder = m_dir.W("scan");
  m_dir.Write("VlxSvc.log", Joined(kTraceLines));
  m_dir.Write("Freshlane.log", AgentLog(kAgentLines, true));
  m_dir.Write("windows/temp/z5init2.log",
              Joined({"[1a2c] [2024/3/4 5:00:00] ----- AscInitialize", "engine pattern load error"}));
  m_dir.Write("scan/event_log_x.log", Joined({"2024-03-04 virus found: eicar", "2024-03-04 scan done"}));

  ExpectLines(h, u"exist_qrntrace_log",
              {{uR"("%installpath%\VlxSvc.log" "start" "failed")", 0, 1},
               {uR"("%installpath%\VlxSvc.log" "late")", 0, 0},
               {uR"("%installpath%\Missing.log" "start")", 0, 0},
               {uR"("%installpath%\VlxSvc.log")", kErrorBadFormat, -1},  // a path without a text
               {u"", kErrorBadFormat, -1}},
              RunKind::kLive);
  ExpectLines(h, u"exist_freshlane_log",
              {{uR"("%installpath%\Freshlane.log" "download" "error")", 0, 1},
               {uR"("%installpath%\Freshlane.log" "old")", 0, 0},
               {uR"("%installpath%\Freshlane.log")", kErrorBadFormat, -1}},
              RunKind::kLive);
  ExpectLines(h, u"exist_z5engine_log",
              {{uR"("pattern" "error")", 0, 1}, {uR"("%windir%")", 0, 0}, {uR"("absent")", 0, 0}}, RunKind::kLive);
  ExpectLines(h, u"exist_v5ez2007_event_log",
              {{u"source=event_log_x,text=virus", 0, 1},
               {u"source=event_log_x,text=VIRUS,text=eicar", 0, 1},
               {u"source=event_log_x,text=virus,text=done", 0, 0},
               {u"source=event_log_y,text=virus", 0, 0},
               {u"source=event_log_x", kErrorInvalidParameter, -1},
               {u"source=event_log_x,text", kErrorBadFormat, -1}},
              RunKind::kLive);
  // Without the scan's own folder (a verify run, or one that could not be
  // made) nothing is read, not even a log that the bare name reaches from
  // the root of the drive.
  const WString scanFolder = h.env.m_strScanTempFolder;
  h.env.m_strScanTempFolder.clear();
  const WString fromRoot = m_dir.W("scan/event_log_x").substr(1);
  ExpectLines(h, u"exist_v5ez2007_event_log", {{u"source=" + fromRoot + u",text=virus", 0, 0}}, RunKind::kLive);
  h.env.m_strScanTempFolder = scanFolder;
  ExpectLines(h, u"exist_qrntrace_log_twoline", {{uR"("%installpath%\VlxSvc.log" "start")", kErrorNotSupported, -1}},
              RunKind::kLive);
  // A week later every stamp is out of the window.
  h.clock.now = kNow + 7 * kDay;
  ExpectLines(h, u"exist_qrntrace_log", {{uR"("%installpath%\VlxSvc.log" "start" "failed")", 0, 0}}, RunKind::kLive);
  ExpectLines(h, u"exist_freshlane_log", {{uR"("%installpath%\Freshlane.log" "download")", 0, 0}}, RunKind::kLive);
}

// A report made on 2024-03-05 at 14:30:15, unpacked with the product's
// folder under "Vaultline", the user's temporary folder under "Temp" and the
// antivirus logs under "Kca\Driver\Log".
class ProductLogReport : public ProductLogs {
 protected:
  void SetUp() override {
    const ReportLabels english = ReportLabels::English();
    const WString ini = m_dir.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    ReportDescription d;
    d.strReportTime = u"2024-03-05 PM 2:30:15";
    d.arrEnvironment = {{u"windir", u"C:\\WINDOWS"}};
    std::filesystem::create_directories(m_dir.path() / "report" / "Vaultline" / "Logs");
    std::filesystem::create_directories(m_dir.path() / "report" / "Temp");
    std::filesystem::create_directories(m_dir.path() / "report" / "Kca" / "Driver" / "Log");
    ASSERT_EQ(report_testing::WriteReport(d, english, m_dir.W("report"), u"pc.qrp"), kErrorSuccess);
    m_report = std::make_unique<CQrnRptInfo>(QrnReportSetup{ini, m_work.W()});
    ASSERT_EQ(m_report->OpenReport(m_dir.W("report") + u"\\pc.qrp"), kErrorSuccess);
    const WString folder = m_report->GetReportFolder();
    m_report->AddPathAlias(u"C:\\WINDOWS\\Temp", folder + u"\\Temp");
    m_report->AddPathAlias(u"C:\\Program Files\\Quorin\\Vaultline", folder + u"\\Vaultline");
    h.env.m_pReport = m_report.get();
    h.variables.SetVariable(u"windir", u"C:\\WINDOWS");
    h.variables.SetVariable(u"installpath_vaultline", u"C:\\Program Files\\Quorin\\Vaultline");
    // The clock of the machine that scans is far from the report's time.
    h.clock.now = kNow + 300 * kDay;
  }

  TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_report;
  CCheckHarness h;
};

TEST_F(ProductLogReport, TraceAndAgentLogsAreReadAmongTheReportsFiles) {
  m_dir.Write("report/Vaultline/Logs/VlxSvc.log", Utf16Joined(kTraceLines));
  m_dir.Write("report/Vaultline/Logs/Freshlane.log", AgentLog(kAgentLines, true));
  m_dir.Write("report/Vaultline/Logs/VlxUi.log",
              Joined({"[2024:3:4:10:0:0] Vaultline Real-time Scan start", "failed: the service did not respond"}));
  ExpectLines(h, u"exist_qrntrace_log",
              {{uR"("%installpath%\Logs\VlxSvc.log" "start" "failed")", 0, 1},
               {uR"("%installpath%\Logs\VlxSvc.log" "late")", 0, 0},
               // With the path alone nothing is found; it is no bad line here.
               {uR"("%installpath%\Logs\VlxSvc.log")", 0, 0},
               // No alias applies: nothing of this computer is read.
               {uR"("D:\Elsewhere\VlxSvc.log" "start")", 0, 0}},
              RunKind::kReport);
  ExpectLines(h, u"exist_freshlane_log",
              {{uR"("%installpath%\Logs\Freshlane.log" "download" "error")", 0, 1},
               {uR"("%installpath%\Logs\Freshlane.log" "old")", 0, 0}},
              RunKind::kReport);
  ExpectLines(h, u"exist_qrntrace_log_twoline",
              {{uR"("%installpath%\Logs\VlxUi.log" "start" "failed")", 0, 1},
               {uR"("%installpath%\Logs\VlxUi.log" "start" "absent")", 0, 0},
               {uR"("%installpath%\Logs\Missing.log" "start")", 0, 0},
               {u"", kErrorBadFormat, -1}},
              RunKind::kReport);
}

TEST_F(ProductLogReport, EngineAndAntivirusLogsOfTheReport) {
  // Engine markers are compared with this machine's UTC clock in a report
  // scan too: a week after the report's time, yesterday's marker is old
  // and the whole log is searched.
  h.clock.now = kNow;
  m_dir.Write("report/Temp/z5init.log", Joined({"engine error before", "[1a2c] [2024/3/4 5:00:00] ----- AscInitialize",
                                                "engine ready"}));
  m_dir.Write("report/Kca/Driver/Log/event_log_x.log", Joined({"virus found: eicar"}));
  ExpectLines(h, u"exist_z5engine_log", {{uR"("engine" "ready")", 0, 1}, {uR"("before")", 0, 0}}, RunKind::kReport);
  h.clock.now = kNow + 7 * kDay;
  ExpectLines(h, u"exist_z5engine_log", {{uR"("before")", 0, 1}}, RunKind::kReport);
  ExpectLines(h, u"exist_v5ez2007_event_log",
              {{u"source=event_log_x,text=virus", 0, 1},
               {u"source=event_log_z,text=virus", 0, 0},
               {u"text=virus", kErrorInvalidParameter, -1}},
              RunKind::kReport);
}

// The Windows temporary folder of the reported computer is read through
// the report's aliases, never on the computer that runs the scan.
TEST_F(ProductLogReport, WindowsTemporaryFolderIsReadThroughTheAliases) {
  h.clock.now = kNow;
  std::filesystem::create_directories(m_dir.path() / "report" / "Windows" / "temp");
  m_dir.Write("report/Windows/temp/z5init2.log", Joined({"[1a2c] [2024/3/4 5:00:00] ----- AscInitialize", "engine halted"}));
  m_report->ClearPathAliases();
  ExpectLines(h, u"exist_z5engine_log", {{uR"("halted")", 0, 0}}, RunKind::kReport);
  m_report->AddPathAlias(u"C:\\WINDOWS", m_report->GetReportFolder() + u"\\Windows");
  ExpectLines(h, u"exist_z5engine_log", {{uR"("halted")", 0, 1}}, RunKind::kReport);
}

}  // namespace
}  // namespace solvix
