// The platform and WMI keywords on the real system under Wine: GetOsCode in
// a probe program that Wine tells one Windows version after another, the
// processor, the page-table count and the browser as this system answers,
// and the repository verification with a stand-in winmgmt.exe in a folder
// the test names as the system folder, with the system's own, and with
// copies planted beside the program, which never run.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/check_platform.h"
#include "checks/computer.h"
#include "checks/wmi/wmi_check.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/os_version.h"
#include "platform/redirector.h"
#include "platform/registry.h"
#include "platform/win_handle.h"
#include "platform/wmi_query.h"
#include "streams/rule_key_setting.h"
#include "tests/checks/check_test_support.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::CCheckHarness;

// Wine answers a program with the Windows version named under its
// AppDefaults key; the key goes away with the object.
class CWineVersionFor {
 public:
  CWineVersionFor(const WString& exeName, const WString& version)
      : m_strKey(u"Software\\Wine\\AppDefaults\\" + exeName) {
    win::CScopedKey key;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, win::W(m_strKey), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              key.Receive(), nullptr),
              ERROR_SUCCESS);
    const DWORD bytes = static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(key.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(win::W(version)), bytes),
              ERROR_SUCCESS);
  }
  ~CWineVersionFor() { RegDeleteTreeW(HKEY_CURRENT_USER, win::W(m_strKey)); }

 private:
  WString m_strKey;
};

TEST(GetOsCodeWine, TheCodeOfEachWindowsVersionWineCanBe) {
  const struct {
    const char16_t* wineVersion;
    const char* expected;  // code, service pack, architecture (console text)
  } cases[] = {
      {u"winxp64", "8 2 9\r\n"},   // 5.2 workstation, the 64-bit XP edition
      {u"winxp", "11 3 9\r\n"},    // 5.1 SP3
      {u"win2003", "12 2 9\r\n"},  // 5.2 server
      {u"vista", "13 2 9\r\n"},
      {u"win2008", "14 2 9\r\n"},
      {u"win7", "16 1 9\r\n"},     // 6.1 SP1
      {u"win8", "18 0 9\r\n"},
      {u"win81", "19 0 9\r\n"},    // reports 6.2, truly 6.3
      {u"win10", "22 0 9\r\n"},    // reports 6.2, truly 10.0.18362
  };
  for (const auto& c : cases) {
    const CWineVersionFor version(u"sx_os_code_probe.exe", c.wineVersion);
    const testing::ProgramResult r = testing::RunProgram("sx_os_code_probe", {});
    EXPECT_EQ(r.exitCode, 0) << ToUtf8(c.wineVersion);
    EXPECT_EQ(r.out, c.expected) << ToUtf8(c.wineVersion);
  }
}

// The live keywords through this computer's own adapters.
class LiveOsChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    h.platform.m_pOs = m_pOs.get();
    h.platform.m_pRegistry = m_pRegistry.get();
  }
  std::unique_ptr<IOsInformation> m_pOs = CreateSystemOsInformation();
  std::unique_ptr<IRegistry> m_pRegistry = CreateSystemRegistry();
  CCheckHarness h;
};

TEST_F(LiveOsChecks, TheProcessorAndTheSystemOfThisPrefix) {
  EXPECT_EQ(m_pOs->GetNativeProcessorArchitecture(), kProcessorX64);
  EXPECT_EQ(h.Outcome(u"check_processor_arch", u"X64,ia64"), 1);
  EXPECT_EQ(h.Outcome(u"check_processor_arch", u"x86"), 0);
  // A new prefix is Windows 7 SP1.
  EXPECT_EQ(h.Outcome(u"check_os", u"win7sp1,==,x"), 1);
  EXPECT_EQ(h.Outcome(u"check_os", u"vista,<=,win8"), 1);
  EXPECT_EQ(h.Outcome(u"check_os", u"win8,<=,-1"), 0);
}

// Wine answers the performance class but keeps no kernel memory: no page in
// either pool and no free page-table entry. The check then judges nothing
// rather than call this machine short of entries.
TEST_F(LiveOsChecks, WinesKernelKeepsNoPageTableCountAndTheCheckJudgesNothing) {
  KernelMemoryCounts counts;
  ASSERT_EQ(m_pOs->QueryKernelMemoryCounts(&counts), kErrorSuccess);
  EXPECT_EQ(counts.m_dwPagedPoolPages, 0u);
  EXPECT_EQ(counts.m_dwNonPagedPoolPages, 0u);
  EXPECT_EQ(counts.m_dwFreeSystemPtes, 0u);
  const testing::LineResult r = h.Run(u"check_memory_and", u"FreeSystemPageTableEntries");
  EXPECT_EQ(r.code, kErrorNotFound);
  EXPECT_EQ(r.andFlag, -1);
  EXPECT_EQ(h.Run(u"check_memory_and", u"Other").code, kErrorBadFormat);
}

// Wine's browser is Internet Explorer 11: "Version" says 9.11, the version
// the check reads is "svcVersion".
TEST_F(LiveOsChecks, TheBrowserVersionFromTheRegistry) {
  CRegKey key;
  ASSERT_EQ(key.OpenForRead(RegistryRoot::kLocalMachine, u"Software\\Microsoft\\Internet Explorer"), kErrorSuccess);
  WString version;
  WString oldVersion;
  ASSERT_EQ(ReadRegistryText(key, u"svcVersion", 4096, &version), kErrorSuccess);
  ASSERT_EQ(ReadRegistryText(key, u"Version", 4096, &oldVersion), kErrorSuccess);
  ASSERT_EQ(version.substr(0, 3), u"11.") << ToUtf8(version);
  ASSERT_EQ(oldVersion.substr(0, 5), u"9.11.") << ToUtf8(oldVersion);
  EXPECT_EQ(h.Outcome(u"ie", u"\"version\" == " + version), 1) << ToUtf8(version);
  EXPECT_EQ(h.Outcome(u"ie", u"\"version\" == " + oldVersion), 0) << ToUtf8(oldVersion);
  EXPECT_EQ(h.Outcome(u"ie", u"\"version\" >= 10.0.0.0"), 1);
  EXPECT_EQ(h.Outcome(u"ie", u"\"version\" >= 99.0.0.0"), 0);
}

// Puts a copy of a program somewhere and removes it with the object, or
// moves a program aside and back.
class CPlacedFile {
 public:
  static CPlacedFile Copy(const WString& from, const WString& to) {
    EXPECT_TRUE(CopyFileW(win::W(from), win::W(to), FALSE)) << GetLastError();
    return CPlacedFile(to, WString());
  }
  static CPlacedFile MoveAside(const WString& path) {
    const WString aside = path + u".sx-aside";
    if (!MoveFileExW(win::W(path), win::W(aside), MOVEFILE_REPLACE_EXISTING)) return CPlacedFile(WString(), WString());
    return CPlacedFile(aside, path);
  }
  CPlacedFile(CPlacedFile&& other) noexcept
      : m_strPath(std::exchange(other.m_strPath, WString())), m_strRestore(std::move(other.m_strRestore)) {}
  ~CPlacedFile() {
    if (m_strPath.empty()) return;
    if (m_strRestore.empty()) {
      DeleteFileW(win::W(m_strPath));
    } else {
      MoveFileExW(win::W(m_strPath), win::W(m_strRestore), MOVEFILE_REPLACE_EXISTING);
    }
  }

 private:
  CPlacedFile(WString path, WString restore) : m_strPath(std::move(path)), m_strRestore(std::move(restore)) {}
  WString m_strPath;
  WString m_strRestore;
};

// check_wmi with this system's own adapters, the bundled settings file, a
// folder of the test's own as the system folder (where a stand-in for
// winmgmt.exe can answer) and a work folder for the tool's log.
class LiveWmiCheck : public LiveOsChecks {
 protected:
  void SetUp() override {
    LiveOsChecks::SetUp();
    h.platform.m_pTools = m_pTools.get();
    h.platform.m_strSystemFolder = m_system.W();
    h.env.m_strScanTempFolder = m_work.W();
    h.env.m_ruleBundle = CRuleBundle::Unsigned(testing::BinFolderW() + u"\\Data");
    h.env.m_settings = CRunSettings::Read(h.env.m_ruleBundle);
    h.variables.SetVariable(u"temp", m_temp.W());
    ASSERT_TRUE(PathExists(h.env.m_ruleBundle.Folder() + u"\\Solvara.ini"));
    DeleteFileW(win::W(Planted() + u".started"));
  }
  WString SettingsText() const {
    WString text;
    EXPECT_EQ(ReadSettingsText(h.env.m_ruleBundle, &text), kErrorSuccess);
    return text;
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_ANSWER", nullptr);
    SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_DELAY_MS", nullptr);
    DeleteFileW(win::W(Planted() + u".started"));
  }
  // Beside the program, where CreateProcess looks first for a bare name.
  static WString Planted() { return testing::BinFolderW() + u"\\winmgmt.exe"; }
  static CPlacedFile PlaceDouble(const WString& path) {
    return CPlacedFile::Copy(testing::BinFolderW() + u"\\sx_fake_winmgmt.exe", path);
  }
  CPlacedFile PlaceDoubleInTheSystemFolder() { return PlaceDouble(m_system.W() + u"\\winmgmt.exe"); }
  static WString RealSystemFolder() {
    WString folder;
    EXPECT_EQ(GetSystemFolder(&folder), kErrorSuccess);
    return folder;
  }
  std::string Log() const {
    std::string bytes;
    (void)ReadWholeFile(m_work.W() + u"\\winmgmt.log", &bytes);
    return bytes;
  }

  std::unique_ptr<IToolRunner> m_pTools = CreateSystemToolRunner();
  testing::TempDir m_temp;
  testing::TempDir m_system;
  testing::TempDir m_work;
};

TEST_F(LiveWmiCheck, TheSystemFoldersToolDecidesBothWays) {
  const CPlacedFile placed = PlaceDoubleInTheSystemFolder();
  SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_ANSWER", L"inconsistent");
  EXPECT_EQ(h.Outcome(u"check_wmi", u"0"), 1);
  EXPECT_EQ(Log(), "WMI repository is inconsistent\r\r\n");
  SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_ANSWER", L"consistent");
  EXPECT_EQ(h.Outcome(u"check_wmi", u"0"), 0);
  EXPECT_EQ(Log(), "WMI repository is consistent\r\r\n");  // the old log went first
}

TEST_F(LiveWmiCheck, TheCheckWaitsForTheToolAndThenTheGivenSeconds) {
  const CPlacedFile placed = PlaceDoubleInTheSystemFolder();
  // The tool answers only after two seconds: a check that did not wait for
  // it would search an empty log.
  SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_ANSWER", L"inconsistent");
  SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_DELAY_MS", L"2000");
  const DWORD start = GetTickCount();
  EXPECT_EQ(h.Outcome(u"check_wmi", u"1"), 1);
  EXPECT_GE(GetTickCount() - start, 3000u);  // the tool's two seconds and the rule's one
}

TEST_F(LiveWmiCheck, TheSystemFolderIsTheOneWindowsNames) {
  wchar_t system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(RealSystemFolder(), win::FromW(system, n));
}

// Downloads, where the program usually starts from, is open to every user:
// a winmgmt.exe put beside the program must never run with its rights.
TEST_F(LiveWmiCheck, AWinmgmtBesideTheProgramNeverRunsTheSystemsOwnDoes) {
  h.platform.m_strSystemFolder = RealSystemFolder();
  ASSERT_TRUE(PathExists(h.platform.m_strSystemFolder + u"\\winmgmt.exe"));
  const CPlacedFile planted = PlaceDouble(Planted());
  SetEnvironmentVariableW(L"SX_FAKE_WINMGMT_ANSWER", L"inconsistent");
  CTroubleContext context(&h.env);
  bool consistent = false;
  EXPECT_EQ(VerifyWmiRepository(&context, &consistent, 0, SettingsText()), kErrorSuccess);
  EXPECT_TRUE(consistent);
  EXPECT_EQ(h.Outcome(u"check_wmi", u"0"), 0);
  EXPECT_FALSE(PathExists(Planted() + u".started"));
  EXPECT_EQ(Log().find("inconsistent"), std::string::npos);
}

TEST_F(LiveWmiCheck, WithoutTheSystemsWinmgmtTheVerificationIsNotCalled) {
  h.platform.m_strSystemFolder = RealSystemFolder();
  const CPlacedFile aside = CPlacedFile::MoveAside(h.platform.m_strSystemFolder + u"\\winmgmt.exe");
  ASSERT_FALSE(PathExists(h.platform.m_strSystemFolder + u"\\winmgmt.exe"));
  // Not even then does a copy beside the program stand in for it.
  const CPlacedFile planted = PlaceDouble(Planted());
  CTroubleContext context(&h.env);
  bool consistent = false;
  EXPECT_EQ(VerifyWmiRepository(&context, &consistent, 0, SettingsText()),
            kErrorFunctionNotCalled);
  EXPECT_TRUE(consistent);
  EXPECT_EQ(h.Outcome(u"check_wmi", u"0"), 0);
  EXPECT_FALSE(PathExists(m_work.W() + u"\\winmgmt.log"));
  EXPECT_FALSE(PathExists(Planted() + u".started"));
}

// The CIMOM key of WMI, put back as it was when the object ends.
class CCimomKeyGuard {
 public:
  static constexpr const char16_t* kKey = u"SOFTWARE\\Microsoft\\WBEM\\CIMOM";
  CCimomKeyGuard() {
    m_bExisted = RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)), 0, KEY_READ, m_key.Receive()) == 0;
    if (!m_bExisted) {
      EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                m_key.Receive(), nullptr),
                0);
    }
    for (Saved& saved : m_saved) {
      DWORD size = sizeof saved.value;
      saved.present = RegQueryValueExW(m_key.Get(), saved.name, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&saved.value), &size) == 0;
    }
    Clear();
  }
  ~CCimomKeyGuard() {
    Clear();
    if (!m_bExisted) {
      m_key.Reset();
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)));
      return;
    }
    win::CScopedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)), 0, KEY_SET_VALUE, key.Receive()) != 0) return;
    for (const Saved& saved : m_saved) {
      if (saved.present) {
        RegSetValueExW(key.Get(), saved.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved.value), 4);
      }
    }
  }
  void Clear() {
    win::CScopedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)), 0, KEY_SET_VALUE, key.Receive()) != 0) return;
    for (const Saved& saved : m_saved) RegDeleteValueW(key.Get(), saved.name);
  }
  // The value, or -1 when it is not there.
  static std::int64_t Value(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, win::W(WString(kKey)), name, RRF_RT_ANY, &type, &value, &size) != 0) {
      return -1;
    }
    return type == REG_DWORD ? static_cast<std::int64_t>(value) : -2;
  }

 private:
  struct Saved {
    const wchar_t* name;
    DWORD value = 0;
    bool present = false;
  };
  Saved m_saved[2] = {{L"Logging"}, {L"Log File Max Size"}};
  bool m_bExisted = false;
  win::CScopedKey m_key;
};

// Windows XP's branch for real: the 64-bit XP edition (code 8, service pack
// 2) switches WMI logging on, runs the repository upgrade through the
// rundll32.exe of the system folder (a folder of the test's own, with a
// stand-in, unless a test says otherwise) and searches the set-up log it
// wrote; a verify run stops before any of that.
class WmiXpWine : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    m_strLog = win::FromW(windows) + u"\\system32\\wbem\\logs\\setup.log";
    DeleteFileW(win::W(PlantedCalls()));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"SX_FAKE_SETUP_LOG", nullptr);
    DeleteFileW(win::W(PlantedCalls()));
    DeleteFileW(win::W(m_strLog));
  }
  WString Calls() const { return m_system.W() + u"\\rundll32_calls.txt"; }
  // What a copy planted beside the program would note, had it run.
  static WString PlantedCalls() { return testing::BinFolderW() + u"\\rundll32_calls.txt"; }
  std::string Probe(const char* kind, bool realSystem = false) {
    std::vector<std::string> args{kind, ToUtf8(testing::BinFolderW() + u"\\Data")};
    if (!realSystem) args.push_back(ToUtf8(m_system.W()));
    const testing::ProgramResult r = testing::RunProgram("sx_wmi_probe", args);
    EXPECT_EQ(r.exitCode, 0);
    return r.out;
  }
  static std::string Text(const WString& path) {
    std::string bytes;
    (void)ReadWholeFile(path, &bytes);
    return bytes;
  }
  std::string CallsText() const { return Text(Calls()); }

  CWineVersionFor m_xp{u"sx_wmi_probe.exe", u"winxp64"};
  CCimomKeyGuard m_cimom;
  testing::TempDir m_system;
  CPlacedFile m_rundll =
      CPlacedFile::Copy(testing::BinFolderW() + u"\\sx_fake_rundll32.exe", m_system.W() + u"\\rundll32.exe");
  WString m_strLog;
};

TEST_F(WmiXpWine, TheUpgradeToolRunsAfterLoggingIsSwitchedOnAndItsLogDecides) {
  SetEnvironmentVariableW(L"SX_FAKE_SETUP_LOG", L"(Mon Dec 14 07:55:02 2026) : Inconsistent repository detected");
  EXPECT_EQ(Probe("live"), "0 0\r\n");
  EXPECT_EQ(CallsText(), "\"" + ToUtf8(m_system.W()) + "\\rundll32.exe\" " + ToUtf8(m_system.W()) +
                             "\\wbem\\WBemupgd.dll,UpgradeRepository\r\n");
  EXPECT_EQ(CCimomKeyGuard::Value(L"Logging"), 1);
  EXPECT_EQ(CCimomKeyGuard::Value(L"Log File Max Size"), 65536);
  SetEnvironmentVariableW(L"SX_FAKE_SETUP_LOG", L"(Mon Dec 14 07:55:09 2026) : Repository upgrade completed");
  EXPECT_EQ(Probe("live"), "0 1\r\n");
}

TEST_F(WmiXpWine, AVerifyRunWritesNothingAndRunsNothing) {
  ASSERT_EQ(WriteWholeFile(m_strLog, "Inconsistent repository\r\n"), kErrorSuccess);
  EXPECT_EQ(Probe("verify"), "0 1\r\n");
  EXPECT_EQ(CallsText(), "");
  EXPECT_EQ(CCimomKeyGuard::Value(L"Logging"), -1);
  EXPECT_EQ(CCimomKeyGuard::Value(L"Log File Max Size"), -1);
  std::string log;
  EXPECT_EQ(ReadWholeFile(m_strLog, &log), kErrorSuccess);
  EXPECT_EQ(log, "Inconsistent repository\r\n");
}

// A Rundll32.exe beside the program never runs; the system's own does.
TEST_F(WmiXpWine, ARundll32BesideTheProgramNeverRuns) {
  const CPlacedFile planted =
      CPlacedFile::Copy(testing::BinFolderW() + u"\\sx_fake_rundll32.exe", testing::BinFolderW() + u"\\Rundll32.exe");
  SetEnvironmentVariableW(L"SX_FAKE_SETUP_LOG", L"(Mon Dec 14 07:55:02 2026) : Inconsistent repository detected");
  EXPECT_EQ(Probe("live", true), "0 1\r\n");
  EXPECT_FALSE(PathExists(PlantedCalls()));
  EXPECT_EQ(CallsText(), "");
  EXPECT_EQ(CCimomKeyGuard::Value(L"Logging"), 1);  // it did get that far
}

TEST_F(WmiXpWine, XpWithServicePack3RunsNoTool) {
  const CWineVersionFor xpSp3(u"sx_wmi_probe.exe", u"winxp");
  EXPECT_EQ(Probe("live"), "0 1\r\n");
  EXPECT_EQ(CallsText(), "");
  EXPECT_EQ(CCimomKeyGuard::Value(L"Logging"), -1);
}

}  // namespace
}  // namespace solvix

namespace solvix {
namespace {

// The start-up query on a thread of its own, as the program's WMI job runs
// it, against Wine's WMI.
TEST(WmiStartupQueryWine, EveryStepRunsOnWinesWmi) {
  WmiQueryResult result;
  std::thread job([&] { result = QueryWmiFreeSystemPageTableEntries(); });
  job.join();
  EXPECT_EQ(static_cast<int>(result.m_eFailedStep), static_cast<int>(WmiQueryStep::kNone)) << result.m_nError;
  EXPECT_TRUE(result.m_bConnected);
  // Wine 8's WMI knows the class but lists no object of it: no value.
  EXPECT_FALSE(result.m_bHasValue);
}

}  // namespace
}  // namespace solvix
