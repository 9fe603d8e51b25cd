// The registry, file and process keywords against the real system: keys in
// both views, files with attributes and version resources, a running
// program with a DLL loaded, the check marker and a policy download.
#include <gtest/gtest.h>

#include <windows.h>

#include "checks/check_families.h"
#include "checks/computer.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/product_mgr.h"
#include "engine/trouble_context.h"
#include "engine/variable_mgr.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/shell_folders.h"
#include "platform/system_helpers.h"
#include "platform/win_handle.h"
#include "tests/checks/live_harness_win.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;
using testing::CLiveHarness;

using win::W;
// Only wraps the text and escapes nothing, so a quote inside the text would end the parameter
// early.
WString Quoted(const WString& text) { return u"\"" + text + u"\""; }

// The view flag picks the 64-bit or the 32-bit side of the registry, and RegCreateKeyExW makes
// missing parent keys, so a test can write to a path that does not exist yet. The ASSERT leaves
// this helper only: the calling test runs on after a failure here.
void SetDword(HKEY root, const WString& key, REGSAM view, const wchar_t* name, DWORD value) {
  win::CScopedKey h;
  ASSERT_EQ(RegCreateKeyExW(root, W(key), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, h.Receive(), nullptr), ERROR_SUCCESS);
  RegSetValueExW(h.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Writes REG_SZ unless the caller passes another type. REG_EXPAND_SZ marks a text whose
// %variables% the reader has to expand; the registry stores the text as it is.
void SetText(HKEY root, const WString& key, REGSAM view, const wchar_t* name, const WString& text,
             DWORD type = REG_SZ) {
  win::CScopedKey h;
  ASSERT_EQ(RegCreateKeyExW(root, W(key), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, h.Receive(), nullptr), ERROR_SUCCESS);
  // The size is in bytes and counts the terminator: "x" is (1 + 1) * 2 = 4 bytes. The cast works
  // because char16_t and wchar_t both take two bytes on Windows.
  RegSetValueExW(h.Get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// A failure of any kind to open the key counts as absent, not just a missing key.
bool KeyExists(HKEY root, const WString& key, REGSAM view) {
  win::CScopedKey h;
  if (RegOpenKeyExW(root, W(key), 0, KEY_READ | view, h.Receive()) != ERROR_SUCCESS) return false;
  return true;
}

// With null for type, data and size, RegQueryValueExW reports just whether the value is there, so
// a value of any type or length counts.
bool ValueExists(HKEY root, const WString& key, REGSAM view, const wchar_t* name) {
  win::CScopedKey h;
  if (RegOpenKeyExW(root, W(key), 0, KEY_READ | view, h.Receive()) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExW(h.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  return found;
}

// Each value is written to one view, or to both with different numbers, so an outcome shows which
// view a keyword read. A value that was the same in both would prove nothing.
TEST(SystemChecksWin, RegistryKeywordsReadTheirViews) {
  CLiveHarness h;
  testing::CScratchKey scratch(RegistryRoot::kLocalMachine);
  const WString key = scratch.SubKey();
  const WString loc = scratch.Location();
  SetDword(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, L"Mode", 7);
  SetDword(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, L"Mode", 1);
  SetText(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, L"Home", u"%windir%\\Vaultline", REG_EXPAND_SZ);
  SetText(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, L"InstallPath", u"C:\\Program Files (x86)\\Vaultline\\");
  SetText(HKEY_LOCAL_MACHINE, key + u"\\Plugins\\VaultShellExt", KEY_WOW64_32KEY, L"", u"x");

  // Plugins was created in the 32-bit view alone, so a 1 here means that exist_regkey looked
  // there. The same holds for InstallPath on the next line.
  EXPECT_EQ(h.Outcome(u"exist_regkey", Quoted(loc + u"\\Plugins")), 1);
  EXPECT_EQ(h.Outcome(u"exist_regvalue", Quoted(loc) + u" \"InstallPath\""), 1);
  // Home is in the 64-bit view alone. exist_regvalue does not see it, and the negated keyword is
  // therefore true.
  EXPECT_EQ(h.Outcome(u"exist_regvalue", Quoted(loc) + u" \"Home\""), 0);
  EXPECT_EQ(h.Outcome(u"not_exist_regvalue", Quoted(loc) + u" \"Home\""), 1);
  // The 64-bit Mode gives 7 & 6 = 6, which is true, while the 32-bit one would give 1 & 6 = 0. The
  // comparison with 1 below fails for the same reason: the compare keywords read the native view.
  EXPECT_EQ(h.Outcome(u"compare_regvalue_dword", Quoted(loc) + u" \"Mode\" & 0x6"), 1);
  EXPECT_EQ(h.Outcome(u"compare_regvalue_dword", Quoted(loc) + u" \"Mode\" == 1"), 0);
  // The stored text ends in "Vaultline" and the parameter in "VAULTLINE", so this comparison
  // ignores case.
  EXPECT_EQ(h.Outcome(u"compare_regvalue_sz", Quoted(loc) + u" \"Home\" == \"%windir%\\VAULTLINE\""), 1);
  // The number limits the depth of the search. VaultShellExt lies two levels below the location,
  // under Plugins, so depth 2 finds it and depth 1 stops at Plugins. The text may be a part of the
  // key name, in any case.
  EXPECT_EQ(h.Outcome(u"find_regkey", Quoted(loc) + u" \"shellext\" 2"), 1);
  EXPECT_EQ(h.Outcome(u"find_regkey", Quoted(loc) + u" \"shellext\" 1"), 0);

  // The native view has no such value yet.
  EXPECT_EQ(h.Code(u"installpath", Quoted(loc + u"\\InstallPath"), u"vaultline"), kErrorFileNotFound);
  // The 32-bit view has held an InstallPath since the start of the test, yet the call above
  // failed. Only this write to the 64-bit view makes the same line succeed.
  SetText(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, L"InstallPath", u"C:\\Program Files\\Vaultline\\");
  EXPECT_EQ(h.Code(u"installpath", Quoted(loc + u"\\InstallPath"), u"vaultline"), kErrorSuccess);
  WString folder;
  ASSERT_TRUE(h.Variables().GetVariable(u"installpath_vaultline", &folder));
  // The variable is named after the third argument, and the folder is kept without the trailing
  // backslash of the stored value. A line that appends "\file" to it thus gets a single separator.
  EXPECT_EQ(folder, u"C:\\Program Files\\Vaultline");
}

TEST(SystemChecksWin, StartTypeAndSpecialFolderReadTheNativeView) {
  CLiveHarness h;
  testing::TempDir dir;
  const WString folderName = dir.W();
  // The name goes into the machine's real Run key, so it borrows the last six characters of the
  // temporary folder to keep apart from other entries and other runs.
  const WString name = u"SolvixTest Tray " + folderName.substr(folderName.size() - 6);
  const WString run = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const WString approved = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  const std::wstring wname(name.begin(), name.end());
  // Nothing has been registered under this name yet, and a missing start entry is the trouble: the
  // outcome is 1 before the write and 0 after it.
  EXPECT_EQ(h.Outcome(u"check_start_type", Quoted(name)), 1);
  SetText(HKEY_LOCAL_MACHINE, run, KEY_WOW64_64KEY, wname.c_str(), u"C:\\VL\\VlxTray.exe");
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(&version));
#pragma GCC diagnostic pop
  // Windows 8 is version 6.2, so 6.1 gives false, while 6.2 and 10.0 give true. A program without
  // a manifest for newer systems is told 6.2 by GetVersionExW, which still lands on the right
  // side.
  const bool windows8OrLater = version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
  EXPECT_EQ(h.Outcome(u"check_start_type", Quoted(name)), 0);
  // Only the first byte is given; the language sets the other eleven to zero.
  const BYTE disabled[12] = {3};
  win::CScopedKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(approved), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                            key.Receive(), nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key.Get(), wname.c_str(), 0, REG_BINARY, disabled, sizeof disabled);
  // The Run entry is still in place. From Windows 8 on, the StartupApproved value overrides it and
  // the outcome turns to 1; on older systems that key has no say and it stays 0.
  EXPECT_EQ(h.Outcome(u"check_start_type", Quoted(name)), windows8OrLater ? 1 : 0);
  // Neither key is a scratch key, so both values are deleted by hand. This one goes first, while
  // the holder still has the StartupApproved key; the next call fills the same holder with the Run
  // key.
  RegDeleteValueW(key.Get(), wname.c_str());
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(run), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.Receive()), ERROR_SUCCESS);
  RegDeleteValueW(key.Get(), wname.c_str());

  testing::CScratchKey folders(RegistryRoot::kCurrentUser);
  SetText(HKEY_CURRENT_USER, folders.SubKey(), KEY_WOW64_64KEY, L"Personal", dir.W());
  SetText(HKEY_CURRENT_USER, folders.SubKey(), KEY_WOW64_64KEY, L"Desktop", u"%USERPROFILE%\\Desktop", REG_EXPAND_SZ);
  EXPECT_EQ(h.Outcome(u"check_special_folder", Quoted(folders.Location()) + u" \"Personal\""), 0);
  EXPECT_EQ(h.Outcome(u"check_special_folder", Quoted(folders.Location()) + u" \"Desktop\""), 1);
}

// The probes try a real write to learn whether it is possible, so each check is paired with a look
// at the registry that shows nothing was left behind or lost. The keys are in the 32-bit view,
// where these keywords work.
TEST(SystemChecksWin, RepairAndProbesChangeOnlyWhatTheyMay) {
  CLiveHarness h;
  testing::CScratchKey scratch(RegistryRoot::kCurrentUser);
  const WString key = scratch.SubKey();
  const WString loc = scratch.Location();
  SetText(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, L"FakeAlert", u"C:\\bad.exe");
  SetDword(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, L"Existing", 42);

  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", Quoted(loc) + u" \"FakeAlert\"", RunKind::kVerify), 1);
  // A verify run gives the same outcome as a real one but must not delete. The real run that
  // follows reports 1 for the value it found and removes it, and the third finds nothing and gives
  // 0.
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, L"FakeAlert"));
  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", Quoted(loc) + u" \"FakeAlert\""), 1);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, L"FakeAlert"));
  EXPECT_EQ(h.Outcome(u"is_exist_remove_regvalue", Quoted(loc) + u" \"FakeAlert\""), 0);

  EXPECT_EQ(h.Outcome(u"can_not_create_regkey", Quoted(loc + u"\\Probe\\Deep")), 0);
  // To create Probe\Deep the keyword also has to create Probe. Checking the upper key shows that
  // the whole new branch was taken away, not just its last key.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + u"\\Probe", KEY_WOW64_32KEY));
  EXPECT_EQ(h.Outcome(u"can_not_create_regvalue", Quoted(loc) + u" \"ProbeValue\""), 0);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, L"ProbeValue"));
  // The probe meets a value that already exists. It may neither overwrite nor delete it, which is
  // why the number is read back below and must still be 42.
  EXPECT_EQ(h.Outcome(u"can_not_create_regvalue", Quoted(loc) + u" \"Existing\""), 0);
  DWORD value = 0;
  // RegQueryValueExW reads this as the room in the buffer and then stores the real length in it,
  // so it has to be set before the call.
  DWORD size = sizeof value;
  win::CScopedKey opened;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, W(key), 0, KEY_READ | KEY_WOW64_32KEY, opened.Receive()), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(opened.Get(), L"Existing", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(h.Outcome(u"can_not_create_regvalue", Quoted(loc + u"\\New\\Key") + u" \"ProbeValue\""), 0);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + u"\\New", KEY_WOW64_32KEY));
}

TEST(SystemChecksWin, FileKeywordsOnRealFiles) {
  CLiveHarness h;
  testing::TempDir dir;
  const WString policy = dir.Write("policy.dat", std::string(150, 'p'));
  ASSERT_TRUE(SetFileAttributesW(W(policy), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const WString dll = BinFolderW() + u"\\sx_version_fixture.dll";

  EXPECT_EQ(h.Outcome(u"exist_file", Quoted(dir.W("pol*.dat"))), 1);
  EXPECT_EQ(h.Outcome(u"exist_file", Quoted(dir.W())), 1);
  EXPECT_EQ(h.Outcome(u"not_exist_file", Quoted(dir.W("*.exe"))), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_attribute", Quoted(policy) + u" == rh"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_attribute", Quoted(policy) + u" == rs"), 0);
  EXPECT_EQ(h.Outcome(u"compare_file_attribute", Quoted(dir.W() + u"\\") + u" == d"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_size", Quoted(policy) + u" > 100"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_timestamp", Quoted(dll) + u" == 4B3D3B00"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_version", Quoted(dll) + u" >= 6.0.2900.0"), 1);
  EXPECT_EQ(h.Outcome(u"compare_file_version", Quoted(dll) + u" < 6.0.2900.5512"), 0);
  EXPECT_EQ(h.Outcome(u"exist_file_description", Quoted(dll) + u" \"scan module\""), 1);
  // A file that is not there, in a folder that is or is not, has no description.
  for (const WString& absent : {dir.W("ShellGuard.dll"), dir.W("NoFolder\\ShellGuard.dll")}) {
    EXPECT_EQ(h.Outcome(u"exist_file_description", Quoted(absent) + u" \"ShellGuard\""), 0) << ToUtf8(absent);
  }
  SetFileAttributesW(W(policy), FILE_ATTRIBUTE_NORMAL);

  const WString probe = dir.W() + u"\\Quarantine\\probe.tmp";
  EXPECT_EQ(h.Outcome(u"can_not_create_file", Quoted(probe)), 0);
  EXPECT_FALSE(PathExists(dir.W() + u"\\Quarantine"));
  EXPECT_EQ(h.Outcome(u"can_not_create_file", Quoted(policy)), 1);
  EXPECT_TRUE(PathExists(policy));

  EXPECT_EQ(h.Outcome(u"check_temppath", u"\"%temp%\""), 1);
  EXPECT_EQ(h.Outcome(u"check_temppath", u"\"%windir%\""), 0);
}

TEST(SystemChecksWin, PolicyFileDownloadAndSignature) {
  CLiveHarness h;
  std::string unsignedBytes;
  ASSERT_EQ(ReadWholeFile(BinFolderW() + u"\\sx_version_fixture.dll", &unsignedBytes), kErrorSuccess);
  testing::CTestHttpServer server;
  server.SetAnswer("/policy/unsigned.cab", {200, unsignedBytes, "", ""});
  // The guarded product's own folder in the temporary folder, as a user's
  // program makes it: what it holds survives the check in a scan and in a
  // verify run.
  WString temp;
  CreateSystemShellFolders()->GetTempFolder(&temp);
  const WString vendor = temp + u"Vaultline";
  const WString productLog = vendor + u"\\Logs\\product.log";
  WStringArray made;
  ASSERT_TRUE(CreateFolderTree(vendor + u"\\Logs", &made));
  ASSERT_EQ(WriteWholeFile(productLog, "the product's own log"), kErrorSuccess);
  for (const RunKind kind : {RunKind::kLive, RunKind::kVerify}) {
    EXPECT_EQ(h.Outcome(u"check_policy_file", Quoted(server.Url("/policy/unsigned.cab")) + u" \"sx_unsigned.cab\"", kind),
              1);
    EXPECT_EQ(h.Outcome(u"check_policy_file", Quoted(server.Url("/policy/missing.cab")) + u" \"sx_missing.cab\"", kind),
              1);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(productLog, &bytes), kErrorSuccess);
    EXPECT_EQ(bytes, "the product's own log");
  }
  RemoveFile(productLog);
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveFolder(*it);

  std::string signedBytes;
  if (ReadWholeFile(BinFolderW() + u"\\sx_version_fixture_signed.dll", &signedBytes) != kErrorSuccess) {
    GTEST_SKIP() << "no signing tool in this build";
  }
  server.SetAnswer("/policy/signed.cab", {200, signedBytes, "", ""});
  EXPECT_EQ(h.Outcome(u"check_policy_file", Quoted(server.Url("/policy/signed.cab")) + u" \"sx_signed.cab\""), 0);
  // The download's own folder is gone with it.
  CFindFile find;
  FindData entry;
  EXPECT_EQ(find.First(temp + u"Vaultline\\SolvezTmp\\Solvix*", &entry), kErrorFileNotFound) << ToUtf8(entry.m_strName);
}

TEST(SystemChecksWin, ProcessKeywordsSeeARunningProgramAndItsDll) {
  testing::TempDir dir;
  const WString host = dir.W("VlxAgent.exe");
  // The copy gets a path no other process runs from, so matches on the full path can come from
  // this test's program alone.
  ASSERT_TRUE(CopyFileW(W(BinFolderW() + u"\\sx_module_host.exe"), W(host), FALSE));
  const WString dll = BinFolderW() + u"\\sx_version_fixture.dll";
  {
    testing::CModuleHost running(host, dll);
    ASSERT_TRUE(running.IsReady());
    CLiveHarness h;
    // The process keywords work on a list taken by Refresh, so it has to come after the host
    // reports that it is ready with its DLL loaded.
    ASSERT_EQ(h.Processes().Refresh(), kErrorSuccess);
    EXPECT_EQ(h.Outcome(u"exist_process", Quoted(host)), 1);
    EXPECT_EQ(h.Outcome(u"not_exist_process", Quoted(dir.W("Other.exe"))), 1);
    EXPECT_EQ(h.Outcome(u"exist_inject", Quoted(dll)), 1);
    // The program's own image is also in its module list, but it does not count as an injected
    // module.
    EXPECT_EQ(h.Outcome(u"exist_inject", Quoted(host)), 0);
    EXPECT_EQ(h.Outcome(u"exist_process_and_module", u"process=" + host + u",module=\"" + dll + u"\""), 1);
    EXPECT_EQ(h.Outcome(u"exist_process_and_module", u"process=" + host + u",module=%sysdir%\\notthere.dll"), 0);
    EXPECT_EQ(h.Outcome(u"exist_run_under_path", Quoted(dir.W() + u"\\")), 1);
  }
  // The host ended with the block above. A new harness takes a new list, in which the path must be
  // gone.
  CLiveHarness after;
  ASSERT_EQ(after.Processes().Refresh(), kErrorSuccess);
  EXPECT_EQ(after.Outcome(u"exist_process", Quoted(host)), 0);
}

TEST(SystemChecksWin, CanNotExecuteRunsTheMarkerWhereItIsAsked) {
  CLiveHarness h;
  testing::TempDir dir;
  const WString probe = dir.W() + u"\\Sandbox\\Inner\\svchk_probe.exe";
  // An outcome of 0 means that the marker could be run from there. Sandbox and Inner both had to
  // be created for it, and the check of the upper folder covers the two.
  EXPECT_EQ(h.Outcome(u"can_not_execute", Quoted(probe)), 0);
  EXPECT_FALSE(PathExists(dir.W() + u"\\Sandbox"));
}

}  // namespace
}  // namespace solvix
