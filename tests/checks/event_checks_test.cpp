// The event-log family: records read from the bytes ReadEventLogW hands out,
// the log reader's loop over a scripted log, the snapshot of the three logs,
// the filter of an exist_system_event line and the match over a list, and
// the keyword's live form. Its report form is in report_forms_test.cpp; the
// system's own event logs are read in event_log_win_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "checks/eventlogs/event_checks.h"
#include "checks/eventlogs/event_log_mgr.h"
#include "engine/result_list.h"
#include "engine/scan_job.h"
#include "streams/secure_stream.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;
using testing::EventRecordBytes;
using testing::EventRecordSpec;

// Event times are unsigned seconds. The records and the "now" of the direct tests derive from this
// fixed value, so an age such as kNow - 2 * kDay is the same on whatever day the tests run.
constexpr std::uint32_t kNow = 1709616615;
constexpr std::uint32_t kDay = 86400;

// Joins the records end to end with no separator, so the next record can be found only through the
// length of the one before it. A wrong length in one record therefore also decides where reading
// goes on.
std::vector<std::uint8_t> Block(std::initializer_list<std::string> records) {
  std::vector<std::uint8_t> block;
  for (const std::string& record : records) block.insert(block.end(), record.begin(), record.end());
  return block;
}

TEST(EventRecords, EveryRecordOfABlockBecomesAnEvent) {
  // The first id is 0xC0001B58: its low 16 bits are 0x1B58, which is 7000, and the upper bits are
  // set to show that they do not reach m_nEventId. The third record has an empty source and an
  // empty first string, followed by text outside Latin script.
  const std::vector<std::uint8_t> block = Block({
      EventRecordBytes({0xC0001B58, kNow - 2 * kDay, 1, 0, u"Service Control Manager", u"PC",
                        {u"Vaultline Real-time Scan", u"%%2"}, "\x01\x02\x03"}),
      EventRecordBytes({2103, kNow - 3 * kDay, 2, 7, u"Vaultline", u"PC", {}, ""}),
      EventRecordBytes({1000, kNow - 4 * kDay, 4, 0, u"", u"", {u"", u"두 번째"}, ""}),
  });
  EventLogList list;
  ASSERT_EQ(ConvertEventRecords(block, &list), kErrorSuccess);
  // This has to be an ASSERT: the lines below index the list up to 2 and would read past its end
  // if a record were missing.
  ASSERT_EQ(list.size(), 3u);
  const EVENTLOGINFO& first = *list[0];
  EXPECT_EQ(first.m_nEventId, 7000u);  // the qualifier bits are dropped
  EXPECT_EQ(first.m_nTime, kNow - 2 * kDay);
  EXPECT_TRUE(first.m_bTypePresent);
  EXPECT_EQ(first.m_nType, 1);
  EXPECT_TRUE(first.m_bCategoryPresent);
  EXPECT_TRUE(first.m_bSourcePresent);
  EXPECT_EQ(first.m_strSource, u"Service Control Manager");
  EXPECT_TRUE(first.m_bStringsPresent);
  // The placeholder %%2 stays as it was logged; the conversion does not look up a text for it.
  EXPECT_EQ(first.m_arrStrings, (WStringArray{u"Vaultline Real-time Scan", u"%%2"}));
  EXPECT_EQ(list[1]->m_nCategory, 7);
  EXPECT_FALSE(list[1]->m_bStringsPresent);  // no insertion strings
  EXPECT_TRUE(list[1]->m_arrStrings.empty());
  // An empty source is still a source, and an empty insertion string keeps its place, so the
  // second string stays at index 1.
  EXPECT_EQ(list[2]->m_strSource, u"");
  EXPECT_EQ(list[2]->m_arrStrings, (WStringArray{u"", u"두 번째"}));
}

TEST(EventRecords, ARecordThatDoesNotHoldTogetherStopsTheBlock) {
  const std::string good = EventRecordBytes({7000, kNow, 1, 0, u"Service Control Manager", u"PC", {u"a"}, ""});
  // Writes a 32-bit value, lowest byte first, over a copy of the good record, so the cases do not
  // affect one another. The write covers four bytes: at offset 26 the value 50 sets the 16-bit
  // string count and puts zero into the 16-bit category after it, which was zero already.
  auto patched = [&good](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // 60 bytes: the fixed part and "AB" without its terminating zero.
  const std::string noSourceEnd = patched(0, 60).substr(0, 56) + std::string("A\0B\0", 4);
  // The fixed part of a record is 56 bytes. A length of 40 cannot hold it, and strings at offset 8
  // would take header fields for text. The last case still states the full length, but its bytes
  // stop at 30, before the fixed part is complete.
  const struct {
    const char* what;
    std::string bad;
  } cases[] = {
      {"length below the fixed part", patched(0, 40)},
      {"length past the block", patched(0, static_cast<std::uint32_t>(good.size()) + 4)},
      {"strings that start inside the fixed part", patched(36, 8)},
      {"more strings than the record holds", patched(26, 50)},
      {"a source name without its end", noSourceEnd},
      {"a cut fixed part", good.substr(0, 30)},
  };
  for (const auto& c : cases) {
    EventLogList list;
    // A good record goes in front of the damaged one, which separates the two promises: the call
    // reports the error, and what was converted before it is kept. ReadEventLog is stricter and
    // hands back an empty list on failure.
    EXPECT_EQ(ConvertEventRecords(Block({good, c.bad}), &list), kErrorInvalidData) << c.what;
    EXPECT_EQ(list.size(), 1u) << c.what;  // the record before it stays
  }
}

// Googletest builds a new fixture for each test, so the scripted logs and the recorded buffer
// sizes start out empty every time.
class EventLogRead : public ::testing::Test {
 protected:
  testing::CFakeEventLogs logs;
};

TEST_F(EventLogRead, ReadsTheWholeLogNewestFirstGrowingTheBuffer) {
  // The second record holds a string that does not fit the first buffer.
  const WString longText(3000, u'x');
  // The 3000 characters of the second record take 6000 bytes, more than the first buffer of 4096.
  // The short records on either side show that growing the buffer neither skips a record nor
  // delivers one twice.
  logs.logs[u"system"].records = {
      EventRecordBytes({7036, kNow, 4, 0, u"Service Control Manager", u"PC", {u"running"}, ""}),
      EventRecordBytes({7000, kNow - 10, 1, 0, u"Service Control Manager", u"PC", {longText}, ""}),
      EventRecordBytes({7001, kNow - 20, 1, 0, u"Service Control Manager", u"PC", {u"after"}, ""}),
  };
  EventLogList list;
  // The log is scripted under "system" and read as "System"; the case of the name makes no
  // difference.
  ASSERT_EQ(ReadEventLog(logs, u"System", &list), kErrorSuccess);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->m_nEventId, 7036u);
  EXPECT_EQ(list[1]->m_arrStrings, WStringArray{longText});
  EXPECT_EQ(list[2]->m_nEventId, 7001u);
  // 4096 bytes, then the size the long record asked for, kept until the end.
  const std::uint32_t grown = static_cast<std::uint32_t>(logs.logs[u"system"].records[1].size());
  // Traced through: the first read returns the first record, the second finds 4096 too small, the
  // third returns the long record, the fourth the last one, and the fifth meets the end of the
  // log.
  EXPECT_EQ(logs.offeredSizes, (std::vector<std::uint32_t>{4096, 4096, grown, grown, grown}));
}

TEST_F(EventLogRead, FailuresLeaveTheListEmpty) {
  // This log hands out a valid record and then fails where its end would be. The list is expected
  // to be empty all the same, so a partly read log is not passed off as a complete one.
  logs.logs[u"application"].records = {EventRecordBytes({1000, kNow, 1, 0, u"App", u"PC", {}, ""})};
  logs.logs[u"application"].endError = kErrorAccessDenied;
  logs.logs[u"security"].openError = kErrorAccessDenied;
  logs.logs[u"broken"].records = {"not a record at all, and too short"};
  // Naming the key creates an entry without records. That log opens and ends at once, which is
  // success, whereas "Setup" has no entry and is answered with kErrorFileNotFound.
  logs.logs[u"empty"];
  const struct {
    const char16_t* name;
    ErrorCode code;
  } cases[] = {
      {u"Application", kErrorAccessDenied},  // a read after the first records failed
      {u"Security", kErrorAccessDenied},     // the log does not open
      {u"Setup", kErrorFileNotFound},
      {u"broken", kErrorInvalidData},
      {u"empty", kErrorSuccess},
      {u"", kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    EventLogList list;
    EXPECT_EQ(ReadEventLog(logs, c.name, &list), c.code) << ToUtf8(c.name);
    EXPECT_TRUE(list.empty()) << ToUtf8(c.name);
  }
  // A list that holds records already is not added to.
  EventLogList list;
  // The empty log reads with kErrorSuccess in the table above, so the filled list alone can cause
  // the refusal here.
  list.push_back(std::make_unique<EVENTLOGINFO>());
  EXPECT_EQ(ReadEventLog(logs, u"empty", &list), kErrorInvalidParameter);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(EventLogRead, SnapshotHoldsTheThreeLogsAndIsTakenAfresh) {
  CEventLogMgr mgr(logs);
  // GetLog separates two situations that callers must not mix up: a null pointer means there is no
  // snapshot of that log, an empty list means the log was taken but gave no records.
  EXPECT_EQ(mgr.GetLog(u"System"), nullptr);  // nothing before the first load
  logs.logs[u"application"].records = {EventRecordBytes({1000, kNow, 1, 0, u"App", u"PC", {}, ""})};
  logs.logs[u"system"].openError = kErrorAccessDenied;
  // One log that cannot be opened does not fail the whole refresh; the other logs still have to be
  // usable.
  ASSERT_EQ(mgr.Refresh(), kErrorSuccess);
  ASSERT_NE(mgr.GetLog(u"APPLICATION"), nullptr);
  EXPECT_EQ(mgr.GetLog(u"application")->size(), 1u);
  ASSERT_NE(mgr.GetLog(u"System"), nullptr);  // a log that does not open is an empty list
  EXPECT_TRUE(mgr.GetLog(u"System")->empty());
  // The security log has no entry in the fake, so it cannot be opened either, yet it belongs to
  // the snapshot and gets an empty list. "Setup" is outside the snapshot and stays null.
  ASSERT_NE(mgr.GetLog(u"security"), nullptr);
  EXPECT_EQ(mgr.GetLog(u"Setup"), nullptr);
  // The fake changes after the snapshot was taken. Loading again must replace the old list: one
  // old record read afresh plus one new one makes 2, while appending would give 3.
  logs.logs[u"application"].records.push_back(EventRecordBytes({1001, kNow - 5, 1, 0, u"App", u"PC", {}, ""}));
  mgr.LoadLogs();
  EXPECT_EQ(mgr.GetLog(u"application")->size(), 2u);
  // Clearing goes back to the state before the first load, a null pointer and not an empty list.
  mgr.Clear();
  EXPECT_EQ(mgr.GetLog(u"application"), nullptr);
}

TEST(EventFilter, PiecesOfTheLine) {
  // The log column is compared for successful cases alone. A line lacking its source or its id
  // gives kErrorInvalidParameter; a piece that cannot be understood gives kErrorBadFormat.
  const struct {
    WStringArray pieces;
    ErrorCode code;
    const char16_t* log;
  } cases[] = {
      {{u"source=System", u"event_id=7000", u"event_type=Error"}, kErrorSuccess, u"System"},
      {{u"SOURCE=security", u"Event_ID=4625"}, kErrorSuccess, u"security"},
      {{u"source=System"}, kErrorInvalidParameter, u""},
      {{u"event_id=7000"}, kErrorInvalidParameter, u""},
      {{u"event_type=Error", u"event_id=7000"}, kErrorInvalidParameter, u""},  // the filter is reset
      {{}, kErrorInvalidParameter, u""},
      {{u"source=System", u"event_id=abc"}, kErrorBadFormat, u""},
      {{u"source=Setup", u"event_id=1"}, kErrorBadFormat, u""},
      {{u"source = System", u"event_id=1"}, kErrorBadFormat, u""},  // names and values are not trimmed
      {{u"source=System ", u"event_id=1"}, kErrorBadFormat, u""},
      {{u"source=System", u"event_id=1", u"event_type=Critical"}, kErrorBadFormat, u""},
      {{u"source=System", u"event_id=1", u"level=1"}, kErrorBadFormat, u""},
      {{u"source=System", u"event_id=1", u"description"}, kErrorBadFormat, u""},
      {{u"source=System", u"event_id=1", u""}, kErrorBadFormat, u""},
  };
  for (const auto& c : cases) {
    // The outputs start with stale content, a log name and a raised category flag, so a parse that
    // merely added to what it was given would be caught.
    WString log = u"old";
    EVENTLOGINFO filter;
    filter.m_bCategoryPresent = true;
    EXPECT_EQ(ParseEventFilter(c.pieces, &log, &filter), c.code) << ToUtf8(Join(c.pieces, u","));
    if (c.code == kErrorSuccess) {
      EXPECT_EQ(log, c.log);
      EXPECT_FALSE(filter.m_bCategoryPresent);  // reset first
    }
    // In the case with event_type=Error and no source, the type has been given by the time the
    // missing source is noticed. The flag must be down afterwards, so a failed line leaves no
    // half-built filter.
    if (c.code == kErrorInvalidParameter && !c.pieces.empty()) {
      EXPECT_FALSE(filter.m_bTypePresent);
    }
  }

  WString log;
  EVENTLOGINFO filter;
  // The number may have a space before it and other characters after it, so " 7000x" reads as
  // 7000, while "abc" has no digits and is refused. The pieces come in mixed order, and type and
  // source appear twice.
  ASSERT_EQ(ParseEventFilter({u"event_type=Info", u"source=System", u"event_id= 7000x", u"event_type=AuditFailure",
                              u"event_source=Service Control", u"description=timeout", u"description=svc=x",
                              u"event_source=Service"},
                             &log, &filter),
            kErrorSuccess);
  EXPECT_EQ(filter.m_nEventId, 7000u);
  EXPECT_TRUE(filter.m_bTypePresent);
  EXPECT_EQ(filter.m_nType, 16);  // the later piece wins
  EXPECT_TRUE(filter.m_bSourcePresent);
  EXPECT_EQ(filter.m_strSource, u"Service");
  EXPECT_TRUE(filter.m_bStringsPresent);
  EXPECT_EQ(filter.m_arrStrings, (WStringArray{u"timeout", u"svc"}));  // descriptions add up; a third part is dropped
  EXPECT_FALSE(filter.m_bCategoryPresent);
  const struct {
    const char16_t* name;
    std::uint16_t type;
  } types[] = {{u"error", 1}, {u"WARNING", 2}, {u"Information", 4}, {u"info", 4}, {u"AuditSuccess", 8}};
  // The same filter object is used for every name. That works because parsing resets it; otherwise
  // a type left from the round before could hide a name that was not recognised.
  for (const auto& t : types) {
    ASSERT_EQ(ParseEventFilter({u"source=System", u"event_id=1", WString(u"event_type=") + t.name}, &log, &filter),
              kErrorSuccess);
    EXPECT_EQ(filter.m_nType, t.type) << ToUtf8(t.name);
  }
}

// Builds a record as the conversion would leave it: type and source are marked present even when
// empty, strings only when there are some.
std::unique_ptr<EVENTLOGINFO> Record(std::uint32_t id, std::uint32_t time, std::uint16_t type, const WString& source,
                                     WStringArray strings) {
  auto record = std::make_unique<EVENTLOGINFO>();
  record->m_nEventId = id;
  record->m_nTime = time;
  record->m_bTypePresent = true;
  record->m_nType = type;
  record->m_bSourcePresent = true;
  record->m_strSource = source;
  // The flag must be set before the next line moves the strings away, since a moved-from array can
  // no longer be relied on to tell whether it was empty.
  record->m_bStringsPresent = !strings.empty();
  record->m_arrStrings = std::move(strings);
  return record;
}

// The log name is parsed and then dropped, because MatchEvents is given its list directly; the
// pieces still need a source to parse. A failure is reported with EXPECT, as ASSERT cannot be used
// in a function that returns a value.
EVENTLOGINFO Filter(std::initializer_list<WString> pieces) {
  WString log;
  EVENTLOGINFO filter;
  EXPECT_EQ(ParseEventFilter(WStringArray(pieces), &log, &filter), kErrorSuccess);
  return filter;
}

TEST(EventMatch, FilterAgainstANewestFirstList) {
  EventLogList list;
  // The ages in list order are 1, 2, 0.5, 6 and 3 days, against a limit of 5. The breaks in the
  // order are deliberate, as they show how the walk treats them.
  list.push_back(Record(7036, kNow - kDay, 4, u"Service Control Manager", {u"Vaultline entered the running state."}));
  // The two descriptions of one case are found in different strings of this record, in another
  // case than written. "timeout" with "vlnet" fails because no single record holds both.
  list.push_back(Record(7000, kNow - 2 * kDay, 1, u"Service Control Manager", {u"", u"VlxSvc", u"Timeout reached"}));
  // Out of order: newer than the record before it.
  list.push_back(Record(7040, kNow - kDay / 2, 4, u"Service Control Manager", {}));
  list.push_back(Record(7000, kNow - 6 * kDay, 1, u"Service Control Manager", {u"vlnet"}));
  list.push_back(Record(4625, kNow - 3 * kDay, 16, u"Security-Auditing", {}));
  const struct {
    std::initializer_list<WString> pieces;
    bool match;
  } cases[] = {
      {{u"source=System", u"event_id=7000", u"event_type=Error"}, true},
      {{u"source=System", u"event_id=7000", u"event_type=Warning"}, false},
      {{u"source=System", u"event_id=7000", u"event_source=service control"}, true},
      {{u"source=System", u"event_id=7000", u"event_source=Service Control Manager X"}, false},
      {{u"source=System", u"event_id=7000", u"description=timeout", u"description=VLXSVC"}, true},
      {{u"source=System", u"event_id=7000", u"description=timeout", u"description=vlnet"}, false},
      // The six-day-old record ends the walk before the older one after it.
      {{u"source=System", u"event_id=4625"}, false},
      // The out-of-order record is passed over.
      {{u"source=System", u"event_id=7040"}, false},
      {{u"source=System", u"event_id=7036", u"description=running"}, true},
      {{u"source=System", u"event_id=7001"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchEvents(Filter(c.pieces), list, kNow, 5 * kDay), c.match) << ToUtf8(Join(WStringArray(c.pieces), u","));
  }
  // The distance counts both ways: a record from the future is as far away.
  EventLogList ahead;
  // Seen from kNow this record is 6 days away, over the limit of 5. With now moved on by 2 days
  // the distance is 4 and it matches. Times are unsigned, so a plain now - time would wrap around
  // here.
  ahead.push_back(Record(7000, kNow + 6 * kDay, 1, u"Service Control Manager", {}));
  EXPECT_FALSE(MatchEvents(Filter({u"source=System", u"event_id=7000"}), ahead, kNow, 5 * kDay));
  EXPECT_TRUE(MatchEvents(Filter({u"source=System", u"event_id=7000"}), ahead, kNow + 2 * kDay, 5 * kDay));
  EXPECT_FALSE(MatchEvents(Filter({u"source=System", u"event_id=7000"}), EventLogList(), kNow, 5 * kDay));
}

// A criterion the record does not carry is not tested.
TEST(EventMatch, RecordWithoutAFlagIsNotTestedOnIt) {
  EventLogList list;
  auto bare = std::make_unique<EVENTLOGINFO>();
  // Id and time are all that is filled in. The filter below names a type, a source and a
  // description this record could not meet, so a match shows they were skipped.
  bare->m_nEventId = 7000;
  bare->m_nTime = kNow;
  list.push_back(std::move(bare));
  EXPECT_TRUE(MatchEvents(Filter({u"source=System", u"event_id=7000", u"event_type=Warning", u"event_source=x",
                                  u"description=y"}),
                          list, kNow, 5 * kDay));
}

TEST(EventKeyword, LiveFormReadsTheScansSnapshot) {
  CCheckHarness h;
  // Before the scan loaded the logs there is nothing to search.
  EXPECT_EQ(h.Run(u"exist_system_event_and", u"source=System,event_id=7000").code, kErrorNotFound);
  // Ages count from the harness clock, not from kNow, because the keyword takes the current time
  // from its environment.
  h.eventLogSource.logs[u"system"].records = {
      EventRecordBytes({0xC0001B58, h.clock.now - 2 * kDay, 1, 0, u"Service Control Manager", u"PC",
                        {u"Vaultline Real-time Scan", u"%%1053"}, ""}),
      EventRecordBytes({7000, h.clock.now - 6 * kDay, 1, 0, u"Service Control Manager", u"PC", {u"vlnet"}, ""}),
  };
  // Scripting the source does not change what the keyword sees; it searches the snapshot, so that
  // has to be taken after the records are in place.
  ASSERT_EQ(h.env.m_pEventLogs->Refresh(), kErrorSuccess);
  // An outcome of 1 is true, 0 is false and -1 means the line failed and decided nothing. An empty
  // line gives kErrorBadFormat, although ParseEventFilter answers an empty list of pieces with
  // kErrorInvalidParameter.
  const struct {
    const char16_t* params;
    ErrorCode code;
    std::int32_t outcome;
  } cases[] = {
      {u"source=System,event_id=7000,event_type=Error", 0, 1},
      {u"source=system,event_id=7000,description=vaultline", 0, 1},
      {u"source=System,event_id=7000,description=vlnet", 0, 0},  // six days old
      {u"source=Application,event_id=7000", 0, 0},                // a log without records
      {u"source=System", kErrorInvalidParameter, -1},
      {u"source=System,event_id=abc", kErrorBadFormat, -1},
      {u"source = System,event_id=7000", kErrorBadFormat, -1},
      {u"\"source=System\",event_id=7000", kErrorBadFormat, -1},  // no quotes are taken away
      {u"", kErrorBadFormat, -1},
  };
  for (const auto& c : cases) {
    const testing::LineResult r = h.Run(u"exist_system_event_and", c.params);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.params);
  }
  // Four days later the two-day-old failure is six days old.
  h.clock.now += 4 * kDay;
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7000"), 0);
}

// Five days back from the scan's clock, the fifth day's last second
// included: a record four and a half days old is found, one a second over
// five days is not.
TEST(EventKeyword, LiveFormLooksBackFiveDaysToTheSecond) {
  CCheckHarness h;
  h.eventLogSource.logs[u"system"].records = {
      EventRecordBytes({7101, h.clock.now - 4 * kDay - kDay / 2, 1, 0, u"Service Control Manager", u"PC", {}, ""}),
      EventRecordBytes({7102, h.clock.now - 5 * kDay, 1, 0, u"Service Control Manager", u"PC", {}, ""}),
      EventRecordBytes({7103, h.clock.now - 5 * kDay - 1, 1, 0, u"Service Control Manager", u"PC", {}, ""}),
  };
  ASSERT_EQ(h.env.m_pEventLogs->Refresh(), kErrorSuccess);
  const struct {
    const char16_t* params;
    std::int32_t outcome;
  } cases[] = {
      {u"source=System,event_id=7101", 1},  // 4.5 days
      {u"source=System,event_id=7102", 1},  // exactly 5 days
      {u"source=System,event_id=7103", 0},  // 5 days and a second
  };
  for (const auto& c : cases) EXPECT_EQ(h.Outcome(u"exist_system_event", c.params), c.outcome) << ToUtf8(c.params);
}

// The scan job loads the logs at the start of every live scan, before any
// trouble is decided, so each scan sees the events logged up to its start.
TEST(EventKeyword, EveryLiveScanLoadsTheLogsAfresh) {
  CCheckHarness h;
  testing::TempDir data;
  ASSERT_TRUE(ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", &h.env.m_ruleFileKey));
  std::filesystem::create_directory(data.path() / "Troubles");
  data.Write("Troubles/events.db", EncipherRuleText(h.env.m_ruleFileKey,
                                                    u"id=EV-1\nproduct=common\ndescription_en_us=service failed\n"
                                                    u"exist_system_event_and=source=System,event_id=7000\n"));
  h.env.m_ruleBundle = CRuleBundle::Unsigned(data.W());
  h.folders.temp = data.W() + u"/";
  auto scan = [&h] {
    CResultList list(u"en_US");
    CZ5ScanJob job(h.keywords, h.env);
    job.SetWindow(&list);
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kLive));
    EXPECT_TRUE(job.Start());
    job.Join();
    std::vector<WString> ids;
    for (const ResultRow& row : list.Rows()) ids.push_back(row.m_strId);
    return ids;
  };
  EXPECT_EQ(scan(), std::vector<WString>{u"00"});
  h.eventLogSource.logs[u"system"].records = {
      EventRecordBytes({7000, h.clock.now - kDay, 1, 0, u"Service Control Manager", u"PC", {u"VlxSvc"}, ""})};
  EXPECT_EQ(scan(), std::vector<WString>{u"EV-1"});
  h.eventLogSource.logs[u"system"].records.clear();
  EXPECT_EQ(scan(), std::vector<WString>{u"00"});
}

}  // namespace
}  // namespace solvix
