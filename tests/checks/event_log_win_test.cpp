// The event logs of the system as the live scan reads them. Wine keeps no
// event records: a log opens and its first read is the end of the log, so
// here the reading loop meets the system's answers for an empty log and for
// a log name the system does not have; records themselves are read from
// their bytes in event_checks_test.cpp.
#include <gtest/gtest.h>


#include "checks/eventlogs/event_log_mgr.h"
#include "tests/checks/live_harness_win.h"

namespace solvix {
namespace {

TEST(EventLogWin, LogsWithoutRecordsReadAsEmptyLists) {
  const std::unique_ptr<IEventLogs> logs = CreateSystemEventLogs();
  // The system answers a log name it does not have with a log of its own
  // choice (Windows: the Application log), so such a name reads like any
  // other log.
  for (const char16_t* name : {u"Application", u"System", u"Security", u"SolvixNoSuchLog"}) {
    std::unique_ptr<IEventLogReader> log;
    ASSERT_EQ(logs->Open(name, &log), kErrorSuccess) << ToUtf8(name);
    std::uint8_t buffer[64];
    std::uint32_t read = 1;
    std::uint32_t needed = 1;
    EXPECT_EQ(log->Read(buffer, sizeof buffer, &read, &needed), kErrorHandleEof) << ToUtf8(name);
    EXPECT_EQ(read, 0u);
    EventLogList list;
    EXPECT_EQ(ReadEventLog(*logs, name, &list), kErrorSuccess) << ToUtf8(name);
    EXPECT_TRUE(list.empty());
  }
  EventLogList list;
  EXPECT_EQ(ReadEventLog(*logs, u"", &list), kErrorInvalidParameter);
}

// A live scan's snapshot of this computer: the three logs, empty here, so an
// event line is false, not an error.
TEST(EventLogWin, SnapshotOfThisComputer) {
  testing::CLiveHarness h;
  EXPECT_EQ(h.Code(u"exist_system_event_and", u"source=System,event_id=7000"), kErrorNotFound);
  ASSERT_EQ(h.EventLogs().Refresh(), kErrorSuccess);
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7000,event_type=Error"), 0);
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=Security,event_id=4625"), 0);
  EXPECT_EQ(h.Code(u"exist_system_event_and", u"source=System"), kErrorInvalidParameter);
}

}  // namespace
}  // namespace solvix
