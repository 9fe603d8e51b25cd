// Report scans from end to end: a report written as the collector writes it,
// read by the program's report reader through its scan-job view, and rule
// files walked by the scan job. The checks here are stand-ins that answer
// from the report as report forms do, so the rows show what the job made of
// the report: its variables, the install folders of its products and the
// path aliases to the unpacked files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "checks/common/check_base.h"
#include "engine/engine_services.h"
#include "engine/result_list.h"
#include "platform/folder.h"
#include "report/report_source.h"
#include "tests/support/report_writer.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using report_testing::FileRow;
using report_testing::ReportDescription;
using report_testing::ReportLabels;
using testing::TempDir;

// installpath: the install folder of the block's product from a registry
// value of the report (the collector keeps the quotes around it).
class CReportInstallPath : public IKeywordHandler {
 public:
  ErrorCode CheckSystem(CTroubleContext*, const WString&, std::int32_t) override { return kErrorNotSupported; }
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t) override {
    WString folder;
    if (!context->m_pEnv->m_pReport->GetRegString(TrimChars(Trim(params), u"\""), &folder)) return kErrorNotFound;
    context->m_pEnv->m_pVariableMgr->SetVariable(u"installpath_" + context->m_strProduct, TrimChars(folder, u"\""));
    return kErrorSuccess;
  }
};

// exist_file: whether the report lists the expanded path (by its full path,
// else by its file name). Keeps every path it was asked about.
class CReportExistFile : public CKeyword_Base {
 public:
  CReportExistFile() : CKeyword_Base(KeywordDecl{u"exist_file", true, CheckForms::kReport}) {}
  std::vector<WString> askedPaths;

 protected:
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    const WString path = ExpandParam(context, TrimChars(Trim(strings[0]), u"\""));
    askedPaths.push_back(path);
    *outcome = context->m_pEnv->m_pReport->ExistsFile(path);
    return kErrorSuccess;
  }
};

// The scan job's view of the reader, with every alias it was asked to add.
class CRecordingSource : public IReportSource {
 public:
  explicit CRecordingSource(IReportSource& inner) : m_inner(inner) {}
  std::vector<WString> requestedKeys;

  ErrorCode OpenReport(WStringView path, const std::function<bool()>& cancelled) override {
    return m_inner.OpenReport(path, cancelled);
  }
  WString GetWindowsFolder() override { return m_inner.GetWindowsFolder(); }
  WString GetSystemFolder() override { return m_inner.GetSystemFolder(); }
  WString GetProgramFilesFolder() override { return m_inner.GetProgramFilesFolder(); }
  WString GetCommonFilesFolder() override { return m_inner.GetCommonFilesFolder(); }
  WString GetAppDataFolder() override { return m_inner.GetAppDataFolder(); }
  WString GetReportFolder() override { return m_inner.GetReportFolder(); }
  void ClearPathAliases() override { m_inner.ClearPathAliases(); }
  void AddPathAlias(WStringView key, WStringView value) override {
    requestedKeys.emplace_back(key);
    m_inner.AddPathAlias(key, value);
  }

 private:
  IReportSource& m_inner;
};

FileRow File(const char16_t* name) { return {name, u"5.2.0.318", u"1,204,312", u"a", u"Quorin Inc.", u"Vaultline", u""}; }

// A PC with Vaultline in C:\Program Files\Quorin\Vaultline.
ReportDescription PcWithVaultline() {
  ReportDescription d;
  d.strReportTime = u"2024-03-05 PM 2:30:15";
  d.arrEnvironment = {
      {u"APPDATA", u"C:\\Users\\kim\\AppData\\Roaming"},
      {u"ProgramFiles", u"C:\\Program Files\\"},
      {u"windir", u"C:\\WINDOWS"},
  };
  d.arrFolders = {
      {u"C:\\WINDOWS", {File(u"explorer.exe")}, {}},
      {u"C:\\Program Files\\Quorin\\Vaultline", {File(u"VlxSvc.exe"), File(u"vlxui.exe")}, {}},
  };
  d.arrRegKeys = {
      {u"HKLM\\SOFTWARE\\Quorin\\Vaultline",
       {{u"InstallPath", u"REG_SZ", u"\"C:\\Program Files\\Quorin\\Vaultline\""}, {u"Build", u"REG_DWORD", u"318"}},
       {}},
  };
  d.arrModules = {{u"KERNEL32.DLL", u"C:\\WINDOWS\\System32\\KERNEL32.DLL", u"10.0.19041.3996", u"", u""}};
  return d;
}

constexpr char16_t kKeyText[] = u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E";

class ReportScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParseRuleFileKey(kKeyText, &m_key));
    std::filesystem::create_directory(m_data.path() / "Troubles");
    std::filesystem::create_directory(m_unpacked.path() / "files");
    WriteSettings(u"[Path]\r\nvaultline=files\\vaultline\r\n");
  }

  // Solvara.ini of the data folder: the report labels of both languages,
  // the rule-file key and the report folders of the products.
  void WriteSettings(WStringView more) {
    const ReportLabels english = ReportLabels::English();
    const ReportLabels korean = ReportLabels::Korean();
    const WString text = report_testing::LabelSettingsSection({&english, &korean}) + u"[Rules]\r\nFileKey=" +
                         kKeyText + u"\r\n" + WString(more);
    m_data.Write("Solvara.ini", testing::Utf16LeBytes(text));
  }

  void WriteRules(std::string_view name, WStringView text) { m_data.Write(name, EncipherRuleText(m_key, text)); }

  WString WriteReport(const ReportDescription& description, const ReportLabels& labels) {
    EXPECT_EQ(report_testing::WriteReport(description, labels, m_unpacked.W(), u"pc.qrp"), kErrorSuccess);
    return m_unpacked.W() + u"\\pc.qrp";
  }

  // One report scan as the program runs it: the engine services with the
  // stand-in checks, and the reader attached to their environment (its view
  // optionally replaced by `source`).
  std::vector<ResultRow> Scan(WStringView reportPath, IReportSource* source = nullptr) {
    CEngineServices services(CRuleBundle::Unsigned(m_data.W()), m_key, nullptr);
    EXPECT_EQ(services.Keywords().Register({u"installpath", false}, std::make_unique<CReportInstallPath>()),
              kErrorSuccess);
    auto existFile = std::make_unique<CReportExistFile>();
    CReportExistFile& check = *existFile;
    EXPECT_EQ(services.Keywords().Register({u"exist_file"}, std::move(existFile)), kErrorSuccess);
    m_reader.Attach(services.Env());
    if (source) services.Env().m_pReportSource = source;
    CResultList list(u"en_US");
    std::unique_ptr<CZ5ScanJob> job = services.CreateJob(&list, RunKind::kReport, reportPath);
    EXPECT_TRUE(job->Start());
    job->Join();
    EXPECT_EQ(job->Result(), 0);
    EXPECT_TRUE(job->DoneEvent().IsSet());
    EXPECT_EQ(services.Env().m_nRunKind, RunKind::kReport);
    m_variables.clear();
    for (const char16_t* name : {u"windir", u"systemroot", u"sysdir", u"programfiles", u"programfilescommon",
                                 u"homepath", u"appdatalocallow", u"appdata", u"temp", u"installpath_vaultline"}) {
      WString value;
      if (services.Env().m_pVariableMgr->GetVariable(name, &value)) m_variables[name] = value;
    }
    m_productMissing = list.IsProductMissing();
    m_unusable = list.UnusableFiles();
    m_askedPaths = check.askedPaths;
    return list.Rows();
  }

  static std::vector<WString> Ids(const std::vector<ResultRow>& rows) {
    std::vector<WString> ids;
    for (const ResultRow& row : rows) ids.push_back(row.m_strId);
    return ids;
  }

  TempDir m_data;
  TempDir m_unpacked;  // where the archive of the report was unpacked
  TempDir m_work;
  RuleFileKey m_key;
  CQrnReportSource m_reader{QrnReportSetup{m_data.W() + u"\\Solvara.ini", m_work.W()}};
  std::map<WString, WString> m_variables;
  bool m_productMissing = false;
  std::vector<UnusableFileNote> m_unusable;
  std::vector<WString> m_askedPaths;  // by the exist_file lines, in order
};

constexpr char16_t kProductFile[] =
    u"product=vaultline\n"
    u"installpath=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"\n"
    u"exist_file_and=\"%installpath%\\VlxSvc.exe\"\n";

TEST_F(ReportScan, TroublesAreDecidedFromTheReportInEitherLanguage) {
  WriteRules("product.db", kProductFile);
  WriteRules("Troubles/vaultline.db",
             u"id=VL-1\nproduct=vaultline\ndescription_en_us=service program listed\n"
             u"exist_file_and=\"%installpath%\\VlxSvc.exe\"\n"
             u"id=VL-2\nproduct=vaultline\ndescription_en_us=engine not listed\n"
             u"exist_file_and=\"%installpath%\\Engine\\VlxEng.dll\"\n"
             // Products are not tested in a report scan: one the report lacks still counts.
             u"id=PS-1\nproduct=pestora\ndescription_en_us=explorer listed\n"
             u"exist_file_and=\"%WINDIR%\\explorer.exe\"\n");
  WriteRules("Troubles/system.db",
             u"id=CM-1\nproduct=common\ndescription_en_us=program files from the report\n"
             u"exist_file_and=\"%programfiles%\\Quorin\\Vaultline\\vlxui.exe\"\n");
  for (const ReportLabels& labels : {ReportLabels::English(), ReportLabels::Korean()}) {
    SCOPED_TRACE(ToUtf8(labels[IDS_INFO_FILE]));
    const std::vector<ResultRow> rows = Scan(WriteReport(PcWithVaultline(), labels));
    std::vector<WString> ids = Ids(rows);
    std::sort(ids.begin(), ids.end());  // the order of the files is the folder listing's
    EXPECT_EQ(ids, (std::vector<WString>{u"CM-1", u"PS-1", u"VL-1"}));
    EXPECT_FALSE(m_productMissing);
  }
}

TEST_F(ReportScan, VariablesInstallFolderAndAliasesComeFromTheReport) {
  WriteRules("product.db", kProductFile);
  WriteRules("Troubles/a.db", u"id=VL-1\nproduct=vaultline\nexist_file_and=\"%installpath%\\VlxSvc.exe\"\n");
  // What the report's archive held of the install folder.
  std::filesystem::create_directories(m_unpacked.path() / "files" / "vaultline" / "Logs");
  m_unpacked.Write("files/vaultline/Logs/VlxSvc.log", "started\r\n");

  const std::vector<ResultRow> rows = Scan(WriteReport(PcWithVaultline(), ReportLabels::Korean()));
  EXPECT_EQ(Ids(rows), std::vector<WString>{u"VL-1"});
  // "%installpath%" is the product's folder on the reported computer, in the
  // product block and in the trouble.
  EXPECT_EQ(m_askedPaths, (std::vector<WString>{u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe",
                                                u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe"}));

  const std::map<WString, WString> expected{
      {u"windir", u"C:\\WINDOWS"},
      {u"systemroot", u"C:\\WINDOWS"},
      {u"sysdir", u"c:\\windows\\system32"},
      {u"programfiles", u"C:\\Program Files"},  // its trailing backslash removed
      {u"programfilescommon", u"c:\\program files\\common files"},
      {u"homepath", u"C:\\Users\\kim\\AppData\\Roaming"},
      {u"appdatalocallow", u"C:\\Users\\kim\\AppData\\Roaming\\AppData\\LocalLow"},
      {u"appdata", u"C:\\Users\\kim\\AppData\\Roaming"},
      {u"installpath_vaultline", u"C:\\Program Files\\Quorin\\Vaultline"},
  };
  EXPECT_EQ(m_variables, expected);  // "%temp%" stays unset

  const WString folder = m_unpacked.W();
  const std::vector<std::pair<WString, WString>> aliases{
      {u"C:\\Users\\kim\\AppData\\Roaming\\AppData\\LocalLow", folder + u"\\LocalAppDataLow"},
      {u"C:\\WINDOWS\\Temp", folder + u"\\Temp"},
      {u"C:\\WINDOWS", folder + u"\\Windows"},
      {u"C:\\Program Files\\Quorin\\Vaultline", folder + u"\\files\\vaultline"},
  };
  EXPECT_EQ(m_reader.Report().GetPathAliases(), aliases);

  // The product's folder on the reported computer leads to the unpacked
  // files, named as the collector named them.
  WString local;
  ASSERT_TRUE(m_reader.Report().TranslatePath(u"C:\\Program Files\\Quorin\\Vaultline\\Logs\\VlxSvc.log", &local));
  EXPECT_EQ(local, folder + u"\\files\\vaultline\\Logs\\VlxSvc.log");
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(local, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "started\r\n");
  ASSERT_TRUE(m_reader.Report().TranslatePath(u"c:\\windows\\temp\\x.tmp", &local));
  EXPECT_EQ(local, folder + u"\\Temp\\x.tmp");
}

TEST_F(ReportScan, ProductWhoseInstallFolderDoesNotExpandGetsNoAlias) {
  // The product file writes the name with a capital; the installed products
  // come back lower-cased, so "%installpath%" of "vaultline" expands to
  // nothing. Troubles of "Vaultline" still find the folder.
  WriteRules("product.db",
             u"product=Vaultline\n"
             u"installpath=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"\n"
             u"exist_file_and=\"%installpath%\\VlxSvc.exe\"\n");
  WriteRules("Troubles/a.db", u"id=VL-1\nproduct=Vaultline\nexist_file_and=\"%installpath%\\VlxSvc.exe\"\n");
  const WString report = WriteReport(PcWithVaultline(), ReportLabels::English());
  CRecordingSource recorder(m_reader);
  const std::vector<ResultRow> rows = Scan(report, &recorder);
  EXPECT_EQ(Ids(rows), std::vector<WString>{u"VL-1"});
  EXPECT_EQ(m_variables.count(u"installpath_vaultline"), 0u);
  EXPECT_EQ(m_askedPaths, (std::vector<WString>{u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe",
                                                u"C:\\Program Files\\Quorin\\Vaultline\\VlxSvc.exe"}));

  EXPECT_EQ(recorder.requestedKeys,
            (std::vector<WString>{u"C:\\Users\\kim\\AppData\\Roaming\\AppData\\LocalLow", u"C:\\WINDOWS\\Temp",
                                  u"C:\\WINDOWS"}));
  WString local;
  EXPECT_FALSE(m_reader.Report().TranslatePath(u"D:\\data\\notes.txt", &local));
  EXPECT_TRUE(local.empty());
}

TEST_F(ReportScan, FileThatIsNoReportListsNothingAndEndsNormally) {
  WriteRules("product.db", kProductFile);
  WriteRules("Troubles/a.db", u"id=CM-1\nproduct=common\nexist_file_and=\"%windir%\\explorer.exe\"\n");
  const struct {
    const char* name;
    std::string bytes;  // nothing is written for a null name
  } cases[] = {
      {"text.qrp", "just some notes\r\nno framing line anywhere\r\n"},
      {"empty.qrp", ""},
      {"binary.qrp", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "missing file");
    WString path = m_unpacked.W() + u"\\missing.qrp";
    if (c.name) path = m_unpacked.Write(c.name, c.bytes);
    EXPECT_TRUE(Scan(path).empty());
    EXPECT_FALSE(m_productMissing);  // not even the product file was read
    EXPECT_TRUE(m_variables.empty());
  }
  // The same reader scans a report afterwards as if nothing had happened.
  EXPECT_EQ(Ids(Scan(WriteReport(PcWithVaultline(), ReportLabels::Korean()))), std::vector<WString>{u"CM-1"});
}

TEST_F(ReportScan, ReportWithoutLabelsInTheSettingsIsNoReport) {
  // The settings file lost its label section: nothing of the report can be
  // recognised, so it gives no verdict (not "nothing found").
  m_data.Write("Solvara.ini", "[Rules]\r\nFileKey=7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E\r\n");
  WriteRules("product.db", kProductFile);
  WriteRules("Troubles/a.db", u"id=CM-1\nproduct=common\nexist_file_and=\"%windir%\\explorer.exe\"\n");
  const WString path = WriteReport(PcWithVaultline(), ReportLabels::English());
  EXPECT_TRUE(Scan(path).empty());
  EXPECT_FALSE(m_productMissing);
  EXPECT_TRUE(m_variables.empty());
  EXPECT_EQ(m_unusable, (std::vector<UnusableFileNote>{{UnusableFile::kReport, path, kErrorReportUnrecognized}}));
}

}  // namespace
}  // namespace solvix
