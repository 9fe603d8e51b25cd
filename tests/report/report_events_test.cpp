// Event files beside a report.
#include <gtest/gtest.h>

#include "report/qrn_rpt_info.h"
#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;

// Each test puts event files into a report folder, opens a small report beside them and compares
// the application, system and security lists the reader fills. The files are written before the
// report is opened, either through the fixture's OpenWith or by hand when the report header or the
// encoding has to differ. Expected times come from this helper, which leaves the weekday and the
// milliseconds at zero and converts from local time, so the comparisons hold in whatever time zone
// the tests run.
std::uint32_t At(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h, std::uint16_t mi,
                 std::uint16_t s) {
  return LocalTimeToUnixSeconds({y, mo, 0, d, h, mi, s, 0});
}

class ReportEvents : public ::testing::Test {
 protected:
  // Writes the event files (UTF-16) and opens a minimal report beside them.
  std::unique_ptr<CQrnRptInfo> OpenWith(std::initializer_list<std::pair<std::string_view, WString>> files) {
    // Written before Open so that the event files are already there when the reader looks beside
    // the report.
    for (const auto& [name, text] : files) m_folder.Dir().Write(name, testing::Utf16LeBytes(text));
    return m_folder.Open(MinimalHeader());
  }
  ReportFolder m_folder;
};

TEST_F(ReportEvents, CombinedFileRecordsAndContinuationLines) {
  // The columns are time, log tag, source, type, an empty one, event id, two empty ones and the
  // text. The fourth line has tabs and even "app" in second place, yet it is expected as
  // continuation text with its tabs kept, while the empty line before it adds nothing.
  auto info = OpenWith({{"Evt_Windows.txt",
                         Lines({u"20090305 143000\tApp\tMyService\tError\t\t1000\t\t\tService failed",
                                u"a line without tabs", u"", u"x\tapp\tcontinues too",
                                u"20090305 120000\tSEC\tSecurity\tFailure Audit\t\t4625\t\t\tLogon failed",
                                u"20090305 110000\tSys\tDisk\tSuccess Audit\t\t7\t\t\tAudit", u"no tag at all",
                                u"20090305 100000\tXyz\tSource\tError\t\t1\t\t\tunknown log"})}});
  ASSERT_EQ(info->GetAppEvents().size(), 1u);
  const EVENTLOGINFO& app = *info->GetAppEvents()[0];
  EXPECT_EQ(app.m_nEventId, 1000u);
  // Types are the Windows event log values: error 1, warning 2, information 4, success audit 8,
  // failure audit 16.
  EXPECT_EQ(app.m_nType, 1);
  EXPECT_TRUE(app.m_bTypePresent);
  EXPECT_FALSE(app.m_bCategoryPresent);
  EXPECT_TRUE(app.m_bSourcePresent);
  EXPECT_EQ(app.m_strSource, u"MyService");
  EXPECT_TRUE(app.m_bStringsPresent);
  EXPECT_EQ(app.m_arrStrings, (WStringArray{u"Service failed", u"a line without tabs", u"x\tapp\tcontinues too"}));
  EXPECT_EQ(app.m_nTime, At(2009, 3, 5, 14, 30, 0));
  ASSERT_EQ(info->GetSecEvents().size(), 1u);
  EXPECT_EQ(info->GetSecEvents()[0]->m_nType, 16);
  EXPECT_EQ(info->GetSecEvents()[0]->m_arrStrings, WStringArray{u"Logon failed"});
  // A line without tabs continues the last record read, whatever its log; a
  // line with an unknown tag is dropped.
  ASSERT_EQ(info->GetSysEvents().size(), 1u);
  EXPECT_EQ(info->GetSysEvents()[0]->m_nType, 8);
  EXPECT_EQ(info->GetSysEvents()[0]->m_arrStrings, (WStringArray{u"Audit", u"no tag at all"}));
  // Addresses are compared because the lookup must hand back the very list the getter exposes, not
  // a copy. A log without a list gives null.
  EXPECT_EQ(info->GetEventList(u"SECURITY"), &info->GetSecEvents());
  EXPECT_EQ(info->GetEventList(u"Setup"), nullptr);
}

TEST_F(ReportEvents, CombinedFileWinsEvenWhenEmpty) {
  // The application file holds one record that would otherwise be read, so the empty list shows
  // that the presence of the combined file decides, not its content.
  auto info = OpenWith({{"Evt_Windows.txt", u""},
                        {"Evt_Application.txt", Lines({u"20090305 143000\tSrc\tError\t\t5\t\t\tdesc"})}});
  EXPECT_TRUE(info->GetAppEvents().empty());
}

TEST_F(ReportEvents, SeparateFilesFillApplicationAndSystemOnly) {
  // This layout has no tag column, since the file itself names the log. Of the five stamped
  // application lines two stay, ids 17 and 19: "Success Audit" is refused here although the
  // combined file takes it, and an id or type that cannot be read drops the line.
  auto info = OpenWith(
      {{"Evt_Application.txt",
        Lines({u"continuation before any record is dropped", u"20090305 143000\tApp Src\tWarning\t\t17\t\t\tdesc",
               u"more text", u"20090305 143001\tSrc\tSuccess Audit\t\t18\t\t\tnot in this layout",
               u"20090305 143002\tSrc\tAuditSuccess\t\t19\t\t\taudit", u"20090305 143003\tSrc\tInfo\t\tabc\t\t\tbad id",
               u"20090305 143004\tSrc\tBogus\t\t20\t\t\tbad type"})},
       {"Evt_System.txt", Lines({u"20090305 143000\tSCM\tInformation\t\t7036\t\t\trunning"})}});
  ASSERT_EQ(info->GetAppEvents().size(), 2u);
  EXPECT_EQ(info->GetAppEvents()[0]->m_nEventId, 17u);
  EXPECT_EQ(info->GetAppEvents()[0]->m_nType, 2);
  EXPECT_EQ(info->GetAppEvents()[0]->m_strSource, u"App Src");
  EXPECT_EQ(info->GetAppEvents()[0]->m_arrStrings, (WStringArray{u"desc", u"more text"}));
  EXPECT_EQ(info->GetAppEvents()[1]->m_nEventId, 19u);
  EXPECT_EQ(info->GetAppEvents()[1]->m_nType, 8);
  ASSERT_EQ(info->GetSysEvents().size(), 1u);
  EXPECT_EQ(info->GetSysEvents()[0]->m_nType, 4);
  // The audit record stays in the application list; its type does not move it to the security one.
  EXPECT_TRUE(info->GetSecEvents().empty());
}

TEST_F(ReportEvents, MissingSeparateFileLeavesItsListEmpty) {
  auto info = OpenWith({{"Evt_System.txt", Lines({u"20090305 143000\tSCM\tError\t\t7000\t\t\tfailed"})}});
  EXPECT_TRUE(info->GetAppEvents().empty());
  EXPECT_EQ(info->GetSysEvents().size(), 1u);
}

TEST_F(ReportEvents, TimeStampForms) {
  // OpenWith is not used because it opens the minimal header, and the third record needs a header
  // with its own date picture.
  m_folder.Dir().Write("Evt_Windows.txt",
                       testing::Utf16LeBytes(Lines({
                           u"20090305 143000\tApp\ts\tError\t\t1\t\t\t15 characters",
                           u"20090305 143000 250\tApp\ts\tError\t\t2\t\t\t19 characters with milliseconds",
                           u"2009-03-05 PM 2:30:00\tApp\ts\tError\t\t3\t\t\tthe report's picture",
                           u"2009/03/05\tApp\ts\tError\t\t4\t\t\tno form fits",
                           u"20090300 143000\tApp\ts\tError\t\t5\t\t\tday 0",
                           u"2009 3 5 143000\tApp\ts\tError\t\t6\t\t\twidths over blanks",
                       })));
  // The first line gives the date picture and the words for its "tt" part, by which "PM 2:30:00"
  // becomes 14:30:00.
  auto info = m_folder.Open(Lines({u"^:dt:yyyy-MM-dd tt h:mm:ss\tAM\tPM", u"Operating System\tWindows", u"="}));
  const EventLogList& events = info->GetAppEvents();
  // A record whose time cannot be read is still kept, with time 0, so all six are here.
  ASSERT_EQ(events.size(), 6u);
  const std::uint32_t expected = At(2009, 3, 5, 14, 30, 0);
  // Zero stands for an unreadable time, so a zero here would let the comparisons below pass
  // without proving anything.
  EXPECT_NE(expected, 0u);
  EXPECT_EQ(events[0]->m_nTime, expected);
  EXPECT_EQ(events[1]->m_nTime, expected);
  EXPECT_EQ(events[2]->m_nTime, expected);
  EXPECT_EQ(events[3]->m_nTime, 0u);
  EXPECT_EQ(events[4]->m_nTime, 0u);
  // "%4d" reads "2009", then " 3" and " 5" (blanks are skipped before a
  // number), then "14", "30", "00".
  EXPECT_EQ(events[5]->m_nTime, expected);
}

TEST_F(ReportEvents, EightBitEventFilesUseTheReportsCodePage) {
  m_folder.Dir().Write("Evt_Windows.txt", "20090305 143000\tApp\tSrc\tError\t\t1\t\t\tcaf\xE9\r\n");
  auto info = m_folder.Open(MinimalHeader());
  ASSERT_EQ(info->GetAppEvents().size(), 1u);
  // The ANSI code page of this build (1252 unless the system says otherwise).
  EXPECT_EQ(info->GetAppEvents()[0]->m_arrStrings[0].substr(0, 3), u"caf");
}

}  // namespace
}  // namespace solvix
