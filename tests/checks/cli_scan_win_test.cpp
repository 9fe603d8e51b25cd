// solvix-cli scan on this computer, as a user runs it, over a data folder
// whose rules use the registry, file and process keywords. The test prepares
// the computer (keys in both views, an install folder, a running program with
// a DLL loaded) and expects exactly the troubles that state implies.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/file.h"
#include "platform/win_handle.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;
using testing::ProgramResult;
using testing::RunCliOnUnsignedRules;
using testing::RunProgram;

// SetUp writes this to Solvara.ini and WriteRules passes it to the encrypt command. The two must
// agree, or the scan cannot read the rules.
constexpr char kRuleKey[] = "7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E";

using win::W;

// Opens the key or creates it with its missing parents, in the registry view given by the flag. An
// ASSERT that fails here leaves this helper but not the test that called it.
void SetValue(HKEY root, const WString& key, REGSAM view, const wchar_t* name, DWORD type, const void* data,
              DWORD size) {
  win::CScopedKey h;
  ASSERT_EQ(RegCreateKeyExW(root, W(key), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, h.Receive(), nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

void SetText(HKEY root, const WString& key, REGSAM view, const wchar_t* name, const WString& text) {
  // The registry wants the size in bytes with the closing zero counted: "6.0" takes (3 + 1) * 2 =
  // 8.
  SetValue(root, key, view, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the marker is not
  // expanded again. The marker must not be empty, since an empty one is found at each position and
  // the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class CliScanWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before a test writes rules under "Troubles/".
    std::filesystem::create_directory(m_data.path() / "Troubles");
    m_data.Write("Solvara.ini", std::string("[Rules]\r\nFileKey=") + kRuleKey + "\r\n");
  }

  // Enciphers plain rule text into the data folder with the rules tool.
  void WriteRules(const std::string& name, const std::string& text) {
    // The readable text is a passing file in the data folder. It is removed after the tool has
    // run, so the scan meets just the enciphered rules.
    const WString plain = m_data.Write("plain.txt", text);
    const ProgramResult r = RunProgram(
        "solvix-cli", {"rules", "encrypt", ToUtf8(plain), ToUtf8(m_data.W(name)), "--key", kRuleKey});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::filesystem::remove(m_data.path() / "plain.txt");
  }

  testing::TempDir m_data;
};

TEST_F(CliScanWin, FindsExactlyTheTroublesThePreparedStateImplies) {
  testing::CScratchKey machine(RegistryRoot::kLocalMachine);
  testing::CScratchKey user(RegistryRoot::kCurrentUser);
  const WString hklm = machine.SubKey();
  const WString hkcu = user.SubKey();

  // Vaultline is installed: its key in the redirected view, its install path
  // in the native one, and its service program running with a DLL loaded.
  testing::TempDir install;
  const WString service = install.W("VlxSvc.exe");
  ASSERT_TRUE(CopyFileW(W(BinFolderW() + u"\\sx_module_host.exe"), W(service), FALSE));
  const WString dll = BinFolderW() + u"\\sx_version_fixture.dll";
  SetText(HKEY_LOCAL_MACHINE, hklm + u"\\Vaultline", KEY_WOW64_32KEY, L"Version", u"6.0");
  SetText(HKEY_LOCAL_MACHINE, hklm + u"\\Vaultline", KEY_WOW64_64KEY, L"InstallPath", install.W() + u"\\");
  const DWORD mode = 6;
  SetValue(HKEY_LOCAL_MACHINE, hklm + u"\\Vaultline", KEY_WOW64_64KEY, L"RealtimeMode", REG_DWORD, &mode, 4);
  SetText(HKEY_CURRENT_USER, hkcu + u"\\Run", KEY_WOW64_32KEY, L"FakeAlert", u"C:\\fake\\alert.exe");
  const WString readOnly = install.Write("policy.dat", std::string(300, 'p'));
  ASSERT_TRUE(SetFileAttributesW(W(readOnly), FILE_ATTRIBUTE_READONLY));
  testing::CModuleHost running(service, dll);
  ASSERT_TRUE(running.IsReady());

  const std::string keyM = ToUtf8(u"HKLM\\" + hklm);
  const std::string keyU = ToUtf8(u"HKCU\\" + hkcu);
  const std::string dllPath = ToUtf8(dll);
  const std::string installPath = ToUtf8(install.W());
  auto fill = [&](const std::string& text) {
    return Replace(Replace(Replace(Replace(text, "$M", keyM), "$U", keyU), "$DLL", dllPath), "$INSTALL", installPath);
  };

  // The antivirus product is not installed; Vaultline, the last block, is.
  WriteRules("product.db", fill("product=v5ez2007\n"
                                "installpath=\"$M\\V5EZ2007\\InstallPath\"\n"
                                "exist_regvalue_and=\"$M\\V5EZ2007\" \"InstallPath\"\n"
                                "\n"
                                "product=vaultline\n"
                                "installpath=\"$M\\Vaultline\\InstallPath\"\n"
                                "exist_regkey_and=\"$M\\Vaultline\"\n"
                                "exist_file_and=\"%installpath%\\VlxSvc.exe\"\n"));
  WriteRules("Troubles/registry.db", fill("id=E2E-R01\n"
                                          "product=vaultline\n"
                                          "description_en_us=Real-time scan runs in reduced mode\n"
                                          "compare_regvalue_dword_and=\"$M\\Vaultline\" \"RealtimeMode\" & 0x2\n"
                                          "not_exist_regvalue_and=\"$M\\Vaultline\" \"RealtimeMode\"\n"
                                          "\n"
                                          "id=E2E-R02\n"
                                          "product=vaultline\n"
                                          "description_en_us=Vaultline settings key is missing\n"
                                          "not_exist_regkey_and=\"$M\\Vaultline\"\n"
                                          "\n"
                                          "id=E2E-R03\n"
                                          "product=common\n"
                                          "description_en_us=A fake alert starts with Windows\n"
                                          "is_exist_remove_regvalue_and=\"$U\\Run\" \"FakeAlert\"\n"
                                          "\n"
                                          "id=E2E-R04\n"
                                          "product=common\n"
                                          "description_en_us=Settings cannot be written\n"
                                          "can_not_create_regkey_or=\"$U\\Probe\\Deep\"\n"
                                          "can_not_create_regvalue_or=\"$U\\Run\" \"Probe\"\n"
                                          "\n"
                                          "id=E2E-R05\n"
                                          "product=v5ez2007\n"
                                          "description_en_us=Antivirus engine key is missing\n"
                                          "not_exist_regkey_and=\"$M\\V5EZ2007\"\n"));
  WriteRules("Troubles/files.db", fill("id=E2E-F01\n"
                                       "product=vaultline\n"
                                       "description_en_us=Policy file is read-only\n"
                                       "compare_file_attribute_and=\"%installpath%\\policy.dat\" == r\n"
                                       "compare_file_size_and=\"%installpath%\\policy.dat\" > 100\n"
                                       "\n"
                                       "id=E2E-F02\n"
                                       "product=common\n"
                                       "description_en_us=Scan module is too old\n"
                                       "compare_file_version_and=\"$DLL\" < 6.0.2900.0\n"
                                       "\n"
                                       "id=E2E-F03\n"
                                       "product=common\n"
                                       "description_en_us=Scan module present\n"
                                       "exist_file_description_and=\"$DLL\" \"Scan Module\"\n"
                                       "compare_file_timestamp_and=\"$DLL\" == 4B3D3B00\n"
                                       "\n"
                                       "id=E2E-F04\n"
                                       "product=vaultline\n"
                                       "description_en_us=Install folder is not writable\n"
                                       "can_not_create_file_and=\"%installpath%\\Probe\\test.tmp\"\n"));
  WriteRules("Troubles/process.db", fill("id=E2E-P01\n"
                                         "product=vaultline\n"
                                         "description_en_us=Service runs with the scan module\n"
                                         "exist_process_and=\"%installpath%\\VlxSvc.exe\"\n"
                                         "exist_process_and_module_and=process=%installpath%\\VlxSvc.exe,module=\"$DLL\"\n"
                                         "exist_run_under_path_and=\"$INSTALL\"\n"
                                         "\n"
                                         "id=E2E-P02\n"
                                         "product=vaultline\n"
                                         "description_en_us=Service is not running\n"
                                         "not_exist_process_and=\"%installpath%\\VlxSvc.exe\"\n"
                                         "\n"
                                         "id=E2E-P03\n"
                                         "product=common\n"
                                         "description_en_us=Programs cannot run from the install folder\n"
                                         "can_not_execute_and=\"$INSTALL\\Check\\svchk_probe.exe\"\n"));

  const ProgramResult r =
      RunCliOnUnsignedRules({"scan", "--data", ToUtf8(m_data.W()), "--json", "--lang", "en_US"});
  SetFileAttributesW(W(readOnly), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(nlohmann::json::accept(r.out)) << r.out << r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out);
  std::vector<std::string> ids;
  for (const auto& row : result["rows"]) ids.push_back(row["id"].get<std::string>());
  // The trouble files are walked in the order the folder lists them.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"E2E-F01", "E2E-F03", "E2E-P01", "E2E-R01", "E2E-R03"})) << r.out << r.err;
  EXPECT_EQ(result["productMissing"], false);
  EXPECT_EQ(r.exitCode, 1);

  // The repair removed the value; the probes left nothing behind.
  win::CScopedKey run;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, W(hkcu + u"\\Run"), 0, KEY_READ | KEY_WOW64_32KEY, run.Receive()), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(run.Get(), L"FakeAlert", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(run.Get(), L"Probe", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  HKEY probe = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, W(hkcu + u"\\Probe"), 0, KEY_READ | KEY_WOW64_32KEY, &probe),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(install.path() / "Probe"));
  EXPECT_FALSE(std::filesystem::exists(install.path() / "Check"));
}


// The antivirus product found through its install path gets its logs of the
// last five days exported by its own tool before the troubles are read.
TEST_F(CliScanWin, InstalledAntivirusHasItsLogsExported) {
  testing::CScratchKey machine(RegistryRoot::kLocalMachine);
  testing::TempDir install;
  ASSERT_TRUE(CopyFileW(W(BinFolderW() + u"\\sx_fake_z5exec.exe"), W(install.W("z5exec.exe")), FALSE));
  SetText(HKEY_LOCAL_MACHINE, machine.SubKey() + u"\\V5EZ2007", KEY_WOW64_64KEY, L"InstallPath", install.W());
  const std::string key = ToUtf8(machine.Location());
  WriteRules("product.db", "product=v5ez2007\n"
                           "installpath=\"" + key + "\\V5EZ2007\\InstallPath\"\n"
                           "exist_file_and=\"%installpath%\\z5exec.exe\"\n");
  // The exported logs are read from the scan's temporary folder by the
  // antivirus log keyword; the tool writes "exported" into each.
  WriteRules("Troubles/antivirus.db", "id=AV-E2E\nproduct=v5ez2007\ndescription_en_us=Antivirus found\n"
                                      "exist_file_and=\"%installpath%\\z5exec.exe\"\n"
                                      "id=AV-LOG\nproduct=v5ez2007\ndescription_en_us=Exported log read\n"
                                      "exist_v5ez2007_event_log_and=source=event_log_z5,text=EXPORTED\n"
                                      "id=AV-NOLINE\nproduct=v5ez2007\ndescription_en_us=No such line\n"
                                      "exist_v5ez2007_event_log_and=source=event_log_z5,text=virus\n"
                                      "id=AV-NOLOG\nproduct=v5ez2007\ndescription_en_us=No such log\n"
                                      "exist_v5ez2007_event_log_and=source=event_log_x,text=exported\n");
  const ProgramResult r = RunCliOnUnsignedRules({"scan", "--data", ToUtf8(m_data.W()), "--json"});
  ASSERT_TRUE(nlohmann::json::accept(r.out)) << r.out << r.err;
  std::vector<std::string> ids;
  const nlohmann::json result = nlohmann::json::parse(r.out);
  for (const auto& row : result["rows"]) ids.push_back(row["id"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"AV-E2E", "AV-LOG"})) << r.out;

  std::string calls;
  ASSERT_EQ(ReadWholeFile(install.W("z5exec_calls.txt"), &calls), kErrorSuccess);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME fileTime{};
  SystemTimeToFileTime(&now, &fileTime);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = fileTime.dwLowDateTime;
  ticks.HighPart = fileTime.dwHighDateTime;
  ticks.QuadPart -= 5ull * 24 * 3600 * 10000000;
  fileTime.dwLowDateTime = ticks.LowPart;
  fileTime.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME from{};
  FileTimeToSystemTime(&fileTime, &from);
  char filter[96];
  std::snprintf(filter, sizeof filter, "/FILTER_FROM:%04d%02d%02d0000 /FILTER_TO:%04d%02d%02d2359", from.wYear,
                from.wMonth, from.wDay, now.wYear, now.wMonth, now.wDay);
  const char* const logs[] = {"scan_log_z5",        "scan_log_pestora",  "event_log_z5",      "event_log_ostrel",
                              "event_log_pellin",   "event_log_quennet", "event_log_tavisk",  "event_log_lumevane",
                              "event_log_corvatin", "event_log_freshlane"};
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = calls.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(calls.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), std::size(logs)) << calls;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string expected = std::string("/LOG:") + logs[i] + " /RAW " + filter + " /LOGFILE:\"";
    EXPECT_NE(lines[i].find(expected), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(std::string("\\") + logs[i] + ".log\""), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].rfind("\"" + ToUtf8(install.W("z5exec.exe")) + "\" ", 0), 0u) << lines[i];
  }
}

}  // namespace
}  // namespace solvix
