// The bundled rules (bin/Data, as the build enciphers them) on this computer,
// as a new user meets them: solvix-cli scans the live system. The tests make
// the state a trouble describes, and the state of a healthy install, and
// expect the troubles that state implies.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/win_handle.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/run_program.h"
#include "tests/support/signed_data.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;
using testing::ProgramResult;
using testing::TempDir;
using win::W;

constexpr char16_t kVaultlineKey[] = u"SOFTWARE\\Quorin\\Vaultline";
constexpr wchar_t kServiceName[] = L"VlxSvc";

// The troubles a live scan lists, with the reason --explain gives for each,
// and the troubles it could not judge, with the keyword that could not run.
struct Listed {
  std::set<std::string> ids;
  std::map<std::string, std::string> reasons;
  std::map<std::string, std::string> unjudged;
  std::string output;

  std::string Reason(const std::string& id) const {
    const auto it = reasons.find(id);
    return it == reasons.end() ? "<not explained>" : it->second;
  }
};

Listed ScanThisComputer(const WString& dataFolder, const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const ProgramResult r = testing::RunProgramWithEnvironment(
      "solvix-cli", {"scan", "--data", ToUtf8(dataFolder), "--json", "--explain", "--lang", "en_us"}, env);
  Listed listed;
  listed.output = r.out + r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  EXPECT_TRUE(result.is_object()) << listed.output;
  if (!result.is_object()) return listed;
  for (const auto& row : result["rows"]) listed.ids.insert(row["id"].get<std::string>());
  for (const auto& trouble : result["notJudged"]) {
    listed.unjudged[trouble["id"].get<std::string>()] = trouble["keyword"].get<std::string>();
  }
  for (const auto& trouble : result["explain"]) {
    listed.reasons[trouble["id"].get<std::string>()] = trouble["reason"].get<std::string>();
  }
  return listed;
}

// A data folder with the bundled settings and some of the bundled trouble files.
WString DataWith(const TempDir& dir, const std::vector<std::string>& troubleFiles) {
  const std::filesystem::path bundled = std::filesystem::path(ToUtf8(BinFolderW())) / "Data";
  std::filesystem::create_directories(dir.path() / "Troubles");
  std::filesystem::copy_file(bundled / "Solvara.ini", dir.path() / "Solvara.ini");
  for (const std::string& name : troubleFiles) {
    std::filesystem::copy_file(bundled / "Troubles" / name, dir.path() / "Troubles" / name);
  }
  // Signed as the build signs the bundled data: the rules as the program takes them.
  testing::SignTestData(dir.W());
  return dir.W();
}

// CM-3001 follows the temporary folder that programs are given: missing, or a
// file where the folder should be, is the trouble; a folder that takes files
// is not. The probe leaves nothing behind.
TEST(BundledRulesWin, TheTemporaryFolderTroubleIsListedExactlyWhenTheFolderIsNotValid) {
  TempDir data;
  const WString folder = DataWith(data, {"system.db"});
  TempDir temp;
  const WString file = temp.Write("not-a-folder", "x");
  const struct {
    WString temp;
    bool listed;
  } cases[] = {
      {temp.W(), false},
      {temp.W() + u"\\missing", true},
      {file, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.temp));
    const std::string given = ToUtf8(c.temp);
    const Listed listed = ScanThisComputer(folder, {{"TMP", given}, {"TEMP", given}});
    EXPECT_EQ(listed.ids.count("CM-3001"), c.listed ? 1u : 0u) << listed.output;
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing")) << "the probe made the missing folder";
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "SolvixTempProbe.tmp"));
  }
}

// Registry values written for a test and removed again at its end.
class CRegistryScratch {
 public:
  ~CRegistryScratch() {
    for (auto it = m_arrSaved.rbegin(); it != m_arrSaved.rend(); ++it) {
      win::CScopedKey key = Open(it->place.root, it->place.path, it->place.view);
      if (!key.Get()) continue;
      if (it->there) {
        RegSetValueExW(key.Get(), W(it->place.name), 0, it->type, reinterpret_cast<const BYTE*>(it->data.data()),
                       static_cast<DWORD>(it->data.size()));
      } else {
        RegDeleteValueW(key.Get(), W(it->place.name));
      }
    }
    for (auto it = m_arrKeys.rbegin(); it != m_arrKeys.rend(); ++it) {
      const std::size_t cut = it->path.rfind(u'\\');
      win::CScopedKey parent = Open(it->root, it->path.substr(0, cut), it->view);
      const LONG removed = parent.Get() ? RegDeleteTreeW(parent.Get(), W(it->path.substr(cut + 1))) : -1;
      // A key left behind would make the next run start from a machine that
      // is not the one it describes.
      if (removed != ERROR_SUCCESS) ADD_FAILURE() << ToUtf8(it->path) << " stays: " << removed;
    }
    for (const auto& value : m_arrValues) {
      win::CScopedKey key = Open(value.root, value.path, value.view);
      if (key.Get()) RegDeleteValueW(key.Get(), W(value.name));
    }
  }
  // A key of the test's own, in one view; gone at the end with all below it.
  void MakeKey(HKEY root, const WString& path, REGSAM view) {
    ASSERT_EQ(Open(root, path, view).Get(), nullptr) << ToUtf8(path) << " was there before the test";
    win::CScopedKey key;
    ASSERT_EQ(RegCreateKeyExW(root, W(path), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    m_arrKeys.push_back({root, path, view, {}});
  }
  // A value in a key that stays; the value goes at the end.
  void AddValue(HKEY root, const WString& path, REGSAM view, const WString& name, const WString& text) {
    Set(root, path, view, name, REG_SZ, Bytes(text));
    m_arrValues.push_back({root, path, view, name});
  }
  void AddValue(HKEY root, const WString& path, REGSAM view, const WString& name, DWORD number) {
    Set(root, path, view, name, REG_DWORD, Bytes(number));
    m_arrValues.push_back({root, path, view, name});
  }
  static void Set(HKEY root, const WString& path, REGSAM view, const WString& name, DWORD type,
                  const std::string& data) {
    win::CScopedKey key;
    ASSERT_EQ(RegCreateKeyExW(root, W(path), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.Get(), W(name), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }
  static bool Exists(HKEY root, const WString& path, REGSAM view) { return Open(root, path, view).Get() != nullptr; }
  static std::string Bytes(const WString& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
  }
  static std::string Bytes(DWORD number) { return std::string(reinterpret_cast<const char*>(&number), 4); }
  // A value of the system's own set to a test's text; the old one (or none)
  // is back at the end.
  void ReplaceValue(HKEY root, const WString& path, REGSAM view, const WString& name, const WString& text) {
    Saved saved{{root, path, view, name}, false, REG_NONE, {}};
    win::CScopedKey key = Open(root, path, view);
    DWORD size = 0;
    if (key.Get() && RegQueryValueExW(key.Get(), W(name), nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
      saved.data.resize(size);
      saved.there = RegQueryValueExW(key.Get(), W(name), nullptr, &saved.type,
                                     reinterpret_cast<BYTE*>(saved.data.data()), &size) == ERROR_SUCCESS;
      saved.data.resize(size);
    }
    m_arrSaved.push_back(saved);
    Set(root, path, view, name, REG_SZ, Bytes(text));
  }

 private:
  struct Place {
    HKEY root;
    WString path;
    REGSAM view;
    WString name;
  };
  static win::CScopedKey Open(HKEY root, const WString& path, REGSAM view) {
    win::CScopedKey key;
    RegOpenKeyExW(root, W(path), 0, KEY_ALL_ACCESS | view, key.Receive());
    return key;
  }
  struct Saved {
    Place place;
    bool there;
    DWORD type;
    std::string data;
  };
  std::vector<Place> m_arrKeys;
  std::vector<Place> m_arrValues;
  std::vector<Saved> m_arrSaved;
};

// The Vaultline service, registered to start with Windows and running, until
// the object ends.
class CRunningService {
 public:
  explicit CRunningService(const WString& program) {
    m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!m_manager) return;
    m_service = CreateServiceW(m_manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                               SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, W(u"\"" + program + u"\""), nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    if (!m_service || !StartServiceW(m_service, 0, nullptr)) return;
    for (int i = 0; i < 200; ++i) {
      SERVICE_STATUS status{};
      if (QueryServiceStatus(m_service, &status) && status.dwCurrentState == SERVICE_RUNNING) {
        m_bRunning = true;
        return;
      }
      Sleep(50);
    }
  }
  ~CRunningService() {
    if (m_service) {
      SERVICE_STATUS status{};
      ControlService(m_service, SERVICE_CONTROL_STOP, &status);
      for (int i = 0; i < 200 && QueryServiceStatus(m_service, &status) && status.dwCurrentState != SERVICE_STOPPED;
           ++i) {
        Sleep(50);
      }
      DeleteService(m_service);
      CloseServiceHandle(m_service);
    }
    if (m_manager) CloseServiceHandle(m_manager);
  }
  CRunningService(const CRunningService&) = delete;
  CRunningService& operator=(const CRunningService&) = delete;
  bool IsRunning() const { return m_bRunning; }

 private:
  SC_HANDLE m_manager = nullptr;
  SC_HANDLE m_service = nullptr;
  bool m_bRunning = false;
};

// %ProgramFiles%\Quorin\Vaultline, made for the test (it must not be there
// before) and removed with everything in it.
class CInstallFolder {
 public:
  CInstallFolder() {
    wchar_t programFiles[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH)) return;
    m_path = std::filesystem::path(programFiles) / "Quorin" / "Vaultline";
    if (std::filesystem::exists(m_path)) return;
    m_bQuorinMade = !std::filesystem::exists(m_path.parent_path());
    m_bMade = std::filesystem::create_directories(m_path);
  }
  ~CInstallFolder() {
    std::error_code ignored;
    if (m_bMade) std::filesystem::remove_all(m_bQuorinMade ? m_path.parent_path() : m_path, ignored);
  }
  CInstallFolder(const CInstallFolder&) = delete;
  CInstallFolder& operator=(const CInstallFolder&) = delete;
  bool IsMade() const { return m_bMade; }
  // The folder, or a path in it ("" for the folder itself).
  WString W(WStringView name) const {
    const WString folder = FromUtf8(m_path.string());
    return name.empty() ? folder : folder + u"\\" + WString(name);
  }

 private:
  std::filesystem::path m_path;
  bool m_bQuorinMade = false;
  bool m_bMade = false;
};

// Vaultline installed as its setup leaves it and working: its settings, its
// service running from its folder, an engine module of a current build with
// the function the service calls, its tray program starting with Windows, its
// update server answering over HTTP and HTTPS (a loopback peer, the proxy the
// system is set to: this test may talk to 127.0.0.1 only). A live scan of
// every bundled trouble file then lists the placeholder row alone, and names
// what it cannot judge on this Wine machine, each for its stated reason. Once
// the machine stops trusting the server's certificate, the two troubles of
// the server over HTTPS are listed.
TEST(BundledRulesWin, AHealthyComputerWithVaultlineListsNoTroubleOfItsOwn) {
  // Where setup puts it; a program running from the temporary folder would
  // be a trouble of its own.
  const CInstallFolder install;
  ASSERT_TRUE(install.IsMade());
  const WString service = install.W(u"VlxSvc.exe");
  ASSERT_TRUE(CopyFileW(W(BinFolderW() + u"\\sx_test_service.exe"), W(service), FALSE));
  ASSERT_TRUE(CreateDirectoryW(W(install.W(u"Engine")), nullptr));
  ASSERT_TRUE(CopyFileW(W(BinFolderW() + u"\\sx_vlx_engine_fixture.dll"), W(install.W(u"Engine\\VlxEng.dll")), FALSE));
  // Its pattern file, writable for the update, and the service's log of a
  // day without faults.
  ASSERT_EQ(WriteWholeFile(install.W(u"Engine\\VlxPat.dat"), "VLPAT\x01"), kErrorSuccess);
  ASSERT_TRUE(CreateDirectoryW(W(install.W(u"Logs")), nullptr));
  ASSERT_EQ(WriteWholeFile(install.W(u"Logs\\VlxSvc.log"), "[INFO] service started\r\n"), kErrorSuccess);

  CRegistryScratch registry;
  for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    registry.MakeKey(HKEY_LOCAL_MACHINE, kVaultlineKey, view);
    CRegistryScratch::Set(HKEY_LOCAL_MACHINE, kVaultlineKey, view, u"InstallPath", REG_SZ,
                          CRegistryScratch::Bytes(install.W(u"")));
    CRegistryScratch::Set(HKEY_LOCAL_MACHINE, kVaultlineKey, view, u"ProductVersion", REG_SZ,
                          CRegistryScratch::Bytes(WString(u"6.0.1.512")));
    const WString update = WString(kVaultlineKey) + u"\\Update";
    CRegistryScratch::Set(HKEY_LOCAL_MACHINE, update, view, u"Server", REG_SZ,
                          CRegistryScratch::Bytes(WString(u"update.quorin.example")));
    CRegistryScratch::Set(HKEY_LOCAL_MACHINE, update, view, u"Interval", REG_DWORD, CRegistryScratch::Bytes(60));
  }
  // The browser of a current Windows 10 (Wine's is the Internet Explorer 11
  // of Windows 8.1, older than the web protection needs).
  for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    const WString ie = u"SOFTWARE\\Microsoft\\Internet Explorer";
    registry.ReplaceValue(HKEY_LOCAL_MACHINE, ie, view, u"svcVersion", u"11.0.19041.4355");
    registry.ReplaceValue(HKEY_LOCAL_MACHINE, ie, view, u"Version", u"9.11.19041.4355");
  }
  registry.AddValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", KEY_WOW64_64KEY,
                    u"Vaultline Tray", u"\"" + install.W(u"VlxTray.exe") + u"\"");

  // The update server, as the proxy this machine is set to answers for it:
  // the test reaches only 127.0.0.1, by no name, and a hosts entry for the
  // server is a trouble of its own (VL-2003). Its TLS certificate is issued
  // by a root the peer made at start, trusted below as a machine trusts the
  // real server's issuer; the policy cabinet is signed under the same root.
  testing::CLoopbackPeer updateServer({"update-proxy"});
  ASSERT_TRUE(updateServer.IsReady()) << updateServer.Error();
  std::string root;
  ASSERT_EQ(ReadWholeFile(FromUtf8(updateServer.Folder() + "\\ca.der"), &root), kErrorSuccess);
  const WString settings = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  registry.AddValue(HKEY_CURRENT_USER, settings, 0, u"ProxyServer", Format(u"127.0.0.1:%u", updateServer.Port()));
  registry.AddValue(HKEY_CURRENT_USER, settings, 0, u"ProxyEnable", 1);
  // Vaultline's own downloads follow the system's proxy settings. Its user
  // settings key may be there already: the scanner's downloads leave a mark
  // in it.
  if (!CRegistryScratch::Exists(HKEY_CURRENT_USER, kVaultlineKey, 0)) {
    registry.MakeKey(HKEY_CURRENT_USER, kVaultlineKey, 0);
  }
  registry.AddValue(HKEY_CURRENT_USER, kVaultlineKey, 0, u"InternetAccessType", 0);

  const CRunningService running(service);
  ASSERT_TRUE(running.IsRunning());

  Listed listed;
  {
    const testing::CTrustedRoot trusted(root);
    ASSERT_TRUE(trusted.IsTrusted()) << trusted.Error();
    listed = ScanThisComputer(BinFolderW() + u"\\Data");
  }
  EXPECT_EQ(listed.ids, std::set<std::string>{"00"}) << listed.output.substr(0, 4000);
  // The update server was asked through the proxy, over TLS where the rules
  // name https.
  const std::string requests = updateServer.RequestLog();
  for (const char* url : {"http://update.quorin.example/vaultline/update.lst\t",
                          "https://update.quorin.example/vaultline/\t",
                          "https://update.quorin.example/vaultline/policy/vlpolicy.cab\t"}) {
    EXPECT_NE(requests.find(url), std::string::npos) << url << " was not asked for:\n" << requests;
  }
  // The troubles of the server over https, by the check that decides each.
  const std::map<std::string, std::string> overHttps = {{"VL-2001", "can_not_connect_url_and"},
                                                        {"VL-3204", "check_policy_file_and"}};
  for (const auto& [id, check] : overHttps) {
    EXPECT_EQ(listed.Reason(id).rfind("not found: " + check, 0), 0u) << id << ": " << listed.Reason(id);
  }
  // What no live scan judges: Wine keeps no count of free system page-table
  // entries; the time server is a name this machine cannot resolve; and
  // three keywords have no live form.
  const std::map<std::string, std::string> unjudged = {
      {"VL-5003", "check_memory_and"},
      {"VL-4002", "check_datetime_and"},
      {"CM-3003", "check_datetime_and"},
      {"VL-1006", "exist_unsigned_running_svc_and"},
      {"VL-1008", "exist_qrntrace_log_twoline_and"},
      {"VL-6006", "compare_product_buildver_and"},
  };
  EXPECT_EQ(listed.unjudged, unjudged) << listed.output.substr(0, 4000);
  EXPECT_EQ(listed.Reason("VL-5003").rfind("not judged: check_memory_and at line", 0), 0u) << listed.Reason("VL-5003");
  EXPECT_NE(listed.Reason("VL-5003").find("no page in either pool"), std::string::npos) << listed.Reason("VL-5003");
  // The guarded product was found, so the troubles of its own were judged.
  EXPECT_EQ(listed.Reason("VL-3301").rfind("not found: not_exist_process_and", 0), 0u) << listed.Reason("VL-3301");

  // The same machine once it no longer trusts the server's issuer: the
  // server cannot be reached and the policy file cannot be fetched, and
  // nothing else changes.
  const Listed untrusted = ScanThisComputer(BinFolderW() + u"\\Data");
  EXPECT_EQ(untrusted.ids, (std::set<std::string>{"00", "VL-2001", "VL-3204"})) << untrusted.output.substr(0, 4000);
  for (const auto& [id, check] : overHttps) {
    EXPECT_EQ(untrusted.Reason(id).rfind("found: every _and check came out true, the last " + check, 0), 0u)
        << id << ": " << untrusted.Reason(id);
  }
  EXPECT_EQ(untrusted.unjudged, unjudged) << untrusted.output.substr(0, 4000);
}

}  // namespace
}  // namespace solvix
