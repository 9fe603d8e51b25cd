// The queries of the checks and the path aliases.
#include <gtest/gtest.h>

#include "report/qrn_rpt_info.h"
#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;
using report_test::Section;

// Checks the lookup side of CQrnRptInfo against small reports built in memory, whose rows each
// carry a parsing or matching case. The fixture opens a report with file, process, module and
// service tables before each of its tests, which then ask by path, file name or service name and
// compare the return value and the output arguments. Outputs often start with a marker value,
// because failed queries differ: versions stay untouched, while sizes, attributes and texts are
// cleared. The last two tests open a report holding just a header, one to exercise path aliases
// and one to pin down the answers when there is nothing to find.
class ReportQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line C:\App gives the folder of the rows below it, so five.dll is found as
    // c:\app\five.dll. Rows may end before the last column, as two.dll and nosig do. Paths recur
    // across sections (a.exe is a process and a service image, five.dll a file and a service
    // image), so changing one row can alter the results of several tests.
    m_info = m_folder.Open(
        MinimalHeader() +
        Section(u"File Information",
                {u"^:c:1 Name\t2 Version\t3 Size\t4 Attributes\t5 Company\t6 Product", u"", u"C:\\App",
                 u"five.dll\t5, 0, 1, 2\t1,234\tA\tQuorin\tVaultline", u"bracket.dll\t8.0 [r: 8.0.2.6 ]]\t0\t",
                 u"three.dll\t7.1.3\t2,147,483,648\trhsacdnotpf", u"two.dll\t6.2\t4,294,967,296", u"abc.dll\tabc",
                 u"empty.dll\t\t\t", u"spaced.dll\t 1 . 2 . 3 . 4"}) +
        Section(u"Processes and Modules",
                {u"+ C:\\Tools\\a.exe", u"  C:\\Tools\\m.dll", u"", u"Processes", u"-",
                 u"^:c:1 Name\t2 PID\t3 Version\t4 Company", u"C:\\Tools\\a.exe\t10\t1.0\tTools Inc",
                 u"C:\\ToolsBox\\b.exe\t11", u"", u"Modules", u"-", u"^:c:1 Name\t2 Path\t3 Version\t4 Product",
                 u"m.dll\tC:\\Tools\\m.dll\t4.4\tM Product"}) +
        Section(u"Services",
                {u"^:c:1 Name\t2 Path\t3 Status\t4 PID\t5 Signature",
                 u"signed\tC:\\Tools\\a.exe\tStarted\t10\tSigned (Tools Inc)",
                 u"unsigned\tC:\\App\\five.dll\tSTARTED\t12\tNot verified",
                 u"markup\tC:\\<x>&'\\s.exe\tStarted\t13\t", u"stopped\tC:\\S\\stopped.exe\tStopped\t\tNot signed",
                 u"nosig\tC:\\S\\nosig.exe\tStarted\t14", u"lowersigned\tC:\\S\\ls.exe\tStarted\t15\tsigned"}));
  }

  // Declared before m_info, so the folder is destroyed after the reader that uses it.
  ReportFolder m_folder;
  std::unique_ptr<CQrnRptInfo> m_info;
};

TEST_F(ReportQueries, VersionTexts) {
  struct Case {
    // Case differs from the report on purpose of lookup: bracket.dll is asked for as BRACKET.dll
    // and must still be found.
    WStringView path;
    bool ok;
    std::uint32_t a, b, c, d;
  } cases[] = {
      {u"C:\\App\\five.dll", true, 5, 0, 1, 2},    {u"c:\\app\\BRACKET.dll", true, 8, 0, 2, 6},
      {u"c:\\app\\three.dll", true, 7, 1, 3, 0},  {u"c:\\app\\two.dll", true, 6, 2, 0, 0},
      {u"c:\\app\\abc.dll", false, 9, 9, 9, 9},   {u"c:\\app\\empty.dll", false, 9, 9, 9, 9},
      {u"c:\\app\\spaced.dll", true, 1, 2, 3, 4}, {u"c:\\app\\missing.dll", false, 9, 9, 9, 9},
      // Process and module rows have versions too.
      {u"c:\\tools\\a.exe", true, 1, 0, 0, 0},    {u"x:\\m.dll", true, 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    // No successful case contains a 9, so a part the query forgot to write shows up, and a failed
    // query must leave all four alone.
    std::uint32_t a = 9, b = 9, cc = 9, d = 9;
    EXPECT_EQ(m_info->GetFileVersion(c.path, &a, &b, &cc, &d), c.ok) << ToUtf8(c.path);
    EXPECT_EQ((std::array<std::uint32_t, 4>{a, b, cc, d}), (std::array<std::uint32_t, 4>{c.a, c.b, c.c, c.d}))
        << ToUtf8(c.path);
  }
}

TEST_F(ReportQueries, SizesAreSixtyFourBit) {
  struct Case {
    WStringView path;
    bool ok;
    // Thousands separators are dropped: "1,234" is 1234. 2147483648 is one more than a signed
    // 32-bit number holds, and 4294967296 would wrap to 0 in an unsigned one.
    std::uint64_t size;
  } cases[] = {
      {u"c:\\app\\five.dll", true, 1234u},
      {u"c:\\app\\three.dll", true, 2147483648u},
      {u"c:\\app\\two.dll", true, 4294967296u},
      {u"c:\\app\\empty.dll", false, 0u},
      // Only the file rows have sizes; a name alone does not find one.
      {u"five.dll", false, 0u},
  };
  for (const Case& c : cases) {
    // A failed size query writes 0 over this 99, unlike GetFileVersion, which leaves its outputs
    // as they were.
    std::uint64_t size = 99;
    EXPECT_EQ(m_info->GetFileSize(c.path, &size), c.ok) << ToUtf8(c.path);
    EXPECT_EQ(size, c.size) << ToUtf8(c.path);
  }
}

TEST_F(ReportQueries, Attributes) {
  std::uint32_t attributes = 7;
  EXPECT_TRUE(m_info->GetFileAttr(u"c:\\app\\five.dll", &attributes));
  EXPECT_EQ(attributes, 0x20u);
  EXPECT_TRUE(m_info->GetFileAttr(u"c:\\app\\three.dll", &attributes));
  // The Windows attribute bits in the order of the letters in "rhsacdnotpf", r being 0x1 and f
  // 0x200. Lower case counts the same as the upper-case A of five.dll.
  EXPECT_EQ(attributes, 0x1u | 0x2u | 0x4u | 0x20u | 0x800u | 0x10u | 0x80u | 0x1000u | 0x100u | 0x400u | 0x200u);
  EXPECT_FALSE(m_info->GetFileAttr(u"c:\\app\\bracket.dll", &attributes));
  // The attribute field of bracket.dll is present but empty, which is a failure and clears the
  // bits left by the query before.
  EXPECT_EQ(attributes, 0u);
}

TEST_F(ReportQueries, FileFieldsComeFromTheFirstTableThatHasTheColumn) {
  WString text;
  EXPECT_TRUE(m_info->GetFileField(u"C:\\APP\\FIVE.DLL", IDS_COL_COMPANY, &text));
  EXPECT_EQ(text, u"Quorin");
  // The process table has no product column; the module table has, by name.
  EXPECT_TRUE(m_info->GetFileField(u"c:\\tools\\a.exe", IDS_COL_COMPANY, &text));
  // The file table has a company column but no row for a.exe, so the search goes on to the process
  // table.
  EXPECT_EQ(text, u"Tools Inc");
  EXPECT_TRUE(m_info->GetFileField(u"y:\\m.dll", IDS_COL_PRODUCT, &text));
  // The module's stored path is C:\Tools\m.dll; the y: path still finds it because the file name
  // alone decides.
  EXPECT_EQ(text, u"M Product");
  // The file table has the column but the field is empty: that answer stands.
  EXPECT_FALSE(m_info->GetFileField(u"c:\\app\\empty.dll", IDS_COL_VERSION, &text));
  // Services are found by image file name.
  EXPECT_TRUE(m_info->GetFileField(u"stopped.exe", IDS_COL_STATUS, &text));
  EXPECT_EQ(text, u"Stopped");
  EXPECT_FALSE(m_info->GetFileField(u"c:\\nowhere\\x.exe", IDS_COL_NAME, &text));
  // A failed query empties the text, which held "Stopped" until now.
  EXPECT_EQ(text, u"");
}

TEST_F(ReportQueries, ExistenceQueries) {
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\app\\five.dll"));
  // A bare name is enough here, though GetFileSize refuses one.
  EXPECT_TRUE(m_info->ExistsFile(u"five.dll"));
  EXPECT_TRUE(m_info->ExistsFile(u"C:\\S\\NOSIG.EXE"));  // services by image path
  EXPECT_FALSE(m_info->ExistsFile(u"c:\\app\\five.dll "));  // not trimmed
  EXPECT_TRUE(m_info->ExistsProcess(u"b.exe"));
  // five.dll is a file and a service image but has no process row.
  EXPECT_FALSE(m_info->ExistsProcess(u"c:\\app\\five.dll"));
  // A plain prefix test over process paths.
  EXPECT_TRUE(m_info->ExistsRunUnderPath(u"C:\\Tools\\"));
  EXPECT_TRUE(m_info->ExistsRunUnderPath(u"c:\\TOOLSBOX"));
  // The closing backslash is dropped before comparing, so c:\tool is a prefix of C:\Tools\a.exe
  // although no folder of that name is listed.
  EXPECT_TRUE(m_info->ExistsRunUnderPath(u"c:\\tool\\"));
  EXPECT_FALSE(m_info->ExistsRunUnderPath(u"c:\\tooz\\"));
  EXPECT_FALSE(m_info->ExistsRunUnderPath(u"c:\\tools\\a.exe.bak"));
}

TEST_F(ReportQueries, ServiceQueries) {
  EXPECT_TRUE(m_info->IsServiceRegistered(u"Signed"));
  EXPECT_FALSE(m_info->IsServiceRegistered(u"absent"));
  EXPECT_TRUE(m_info->IsServiceRunning(u"unsigned"));  // "STARTED" in any case
  EXPECT_FALSE(m_info->IsServiceRunning(u"stopped"));
  EXPECT_TRUE(m_info->IsServiceSigned(u"signed"));
  EXPECT_FALSE(m_info->IsServiceSigned(u"lowersigned"));  // "Signed" with case
  EXPECT_FALSE(m_info->IsServiceSigned(u"nosig"));
}

TEST_F(ReportQueries, UnsignedRunningServicesAsXmlItems) {
  // The query appends, so the entry already in the array must survive in front of the new ones.
  WStringArray items = {u"<NAME>earlier</NAME>\r\n"};
  EXPECT_TRUE(m_info->GetUnsignedRunningServices(&items));
  // Running (a PID) and with a signature column that lacks "Signed"; a row
  // without the column ("nosig") does not qualify.
  const WStringArray expected = {
      u"<NAME>earlier</NAME>\r\n",
      u"<NAME>unsigned</NAME>\r\n<PATH>C:\\App\\five.dll</PATH>\r\n<COMPANY>Quorin</COMPANY>\r\n"
      u"<PRODUCT>Vaultline</PRODUCT>\r\n",
      u"<NAME>markup</NAME>\r\n<PATH><![CDATA[C:\\<x>&'\\s.exe]]></PATH>\r\n<COMPANY></COMPANY>\r\n"
      u"<PRODUCT></PRODUCT>\r\n",
      u"<NAME>lowersigned</NAME>\r\n<PATH>C:\\S\\ls.exe</PATH>\r\n<COMPANY></COMPANY>\r\n<PRODUCT></PRODUCT>\r\n",
  };
  // Items keep the report's row order. Company and product come from the file row of the image
  // path: five.dll has one, the other two do not and get empty tags. A path containing markup
  // characters is wrapped in CDATA, a plain one is not.
  EXPECT_EQ(items, expected);
}

TEST(ReportPathAliases, FirstMatchingAliasReplacesThePathUpToItsEnd) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader());
  WString out = u"unchanged";
  EXPECT_FALSE(info->TranslatePath(u"C:\\Windows\\x.dll", &out));
  EXPECT_EQ(out, u"unchanged");

  // An empty alias would be a prefix of every path, so it is refused and does not count in the
  // size below.
  EXPECT_FALSE(info->AddPathAlias(u"", u"/tmp/everything"));
  EXPECT_TRUE(info->AddPathAlias(u"C:\\Program Files\\Quorin", u"/Work/Qrp/Quorin"));
  EXPECT_TRUE(info->AddPathAlias(u"%windir%", u"/old"));
  EXPECT_TRUE(info->AddPathAlias(u"%windir%", u"/Work/WINDOWS"));
  // Adding %windir% again replaced /old instead of making a third entry.
  EXPECT_EQ(info->GetPathAliases().size(), 2u);
  EXPECT_TRUE(info->TranslatePath(u"\"c:\\program files\\QUORIN\\Vaultline\\vlmain.exe\"", &out));
  // The opening quote goes with the matched part, while the rest of the text is kept as it was,
  // backslashes and closing quote included.
  EXPECT_EQ(out, u"/Work/Qrp/Quorin\\Vaultline\\vlmain.exe\"");  // files on a case-sensitive system
  EXPECT_TRUE(info->TranslatePath(u"%WINDIR%\\System32", &out));
  EXPECT_EQ(out, u"/Work/WINDOWS\\System32");
  EXPECT_FALSE(info->TranslatePath(u"D:\\data", &out));

  // Aliases belong to the scan, not to the report: a new report keeps them.
  info->OpenReport(folder.WriteUtf16(MinimalHeader()));
  EXPECT_EQ(info->GetPathAliases().size(), 2u);
  info->ClearPathAliases();
  EXPECT_FALSE(info->TranslatePath(u"%windir%", &out));
}

TEST(ReportQueriesEmpty, EveryQueryOnAnEmptyReportIsFalse) {
  ReportFolder folder;
  auto info = folder.Open(MinimalHeader());
  // Text and numbers start out non-empty so that outputs which must be cleared can be told from
  // ones never written.
  WString text = u"x";
  std::uint32_t number = 5;
  std::uint64_t size = 5;
  std::int32_t build = 5;
  WStringArray items;
  EXPECT_FALSE(info->ExistsFile(u"a"));
  EXPECT_FALSE(info->GetFileField(u"a", IDS_COL_NAME, &text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(info->GetFileAttr(u"a", &number));
  EXPECT_FALSE(info->GetFileSize(u"a", &size));
  EXPECT_FALSE(info->GetFileVersion(u"a", &number, &number, &number, &number));
  EXPECT_FALSE(info->ExistsProcess(u"a"));
  // An empty prefix fits any path, yet with no process rows the answer is still false.
  EXPECT_FALSE(info->ExistsRunUnderPath(u""));
  EXPECT_FALSE(info->ExistsModuleInProcess(u"*", u"a"));
  EXPECT_FALSE(info->ExistsModuleInProcess(u"a", u"a"));
  EXPECT_FALSE(info->ExistsInstall(u"a"));
  EXPECT_FALSE(info->ExistsLsp(u"a"));
  EXPECT_FALSE(info->GetRegKey(u"a", &number));
  EXPECT_FALSE(info->GetRegDword(u"a", &number));
  EXPECT_FALSE(info->GetRegString(u"a", &text));
  EXPECT_FALSE(info->IsUntrustedPublisher(u""));
  EXPECT_FALSE(info->IsServiceRegistered(u"a"));
  EXPECT_FALSE(info->IsServiceRunning(u"a"));
  EXPECT_FALSE(info->IsServiceSigned(u"a"));
  EXPECT_FALSE(info->GetUnsignedRunningServices(&items));
  EXPECT_FALSE(info->GetProductBuild(u"a", &build));
  // A missing count is reported as -1, which keeps it apart from a real 0.
  EXPECT_EQ(info->GetFreeSystemPtes(), -1);
  EXPECT_EQ(info->GetWindowsFolder(), u"");
  EXPECT_EQ(info->GetSystemFolder(), u"");
  EXPECT_EQ(info->GetProgramFilesFolder(), u"");
  EXPECT_EQ(info->GetCommonFilesFolder(), u"");
  EXPECT_EQ(info->GetWmiStatus(), u"");
  EXPECT_EQ(info->GetIeVersion(), u"");
  EXPECT_TRUE(info->GetReportTime().IsZero());
  // These two paths are known even though the report has no rows.
  EXPECT_EQ(info->GetIniPath(), folder.IniPath());
  EXPECT_EQ(info->GetReportFolder(), folder.Dir().W());
}

}  // namespace
}  // namespace solvix
