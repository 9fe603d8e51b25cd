// The main scan window, run in this process on a thread of its own, over an
// engine whose checks are stand-ins: a file check that takes as long as the
// test wants, an unsigned-services check that leaves a detail text, and a
// report source that only records what it was asked to open.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <tuple>
#include <vector>

#include "app/app_context.h"
#include "app/core/dropped_report.h"
#include "app/core/guide_page.h"
#include "app/core/window_texts.h"
#include "app/res/resource.h"
#include "app/solvix_dlg.h"
#include "app/win/resource_module_loader.h"
#include "checks/common/check_base.h"
#include "engine/engine_services.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/system_helpers.h"
#include "streams/secure_stream.h"
#include "tests/app/gui_test_support.h"
#include "tests/support/run_program.h"
#include "trace/trace.h"

namespace solvix {
namespace {

using namespace std::chrono_literals;
using testing::CRemoteListView;
using testing::ClientRectIn;
using testing::CUiThread;
using testing::FindThreadWindow;
using testing::MessageBoxText;
using testing::PressButton;
using testing::TempDir;
using testing::WaitForThreadWindow;
using testing::WaitUntil;
using testing::WindowText;
using testing::Wc;

// The path holds Korean letters, so a lossy conversion on the way to the list row or to the
// guide's data file would fail the comparisons made with this text.
constexpr WStringView kDetail = u"<services><service name=\"VlxFake\" path=\"C:\\서비스\\fake.exe\"/></services>";

// "exist_file": true unless its parameter is "missing"; each run may take a while.
class CFakeFileCheck : public CKeyword_Base {
 public:
  // The declared keyword has no _and ending, while the rule texts below write exist_file_and=. The
  // engine has to get from that form to this check.
  CFakeFileCheck() : CKeyword_Base(KeywordDecl{u"exist_file", true, CheckForms::kSame}) {}
  // Atomic because the test thread reads the count and sets the delay while a scan on another
  // thread is inside the check.
  std::atomic<int> m_nRuns{0};
  std::atomic<int> m_nDelayMs{0};

 protected:
  ErrorCode DoCheckSystem(CTroubleContext*, const WStringArray& strings, CheckOutcome* outcome) override {
    ++m_nRuns;
    if (const int delay = m_nDelayMs.load()) Sleep(static_cast<DWORD>(delay));
    *outcome = TrimChars(Trim(strings[0]), u"\"") != u"missing";
    return kErrorSuccess;
  }
};

// "exist_unsigned_running_svc": always finds a service and leaves the list as detail.
class CFakeUnsignedServices : public CKeyword_Base {
 public:
  CFakeUnsignedServices()
      : CKeyword_Base(KeywordDecl{u"exist_unsigned_running_svc", true, CheckForms::kSame, false}) {}

 protected:
  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray&, CheckOutcome* outcome) override {
    context->m_strDetail = WString(kDetail);
    *outcome = true;
    return kErrorSuccess;
  }
};

// Records the reports a scan opens and takes none of them for a report
// (unless a test says it opens, and how the report ended).
class CRecordingReportSource : public IReportSource {
 public:
  std::atomic<ErrorCode> m_nOpenResult{kErrorBadFormat};
  WString m_strTruncation;  // set before a run
  WString DescribeTruncation() override { return m_strTruncation; }
  WStringArray Opened() {
    std::lock_guard<std::mutex> lock(m_csLock);
    return m_arrOpened;
  }
  ErrorCode OpenReport(WStringView path, const std::function<bool()>&) override {
    std::lock_guard<std::mutex> lock(m_csLock);
    m_arrOpened.emplace_back(path);
    return m_nOpenResult.load();
  }
  WString GetWindowsFolder() override { return {}; }
  WString GetSystemFolder() override { return {}; }
  WString GetProgramFilesFolder() override { return {}; }
  WString GetCommonFilesFolder() override { return {}; }
  WString GetAppDataFolder() override { return {}; }
  WString GetReportFolder() override { return {}; }
  void ClearPathAliases() override {}
  void AddPathAlias(WStringView, WStringView) override {}

 private:
  std::mutex m_csLock;
  WStringArray m_arrOpened;
};

// The report viewer as the window starts it: records the command line and
// makes the files the archive would hold.
class CFakeViewer : public ICommandRunner {
 public:
  std::vector<std::pair<WString, std::string>> m_arrFiles;
  WStringArray m_arrCommands;
  bool Run(const ProgramLaunch& launch, bool) override {
    m_arrCommands.emplace_back(launch.CommandLine());
    for (const auto& [path, bytes] : m_arrFiles) {
      WStringArray made;
      CreateFolderTree(path.substr(0, path.rfind(u'\\')), &made);
      WriteWholeFile(path, bytes);
    }
    return true;
  }
};

// Builds one block of rule text, its check on the last line. Blocks are joined with no separator,
// so the next id= line is what starts a new trouble. Both descriptions are there so that tests can
// see which language the window, the trace and the find use.
WString Trouble(WStringView id, WStringView ko, WStringView en, WStringView check) {
  return Format(u"id=%s\nproduct=common\ndescription_ko_kr=%s\ndescription_en_us=%s\n%s\n", id, ko, en, check);
}

// What the window says of a file its reader takes for no report.
WString NotAReport(const WString& path) { return path + u" is not a system report."; }

// The product block goes through the same fake file check as the troubles, so it adds one to
// m_nRuns in each scan: 30 troubles make 31 runs.
const WString kProductFound = u"product=vaultline\nexist_file_and=\"present\"\n";
const WString kProductMissing = u"product=vaultline\nexist_file_and=\"missing\"\n";
// A scan finds the first two and leaves out GUI-1003, whose check is false. The word "trouble"
// stands in the English text of GUI-1001 and GUI-1003 but not of GUI-1002, and the find test
// builds on that.
const WString kTroubles = Trouble(u"GUI-1001", u"첫 번째 트러블입니다", u"The first trouble", u"exist_file_and=\"present\"") +
                          Trouble(u"GUI-1002", u"서명되지 않은 서비스가 실행 중입니다", u"Unsigned services are running",
                                  u"exist_unsigned_running_svc_and=") +
                          Trouble(u"GUI-1003", u"없는 트러블", u"A trouble that is not there", u"exist_file_and=\"missing\"");

// Many troubles, each with one file check: a run as long as the checks take.
WString ManyTroubles(int count) {
  WString text;
  for (int i = 0; i < count; ++i) {
    // The number is padded to four digits, so the identifiers run from SLOW-0000 and differ from
    // each other; 3000 troubles end at SLOW-2999. The shared prefix lets a test recognise these
    // rows and the status text without knowing which trouble is being checked.
    text += Trouble(Format(u"SLOW-%04d", i), u"느린 트러블", u"A slow trouble", u"exist_file_and=\"present\"");
  }
  return text;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParseRuleFileKey(u"00112233445566778899AABBCCDDEEFF", &m_key));
    m_strFolder = m_dir.W();
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(m_strFolder + u"\\Data\\Troubles", &made));
    ASSERT_TRUE(CreateFolderTree(m_strFolder + u"\\viewer", &made));
    ASSERT_TRUE(CreateFolderTree(m_strFolder + u"\\work", &made));
    ASSERT_EQ(WriteWholeFile(m_strFolder + u"\\viewer\\QrnRptV.exe", "MZ"), kErrorSuccess);
    ASSERT_EQ(WriteWholeFile(m_strFolder + u"\\BldInfo.ini", "test build 7"), kErrorSuccess);
    WriteRules(kProductFound, kTroubles);

    m_pEngine = std::make_unique<CEngineServices>(CRuleBundle::Unsigned(m_strFolder + u"\\Data"), m_key, nullptr);
    auto check = std::make_unique<CFakeFileCheck>();
    m_pFileCheck = check.get();
    ASSERT_EQ(m_pEngine->Keywords().Register({u"exist_file"}, std::move(check)), kErrorSuccess);
    ASSERT_EQ(m_pEngine->Keywords().Register({u"exist_unsigned_running_svc"}, std::make_unique<CFakeUnsignedServices>()),
              kErrorSuccess);
    m_pEngine->Env().m_pReportSource = &m_report;
    // The live scans take this computer's folders; no check of the rules
    // reaches another area of it.
    m_platform.m_pShellFolders = m_pFolders.get();
    m_platform.m_pCommandRunner = &m_programs;
    m_pEngine->Env().m_pPlatform = &m_platform;

    m_context.m_hExe = GetModuleHandleW(nullptr);
    m_context.m_hResources = m_context.m_hExe;
    m_context.m_strModuleFolder = m_strFolder;
    m_context.m_strDataFolder = m_strFolder + u"\\Data";
    m_context.m_strExeFolder = m_strFolder + u"\\viewer";
    m_context.m_strWorkFolder = m_strFolder + u"\\work";
    m_context.m_strLanguageCode = u"ko_kr";
    m_context.m_pEngine = m_pEngine.get();
    // The guide pages are read through the same bundle as the rules, as the
    // program's start-up hands it down.
    m_context.m_pRuleBundle = &m_pEngine->Env().m_ruleBundle;
    m_context.m_pCommandRunner = &m_viewer;
  }

  void TearDown() override {
    // Reached with a live window when a test ends without closing it, for instance after a failed
    // ASSERT. The pointer is null when a test failed before Open. A run still going answers
    // WM_CLOSE with a question, and a run just over may have its end message up, so both boxes are
    // looked for at each poll.
    if (m_pUi && !m_pUi->HasEnded()) {
      // Whatever is still open: answer the close question with OK.
      PostMessageW(m_hMain, WM_CLOSE, 0, 0);
      WaitUntil([&] {
        if (HWND box = FindThreadWindow(m_pUi->Id(), u"Warning")) PressButton(box, IDOK);
        if (HWND box = FindThreadWindow(m_pUi->Id(), u"Message")) PressButton(box, IDOK);
        return m_pUi->HasEnded();
      });
    }
    // The window's thread has to be gone before the modules are freed, because the window takes
    // its texts from them.
    m_pUi.reset();
    for (HMODULE module : m_arrModules) FreeLibrary(module);
  }

  // Replaces both rule files, enciphered with the fixture's key. A failed ASSERT leaves only this
  // helper: the calling test is marked as failed but runs on.
  void WriteRules(const WString& product, const WString& troubles) {
    ASSERT_EQ(WriteWholeFile(m_strFolder + u"\\Data\\product.db", EncipherRuleText(m_key, product)), kErrorSuccess);
    ASSERT_EQ(WriteWholeFile(m_strFolder + u"\\Data\\Troubles\\gui.db", EncipherRuleText(m_key, troubles)),
              kErrorSuccess);
  }

  // Tests call this before Open, so that the new window is built from the module. A second call
  // changes the resources for later windows but keeps the earlier module loaded until TearDown.
  void UseLanguageModule(const char* file) {
    win::CResourceModuleLoader loader;
    auto* module = static_cast<HMODULE>(loader.Load(testing::BuildBinFolder() + u"\\nls\\" + FromUtf8(file)));
    ASSERT_NE(module, nullptr);
    m_arrModules.push_back(module);
    m_context.m_hResources = module;
  }

  // Opens the window on its own thread.
  void Open(const WString& openReport = {}) {
    // The dialog is created and run inside the thread function, because a window's messages are
    // handled by the thread that created it. The report path is captured by value, since Open
    // returns while the dialog is still running.
    m_pUi = std::make_unique<CUiThread>([this, openReport] {
      CSolvixDlg dialog(m_context, openReport, nullptr);
      dialog.DoModal();
    });
    // The real title goes on with more words, the version and the build text, so the search has to
    // accept part of a title. The same holds for "Guide", which stands for titles such as "Guide
    // [GUI-1002]".
    m_hMain = WaitForThreadWindow(m_pUi->Id(), u"Quorin Vaultline");
    ASSERT_NE(m_hMain, nullptr);
    // The handles belong to this one window. A test that closes it and calls Open again gets new
    // ones, so copies kept from before are stale.
    m_hList = GetDlgItem(m_hMain, IDC_LIST_RESULT);
  }

  // Waits for a message box, answers it and returns its text.
  WString Answer(WStringView caption, int button = IDOK) {
    HWND box = WaitForThreadWindow(m_pUi->Id(), caption);
    // A missing box becomes a readable text, so the caller's comparison fails with the awaited
    // caption in its output and no null handle is used.
    if (!box) return u"<no message box " + WString(caption) + u">";
    // Read the text before pressing the button, because the answer destroys the box.
    const WString text = MessageBoxText(box);
    PressButton(box, button);
    // Without this wait, a following Answer with the same caption could find the box that is just
    // closing and take it for the next one.
    WaitUntil([&] { return !IsWindow(box); });
    return text;
  }
  // True when no such box comes within the time.
  bool NoBoxFor(WStringView caption, std::chrono::milliseconds time) {
    // A passing call takes the full time, because absence can be told only by waiting it out. Keep
    // the times longer than a box normally needs to appear, or the check proves nothing.
    return !WaitUntil([&] { return FindThreadWindow(m_pUi->Id(), caption) != nullptr; }, time);
  }

  WStringArray Rows() const { return CRemoteListView(GetCurrentProcess(), m_hList).Rows(); }
  WString ItemDetail(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageW(m_hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    const auto* detail = reinterpret_cast<const WString*>(item.lParam);
    return detail ? *detail : WString(u"<none>");
  }
  WString Status() const { return WindowText(GetDlgItem(m_hMain, IDC_STATIC_STATUS)); }
  // A live scan in English whose trouble lines go to `log`; true once the
  // run has ended.
  bool ScanInEnglishTracedTo(TraceHelper::CTraceLog& trace, const WString& log) {
    if (!trace.InitTrace(u"Solvix", TraceHelper::kTraceRegistryRoot, TraceHelper::kTraceRegistryKey, log,
                         TraceHelper::kTraceDeviceFile, TraceHelper::kTraceLevelTrouble, true, false, false, false, true,
                         10)) {
      return false;
    }
    m_context.m_pTrace = &trace;
    m_context.m_strLanguageCode = u"en_US";
    Open();
    PressButton(m_hMain, IDC_BUTTON_START);
    return Answer(u"Message") == u"Job has ended.";
  }
  bool StartEnabled() const { return IsWindowEnabled(GetDlgItem(m_hMain, IDC_BUTTON_START)); }
  void Command(int id) const { PostMessageW(m_hMain, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  void StartSlowScan(int troubles, int delayMs) {
    WriteRules(kProductFound, ManyTroubles(troubles));
    m_pFileCheck->m_nDelayMs = delayMs;
    PressButton(m_hMain, IDC_BUTTON_START);
    ASSERT_TRUE(WaitUntil([&] { return m_pFileCheck->m_nRuns.load() >= 3; }));
  }
  void Drop(const WString& path) const { testing::PostDroppedFile(m_hMain, path); }
  // A file of the test's folder "in" to drop: the window takes only names of
  // files that exist.
  WString FileToDrop(std::string_view name) const {
    WStringArray made;
    CreateFolderTree(m_strFolder + u"\\in", &made);
    const WString path = m_strFolder + u"\\in\\" + FromUtf8(name);
    EXPECT_EQ(WriteWholeFile(path, "dropped"), kErrorSuccess);
    return path;
  }
  void CloseWindow() {
    PostMessageW(m_hMain, WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_pUi->WaitForEnd());
  }

  TempDir m_dir;
  WString m_strFolder;
  RuleFileKey m_key{};
  std::unique_ptr<CEngineServices> m_pEngine;
  CFakeFileCheck* m_pFileCheck = nullptr;
  CRecordingReportSource m_report;
  CFakeViewer m_viewer;
  std::unique_ptr<IShellFolders> m_pFolders = CreateSystemShellFolders();
  CCommandRunner m_programs;
  CCheckPlatform m_platform;
  CAppContext m_context;
  std::vector<HMODULE> m_arrModules;
  std::unique_ptr<CUiThread> m_pUi;
  HWND m_hMain = nullptr;
  HWND m_hList = nullptr;
};

// Two windows in turn use the same engine, so the second pass also shows that rows of the first
// scan do not linger. The code "en_US" has to match description_en_us in the rules although the
// case differs.
TEST_F(MainWindowTest, ALiveScanListsTheFoundTroublesInTheWindowsLanguage) {
  const struct {
    WString language;
    WStringArray rows;
  } cases[] = {
      {u"ko_kr", {u"GUI-1001|첫 번째 트러블입니다", u"GUI-1002|서명되지 않은 서비스가 실행 중입니다"}},
      {u"en_US", {u"GUI-1001|The first trouble", u"GUI-1002|Unsigned services are running"}},
  };
  for (const auto& c : cases) {
    m_context.m_strLanguageCode = c.language;
    Open();
    EXPECT_EQ(Status(), u"N/A");
    PressButton(m_hMain, IDC_BUTTON_START);
    EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
    EXPECT_EQ(Rows(), c.rows) << ToUtf8(c.language);
    // The detail text a check left goes with its row.
    EXPECT_EQ(ItemDetail(0), u"<none>");
    EXPECT_EQ(ItemDetail(1), kDetail);
    EXPECT_EQ(Status(), u"N/A");
    EXPECT_TRUE(StartEnabled());
    CloseWindow();
  }
}

TEST_F(MainWindowTest, EveryFoundTroubleGoesToTheTraceWithItsKoreanDescription) {
  const WString log = m_strFolder + u"\\Solvix.log";
  TraceHelper::CTraceLog trace;
  ASSERT_TRUE(ScanInEnglishTracedTo(trace, log));
  CloseWindow();
  trace.ShutdownTrace();

  const testing::ProgramResult decoded = testing::RunProgram("solvix-cli", {"trace", "decode", ToUtf8(log)});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  // The log is text in the ANSI code page: the Korean descriptions come back
  // as that code page keeps them (whole on a Korean system).
  auto asLogged = [](WStringView text) { return ToUtf8(MultiByteToWide(WideToMultiByte(text, kCpAcp), kCpAcp)); };
  EXPECT_NE(decoded.out.find("[TROUBLE Solvix]"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("GUI-1001 : " + asLogged(u"첫 번째 트러블입니다") + "\n"), std::string::npos)
      << decoded.out;
  EXPECT_NE(decoded.out.find("GUI-1002 : " + asLogged(u"서명되지 않은 서비스가 실행 중입니다") + "\n"),
            std::string::npos)
      << decoded.out;
  EXPECT_EQ(decoded.out.find("The first trouble"), std::string::npos) << decoded.out;
  EXPECT_EQ(decoded.out.find("GUI-1003"), std::string::npos) << decoded.out;
}

TEST_F(MainWindowTest, ARuleFileThatDoesNotDecipherIsNamedInTheStatusTheMessageAndTheTrace) {
  const WString log = m_strFolder + u"\\Solvix.log";
  TraceHelper::CTraceLog trace;
  // Error lines are written when the trace settings ask for them.
  ASSERT_TRUE(trace.InitTrace(u"Solvix", TraceHelper::kTraceRegistryRoot, TraceHelper::kTraceRegistryKey, log,
                              TraceHelper::kTraceDeviceFile,
                              TraceHelper::kTraceLevelError | TraceHelper::kTraceLevelTrouble, true, false, false,
                              false, true, 10));
  m_context.m_pTrace = &trace;
  // The trace is given to the engine as well as to the window's context.
  m_pEngine->Env().m_pTrace = &trace;
  RuleFileKey other{};
  ASSERT_TRUE(ParseRuleFileKey(u"0123456789abcdef0123456789ABCDEF", &other));
  const WString file = m_strFolder + u"\\Data\\Troubles\\gui.db";
  // Only the troubles file gets the other key. product.db still deciphers, so the message must
  // name gui.db and not merely the first file read.
  ASSERT_EQ(WriteWholeFile(file, EncipherRuleText(other, kTroubles)), kErrorSuccess);
  // The message names the file in full, the status line by its name.
  const struct {
    const char* module;  // null: the executable's own English texts
    WString caption;
    WString format;
  } cases[] = {
      {nullptr, u"Error", u"The rule file %s cannot be deciphered: the rule-file key is wrong or the file is damaged."},
      {"Sx0412.nls", u"오류", u"규칙 파일 %s을(를) 해독할 수 없습니다. 규칙 파일 키가 틀렸거나 파일이 손상되었습니다."},
  };
  for (const auto& c : cases) {
    if (c.module) UseLanguageModule(c.module);
    Open();
    PressButton(m_hMain, IDC_BUTTON_START);
    // The same format is filled in twice: the box must show the full path ending in
    // \Data\Troubles\gui.db, while the status line below shows just gui.db.
    EXPECT_EQ(Answer(c.caption), Format(c.format, file));
    // No row: neither troubles from noise nor the nothing-found row.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Status(), Format(c.format, u"gui.db"));
    EXPECT_TRUE(StartEnabled());
    CloseWindow();
  }
  // The engine belongs to the fixture and outlives this local trace, so its pointer is taken back
  // before the trace goes.
  m_pEngine->Env().m_pTrace = nullptr;
  trace.ShutdownTrace();
  const testing::ProgramResult decoded = testing::RunProgram("solvix-cli", {"trace", "decode", ToUtf8(log)});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("[ERROR Solvix]"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("Failed to decipher the rule file(" + ToUtf8(file) + ")"), std::string::npos)
      << decoded.out;
}

// A data folder without trouble files, or without its product file, is
// named in the status line and the message in the window's language; the
// run without a product file still lists what it found.
TEST_F(MainWindowTest, AMissingProductFileOrNoTroubleFilesAreNamedInTheStatusAndTheMessage) {
  const WString troubles = m_strFolder + u"\\Data\\Troubles";
  const WString product = m_strFolder + u"\\Data\\product.db";
  const struct {
    const char* module;  // null: the executable's own English texts
    WString caption;
    WString noTroubleFiles;
    WString missingFile;
  } languages[] = {
      {nullptr, u"Error", u"There are no trouble files (*.db) to read in %s, so nothing can be scanned.",
       u"The rule file %s is missing."},
      {"Sx0412.nls", u"오류", u"%s에 읽을 트러블 파일(*.db)이 없어 검사할 수 없습니다.", u"규칙 파일 %s이(가) 없습니다."},
  };
  for (const auto& language : languages) {
    if (language.module) UseLanguageModule(language.module);
    for (const bool withTroubles : {false, true}) {
      WriteRules(kProductFound, kTroubles);
      ASSERT_EQ(RemoveFile(withTroubles ? product : troubles + u"\\gui.db"), kErrorSuccess);
      Open();
      PressButton(m_hMain, IDC_BUTTON_START);
      const WString& format = withTroubles ? language.missingFile : language.noTroubleFiles;
      EXPECT_EQ(Answer(language.caption), Format(format, withTroubles ? product : troubles));
      EXPECT_EQ(Status(), Format(format, withTroubles ? u"product.db" : u"Troubles"));
      EXPECT_EQ(Rows().empty(), !withTroubles);
      CloseWindow();
    }
  }
}

TEST_F(MainWindowTest, ARunShowsItsStateAndTimeAndIgnoresOtherStarts) {
  Open();
  const CRemoteListView list(GetCurrentProcess(), m_hList);
  EXPECT_EQ(list.ColumnTitle(0), u"Id");
  EXPECT_EQ(list.ColumnTitle(1), u"Description");
  // Thirty troubles and the product block at 100 ms each give a run of at least 3.1 seconds: long
  // enough for the clock to show its first second and for the commands below to arrive while it is
  // still going.
  StartSlowScan(30, 100);
  EXPECT_FALSE(StartEnabled());
  EXPECT_TRUE(StartsWith(Status(), u"Scaning trouble(SLOW-")) << ToUtf8(Status());
  EXPECT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(m_hMain, IDC_STATIC_TIME)) == u"00 : 00 : 01"; }, 5s));
  // A verify or a find asked for now is not started.
  Command(ID_VERIFY_RULES);
  Command(IDC_BUTTON_START);
  // One end message is expected. Had the extra start led to a second scan, the check count below
  // would go past 31; had the verify run, the list would not hold just the SLOW rows.
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  const WStringArray rows = Rows();
  ASSERT_EQ(rows.size(), 30u);
  for (const WString& row : rows) EXPECT_TRUE(StartsWith(row, u"SLOW-")) << ToUtf8(row);
  EXPECT_EQ(m_pFileCheck->m_nRuns.load(), 31);  // the product block and every trouble, once
  EXPECT_TRUE(StartEnabled());
  EXPECT_EQ(Status(), u"N/A");
}

TEST_F(MainWindowTest, FindAndVerifyRunFromTheirCommands) {
  Open();
  Command(ID_FIND_TROUBLE);
  HWND find = WaitForThreadWindow(m_pUi->Id(), u"Find");
  ASSERT_NE(find, nullptr);
  // Upper case on purpose: the rules have "trouble" in lower case, so the match must ignore case.
  // It is found in the English descriptions although the rows show the Korean ones.
  SetWindowTextW(GetDlgItem(find, IDC_EDIT_FIND), L"TROUBLE");
  PressButton(find, IDOK);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows(), (WStringArray{u"GUI-1001|첫 번째 트러블입니다", u"GUI-1003|없는 트러블"}));
  // A find reads the rule text and runs no check. That is why GUI-1003 is listed here, though a
  // scan leaves it out.
  EXPECT_EQ(m_pFileCheck->m_nRuns.load(), 0);

  // A cancelled find starts nothing and leaves the list as it is.
  Command(ID_FIND_TROUBLE);
  find = WaitForThreadWindow(m_pUi->Id(), u"Find");
  ASSERT_NE(find, nullptr);
  PressButton(find, IDCANCEL);
  EXPECT_TRUE(NoBoxFor(u"Message", 1500ms));
  EXPECT_EQ(Rows().size(), 2u);

  // The rules are replaced while the window is open, and the verify has to read them anew. The
  // intact troubles give no row, so the one row expected is the bad line.
  WriteRules(kProductFound, kTroubles + u"this line has no equals sign\n");
  Command(ID_VERIFY_RULES);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  const WStringArray rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find(u"|bad format(gui.db)("), WString::npos) << ToUtf8(rows[0]);
}

TEST_F(MainWindowTest, ClosingDuringARunHoldsItUntilTheAnswer) {
  Open();
  StartSlowScan(40, 100);
  PostMessageW(m_hMain, WM_CLOSE, 0, 0);
  HWND question = WaitForThreadWindow(m_pUi->Id(), u"Warning");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(MessageBoxText(question), u"Would you like to stop the scan and close the scan window?");
  // Held: the check under way ends, no further line runs.
  Sleep(300);
  // The 300 ms pause is longer than the 100 ms a check takes, so the check that was running when
  // the question came has ended by now. In the following second about ten more would start if the
  // run were not held.
  const int held = m_pFileCheck->m_nRuns.load();
  Sleep(1000);
  EXPECT_EQ(m_pFileCheck->m_nRuns.load(), held);

  // Cancel: the run goes on where it stopped and ends as usual.
  PressButton(question, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return m_pFileCheck->m_nRuns.load() > held; }));
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  // All 40 rows are there, so holding the run and letting it go on neither skips nor repeats a
  // trouble.
  EXPECT_EQ(Rows().size(), 40u);
  EXPECT_FALSE(m_pUi->HasEnded());

  // OK: the run stops at its next line and the window closes.
  m_pFileCheck->m_nRuns = 0;
  // With the count back at 0, the wait inside StartSlowScan means this run and not the last one,
  // and the limit below counts its checks alone. A full run would reach 41, so fewer than 20 shows
  // that it was cut short.
  StartSlowScan(40, 100);
  PostMessageW(m_hMain, WM_CLOSE, 0, 0);
  EXPECT_EQ(Answer(u"Warning"), u"Would you like to stop the scan and close the scan window?");
  ASSERT_TRUE(m_pUi->WaitForEnd());
  EXPECT_LT(m_pFileCheck->m_nRuns.load(), 20);
}

TEST_F(MainWindowTest, EscapeDuringARunAsksFirstAndClosesAtOnceOtherwise) {
  Open();
  StartSlowScan(20, 100);
  // The key is posted to the list, which would have the focus, so that it passes through the
  // dialog's message loop. A sent message would go straight to the list and skip the handling of
  // Escape.
  PostMessageW(m_hList, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Answer(u"Warning", IDCANCEL), u"Would you like to stop the scan and close the scan window?");
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows().size(), 20u);

  PostMessageW(m_hList, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(m_pUi->WaitForEnd());
}

TEST_F(MainWindowTest, ClosingWhileRowsPourInDoesNotHang) {
  Open();
  // No delay is set, so checks end at once and rows arrive as fast as the scan can add them. The
  // test closes after more than 50 of 3000 rows, early enough that the run is still going and the
  // question has to come.
  WriteRules(kProductFound, ManyTroubles(3000));
  PressButton(m_hMain, IDC_BUTTON_START);
  ASSERT_TRUE(WaitUntil([&] { return CRemoteListView(GetCurrentProcess(), m_hList).Count() > 50; }));
  PostMessageW(m_hMain, WM_CLOSE, 0, 0);
  EXPECT_EQ(Answer(u"Warning"), u"Would you like to stop the scan and close the scan window?");
  // Stopping the scan and ending the window must both finish in this time, while the scan may be
  // in the middle of adding a row.
  EXPECT_TRUE(m_pUi->WaitForEnd(20s));
}

TEST_F(MainWindowTest, EnterOrADoubleClickOnTheListOpensTheGuide) {
  for (const WString id : {u"GUI-1001", u"GUI-1002"}) {
    const WString page = GuidePagePath(m_context.m_strDataFolder, id, u"ko_kr");
    WStringArray made;
    ASSERT_TRUE(CreateFolderTree(page.substr(0, page.rfind(u'\\')), &made));
    ASSERT_EQ(WriteWholeFile(page, "<html></html>"), kErrorSuccess);
    const WString data = GuideDataPath(m_context.m_strDataFolder, id, u"ko_kr");
    ASSERT_TRUE(CreateFolderTree(data.substr(0, data.rfind(u'\\')), &made));
  }
  // Written in the guide's copy of its page, in the work folder.
  const WString data = GuideDataPath(m_context.m_strWorkFolder + u"\\Guide", u"GUI-1002", u"ko_kr");
  Open();
  PressButton(m_hMain, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  ASSERT_EQ(Rows().size(), 2u);

  // Nothing selected: Enter does nothing, and never closes the window.
  PostMessageW(m_hList, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(NoBoxFor(u"Guide", 1000ms));
  EXPECT_FALSE(m_pUi->HasEnded());

  CRemoteListView(GetCurrentProcess(), m_hList).Select(1);
  PostMessageW(m_hList, WM_KEYDOWN, VK_RETURN, 0);
  HWND guide = WaitForThreadWindow(m_pUi->Id(), u"Guide [GUI-1002]");
  ASSERT_NE(guide, nullptr);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(data, &bytes), kErrorSuccess);
  EXPECT_EQ(bytes, testing::Utf16LeBytes(kDetail, true));
  // The guide carries the program's icons, not the system's default.
  for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
    const LRESULT icon = SendMessageW(m_hMain, WM_GETICON, size, 0);
    EXPECT_NE(icon, 0);
    EXPECT_EQ(SendMessageW(guide, WM_GETICON, size, 0), icon) << size;
  }
  PressButton(guide, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
  EXPECT_FALSE(PathExists(data));
  EXPECT_TRUE(IsWindow(m_hMain));

  RECT item{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(m_hList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  CRemoteListView(GetCurrentProcess(), m_hList).Select(0);
  const LPARAM point = MAKELPARAM(item.left + 10, (item.top + item.bottom) / 2);
  PostMessageW(m_hList, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(m_hList, WM_LBUTTONUP, 0, point);
  PostMessageW(m_hList, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  PostMessageW(m_hList, WM_LBUTTONUP, 0, point);
  guide = WaitForThreadWindow(m_pUi->Id(), u"Guide [GUI-1001]");
  ASSERT_NE(guide, nullptr);
  PressButton(guide, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
}

TEST_F(MainWindowTest, TheStatusSaysThatTheReportWasTruncated) {
  m_report.m_nOpenResult.store(kErrorSuccess);
  m_report.m_strTruncation = u"the report is truncated: its last line has no line end";
  Open();
  Drop(FileToDrop("cut.qrp"));
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_TRUE(StartsWith(Status(), u"The report cut.qrp is truncated: the troubles that read what it lost are not judged."))
      << ToUtf8(Status());
}

TEST_F(MainWindowTest, ADroppedFileIsScannedAsAReportOrUnpackedFirst) {
  const WString work = m_context.m_strWorkFolder;
  const WString viewer = ReportViewerPath(m_context.m_strExeFolder);
  Open();

  // Any file that is not an archive is the report itself.
  const WString report = FileToDrop("report.QRP");
  Drop(report);
  EXPECT_EQ(Answer(u"Error"), NotAReport(report));
  EXPECT_EQ(m_report.Opened(), (WStringArray{report}));
  // The status keeps saying it once the run is over; nothing is listed.
  EXPECT_EQ(Status(), NotAReport(u"report.QRP"));
  EXPECT_TRUE(Rows().empty());

  // An archive goes through the viewer; the report is looked for in what it unpacked.
  m_viewer.m_arrFiles = {{work + u"\\Arc\\readme.txt", "x"}, {work + u"\\Arc\\PC1\\PC1.qrp", "report"}};
  const WString archive = FileToDrop("pack.arc");
  Drop(archive);
  EXPECT_EQ(Answer(u"Error"), NotAReport(work + u"\\Arc\\PC1\\PC1.qrp"));
  ASSERT_EQ(m_viewer.m_arrCommands.size(), 1u);
  ProgramLaunch expected;
  ASSERT_EQ(ReportViewerLaunch(viewer, archive, work + u"\\Arc", &expected), kErrorSuccess);
  EXPECT_EQ(m_viewer.m_arrCommands[0], expected.CommandLine());
  EXPECT_EQ(m_report.Opened().back(), work + u"\\Arc\\PC1\\PC1.qrp");

  // No report in the archive: its files stay until the next drop.
  m_viewer.m_arrFiles = {{work + u"\\Arc\\x.v2.qrp", "not a report name"}};
  Drop(FileToDrop("a.b.arc"));
  EXPECT_EQ(Answer(u"Error"), u"not found qrp");
  // The status no longer speaks of the report dropped before.
  EXPECT_EQ(Status(), u"N/A");
  EXPECT_TRUE(PathExists(work + u"\\Arc\\x.v2.qrp"));
  EXPECT_FALSE(PathExists(work + u"\\Arc\\PC1"));
  EXPECT_EQ(m_report.Opened().size(), 2u);

  // No viewer: nothing runs.
  ASSERT_EQ(RemoveFile(viewer), kErrorSuccess);
  Drop(archive);
  EXPECT_EQ(Answer(u"Error"), u"not found QrnRptV.exe");
  EXPECT_EQ(m_viewer.m_arrCommands.size(), 2u);
  EXPECT_EQ(m_report.Opened().size(), 2u);
}

TEST_F(MainWindowTest, ADropDuringARunChangesNothing) {
  Open();
  StartSlowScan(20, 100);
  m_viewer.m_arrFiles = {{m_context.m_strWorkFolder + u"\\Arc\\r.qrp", "r"}};
  Drop(FileToDrop("pack.arc"));
  Drop(FileToDrop("report.qrp"));
  // Both kinds of drop were posted during the run, which takes at least 2.1 seconds. Neither may
  // start the viewer or open a report, then or after the run, and the rows of the scan must stay.
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_TRUE(m_viewer.m_arrCommands.empty());
  EXPECT_TRUE(m_report.Opened().empty());
  EXPECT_EQ(Rows().size(), 20u);
}

TEST_F(MainWindowTest, OpeningAReportAsksForTheFileAndScansIt) {
  const WString report = m_strFolder + u"\\chosen.qrp";
  ASSERT_EQ(WriteWholeFile(report, "r"), kErrorSuccess);
  // The current folder is moved away from the module folder first. Otherwise the comparison at the
  // end would hold even if the window never set the folder.
  ASSERT_TRUE(SetCurrentDirectoryW(Wc(m_context.m_strWorkFolder)));
  Open();

  Command(ID_OPEN_REPORT);
  HWND dialog = WaitForThreadWindow(m_pUi->Id(), u"Open");
  ASSERT_NE(dialog, nullptr);
  PressButton(dialog, IDCANCEL);
  EXPECT_TRUE(NoBoxFor(u"Message", 1000ms));

  Command(ID_OPEN_REPORT);
  dialog = WaitForThreadWindow(m_pUi->Id(), u"Open");
  ASSERT_NE(dialog, nullptr);
  // The file name box: a combo box in the newer dialogs, an edit in the older.
  HWND name = GetDlgItem(dialog, 0x47C);
  if (!name) name = GetDlgItem(dialog, 0x480);
  ASSERT_NE(name, nullptr);
  // A full path is typed, so the result does not depend on the folder the dialog happens to show.
  SetWindowTextW(name, Wc(report));
  PressButton(dialog, IDOK);
  EXPECT_EQ(Answer(u"Error"), NotAReport(report));
  EXPECT_EQ(m_report.Opened(), (WStringArray{report}));
  // The dialog may move the current folder; the program's own comes back.
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_TRUE(EqualsNoCase(TrimRightChars(reinterpret_cast<const char16_t*>(current), u"\\"), m_strFolder));
}

TEST_F(MainWindowTest, TheShortcutsStartAFindAndAVerify) {
  Open();
  // SendInput delivers keys to whichever window has the foreground, so the main window must be in
  // front for the shortcuts to reach it.
  SetForegroundWindow(m_hMain);
  SetFocus(m_hList);
  auto press = [](WORD key) {
    // Four events in one call: Ctrl down, key down, key up, Ctrl up. The releases are needed
    // because this is real input for the whole desktop, and Ctrl would otherwise stay pressed
    // after the test.
    INPUT keys[4] = {};
    for (INPUT& k : keys) k.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = key;
    keys[2].ki.wVk = key;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
  };
  press('F');
  HWND find = WaitForThreadWindow(m_pUi->Id(), u"Find");
  ASSERT_NE(find, nullptr);
  SetWindowTextW(GetDlgItem(find, IDC_EDIT_FIND), L"GUI-1002");
  PressButton(find, IDOK);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  // Found by its identifier: once per description line.
  EXPECT_EQ(Rows(), (WStringArray{u"GUI-1002|서명되지 않은 서비스가 실행 중입니다",
                                  u"GUI-1002|서명되지 않은 서비스가 실행 중입니다"}));

  // The find dialog and the message box were in front in the meantime, so the main window is
  // brought forward again before the next keys.
  SetForegroundWindow(m_hMain);
  press('V');
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  // These rules are well formed, so the verify clears the rows of the find and adds none.
  EXPECT_TRUE(Rows().empty());
}

TEST_F(MainWindowTest, TheReportNamedAtStartUpIsScannedWhenItExists) {
  Open(m_strFolder + u"\\missing.qrp");
  // A missing report must not fall back to a live scan, which would end with this message.
  EXPECT_TRUE(NoBoxFor(u"Message", 1500ms));
  EXPECT_TRUE(m_report.Opened().empty());
  EXPECT_TRUE(StartEnabled());
  CloseWindow();

  const WString report = m_strFolder + u"\\start.qrp";
  ASSERT_EQ(WriteWholeFile(report, "r"), kErrorSuccess);
  Open(report);
  EXPECT_EQ(Answer(u"Error"), NotAReport(report));
  EXPECT_EQ(m_report.Opened(), (WStringArray{report}));
}

// A trouble whose check line cannot run gets no row, as ever; the status
// says at the end how many could not be judged, and so does the trace.
TEST_F(MainWindowTest, TheStatusSaysHowManyTroublesCouldNotBeJudged) {
  WriteRules(kProductFound, kTroubles + Trouble(u"GUI-1004", u"판정 불가", u"Not judged", u"no_such_check_and=\"x\"") +
                                Trouble(u"GUI-1005", u"판정 불가", u"Not judged", u"exist_file_and=\"present\"\n"
                                                                               u"no_such_check_or=\"x\""));
  const WString log = m_strFolder + u"\\Solvix.log";
  TraceHelper::CTraceLog trace;
  ASSERT_TRUE(ScanInEnglishTracedTo(trace, log));
  EXPECT_EQ(Rows(), (WStringArray{u"GUI-1001|The first trouble", u"GUI-1002|Unsigned services are running"}));
  EXPECT_EQ(Status(), u"2 troubles could not be judged.");
  CloseWindow();
  trace.ShutdownTrace();
  const testing::ProgramResult decoded = testing::RunProgram("solvix-cli", {"trace", "decode", ToUtf8(log)});
  EXPECT_NE(decoded.out.find("2 troubles could not be judged"), std::string::npos) << decoded.out;
}

// The scan's product check fails, and the find afterwards runs no check of its own. Its message
// must therefore come from what the window remembers of the scan.
TEST_F(MainWindowTest, AMissingGuardedProductChangesEveryLaterEndMessage) {
  WriteRules(kProductMissing, kTroubles);
  Open();
  PressButton(m_hMain, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"You need to install Vlx.");
  Command(ID_FIND_TROUBLE);
  HWND find = WaitForThreadWindow(m_pUi->Id(), u"Find");
  ASSERT_NE(find, nullptr);
  PressButton(find, IDOK);
  EXPECT_EQ(Answer(u"Message"), u"You need to install Vlx.");
}

TEST_F(MainWindowTest, TheTitleCarriesTheVersionAndTheBuildText) {
  Open();
  EXPECT_EQ(WindowText(m_hMain), u"Quorin Vaultline 진단툴 - " + FromUtf8(SX_TEST_VERSION) + u" Build test build 7");
  CloseWindow();
  // The build text is read again for each window. Without its file the title still opens and ends
  // after "Build ", with the trailing space.
  ASSERT_EQ(RemoveFile(m_strFolder + u"\\BldInfo.ini"), kErrorSuccess);
  Open();
  EXPECT_EQ(WindowText(m_hMain), u"Quorin Vaultline 진단툴 - " + FromUtf8(SX_TEST_VERSION) + u" Build ");
}

// GetMenuStringW returns 0 when the system menu has no such entry; the function then returns false
// and leaves the text as it was.
bool HasAboutEntry(HWND window, WString* text) {
  HMENU menu = GetSystemMenu(window, FALSE);
  wchar_t buffer[128] = {};
  if (GetMenuStringW(menu, IDM_ABOUTBOX, buffer, 128, MF_BYCOMMAND) <= 0) return false;
  *text = reinterpret_cast<const char16_t*>(buffer);
  return true;
}

TEST_F(MainWindowTest, TheAboutBoxComesWithALanguageModule) {
  WString entry;
  Open();
  EXPECT_FALSE(HasAboutEntry(m_hMain, &entry));
  CloseWindow();

  UseLanguageModule("Sx0409.nls");
  Open();
  ASSERT_TRUE(HasAboutEntry(m_hMain, &entry));
  EXPECT_EQ(entry, u"&About Solvara...");
  // Posted, because the about box is modal and a sent message would return only after it had
  // closed.
  PostMessageW(m_hMain, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  HWND about = WaitForThreadWindow(m_pUi->Id(), u"About Solvara");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(StartsWith(WindowText(GetDlgItem(about, IDC_STATIC_VERSION)), u"Solvix " + FromUtf8(SX_TEST_VERSION)));
  PressButton(about, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  CloseWindow();

  UseLanguageModule("Sx0412.nls");
  Open();
  ASSERT_TRUE(HasAboutEntry(m_hMain, &entry));
  EXPECT_EQ(entry, u"Solvara 정보(&A)...");
  EXPECT_EQ(WindowText(GetDlgItem(m_hMain, IDC_BUTTON_START)), u"시작");
  EXPECT_EQ(CRemoteListView(GetCurrentProcess(), m_hList).ColumnTitle(1), u"설명");
  PressButton(m_hMain, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"메시지"), u"작업이 끝났습니다.");
}

TEST_F(MainWindowTest, ResizingGrowsTheListAndMovesStartWithTheCorner) {
  Open();
  RECT window{};
  GetWindowRect(m_hMain, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  HWND start = GetDlgItem(m_hMain, IDC_BUTTON_START);
  HWND status = GetDlgItem(m_hMain, IDC_STATIC_STATUS);
  const RECT listBefore = ClientRectIn(m_hList, m_hMain);
  const RECT startBefore = ClientRectIn(start, m_hMain);
  const RECT statusBefore = ClientRectIn(status, m_hMain);
  // SetWindowPos on another thread's window returns after that thread has handled the size
  // messages, so the new layout can be measured at once without a wait.
  SetWindowPos(m_hMain, nullptr, 0, 0, width + 100, height + 60, SWP_NOMOVE | SWP_NOZORDER);
  const RECT listAfter = ClientRectIn(m_hList, m_hMain);
  const RECT startAfter = ClientRectIn(start, m_hMain);
  const RECT statusAfter = ClientRectIn(status, m_hMain);
  EXPECT_EQ(listAfter.right - listBefore.right, 100);
  EXPECT_EQ(listAfter.bottom - listBefore.bottom, 60);
  EXPECT_EQ(listAfter.top, listBefore.top);
  EXPECT_EQ(startAfter.left - startBefore.left, 100);
  EXPECT_EQ(startAfter.top - startBefore.top, 60);
  EXPECT_EQ(startAfter.right - startAfter.left, startBefore.right - startBefore.left);
  EXPECT_EQ(statusAfter.right - statusBefore.right, 100);
  EXPECT_EQ(statusAfter.top, statusBefore.top);
  // Asks for far less than the window needs. The size must stop at the one it opened with, which
  // is therefore its minimum.
  SetWindowPos(m_hMain, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(m_hMain, &window);
  EXPECT_GE(window.right - window.left, width);
  EXPECT_GE(window.bottom - window.top, height);
}

// The widths of the list's columns side by side, and the list's client width.
std::pair<int, int> ColumnsAndClientWidth(HWND list) {
  // The client width leaves out a visible vertical scroll bar, so comparing it with both columns
  // shows an empty strip as well as an overflow.
  const int columns = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) +
                                       SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  RECT client{};
  GetClientRect(list, &client);
  return {columns, client.right - client.left};
}

TEST_F(MainWindowTest, TheDescriptionColumnFillsTheListAtEverySize) {
  Open();
  // The header shows no empty section past the description.
  auto [columns, client] = ColumnsAndClientWidth(m_hList);
  EXPECT_EQ(columns, client);
  RECT window{};
  GetWindowRect(m_hMain, &window);
  // Both values are added to the opening width, so the first step widens the window by 180 and the
  // second narrows it by 140. The column has to follow in both directions.
  for (const int grow : {180, 40}) {
    SetWindowPos(m_hMain, nullptr, 0, 0, window.right - window.left + grow, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    std::tie(columns, client) = ColumnsAndClientWidth(m_hList);
    EXPECT_EQ(columns, client) << grow;
  }
  // Rows enough for a vertical scroll bar: the column gives it room instead
  // of making the list scroll sideways.
  WriteRules(kProductFound, ManyTroubles(60));
  PressButton(m_hMain, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  std::tie(columns, client) = ColumnsAndClientWidth(m_hList);
  EXPECT_EQ(columns, client);
  EXPECT_FALSE(GetWindowLongW(m_hList, GWL_STYLE) & WS_HSCROLL);
}

// Compares the answer with the big icon the window itself reports; the check for zero keeps two
// missing icons from counting as equal.
TEST_F(MainWindowTest, TheDragIconAnswerIsTheIcon) {
  Open();
  const auto icon = static_cast<LRESULT>(SendMessageW(m_hMain, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, 0);
  EXPECT_EQ(SendMessageW(m_hMain, WM_QUERYDRAGICON, 0, 0), icon);
}

}  // namespace
}  // namespace solvix
