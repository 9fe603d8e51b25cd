// Labels, header, column headers, rows and the date picture.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "report/qrn_rpt_info.h"
#include "report/report_time.h"
#include "tests/report/report_test_util.h"
#include "tests/support/noise_bytes.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;
using report_test::Section;

TEST(ReportLabels, SettingsValuesGiveLowerCasedLabelsInEveryLanguage) {
  ReportFolder folder(u"[QrnReport]\r\nIDS_INFO_FILE=Files;Dateien;;파일 정보;\r\nIDS_COL_NAME= Name\r\n");
  CQrnRptInfo info(folder.Setup());
  CQrnRptInfoTestAccess::LoadLabels(info, folder.IniPath(), u"QrnReport");
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"files"), IDS_INFO_FILE);
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"dateien"), IDS_INFO_FILE);
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"파일 정보"), IDS_INFO_FILE);
  // The lookup itself does not fold: callers lower-case.
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"Files"), QRNRPT_NONE);
  // Empty pieces add nothing; pieces are not trimmed (the settings reader
  // drops the blanks around the whole value only).
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u""), QRNRPT_NONE);
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"name"), IDS_COL_NAME);
}

TEST(ReportLabels, LaterIdentifiersWinForTheSameText) {
  // Read in the order 0, 1, 2, 45, 46, then 3 to 44: a column or section label
  // replaces a header or miscellaneous label of the same text.
  ReportFolder folder(
      u"[QrnReport]\r\nIDS_ETC_WMI=Status\r\nIDS_COL_STATUS=Status\r\nIDS_ROOT_IE=Internet Explorer\r\n"
      u"IDS_INFO_INTERNET_EXPLORER=Internet Explorer\r\nIDS_COL_ITEM=Item\r\nIDS_INFO_ETC=Item\r\n");
  CQrnRptInfo info(folder.Setup());
  CQrnRptInfoTestAccess::LoadLabels(info, folder.IniPath(), u"QrnReport");
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"status"), IDS_COL_STATUS);
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"internet explorer"), IDS_INFO_INTERNET_EXPLORER);
  // Here a column label and a section label share a text; the section's identifier is read later
  // and replaces the column's.
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"item"), IDS_INFO_ETC);
}

TEST(ReportLabels, MissingSettingsFileGivesNoLabelsSoNoFileIsAReport) {
  testing::TempDir dir;
  CQrnRptInfo info({dir.W("missing.ini"), dir.W("work")});
  // The report is well formed and its section has a file row, so the error below can come from
  // nothing but the settings, and the file must not show up in the tables.
  const WString report = dir.Write("r.qrp", testing::Utf16LeBytes(MinimalHeader() +
                                                                  Section(u"File Information", {u"", u"C:\\A",
                                                                                                u"x.exe"})));
  // The settings' own error, and the settings named: not "no label found".
  EXPECT_EQ(info.OpenReport(report), kErrorFileNotFound);
  EXPECT_EQ(info.UnreadSettings(), dir.W("missing.ini"));
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"file information"), QRNRPT_NONE);
  EXPECT_FALSE(info.ExistsFile(u"C:\\A\\x.exe"));
}

TEST(ReportLabels, EveryOpenSeesTheSettingsFileAsItIsThen) {
  ReportFolder folder(u"[QrnReport]\r\nIDS_INFO_FILE=Files\r\nIDS_COL_NAME=Name\r\n");
  CQrnRptInfo info(folder.Setup());
  // Two sections of the same shape under different titles: the one whose title is a label at the
  // time of the open is read, the other is passed over. In a file section an empty line comes
  // before a folder line, and the names after it belong to that folder, so a.exe is kept as
  // c:\a\a.exe.
  const WString report = folder.WriteUtf16(MinimalHeader() + Section(u"Files", {u"^:c:1 Name", u"", u"C:\\A", u"a.exe"}) +
                                           Section(u"Dateien", {u"^:c:1 Name", u"", u"C:\\B", u"b.exe"}));
  ASSERT_EQ(info.OpenReport(report), kErrorSuccess);
  EXPECT_TRUE(info.ExistsFile(u"c:\\a\\a.exe"));
  EXPECT_FALSE(info.ExistsFile(u"c:\\b\\b.exe"));
  // Reader and report stay the same and just the settings file changes. The swapped answers after
  // the next open show that the labels were read again and that the rows of the open before were
  // dropped.
  folder.Dir().Write("Solvara.ini", testing::Utf16LeBytes(u"[QrnReport]\r\nIDS_INFO_FILE=Dateien\r\nIDS_COL_NAME=Name\r\n"));
  ASSERT_EQ(info.OpenReport(report), kErrorSuccess);
  EXPECT_FALSE(info.ExistsFile(u"c:\\a\\a.exe"));
  EXPECT_TRUE(info.ExistsFile(u"c:\\b\\b.exe"));
  std::filesystem::remove(folder.Dir().path() / "Solvara.ini");
  // An open that fails on the settings also forgets the labels of the open before; otherwise
  // "dateien" would still be found below.
  ASSERT_EQ(info.OpenReport(report), kErrorFileNotFound);
  EXPECT_EQ(CQrnRptInfoTestAccess::LookupLabel(info, u"dateien"), QRNRPT_NONE);
  // Labels read again clear the note.
  folder.Dir().Write("Solvara.ini", testing::Utf16LeBytes(u"[QrnReport]\r\nIDS_INFO_FILE=Files\r\nIDS_COL_NAME=Name\r\n"));
  ASSERT_EQ(info.OpenReport(report), kErrorSuccess);
  EXPECT_EQ(info.UnreadSettings(), u"");
}

TEST(ReportColumns, HeadersLoseTheirNumbersAndTheLastLabelLosesTwoCharacters) {
  ReportFolder folder;
  CQrnRptInfo info(folder.Setup());
  CQrnRptInfoTestAccess::LoadLabels(info, folder.IniPath(), u"QrnReport");
  // The label "th" makes the loss of two characters visible: in "^:c:Name\tPath" the last label
  // has no number to lose, so "Path" becomes "th" and is found as IDS_COL_ITEM.
  CQrnRptInfoTestAccess::AddLabels(info, IDS_COL_ITEM, u"th");
  struct Case {
    WStringView line;
    // A label that is not found in the middle keeps its place as QRNRPT_NONE, because a column's
    // position in this list is the number of its field in a row. A last label with nothing left
    // adds no entry: in "^:c:1 Name\t12" the "12" loses both its characters, and one column
    // remains.
    ColumnList expected;
  } cases[] = {
      {u"^:c:1 Name\t2 Path\t3 Size", {IDS_COL_NAME, IDS_COL_PATH, IDS_COL_SIZE}},
      {u"^:c:1 NAME\t2 Unknown\t3 path", {IDS_COL_NAME, QRNRPT_NONE, IDS_COL_PATH}},
      // Without numbers the first labels stay whole, the last still loses two.
      {u"^:c:Name\tPath", {IDS_COL_NAME, IDS_COL_ITEM}},
      {u"^:c:1 Name", {IDS_COL_NAME}},
      {u"^:c:\t\t3 Path", {QRNRPT_NONE, QRNRPT_NONE, IDS_COL_PATH}},
      {u"^:c:7\t2 Size", {QRNRPT_NONE, IDS_COL_SIZE}},
      {u"^:c:1 Name\t", {IDS_COL_NAME}},
      {u"^:c:1 Name\t12", {IDS_COL_NAME}},
      {u"^:c:", {}},
      {u"^:c:1", {}},
      {u"^:C:1 Name", {}},  // the marker is compared with case
      {u"x^:c:1 Name", {}},
  };
  for (const Case& c : cases) {
    // The 99 must be gone after every call, also for a line without the marker: the list is then
    // empty, not left as it was.
    ColumnList columns = {99};
    CQrnRptInfoTestAccess::ParseColumns(info, c.line, &columns);
    EXPECT_EQ(columns, c.expected) << ToUtf8(c.line);
  }
}

TEST(ReportRows, SplitKeepsExtraTabsInTheLastField) {
  struct Case {
    WStringView line;
    // At most maxFields - 1 tabs split the line. With 2, "a\tb\tc\td" is split at its first tab
    // and the second field is "b\tc\td". A limit of 0 acts as 1, and an empty line still gives one
    // empty field.
    std::size_t maxFields;
    WStringArray expected;
  } cases[] = {
      {u"a\tb\tc", 3, {u"a", u"b", u"c"}},
      {u"a\tb\tc\td", 2, {u"a", u"b\tc\td"}},
      {u"a\tb", 5, {u"a", u"b"}},
      {u"a", 3, {u"a"}},
      {u"", 3, {u""}},
      {u"a\t", 2, {u"a", u""}},
      {u"\t\t", 3, {u"", u"", u""}},
      {u"a\tb", 1, {u"a\tb"}},
      {u"a\tb", 0, {u"a\tb"}},
      // Long fields and runs of tabs, so that tabs fall at every place in a
      // group of units the search takes at once.
      {u"alpha beta gamma\tdelta\t\t\tepsilon zeta eta theta\tlast field here",
       6,
       {u"alpha beta gamma", u"delta", u"", u"", u"epsilon zeta eta theta", u"last field here"}},
      {u"alpha beta gamma\tdelta\t\t\tepsilon zeta eta theta\tlast field here",
       4,
       {u"alpha beta gamma", u"delta", u"", u"\tepsilon zeta eta theta\tlast field here"}},
      {u"\t\t\t\t\t\t\t\t\t\tx", 12, {u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"x"}},
      {u"\t\t\t\t\t\t\t\t\t\tx", 10, {u"", u"", u"", u"", u"", u"", u"", u"", u"", u"\tx"}},
      {u"0123456\t89abcde\tghijklm\topqrstu\t", 5, {u"0123456", u"89abcde", u"ghijklm", u"opqrstu", u""}},
      {u"01234567\t9abcdefg\tijklmnop\t", 3, {u"01234567", u"9abcdefg", u"ijklmnop\t"}},
      // More fields than a split row notes the tabs of.
      {u"a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp\tq\tr",
       18,
       {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q", u"r"}},
      {u"a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp\tq\tr",
       17,
       {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q\tr"}},
  };
  for (const Case& c : cases) {
    // The old entry shows that SplitRow replaces what the array held and does not add to it.
    WStringArray row = {u"old"};
    CQrnRptInfoTestAccess::SplitRow(c.line, c.maxFields, &row);
    EXPECT_EQ(row, c.expected) << ToUtf8(c.line) << " / " << c.maxFields;
    // A row split once for its readers gives the same fields.
    const CSplitRow split(c.line, c.maxFields);
    ASSERT_EQ(split.Row().FieldCount(), c.expected.size()) << ToUtf8(c.line) << " / " << c.maxFields;
    // The loop goes one index past the last field on purpose: Field must answer that with an empty
    // view, since rows may have fewer fields than the report has columns.
    for (std::size_t i = 0; i <= c.expected.size(); ++i) {
      EXPECT_EQ(split.Field(i), i < c.expected.size() ? WStringView(c.expected[i]) : WStringView())
          << ToUtf8(c.line) << " / " << c.maxFields << " field " << i;
    }
  }
}

TEST(ReportRows, FieldsPastTheSplitAreMissing) {
  const CReportRow row(u"name\tpath", 4);
  EXPECT_EQ(row.FieldCount(), 2u);
  EXPECT_EQ(row.Field(1), u"path");
  EXPECT_EQ(row.Field(2), u"");
  WString value = u"old";
  // Size is the third column, but the row stops after two fields. The answer is false and the
  // value is emptied, so a caller that reuses a string does not carry over the last row's text.
  EXPECT_FALSE(CQrnRptInfo::GetColumnValue(IDS_COL_SIZE, {IDS_COL_NAME, IDS_COL_PATH, IDS_COL_SIZE}, row, &value));
  EXPECT_EQ(value, u"");
  // The other way to fail: the column is not in the list at all, so there is no position to look
  // up.
  EXPECT_FALSE(CQrnRptInfo::GetColumnValue(IDS_COL_VERSION, {IDS_COL_NAME, IDS_COL_PATH}, row, &value));
  // The first position of a column that appears twice counts.
  EXPECT_TRUE(CQrnRptInfo::GetColumnValue(IDS_COL_NAME, {IDS_COL_PATH, IDS_COL_NAME, IDS_COL_NAME}, row, &value));
  // Name stands at positions 1 and 2. Position 1 holds "path"; position 2 lies past the row's two
  // fields and would have given nothing.
  EXPECT_EQ(value, u"path");
}

TEST(ReportDates, PictureDrivesTheParse) {
  struct Case {
    // The designators turn a 12-hour clock into 24 hours: PM 12 stays 12, AM 12 becomes 0 and PM 1
    // becomes 13. Years of two digits are split between 80 and 81: "80" is read as 2080 and "81"
    // as 1981.
    WStringView pattern, am, pm, text;
    // False means the picture was not matched to its end. It does not mean that the time was left
    // untouched, which is why each failing case also lists the fields it expects.
    bool ok;
    SystemTime expected;  // year, month, dow, day, hour, minute, second, ms
  } cases[] = {
      {u"yyyy-MM-dd tt h:mm:ss", u"AM", u"PM", u"2009-03-05 PM 12:30:15", true, {2009, 3, 0, 5, 12, 30, 15, 0}},
      {u"yyyy-MM-dd tt h:mm:ss", u"AM", u"PM", u"2009-03-05 AM 12:05:00", true, {2009, 3, 0, 5, 0, 5, 0, 0}},
      {u"yyyy-MM-dd tt h:mm:ss", u"AM", u"PM", u"2009-03-05 PM 1:05:09", true, {2009, 3, 0, 5, 13, 5, 9, 0}},
      {u"yyyy-MM-dd tt h:mm:ss", u"오전", u"오후", u"2024-03-05 오후 2:30:15", true, {2024, 3, 0, 5, 14, 30, 15, 0}},
      {u"yy/M/d H:m", u"", u"", u"09/3/5 17:8", true, {2009, 3, 0, 5, 17, 8, 0, 0}},
      {u"yy/M/d", u"", u"", u"81/1/2", true, {1981, 1, 0, 2, 0, 0, 0, 0}},
      {u"yy/M/d", u"", u"", u"80/1/2", true, {2080, 1, 0, 2, 0, 0, 0, 0}},
      {u"'Date:' yyyy", u"", u"", u"Date: 2011", true, {2011, 0, 0, 0, 0, 0, 0, 0}},
      // A quoted letter is literal; a mismatch stops with the fields read so far.
      {u"'y'yyyy", u"", u"", u"x2011", false, {}},
      {u"yyyy-MM-dd", u"", u"", u"2009/03/05", false, {2009, 0, 0, 0, 0, 0, 0, 0}},
      // Text left over does not matter; picture left over does.
      {u"yyyy", u"", u"", u"2009-03-05", true, {2009, 0, 0, 0, 0, 0, 0, 0}},
      {u"yyyy-MM-dd", u"", u"", u"2009-03", false, {2009, 3, 0, 0, 0, 0, 0, 0}},
      {u"h:mm tt", u"AM", u"PM", u"3:15 XM", false, {0, 0, 0, 0, 3, 15, 0, 0}},
      // Designators are compared with case.
      {u"h tt", u"AM", u"PM", u"3 pm", false, {0, 0, 0, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A new time for each case starts with zeros, so a field the picture does not name, or that
    // the parse never reached, is expected as 0.
    SystemTime time;
    const bool ok = ParseDateText({WString(c.pattern), WString(c.am), WString(c.pm)}, c.text, &time);
    EXPECT_EQ(ok, c.ok) << ToUtf8(c.text);
    // Checked for failed parses too: "2009/03/05" against "yyyy-MM-dd" stops at the first slash
    // with the year already stored.
    EXPECT_EQ(time, c.expected) << ToUtf8(c.text);
  }
}

TEST(ReportDates, HourAndSecondAreResetOtherFieldsKept) {
  // Every field but the day of the week starts nonzero, so a reset can be told from a field that
  // was kept.
  SystemTime time{2000, 1, 0, 2, 5, 6, 7, 8};
  EXPECT_TRUE(ParseDateText({u"yyyy", u"", u""}, u"2010", &time));
  // The picture names the year alone. Hour 5 and second 7 become 0, while month, day, minute 6 and
  // millisecond 8 stay, so a caller that wants a clean time must clear it first.
  EXPECT_EQ(time, (SystemTime{2010, 1, 0, 2, 0, 6, 0, 8}));
  // An empty picture leaves the time alone.
  EXPECT_FALSE(ParseDateText({u"", u"AM", u"PM"}, u"2010", &time));
  EXPECT_EQ(time, (SystemTime{2010, 1, 0, 2, 0, 6, 0, 8}));
}

TEST(ReportDates, LocalTimeConversionRejectsWhatCannotBeATime) {
  const SystemTime base{2009, 3, 0, 5, 14, 30, 0, 0};
  // The exact number depends on the time zone of the machine, so the test gives bounds here and
  // then uses this value as the base for the next comparison.
  const std::uint32_t seconds = LocalTimeToUnixSeconds(base);
  EXPECT_GT(seconds, 1230000000u);  // some time in 2009, whatever the zone
  EXPECT_LT(seconds, 1270000000u);
  SystemTime later = base;
  later.wSecond = 45;
  later.wMilliseconds = 999;
  // The 45 seconds count in full and the 999 milliseconds are dropped, not rounded up to a 46th
  // second.
  EXPECT_EQ(LocalTimeToUnixSeconds(later), seconds + 45);
  // Each entry but the last breaks one limit: a year before the epoch, month 0 or 13, 29 February
  // in a year without one, day 0, hour 24, minute 60, second 60. The last is a time in which
  // nothing was set. None may roll over into a neighbouring valid time.
  const SystemTime bad[] = {
      {1899, 12, 0, 31, 0, 0, 0, 0}, {2009, 0, 0, 5, 0, 0, 0, 0},  {2009, 13, 0, 5, 0, 0, 0, 0},
      {2009, 2, 0, 29, 0, 0, 0, 0},  {2009, 3, 0, 0, 0, 0, 0, 0},  {2009, 3, 0, 5, 24, 0, 0, 0},
      {2009, 3, 0, 5, 0, 60, 0, 0},  {2009, 3, 0, 5, 0, 0, 60, 0}, {},
  };
  for (const SystemTime& t : bad) EXPECT_EQ(LocalTimeToUnixSeconds(t), 0u) << t.wYear << "-" << t.wMonth;
  // 29 February is accepted in the leap year 2008, though the same day of 2009 is refused above.
  EXPECT_NE(LocalTimeToUnixSeconds({2008, 2, 0, 29, 12, 0, 0, 0}), 0u);
}

TEST(ReportDates, UtcConversionCountsFromTheEpoch) {
  const struct {
    SystemTime time;
    // 0 is the answer for a time that cannot be given, so the first case lies one second after the
    // epoch, whose own count would also be 0. The upper end is 0xFFFFFFFF; one second later the
    // count no longer fits and the answer is 0.
    std::uint32_t seconds;
  } cases[] = {
      {{1970, 1, 0, 1, 0, 0, 1, 0}, 1u},
      {{2000, 2, 0, 29, 23, 59, 59, 0}, 951868799u},
      {{2000, 3, 0, 1, 0, 0, 0, 0}, 951868800u},
      {{2024, 3, 0, 5, 5, 30, 15, 0}, 1709616615u},
      {{2100, 3, 0, 1, 0, 0, 0, 0}, 4107542400u},  // 2100 has no leap day
      {{2106, 2, 0, 7, 6, 28, 15, 0}, 0xFFFFFFFFu},
      {{2106, 2, 0, 7, 6, 28, 16, 0}, 0u},  // past 32 bits
      {{1969, 12, 0, 31, 23, 59, 59, 0}, 0u},
      {{2100, 2, 0, 29, 0, 0, 0, 0}, 0u},
      {{2024, 3, 0, 5, 24, 0, 0, 0}, 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtcTimeToUnixSeconds(c.time), c.seconds) << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
  }
}

// --- header ---------------------------------------------------------------------

// --- numbers ------------------------------------------------------------------

// DWORDs, "Err=" statuses, page-table entries and event identifiers are read
// as "%d" reads them on Windows: the low 32 bits of the number.
TEST(ReportNumbers, DecimalsWrapToThirtyTwoBits) {
  const struct {
    WStringView text;
    bool read;
    // The value is the number modulo 2^32, taken as signed: 2147483648 is 0x80000000 and so
    // INT32_MIN, 4294967295 has all 32 bits set and gives -1, and -4294967295 gives 1. Blanks and
    // a sign may come first, and reading ends at the first character that is no digit, as in
    // "+12x".
    std::int32_t value;
  } cases[] = {
      {u"7", true, 7},
      {u"  -1", true, -1},
      {u"+12x", true, 12},
      {u"2147483647", true, INT32_MAX},
      {u"2147483648", true, INT32_MIN},
      {u"4294967295", true, -1},
      {u"4294967296", true, 0},
      {u"-2147483649", true, INT32_MAX},
      {u"-4294967295", true, 1},
      {u"x12", false, 99},
      {u"", false, 99},
      {u"-", false, 99},
  };
  for (const auto& c : cases) {
    // Text without a digit after the sign must leave this 99 as it is, so a caller can set its
    // default before the call.
    std::int32_t value = 99;
    EXPECT_EQ(ScanInt32(c.text, &value), c.read) << ToUtf8(c.text);
    EXPECT_EQ(value, c.value) << ToUtf8(c.text);
  }
}

TEST(ReportHeader, LabelLinesSetTimeBrowserAndPageTableEntries) {
  ReportFolder folder;
  // The date picture line carries three parts set apart by tabs: the pattern and the two
  // designators. By this pattern "PM 2:30:15" gives hour 14. Lines without a tab, with other text
  // before the tab or with an unknown "^:" marker do not disturb the values around them.
  auto info = folder.Open(Lines({u"^:dt:yyyy-MM-dd tt h:mm:ss\tAM\tPM", u"", u"Report Time\t2009-03-05 PM 2:30:15",
                                 u"Internet Explorer Version\tInternet Explorer 8 (8.0.6001.18702)",
                                 u"Free System PTEs\t 4711", u"a line without a tab", u"Operating System\tWindows XP",
                                 u"^:zz:ignored", u"====="}));
  EXPECT_EQ(info->GetReportTime(), (SystemTime{2009, 3, 0, 5, 14, 30, 15, 0}));
  // The version is the text inside the parentheses, not the whole value.
  EXPECT_EQ(info->GetIeVersion(), u"8.0.6001.18702");
  EXPECT_EQ(info->GetFreeSystemPtes(), 4711);
  EXPECT_EQ(info->GetDatePicture().strAm, u"AM");
}

// A report's code page is its own: the next report the reader reads
// starts from the ANSI code page again.
TEST(ReportHeader, CodePageLineHoldsForItsReportOnly) {
  ReportFolder folder;
  CQrnRptInfo info({folder.IniPath(), folder.WorkFolder()});
  ASSERT_EQ(info.OpenReport(folder.WriteUtf16(Lines({u"^:cp:1252"}) + MinimalHeader(), "cp.qrp")), kErrorSuccess);
  EXPECT_EQ(info.GetCodePage(), 1252u);
  ASSERT_EQ(info.OpenReport(folder.WriteUtf16(MinimalHeader(), "plain.qrp")), kErrorSuccess);
  // 0 stands for the ANSI code page, so the 1252 of the report before did not survive the second
  // open.
  EXPECT_EQ(info.GetCodePage(), 0u);
}

TEST(ReportHeader, BrowserVersionWithoutParenthesesIsTheValue) {
  struct Case {
    WStringView line;
    // Parentheses count just as a pair: "IE (9" is kept whole for want of a closing one, while "IE
    // ()" gives the empty text between them. The label before the tab is matched without regard to
    // case.
    WStringView expected;
  } cases[] = {
      {u"Internet Explorer Version\t9.0.8112", u"9.0.8112"},
      {u"Internet Explorer Version\tIE (9", u"IE (9"},
      {u"INTERNET EXPLORER VERSION\tIE ()", u""},
      {u"Internet Explorer Version (x)\tIE", u""},  // not a label: the text before the tab differs
  };
  for (const Case& c : cases) {
    ReportFolder folder;
    auto info = folder.Open(Lines({u"^:dt:yyyy", u"Report Time\t2011", c.line, u"="}));
    EXPECT_EQ(info->GetIeVersion(), c.expected) << ToUtf8(c.line);
  }
}

TEST(ReportHeader, DatePictureFieldsMayBeMissing) {
  ReportFolder folder;
  auto info = folder.Open(Lines({u"^:dt:HH:mm", u"Report Time\t07:45", u"="}));
  EXPECT_EQ(info->GetDatePicture().strPattern, u"HH:mm");
  EXPECT_EQ(info->GetDatePicture().strAm, u"");
  EXPECT_EQ(info->GetDatePicture().strPm, u"");
  EXPECT_EQ(info->GetReportTime().wHour, 7);
  EXPECT_EQ(info->GetReportTime().wMinute, 45);
}

TEST(ReportHeader, WithoutAnEqualsLineTheReportIsBadlyFormed) {
  ReportFolder folder;
  auto info = folder.Open(Lines({u"^:dt:yyyy\tAM\tPM", u"Report Time\t2011", u"File Information"}), kErrorBadFormat);
  // What the header set stays.
  EXPECT_EQ(info->GetReportTime().wYear, 2011);
  // An empty file gets the other error: no label was found in it, and that is reported ahead of
  // the missing "=" line.
  folder.Open(u"", kErrorReportUnrecognized);
}

TEST(ReportHeader, AFileWithNoLabelOfTheSettingsIsNoReport) {
  const std::string noise = testing::NoiseBytes(100 * 1024, 12345);
  ReportFolder folder;
  const struct {
    const char* what;
    std::string bytes;
    // Two questions decide the result. If no label of the settings was found, the file is
    // unrecognized, with or without an "=" line. If one was found but no "=" line ended the
    // header, it is badly formed. One known label, in the header or as a section title, and an "="
    // line are enough for success.
    ErrorCode expected;
  } cases[] = {
      {"random bytes", noise, kErrorReportUnrecognized},
      {"an empty file", "", kErrorReportUnrecognized},
      {"text with an = line", "Dear user,\r\n=== minutes ===\r\nnothing here\r\n", kErrorReportUnrecognized},
      {"unknown labels and sections only",
       testing::Utf16LeBytes(Lines({u"Title\tvalue", u"=====", u"Unknown Section", u"=====", u"x", u"====="})),
       kErrorReportUnrecognized},
      // The collector writes its "^:" lines into every text; they make no report.
      {"a date picture, anything",
       testing::Utf16LeBytes(Lines({u"^:dt:x", u"=", u"anything"})), kErrorReportUnrecognized},
      {"a date picture and an unknown section",
       testing::Utf16LeBytes(Lines({u"^:dt:yyyy-MM-dd\tAM\tPM", u"=====", u"Some Later Section", u"=====", u"x\ty",
                                    u"====="})),
       kErrorReportUnrecognized},
      {"a code page line", "^:cp:1252\r\n=====\r\n", kErrorReportUnrecognized},
      // Labels found, but no framing line ever ends the header.
      {"a known header label, no = line", testing::Utf16LeBytes(Lines({u"Report Time\t2011"})), kErrorBadFormat},
      // A report in a form the reader does not know in full still scans.
      {"a known header label and an unknown section",
       testing::Utf16LeBytes(Lines({u"Report Time\t2011", u"=====", u"Some Later Section", u"=====", u"x", u"====="})),
       kErrorSuccess},
      {"a known header label", testing::Utf16LeBytes(Lines({u"Report Time\t2011", u"====="})), kErrorSuccess},
      {"a code page line and a known section",
       "^:cp:1252\r\n=====\r\nMiscellaneous\r\n=====\r\n=====\r\n", kErrorSuccess},
      {"a known section",
       testing::Utf16LeBytes(Lines({u"=====", u"Miscellaneous", u"=====", u"====="})), kErrorSuccess},
  };
  for (const auto& c : cases) {
    // A new reader for each case, so that a label found in one file cannot count for the next.
    CQrnRptInfo info(folder.Setup());
    EXPECT_EQ(info.OpenReport(folder.WriteBytes(c.bytes)), c.expected) << c.what;
  }
}

TEST(ReportHeader, MissingReportGivesTheReadersError) {
  ReportFolder folder;
  CQrnRptInfo info(folder.Setup());
  EXPECT_EQ(info.OpenReport(folder.Dir().W("nothing.qrp")), kErrorFileNotFound);
  // -1 tells "no such line was read" from a count of 0.
  EXPECT_EQ(info.GetFreeSystemPtes(), -1);
  EXPECT_FALSE(info.ExistsFile(u"c:\\windows\\notepad.exe"));
}

// The caller's cancel request is asked every few thousand lines while the
// report is read, and once it says so the reading stops with 1223.
TEST(ReportHeader, ReadingAsksTheCancelRequestAndStopsWhenItSaysSo) {
  ReportFolder folder;
  WString rows;
  // The rows are there for their number: 20000 lines give four cancel requests, so stopping at the
  // first and at the third both fall inside the reading.
  for (int i = 0; i < 20000; ++i) rows += u"x\ty\r\n";
  const WString path = folder.WriteUtf16(MinimalHeader() + u"File Information\r\n=====\r\n" + rows + u"=====\r\n");
  for (const int stopAt : {0, 1, 3}) {
    CQrnRptInfo info(folder.Setup());
    int asked = 0;
    // The count goes up before it is compared, so it starts at 1 and a stopAt of 0 never matches:
    // that pass reads to the end.
    const ErrorCode error = info.OpenReport(path, [&asked, stopAt] { return ++asked == stopAt; });
    if (stopAt == 0) {
      EXPECT_EQ(error, kErrorSuccess);
      // 20000 / 4096 is 4 in whole numbers. The few header and framing lines do not bring the
      // total to 20480, where a fifth request would come.
      EXPECT_EQ(asked, 20000 / 4096);  // once per 4096 lines read
    } else {
      EXPECT_EQ(error, kErrorCancelled) << stopAt;
      EXPECT_EQ(asked, stopAt);  // asked no more once it said so
    }
  }
}

TEST(ReportHeader, CodePageLineDecodesTheFollowingLines) {
  if (!IsCodePageSupported(949)) GTEST_SKIP() << "code page 949 is not available";
  const report_testing::ReportLabels english = report_testing::ReportLabels::English();
  const report_testing::ReportLabels korean = report_testing::ReportLabels::Korean();
  ReportFolder folder(report_testing::LabelSettingsSection({&english, &korean}));
  const WString body = Lines({u"=====", u"파일 정보", u"=====", u"^:c:1 이름\t2 버전", u"", u"C:\\사용자", u"문서.txt\t1.0",
                              u"====="});
  // The code page line is put in front as plain ASCII and just the body is converted, so the
  // reader can understand that line before it knows which code page the rest is in.
  const std::string bytes = "^:cp:949\r\n" + WideToMultiByte(body, 949);
  CQrnRptInfo info(folder.Setup());
  ASSERT_EQ(info.OpenReport(folder.WriteBytes(bytes)), kErrorSuccess);
  EXPECT_EQ(info.GetCodePage(), 949u);
  // The path is found although the extension differs in case from the report's "txt"; the Korean
  // letters match just if both the folder and the name were decoded by the code page line.
  EXPECT_TRUE(info.ExistsFile(u"C:\\사용자\\문서.TXT"));
  WString version;
  EXPECT_TRUE(info.GetFileField(u"c:\\사용자\\문서.txt", IDS_COL_VERSION, &version));
  EXPECT_EQ(version, u"1.0");
}

TEST(ReportHeader, UnreadableCodePageMeansTheAnsiCodePage) {
  ReportFolder folder;
  CQrnRptInfo info(folder.Setup());
  // The second code page line has no number. It takes the reader back to 0 and does not leave the
  // 949 of the line before in force. The report time line gives the file the known label it needs
  // to be accepted.
  ASSERT_EQ(info.OpenReport(folder.WriteBytes("^:cp:949\r\n^:cp:x\r\nReport Time\t2011\r\n=\r\n")), kErrorSuccess);
  EXPECT_EQ(info.GetCodePage(), 0u);
}

}  // namespace
}  // namespace solvix

namespace solvix {
namespace {

// What a report holds: the sections found, whether each came to its closing
// "=" line, their data lines, and how the file ended.
TEST(ReportContents, SectionsRowsAndHowTheFileEnded) {
  ReportFolder folder;
  const WString body = MinimalHeader() + Section(u"Services", {u"^:c:1 Name\t2 Status", u"a\tStarted", u"-", u"b\t"}) +
                       Section(u"Miscellaneous", {u"^:c:1 Item\t2 Content", u"x\ty"});
  auto whole = folder.Open(body);
  const ReportContents& c = whole->GetContents();
  EXPECT_FALSE(c.IsTruncated());
  EXPECT_TRUE(c.Section(ReportSection::kServices).bPresent);
  EXPECT_TRUE(c.Section(ReportSection::kServices).bWhole);
  // Two of the lines count as rows: the column header and the "-" line do not, while "b" with an
  // empty status does.
  EXPECT_EQ(c.Section(ReportSection::kServices).nRows, 2u);
  EXPECT_EQ(c.Section(ReportSection::kMiscellaneous).nRows, 1u);
  EXPECT_FALSE(c.Section(ReportSection::kFiles).bPresent);
  // Lack words the reason why a section cannot answer; for a section read to its closing line it
  // is empty, as the next check shows.
  EXPECT_EQ(c.Lack(ReportSection::kFiles), u"the report holds no Files section");
  EXPECT_EQ(c.Lack(ReportSection::kServices), u"");
  EXPECT_EQ(DescribeTruncation(c), u"");

  const std::string bytes = testing::Utf16LeBytes(body);
  // The "-" line is sought as bytes, without the mark that stands at the start of a file, since
  // that would never match in the middle. The offset found is a line boundary after service a and
  // before service b.
  const std::size_t inServices = bytes.find(testing::Utf16LeBytes(u"-\r\n", false));
  ASSERT_NE(inServices, std::string::npos);
  const struct {
    const char* what;
    std::string bytes;
    bool oddByte;
    bool lastLineOpen;
    // Cutting 4 bytes removes the final line break, two units of two bytes. The closing "=" line
    // is then open but still ends its section, so this flag stays false. A cut at the "-" line
    // falls between lines, so no line is open, yet the section is unfinished. One byte more leaves
    // half a unit, which sets the odd byte flag as well.
    bool cut;
  } cases[] = {
      {"a last odd byte", bytes + std::string(1, 'x'), true, false, false},
      {"no break after the last line", bytes.substr(0, bytes.size() - 4), false, true, false},
      {"cut inside the services", bytes.substr(0, inServices), false, false, true},
      {"cut inside a UTF-16 unit", bytes.substr(0, inServices + 1), true, false, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    CQrnRptInfo info(folder.Setup());
    // A truncated report still opens with success; the caller learns of the damage from the
    // contents and has to ask for it.
    ASSERT_EQ(info.OpenReport(folder.WriteBytes(t.bytes)), kErrorSuccess);
    const ReportContents& cut = info.GetContents();
    EXPECT_TRUE(cut.IsTruncated());
    EXPECT_EQ(cut.bOddByte, t.oddByte);
    EXPECT_EQ(cut.bLastLineOpen, t.lastLineOpen);
    EXPECT_EQ(cut.bCutInSection, t.cut);
    EXPECT_NE(DescribeTruncation(cut).find(u"the report is truncated: "), WString::npos);
    if (t.cut) {
      EXPECT_FALSE(cut.Section(ReportSection::kServices).bWhole);
      EXPECT_EQ(cut.Lack(ReportSection::kServices), u"the report ends inside its Services section");
      EXPECT_EQ(cut.Lack(ReportSection::kMiscellaneous),
                u"the report holds no Miscellaneous section (it is truncated)");
      // A row read before the cut is an answer; "not there" is the cut's.
      EXPECT_TRUE(info.IsServiceRunning(u"a"));
      // A question answered by a row that was read leaves no note of a lacking section.
      EXPECT_FALSE(info.TakeLack());
      // Service b stood after the cut, so this false does not mean it was stopped. The reader
      // notes the section that might have held the answer, and the caller has to take that note to
      // tell the two apart.
      EXPECT_FALSE(info.IsServiceRunning(u"b"));
      EXPECT_EQ(info.TakeLack(), ReportSection::kServices);
      EXPECT_FALSE(info.TakeLack());  // taken
    }
  }
}

}  // namespace
}  // namespace solvix
