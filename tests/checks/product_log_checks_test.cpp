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
#include <ostream>
#include <string>

#include "checks/common/find_line.h"
#include "checks/productlogs/log_search.h"
#include "platform/file.h"
#include "platform/path_info.h"
#include "report/qrn_rpt_info.h"
#include "tests/support/report_writer.h"
#include "streams/fl_log_stream.h"
#include "streams/line_reader.h"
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
  // The pointer getenv returns may go stale once the environment changes, so the old value is
  // copied into m_old before Set replaces it.
  explicit CPinnedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    Set(zone);
  }
  // A process that started without TZ must end without it rather than with some leftover value, so
  // the empty m_old is handled apart: passing null to Set removes the variable. Later tests in the
  // same process then see the zone they would have seen without this object.
  ~CPinnedTimeZone() {
    if (m_old) {
      Set(m_old->c_str());
    } else {
      Set(nullptr);
    }
  }
  // Two copies would both restore the old zone, and the first to be destroyed would do so while
  // the other still relies on the pinned one.
  CPinnedTimeZone(const CPinnedTimeZone&) = delete;
  CPinnedTimeZone& operator=(const CPinnedTimeZone&) = delete;

 private:
  // A null zone means "remove TZ". The C runtime keeps its own parsed copy of the zone, so
  // changing the variable is not enough: without the tzset call that follows, conversions such as
  // localtime could go on using the previous zone.
  static void Set(const char* zone) {
#ifdef _WIN32
    // _putenv_s removes a variable when it is given an empty value, so this one call covers both
    // setting and removing, which take two functions on the other branch.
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

// The last line gets its line break too, and an empty string in the list becomes an empty line of
// its own. The tests rely on that, because empty lines count in the indexes the searches return.
std::string Joined(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Holds the same lines as Joined, so a test can write both files and expect the same line index
// from either encoding.
std::string Utf16Joined(std::initializer_list<std::string> lines) {
  return testing::Utf16LeBytes(FromUtf8(Joined(lines)));
}

// Records are handed over as they are, with no line break added, unlike Joined. A record's place
// in the list is therefore the line index the search should give, which is why a record of "\r\n"
// alone can stand for one empty line.
std::string AgentLog(std::initializer_list<std::string> lines, bool header) {
  const std::vector<std::string> records(lines);
  return BuildUpdateAgentLog(records, header);
}

// A search's answer: how its reading ended and what it found.
struct Searched {
  ErrorCode err;
  std::int32_t index;
  friend bool operator==(const Searched&, const Searched&) = default;
};
std::ostream& operator<<(std::ostream& out, const Searched& s) { return out << "{" << s.err << ", " << s.index << "}"; }

Searched TraceLog(WStringView path, const WStringArray& texts, std::int32_t mode, std::uint32_t now) {
  Searched s{kErrorSuccess, -2};
  s.err = SearchTraceLog(path, texts, mode, now, kLogWindowSeconds, &s.index);
  return s;
}
Searched UpdateLog(WStringView path, const WStringArray& texts, std::uint32_t now) {
  Searched s{kErrorSuccess, -2};
  s.err = SearchUpdateLog(path, texts, kMatchAll, now, kLogWindowSeconds, &s.index);
  return s;
}
Searched TwoLine(WStringView path, const WStringArray& texts, std::uint32_t now) {
  bool found = true;
  const ErrorCode err = SearchTraceLogTwoLine(path, texts, now, kLogWindowSeconds, &found);
  return {err, found ? 1 : 0};
}
Searched EngineLog(WStringView path, const WStringArray& texts, std::uint32_t now) {
  bool found = true;
  const ErrorCode err = SearchEngineInitLog(path, texts, now, &found);
  return {err, found ? 1 : 0};
}
Searched Keywords(WStringView path, const WStringArray& texts, std::int32_t mode, std::int32_t first) {
  Searched s{kErrorSuccess, -2};
  s.err = FindLineWithKeywords(path, texts, mode, first, 0, &s.index);
  return s;
}

// The fixture's members are built anew for each test, so the zone is pinned before the test body
// runs and put back after it. m_zone comes first and is therefore destroyed last, after the
// temporary folder.
class ProductLogs : public ::testing::Test {
 protected:
  // The offset in a TZ string is what must be added to local time to reach UTC, so its sign looks
  // reversed: "KST-9" is nine hours ahead of UTC, and 05:30:15 UTC becomes 14:30:15.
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
      EXPECT_EQ(TraceLog(path, c.texts, c.mode, kNow), (Searched{0, c.index}))
          << ToUtf8(path) << " " << ToUtf8(Join(c.texts, u","));
    }
  }
  // The distance counts both ways.
  EXPECT_EQ(TraceLog(ansi, {u"start"}, kMatchAll, kNow - 5 * kDay), (Searched{0, 0}));
  EXPECT_EQ(TraceLog(ansi, {u"start"}, kMatchAll, kNow + 30 * kDay), (Searched{0, -1}));
  // Whether a log that is not there, or not readable, is an answer is the
  // keywords' to say; the search tells them apart.
  EXPECT_EQ(TraceLog(m_dir.W("missing.log"), {u"start"}, kMatchAll, kNow), (Searched{kErrorFileNotFound, -1}));
  EXPECT_EQ(TraceLog(m_dir.W(), {u"start"}, kMatchAll, kNow), (Searched{kErrorAccessDenied, -1}));
}

// Three readers for three layouts. The trace and update stamps are local time and must follow the
// pinned zone, while the engine's stamp is UTC and must not. A reader that refuses a line returns
// false, and the searches then treat that line as unstamped.
TEST_F(ProductLogs, StampsAsTheirLogsWriteThem) {
  std::uint32_t time = 0;
  ASSERT_TRUE(ReadTraceLogStamp(u"x [2009:3:5:14:30:0] y", &time));
  // In this structure the day of the month is the fourth field; the zero before it has no
  // counterpart in the stamp.
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2009, 3, 0, 5, 14, 30, 0, 0}));
  EXPECT_TRUE(ReadTraceLogStamp(u"[ 2024: 3:3:1:2:3]", &time));  // "%d" skips blanks before a number
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024 :3:3:1:2:3]", &time));   // a separator is matched as written
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:3:3:1:2]", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:2:30:1:2:3]", &time));   // no such day
  // Six well-placed numbers are not enough: the year has to be in range as well, just as month and
  // day were checked above.
  EXPECT_FALSE(ReadTraceLogStamp(u"[70000:1:1:0:0:0]", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"[2024:3:3:1:2:3", &time));
  EXPECT_FALSE(ReadTraceLogStamp(u"", &time));

  // The date is month, day and two-digit year: 03/05/09 is 5 March 2009, not 3 May. It has to
  // follow a bracketed part; below, a second bracketed part and a one-digit hour are accepted too.
  ASSERT_TRUE(ReadUpdateLogStamp(u"[info] 03/05/09 14:30:00 download error", &time));
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2009, 3, 0, 5, 14, 30, 0, 0}));
  ASSERT_TRUE(ReadUpdateLogStamp(u"[warn][net] 03/04/24 9:00:00 x", &time));
  EXPECT_EQ(time, LocalTimeToUnixSeconds({2024, 3, 0, 4, 9, 0, 0, 0}));
  EXPECT_FALSE(ReadUpdateLogStamp(u"03/04/24 9:00:00 [info] no date after the part", &time));
  // A first number of 13 is refused, not taken for a day with the two fields swapped.
  EXPECT_FALSE(ReadUpdateLogStamp(u"[info] 13/04/24 9:00:00", &time));

  ASSERT_TRUE(ReadEngineInitStamp(u"[0x1a2B] [2024/3/4 5:00:00] ----- ascinitialize", &time));
  // The value is kNow minus 88215 seconds, that is 24 hours, 30 minutes and 15 seconds. Read as
  // local time in the pinned zone, the same stamp would give 1709496000, nine hours less, so a
  // mix-up of the two clocks shows here.
  EXPECT_EQ(time, 1709528400u);  // 2024-03-04 05:00:00 UTC, whatever the zone
  EXPECT_TRUE(ReadEngineInitStamp(u"[ff]  [2024/3/4 5:00:00]", &time));
  EXPECT_FALSE(ReadEngineInitStamp(u" x [ff] [2024/3/4 5:00:00]", &time));  // read from the start
  // The first bracketed part must be a hexadecimal number; 1a2B and ff pass, zz does not.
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
    std::int32_t found;
  } cases[] = {
      {{u"start", u"failed"}, 1},
      {{u"startfailed"}, 1},  // nothing is put between the lines
      {{u"Engine Start", u"Code 5"}, 1},
      {{u"stamp", u"second"}, 0},
      {{u"old start", u"failed old"}, 0},
      {{u"start", u"absent"}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TwoLine(path, c.texts, kNow), (Searched{0, c.found})) << ToUtf8(Join(c.texts, u","));
  }
  EXPECT_EQ(TwoLine(m_dir.W("missing.log"), {u"start"}, kNow), (Searched{kErrorFileNotFound, 0}));
  EXPECT_EQ(TwoLine(m_dir.Write("one.log", "[2024:3:4:10:0:0] start failed"), {u"start"}, kNow), (Searched{0, 0}));
  EXPECT_EQ(TwoLine(m_dir.Write("empty.log", ""), {u"start"}, kNow), (Searched{0, 0}));
}

// Three records contain "download" and "error" when case is ignored: 1 is six days old, 4 has no
// date, and 3 is the one to find. Its index is 3 only if the record of line breaks before it
// counts as exactly one line.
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
    EXPECT_EQ(UpdateLog(path, {u"download", u"error"}, kNow), (Searched{0, 3})) << header;
    EXPECT_EQ(UpdateLog(path, {u"DOWNLOAD", u"STARTED"}, kNow), (Searched{0, 0}));
    EXPECT_EQ(UpdateLog(path, {u"old"}, kNow), (Searched{0, -1}));
    EXPECT_EQ(UpdateLog(path, {u"without"}, kNow), (Searched{0, -1}));
    EXPECT_EQ(UpdateLog(path, {}, kNow), (Searched{0, -1}));
  }
  // A log cut inside its fourth record still gives its first three: the
  // agent stopped writing there, so the log ends there.
  const std::string whole = AgentLog(kAgentLines, true);
  const std::string cut = whole.substr(0, whole.size() - 70);
  const WString path = m_dir.Write("cut.log", cut);
  EXPECT_EQ(UpdateLog(path, {u"download", u"started"}, kNow), (Searched{0, 0}));
  EXPECT_EQ(UpdateLog(path, {u"timeout"}, kNow), (Searched{0, -1}));
  // The same lines in plain text are read as they are (there the third
  // line's breaks make two empty lines).
  const WString plain = m_dir.Write("plain.log", Joined(kAgentLines));
  EXPECT_EQ(UpdateLog(plain, {u"download", u"error"}, kNow), (Searched{0, 4}));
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
    Searched found;
  } cases[] = {
      {both, {u"Engine", u"Error"}, {0, 1}},
      {both, {u"before"}, {0, 0}},  // above yesterday's marker
      {both, {u"after"}, {0, 1}},
      {oldOnly, {u"before"}, {0, 1}},  // no recent marker: the whole log
      {none, {u"before"}, {0, 1}},
      {both, {}, {0, 0}},
      {m_dir.W("missing.log"), {u"error"}, {kErrorFileNotFound, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineLog(c.path, c.texts, kNow), c.found) << ToUtf8(c.path) << " " << ToUtf8(Join(c.texts, u","));
  }

  std::vector<std::int32_t> indexes = {9};
  WStringArray lines = {u"stale"};
  EXPECT_EQ(CollectLinesContaining(both, u"----- ASCINITIALIZE", &indexes, &lines), kErrorSuccess);
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 2, 5}));
  EXPECT_EQ(lines[1], u"[1a2c] [2024/3/4 5:00:00] ----- ascinitialize done");
  EXPECT_EQ(CollectLinesContaining(both, u"", &indexes, &lines), kErrorSuccess);
  EXPECT_TRUE(indexes.empty() && lines.empty());
}

TEST_F(ProductLogs, FindLineWithKeywordsByModeAndFirstLine) {
  const WString path = m_dir.Write("wmi.log", Joined({"Repository is consistent", "", "WMI repository is INCONSISTENT",
                                                      "inconsistent again"}));
  EXPECT_EQ(Keywords(path, {u"repository", u"inconsistent"}, kMatchAll, 0), (Searched{0, 2}));
  EXPECT_EQ(Keywords(path, {u"absent", u"consistent"}, 0, 0), (Searched{0, 0}));
  EXPECT_EQ(Keywords(path, {u"inconsistent"}, kMatchAll, 3), (Searched{0, 3}));
  EXPECT_EQ(Keywords(path, {u"repository"}, kMatchAll, 4), (Searched{0, -1}));
  EXPECT_EQ(Keywords(path, {}, kMatchAll, 0), (Searched{0, -1}));
  EXPECT_EQ(Keywords(m_dir.W("missing.log"), {u"x"}, kMatchAll, 0), (Searched{kErrorFileNotFound, -1}));
}

// A line one byte over the readers' bound: no reader hands it out, and the
// data ends there as an error.
std::string LineOverTheBound() { return std::string(kMaxLineBytes + 1, 'x'); }

// Lines that every search reads its way (a trace stamp, an update-agent
// stamp after the second bracketed part, an engine initialisation marker)
// around a line over the bound: "first" lies before it, "second" after.
std::string CutLog(bool withMarker) {
  std::string text;
  if (withMarker) text += "[1a2c] [2024/3/4 5:00:00] ----- AscInitialize\r\n";
  text += "[2024:3:4:10:0:0] [info] 03/04/24 10:00:00 first failure\r\ncode 1\r\n";
  text += LineOverTheBound() + "\r\n";
  text += "[2024:3:4:10:0:0] [info] 03/04/24 10:00:00 second failure\r\ncode 2\r\n";
  return text;
}

#ifndef _WIN32
// A file whose reads fail: the process's own memory, read from address 0,
// which is never mapped. It opens as a regular file.
constexpr const char16_t* kUnreadable = u"/proc/self/mem";

ErrorCode ReadErrorOf(WStringView path) {
  CFile file;
  if (file.Open(path, FileAccess::kRead) != kErrorSuccess) return kErrorSuccess;
  char byte = 0;
  std::uint32_t got = 0;
  return file.Read(&byte, 1, &got);
}
#endif

// A search of a log that was not read whole gives "not found" no more: it
// says why (the open error, 13 for a line over the bound, the read error).
// A line found before the point where reading stopped is found: the search
// stops there. The engine log's search starts at its oldest initialisation
// of the last five days, which it knows only when one lies before the cut.
TEST_F(ProductLogs, SearchesOfALogNotReadWholeDecideNothing) {
  const WString marked = m_dir.Write("marked.log", CutLog(true));
  const WString unmarked = m_dir.Write("unmarked.log", CutLog(false));
  const WString whole = m_dir.Write("whole.log", Joined({"[2024:3:4:10:0:0] [info] 03/04/24 10:00:00 other"}));
  std::filesystem::create_directories(m_dir.path() / "folder.log");
  const WStringArray first = {u"first", u"failure"};
  const WStringArray second = {u"second", u"failure"};

  // Each search as found (1) or not (0), with the error it gave.
  using Search = Searched (*)(const WString&, const WStringArray&);
  const struct {
    const char* name;
    Search search;
  } searches[] = {
      {"FindLineWithKeywords",
       [](const WString& p, const WStringArray& t) {
         const Searched r = Keywords(p, t, kMatchAll, 0);
         return Searched{r.err, r.index >= 0 ? 1 : 0};
       }},
      {"SearchTraceLog",
       [](const WString& p, const WStringArray& t) {
         const Searched r = TraceLog(p, t, kMatchAll, kNow);
         return Searched{r.err, r.index >= 0 ? 1 : 0};
       }},
      {"SearchUpdateLog",
       [](const WString& p, const WStringArray& t) {
         const Searched r = UpdateLog(p, t, kNow);
         return Searched{r.err, r.index >= 0 ? 1 : 0};
       }},
      {"SearchTraceLogTwoLine", [](const WString& p, const WStringArray& t) { return TwoLine(p, t, kNow); }},
      {"SearchEngineInitLog", [](const WString& p, const WStringArray& t) { return EngineLog(p, t, kNow); }},
  };
  const Searched notThere{kErrorFileNotFound, 0};
  const Searched folder{kErrorAccessDenied, 0};
  const Searched cut{kErrorInvalidData, 0};
  const Searched found{kErrorSuccess, 1};
  const Searched none{kErrorSuccess, 0};
  const struct {
    const char* name;
    WString path;
    WStringArray texts;
    Searched expected[5];  // in the order of `searches`
  } cases[] = {
      {"no log", m_dir.W("missing.log"), first, {notThere, notThere, notThere, notThere, notThere}},
      {"a folder in its place", m_dir.W("folder.log"), first, {folder, folder, folder, folder, folder}},
      {"found before the cut", marked, first, {found, found, found, found, found}},
      {"found before the cut, no marker before it", unmarked, first, {found, found, found, found, cut}},
      {"after the cut", marked, second, {cut, cut, cut, cut, cut}},
      {"nowhere, read whole", whole, {u"absent"}, {none, none, none, none, none}},
      // No text is held by any line: nothing to read, nothing to miss.
      {"no text", marked, {}, {none, none, none, none, none}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(searches); ++i) {
      EXPECT_EQ(searches[i].search(c.path, c.texts), c.expected[i]) << c.name << ": " << searches[i].name;
    }
  }
#ifndef _WIN32
  const ErrorCode readError = ReadErrorOf(kUnreadable);
  ASSERT_NE(readError, kErrorSuccess);
  for (const auto& search : searches) {
    EXPECT_EQ(search.search(kUnreadable, first), (Searched{readError, 0})) << search.name;
  }
#else
  // A log that its writer holds open without sharing cannot be opened (32).
  CFile held;
  ASSERT_EQ(held.Open(whole, FileAccess::kReadWrite, FileDisposition::kOpenExisting, kShareNone), kErrorSuccess);
  for (const auto& search : searches) {
    EXPECT_EQ(search.search(whole, first), (Searched{kErrorSharingViolation, 0})) << search.name;
  }
#endif
  // The UTF-16 reader ends at its bound the same way.
  const WString utf16 = m_dir.Write(
      "cut16.log", testing::Utf16LeBytes(FromUtf8("[2024:3:4:10:0:0] first failure\r\n" +
                                                  std::string(kMaxLineBytes / 2 + 1, 'x') + "\r\nsecond failure\r\n")));
  EXPECT_EQ(Keywords(utf16, first, kMatchAll, 0), (Searched{0, 0}));
  EXPECT_EQ(Keywords(utf16, second, kMatchAll, 0), (Searched{kErrorInvalidData, -1}));
  std::vector<std::int32_t> indexes;
  WStringArray lines;
  EXPECT_EQ(CollectLinesContaining(marked, u"failure", &indexes, &lines), kErrorInvalidData);
  EXPECT_EQ(indexes, (std::vector<std::int32_t>{1}));  // the lines before the cut
}

// Two kinds of refusal are kept apart. A piece that is not a known name directly followed by "="
// is a bad format; pieces that are well formed but lack the source or a text are an invalid
// parameter. Names are compared without case.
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
  // A repeated source replaces the one before it, while texts add up in their order. A value ends
  // at the next "=", so "text=b=c" gives "b".
  ASSERT_EQ(ParseLogSourceParams({u"text=a", u"source=s1", u"text=b=c", u"source=s2"}, &source, &texts), kErrorSuccess);
  EXPECT_EQ(source, u"s2");
  EXPECT_EQ(texts, (WStringArray{u"a", u"b"}));
}

struct LineCase {
  std::u16string params;
  ErrorCode code;
  std::int32_t outcome;
};

// The "_and" form writes its outcome to andFlag: 1 for found, 0 for not found, and -1 if the line
// was refused and wrote nothing. The product is "vaultline", so %installpath% in the parameters
// stands for the variable installpath_vaultline.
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

// What a keyword says, and what it lacked in words when it said nothing.
struct JudgedCase {
  const char16_t* keyword;
  std::u16string params;
  ErrorCode code;
  std::int32_t outcome;
  WString lackNames;  // a log the lack must name; empty: no lack
};

void ExpectJudged(CCheckHarness& h, const std::vector<JudgedCase>& cases, RunKind kind) {
  for (const JudgedCase& c : cases) {
    const testing::LineResult r = h.Run(WString(c.keyword) + u"_and", c.params, kind, u"vaultline");
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    if (c.lackNames.empty()) {
      EXPECT_EQ(r.lack, u"") << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    } else {
      EXPECT_NE(r.lack.find(DisplayPath(c.lackNames)), WString::npos)
          << ToUtf8(c.keyword) << " " << ToUtf8(c.params) << ": " << ToUtf8(r.lack);
    }
    if (c.code == kErrorInvalidData) {
      EXPECT_NE(r.lack.find(u"runs over 64 MB"), WString::npos) << ToUtf8(r.lack);
    }
  }
}

// A log that is not there is no trouble's; a log that is there and was not
// read whole leaves the line undecided, its log named: the trouble is then
// not judged, unless a line found before the cut decided it.
TEST_F(ProductLogs, KeywordsOverALogNotReadWholeDecideNothing) {
  CCheckHarness h;
  h.clock.now = kNow;
  for (const char* folder : {"usertemp/z5init.log", "windows/temp", "scan/folder.log", "Folder.log"}) {
    std::filesystem::create_directories(m_dir.path() / folder);
  }
  h.variables.SetVariable(u"installpath_vaultline", m_dir.W());
  h.variables.SetVariable(u"temp", m_dir.W("usertemp"));
  h.variables.SetVariable(u"windir", m_dir.W("windows"));
  h.env.m_strScanTempFolder = m_dir.W("scan");
  const std::string cut = CutLog(true);
  const WString cutLog = m_dir.Write("Cut.log", cut);
  const WString cutExport = m_dir.Write("scan/cut.log", cut);
  m_dir.Write("windows/temp/z5init2.log", cut);
  const WString folder = m_dir.W("Folder.log");

  ExpectJudged(h,
               {{u"exist_qrntrace_log", uR"("%installpath%\Missing.log" "first")", 0, 0, u""},
                {u"exist_qrntrace_log", uR"("%installpath%\Folder.log" "first")", kErrorAccessDenied, -1, folder},
                {u"exist_qrntrace_log", uR"("%installpath%\Cut.log" "first" "failure")", 0, 1, u""},
                {u"exist_qrntrace_log", uR"("%installpath%\Cut.log" "second")", kErrorInvalidData, -1, cutLog},
                {u"exist_freshlane_log", uR"("%installpath%\Cut.log" "first")", 0, 1, u""},
                {u"exist_freshlane_log", uR"("%installpath%\Cut.log" "second")", kErrorInvalidData, -1, cutLog},
                {u"exist_freshlane_log", uR"("%installpath%\Folder.log" "first")", kErrorAccessDenied, -1, folder},
                {u"exist_v5ez2007_event_log", u"source=missing,text=first", 0, 0, u""},
                {u"exist_v5ez2007_event_log", u"source=cut,text=first", 0, 1, u""},
                {u"exist_v5ez2007_event_log", u"source=cut,text=second", kErrorInvalidData, -1, cutExport},
                {u"exist_v5ez2007_event_log", u"source=folder,text=first", kErrorAccessDenied, -1,
                 m_dir.W("scan/folder.log")},
                // The user's first engine log is a folder; the last one,
                // cut, holds the first text before its cut.
                {u"exist_z5engine_log", uR"("first")", 0, 1, u""},
                {u"exist_z5engine_log", uR"("second")", kErrorAccessDenied, -1, m_dir.W("usertemp/z5init.log")}},
               RunKind::kLive);
#ifndef _WIN32
  h.variables.SetVariable(u"proc", u"/proc/self");
  ExpectJudged(h, {{u"exist_qrntrace_log", uR"("%proc%/mem" "first")", ReadErrorOf(kUnreadable), -1, kUnreadable}},
               RunKind::kLive);
#endif
}

// A report made on 2024-03-05 at 14:30:15, unpacked with the product's
// folder under "Vaultline", the user's temporary folder under "Temp" and the
// antivirus logs under "Kca\Driver\Log".
class ProductLogReport : public ProductLogs {
 protected:
  // The order matters: the report has to be written before it can be opened, and opened before
  // GetReportFolder can supply the targets of the aliases. The variables hold paths of the
  // reported computer, and the aliases turn those into folders of the report.
  void SetUp() override {
    const ReportLabels english = ReportLabels::English();
    const WString ini = m_dir.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    ReportDescription d;
    // The same moment as kNow on the pinned clock, so the ages worked out for kTraceLines and
    // kAgentLines hold for the report as well.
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
  // Declared last and so destroyed first: h.env holds a plain pointer to the report that m_report
  // owns. The report in turn goes before m_work, the folder it was given to work in.
  CCheckHarness h;
};

TEST_F(ProductLogReport, TraceAndAgentLogsAreReadAmongTheReportsFiles) {
  m_dir.Write("report/Vaultline/Logs/VlxSvc.log", Utf16Joined(kTraceLines));
  m_dir.Write("report/Vaultline/Logs/Freshlane.log", AgentLog(kAgentLines, true));
  m_dir.Write("report/Vaultline/Logs/VlxUi.log",
              Joined({"[2024:3:4:10:0:0] Vaultline Real-time Scan start", "failed: the service did not respond"}));
  // The path expands to C:\Program Files\Quorin\Vaultline\Logs\VlxSvc.log, and the alias leads it
  // to Vaultline\Logs in the report's folder. The scanning clock is 300 days ahead, so an outcome
  // of 1 shows that the stamps were measured against the report's time.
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
  // The stamp and "start" are on the first line of VlxUi.log and "failed" on the next, so the pair
  // is needed for a hit. The -1 that the search gives for a missing file becomes a plain outcome
  // of 0.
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
  // This log line has no stamp, and the clock is a week ahead by now; it is found all the same, as
  // no time window applies to this keyword.
  ExpectLines(h, u"exist_v5ez2007_event_log",
              {{u"source=event_log_x,text=virus", 0, 1},
               {u"source=event_log_z,text=virus", 0, 0},
               {u"text=virus", kErrorInvalidParameter, -1}},
              RunKind::kReport);
}

TEST_F(ProductLogReport, LogsOfTheReportNotReadWholeDecideNothing) {
  h.clock.now = kNow;
  const std::string cut = CutLog(true);
  const WString cutLog = m_dir.Write("report/Vaultline/Logs/Cut.log", cut);
  const WString cutExport = m_dir.Write("report/Kca/Driver/Log/cut.log", cut);
  const WString cutEngine = m_dir.Write("report/Temp/z5init.log", cut);
  std::filesystem::create_directories(m_dir.path() / "report" / "Vaultline" / "Logs" / "Folder.log");
  const WString folder = m_dir.W("report/Vaultline/Logs/Folder.log");
  ExpectJudged(h,
               {{u"exist_qrntrace_log_twoline", uR"("%installpath%\Logs\Cut.log" "first" "code 1")", 0, 1, u""},
                {u"exist_qrntrace_log_twoline", uR"("%installpath%\Logs\Cut.log" "second" "code 2")",
                 kErrorInvalidData, -1, cutLog},
                {u"exist_qrntrace_log_twoline", uR"("%installpath%\Logs\Folder.log" "first")", kErrorAccessDenied, -1,
                 folder},
                {u"exist_qrntrace_log_twoline", uR"("%installpath%\Logs\Missing.log" "first")", 0, 0, u""},
                {u"exist_qrntrace_log", uR"("%installpath%\Logs\Cut.log" "first")", 0, 1, u""},
                {u"exist_qrntrace_log", uR"("%installpath%\Logs\Cut.log" "second")", kErrorInvalidData, -1, cutLog},
                {u"exist_freshlane_log", uR"("%installpath%\Logs\Folder.log" "first")", kErrorAccessDenied, -1,
                 folder},
                {u"exist_v5ez2007_event_log", u"source=cut,text=second", kErrorInvalidData, -1, cutExport},
                {u"exist_v5ez2007_event_log", u"source=cut,text=first", 0, 1, u""},
                {u"exist_z5engine_log", uR"("second")", kErrorInvalidData, -1, cutEngine},
                {u"exist_z5engine_log", uR"("first")", 0, 1, u""}},
               RunKind::kReport);
}

// The Windows temporary folder of the reported computer is read through
// the report's aliases, never on the computer that runs the scan.
TEST_F(ProductLogReport, WindowsTemporaryFolderIsReadThroughTheAliases) {
  h.clock.now = kNow;
  std::filesystem::create_directories(m_dir.path() / "report" / "Windows" / "temp");
  m_dir.Write("report/Windows/temp/z5init2.log", Joined({"[1a2c] [2024/3/4 5:00:00] ----- AscInitialize", "engine halted"}));
  // Drops the aliases made by SetUp. The log is in the report's folder, but without an alias for
  // C:\WINDOWS nothing leads there, so the outcome must be 0.
  m_report->ClearPathAliases();
  ExpectLines(h, u"exist_z5engine_log", {{uR"("halted")", 0, 0}}, RunKind::kReport);
  // C:\WINDOWS\temp\z5init2.log now becomes Windows\temp\z5init2.log in the report's folder, and
  // the same line finds its text.
  m_report->AddPathAlias(u"C:\\WINDOWS", m_report->GetReportFolder() + u"\\Windows");
  ExpectLines(h, u"exist_z5engine_log", {{uR"("halted")", 0, 1}}, RunKind::kReport);
}

}  // namespace
}  // namespace solvix
