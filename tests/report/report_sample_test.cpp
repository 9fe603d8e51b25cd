// The shipped sample report, and reports that are truncated or hostile.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file.h"
#include "platform/profile.h"
#include "report/qrn_rpt_info.h"
#include "tests/support/report_writer.h"
#include "tests/report/report_test_util.h"

namespace solvix {
namespace {

using report_test::Lines;
using report_test::MinimalHeader;
using report_test::ReportFolder;
using report_test::Section;
using report_testing::ReportLabels;

// Runs the report reader CQrnRptInfo over whole reports instead of single rules. The first tests
// tie the checked-in data to the code: the sample's files byte for byte to what the writer makes,
// and the settings file to the label tables. The fixture then opens that sample before each of its
// tests and queries the filled tables. The remaining tests feed the reader cut, oversized and
// malformed reports, and check the error it returns and what the tables answer afterwards. A
// change to the sample's description therefore shows up in the first test and may change the
// values the fixture's tests expect.
WString SourcePath(std::string_view relative) { return FromUtf8(std::string(SX_SOURCE_DIR "/") + std::string(relative)); }

// Uses EXPECT because a gtest ASSERT returns without a value and so needs a void function. A
// failed read marks the test as failed and the caller goes on with whatever bytes holds.
std::string ReadBytes(WStringView path) {
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(path, &bytes), kErrorSuccess) << ToUtf8(path);
  return bytes;
}

TEST(ReportSample, ShippedFilesAreWhatTheWriterWrites) {
  // data/sample is written by sx_report_sample; edit the description in
  // tests/support/sample_report.cpp and write the folder again.
  testing::TempDir dir;
  // Fatal on failure, since every comparison below reads files that this call puts into the
  // temporary folder.
  ASSERT_EQ(report_testing::WriteReport(report_testing::SampleReport(), ReportLabels::Korean(), dir.W(), u"sample.qrp"),
            kErrorSuccess);
  EXPECT_EQ(ReadBytes(SourcePath("data/sample/sample.qrp")), ReadBytes(dir.W("sample.qrp")));
  EXPECT_EQ(ReadBytes(SourcePath("data/sample/Evt_Windows.txt")), ReadBytes(dir.W("Evt_Windows.txt")));
  // Should SampleReport() return by value, binding the reference to its member keeps the whole
  // temporary alive until the test ends.
  const auto& files = report_testing::SampleReport().arrFiles;
  // Without this check an empty list would let the loop pass with nothing compared.
  EXPECT_FALSE(files.empty());
  for (const report_testing::ReportFile& file : files) {
    // The description holds Windows paths; the forward slashes let one relative path serve both
    // the source tree and the temporary folder.
    const std::string relative = ToUtf8(ReplaceAll(file.strPath, u"\\", u"/"));
    EXPECT_EQ(ReadBytes(SourcePath("data/sample/" + relative)), ReadBytes(dir.W(relative))) << relative;
  }
}

TEST(ReportSample, SettingsFileHoldsTheLabelsOfBothLanguages) {
  const ReportLabels english = ReportLabels::English();
  const ReportLabels korean = ReportLabels::Korean();
  const WString ini = SourcePath("data/Solvara.ini");
  // One id picks the key and both labels, so the key array and the two label sets must stay in the
  // same order.
  for (std::int32_t id = 0; id < kQrnReportLabelCount; ++id) {
    const WStringView key = kQrnReportLabelKeys[static_cast<std::size_t>(id)];
    // The order is fixed: English, a semicolon, then Korean. A missing key reads as the empty
    // default and fails, because the expected text holds at least the semicolon.
    EXPECT_EQ(ReadProfileString(ini, u"QrnReport", key, u"", 4096), english[id] + u";" + korean[id]) << ToUtf8(key);
  }
}

class ReportSampleOpened : public ::testing::Test {
 protected:
  // gtest skips the test body when SetUp fails fatally, so the tests can use m_info without
  // checking it.
  void SetUp() override {
    m_info = std::make_unique<CQrnRptInfo>(QrnReportSetup{SourcePath("data/Solvara.ini"), m_work.W()});
    ASSERT_EQ(m_info->OpenReport(SourcePath("data/sample/sample.qrp")), kErrorSuccess);
  }
  // Declared before m_info because members are destroyed in reverse order: the reader goes first,
  // while its work folder still exists.
  testing::TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_info;
};

TEST_F(ReportSampleOpened, HeaderFoldersAndMiscellaneous) {
  // The third field, the weekday in the order of a Windows SYSTEMTIME, is expected as 0: it is not
  // worked out from the date.
  EXPECT_EQ(m_info->GetReportTime(), (SystemTime{2024, 3, 0, 5, 14, 30, 15, 0}));
  EXPECT_EQ(m_info->GetIeVersion(), u"11.0.19041.3636");
  EXPECT_EQ(m_info->GetWindowsFolder(), u"C:\\WINDOWS");
  // In lower case, unlike its neighbours: the reader takes this folder from the path of ntdll.dll
  // in the process tree, while values from the environment section keep their case.
  EXPECT_EQ(m_info->GetSystemFolder(), u"c:\\windows\\system32");
  EXPECT_EQ(m_info->GetProgramFilesFolder(), u"C:\\Program Files");
  EXPECT_EQ(m_info->GetCommonFilesFolder(), u"C:\\Program Files\\Common Files");
  EXPECT_EQ(m_info->GetAppDataFolder(), u"C:\\Users\\김민수\\AppData\\Roaming");
  EXPECT_EQ(m_info->GetFreeSystemPtes(), 7412);
  EXPECT_EQ(m_info->GetWmiStatus(), u"wmi repository is inconsistent");
  std::int32_t build = 0;
  EXPECT_TRUE(m_info->GetProductBuild(u"Vaultline", &build));
  EXPECT_EQ(build, 318);
  // The name must match as a whole, so the build of "Vaultline" is not returned here. A product
  // that is not listed and one whose version has no build number both give false.
  EXPECT_FALSE(m_info->GetProductBuild(u"Vaultline Firewall", &build));
}

TEST_F(ReportSampleOpened, FilesRegistryAndDocuments) {
  EXPECT_TRUE(m_info->ExistsFile(u"C:\\Program Files\\Quorin\\Vaultline\\vlmain.exe"));
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\windows\\system32\\drivers\\msupdt64.sys"));  // a stealth file
  std::uint64_t size = 0;
  EXPECT_TRUE(m_info->GetFileSize(u"c:\\program files\\quorin\\vaultline\\vlscan.db", &size));
  // Above 2147483647, the largest signed 32-bit number: a reader that went through a signed 32-bit
  // integer would get -1879048192.
  EXPECT_EQ(size, 2415919104u);
  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_TRUE(m_info->GetFileVersion(u"c:\\program files (x86)\\npki\\npkcrypt.dll", &a, &b, &c, &d));
  EXPECT_EQ((std::array<std::uint32_t, 4>{a, b, c, d}), (std::array<std::uint32_t, 4>{2019, 3, 12, 1}));
  WString text;
  EXPECT_TRUE(m_info->GetRegString(u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath", &text));
  EXPECT_EQ(text, u"C:\\Program Files\\Quorin\\Vaultline");
  EXPECT_TRUE(m_info->GetRegString(u"hklm\\software\\microsoft\\windows nt\\currentversion\\registeredowner", &text));
  EXPECT_EQ(text, u"김민수");
  std::uint32_t number = 0;
  EXPECT_TRUE(m_info->GetRegDword(u"hklm\\software\\quorin\\vaultline\\engine\\heuristiclevel", &number));
  EXPECT_EQ(number, 2u);
  EXPECT_TRUE(m_info->GetRegKey(u"hklm\\software\\quorin\\vaultline\\quarantine", &number));
  // The number is the status of the key, taken from "Err=" in its security line; 5 is access
  // denied on Windows. The key still counts as found.
  EXPECT_EQ(number, 5u);
  EXPECT_TRUE(m_info->GetRegString(u"hklm\\system\\currentcontrolset\\services\\msupdt64\\imagepath", &text));
  EXPECT_TRUE(m_info->GetRegString(u"hklm\\software\\microsoft\\windows nt\\currentversion\\windows\\appinit_dlls",
                                   &text));
  // An empty value is found and leaves the text empty. A missing value empties the text too, so
  // only the return value tells them apart.
  EXPECT_EQ(text, u"");
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(m_work.W() + u"\\Qrp\\File\\hosts", &bytes), kErrorSuccess);
  // The false leaves out the byte order mark, which stands only at the start of the file; with it
  // the line would not be found further in.
  EXPECT_NE(bytes.find(testing::Utf16LeBytes(u"127.0.0.1       update.quorin.example\r\n", false)), std::string::npos);
  EXPECT_EQ(ReadWholeFile(m_work.W() + u"\\Qrp\\File\\einfo.cfg", &bytes), kErrorSuccess);
}

TEST_F(ReportSampleOpened, ProcessesServicesAndNetwork) {
  EXPECT_TRUE(m_info->ExistsProcess(u"vlui.exe"));
  EXPECT_TRUE(m_info->ExistsRunUnderPath(u"C:\\Users\\김민수\\AppData\\Local\\Temp\\"));
  EXPECT_TRUE(m_info->ExistsModuleInProcess(u"C:\\Program Files\\Quorin\\Vaultline\\vlui.exe",
                                            u"C:\\Program Files (x86)\\NPKI\\npkcrypt.dll"));
  EXPECT_FALSE(m_info->ExistsModuleInProcess(u"C:\\WINDOWS\\Explorer.EXE", u"vlcore.dll"));
  EXPECT_TRUE(m_info->IsServiceRunning(u"VLXSVC"));
  EXPECT_FALSE(m_info->IsServiceRunning(u"vlnet"));
  // ExistsFile also looks at the image paths of services, running or not, so a driver can be found
  // without a row in the file section.
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\windows\\system32\\drivers\\vlnet.sys"));
  EXPECT_TRUE(m_info->ExistsFile(u"c:\\windows\\system32\\drivers\\vlxflt.sys"));
  EXPECT_TRUE(m_info->IsServiceSigned(u"qupdate"));
  WStringArray items;
  EXPECT_TRUE(m_info->GetUnsignedRunningServices(&items));
  // Fatal, because the next lines index the array. They also fix the order of the two services.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(items[0].find(u"<NAME>msupdt64</NAME>"), WString::npos);
  EXPECT_NE(items[1].find(u"<COMPANY>INCA Internet</COMPANY>"), WString::npos);
  EXPECT_TRUE(m_info->IsUntrustedPublisher(u"superfish"));
  // The start of a certificate's name is enough, as "evil corp" matches "Evil Corp Root". The
  // reverse does not hold: a text longer than the name, as in the next line, finds nothing.
  EXPECT_TRUE(m_info->IsUntrustedPublisher(u"quorin"));
  EXPECT_FALSE(m_info->IsUntrustedPublisher(u"quorin code signing"));
  EXPECT_TRUE(m_info->ExistsLsp(u"nprotect netizen lsp"));
  EXPECT_TRUE(m_info->ExistsLsp(u"vaultline web filter"));
  EXPECT_TRUE(m_info->ExistsInstall(u"카카오톡"));
}

TEST_F(ReportSampleOpened, EventsOfTheCombinedFile) {
  EXPECT_EQ(m_info->GetAppEvents().size(), 2u);
  EXPECT_EQ(m_info->GetSysEvents().size(), 3u);
  ASSERT_EQ(m_info->GetSecEvents().size(), 1u);
  EXPECT_EQ(m_info->GetSecEvents()[0]->m_nType, 16);
  const EVENTLOGINFO& first = *m_info->GetSysEvents()[0];
  EXPECT_EQ(first.m_nEventId, 7000u);
  EXPECT_EQ(first.m_arrStrings.size(), 2u);
  // Newest first, as the collector writes them.
  EXPECT_GT(first.m_nTime, m_info->GetSysEvents()[1]->m_nTime);
  // Checked as a distance from the report time, which keeps the machine's time zone out of the
  // test: 124 seconds before 14:30:15 is 14:28:11.
  EXPECT_EQ(LocalTimeToUnixSeconds(m_info->GetReportTime()) - first.m_nTime, 124u);
}

// --- damaged and hostile reports -------------------------------------------------

TEST(ReportDamaged, EveryTruncationOfTheSampleOpens) {
  const std::string full = ReadBytes(SourcePath("data/sample/sample.qrp"));
  ReportFolder folder;
  testing::TempDir work;
  const WString ini = SourcePath("data/Solvara.ini");
  std::size_t opened = 0;
  // Every cut inside the header, then cuts spread over the sections (odd
  // ones leave half a UTF-16 code unit at the end).
  const std::size_t step = full.size() / 120 | 1;
  // Cuts run one by one from 0 to 64, then by the step. The division comes before the "| 1", so
  // 24000 bytes give 200 | 1 = 201. The step is thus never 0, which would loop forever, and being
  // odd it alternates even and odd cuts.
  for (std::size_t cut = 0; cut <= full.size(); cut += (cut < 64 ? 1 : step)) {
    CQrnRptInfo info({ini, work.W()});
    const ErrorCode error = info.OpenReport(folder.WriteBytes(full.substr(0, cut)));
    // A cut may open or be refused as malformed or unknown; any other error ends the test and
    // names the cut.
    ASSERT_TRUE(error == kErrorSuccess || error == kErrorBadFormat || error == kErrorReportUnrecognized)
        << cut << ": " << error;
    opened += error == kErrorSuccess;
  }
  // Guards against a reader that refuses every cut, which the loop alone would accept.
  EXPECT_GT(opened, 0u);
}

TEST(ReportDamaged, AReportBeyondItsBoundsIsRefusedAndNothingOfItKept) {
  // A report of the services section's rows, bounded by bytes and by lines
  // just above and just below its own: within both it opens; beyond either
  // it is refused, the tables emptied, and the next report opens again.
  ReportFolder folder;
  const WString text = MinimalHeader() + Section(u"Services", {u"^:c:1 Name\t2 Path", u"svc1\tc:\\a.exe",
                                                                 u"svc2\tc:\\b.exe", u"svc3\tc:\\c.exe"});
  const WString path = folder.WriteUtf16(text);
  // Two bytes for each UTF-16 code unit, so a text of 100 units gives 2 * 101 = 202.
  const std::uint64_t bytes = 2 * (text.size() + 1);  // the byte order mark too
  const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), u'\n'));
  // Both bounds are inclusive. Two of the refusals lower one bound by 1 and keep the other exact,
  // so that only the lowered one can be the cause.
  const struct {
    std::uint64_t maxBytes, maxLines;
    ErrorCode error;
  } cases[] = {
      {bytes, lines, kErrorSuccess},
      {bytes - 1, lines, kErrorFileTooLarge},
      {bytes, lines - 1, kErrorFileTooLarge},
      {bytes, 1, kErrorFileTooLarge},  // within the header
  };
  for (const auto& c : cases) {
    QrnReportSetup setup = folder.Setup();
    setup.nMaxBytes = c.maxBytes;
    setup.nMaxLines = c.maxLines;
    CQrnRptInfo info(std::move(setup));
    EXPECT_EQ(info.OpenReport(path), c.error) << c.maxBytes << "/" << c.maxLines;
    // After a refusal the service must be unknown, even though its row may have been read before
    // the bound was hit.
    EXPECT_EQ(info.IsServiceRegistered(u"svc1"), c.error == kErrorSuccess) << c.maxBytes << "/" << c.maxLines;
    if (c.error == kErrorSuccess) continue;
    // The same reader takes a report within its bounds next.
    const WString small =
        folder.WriteUtf16(MinimalHeader() + Section(u"Services", {u"^:c:1 Name", u"one"}), "small.qrp");
    // The small report has two lines fewer than the large one and so fits within lines - 1. A
    // bound of 1 would refuse it as well, so that case stops here.
    if (c.maxLines >= 6) {
      EXPECT_EQ(info.OpenReport(small), kErrorSuccess);
      EXPECT_TRUE(info.IsServiceRegistered(u"one"));
    }
  }
}

TEST(ReportDamaged, HostileReportsOpenWithoutHarm) {
  ReportFolder folder;
  const WString header = MinimalHeader();
  // Carries the byte order mark; the parts appended to it below are encoded without one.
  const std::string utf16Header = testing::Utf16LeBytes(header);
  const WString longText(300000, u'x');
  WString manyColumns = u"^:c:";
  for (int i = 0; i < 100000; ++i) manyColumns += u"1 Name\t";
  WString manyRows;
  // The row count makes any work per row show: copying the 300000-unit folder line for each of
  // 20000 rows would move 12 GB, and visiting 100000 columns for each would take two billion
  // steps.
  for (int i = 0; i < 20000; ++i) manyRows += u"a\t\t\t\t\t\t\t\t\r\n";
  // Raw bytes, so that a case need not be valid UTF-16. Cases with zero bytes need their length
  // given, as the string would otherwise end at the first zero: 3 + 3 + 2 + 3 = 11.
  const std::string cases[] = {
      std::string("\xFF\xFE", 2),
      std::string("\xFF\xFE=", 3),  // an odd trailing byte
      std::string("=\r\n\x00\x00\x00\r\n\xFF\xFF\xFF", 11),
      std::string(4096, '='),
      std::string(100000, '\n') + "=",
      utf16Header + testing::Utf16LeBytes(u"File Information\r\n", false),
      utf16Header + testing::Utf16LeBytes(u"File Information\r\n=\r\n\r\nStealth\r\n", false),
      utf16Header + testing::Utf16LeBytes(u"Registry Information\r\n=\r\n\r\netc.\r\n-\r\nx\tREG_SZ\r\n", false),
      utf16Header + testing::Utf16LeBytes(u"Processes and Modules\r\n=\r\n+\r\n+ \r\n  m.dll\r\n-\r\n", false),
      utf16Header + testing::Utf16LeBytes(Section(u"Documents", {u"-", u"\\", u"-", u"x\\hosts", u"-", u"\t"}), false),
      utf16Header + testing::Utf16LeBytes(Section(u"Services", {u"^:c:1 Name\t2 Path", u"a\t\"", u"b\t\"\"",
                                                                 u"c\t\\??\\", u"d\tsystem32\\", u"e\t\\systemroot\\"}),
                                          false),
      // A column header of 100000 entries over many rows, and a long folder
      // line over many rows: neither may cost time or memory per row in
      // proportion to its length.
      utf16Header + testing::Utf16LeBytes(u"File Information\r\n=\r\n" + manyColumns + u"\r\n\r\nC:\\x\r\n" +
                                              manyRows + u"=\r\n",
                                          false),
      utf16Header + testing::Utf16LeBytes(u"File Information\r\n=\r\n^:c:1 Name\t2 Size\r\n\r\n" + longText +
                                              u"\r\n" + manyRows + u"=\r\n",
                                          false),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CQrnRptInfo info(folder.Setup());
    const ErrorCode error = info.OpenReport(folder.WriteBytes(cases[i]));
    EXPECT_TRUE(error == kErrorSuccess || error == kErrorBadFormat || error == kErrorReportUnrecognized)
        << "case " << i << ": " << error;
    // No case lists this file. The lookup runs after refusals too, so the tables must answer in
    // whatever state the report left them.
    EXPECT_FALSE(info.ExistsFile(u"c:\\nothing.exe"));
  }
}

}  // namespace
}  // namespace solvix
