#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "engine/check_platform.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/product_mgr.h"
#include "engine/result_list.h"
#include "engine/scan_explain.h"
#include "engine/scan_job.h"
#include "engine/variable_mgr.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/signature.h"
#include "streams/rule_bundle.h"
#include "tests/engine/engine_fakes.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CFakeShellFolders;
using testing::CRecordingCommandRunner;
using testing::CScriptedCheck;
using testing::TempDir;

// Stores its (unquoted) parameter as the install folder of the block's product,
// in both entries, as the product file's installpath lines do.
class CInstallPathStandIn : public IKeywordHandler {
 public:
  // Reads the product from the context, so the product line must stand before the installpath
  // line. After product=Vaultline the variable set is installpath_Vaultline.
  ErrorCode CheckSystem(CTroubleContext* context, const WString& params, std::int32_t) override {
    context->m_pEnv->m_pVariableMgr->SetVariable(u"installpath_" + context->m_strProduct,
                                                 TrimChars(Trim(params), u"\""));
    return kErrorSuccess;
  }
  ErrorCode CheckReport(CTroubleContext* context, const WString& params, std::int32_t mode) override {
    return CheckSystem(context, params, mode);
  }
};

class CFakeReport : public IReportSource {
 public:
  ErrorCode openResult = 0;
  WString openedPath, reportFolder = u"R:\\unpacked";
  std::vector<std::pair<WString, WString>> aliases;
  bool cleared = false;

  ErrorCode OpenReport(WStringView path, const std::function<bool()>& cancelled) override {
    openedPath = WString(path);
    // As the reader does: the request is asked while the report is read.
    if (askCancel) return cancelled() ? kErrorCancelled : openResult;
    if (throwOnOpen) throw std::bad_alloc();
    return openResult;
  }
  bool askCancel = false;
  bool throwOnOpen = false;  // a reader that breaks its promise not to throw
  WString GetWindowsFolder() override { return u"C:\\WINDOWS\\\\"; }
  WString GetSystemFolder() override { return u"c:\\windows\\system32"; }
  WString GetProgramFilesFolder() override { return u"C:\\Program Files\\"; }
  WString GetCommonFilesFolder() override { return u""; }
  WString GetAppDataFolder() override { return u"C:\\Users\\kim"; }
  WString GetReportFolder() override { return reportFolder; }
  void ClearPathAliases() override {
    cleared = true;
    aliases.clear();
  }
  void AddPathAlias(WStringView from, WStringView to) override { aliases.emplace_back(from, to); }
  WString unreadSettings;
  WString UnreadSettings() override { return unreadSettings; }
};

}  // namespace

// Readable failures of the notes of unusable files.
void PrintTo(const UnusableFileNote& note, std::ostream* out) {
  *out << "{kind " << static_cast<int>(note.m_eKind) << ", " << ToUtf8(note.m_strPath) << ", error " << note.m_nError
       << "}";
}

namespace {

// Enciphers the rule files of these tests; SetUp parses it and also gives it to the environment,
// so that writer and reader agree.
const char16_t kKeyText[] = u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E";

class ScanJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParseRuleFileKey(kKeyText, &m_key));
    std::filesystem::create_directory(m_dir.path() / "Troubles");
    auto check = std::make_unique<CScriptedCheck>();
    m_pCheck = check.get();
    EXPECT_EQ(m_registry.Register({u"exist_file"}, std::move(check)), kErrorSuccess);
    EXPECT_EQ(m_registry.Register({u"installpath", false}, std::make_unique<CInstallPathStandIn>()), kErrorSuccess);
    m_folders.temp = m_dir.W() + Separator();
    m_env.m_pParamMgr = &m_params;
    m_env.m_pVariableMgr = &m_variables;
    m_env.m_pProductMgr = &m_products;
    m_platform.m_pShellFolders = &m_folders;
    m_platform.m_pCommandRunner = &m_runner;
    m_env.m_pPlatform = &m_platform;
    m_env.m_ruleBundle = CRuleBundle::Unsigned(m_dir.W());
    m_env.m_ruleFileKey = m_key;
  }

  static WString Separator() {
#ifdef _WIN32
    return u"\\";
#else
    return u"/";
#endif
  }

  // The antivirus product, installed in the data folder with its log tool.
  void InstallAntivirus() {
    m_dir.Write("z5exec.exe", "MZ");
    WriteRules("product.db",
               u"product=v5ez2007\n"
               u"installpath=\"" + m_dir.W() + u"\"\n"
               u"exist_file_and=\"true\"\n");
  }

  // Writes a rule file under the data folder ("product.db", "Troubles/x.db").
  WString WriteRules(std::string_view name, WStringView text) {
    // The returned path can go straight to ScanTroubleFile and the other file methods.
    return m_dir.Write(name, EncipherRuleText(m_key, text));
  }

  // Runs a whole job to its end and returns the rows. The input is set both as the search text and
  // as the report path, so one helper serves each run kind.
  std::vector<ResultRow> Run(RunKind kind, WStringView input = {}, std::int32_t* result = nullptr) {
    CZ5ScanJob job(m_registry, m_env);
    job.SetWindow(&m_list);
    job.SetRunKind(static_cast<std::int32_t>(kind));
    job.SetSearchText(input);
    job.SetReportPath(input);
    m_list.AttachCancelFlag(&job.CancelFlag());
    EXPECT_TRUE(job.Start());
    job.Join();
    EXPECT_TRUE(job.DoneEvent().IsSet());
    if (result) *result = job.Result();
    // The flag lives in the job, which ends with this function; the list must not go on pointing
    // at it.
    m_list.AttachCancelFlag(nullptr);
    return m_list.Rows();
  }

  // Keeps only the id and the shown text, so the comparisons do not depend on the other fields of
  // a row.
  static std::vector<std::pair<WString, WString>> IdsAndTexts(const std::vector<ResultRow>& rows) {
    std::vector<std::pair<WString, WString>> out;
    for (const ResultRow& row : rows) out.emplace_back(row.m_strId, row.m_strDescription);
    return out;
  }

  TempDir m_dir;
  RuleFileKey m_key;
  CKeywordHandlerMgr m_registry;
  CScriptedCheck* m_pCheck = nullptr;
  CParamMgr m_params;
  CVariableMgr m_variables;
  CProductMgr m_products;
  CFakeShellFolders m_folders;
  CRecordingCommandRunner m_runner;
  CCheckPlatform m_platform;
  CCheckEnv m_env;
  // Rows of this list show the description_en_us texts although the language is written en_US
  // here, so case does not matter.
  CResultList m_list{u"en_US"};
};

using Rows = std::vector<std::pair<WString, WString>>;

TEST_F(ScanJobTest, VerifyReportsEveryBadLineWithItsNumber) {
  WriteRules("product.db",
             u"; products of the maker\r\n"
             u"product=Vaultline\r\n"
             u"installpath=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\\InstallPath\"\r\n"
             u"id=P-1\r\n"
             u"exist_regkey_and=\"HKLM\\SOFTWARE\\Quorin\\Vaultline\"\r\n"
             u"product=Pestora\r\n");
  WriteRules("Troubles/engine.db",
             u"; engine troubles\r\n"
             u"\r\n"
             u"id=Q-1001\r\n"
             u"product=common\r\n"
             u"description_en_us=Engine stopped\r\n"
             u"no equals sign here\r\n"
             u"   ; an indented comment\r\n"
             u"=starts with equals\r\n"
             u"exist_file_and=\"false\"\r\n"
             u"exist_file_and=\"true\"\r\n"
             u"exist_file=\"true\"\r\n"
             u"unknown_check_and=\"x\"\r\n"
             u"x;y=1\r\n"
             u"id=\r\n"
             u"exist_file_and=\r\n"
             u"exist_file_and=\"fail:87\"\r\n"
             u"exist_file_and=\"fail:2\"\r\n");
  std::int32_t result = -1;
  const auto rows = Run(RunKind::kVerify, {}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(IdsAndTexts(rows), (Rows{
                                   {u"", u"bad format(product.db)(4)"},
                                   {u"Q-1001", u"bad format(engine.db)(6)"},
                                   {u"Q-1001", u"bad format(engine.db)(8)"},
                                   {u"Q-1001", u"bad format(engine.db)(11)"},
                                   {u"", u"bad format(engine.db)(14)"},
                                   {u"", u"bad format(engine.db)(15)"},
                                   // A parameter text its check refuses is as bad as one that does not
                                   // parse; a check that merely cannot run here is not listed.
                                   {u"", u"bad format(engine.db)(16)"},
                               }));
  // Every check line ran, whatever the line before it gave.
  EXPECT_EQ(m_pCheck->runs.load(), 4);
  // Every product of the product file now counts as installed, in the temporary folder.
  EXPECT_TRUE(m_products.IsInstalled(u"common"));
  // Installed here without any check deciding it: the product file's exist_regkey_and has no
  // handler in this registry.
  EXPECT_TRUE(m_products.IsInstalled(u"Vaultline"));
  EXPECT_TRUE(m_products.IsInstalled(u"Pestora"));
  WString installPath;
  // The value is the temporary folder and not the text of the installpath line, and it comes
  // without the separator that ends m_folders.temp.
  ASSERT_TRUE(m_variables.GetVariable(u"installpath_Vaultline", &installPath));
  EXPECT_EQ(installPath, m_dir.W());
  // Shows that the job works on m_env itself and not on a copy.
  EXPECT_EQ(m_env.m_nRunKind, RunKind::kVerify);
}

TEST_F(ScanJobTest, VerifyRowsShowTheirTextInBothLanguages) {
  WriteRules("Troubles/a.db", u"id=Q-1\nbroken line\n");
  // The text of a bad line is not translated: a Korean list gets the same words as the English
  // list in the test above.
  CResultList korean(u"ko_kr");
  CZ5ScanJob job(m_registry, m_env);
  job.SetWindow(&korean);
  job.SetRunKind(static_cast<std::int32_t>(RunKind::kVerify));
  // Run does its work on the calling thread, so no Start or Join is needed.
  EXPECT_EQ(job.Run(), 0);
  EXPECT_EQ(IdsAndTexts(korean.Rows()), (Rows{{u"Q-1", u"bad format(a.db)(2)"}}));
}

TEST_F(ScanJobTest, FindListsATroubleOncePerMatchingDescriptionLine) {
  WriteRules("Troubles/engine.db",
             u"id=Q-1001\n"
             u"product=common\n"
             u"description_ko_kr=엔진이 멈춤 (Engine)\n"
             u"description_en_us=Engine stopped\n"
             u"id=Q-2002\n"
             u"description_en_us=Update failed\n"
             u"Description_en_us=Engine text under another case is not a description\n"
             u"description_ko_kr=업데이트 실패\n");
  WriteRules("Troubles/Common.db", u"id=Q-9\ndescription_en_us=Engine of the common file\n");
  m_dir.Write("Troubles/notes.txt", "id=Q-8\ndescription_en_us=Engine\n");

  // A row shows its trouble's description in the window's language even
  // when that line comes after the one that matched, within the block or at
  // the end of the file.
  const struct {
    WString language;
    WString search;
    Rows rows;
  } cases[] = {
      {u"en_us", u"ENGINE", {{u"Q-1001", u"Engine stopped"}, {u"Q-1001", u"Engine stopped"}}},
      {u"en_us", u"q-2002", {{u"Q-2002", u"Update failed"}, {u"Q-2002", u"Update failed"}}},
      {u"en_us", u"실패", {{u"Q-2002", u"Update failed"}}},
      {u"en_us", u"", {{u"Q-1001", u"Engine stopped"}, {u"Q-1001", u"Engine stopped"}, {u"Q-2002", u"Update failed"},
                       {u"Q-2002", u"Update failed"}}},
      {u"en_us", u"nothing like it", {}},
      {u"ko_kr", u"stopped", {{u"Q-1001", u"엔진이 멈춤 (Engine)"}}},
      {u"ko_kr", u"update", {{u"Q-2002", u"업데이트 실패"}}},
      {u"ko_kr", u"engine", {{u"Q-1001", u"엔진이 멈춤 (Engine)"}, {u"Q-1001", u"엔진이 멈춤 (Engine)"}}},
  };
  for (const auto& c : cases) {
    CResultList list(c.language);
    CZ5ScanJob job(m_registry, m_env);
    job.SetWindow(&list);
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kFind));
    job.SetSearchText(c.search);
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(IdsAndTexts(list.Rows()), c.rows) << ToUtf8(c.search);
  }
  // A find checks nothing.
  EXPECT_EQ(m_pCheck->runs.load(), 0);
}

// A trouble is listed when its product is installed, no line ended the block with an error, no
// _and check was false, and, if it has _or checks, one of them was true. At least one check has to
// decide something, so T-ONLY-BLOCK-LINES stays out. T-OR-FALSE-AND-TRUE fails on its _or side
// although its _and check is true. T-INSTALLED survives a false _or check because a later one is
// true.
TEST_F(ScanJobTest, LiveScanDecidesEveryTrouble) {
  // Vaultline's true check makes it installed and Pestora's false one does not, which later keeps
  // the check of T-NOT-INSTALLED from running at all.
  WriteRules("product.db",
             u"product=Vaultline\n"
             u"exist_file_and=\"true\"\n"
             u"product=Pestora\n"
             u"exist_file_and=\"false\"\n");
  // The check ahead of the first id does run and counts towards the 13 below, but no row can come
  // of it.
  WriteRules("Troubles/all.db",
             u"exist_file_and=\"true\"\n"  // before the first id: belongs to no trouble
             u"id=T-ONLY-BLOCK-LINES\nproduct=common\ndescription_en_us=block lines only\n"
             u"id=T-AND-FALSE\nproduct=common\nexist_file_and=\"false\"\nexist_file_and=\"%WINDIR%\\x\" \"%windir\"\n"
             u"description_en_us=and false\n"
             u"id=T-OR-FIRST-TRUE\nproduct=common\nexist_file_or=\"true\"\nexist_file_or=\"true\"\n"
             u"description_en_us=or true\n"
             u"id=T-OR-FALSE-AND-TRUE\nproduct=common\nexist_file_or=\"false\"\nexist_file_and=\"true\"\n"
             u"id=T-UNKNOWN\nproduct=common\nexist_file_and=\"true\"\nno_such_check_and=\"x\"\n"
             u"id=T-NOT-INSTALLED\nproduct=Pestora\nexist_file_and=\"true\"\n"
             u"id=T-INSTALLED\nproduct=Vaultline\nexist_file_and=\"true\"\nexist_file_or=\"false\"\n"
             u"exist_file_or=\"true\"\ndescription_en_us=vaultline trouble\ndescription_ko_kr=볼트라인\n"
             u"id=T-CANNOT-RUN\nproduct=common\nexist_file_and=\"fail:2\"\n"
             u"id=T-TRAILING-BLANK\nproduct=common\nexist_file_and =\"true\"\n"
             u"id=T-NO-SUFFIX\nproduct=common\nexist_file=\"true\"\n"
             u"id=T-LAST\nproduct=common\nexist_file_or=\"true\"\ndescription_en_us=last\n");
  std::int32_t result = -1;
  const auto rows = Run(RunKind::kLive, {}, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(IdsAndTexts(rows), (Rows{{u"T-OR-FIRST-TRUE", u"or true"},
                                     {u"T-INSTALLED", u"vaultline trouble"},
                                     {u"T-LAST", u"last"}}));
  // Product file 2; troubles: 1 + 1 + 1 + 2 + 1 + 0 + 3 + 1 + 0 + 0 + 1.
  EXPECT_EQ(m_pCheck->runs.load(), 13);
  // Counts as installed although the product file does not name it.
  EXPECT_TRUE(m_products.IsInstalled(u"common"));
  EXPECT_TRUE(m_products.IsInstalled(u"Vaultline"));
  EXPECT_FALSE(m_products.IsInstalled(u"Pestora"));
  // The last product block was not found.
  EXPECT_TRUE(m_list.IsProductMissing());
  // The scan's temporary folder is gone at the end.
  EXPECT_EQ(m_env.m_strScanTempFolder, Format(u"%s\\Solvix%d", m_folders.temp, CurrentProcessId()));
  // The environment keeps the path after the folder is deleted, so a path in m_strScanTempFolder
  // does not mean that the folder exists.
  EXPECT_FALSE(PathExists(m_env.m_strScanTempFolder));
}

// The explanation is told by the scan itself: every line with its code and
// the flags it left, and one reason per trouble naming the line that decided.
TEST_F(ScanJobTest, ExplainerTellsEveryLineAndWhyEachTroubleCameOutSo) {
  m_variables.SetVariable(u"windir", u"C:\\WINDOWS");
  m_products.AddProduct(u"common");
  m_products.AddProduct(u"Vaultline");
  const WString file = WriteRules(
      "Troubles/why.db",
      u"; comments before the first id belong to no trouble\n"
      u"id=T-AND-FALSE\nproduct=common\nexist_file_and=\"false\"\nexist_file_and=\"%WINDIR%\\x\" \"%windir\"\n"
      u"id=T-OR-TRUE\nproduct=common\nexist_file_or=\"false\"\nexist_file_or=\"true\"\nexist_file_or=\"true\"\n"
      u"id=T-UNKNOWN\nproduct=common\nno_such_check_and=\"x\"\n"
      u"id=T-NOT-INSTALLED\nproduct=Pestora\nexist_file_and=\"true\"\n"
      u"id=T-OR-FALSE\nproduct=common\nexist_file_or=\"false\"\n"
      u"id=T-NOTHING\nproduct=common\ndescription_en_us=nothing decides\n"
      u"id=T-AND-TRUE\nproduct=common\nexist_file_and=\"true\"\nexist_file_and=\"true\"\n");
  m_env.m_nRunKind = RunKind::kLive;
  CScanExplainer explainer;
  CZ5ScanJob job(m_registry, m_env);
  job.SetObserver(&explainer);
  ASSERT_EQ(job.ScanTroubleFile(&m_list, file), kErrorSuccess);
  // The rows are the scan's own.
  EXPECT_EQ(IdsAndTexts(m_list.Rows()), (Rows{{u"T-OR-TRUE", u""}, {u"T-AND-TRUE", u""}}));

  const struct {
    const char16_t* id;
    bool found;
    const char16_t* reason;
  } expected[] = {
      {u"T-AND-FALSE", false, u"not found: exist_file_and at line 4 came out false"},
      {u"T-OR-TRUE", true, u"found: exist_file_or at line 9 came out true"},
      // A line that cannot run while the verdict is open leaves nobody knowing.
      {u"T-UNKNOWN", false, u"not judged: no_such_check_and at line 13 returned 127 (ERROR_PROC_NOT_FOUND)"},
      {u"T-NOT-INSTALLED", false, u"not found: product at line 15 names Pestora, which is not installed"},
      {u"T-OR-FALSE", false,
       u"not found: no _or check came out true, the last exist_file_or at line 19 came out false"},
      {u"T-NOTHING", false, u"not found: no _and or _or check decided anything"},
      {u"T-AND-TRUE", true, u"found: every _and check came out true, the last exist_file_and at line 26"},
  };
  const std::vector<ExplainedTrouble>& troubles = explainer.Troubles();
  ASSERT_EQ(troubles.size(), std::size(expected));
  for (std::size_t i = 0; i < troubles.size(); ++i) {
    EXPECT_EQ(troubles[i].m_strId, expected[i].id);
    EXPECT_EQ(troubles[i].m_bFound, expected[i].found) << ToUtf8(expected[i].id);
    EXPECT_EQ(troubles[i].m_strReason, expected[i].reason) << ToUtf8(expected[i].id);
    EXPECT_EQ(troubles[i].m_strFile, file);
  }

  // Each line in order, with the flags after it and the gates it met.
  const auto& andFalse = troubles[0].m_arrLines;
  ASSERT_EQ(andFalse.size(), 4u);
  EXPECT_EQ(andFalse[0].m_nLine, 2);
  EXPECT_EQ(andFalse[0].m_strKeyword, u"id");
  EXPECT_EQ(andFalse[2].m_nAnd, 0);
  EXPECT_FALSE(andFalse[2].m_bGated);
  EXPECT_TRUE(andFalse[3].m_bGated);  // after a false "_and" check nothing runs
  const auto& orTrue = troubles[1].m_arrLines;
  ASSERT_EQ(orTrue.size(), 5u);
  EXPECT_EQ(orTrue[2].m_nOr, 0);
  EXPECT_EQ(orTrue[3].m_nOr, 1);
  EXPECT_FALSE(orTrue[3].m_bGated);
  EXPECT_TRUE(orTrue[4].m_bGated);  // a true "_or" check skips the other ones
  const auto& unknown = troubles[2].m_arrLines.back();
  EXPECT_EQ(unknown.m_nResult, kErrorProcNotFound);
  EXPECT_TRUE(unknown.m_bFinished);
  EXPECT_FALSE(unknown.m_bGated);
  EXPECT_EQ(ErrorCodeName(unknown.m_nResult), u"ERROR_PROC_NOT_FOUND");
  EXPECT_EQ(ErrorCodeName(4242), u"error 4242");

  // Parameters as written and as the checks expand their strings: the
  // second string has an unbalanced percent sign and comes out empty.
  const ExplainedLine& expanded = andFalse[3];
  EXPECT_EQ(expanded.m_strParams, u"\"%WINDIR%\\x\" \"%windir\"");
  EXPECT_EQ(expanded.m_strExpanded, u"\"C:\\WINDOWS\\x\" \"\"");
  EXPECT_FALSE(expanded.m_bExpanded);
  EXPECT_TRUE(troubles[6].m_arrLines[3].m_bExpanded);
}

// A line that cannot run leaves its trouble not judged only while the
// trouble's verdict is open; the rows are the flags' as ever, and the
// explainer and the window hear the same outcome.
TEST_F(ScanJobTest, AFailingLineLeavesAnOpenTroubleNotJudged) {
  m_products.AddProduct(u"common");
  const WString file = WriteRules(
      "Troubles/judge.db",
      u"id=T-OPEN\nproduct=common\nno_such_check_and=\"x\"\n"
      u"id=T-OR-TRUE-THEN-FAIL\nproduct=common\nexist_file_or=\"true\"\nno_such_check_or=\"x\"\n"
      u"id=T-DECIDED\nproduct=common\nexist_file_and=\"false\"\nno_such_check_or=\"x\"\n"
      u"id=T-FOUND\nproduct=common\nexist_file_and=\"true\"\n"
      u"no_such_check_and=\"after a true _and\"\n"
      u"id=T-SECOND-FAIL\nproduct=common\nexist_file_and=\"true\"\nno_such_check_and=\"a\"\nother_check_and=\"b\"\n");
  m_env.m_nRunKind = RunKind::kLive;
  CScanExplainer explainer;
  CZ5ScanJob job(m_registry, m_env);
  job.SetObserver(&explainer);
  ASSERT_EQ(job.ScanTroubleFile(&m_list, file), kErrorSuccess);
  EXPECT_EQ(IdsAndTexts(m_list.Rows()), (Rows{{WString(kNoTroubleId), WString(kNoTroubleDescription)}}));
  std::vector<WString> ids;
  for (const UnjudgedTrouble& t : m_list.Unjudged()) ids.push_back(t.m_strId);
  // T-DECIDED was not found before its failing line; T-FOUND's failing line
  // finished it while open.
  EXPECT_EQ(ids, (std::vector<WString>{u"T-OPEN", u"T-OR-TRUE-THEN-FAIL", u"T-FOUND", u"T-SECOND-FAIL"}));
  const std::vector<UnjudgedTrouble> unjudged = m_list.Unjudged();
  ASSERT_EQ(unjudged.size(), 4u);
  EXPECT_EQ(unjudged[0].m_note,
            (NotJudgedNote{file, 3, u"no_such_check_and", kErrorProcNotFound, u""}));
  // The first failing line is the reason.
  EXPECT_EQ(unjudged[3].m_note.m_strKeyword, u"no_such_check_and");
  for (const ExplainedTrouble& t : explainer.Troubles()) {
    const bool notJudged = std::find(ids.begin(), ids.end(), t.m_strId) != ids.end();
    EXPECT_EQ(t.m_eOutcome, notJudged ? TroubleOutcome::kNotJudged : TroubleOutcome::kNotFound) << ToUtf8(t.m_strId);
    EXPECT_EQ(t.m_strReason.rfind(notJudged ? u"not judged: " : u"not found: ", 0), 0u) << ToUtf8(t.m_strReason);
  }
}

// The placeholder depends on the list being empty at the end of a file. The first file finds
// nothing and adds row "00"; the second adds F-1 below it without removing it; the third finds
// nothing either but adds no row, as the list is no longer empty. The placeholder text is Korean
// although the list's language is English.
TEST_F(ScanJobTest, EmptyListGetsThePlaceholderRowAfterAFile) {
  const WString nothing = WriteRules("Troubles/nothing.db", u"id=N-1\nproduct=common\nexist_file_and=\"false\"\n");
  const WString found = WriteRules("Troubles/found.db", u"id=F-1\nproduct=common\nexist_file_and=\"true\"\n");
  m_products.AddProduct(u"common");
  CZ5ScanJob job(m_registry, m_env);
  EXPECT_EQ(job.ScanTroubleFile(&m_list, nothing), 0u);
  EXPECT_EQ(job.ScanTroubleFile(&m_list, found), 0u);
  EXPECT_EQ(job.ScanTroubleFile(&m_list, nothing), 0u);
  EXPECT_EQ(IdsAndTexts(m_list.Rows()), (Rows{{u"00", u"탐지된 내역이 없습니다"}, {u"F-1", u""}}));
}

TEST_F(ScanJobTest, RuleFilesThatDoNotDecipherToTheirEndAreReportedByEveryWalk) {
  RuleFileKey other;
  ASSERT_TRUE(ParseRuleFileKey(u"0123456789abcdef0123456789ABCDEF", &other));
  // G-1 is decided within the first step; the long tail keeps G-2 in the lost end.
  const WString text = u"id=G-1\nproduct=common\nexist_file_and=\"true\"\ndescription_en_us=first\n"
                       u"id=G-2\nproduct=common\nexist_file_and=\"true\"\ndescription_en_us=" +
                       WString(300, u'g') + u"\n";
  std::string cut = EncipherRuleText(m_key, text);
  cut.resize(cut.size() - 5);
  WriteRules("Troubles/good.db", u"id=F-1\nproduct=common\nexist_file_and=\"true\"\n");
  const WString bad = CZ5ScanJob(m_registry, m_env).TroublesFolderPath() + u"\\bad.db";
  const struct {
    const char* what;
    std::string bytes;
    Rows scanRows;  // no placeholder row: the bad file is no all-clear
  } cases[] = {
      {"enciphered with another key", EncipherRuleText(other, text), {{u"F-1", u""}}},
      {"cut short", cut, {{u"G-1", u"first"}, {u"F-1", u""}}},
      {"empty", "", {{u"F-1", u""}}},
  };
  const std::vector<UnusableFileNote> note{{UnusableFile::kRuleFile, bad, kErrorBadFormat}};
  // The runs that read the product file also name it: there is none here.
  const std::vector<UnusableFileNote> notes{
      {UnusableFile::kRuleFile, CZ5ScanJob(m_registry, m_env).ProductFilePath(), kErrorNotFound}, note.front()};
  for (const auto& c : cases) {
    m_dir.Write("Troubles/bad.db", c.bytes);
    for (const RunKind kind : {RunKind::kLive, RunKind::kVerify, RunKind::kFind}) {
      CResultList list(u"en_us");
      CZ5ScanJob job(m_registry, m_env);
      job.SetWindow(&list);
      job.SetRunKind(static_cast<std::int32_t>(kind));
      EXPECT_EQ(job.Run(), 0);
      EXPECT_EQ(list.UnusableFiles(), kind == RunKind::kFind ? note : notes)
          << c.what << " run kind " << static_cast<int>(kind);
      const auto rows = IdsAndTexts(list.Rows());
      if (kind == RunKind::kLive) {
        EXPECT_EQ(rows, c.scanRows) << c.what;
      }
      if (kind == RunKind::kVerify) {
        ASSERT_FALSE(rows.empty()) << c.what;
        EXPECT_EQ(rows.back(), (std::pair<WString, WString>{u"", u"unreadable(bad.db)"})) << c.what;
      }
    }
  }
  // A file walked on its own says so with its result.
  CZ5ScanJob job(m_registry, m_env);
  EXPECT_EQ(job.ScanTroubleFile(&m_list, bad), kErrorBadFormat);
}

// Rules prepared once end as a walk that reads each file then: the same rows,
// the same file cut short, the same line numbers with comments and blank
// lines counted; and they are what the files held when they were prepared.
TEST_F(ScanJobTest, PreparedRulesEndAsTheFilesReadAtTheWalk) {
  const WString text = u"id=G-1\nproduct=common\nexist_file_and=\"true\"\ndescription_en_us=first\n"
                       u"id=G-2\nproduct=common\nexist_file_and=\"true\"\ndescription_en_us=" +
                       WString(300, u'g') + u"\n";
  std::string cut = EncipherRuleText(m_key, text);
  cut.resize(cut.size() - 5);
  m_dir.Write("Troubles/bad.db", cut);
  WriteRules("Troubles/good.db", u"id=F-1\nproduct=common\nexist_file_and=\"true\"\n");
  WriteRules("Troubles/judge.db", u"; the check below is not known\n   \nid=T-OPEN\nproduct=common\n  ;\nno_such_check_and=\"x\"\n");
  CZ5ScanJob paths(m_registry, m_env);
  const WString troubles = paths.TroublesFolderPath();
  const std::vector<UnusableFileNote> notes{{UnusableFile::kRuleFile, paths.ProductFilePath(), kErrorNotFound},
                                            {UnusableFile::kRuleFile, troubles + u"\\bad.db", kErrorBadFormat}};
  const NotJudgedNote unjudged{troubles + u"\\judge.db", 6, u"no_such_check_and", kErrorProcNotFound, u""};
  for (const bool prepared : {false, true}) {
    if (prepared) {
      m_env.m_pPreparedRules = CPreparedRules::Prepare(m_env.m_ruleBundle, m_key);
      // Changed after they were prepared: the walk takes what was read.
      WriteRules("Troubles/bad.db", u"id=B-1\nproduct=common\nexist_file_and=\"true\"\n");
      WriteRules("Troubles/judge.db", u"id=T-OPEN\nproduct=common\nno_such_check_and=\"x\"\n");
    }
    CResultList list(u"en_us");
    CZ5ScanJob job(m_registry, m_env);
    job.SetWindow(&list);
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kLive));
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(list.UnusableFiles(), notes) << "prepared " << prepared;
    EXPECT_EQ(IdsAndTexts(list.Rows()), (Rows{{u"G-1", u"first"}, {u"F-1", u""}})) << "prepared " << prepared;
    ASSERT_EQ(list.Unjudged().size(), 1u) << "prepared " << prepared;
    const NotJudgedNote note = list.Unjudged().front().m_note;
    EXPECT_EQ(note, unjudged) << "prepared " << prepared << " " << ToUtf8(note.m_strFile) << ":" << note.m_nLine;
  }
  m_env.m_pPreparedRules.reset();
}

TEST_F(ScanJobTest, ProductFileFailuresLeaveTheMissingFlagAlone) {
  // No product.db: only "common" is installed, the flag is not touched.
  WriteRules("Troubles/a.db", u"id=A-1\nproduct=common\nexist_file_and=\"true\"\n"
                              u"id=A-2\nproduct=Vaultline\nexist_file_and=\"true\"\n");
  // A-2 names Vaultline, which nothing has installed, so only A-1 is listed.
  const auto rows = Run(RunKind::kLive);
  EXPECT_EQ(IdsAndTexts(rows), (Rows{{u"A-1", u""}}));
  EXPECT_FALSE(m_list.IsProductMissing());

  // A product file with no block at all sets it.
  WriteRules("product.db", u"; nothing here\n");
  CResultList list(u"en_us");
  CZ5ScanJob job(m_registry, m_env);
  // Succeeds with 0 even though it finds no product; the missing flag is the only sign of that.
  EXPECT_EQ(job.ScanProductFile(&list, job.ProductFilePath()), 0u);
  EXPECT_TRUE(list.IsProductMissing());
}

// A signed bundle checked when the run was set up: a rule file changed or
// planted after that is refused as the walk reads it, and none of its lines
// runs; the files that still match run as before.
TEST_F(ScanJobTest, RuleFilesChangedAfterTheBundleWasCheckedAreRefusedAsTheyAreRead) {
  WriteRules("Troubles/a.db", u"id=A-1\nproduct=common\nexist_file_and=\"true\"\n");
  WriteRules("Troubles/b.db", u"id=B-1\nproduct=common\nexist_file_and=\"true\"\n");
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  ASSERT_TRUE(SignBundle(m_dir.W(), key).Ok());
  ASSERT_TRUE(CRuleBundle::OpenSigned(m_dir.W(), key.publicKey, &m_env.m_ruleBundle).Ok());

  WriteRules("Troubles/b.db", u"id=B-2\nproduct=common\nexist_file_and=\"true\"\n");
  WriteRules("Troubles/c.db", u"id=C-1\nproduct=common\nexist_file_and=\"true\"\n");
  EXPECT_EQ(IdsAndTexts(Run(RunKind::kLive)), (Rows{{u"A-1", u""}}));
  std::vector<UnusableFileNote> notes = m_list.UnusableFiles();
  std::sort(notes.begin(), notes.end(), [](const auto& x, const auto& y) { return x.m_strPath < y.m_strPath; });
  const WString troubles = CZ5ScanJob(m_registry, m_env).TroublesFolderPath();
  // The folder has no product file, which is named as well.
  const std::vector<UnusableFileNote> expected{
      {UnusableFile::kRuleFile, troubles + u"\\b.db", kErrorInvalidImageHash},
      {UnusableFile::kRuleFile, troubles + u"\\c.db", kErrorInvalidImageHash},
      {UnusableFile::kRuleFile, CZ5ScanJob(m_registry, m_env).ProductFilePath(), kErrorNotFound}};
  EXPECT_EQ(notes, expected);
}

TEST_F(ScanJobTest, FilePreconditions) {
  CZ5ScanJob job(m_registry, m_env);
  const WString present = WriteRules("Troubles/a.db", u"id=A\n");
  const WString missing = m_dir.W("Troubles") + u"\\missing.db";
  std::filesystem::create_directory(m_dir.path() / "Troubles" / "folder.db");
  const WString folder = m_dir.W("Troubles") + u"\\folder.db";
  EXPECT_EQ(job.ScanTroubleFile(nullptr, present), kErrorInvalidParameter);
  EXPECT_EQ(job.VerifyTroubleFile(nullptr, present), kErrorInvalidParameter);
  EXPECT_EQ(job.FindInTroubleFile(nullptr, present, u"x"), kErrorInvalidParameter);
  EXPECT_EQ(job.ScanProductFile(nullptr, present), kErrorInvalidParameter);
  EXPECT_EQ(job.VerifyProductFile(nullptr, present), kErrorInvalidParameter);
  EXPECT_EQ(job.ScanTroubleFile(&m_list, missing), kErrorNotFound);
  EXPECT_EQ(job.VerifyProductFile(&m_list, missing), kErrorNotFound);
  // A file that is there but cannot be opened gives its own error (a folder
  // in its place: access denied), not that it cannot be deciphered.
  EXPECT_EQ(job.FindInTroubleFile(&m_list, folder, u""), kErrorAccessDenied);
  EXPECT_EQ(job.VerifyTroubleFile(&m_list, folder), kErrorAccessDenied);

  // A data folder without trouble files: nothing is scanned, the walk says why.
  CCheckEnv empty = m_env;
  empty.m_ruleBundle = CRuleBundle::Unsigned(m_dir.W() + u"\\nowhere");
  CZ5ScanJob lost(m_registry, empty);
  EXPECT_NE(lost.WalkTroubleFiles(&m_list, CZ5ScanJob::TroubleWalk::kFind), 0u);
}

// With no trouble file to read every walk lists nothing, which would read
// as a clean computer: the window is told of the folder, with the listing's
// error (no folder) or 2 (no trouble file in it: common.db is never read).
TEST_F(ScanJobTest, ATroubleFolderWithoutTroubleFilesIsReported) {
  const WString troubles = CZ5ScanJob(m_registry, m_env).TroublesFolderPath();
  for (const bool withFolder : {false, true}) {
    std::filesystem::remove_all(m_dir.path() / "Troubles");
    if (withFolder) std::filesystem::create_directory(m_dir.path() / "Troubles");
    if (withFolder) WriteRules("Troubles/Common.db", u"id=C-1\nproduct=common\nexist_file_and=\"true\"\n");
    for (const auto walk :
         {CZ5ScanJob::TroubleWalk::kScan, CZ5ScanJob::TroubleWalk::kVerify, CZ5ScanJob::TroubleWalk::kFind}) {
      CResultList list(u"en_us");
      CZ5ScanJob job(m_registry, m_env);
      const ErrorCode walked = job.WalkTroubleFiles(&list, walk);
      EXPECT_EQ(walked, withFolder ? kErrorSuccess : kErrorPathNotFound);
      const ErrorCode error = withFolder ? kErrorFileNotFound : kErrorPathNotFound;
      EXPECT_EQ(list.UnusableFiles(), (std::vector<UnusableFileNote>{{UnusableFile::kTroublesFolder, troubles, error}}))
          << withFolder;
      EXPECT_TRUE(list.Rows().empty());
    }
  }
}

TEST_F(ScanJobTest, CancelledWalksStopAtTheNextLine) {
  const WString file = WriteRules("Troubles/a.db", u"id=A-1\nproduct=common\nexist_file_and=\"true\"\n");
  CZ5ScanJob job(m_registry, m_env);
  // Set before any walk begins, so each one stops at its first line with kErrorCancelled.
  job.SetCancel();
  EXPECT_EQ(job.ScanTroubleFile(&m_list, file), kErrorCancelled);
  EXPECT_EQ(job.VerifyTroubleFile(&m_list, file), kErrorCancelled);
  EXPECT_EQ(job.FindInTroubleFile(&m_list, file, u""), kErrorCancelled);
  EXPECT_EQ(job.WalkTroubleFiles(&m_list, CZ5ScanJob::TroubleWalk::kScan), kErrorCancelled);
  // Not even the placeholder row is there: a cancelled file must not claim that nothing was
  // detected.
  EXPECT_TRUE(m_list.Rows().empty());
}

TEST_F(ScanJobTest, HeldJobWaitsAndResumesWhereItStopped) {
  WriteRules("Troubles/a.db",
             u"id=T-1\nproduct=common\nexist_file_and=\"true\"\n"
             u"id=T-2\nproduct=common\nexist_file_and=\"true\"\n");
  CZ5ScanJob job(m_registry, m_env);
  // The hook below captures this event and the job by reference and runs while the job does, so
  // both must live until Join.
  CManualResetEvent reached(false);
  m_pCheck->onRun = [&] {
    // The count is raised before the hook is called, so 1 means the first check. Without this
    // condition the second check would hold the job again, and nothing would set the run event a
    // second time.
    if (m_pCheck->runs.load() == 1) {
      job.RunEvent().Reset();  // hold the job before its next line
      reached.Set();
    }
  };
  job.SetWindow(&m_list);
  job.SetRunKind(static_cast<std::int32_t>(RunKind::kLive));
  ASSERT_TRUE(job.Start());
  // Returns only after the hook has reset the run event, so the lines below do not race with the
  // start of the job.
  reached.Wait();
  // Held: the run cannot end while the run event stays reset.
  EXPECT_FALSE(job.DoneEvent().IsSet());
  // T-2's check lies on a later line, which the job cannot reach until the run event is set.
  EXPECT_EQ(m_pCheck->runs.load(), 1);
  job.RunEvent().Set();
  job.DoneEvent().Wait();
  job.Join();
  EXPECT_EQ(job.Result(), 0);
  EXPECT_EQ(IdsAndTexts(m_list.Rows()), (Rows{{u"T-1", u""}, {u"T-2", u""}}));
}

TEST_F(ScanJobTest, CancelReleasesAHeldJobAndShowsNothingMore) {
  WriteRules("Troubles/a.db",
             u"id=T-1\nproduct=common\nexist_file_and=\"true\"\n"
             u"id=T-2\nproduct=common\nexist_file_and=\"true\"\n");
  CZ5ScanJob job(m_registry, m_env);
  CManualResetEvent reached(false);
  m_pCheck->onRun = [&] {
    job.RunEvent().Reset();
    reached.Set();
  };
  job.SetWindow(&m_list);
  job.SetRunKind(static_cast<std::int32_t>(RunKind::kLive));
  m_list.AttachCancelFlag(&job.CancelFlag());
  ASSERT_TRUE(job.Start());
  reached.Wait();
  // Saved before the cancel, so the comparison at the end shows that no later status text was
  // written.
  const WString statusBefore = m_list.StatusText();
  // The cancel comes before the release. The other way round, the job could run further lines
  // before it saw the flag.
  job.SetCancel();
  job.RunEvent().Set();
  job.DoneEvent().Wait();
  job.Join();
  // A cancelled run also ends with 0, so the result does not tell it apart from a completed one.
  EXPECT_EQ(job.Result(), 0);
  EXPECT_EQ(m_pCheck->runs.load(), 1);
  // The block under way is not decided and no placeholder row comes.
  EXPECT_TRUE(m_list.Rows().empty());
  EXPECT_EQ(m_list.StatusText(), statusBefore);
  EXPECT_EQ(statusBefore, u"Scaning trouble(T-1)...");
  EXPECT_FALSE(PathExists(m_env.m_strScanTempFolder));
}

// Run gives -1 in all three cases, but the done event differs. Without a usable window it stays
// unset, so a wait for it after such a run would not return; with a window and an unknown run kind
// it is set.
TEST_F(ScanJobTest, RunNeedsAWindowAndAKnownRunKind) {
  class CClosedWindow : public CResultList {
   public:
    CClosedWindow() : CResultList(u"en_us") {}
    bool HasWindowHandle() const override { return false; }
  } closed;
  {
    CZ5ScanJob job(m_registry, m_env);
    // A valid kind, so the -1 below can only come from the window.
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kFind));
    EXPECT_EQ(job.Run(), -1);
    EXPECT_FALSE(job.DoneEvent().IsSet());
    job.SetWindow(&closed);
    EXPECT_EQ(job.Run(), -1);
    EXPECT_FALSE(job.DoneEvent().IsSet());
  }
  CZ5ScanJob job(m_registry, m_env);
  job.SetWindow(&m_list);
  job.SetRunKind(7);
  EXPECT_EQ(job.Run(), -1);
  EXPECT_TRUE(job.DoneEvent().IsSet());
}

TEST_F(ScanJobTest, ReportScanSetsVariablesAndAliasesFromTheReport) {
  CFakeReport report;
  m_dir.Write("Solvara.ini", "[Path]\nvaultline=Program Files\\Quorin\n");
  m_env.m_settings = CRunSettings::Read(m_env.m_ruleBundle);
  m_env.m_pReportSource = &report;
  m_variables.SetVariable(u"temp", u"C:\\Temp");
  WriteRules("product.db",
             u"product=vaultline\n"
             u"installpath=\"C:\\Program Files\\Quorin\\Vaultline\"\n"
             u"exist_file_and=\"true\"\n");
  // Products are not tested in a report scan.
  WriteRules("Troubles/a.db", u"id=R-1\nproduct=Pestora\nexist_file_and=\"true\"\ndescription_en_us=report trouble\n");
  std::int32_t result = -1;
  const auto rows = Run(RunKind::kReport, u"D:\\reports\\pc.qrp", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(report.openedPath, u"D:\\reports\\pc.qrp");
  EXPECT_EQ(IdsAndTexts(rows), (Rows{{u"R-1", u"report trouble"}}));

  testing::ExpectVariables(m_variables, {
      {u"windir", u"C:\\WINDOWS"},
      {u"systemroot", u"C:\\WINDOWS"},
      {u"sysdir", u"c:\\windows\\system32"},
      {u"programfiles", u"C:\\Program Files"},
      {u"programfilescommon", nullptr},
      {u"commonprogramfiles", nullptr},
      {u"homepath", u"C:\\Users\\kim"},
      {u"appdatalocallow", u"C:\\Users\\kim\\AppData\\LocalLow"},
      {u"appdata", u"C:\\Users\\kim"},
      {u"temp", nullptr},
  });
  EXPECT_TRUE(report.cleared);
  const std::vector<std::pair<WString, WString>> aliases{
      {u"C:\\Users\\kim\\AppData\\LocalLow", u"R:\\unpacked\\LocalAppDataLow"},
      {u"C:\\WINDOWS\\Temp", u"R:\\unpacked\\Temp"},
      {u"C:\\WINDOWS", u"R:\\unpacked\\Windows"},
      {u"C:\\Program Files\\Quorin\\Vaultline", u"R:\\unpacked\\Program Files\\Quorin"},
  };
  EXPECT_EQ(report.aliases, aliases);
  // The trouble scan of a report does not test products; they are cleared.
  EXPECT_FALSE(m_products.IsInstalled(u"vaultline"));
}

// The unpacked folders come from the run's settings, read once through its
// bundle: a [Path] section written into the file after the bundle was checked
// maps no folder of the report, neither in the run that read the file before
// (it is not read again) nor in one set up after (the bundle refuses it).
TEST_F(ScanJobTest, AReportScanTakesTheUnpackedFoldersOnlyFromTheSettingsTheBundleVouchesFor) {
  CFakeReport report;
  m_env.m_pReportSource = &report;
  WriteRules("product.db",
             u"product=vaultline\ninstallpath=\"C:\\Program Files\\Quorin\\Vaultline\"\nexist_file_and=\"true\"\n");
  WriteRules("Troubles/a.db", u"id=R-1\nexist_file_and=\"true\"\ndescription_en_us=report trouble\n");
  m_dir.Write("Solvara.ini", "[Path]\nvaultline=Signed\n");
  P256PrivateKey key;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  ASSERT_TRUE(SignBundle(m_dir.W(), key).Ok());
  CRuleBundle bundle;
  ASSERT_TRUE(CRuleBundle::OpenSigned(m_dir.W(), key.publicKey, &bundle).Ok());
  m_env.m_ruleBundle = bundle;
  m_env.m_settings = CRunSettings::Read(m_env.m_ruleBundle);
  const WString installed = u"C:\\Program Files\\Quorin\\Vaultline";
  const auto aliasOfInstallFolder = [&]() -> WString {
    for (const auto& [from, to] : report.aliases) {
      if (from == installed) return to;
    }
    return u"(none)";
  };
  Run(RunKind::kReport, u"D:\\reports\\pc.qrp");
  EXPECT_EQ(aliasOfInstallFolder(), u"R:\\unpacked\\Signed");
  m_dir.Write("Solvara.ini", "[Path]\nvaultline=Planted\n");
  Run(RunKind::kReport, u"D:\\reports\\pc.qrp");
  EXPECT_EQ(aliasOfInstallFolder(), u"R:\\unpacked\\Signed");
  m_env.m_settings = CRunSettings::Read(m_env.m_ruleBundle);
  Run(RunKind::kReport, u"D:\\reports\\pc.qrp");
  EXPECT_EQ(aliasOfInstallFolder(), u"(none)");
  // Taken as it stands, the same file maps the folder.
  m_env.m_ruleBundle = CRuleBundle::Unsigned(m_dir.W());
  m_env.m_settings = CRunSettings::Read(m_env.m_ruleBundle);
  Run(RunKind::kReport, u"D:\\reports\\pc.qrp");
  EXPECT_EQ(aliasOfInstallFolder(), u"R:\\unpacked\\Planted");
}

TEST_F(ScanJobTest, ReportThatCannotBeOpenedListsNothingAndSaysWhy) {
  CFakeReport report;
  m_env.m_pReportSource = &report;
  WriteRules("Troubles/a.db", u"id=R-1\nproduct=common\nexist_file_and=\"true\"\n");
  std::int32_t result = -1;
  // A reader that could not read the settings' labels names the settings
  // file, with its reason: no file could be a report then.
  const struct {
    ErrorCode error;
    const char16_t* unreadSettings;
    UnusableFileNote note;
  } cases[] = {
      {kErrorBadFormat, u"", {UnusableFile::kReport, u"x.qrp", kErrorBadFormat}},
      {kErrorAccessDenied, u"", {UnusableFile::kReport, u"x.qrp", kErrorAccessDenied}},
      {kErrorInvalidImageHash, u"D:\\Data\\Solvara.ini",
       {UnusableFile::kSettings, u"D:\\Data\\Solvara.ini", kErrorInvalidImageHash}},
  };
  for (const auto& c : cases) {
    report.openResult = c.error;
    report.unreadSettings = c.unreadSettings;
    CResultList list(u"en_us");
    CZ5ScanJob job(m_registry, m_env);
    job.SetWindow(&list);
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kReport));
    job.SetReportPath(u"x.qrp");
    EXPECT_EQ(job.Run(), 0);
    EXPECT_TRUE(list.Rows().empty());
    EXPECT_FALSE(list.IsProductMissing());
    EXPECT_EQ(list.UnusableFiles(), (std::vector<UnusableFileNote>{c.note}));
  }
  // Without a report reader a report scan ends the same way.
  m_env.m_pReportSource = nullptr;
  EXPECT_TRUE(Run(RunKind::kReport, u"x.qrp", &result).empty());
  EXPECT_EQ(m_pCheck->runs.load(), 0);
}

// The scan's folder has a name anyone can guess. A folder found there (of
// someone else's, or the work folder with an unpacked archive) is left as it
// is: the scan makes a new folder of its own beside it, exports into that and
// removes only that one.
TEST_F(ScanJobTest, LiveScanLeavesAFolderAtItsNameAlone) {
  const std::string planted = ToUtf8(Format(u"Solvix%d", CurrentProcessId()));
  std::filesystem::create_directories(m_dir.path() / planted / "Arc");
  m_dir.Write(planted + "/Arc/report.qrp", "unpacked");
  InstallAntivirus();
  WString during;
  m_pCheck->onRun = [&] {
    if (during.empty() && PathExists(m_env.m_strScanTempFolder)) during = m_env.m_strScanTempFolder;
  };
  Run(RunKind::kLive);
  const WString usual = Format(u"%s\\Solvix%d", m_folders.temp, CurrentProcessId());
  EXPECT_TRUE(StartsWith(during, usual + u"-")) << ToUtf8(during);
  ASSERT_FALSE(m_runner.commands.empty());
  EXPECT_TRUE(EndsWith(m_runner.commands[0], u"/LOGFILE:\"" + during + u"\\scan_log_z5.log\""))
      << ToUtf8(m_runner.commands[0]);
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(m_dir.W(planted + "/Arc/report.qrp"), &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, "unpacked");
  EXPECT_FALSE(PathExists(during));
}

// Without a folder of its own (the temporary folder is a file) the scan
// still runs, and exports no logs anywhere else.
TEST_F(ScanJobTest, LiveScanWithoutAFolderOfItsOwnExportsNothing) {
  InstallAntivirus();
  WriteRules("Troubles/a.db", u"id=T-1\nproduct=common\nexist_file_and=\"true\"\ndescription_en_us=one\n");
  m_folders.temp = m_dir.Write("not-a-folder", "x") + Separator();
  const auto rows = Run(RunKind::kLive);
  EXPECT_EQ(IdsAndTexts(rows), (Rows{{u"T-1", u"one"}}));
  EXPECT_TRUE(m_env.m_strScanTempFolder.empty());
  EXPECT_TRUE(m_runner.commands.empty());
}

// A caller that runs the job on its own thread has no moment but the job's
// own to tell it to stop: the job asks the cancel poll while the report is
// read, and ends there, cancelled, with nothing listed or reported.
TEST_F(ScanJobTest, TheCancelPollStopsTheScanWhileTheReportIsRead) {
  CFakeReport report;
  report.askCancel = true;
  m_env.m_pReportSource = &report;
  WriteRules("Troubles/a.db", u"id=R-1\nproduct=common\nexist_file_and=\"true\"\n");
  for (const bool stop : {false, true}) {
    CResultList list(u"en_us");
    CZ5ScanJob job(m_registry, m_env);
    job.SetWindow(&list);
    job.SetRunKind(static_cast<std::int32_t>(RunKind::kReport));
    job.SetReportPath(u"x.qrp");
    job.SetCancelPoll([stop] { return stop; });
    list.AttachCancelFlag(&job.CancelFlag());
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.IsCancelled(), stop);
    EXPECT_EQ(list.Rows().empty(), stop);
    // Without a product file only the run that goes on names it.
    EXPECT_EQ(list.UnusableFiles().empty(), stop);
  }
}

// Nothing leaves the worker as an exception, whatever a module below does:
// memory that ran out ends the run with 8 and names the report, and the done
// event is signalled as at every end.
TEST_F(ScanJobTest, AnExceptionEndsTheRunWithOutOfMemoryAndNamesTheReport) {
  CFakeReport report;
  report.throwOnOpen = true;
  m_env.m_pReportSource = &report;
  CResultList list(u"en_us");
  CZ5ScanJob job(m_registry, m_env);
  job.SetWindow(&list);
  job.SetRunKind(static_cast<std::int32_t>(RunKind::kReport));
  job.SetReportPath(u"x.qrp");
  ASSERT_TRUE(job.Start());
  job.Join();
  EXPECT_EQ(job.Result(), static_cast<std::int32_t>(kErrorNotEnoughMemory));
  EXPECT_TRUE(job.DoneEvent().IsSet());
  EXPECT_EQ(list.UnusableFiles(),
            (std::vector<UnusableFileNote>{{UnusableFile::kReport, u"x.qrp", kErrorNotEnoughMemory}}));
}

TEST_F(ScanJobTest, LiveScanRunsTheAntivirusPreScan) {
  InstallAntivirus();
  CManualResetEvent sawFolder(false);
  m_pCheck->onRun = [&] {
    if (PathExists(m_env.m_strScanTempFolder)) sawFolder.Set();
  };
  Run(RunKind::kLive);
  EXPECT_TRUE(sawFolder.IsSet());
  ASSERT_EQ(m_runner.commands.size(), 10u);
  EXPECT_TRUE(m_runner.waited);
  const WString tool = m_dir.W() + u"\\z5exec.exe";
  for (std::size_t i = 0; i < m_runner.commands.size(); ++i) {
    const WString& log = CPreScanV5EZ2007::LogNames()[i];
    const WString& command = m_runner.commands[i];
    EXPECT_TRUE(StartsWith(command, u"\"" + tool + u"\" /LOG:" + log + u" /RAW /FILTER_FROM:")) << ToUtf8(command);
    EXPECT_TRUE(EndsWith(command, u"/LOGFILE:\"" + m_env.m_strScanTempFolder + u"\\" + log + u".log\""))
        << ToUtf8(command);
  }
  // The filter spans the last five days up to today.
  const LocalTime now = LocalTimeNow();
  EXPECT_NE(m_runner.commands[0].find(Format(u"/FILTER_TO:%04d%02d%02d2359", now.nYear, now.nMonth, now.nDay)),
            WString::npos);
}

TEST(ProductManager, RegistersExactNamesAndPreScansByLowerCase) {
  TempDir dir;
  dir.Write("z5exec.exe", "MZ");
  CVariableMgr variables;
  CRecordingCommandRunner runner;
  CCheckEnv env;
  env.m_pVariableMgr = &variables;
  CCheckPlatform platform;
  platform.m_pCommandRunner = &runner;
  env.m_pPlatform = &platform;
  env.m_strScanTempFolder = u"C:\\Temp\\Solvix1";

  CProductMgr products;
  EXPECT_TRUE(products.AddProduct(u"V5EZ2007"));
  EXPECT_TRUE(products.AddProduct(u"V5EZ2007"));
  EXPECT_TRUE(products.AddProduct(u"common"));
  EXPECT_TRUE(products.IsInstalled(u"V5EZ2007"));
  EXPECT_FALSE(products.IsInstalled(u"v5ez2007"));
  WStringArray names;
  products.GetProducts(&names);
  EXPECT_EQ(names, (WStringArray{u"v5ez2007", u"common"}));

  // The tool is missing: nothing runs.
  products.PreScanAll(env);
  EXPECT_TRUE(runner.commands.empty());
  CPreScanV5EZ2007 preScan;
  EXPECT_EQ(preScan.PreScan(env), kErrorNotFound);

  variables.SetVariable(u"installpath_v5ez2007", dir.W());
  products.PreScanAll(env);
  EXPECT_EQ(runner.commands.size(), 10u);
  products.ClearProducts();
  products.GetProducts(&names);
  EXPECT_TRUE(names.empty());
}

// Month and day are padded to two digits. The range starts at 0000 on the first day and ends at
// 2359 on the last, so both days are covered in full.
TEST(ProductManager, DateFilterFormat) {
  EXPECT_EQ(CPreScanV5EZ2007::FormatDateFilter(2024, 2, 26, 2024, 3, 2),
            u"/FILTER_FROM:202402260000 /FILTER_TO:202403022359");
}

}  // namespace
}  // namespace solvix
