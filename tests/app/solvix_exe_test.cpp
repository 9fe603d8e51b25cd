// Solvix.exe itself, started from a program folder of its own and driven
// from outside: its command line, languages, runs, guide, find dialog, close
// question, dropped archives, and its work folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/core/command_line.h"
#include "app/core/dropped_report.h"
#include "app/core/guide_page.h"
#include "app/res/resource.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/win_handle.h"
#include "streams/encoded_line.h"
#include "tests/app/gui_test_support.h"
#include "tests/support/noise_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/signed_data.h"

namespace solvix {
namespace {

using namespace std::chrono_literals;
using testing::CRemoteListView;

// The command line the program starts the viewer with.
WString ViewerCommandLine(WStringView viewer, WStringView archive, WStringView target) {
  ProgramLaunch launch;
  EXPECT_EQ(ReportViewerLaunch(viewer, archive, target, &launch), kErrorSuccess);
  return launch.CommandLine();
}
using testing::CSolvixProcess;
using testing::CTestInstall;
using testing::MessageBoxText;
using testing::PressButton;
using testing::WaitForProcessWindow;
using testing::WaitUntil;
using testing::WindowText;
using testing::Wc;

WString TempFolder() {
  wchar_t buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  return TrimRightChars(reinterpret_cast<const char16_t*>(buffer), u"\\");
}

WString WorkFolderOf(DWORD processId) { return Format(u"%s\\Solvix%d", TempFolder(), processId); }

WString Trouble(WStringView id, WStringView ko, WStringView en, WStringView check) {
  return Format(u"id=%s\nproduct=common\ndescription_ko_kr=%s\ndescription_en_us=%s\n%s\n", id, ko, en, check);
}

// What the engine finds in a report, as the command line lists it.
struct ScanOutcome {
  WStringArray rows;  // "id|description"
  bool productMissing = false;
};

ScanOutcome ScanWithCommandLine(const WString& report, const WString& language, const WString& dataFolder) {
  const testing::ProgramResult result = testing::RunProgram(
      "solvix-cli", {"scan", "--report", ToUtf8(report), "--lang", ToUtf8(language), "--data", ToUtf8(dataFolder),
                     "--json"});
  ScanOutcome outcome;
  const nlohmann::json json = nlohmann::json::parse(result.out, nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << result.out << result.err;
  if (json.is_discarded()) return outcome;
  for (const auto& row : json["rows"]) {
    outcome.rows.push_back(FromUtf8(row["id"].get<std::string>()) + u"|" +
                           FromUtf8(row["description"].get<std::string>()));
  }
  outcome.productMissing = json["productMissing"].get<bool>();
  return outcome;
}

class SolvixExeTest : public ::testing::Test {
 protected:
  // Wine gives out the same process ids run after run: work folders that
  // programs ended from outside left behind would pass for new ones.
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(std::wstring(Wc(TempFolder()))))) {
      if (entry.is_directory() && entry.path().filename().wstring().rfind(L"Solvix", 0) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }

  // Rules over files of the program folder, so that the real file check
  // finds one trouble and not the other.
  void WriteOwnRules(int slowLines = 0) {
    m_install.WriteFile("present.txt", "here");
    const WString present = Format(u"exist_file_and=\"%s\"", m_install.Path("present.txt"));
    const WString absent = Format(u"exist_file_and=\"%s\"", m_install.Path("absent.txt"));
    WString troubles = Trouble(u"GUI-2001", u"있는 파일", u"A file that is there", present) +
                       Trouble(u"GUI-2002", u"없는 파일", u"A file that is not there", absent);
    if (slowLines > 0) {
      troubles += Trouble(u"GUI-2003", u"긴 트러블", u"A long trouble", present);
      for (int i = 0; i < slowLines; ++i) troubles += present + u"\n";
    }
    m_install.WriteRules(u"product=vaultline\n" + present + u"\n", {{"gui", troubles}});
  }

  // A Solvix.exe of its own in `language` that scans `report` as soon as it is
  // up; its main window, or null.
  HWND StartScanning(CSolvixProcess& process, const WString& language, const WString& report) const {
    EXPECT_TRUE(process.Start(m_install.Folder(), u"-lang " + language, {{u"SOLVARA_OPEN_QRP", report}}))
        << "CreateProcess error " << process.StartError();
    return process.MainWindow();
  }

  // A Solvix.exe of its own in `language` that has scanned the sample
  // report (its end message answered) and opened the guide of the row of
  // trouble `id`; the guide window, or null. `main` receives the main window.
  HWND OpenSampleGuide(CSolvixProcess& process, const WString& language, WStringView message, WStringView id,
                       WStringView guideCaption, HWND* main) const {
    *main = StartScanning(process, language, testing::SampleReportPath());
    HWND box = *main ? WaitForProcessWindow(process.Id(), message, 120s) : nullptr;
    if (!box) return nullptr;
    PressButton(box, IDOK);
    if (!WaitUntil([&] { return !IsWindow(box); })) return nullptr;
    HWND listWindow = GetDlgItem(*main, IDC_LIST_RESULT);
    const CRemoteListView list(process.Handle(), listWindow);
    const WStringArray rows = list.Rows();
    const WString prefix = WString(id) + u"|";
    int row = 0;
    while (row < static_cast<int>(rows.size()) && !StartsWith(rows[row], prefix)) ++row;
    if (row == static_cast<int>(rows.size())) return nullptr;
    list.Select(row);
    PostMessageW(listWindow, WM_KEYDOWN, VK_RETURN, 0);
    return WaitForProcessWindow(process.Id(), guideCaption, 60s);
  }

  HWND Start(const WString& arguments, const std::map<WString, WString>& environment = {}) {
    EXPECT_TRUE(m_process.Start(m_install.Folder(), arguments, environment))
        << "CreateProcess error " << m_process.StartError();
    HWND main = m_process.MainWindow();
    EXPECT_NE(main, nullptr);
    return main;
  }
  WString Answer(WStringView caption, int button = IDOK) {
    HWND box = WaitForProcessWindow(m_process.Id(), caption, 60s);
    if (!box) return u"<no message box " + WString(caption) + u">";
    const WString text = MessageBoxText(box);
    PressButton(box, button);
    WaitUntil([&] { return !IsWindow(box); });
    return text;
  }
  WStringArray Rows(HWND main) const {
    return CRemoteListView(m_process.Handle(), GetDlgItem(main, IDC_LIST_RESULT)).Rows();
  }
  void CloseAndWait(HWND main) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(m_process.WaitForExit());
  }

  CTestInstall m_install;
  CSolvixProcess m_process;
};

TEST_F(SolvixExeTest, ABadCommandLineShowsTheUsageAndEnds) {
  for (const WString arguments : {u"-lang", u"/lang ko_kr", u"-exepath viewer.exe", u"report.qrp"}) {
    CSolvixProcess process;
    ASSERT_TRUE(process.Start(m_install.Folder(), arguments)) << "CreateProcess error " << process.StartError();
    HWND box = WaitForProcessWindow(process.Id(), kUsageCaption, 60s);
    ASSERT_NE(box, nullptr) << ToUtf8(arguments);
    EXPECT_EQ(TrimRightChars(MessageBoxText(box), u"\n"), TrimRightChars(kUsageText, u"\n")) << ToUtf8(arguments);
    EXPECT_EQ(testing::FindProcessWindow(process.Id(), u"Quorin Vaultline"), nullptr);
    PressButton(box, IDOK);
    EXPECT_TRUE(process.WaitForExit()) << ToUtf8(arguments);
    // Start-up ended before the work folder.
    EXPECT_FALSE(PathExists(WorkFolderOf(process.Id()))) << ToUtf8(arguments);
  }
}

TEST_F(SolvixExeTest, WithoutARuleFileKeyTheProgramSaysSoAndScansNothing) {
  const WString settings = m_install.Path("Data/Solvara.ini");
  const struct {
    const char* what;
    const char* settingsText;  // null: no settings file at all
    WString language;
    WString caption;
    WString text;
  } cases[] = {
      {"no key", "[QrnReport]\r\n", u"ko_kr", u"오류",
       u"설정 파일 " + settings +
           u"의 [Rules] 섹션에 올바른 FileKey가 없습니다. 이 키가 없으면 규칙 파일을 읽을 수 없으므로 검사할 수 "
           u"없습니다."},
      {"a key that is not 32 hexadecimal digits", "[Rules]\r\nFileKey=7fA3c9E1\r\n", u"en_us", u"Error",
       u"The settings file " + settings +
           u" has no valid FileKey in section [Rules]. Without it the rule files cannot be read, so nothing can be "
           u"scanned."},
      {"no settings file", nullptr, u"en_us", u"Error",
       u"The settings file " + settings +
           u" has no valid FileKey in section [Rules]. Without it the rule files cannot be read, so nothing can be "
           u"scanned."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(std::filesystem::path(std::wstring(Wc(settings))));
    if (c.settingsText) m_install.WriteFile("Data/Solvara.ini", c.settingsText);
    // Signed as it stands: the key is what is wrong here.
    testing::SignTestData(m_install.Path("Data"));
    CSolvixProcess process;
    // Even a report named at start-up is not scanned.
    ASSERT_TRUE(process.Start(m_install.Folder(), u"-lang " + c.language,
                              {{u"SOLVARA_OPEN_QRP", testing::SampleReportPath()}}))
        << "CreateProcess error " << process.StartError();
    HWND box = WaitForProcessWindow(process.Id(), c.caption, 60s);
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_EQ(MessageBoxText(box), c.text) << c.what;
    EXPECT_EQ(testing::FindProcessWindow(process.Id(), u"Quorin Vaultline"), nullptr) << c.what;
    PressButton(box, IDOK);
    EXPECT_TRUE(process.WaitForExit()) << c.what;
    DWORD exitCode = 0;
    GetExitCodeProcess(process.Handle(), &exitCode);
    EXPECT_NE(exitCode, 0u) << c.what;
    EXPECT_FALSE(PathExists(WorkFolderOf(process.Id()))) << c.what;
  }
}

// The work folder is a new folder of the program's own. Where none can be
// made (here the temporary folder is a file) the program says so and ends
// before it shows its window: a dropped archive or a report's documents
// would have nowhere safe to go.
TEST_F(SolvixExeTest, WithoutAWorkFolderOfItsOwnTheProgramSaysSoAndEnds) {
  WriteOwnRules();
  m_install.WriteFile("not-a-folder", "x");
  const WString file = m_install.Path("not-a-folder");
  CSolvixProcess process;
  ASSERT_TRUE(process.Start(m_install.Folder(), u"-lang en_us", {{u"TMP", file}, {u"TEMP", file}}))
      << "CreateProcess error " << process.StartError();
  HWND box = WaitForProcessWindow(process.Id(), u"Error", 60s);
  ASSERT_NE(box, nullptr);
  const WString text = MessageBoxText(box);
  EXPECT_TRUE(StartsWith(text, u"Solvix cannot start: it could not make a work folder of its own in " + file +
                                   u" (error "))
      << ToUtf8(text);
  EXPECT_EQ(testing::FindProcessWindow(process.Id(), u"Quorin Vaultline"), nullptr);
  PressButton(box, IDOK);
  EXPECT_TRUE(process.WaitForExit());
  DWORD exitCode = 0;
  GetExitCodeProcess(process.Handle(), &exitCode);
  EXPECT_NE(exitCode, 0u);
}

// The rules run elevated only as the maker signed them: a data folder that
// does not match its signed manifest is named in the status text, and
// neither the report named at start-up nor the Start button runs anything.
TEST_F(SolvixExeTest, RulesThatDoNotMatchTheirSignatureAreNamedAndNothingRuns) {
  const struct {
    const char* what;
    std::function<void()> spoil;
    WString language;
    WString status;
  } cases[] = {
      {"a flipped byte in a trouble file",
       [&] {
         std::fstream f(std::filesystem::path(std::wstring(Wc(m_install.Path("Data/Troubles/update.db")))),
                        std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(40);
         const char c = static_cast<char>(f.get());
         f.seekp(40);
         f.put(static_cast<char>(c ^ 0x01));
       },
       u"en_us", u"The rules are refused, nothing is scanned: Troubles\\update.db differs from the file that was signed."},
      {"a trouble file added",
       [&] {
         std::filesystem::copy_file(std::filesystem::path(std::wstring(Wc(m_install.Path("Data/Troubles/update.db")))),
                                    std::filesystem::path(std::wstring(Wc(m_install.Path("Data/Troubles/x.db")))));
       },
       u"en_us", u"The rules are refused, nothing is scanned: Troubles\\x.db is not in the signed manifest."},
      {"no manifest",
       [&] { std::filesystem::remove(std::filesystem::path(std::wstring(Wc(m_install.Path("Data/Manifest.sig"))))); },
       u"ko_kr", u"규칙을 신뢰할 수 없어 검사하지 않습니다: the rules are not signed: the data folder has no Manifest.sig."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(std::filesystem::path(std::wstring(Wc(m_install.Path("Data")))));
    m_install.CopyShippedData();
    c.spoil();
    CSolvixProcess process;
    HWND main = StartScanning(process, c.language, testing::SampleReportPath());
    ASSERT_NE(main, nullptr) << c.what;
    HWND status = GetDlgItem(main, IDC_STATIC_STATUS);
    EXPECT_TRUE(WaitUntil([&] { return WindowText(status) == c.status; })) << c.what << ": " << ToUtf8(WindowText(status));
    // Start does nothing either: no run, no rows, no message at its end.
    SendMessageW(GetDlgItem(main, IDC_BUTTON_START), BM_CLICK, 0, 0);
    EXPECT_EQ(WaitForProcessWindow(process.Id(), c.language == u"ko_kr" ? u"메시지" : u"Message", 3s), nullptr)
        << c.what;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDC_BUTTON_START))) << c.what;
    EXPECT_TRUE(CRemoteListView(process.Handle(), GetDlgItem(main, IDC_LIST_RESULT)).Rows().empty()) << c.what;
    EXPECT_EQ(WindowText(status), c.status) << c.what;
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit()) << c.what;
  }
}

TEST_F(SolvixExeTest, TheSampleReportIsScannedInKoreanAndInEnglish) {
  m_install.CopyShippedData();
  const struct {
    WString language;
    WString start;
    WString column;
    WString caption;
    WString ended;
    WString productMissing;
    std::string shot;
  } cases[] = {
      {u"ko_kr", u"시작", u"설명", u"메시지", u"작업이 끝났습니다.", u"Vlx를 설치해야 합니다.", "main-window-ko_kr"},
      {u"en_us", u"Start", u"Description", u"Message", u"Job has ended.", u"You need to install Vlx.",
       "main-window-en_us"},
  };
  for (const auto& c : cases) {
    // The window lists what the engine finds, as the command line does.
    const ScanOutcome expected = ScanWithCommandLine(testing::SampleReportPath(), c.language, m_install.Path("Data"));
    ASSERT_FALSE(expected.rows.empty());

    CSolvixProcess process;
    HWND main = StartScanning(process, c.language, testing::SampleReportPath());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(main, IDC_BUTTON_START)), c.start);
    const CRemoteListView list(process.Handle(), GetDlgItem(main, IDC_LIST_RESULT));
    EXPECT_EQ(list.ColumnTitle(1), c.column);
    // The work folder lives as long as the program.
    EXPECT_TRUE(PathExists(WorkFolderOf(process.Id())));

    HWND box = WaitForProcessWindow(process.Id(), c.caption, 120s);
    ASSERT_NE(box, nullptr) << ToUtf8(c.language);
    EXPECT_EQ(MessageBoxText(box), expected.productMissing ? c.productMissing : c.ended);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(list.Rows(), expected.rows) << ToUtf8(c.language);
    EXPECT_TRUE(testing::TakeScreenshot(c.shot)) << "no screenshot watcher";

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
    EXPECT_FALSE(PathExists(WorkFolderOf(process.Id())));
  }
}

TEST_F(SolvixExeTest, AFileThatIsNoReportIsNamedAndListsNothing) {
  m_install.CopyShippedData();
  const std::string noise = testing::NoiseBytes(100 * 1024, 99);
  m_install.WriteFile("picked by mistake.qrp", noise);
  const WString file = m_install.Path("picked by mistake.qrp");
  const struct {
    WString language;
    WString caption;
    WString format;
    std::string shot;
  } cases[] = {
      // No label of the settings in it: the message names the settings.
      {u"ko_kr", u"오류",
       u"%s: Solvara.ini의 [QrnReport] 레이블이 하나도 없습니다. 시스템 보고서가 아니거나 다른 언어 또는 인코딩으로 "
       u"작성된 파일입니다.",
       "not-a-report-ko_kr"},
      {u"en_us", u"Error",
       u"%s: no section of Solvara.ini's [QrnReport] labels found: not a system report, or written in another "
       u"language or encoding",
       "not-a-report-en_us"},
  };
  for (const auto& c : cases) {
    CSolvixProcess process;
    ASSERT_TRUE(process.Start(m_install.Folder(), u"-lang " + c.language, {{u"SOLVARA_OPEN_QRP", file}}))
        << "CreateProcess error " << process.StartError();
    HWND main = process.MainWindow();
    ASSERT_NE(main, nullptr);
    HWND box = WaitForProcessWindow(process.Id(), c.caption, 120s);
    ASSERT_NE(box, nullptr) << ToUtf8(c.language);
    EXPECT_EQ(MessageBoxText(box), Format(c.format, file));
    EXPECT_TRUE(testing::TakeScreenshot(c.shot)) << "no screenshot watcher";
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(CRemoteListView(process.Handle(), GetDlgItem(main, IDC_LIST_RESULT)).Count(), 0) << ToUtf8(c.language);
    EXPECT_EQ(WindowText(GetDlgItem(main, IDC_STATIC_STATUS)), Format(c.format, u"picked by mistake.qrp"));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

// The title and the row of a run that finds nothing are the program's own
// texts, not the language module's: Korean in every language.
TEST_F(SolvixExeTest, TheTitleAndTheNothingFoundRowAreKoreanInEveryLanguage) {
  const WString absent = Format(u"exist_file_and=\"%s\"", m_install.Path("absent.txt"));
  m_install.WriteRules(u"product=vaultline\n", {{"gui", Trouble(u"GUI-2002", u"없는 파일", u"A file that is not there", absent)}});
  m_install.WriteFile("BldInfo.ini", "nightly 42");
  const WString title = u"Quorin Vaultline 진단툴 - " + FromUtf8(SX_TEST_VERSION) + u" Build nightly 42";
  const struct {
    WString language;
    WString start;  // shows that the language's module was loaded
    WString caption;
  } cases[] = {{u"ko_kr", u"시작", u"메시지"}, {u"en_us", u"Start", u"Message"}};
  for (const auto& c : cases) {
    CSolvixProcess process;
    ASSERT_TRUE(process.Start(m_install.Folder(), u"-lang " + c.language)) << "CreateProcess error "
                                                                            << process.StartError();
    HWND main = process.MainWindow();
    ASSERT_NE(main, nullptr) << ToUtf8(c.language);
    EXPECT_EQ(WindowText(GetDlgItem(main, IDC_BUTTON_START)), c.start);
    EXPECT_EQ(WindowText(main), title) << ToUtf8(c.language);
    PressButton(main, IDC_BUTTON_START);
    HWND box = WaitForProcessWindow(process.Id(), c.caption, 60s);
    ASSERT_NE(box, nullptr) << ToUtf8(c.language);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(CRemoteListView(process.Handle(), GetDlgItem(main, IDC_LIST_RESULT)).Rows(),
              (WStringArray{u"00|탐지된 내역이 없습니다"}))
        << ToUtf8(c.language);
    EXPECT_EQ(WindowText(main), title) << ToUtf8(c.language);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

TEST_F(SolvixExeTest, WithoutLanguageModulesTheEnglishTextsOfTheProgramAreUsed) {
  WriteOwnRules();
  m_install.RemoveLanguageModules();
  HWND main = Start(u"-lang ko_kr");
  EXPECT_EQ(WindowText(GetDlgItem(main, IDC_BUTTON_START)), u"Start");
  // No module, no About box.
  PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  EXPECT_FALSE(WaitUntil([&] { return testing::FindProcessWindow(m_process.Id(), u"About") != nullptr; }, 1500ms));
  PressButton(main, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  // Korean descriptions all the same: the language is Korean, the texts of the window are not.
  EXPECT_EQ(Rows(main), (WStringArray{u"GUI-2001|있는 파일"}));
  CloseAndWait(main);
}

TEST_F(SolvixExeTest, ALiveScanAFindAndTheGuideOfARow) {
  WriteOwnRules();
  m_install.WriteGuidePage(u"GUI-2001", u"en_us", true);
  HWND main = Start(u"-lang en_us");
  HWND list = GetDlgItem(main, IDC_LIST_RESULT);
  PressButton(main, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows(main), (WStringArray{u"GUI-2001|A file that is there"}));

  CRemoteListView(m_process.Handle(), list).Select(0);
  PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
  HWND guide = WaitForProcessWindow(m_process.Id(), u"Guide [GUI-2001]");
  ASSERT_NE(guide, nullptr);
  PressButton(guide, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
  EXPECT_TRUE(IsWindow(main));

  PostMessageW(main, WM_COMMAND, ID_FIND_TROUBLE, 0);
  HWND find = WaitForProcessWindow(m_process.Id(), u"Find");
  ASSERT_NE(find, nullptr);
  SendMessageW(GetDlgItem(find, IDC_EDIT_FIND), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"not there"));
  PressButton(find, IDOK);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows(main), (WStringArray{u"GUI-2002|A file that is not there"}));
  CloseAndWait(main);
}

// The windows a user meets, in both languages, each saved as a screenshot:
// the main window at the end of a report scan, the guide of a found trouble,
// the find dialog and the About box.
TEST_F(SolvixExeTest, TheWindowsAsAUserSeesThemInBothLanguages) {
  m_install.CopyShippedData();
  const struct {
    WString language;
    WString message;
    WString guide;
    WString find;
    WString about;
  } cases[] = {
      {u"ko_kr", u"메시지", u"가이드 [VL-3101]", u"찾기", u"Solvara 정보"},
      {u"en_us", u"Message", u"Guide [VL-3101]", u"Find", u"About Solvara"},
  };
  for (const auto& c : cases) {
    const std::string lang = ToUtf8(c.language);
    CSolvixProcess process;
    HWND main = StartScanning(process, c.language, testing::SampleReportPath());
    ASSERT_NE(main, nullptr);
    // Waits for a window of the program, saves the display and ends the
    // window with `button`; false when the window did not come.
    auto shoot = [&](WStringView caption, const std::string& shot, int button,
                     const std::function<void(HWND)>& before = {}) {
      HWND window = WaitForProcessWindow(process.Id(), caption, 120s);
      if (!window) return false;
      if (before) before(window);
      EXPECT_TRUE(testing::TakeScreenshot(shot + "-" + lang));
      PressButton(window, button);
      return WaitUntil([&] { return !IsWindow(window); });
    };
    ASSERT_TRUE(shoot(c.message, "end-message", IDOK)) << lang;
    EXPECT_TRUE(testing::TakeScreenshot("report-scan-" + lang));

    const CRemoteListView list(process.Handle(), GetDlgItem(main, IDC_LIST_RESULT));
    const WStringArray rows = list.Rows();
    int row = 0;
    while (row < static_cast<int>(rows.size()) && !StartsWith(rows[row], u"VL-3101|")) ++row;
    ASSERT_LT(row, static_cast<int>(rows.size())) << lang;
    list.Select(row);
    PostMessageW(GetDlgItem(main, IDC_LIST_RESULT), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(shoot(c.guide, "guide", IDOK)) << lang;

    PostMessageW(main, WM_COMMAND, ID_FIND_TROUBLE, 0);
    ASSERT_TRUE(shoot(c.find, "find", IDCANCEL, [](HWND find) {
      SendMessageW(GetDlgItem(find, IDC_EDIT_FIND), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Vaultline"));
    })) << lang;

    PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    ASSERT_TRUE(shoot(c.about, "about", IDOK)) << lang;

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

// The unsigned-services guide of the sample report where there is no HTML
// view (as under this Wine): the notice in the window's language, the page's
// address, and the services as plain lines. Saved as screenshots.
TEST_F(SolvixExeTest, TheUnsignedServicesGuideListsItsServicesWithoutAnHtmlView) {
  m_install.CopyShippedData();
  const struct {
    WString language;
    WString message;
    WString guide;
    WString notice;
  } cases[] = {
      {u"ko_kr", u"메시지", u"가이드 [VL-1006]", u"이 컴퓨터에는 가이드 페이지를 보여 줄 HTML 보기가 없습니다:"},
      {u"en_us", u"Message", u"Guide [VL-1006]", u"This computer has no HTML view to show the guide page:"},
  };
  for (const auto& c : cases) {
    const std::string lang = ToUtf8(c.language);
    CSolvixProcess process;
    HWND main = nullptr;
    HWND guide = OpenSampleGuide(process, c.language, c.message, u"VL-1006", c.guide, &main);
    ASSERT_NE(guide, nullptr) << lang;
    HWND view = FindWindowExW(guide, nullptr, L"SolvixGuideView", nullptr);
    HWND text = view ? FindWindowExW(view, nullptr, L"Edit", nullptr) : nullptr;
    ASSERT_NE(view, nullptr) << lang;
    if (!text) GTEST_SKIP() << "this system has an HTML view: the page shows the list itself";
    // The page is shown from the window's copy in the work folder, its list beside it.
    const WString copy = WorkFolderOf(process.Id()) + u"\\Guide";
    {
      const WString page = copy + u"\\Guide\\BRVDG-VL-1006\\" + c.language + u"\\BRVDG-VL-1006.html";
      EXPECT_EQ(WindowText(text), c.notice + u"\r\nfile://" + page +
                                      u"\r\n\r\nmsupdt64: \\??\\C:\\WINDOWS\\system32\\drivers\\msupdt64.sys\r\n"
                                      u"npkcrypt: C:\\Program Files (x86)\\NPKI\\npkcrypt.dll, INCA Internet, "
                                      u"nProtect KeyCrypt")
          << lang;
      // The page's list is there to read while the window is open.
      EXPECT_TRUE(PathExists(copy + u"\\Guide\\VL-1006\\" + c.language + u"\\data.xml"));
    }
    EXPECT_TRUE(testing::TakeScreenshot("guide-vl1006-" + lang));
    PressButton(guide, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
    EXPECT_FALSE(PathExists(m_install.Path("Data") + u"\\Guide\\VL-1006"));
    EXPECT_FALSE(PathExists(copy));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

// The display at 150% (144 dots per inch) for the programs started while
// the object lives; back as it was at the end.
class CDisplayAt144Dpi {
 public:
  CDisplayAt144Dpi() {
    DWORD size = sizeof m_dwOld;
    m_bHadValue = RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &m_dwOld, &size) ==
                  ERROR_SUCCESS;
    const DWORD dpi = 144;
    m_bSet = RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi) == ERROR_SUCCESS;
  }
  ~CDisplayAt144Dpi() {
    if (m_bHadValue) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &m_dwOld, sizeof m_dwOld);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
  }
  CDisplayAt144Dpi(const CDisplayAt144Dpi&) = delete;
  CDisplayAt144Dpi& operator=(const CDisplayAt144Dpi&) = delete;
  bool IsSet() const { return m_bSet; }

 private:
  static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
  DWORD m_dwOld = 0;
  bool m_bHadValue = false;
  bool m_bSet = false;
};

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// At 150% the ids keep their room (the column's 60 pixels grow with the
// display) and the guide, whose template is then larger than a 1024x768
// screen, opens within the work area with its Close button on it.
TEST_F(SolvixExeTest, At150PercentTheIdsShowAndTheGuideFitsTheScreen) {
  m_install.CopyShippedData();
  const CDisplayAt144Dpi display;
  ASSERT_TRUE(display.IsSet());
  const struct {
    WString language;
    WString message;
    WString guide;
  } cases[] = {
      {u"ko_kr", u"메시지", u"가이드 [VL-1006]"},
      {u"en_us", u"Message", u"Guide [VL-1006]"},
  };
  for (const auto& c : cases) {
    const std::string lang = ToUtf8(c.language);
    CSolvixProcess process;
    HWND main = nullptr;
    HWND guide = OpenSampleGuide(process, c.language, c.message, u"VL-1006", c.guide, &main);
    ASSERT_NE(guide, nullptr) << lang;
    EXPECT_EQ(SendMessageW(GetDlgItem(main, IDC_LIST_RESULT), LVM_GETCOLUMNWIDTH, 0, 0), 90) << lang;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(guide, MONITOR_DEFAULTTONEAREST), &monitor));
    RECT window{};
    RECT close{};
    GetWindowRect(guide, &window);
    GetWindowRect(GetDlgItem(guide, IDOK), &close);
    EXPECT_TRUE(Within(window, monitor.rcWork)) << lang << ": " << window.left << "," << window.top << " "
                                                << window.right << "x" << window.bottom;
    EXPECT_TRUE(Within(close, monitor.rcWork)) << lang << ": close " << close.left << "," << close.top << "-"
                                               << close.right << "," << close.bottom << " work "
                                               << monitor.rcWork.right << "x" << monitor.rcWork.bottom << " window "
                                               << window.left << "," << window.top << "-" << window.right << ","
                                               << window.bottom;
    EXPECT_TRUE(testing::TakeScreenshot("guide-144dpi-" + lang));
    PressButton(guide, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
    EXPECT_TRUE(testing::TakeScreenshot("main-144dpi-" + lang));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

// A drop that cannot be scanned is told in the window's language.
TEST_F(SolvixExeTest, DropErrorsAreToldInTheWindowsLanguage) {
  m_install.CopyShippedData();
  m_install.WriteFile("in/pack.arc", "PC1\\notes.txt=x\r\n");
  const struct {
    WString language;
    WString caption;
    WString text;
  } cases[] = {
      {u"ko_kr", u"오류", u"QrnRptV.exe를 찾을 수 없습니다."},
      {u"en_us", u"Error", u"not found QrnRptV.exe"},
  };
  for (const auto& c : cases) {
    CSolvixProcess process;
    ASSERT_TRUE(process.Start(m_install.Folder(), u"-lang " + c.language, {}));
    HWND main = process.MainWindow();
    ASSERT_NE(main, nullptr);
    // No report viewer beside the program.
    testing::PostDroppedFileToProcess(process.Handle(), main, m_install.Path("in/pack.arc"));
    HWND box = WaitForProcessWindow(process.Id(), c.caption, 60s);
    ASSERT_NE(box, nullptr) << ToUtf8(c.language);
    EXPECT_EQ(MessageBoxText(box), c.text);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(process.WaitForExit());
  }
}

// DLLs put beside the program under the names of system DLLs it uses are
// never loaded: not at start-up, not when a scan first calls into them
// (rules are deciphered with bcrypt, the list is a common control). Under
// Wine this needs the names set to "native first" (the ctest entry
// app_exe_dll_planting does that), or Wine takes its built-in copies anyway.
TEST_F(SolvixExeTest, DllsPlantedBesideTheProgramAreNeverLoaded) {
  wchar_t overrides[1024] = {};
  if (GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 1024) == 0 || !wcsstr(overrides, L"bcrypt")) {
    GTEST_SKIP() << "run by app_exe_dll_planting, with the DLL search Windows does";
  }
  const WString planted = testing::BuildBinFolder() + u"\\planted\\sx_planted_dll.dll";
  const WStringView names[] = {u"bcrypt", u"wininet", u"wintrust", u"urlmon", u"comctl32", u"psapi"};
  for (const WStringView name : names) {
    const WString copy = m_install.Folder() + u"\\" + WString(name) + u".dll";
    std::filesystem::copy_file(std::filesystem::path(std::wstring(Wc(planted))),
                               std::filesystem::path(std::wstring(Wc(copy))));
  }
  WriteOwnRules();
  HWND main = Start(u"-lang en_us");
  PressButton(main, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows(main), (WStringArray{u"GUI-2001|A file that is there"}));
  CloseAndWait(main);
  for (const WStringView name : names) {
    EXPECT_FALSE(PathExists(m_install.Folder() + u"\\" + WString(name) + u".dll.loaded")) << ToUtf8(name);
  }
}

// A process that can open the trace log can keep its lock. A scan still
// ends; the lines it could not write are counted in the next line written.
TEST_F(SolvixExeTest, AScanEndsWhileAnotherProcessKeepsTheTraceLock) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const WString logFile = win::FromW(windows) + u"\\Solvix.log";
  DeleteFileW(Wc(logFile));
  // The lock is the log file's own.
  CFile lock;
  ASSERT_EQ(lock.Open(logFile, FileAccess::kReadWrite, FileDisposition::kOpenAlways), kErrorSuccess);
  ASSERT_EQ(lock.LockForWriting(10000), kErrorSuccess);

  WriteOwnRules();
  HWND main = Start(u"-lang en_us");
  PressButton(main, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  EXPECT_EQ(Rows(main), (WStringArray{u"GUI-2001|A file that is there"}));
  std::string text;
  ASSERT_EQ(ReadWholeFile(logFile, &text), kErrorSuccess);
  EXPECT_EQ(text, "") << "nothing was written while the lock was kept";

  lock.Unlock();
  lock.Close();
  PressButton(main, IDC_BUTTON_START);
  EXPECT_EQ(Answer(u"Message"), u"Job has ended.");
  CloseAndWait(main);
  ASSERT_EQ(ReadWholeFile(logFile, &text), kErrorSuccess);
  std::istringstream lines(text);
  std::string first;
  std::getline(lines, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  WString decoded = FromAscii(first);
  DecodeEncodedLine(decoded);
  std::smatch m;
  const std::string line = ToUtf8(decoded);
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(\[TROUBLE Solvix\]\[[\d:]+\] ------Begin scan \[(\d+) lines dropped: the log was locked\])")))
      << line;
  // At least the first scan's begin, found trouble and end lines.
  EXPECT_GE(std::stoi(m[1].str()), 3);
  DeleteFileW(Wc(logFile));
}

TEST_F(SolvixExeTest, ClosingDuringARunAsksAndOkEndsTheProgram) {
  WriteOwnRules(200000);
  HWND main = Start(u"-lang en_us");
  PressButton(main, IDC_BUTTON_START);
  ASSERT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(main, IDC_STATIC_STATUS)) == u"Scaning trouble(GUI-2003)..."; }));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(Answer(u"Warning", IDCANCEL), u"Would you like to stop the scan and close the scan window?");
  EXPECT_TRUE(m_process.IsRunning());
  PostMessageW(GetDlgItem(main, IDC_LIST_RESULT), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Answer(u"Warning", IDOK), u"Would you like to stop the scan and close the scan window?");
  EXPECT_TRUE(m_process.WaitForExit());
  EXPECT_FALSE(PathExists(WorkFolderOf(m_process.Id())));
}

TEST_F(SolvixExeTest, ADroppedArchiveIsUnpackedByTheViewerAndScanned) {
  m_install.CopyShippedData();
  std::filesystem::create_directories(std::filesystem::path(std::wstring(Wc(m_install.Path("viewer")))));
  std::filesystem::copy_file(std::filesystem::path(std::wstring(Wc(testing::BuildBinFolder() + u"\\testviewer\\QrnRptV.exe"))),
                             std::filesystem::path(std::wstring(Wc(m_install.Path("viewer/QrnRptV.exe")))));
  const WString sample = testing::SampleReportPath();
  const WString sampleFolder = sample.substr(0, sample.rfind(u'\\'));
  WString pack = u"PC1\\notes.txt=" + sample + u"\r\nPC1\\Evt_Windows.txt=" + sampleFolder + u"\\Evt_Windows.txt\r\n";
  // The product's logs that the collector copied.
  for (const WStringView log : {u"Vaultline\\Logs\\VlxSvc.log", u"Vaultline\\Logs\\Freshlane.log"}) {
    pack += u"PC1\\" + WString(log) + u"=" + sampleFolder + u"\\" + WString(log) + u"\r\n";
  }
  m_install.WriteFile("in/pack.arc", ToUtf8(pack + u"PC1\\PC1.qrp=" + sample + u"\r\n"));
  m_install.WriteFile("in/empty.arc", "");
  // The command line's answer first: a rule file is open to one reader at a
  // time, so it must not scan beside the window.
  const ScanOutcome expected = ScanWithCommandLine(sample, u"en_us", m_install.Path("Data"));
  HWND main = Start(u"-lang en_us -exepath \"" + m_install.Path("viewer/QrnRptV.exe") + u"\"");

  testing::PostDroppedFileToProcess(m_process.Handle(), main, m_install.Path("in/pack.arc"));
  EXPECT_EQ(Answer(u"Message"), expected.productMissing ? u"You need to install Vlx." : u"Job has ended.");
  const WString target = WorkFolderOf(m_process.Id()) + u"\\Arc";
  std::string log;
  ASSERT_EQ(ReadWholeFile(m_install.Path("viewer/QrnRptV.log"), &log), kErrorSuccess);
  EXPECT_EQ(log, ToUtf8(ViewerCommandLine(m_install.Path("viewer/QrnRptV.exe"), m_install.Path("in/pack.arc"),
                                                target)) + "\n");
  EXPECT_TRUE(PathExists(target + u"\\PC1\\PC1.qrp"));
  EXPECT_EQ(Rows(main), expected.rows);

  // Drops come from programs without this one's rights. Forged names start
  // nothing: not the viewer, not a scan. (The error box of the drop after
  // them shows that they were handled.)
  std::filesystem::create_directories(std::filesystem::path(std::wstring(Wc(m_install.Path("in/folder.arc")))));
  const WString forged[] = {
      m_install.Path("in/pack.arc") + u"\" /target=\"C:\\windows\" \"b.arc",
      u"\\\\127.0.0.1\\share\\pack.arc",
      m_install.Path("in/folder.arc"),
      m_install.Path("in/missing.arc"),
      m_install.Path("in/missing.qrp"),
  };
  for (const WString& name : forged) testing::PostDroppedFileToProcess(m_process.Handle(), main, name);

  // An archive without a report: the message, and the files of the last one are gone.
  testing::PostDroppedFileToProcess(m_process.Handle(), main, m_install.Path("in/empty.arc"));
  EXPECT_EQ(Answer(u"Error"), u"not found qrp");
  EXPECT_FALSE(PathExists(target + u"\\PC1"));
  CloseAndWait(main);
  ASSERT_EQ(ReadWholeFile(m_install.Path("viewer/QrnRptV.log"), &log), kErrorSuccess);
  EXPECT_EQ(log, ToUtf8(ViewerCommandLine(m_install.Path("viewer/QrnRptV.exe"), m_install.Path("in/pack.arc"),
                                                target)) + "\n" +
                     ToUtf8(ViewerCommandLine(m_install.Path("viewer/QrnRptV.exe"),
                                                    m_install.Path("in/empty.arc"), target)) + "\n");
  // The viewer got each path back exactly.
  std::string args;
  ASSERT_EQ(ReadWholeFile(m_install.Path("viewer/QrnRptV.args"), &args), kErrorSuccess);
  EXPECT_EQ(args, "archive=" + ToUtf8(m_install.Path("in/pack.arc")) + "\ntarget=" + ToUtf8(target) +
                      "\narchive=" + ToUtf8(m_install.Path("in/empty.arc")) + "\ntarget=" + ToUtf8(target) + "\n");
}

}  // namespace
}  // namespace solvix
