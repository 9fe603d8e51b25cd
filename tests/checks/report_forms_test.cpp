// The report forms of the registry, file and process keywords: rule lines run
// in a report scan against a report written as the collector writes it and
// read by the report reader.
#include <gtest/gtest.h>

#include <memory>

#include "checks/scan_services.h"
#include "platform/file.h"
#include "platform/path_info.h"
#include "platform/signature.h"
#include "report/qrn_rpt_info.h"
#include "streams/line_reader.h"
#include "tests/support/report_writer.h"
#include "tests/checks/check_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using report_testing::ReportDescription;
using report_testing::ReportLabels;
using testing::CCheckHarness;

constexpr const char16_t* kProduct = u"vaultline";

ReportDescription FormsReport() {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrEnvironment = {{u"windir", u"C:\\WINDOWS"}, {u"ProgramFiles", u"C:\\Program Files"}};
  d.arrFolders = {
      {u"C:\\WINDOWS\\system32", {{u"kernel32.dll", u"10.0.19041.3996", u"773,184", u"a", u"", u"", u""}}, {}},
      {u"C:\\Program Files\\Quorin\\Vaultline",
       {{u"VlxSvc.exe", u"5.2.0.318", u"1,204,312", u"a", u"", u"", u""},
        {u"VlxScan.db", u"", u"2,415,919,104", u"a", u"", u"", u""}},
       {}},
      {u"C:\\Program Files\\Quorin\\Vaultline\\Engine",
       {{u"VlxEng.dll", u"5, 0, 1, 2", u"812", u"ra", u"", u"", u""},
        {u"VlxPat.dat", u"1.0 [r:8.0.2.6]", u"4,096", u"ahs", u"", u"", u""}},
       {}},
      {u"C:\\Program Files\\Zoom\\bin", {{u"Zoom.exe", u"5.17.5.0", u"421,888", u"a", u"", u"", u""}}, {}},
      {u"C:\\Tools & More", {{u"rhelp.exe", u"1.2.0.0", u"90,112", u"a", u"R&D \"Tools\"", u"Remote Helper", u""}}, {}},
  };
  // In table order: a signed service that runs, a stopped one, an unsigned
  // one whose name and path need CDATA, one with an empty signature column
  // and no file record, an unsigned one that does not run, and a row the
  // collector cut after its name (ServicesReportText takes its tabs away).
  d.arrServices = {
      {u"VlxSvc", u"Started", u"3120", u"\"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe\"", u"Signed (Quorin Inc.)"},
      {u"vlnet", u"Stopped", u"", u"system32\\drivers\\vlnet.sys", u"Signed (Quorin Inc.)"},
      {u"Remote<Helper>", u"started", u"4410", u"C:\\Tools & More\\rhelp.exe", u"Unsigned"},
      {u"npkcrypt", u"Started", u"2276", u"C:\\NPKI\\npkcrypt.dll", u""},
      {u"idlesvc", u"Stopped", u"", u"C:\\Idle\\idle.exe", u"Not signed"},
      {u"CutShort", u"", u"", u"", u""},
  };
  // Newest first, as the collector writes them; the report was made on
  // 2024-03-05 at 14:30:15.
  d.arrEvents = {
      {u"20240305 100000", u"App", u"Vaultline", u"Warning", 2103, u"Pattern update failed: timeout", {}},
      {u"20240304 120000", u"Sec", u"Microsoft-Windows-Security-Auditing", u"Failure Audit", 4625,
       u"An account failed to log on.", {}},
      {u"20240303 143000 250", u"Sys", u"Service Control Manager", u"Error", 7000,
       u"The Vaultline Real-time Scan service failed to start due to the following error:",
       {u"The service did not respond in a timely fashion (VlxSvc)."}},
      {u"20240228 143000", u"Sys", u"Service Control Manager", u"Error", 7009, u"A timeout was reached.", {}},
  };
  d.arrRegKeys = {
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline",
       {{u"(Default)", u"REG_SZ", u"main"},
        {u"InstallPath", u"REG_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\\\""},
        {u"Flags", u"REG_DWORD", u"7"},
        {u"AllBits", u"REG_DWORD", u"-1"},
        {u"Autorun", u"REG_DWORD", u"1"},
        // The collector writes DWORDs unsigned.
        {u"Unsigned", u"REG_DWORD", u"4294967295"},
        {u"HighBit", u"REG_DWORD", u"2147483648"},
        {u"Server", u"REG_SZ", u"ABCDEF"},
        {u"LogFolder", u"REG_EXPAND_SZ", u"%windir%\\Logs"}},
       {}},
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline\\Quarantine", {}, 5},
  };
  d.arrDocuments = {{u"C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                     {u"# comment a.example", u"127.0.0.1 a.example # b.example", u"10.0.0.5  c.example"}}};
  d.arrProcessTree = {
      {u"C:\\WINDOWS\\Explorer.EXE",
       {u"C:\\WINDOWS\\System32\\KERNEL32.DLL", u"C:\\WINDOWS\\system32\\kbdhook32.dll"},
       false},
      {u"C:\\Toolsbox\\b.exe", {u"C:\\WINDOWS\\System32\\KERNEL32.DLL"}, false},
  };
  d.arrProcesses = {
      {u"C:\\WINDOWS\\Explorer.EXE", u"6312", u"C:\\WINDOWS\\Explorer.EXE", u"", u"", u""},
      {u"C:\\Toolsbox\\b.exe", u"7001", u"C:\\Toolsbox\\b.exe", u"", u"", u""},
  };
  d.arrModules = {
      {u"KERNEL32.DLL", u"C:\\WINDOWS\\System32\\KERNEL32.DLL", u"10.0.19041.3996", u"", u""},
      {u"kbdhook32.dll", u"C:\\WINDOWS\\system32\\kbdhook32.dll", u"1.0.3.7", u"", u""},
  };
  return d;
}

// The report as the collector writes it (the event files apart), but for
// the service row it cut after its name: no status, process id or signature
// column.
std::string FormsReportBytes(const ReportLabels& labels) {
  const ReportDescription d = FormsReport();
  const WString text = ReplaceAll(report_testing::ReportText(d, labels), u"\r\nCutShort\t\t\t\t\r\n", u"\r\nCutShort\r\n");
  return d.encoding.Start() + d.encoding.Encode(text);
}

// The program's composition root hands the report reader its bundle: the
// labels of a report are those the bundle vouches for when the report is
// read, never a settings file written after it was checked.
TEST(ScanServicesReports, TheReportLabelsAreReadThroughTheServicesBundle) {
  const ReportLabels english = ReportLabels::English();
  testing::TempDir data;
  testing::TempDir reports;
  data.Write("Solvara.ini", testing::Utf16LeBytes(u"[QrnReport]\r\n"));
  P256PrivateKey signer;
  ASSERT_EQ(GenerateP256Key(&signer), kErrorSuccess);
  ASSERT_TRUE(SignBundle(data.W(), signer).Ok());
  CRuleBundle signedBundle;
  ASSERT_TRUE(CRuleBundle::OpenSigned(data.W(), signer.publicKey, &signedBundle).Ok());
  data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
  const WString report = reports.Write("pc.qrp", FormsReportBytes(english));
  const struct {
    const char* what;
    CRuleBundle bundle;
    ErrorCode expected;
  } cases[] = {
      {"signed", signedBundle, kErrorInvalidImageHash},
      {"unsigned", CRuleBundle::Unsigned(data.W()), kErrorSuccess},
  };
  for (const auto& c : cases) {
    CScanServices services(c.bundle, RuleFileKey{}, nullptr);
    services.EnableReports(QrnReportSetup{data.W() + u"\\Solvara.ini", u""});
    ASSERT_NE(services.Engine().Env().m_pReportSource, nullptr);
    EXPECT_EQ(services.Engine().Env().m_pReportSource->OpenReport(report, {}), c.expected) << c.what;
  }
}

class ReportForms : public ::testing::Test {
 protected:
  void SetUp() override {
    const ReportLabels english = ReportLabels::English();
    const WString ini = m_data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    const std::string report = FormsReportBytes(english);
    ASSERT_NE(report.find(report_testing::ReportEncoding::Utf16().Encode(u"\r\nCutShort\r\n")), std::string::npos);
    m_data.Write("pc.qrp", report);
    const ReportDescription d = FormsReport();
    for (const auto& [file, text] : report_testing::EventFileTexts(d)) {
      m_data.Write(ToUtf8(file), d.encoding.Start() + d.encoding.Encode(text));
    }
    m_report = std::make_unique<CQrnRptInfo>(QrnReportSetup{ini, m_work.W()});
    ASSERT_EQ(m_report->OpenReport(m_data.W("pc.qrp")), kErrorSuccess);
    h.env.m_pReport = m_report.get();
    // The report variables a report scan sets, and the product's folder as
    // its installpath line would set it.
    h.variables.SetVariable(u"windir", u"C:\\WINDOWS");
    h.variables.SetVariable(u"sysdir", m_report->GetSystemFolder());
    h.variables.SetVariable(u"programfiles", u"C:\\Program Files");
    h.variables.SetVariable(u"installpath_vaultline", u"C:\\Program Files\\Quorin\\Vaultline");
  }

  struct Case {
    const char16_t* keyword;  // without a suffix; the line runs with "_and"
    const char16_t* params;
    ErrorCode code;
    std::int32_t outcome;  // 1, 0, or -1 for nothing written
  };

  void Expect(const std::vector<Case>& cases, const char16_t* product = kProduct) {
    for (const Case& c : cases) {
      const testing::LineResult r = h.Run(WString(c.keyword) + u"_and", c.params, RunKind::kReport, product);
      EXPECT_EQ(r.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
      EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    }
  }

  testing::TempDir m_data;
  testing::TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_report;
  CCheckHarness h;
};

// A report of a few rows, written with the English labels and read.
class CSmallReport {
 public:
  explicit CSmallReport(const ReportDescription& d) {
    const ReportLabels english = ReportLabels::English();
    const WString ini = m_data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    EXPECT_EQ(report_testing::WriteReport(d, english, m_data.W(), u"pc.qrp"), kErrorSuccess);
    m_pReader = std::make_unique<CQrnRptInfo>(QrnReportSetup{ini, m_work.W()});
    EXPECT_EQ(m_pReader->OpenReport(m_data.W("pc.qrp")), kErrorSuccess);
  }
  CQrnRptInfo& Reader() { return *m_pReader; }

 private:
  testing::TempDir m_data;
  testing::TempDir m_work;
  std::unique_ptr<CQrnRptInfo> m_pReader;
};

TEST_F(ReportForms, RegistryKeysAndValues) {
  Expect({
      {u"exist_regkey", uR"("HKLM\SOFTWARE\Quorin\Vaultline\")", 0, 1},
      {u"exist_regkey", uR"("hklm\software\quorin\VAULTLINE")", 0, 1},
      {u"exist_regkey", uR"("HKLM\SOFTWARE\Quorin\Missing")", 0, 0},
      // A report is not split into root and path: any text is a key.
      {u"exist_regkey", uR"("HKU\Missing")", 0, 0},
      {u"exist_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags")", 0, 1},
      {u"exist_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "server")", 0, 1},
      {u"exist_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "")", 0, 1},
      {u"exist_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Missing")", 0, 0},
      // Rows are keyed by their lower-cased names, every letter of A to Z.
      {u"exist_regvalue", uR"("hklm\software\quorin\vaultline" "autorun")", 0, 1},
      // What a report cannot tell has no form.
      {u"not_exist_regkey", uR"("HKLM\SOFTWARE\Quorin\Missing")", kErrorNotSupported, -1},
      {u"not_exist_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Missing")", kErrorNotSupported, -1},
      {u"find_regkey", uR"("HKLM\SOFTWARE\Quorin" "vault" 1)", kErrorNotSupported, -1},
      {u"is_exist_remove_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags")", kErrorNotSupported, -1},
      {u"check_special_folder", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "LogFolder")", kErrorNotSupported, -1},
      {u"check_start_type", uR"("Vaultline")", kErrorNotSupported, -1},
  });
}

TEST_F(ReportForms, RegistryComparisons) {
  Expect({
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" & 0x6)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" !& 0x8)", 0, 1},
      // 7 holds some but not all bits of 0xC.
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" & 0xC)", 0, 0},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" !& 0xC)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "AllBits" == -1)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" > 10)", 0, 0},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Unsigned" == -1)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Unsigned" == 4294967295)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "HighBit" & 0x80000000)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "HighBit" !& 0x1)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "HighBit" == -2147483648)", 0, 1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Missing" == 1)", kErrorNotFound, -1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" == 1)", kErrorNotFound, -1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" == seven)", kErrorBadFormat, -1},
      {u"compare_regvalue_dword", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Flags" ~ 7)", kErrorBadFormat, -1},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" find "bcd")", 0, 1},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" FIND "bcd")", 0, 1},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" == "abcdef")", 0, 1},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" != "abcdef")", 0, 0},
      // The recorded text stays as recorded; the expected text is expanded.
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "LogFolder" == "%windir%\Logs")", 0, 0},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "LogFolder" find "%%windir%%")", 0, 1},
      // The operator is looked at only after the lookup.
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Missing" like "x")", kErrorNotFound, -1},
      {u"compare_regvalue_sz", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Server" like "x")", kErrorBadFormat, -1},
  });
}

TEST_F(ReportForms, CreationProbesReadTheDeniedKeys) {
  Expect({
      {u"can_not_create_regkey", uR"("HKLM\SOFTWARE\Quorin\Vaultline\Quarantine\Probe")", 0, 1},
      {u"can_not_create_regkey", uR"("HKLM\SOFTWARE\Quorin\Vaultline\Probe\")", 0, 0},
      {u"can_not_create_regkey", uR"("HKLM\SOFTWARE\Quorin\Missing\Probe")", 0, 0},
      {u"can_not_create_regkey", uR"("HKLM")", kErrorBadFormat, -1},
      {u"can_not_create_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline\Quarantine" "Probe")", 0, 1},
      {u"can_not_create_regvalue", uR"("HKLM\SOFTWARE\Quorin\Vaultline" "Probe")", 0, 0},
  });
}

TEST_F(ReportForms, InstallPathComesFromTheRecordedValue) {
  CVariableMgr& variables = h.variables;
  variables.SetVariable(u"installpath_vaultline", u"");
  testing::LineResult r =
      h.Run(u"installpath", uR"("HKLM\SOFTWARE\Quorin\Vaultline\InstallPath")", RunKind::kReport, kProduct);
  EXPECT_EQ(r.code, kErrorSuccess);
  EXPECT_EQ(r.andFlag, -1);  // it decides nothing
  WString folder;
  variables.Expand(kProduct, u"%installpath%", &folder);
  EXPECT_EQ(folder, u"C:\\Program Files\\Quorin\\Vaultline");  // quotes and the trailing backslash removed
  // The text is asked as written: a variable in it is not expanded.
  r = h.Run(u"installpath", uR"("%programfiles%\Quorin\InstallPath")", RunKind::kReport, kProduct);
  EXPECT_EQ(r.code, kErrorNotFound);
}

TEST_F(ReportForms, Files) {
  const WString big = uR"("%installpath%\VlxScan.db")";
  const WString eng = uR"("%installpath%\Engine\VlxEng.dll")";
  const WString pat = uR"("%installpath%\Engine\VlxPat.dat")";
  const WString gone = uR"("%installpath%\Engine\Gone.dll")";
  Expect({
      {u"exist_file", uR"("%installpath%\VlxSvc.exe")", 0, 1},
      {u"exist_file", uR"("C:\Elsewhere\VlxSvc.exe")", 0, 1},  // by its file name
      {u"exist_file", uR"("c:\program files\zoom\bin\zoom.exe")", 0, 1},
      {u"compare_file_version", uR"("c:\program files\zoom\bin\zoom.exe" >= 5.17.0.0)", 0, 1},
      {u"exist_file", gone.c_str(), 0, 0},
      {u"not_exist_file", gone.c_str(), 0, 1},
      {u"not_exist_file", uR"("%installpath%\VlxSvc.exe")", 0, 0},
      // Outside the product's folder the report does not list every file.
      {u"not_exist_file", uR"("C:\WINDOWS\gone.dll")", kErrorNotSupported, -1},
      {u"compare_file_attribute", (eng + u" == r").c_str(), 0, 1},
      {u"compare_file_attribute", (eng + u" == rh").c_str(), 0, 0},
      {u"compare_file_attribute", (eng + u" != rh").c_str(), 0, 1},
      {u"compare_file_attribute", (pat + u" == hs").c_str(), 0, 1},
      {u"compare_file_attribute", (eng + u" == x").c_str(), kErrorBadFormat, -1},
      {u"compare_file_attribute", (eng + u" >= r").c_str(), kErrorBadFormat, -1},
      {u"compare_file_attribute", (gone + u" == r").c_str(), kErrorNotFound, -1},
      // Sizes of 2 GB and more compare right, and so do values of that size.
      {u"compare_file_size", (big + u" > 2147483648").c_str(), 0, 1},
      {u"compare_file_size", (big + u" == 2415919104").c_str(), 0, 1},
      {u"compare_file_size", (eng + u" < 1024").c_str(), 0, 1},
      {u"compare_file_size", (eng + u" > -1").c_str(), 0, 1},  // a signed comparison
      {u"compare_file_size", (gone + u" > 1").c_str(), kErrorNotFound, -1},
      {u"compare_file_size", (eng + u" <> 1").c_str(), kErrorBadFormat, -1},
      // A report records no link time stamps: no report form, so that the
      // trouble is not judged rather than decided by its other lines.
      {u"compare_file_timestamp", (eng + u" < 4B3D3B00").c_str(), kErrorNotSupported, -1},
      {u"compare_file_version", (eng + u" == 5.0.1.2").c_str(), 0, 1},
      {u"compare_file_version", (eng + u" < 5.0.1.10").c_str(), 0, 1},
      {u"compare_file_version", (pat + u" == 8.0.2.6").c_str(), 0, 1},
      {u"compare_file_version", (eng + u" >= 5.0.1").c_str(), kErrorBadFormat, -1},
      {u"compare_file_version", (gone + u" == 1.0.0.0").c_str(), kErrorNotFound, -1},
      {u"compare_file_version", (eng + u" ~ 5.0.1.2").c_str(), kErrorBadFormat, -1},
      {u"exist_file_description", (eng + u" \"Engine\"").c_str(), kErrorNotSupported, -1},
      {u"can_not_create_file", uR"("%installpath%\probe.tmp")", kErrorNotSupported, -1},
      {u"check_temppath", uR"("C:\WINDOWS\Temp")", kErrorNotSupported, -1},
  });
}

TEST_F(ReportForms, NotExistFileNeedsTheProductsFolder) {
  Expect({{u"not_exist_file", uR"("%installpath%\Engine\Gone.dll")", kErrorUnknownProduct, -1}}, u"pestora");
}

TEST_F(ReportForms, HostsFileOfTheReport) {
  Expect({
      {u"exist_hosts", uR"("a.example" "127.0.0.1")", 0, 1},
      {u"exist_hosts", uR"("A.EXAMPLE")", 0, 1},
      {u"exist_hosts", uR"("b.example")", 0, 0},  // only in a comment
      {u"exist_hosts", uR"("a.example" "c.example")", 0, 0},
      {u"exist_hosts", u"none", kErrorBadFormat, -1},
  });
}

// The hosts document written out of the report and not read whole decides
// nothing, as the hosts file of this computer does; an entry before the cut
// is found.
TEST_F(ReportForms, HostsFileOfTheReportNotReadWholeDecidesNothing) {
  const WString hosts = m_report->GetDocumentFolder() + u"\\hosts";
  const std::string cut =
      "127.0.0.1 before.example\r\n" + std::string(kMaxLineBytes + 1, 'x') + "\r\n127.0.0.1 after.example\r\n";
  ASSERT_EQ(WriteWholeFile(hosts, cut), kErrorSuccess);
  const struct {
    const char16_t* texts;
    ErrorCode code;
    std::int32_t outcome;
  } cases[] = {
      {uR"("before.example")", kErrorSuccess, 1},
      {uR"("after.example")", kErrorInvalidData, -1},
  };
  for (const auto& c : cases) {
    const testing::LineResult r = h.Run(u"exist_hosts_and", c.texts, RunKind::kReport, kProduct);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.texts);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.texts);
    if (c.code != kErrorSuccess) EXPECT_NE(r.lack.find(DisplayPath(hosts)), WString::npos) << ToUtf8(r.lack);
  }
}

TEST_F(ReportForms, ProcessesAndModules) {
  Expect({
      {u"exist_process", uR"("%windir%\explorer.exe")", 0, 1},
      {u"exist_process", uR"("D:\Other\Explorer.exe")", 0, 1},  // by its file name
      {u"exist_process", uR"("C:\WINDOWS\notepad.exe")", 0, 0},
      {u"not_exist_process", uR"("C:\WINDOWS\notepad.exe")", 0, 1},
      {u"not_exist_process", uR"("%windir%\explorer.exe")", 0, 0},
      {u"exist_inject", uR"("%sysdir%\kbdhook32.dll")", 0, 1},
      {u"exist_inject", uR"("%sysdir%\shellguard.dll")", 0, 0},
      {u"not_exist_inject", uR"("%sysdir%\kbdhook32.dll")", 0, 0},
      {u"exist_process_and_module", uR"(process=%windir%\explorer.exe,module="%sysdir%\kbdhook32.dll")", 0, 1},
      {u"exist_process_and_module", uR"(process=C:\Toolsbox\b.exe,module=%sysdir%\kbdhook32.dll)", 0, 0},
      {u"exist_process_and_module", uR"(module=%sysdir%\kbdhook32.dll)", 0, 0},  // no process named
      {u"exist_process_and_module", uR"(program=%windir%\explorer.exe,module=x.dll)", kErrorBadFormat, -1},
      // A plain prefix: C:\Tools also matches C:\Toolsbox.
      {u"exist_run_under_path", uR"("C:\Tools\")", 0, 1},
      {u"exist_run_under_path", uR"("C:\Apps")", 0, 0},
      {u"exist_run_under_path", uR"("")", kErrorBadFormat, -1},
      {u"can_not_execute", uR"("%installpath%\probe.exe")", kErrorNotSupported, -1},
  });
}

TEST_F(ReportForms, ServicesByTheirRowsInTheReport) {
  Expect({
      {u"is_service_running", uR"("VlxSvc")", 0, 1},
      {u"is_service_running", uR"(" vlxsvc ")", 0, 1},
      {u"is_service_running", uR"("Remote<Helper>")", 0, 1},  // "started" in any case
      {u"is_service_running", uR"("vlnet")", 0, 0},
      {u"is_not_service_running", uR"("vlnet")", 0, 1},
      {u"is_not_service_running", uR"("VlxSvc")", 0, 0},
      // A service the report lacks does not run; a row without its status
      // column counts as not started.
      {u"is_not_service_running", uR"("Missing")", 0, 1},
      {u"is_service_running", uR"("CutShort")", 0, 0},
      {u"is_not_service_running", uR"("CutShort")", 0, 1},
      {u"is_service_running", uR"("  ")", kErrorBadFormat, -1},
      {u"is_service_registered", uR"("VLNET")", 0, 1},
      {u"is_service_registered", uR"("CutShort")", 0, 1},
      {u"is_service_registered", uR"("Missing")", 0, 0},
      {u"is_not_service_registered", uR"("Missing")", 0, 1},
      {u"is_not_service_registered", uR"("VlxSvc")", 0, 0},
      {u"is_service_signed", uR"("VlxSvc")", 0, 1},
      {u"is_service_unsigned", uR"("VlxSvc")", 0, 0},
      // "Signed" is looked for with case: "Unsigned" and an empty column are
      // not signed, nor is a service the report lacks or a row without the
      // column.
      {u"is_service_signed", uR"("Remote<Helper>")", 0, 0},
      {u"is_service_unsigned", uR"("Remote<Helper>")", 0, 1},
      {u"is_service_unsigned", uR"("npkcrypt")", 0, 1},
      {u"is_service_signed", uR"("Missing")", 0, 0},
      {u"is_service_unsigned", uR"("Missing")", 0, 1},
      {u"is_service_unsigned", uR"("CutShort")", 0, 1},
      {u"is_service_registered", uR"("")", kErrorBadFormat, -1},
      {u"is_service_unsigned", uR"(" ")", kErrorBadFormat, -1},
      // Live only.
      {u"is_service_starttype", uR"("VlxSvc" "AUTO_START")", kErrorNotSupported, -1},
      {u"find_service_running", uR"("Vaultline")", kErrorNotSupported, -1},
  });
}

TEST_F(ReportForms, UnsignedRunningServicesGoToTheDetailTextAsXml) {
  h.env.m_nRunKind = RunKind::kReport;
  CTroubleContext context(&h.env);
  ASSERT_EQ(h.keywords.RunKeyword(RunKind::kReport, &context, u"exist_unsigned_running_svc_and", u""), kErrorSuccess);
  EXPECT_EQ(context.m_nAnd, 1);
  // Running (a process id) and not signed, in the report's table order; a
  // field with a markup character stands in a CDATA section; company and
  // product come from the image's file row, empty without one.
  EXPECT_EQ(context.m_strDetail,
            u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
            u"<UnsignedServices>\r\n"
            u"<Service>\r\n"
            u"<NAME><![CDATA[Remote<Helper>]]></NAME>\r\n"
            u"<PATH><![CDATA[C:\\Tools & More\\rhelp.exe]]></PATH>\r\n"
            u"<COMPANY><![CDATA[R&D \"Tools\"]]></COMPANY>\r\n"
            u"<PRODUCT>Remote Helper</PRODUCT>\r\n"
            u"</Service>\r\n"
            u"<Service>\r\n"
            u"<NAME>npkcrypt</NAME>\r\n"
            u"<PATH>C:\\NPKI\\npkcrypt.dll</PATH>\r\n"
            u"<COMPANY></COMPANY>\r\n"
            u"<PRODUCT></PRODUCT>\r\n"
            u"</Service>\r\n"
            u"</UnsignedServices>\r\n");
}

TEST_F(ReportForms, EventsOfTheReportWithinFiveDaysOfItsTime) {
  // The clock of the machine that runs the scan plays no part.
  h.clock.now = 0;
  Expect({
      {u"exist_system_event", u"source=System,event_id=7000,event_type=Error", 0, 1},
      {u"exist_system_event", u"source=System,event_id=7000,event_type=Warning", 0, 0},
      // The description and the lines that continue it are the strings.
      {u"exist_system_event", u"source=System,event_id=7000,description=failed to start,description=VLXSVC", 0, 1},
      {u"exist_system_event", u"source=System,event_id=7000,description=vlnet", 0, 0},
      {u"exist_system_event", u"source=system,event_id=7009", 0, 0},  // six days before the report
      {u"exist_system_event", u"source=Security,event_id=4625,event_type=AuditFailure", 0, 1},
      {u"exist_system_event", u"source=Application,event_id=2103,event_source=vault", 0, 1},
      {u"exist_system_event", u"source=Application,event_id=2103,event_source=Update", 0, 0},
      {u"exist_system_event", u"source=System", kErrorInvalidParameter, -1},
      {u"exist_system_event", u"source=System,event_id=abc", kErrorBadFormat, -1},
      {u"exist_system_event", u"source=Setup,event_id=1", kErrorBadFormat, -1},
  });
}

// Five days back from the report's time (2024-03-05 14:30:15), the fifth
// day's last second included.
TEST(ReportFormsEvents, TheWindowIsFiveDaysToTheSecondBeforeTheReport) {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrEvents = {
      {u"20240301 023015", u"Sys", u"Service Control Manager", u"Error", 7101, u"4.5 days before", {}},
      {u"20240229 143015", u"Sys", u"Service Control Manager", u"Error", 7102, u"5 days before", {}},
      {u"20240229 143014", u"Sys", u"Service Control Manager", u"Error", 7103, u"a second more", {}},
  };
  CSmallReport report(d);
  CCheckHarness h;
  h.env.m_pReport = &report.Reader();
  h.clock.now = 0;  // the clock of the machine that runs the scan plays no part
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7101", RunKind::kReport), 1);
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7102", RunKind::kReport), 1);
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7103", RunKind::kReport), 0);
}

// Separate event files hold no Security log: its list is empty.
TEST(ReportFormsEvents, SeparateEventFilesHaveNoSecurityEvents) {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.bCombinedEvents = false;
  d.arrEvents = {{u"20240305 100000", u"Sys", u"Service Control Manager", u"Error", 7000, u"failed", {}},
                 {u"20240304 120000", u"Sec", u"Microsoft-Windows-Security-Auditing", u"AuditFailure", 4625,
                  u"An account failed to log on.", {}}};
  CSmallReport report(d);
  CCheckHarness h;
  h.env.m_pReport = &report.Reader();
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=System,event_id=7000", RunKind::kReport), 1);
  EXPECT_EQ(h.Outcome(u"exist_system_event", u"source=Security,event_id=4625", RunKind::kReport), 0);
}

// With every running service signed the outcome is false and a detail text
// an earlier line left stays as it was.
TEST(ReportFormsServices, NoUnsignedRunningServiceLeavesTheDetailText) {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrServices = {{u"VlxSvc", u"Started", u"3120", u"C:\\Vaultline\\VlxSvc.exe", u"Signed (Quorin Inc.)"},
                   {u"idlesvc", u"Stopped", u"", u"C:\\Idle\\idle.exe", u"Not signed"}};
  CSmallReport report(d);
  CCheckHarness h;
  h.env.m_pReport = &report.Reader();
  h.env.m_nRunKind = RunKind::kReport;
  CTroubleContext context(&h.env);
  context.m_strDetail = u"kept";
  ASSERT_EQ(h.keywords.RunKeyword(RunKind::kReport, &context, u"exist_unsigned_running_svc_and", u""), kErrorSuccess);
  EXPECT_EQ(context.m_nAnd, 0);
  EXPECT_EQ(context.m_strDetail, u"kept");
}

// A question whose "not there" would come from a section the report does
// not hold is not answered from the empty table: the check decides nothing
// and says what the report lacks. A "there" from the rows read stands.
TEST(ReportFormsLacking, AnswersFromAMissingSectionAreNotJudged) {
  // A report of one section: files.
  testing::TempDir data;
  testing::TempDir work;
  const ReportLabels english = ReportLabels::English();
  const WString ini = data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
  const WString path = data.Write(
      "pc.qrp", testing::Utf16LeBytes(u"Report Time\t2024\r\n=====\r\nFile Information\r\n=====\r\n^:c:1 Name\r\n\r\n"
                                      u"C:\\WINDOWS\r\nexplorer.exe\r\n=====\r\n"));
  CQrnRptInfo report({ini, work.W()});
  ASSERT_EQ(report.OpenReport(path), kErrorSuccess);
  CCheckHarness h;
  h.env.m_pReport = &report;
  h.env.m_nRunKind = RunKind::kReport;
  const struct {
    const char16_t* keyword;
    const char16_t* params;
    ErrorCode code;
    std::int32_t andFlag;
    const char16_t* lack;
  } cases[] = {
      {u"is_not_service_running_and", uR"("VlxSvc")", kErrorReportLacksSection, -1,
       u"the report holds no Services section"},
      {u"is_service_running_and", uR"("VlxSvc")", kErrorReportLacksSection, -1, u"the report holds no Services section"},
      {u"exist_regkey_and", uR"("HKLM\SOFTWARE\Quorin")", kErrorReportLacksSection, -1,
       u"the report holds no Registry section"},
      {u"exist_process_and", uR"("C:\WINDOWS\explorer.exe")", kErrorReportLacksSection, -1,
       u"the report holds no Processes and Modules section"},
      // The files section is there: its answers stand either way.
      {u"exist_file_and", uR"("C:\WINDOWS\explorer.exe")", kErrorSuccess, 1, u""},
      {u"exist_file_and", uR"("C:\WINDOWS\missing.exe")", kErrorSuccess, 0, u""},
  };
  for (const auto& c : cases) {
    CTroubleContext context(&h.env);
    context.Reset();
    EXPECT_EQ(h.keywords.RunKeyword(RunKind::kReport, &context, c.keyword, c.params), c.code) << ToUtf8(c.keyword);
    EXPECT_EQ(context.m_nAnd, c.andFlag) << ToUtf8(c.keyword);
    EXPECT_EQ(context.m_strLack, c.lack) << ToUtf8(c.keyword);
  }
}

// A service name holding the end of a CDATA section ends no section early:
// the end is split over two sections, and the detail keeps one record whose
// name is the name as the report gives it.
TEST(ReportFormsServices, AServiceNameEndsNoCdataSectionOfTheDetail) {
  const WString forged =
      u"x]]></NAME><PATH>C:\\Forged\\evil.exe</PATH><COMPANY>Forged</COMPANY><PRODUCT>Forged</PRODUCT>"
      u"</Service><Service><NAME><![CDATA[y]]>";
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrServices = {{forged, u"Started", u"3120", u"C:\\Svc\\svc.exe", u"Unsigned"}};
  CSmallReport report(d);
  CCheckHarness h;
  h.env.m_pReport = &report.Reader();
  const testing::LineResult r = h.Run(u"exist_unsigned_running_svc_and", u"", RunKind::kReport);
  EXPECT_EQ(r.code, kErrorSuccess);
  EXPECT_EQ(r.andFlag, 1);
  EXPECT_EQ(r.detail,
            u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
            u"<UnsignedServices>\r\n"
            u"<Service>\r\n"
            u"<NAME><![CDATA[x]]]]><![CDATA[></NAME><PATH>C:\\Forged\\evil.exe</PATH><COMPANY>Forged</COMPANY>"
            u"<PRODUCT>Forged</PRODUCT></Service><Service><NAME><![CDATA[y]]]]><![CDATA[>]]></NAME>\r\n"
            u"<PATH>C:\\Svc\\svc.exe</PATH>\r\n"
            u"<COMPANY></COMPANY>\r\n"
            u"<PRODUCT></PRODUCT>\r\n"
            u"</Service>\r\n"
            u"</UnsignedServices>\r\n");
}

// The installed programs, Winsock providers, untrusted certificates and
// product builds a report records.
TEST(ReportFormsSystem, ProgramsProvidersCertificatesAndBuilds) {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrProducts = {{u"Vaultline", u"5.2.0.318 (Build 318)"}, {u"Vaultline Firewall", u"5.2.0.12"}};
  d.arrInstalled = {{u"Vaultline", u"5.2.0.318", u"Quorin Inc."}, {u"nProtect KeyCrypt", u"2019.3.12.1", u"INCA"}};
  d.arrNetworkLsp = {{u"MSAFD Tcpip [TCP/IP]", u"%SystemRoot%\\system32\\mswsock.dll"}};
  d.arrWinsockLsp = {{u"nProtect Netizen LSP", u"C:\\NPKI\\npnlsp.dll"}};
  d.arrCertificates = {{u"Root", u"Quorin Root CA", u"Quorin Root CA", u"Quorin Root CA", u"2031-06-30"},
                       {u"Disallowed", u"Quorin Inc. Code Signing", u"Quorin Inc.", u"Quorin CA", u"2026-01-31"}};
  CSmallReport report(d);
  CCheckHarness h;
  h.env.m_pReport = &report.Reader();
  h.variables.SetVariable(u"product", u"Vaultline");
  const struct {
    const char16_t* keyword;
    const char16_t* params;
    ErrorCode code;
    std::int32_t outcome;
  } cases[] = {
      // A report records programs by the name the list shows.
      {u"exist_install", uR"("NPROTECT KEYCRYPT")", 0, 1},
      {u"exist_install", uR"("%product%")", 0, 1},
      {u"exist_install", uR"("{6F2B1C3D-0E4A-4B5C-9D8E-7F6A5B4C3D2E}")", 0, 0},
      {u"exist_lsp", uR"("nprotect netizen lsp")", 0, 1},
      {u"exist_lsp", uR"("MSAFD Tcpip [TCP/IP]")", 0, 1},
      {u"exist_lsp", uR"("C:\NPKI\npnlsp.dll")", 0, 0},
      {u"exist_untrusted_publisher", uR"("quorin inc")", 0, 1},
      {u"exist_untrusted_publisher", uR"("Root CA")", 0, 0},
      {u"compare_product_buildver", uR"("Vaultline" < 400)", 0, 1},
      {u"compare_product_buildver", uR"("%product%" >= 318)", 0, 1},
      {u"compare_product_buildver", uR"("Vaultline" != 318)", 0, 0},
      // The rule's number is read as _wtoi reads it.
      {u"compare_product_buildver", uR"("Vaultline" == 318abc)", 0, 1},
      // No build in the version text, or no such product.
      {u"compare_product_buildver", uR"("Vaultline Firewall" > 1)", kErrorNotFound, -1},
      {u"compare_product_buildver", uR"("Vaultline Update" > 1)", kErrorNotFound, -1},
      {u"compare_product_buildver", uR"("Vaultline" <> 1)", kErrorBadFormat, -1},
  };
  for (const auto& c : cases) {
    const testing::LineResult r = h.Run(WString(c.keyword) + u"_and", c.params, RunKind::kReport);
    EXPECT_EQ(r.code, c.code) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
    EXPECT_EQ(r.andFlag, c.outcome) << ToUtf8(c.keyword) << " " << ToUtf8(c.params);
  }
}

// A report scan does not start without its report.
TEST(ReportFormsWithoutReport, AnswerNotSupported) {
  CCheckHarness h;
  const testing::LineResult r = h.Run(u"exist_file_and", uR"("C:\WINDOWS\explorer.exe")", RunKind::kReport);
  EXPECT_EQ(r.code, kErrorNotSupported);
  EXPECT_EQ(r.andFlag, -1);
}

}  // namespace
}  // namespace solvix
