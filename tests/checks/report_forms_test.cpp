// The report forms of the registry, file and process keywords: rule lines run
// in a report scan against a report written as the collector writes it and
// read by the report reader.
#include <gtest/gtest.h>

#include <memory>

#include "report/qrn_rpt_info.h"
#include "report/testing/report_writer.h"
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

class ReportForms : public ::testing::Test {
 protected:
  void SetUp() override {
    const ReportLabels english = ReportLabels::English();
    const WString ini = m_data.Write("Solvara.ini", testing::Utf16LeBytes(report_testing::LabelSettingsSection({&english})));
    ASSERT_EQ(report_testing::WriteReport(FormsReport(), english, m_data.W(), u"pc.qrp"), kErrorSuccess);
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
      // A report records no link time stamps: the line decides nothing.
      {u"compare_file_timestamp", (eng + u" < 4B3D3B00").c_str(), 0, -1},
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

// A report scan does not start without its report.
TEST(ReportFormsWithoutReport, AnswerNotSupported) {
  CCheckHarness h;
  const testing::LineResult r = h.Run(u"exist_file_and", uR"("C:\WINDOWS\explorer.exe")", RunKind::kReport);
  EXPECT_EQ(r.code, kErrorNotSupported);
  EXPECT_EQ(r.andFlag, -1);
}

}  // namespace
}  // namespace solvix
