// The troubles of the bundled rules that only a scan of the computer itself
// shows (tests/support/bundled_trouble_table.h), each made on this machine:
// Vaultline installed, the healthy state of the trouble, a live scan that
// does not list it; then the one change its row names, and a scan that does.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/win_handle.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/bundled_trouble_table.h"
#include "tests/support/run_program.h"
#include "tests/support/signed_data.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::BinFolderW;
using testing::ProgramResult;
using testing::TempDir;
using win::CServiceHandle;
using win::W;

constexpr REGSAM kBothViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
constexpr char16_t kVaultlineKey[] = u"SOFTWARE\\Quorin\\Vaultline";
constexpr char16_t kRunKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kExplorerKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr char16_t kGroupOrderKey[] = u"SYSTEM\\CurrentControlSet\\Control\\GroupOrderList";
constexpr char16_t kLayersKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
constexpr char16_t kBankProgram[] = u"C:\\Program Files\\KB Bank\\bankjet.exe";
constexpr char kUpdateList[] = "http://update.quorin.example/vaultline/update.lst";

// What a case made, undone in the reverse order when the case ends.
class CUndoList {
 public:
  CUndoList() = default;
  ~CUndoList() {
    for (auto it = m_arrSteps.rbegin(); it != m_arrSteps.rend(); ++it) (*it)();
  }
  CUndoList(const CUndoList&) = delete;
  CUndoList& operator=(const CUndoList&) = delete;
  void Add(std::function<void()> step) { m_arrSteps.push_back(std::move(step)); }

 private:
  std::vector<std::function<void()>> m_arrSteps;
};

win::CScopedKey OpenKey(HKEY root, const WString& path, REGSAM view) {
  win::CScopedKey key;
  RegOpenKeyExW(root, W(path), 0, KEY_ALL_ACCESS | view, key.Receive());
  return key;
}

std::string TextBytes(const WString& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}

// A key the case makes (it must not be there before), removed at the end
// with the keys above it that the case made on the way (deepest first, each
// in the view it was made in).
void MakeKey(CUndoList& undo, HKEY root, const WString& path, REGSAM view) {
  ASSERT_EQ(OpenKey(root, path, view).Get(), nullptr) << ToUtf8(path) << " was there before the test";
  std::vector<WString> made{path};
  for (std::size_t cut = path.rfind(u'\\'); cut != WString::npos && !OpenKey(root, path.substr(0, cut), view).Get();
       cut = path.rfind(u'\\', cut - 1)) {
    made.push_back(path.substr(0, cut));
  }
  win::CScopedKey key;
  ASSERT_EQ(RegCreateKeyExW(root, W(path), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  undo.Add([root, made, view] {
    for (const WString& each : made) {
      win::CScopedKey key = OpenKey(root, each, view);
      if (key.Get()) RegDeleteTreeW(key.Get(), nullptr);
      RegDeleteKeyExW(root, W(each), view, 0);
    }
  });
}

std::optional<std::string> ValueBytes(HKEY root, const WString& path, REGSAM view, const WString& name) {
  win::CScopedKey key = OpenKey(root, path, view);
  DWORD size = 0;
  if (!key.Get() || RegQueryValueExW(key.Get(), W(name), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  if (RegQueryValueExW(key.Get(), W(name), nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}
std::string Dwords(std::initializer_list<std::uint32_t> words) {
  std::string bytes;
  for (const std::uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
  return bytes;
}

// A value set for the case, in a key that is there; the old value, or none,
// is back when the case ends. No data removes the value.
void SetValue(CUndoList& undo, HKEY root, const WString& path, REGSAM view, const WString& name, DWORD type,
              const std::optional<std::string>& data) {
  win::CScopedKey key;
  ASSERT_EQ(RegCreateKeyExW(root, W(path), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
  DWORD oldType = REG_NONE;
  RegQueryValueExW(key.Get(), W(name), nullptr, &oldType, nullptr, nullptr);
  const std::optional<std::string> old = ValueBytes(root, path, view, name);
  undo.Add([root, path, view, name, oldType, old] {
    win::CScopedKey key = OpenKey(root, path, view);
    if (!key.Get()) return;
    if (old) {
      RegSetValueExW(key.Get(), W(name), 0, oldType, reinterpret_cast<const BYTE*>(old->data()),
                     static_cast<DWORD>(old->size()));
    } else {
      RegDeleteValueW(key.Get(), W(name));
    }
  });
  if (!data) {
    RegDeleteValueW(key.Get(), W(name));
    return;
  }
  ASSERT_EQ(RegSetValueExW(key.Get(), W(name), 0, type, reinterpret_cast<const BYTE*>(data->data()),
                           static_cast<DWORD>(data->size())),
            ERROR_SUCCESS);
}
void SetText(CUndoList& undo, HKEY root, const WString& path, REGSAM view, const WString& name, const WString& text) {
  SetValue(undo, root, path, view, name, REG_SZ, TextBytes(text));
}

// A folder the case makes (it must not be there before), removed at the end
// with everything in it and the folders above it that the case made.
void MakeFolder(CUndoList& undo, const std::filesystem::path& path) {
  ASSERT_FALSE(std::filesystem::exists(path)) << path << " was there before the test";
  std::filesystem::path top = path;
  while (!std::filesystem::exists(top.parent_path())) top = top.parent_path();
  ASSERT_TRUE(std::filesystem::create_directories(path)) << path;
  undo.Add([top] {
    std::error_code ignored;
    std::filesystem::remove_all(top, ignored);
  });
}
// A file copied for the case (it must not be there before), removed at the end.
void CopyFileTo(CUndoList& undo, const std::filesystem::path& from, const std::filesystem::path& to) {
  ASSERT_FALSE(std::filesystem::exists(to)) << to << " was there before the test";
  ASSERT_TRUE(std::filesystem::copy_file(from, to)) << to;
  undo.Add([to] {
    std::error_code ignored;
    std::filesystem::remove(to, ignored);
  });
}

std::filesystem::path Known(const wchar_t* variable) {
  wchar_t value[MAX_PATH] = {};
  GetEnvironmentVariableW(variable, value, MAX_PATH);
  return std::filesystem::path(value);
}
std::filesystem::path SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::filesystem::path(folder);
}
std::filesystem::path Bin(const char* name) { return std::filesystem::path(ToUtf8(BinFolderW())) / name; }

// The link time stamp of a PE image, written in place.
void SetLinkTimeStamp(const std::filesystem::path& image, std::uint32_t stamp) {
  std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
  std::uint32_t header = 0;
  file.seekg(60);
  file.read(reinterpret_cast<char*>(&header), 4);
  file.seekp(header + 8);
  file.write(reinterpret_cast<const char*>(&stamp), 4);
  ASSERT_TRUE(file.good()) << image;
}

// The VlxSvc service as the manager hands it out (none when not registered).
struct VlxSvc {
  CServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
  CServiceHandle service{manager.Get() ? OpenServiceW(manager.Get(), L"VlxSvc", SERVICE_ALL_ACCESS) : nullptr};
};

// The VlxSvc service, registered from the install folder (not started) and
// removed when the case ends, if the case did not remove it.
void RegisterService(CUndoList& undo, const std::filesystem::path& program) {
  VlxSvc svc;
  ASSERT_TRUE(svc.manager.Get());
  ASSERT_FALSE(svc.service.Get()) << "VlxSvc was registered before the test";
  CServiceHandle made(CreateServiceW(svc.manager.Get(), L"VlxSvc", L"VlxSvc", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     (L"\"" + program.wstring() + L"\"").c_str(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr));
  ASSERT_TRUE(made.Get()) << GetLastError();
  undo.Add([] {
    const VlxSvc svc;
    if (svc.service.Get()) DeleteService(svc.service.Get());
  });
}
void SetServiceStart(DWORD startType) {
  const VlxSvc svc;
  ASSERT_TRUE(svc.service.Get());
  ASSERT_TRUE(ChangeServiceConfigW(svc.service.Get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}
void UnregisterService() {
  const VlxSvc svc;
  ASSERT_TRUE(svc.service.Get());
  ASSERT_TRUE(DeleteService(svc.service.Get()));
}

// Vaultline where its setup puts it: its settings (both registry views),
// its service program and a current engine module exporting what the
// service calls. The guarded product is then found by a live scan.
struct Installed {
  std::filesystem::path folder;
};
Installed InstallVaultline(CUndoList& undo) {
  Installed installed{Known(L"ProgramFiles") / "Quorin" / "Vaultline"};
  MakeFolder(undo, installed.folder);
  CopyFileTo(undo, Bin("sx_test_service.exe"), installed.folder / "VlxSvc.exe");
  std::filesystem::create_directory(installed.folder / "Engine");
  CopyFileTo(undo, Bin("sx_vlx_engine_fixture.dll"), installed.folder / "Engine" / "VlxEng.dll");
  for (const REGSAM view : kBothViews) {
    MakeKey(undo, HKEY_LOCAL_MACHINE, kVaultlineKey, view);
    SetText(undo, HKEY_LOCAL_MACHINE, kVaultlineKey, view, u"InstallPath", FromUtf8(installed.folder.string()));
    SetText(undo, HKEY_LOCAL_MACHINE, kVaultlineKey, view, u"ProductVersion", u"6.0.1.512");
  }
  return installed;
}

// A data folder with the bundled settings, products and one trouble file,
// signed as the build signs the bundled data.
WString DataWith(const TempDir& dir, const std::string& troubleFile) {
  const std::filesystem::path bundled = Bin("Data");
  std::filesystem::create_directories(dir.path() / "Troubles");
  for (const char* name : {"Solvara.ini", "product.db"}) std::filesystem::copy_file(bundled / name, dir.path() / name);
  std::filesystem::copy_file(bundled / "Troubles" / troubleFile, dir.path() / "Troubles" / troubleFile);
  testing::SignTestData(dir.W());
  return dir.W();
}

struct Listed {
  std::set<std::string> ids;
  std::map<std::string, std::string> reasons;
  bool productFound = false;
  std::string output;

  std::string Reason(const std::string& id) const {
    const auto it = reasons.find(id);
    return it == reasons.end() ? "<not explained>" : it->second;
  }
};

std::vector<std::string> ScanArgs(const WString& data) {
  return {"scan", "--data", ToUtf8(data), "--json", "--explain", "--lang", "en_us"};
}

Listed ReadScan(const std::string& out, const std::string& err) {
  Listed listed;
  listed.output = out.substr(0, 3000) + err;
  const nlohmann::json result = nlohmann::json::parse(out, nullptr, false);
  EXPECT_TRUE(result.is_object()) << listed.output;
  if (!result.is_object()) return listed;
  listed.productFound = result["productMissing"] == false;
  for (const auto& row : result["rows"]) listed.ids.insert(row["id"].get<std::string>());
  for (const auto& t : result["explain"]) listed.reasons[t["id"].get<std::string>()] = t["reason"].get<std::string>();
  return listed;
}

Listed ScanThisComputer(const WString& data) {
  const ProgramResult r = testing::RunProgram("solvix-cli", ScanArgs(data));
  return ReadScan(r.out, r.err);
}

constexpr char kFakeClockLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The Linux path Wine keeps a file of the prefix at.
std::string UnixPath(const std::filesystem::path& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix =
      reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  char* unix = toUnix ? toUnix(path.wstring().c_str()) : nullptr;
  const std::string text = unix ? unix : "";
  if (unix) HeapFree(GetProcessHeap(), 0, unix);
  return text;
}
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A live scan whose process alone runs on another clock: libfaketime under
// a Wine process of its own, whose clock calls stay in the process (the
// server's time is not asked). A Windows program hands its children its own
// Linux environment, so the scan is started from a Linux shell given the
// clock; Wine gives back no process to wait for then, and the shell leaves
// the scan's exit status in a file when it has ended.
Listed ScanThisComputerAt(const WString& data, const std::string& clock) {
  TempDir run;
  const std::string script = UnixPath(run.path() / "scan.sh");
  const std::string exitFile = UnixPath(run.path() / "exit");
  std::string line = "LD_PRELOAD=" + ShellQuoted(kFakeClockLibrary) + " FAKETIME=" + ShellQuoted(clock) +
                     " wine " + ShellQuoted((Bin("solvix-cli.exe")).string());
  for (const std::string& arg : ScanArgs(data)) line += " " + ShellQuoted(arg);
  line += " >" + ShellQuoted(UnixPath(run.path() / "out.txt")) + " 2>" + ShellQuoted(UnixPath(run.path() / "err.txt"));
  std::ofstream(run.path() / "scan.sh", std::ios::binary)
      << line << "\necho $? >" << ShellQuoted(exitFile + ".part") << " && mv " << ShellQuoted(exitFile + ".part")
      << " " << ShellQuoted(exitFile) << "\n";
  EXPECT_FALSE(script.empty() || exitFile.empty()) << "no Linux path for " << run.path();
  testing::RunProgramFile("/bin/sh", {script});
  // A scan takes seconds; two minutes without one is a scan that hangs.
  for (int wait = 0; wait < 1200 && !std::filesystem::exists(run.path() / "exit"); ++wait) Sleep(100);
  EXPECT_TRUE(std::filesystem::exists(run.path() / "exit")) << "the scan on the clock " << clock << " did not end";
  auto read = [&](const char* name) {
    std::ifstream file(run.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  return ReadScan(read("out.txt"), read("err.txt"));
}

struct LiveCase {
  const char* id;
  const char* ruleFile;
  // The healthy state beside the installed product, then the one change.
  std::function<void(CUndoList&, const Installed&)> healthy;
  std::function<void(CUndoList&, const Installed&)> change;
  // What a trouble that mends the system left after the scan that found it.
  std::function<void()> afterwards;
};

void Nothing(CUndoList&, const Installed&) {}

std::vector<LiveCase> LiveCases() {
  const WString settings = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  const auto server = std::make_shared<std::shared_ptr<testing::CTestHttpServer>>();
  return {
      {"VL-6001", "compatibility.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         SetText(undo, HKEY_CURRENT_USER, kLayersKey, KEY_WOW64_64KEY, kBankProgram, u"WINXPSP3");
       },
       [] { EXPECT_FALSE(ValueBytes(HKEY_CURRENT_USER, kLayersKey, KEY_WOW64_64KEY, kBankProgram)) << "not removed"; }},
      {"VL-6002", "network_stack.db",
       [](CUndoList& undo, const Installed&) {
         // The filter driver and TDX with their tags, the driver loading
         // right after TDX.
         for (const auto& [service, tag] : {std::pair{u"KMonTDLH", 0x21u}, std::pair{u"TDX", 0x0Bu}}) {
           const WString key = WString(u"SYSTEM\\CurrentControlSet\\Services\\") + service;
           MakeKey(undo, HKEY_LOCAL_MACHINE, key, 0);
           SetValue(undo, HKEY_LOCAL_MACHINE, key, 0, u"Tag", REG_DWORD, Dwords({tag}));
         }
         SetValue(undo, HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, u"PNP_TDI", REG_BINARY, Dwords({3, 0x05, 0x0B, 0x21}));
       },
       [](CUndoList&, const Installed&) {
         // The driver first, before TDX: the scan drops it there.
         win::CScopedKey key = OpenKey(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0);
         const std::string order = Dwords({3, 0x21, 0x05, 0x0B});
         ASSERT_EQ(RegSetValueExW(key.Get(), L"PNP_TDI", 0, REG_BINARY, reinterpret_cast<const BYTE*>(order.data()),
                                  static_cast<DWORD>(order.size())),
                   ERROR_SUCCESS);
       },
       [] {
         EXPECT_EQ(ValueBytes(HKEY_LOCAL_MACHINE, kGroupOrderKey, 0, u"PNP_TDI"), Dwords({2, 0x05, 0x0B}));
       }},
      {"VL-3305", "processes.db",
       [](CUndoList& undo, const Installed& i) {
         // The service program running from the install folder; the probe
         // runs in the Update folder.
         std::filesystem::remove(i.folder / "VlxSvc.exe");
         ASSERT_TRUE(std::filesystem::copy_file(Bin("sx_module_host.exe"), i.folder / "VlxSvc.exe"));
         auto host = std::make_shared<testing::CModuleHost>(FromUtf8((i.folder / "VlxSvc.exe").string()),
                                                             FromUtf8(Bin("sx_vlx_engine_fixture.dll").string()));
         ASSERT_TRUE(host->IsReady());
         undo.Add([host]() mutable { host.reset(); });
       },
       [](CUndoList& undo, const Installed& i) {
         // A folder where the probe program should go: no program can be
         // put there and started (Wine applies no software restriction
         // policy, which is what blocks it on Windows).
         MakeFolder(undo, i.folder / "Update" / "SvchkProbe.exe");
       }},
      {"VL-1002", "engine_service.db",
       [](CUndoList& undo, const Installed& i) { RegisterService(undo, i.folder / "VlxSvc.exe"); },
       [](CUndoList&, const Installed&) { SetServiceStart(SERVICE_DISABLED); }},
      {"VL-1005", "engine_service.db",
       [](CUndoList& undo, const Installed& i) { RegisterService(undo, i.folder / "VlxSvc.exe"); },
       [](CUndoList&, const Installed&) { SetServiceStart(SERVICE_DEMAND_START); }},
      {"VL-3107", "registry.db",
       [](CUndoList& undo, const Installed& i) { RegisterService(undo, i.folder / "VlxSvc.exe"); },
       [](CUndoList&, const Installed&) { UnregisterService(); }},
      {"VL-3108", "registry.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         for (const REGSAM view : kBothViews) {
           SetValue(undo, HKEY_LOCAL_MACHINE, kVaultlineKey, view, u"ProductVersion", REG_SZ, std::nullopt);
         }
       }},
      {"VL-3102", "registry.db",
       [](CUndoList& undo, const Installed& i) {
         SetText(undo, HKEY_LOCAL_MACHINE, kRunKey, KEY_WOW64_64KEY, u"Vaultline Tray",
                 u"\"" + FromUtf8((i.folder / "VlxTray.exe").string()) + u"\"");
       },
       [](CUndoList& undo, const Installed&) {
         SetValue(undo, HKEY_LOCAL_MACHINE, kRunKey, KEY_WOW64_64KEY, u"Vaultline Tray", REG_SZ, std::nullopt);
       }},
      {"VL-3103", "registry.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         // Wine's shell writes "Shell Folders" again from "User Shell
         // Folders" when a program asks for the folder: set both.
         const WString missing = FromUtf8((Known(L"TEMP") / "SolvixNoSuchFolder").string());
         for (const char16_t* key : {u"Shell Folders", u"User Shell Folders"}) {
           SetText(undo, HKEY_CURRENT_USER, WString(kExplorerKey) + u"\\" + key, KEY_WOW64_64KEY, u"Personal", missing);
         }
       }},
      {"VL-3104", "registry.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         SetText(undo, HKEY_CURRENT_USER, kRunKey, 0, u"SecurityAlertCenter", u"C:\\Users\\Public\\sac.exe /alert");
       },
       [] { EXPECT_FALSE(ValueBytes(HKEY_CURRENT_USER, kRunKey, 0, u"SecurityAlertCenter")) << "not removed"; }},
      {"VL-3106", "registry.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         // In the view the check reads: the 32-bit one (the classes root
         // keeps a key of its own for each).
         MakeKey(undo, HKEY_CLASSES_ROOT, u"*\\shellex\\ContextMenuHandlers\\ViRobot ViRusWall", KEY_WOW64_32KEY);
       }},
      {"VL-3203", "files.db",
       [](CUndoList& undo, const Installed& i) { MakeFolder(undo, i.folder / "Update"); },
       [](CUndoList&, const Installed& i) {
         // A file where the folder should be (gone with the install folder).
         std::filesystem::remove(i.folder / "Update");
         ASSERT_EQ(WriteWholeFile(FromUtf8((i.folder / "Update").string()), "not a folder"), kErrorSuccess);
       }},
      {"VL-3205", "files.db",
       [](CUndoList& undo, const Installed&) {
         const std::filesystem::path driver = SystemFolder() / "drivers" / "vlxflt.sys";
         CopyFileTo(undo, Bin("sx_test_service.exe"), driver);
         SetLinkTimeStamp(driver, 0x5E0BE100);  // 2020-01-01
       },
       [](CUndoList&, const Installed&) {
         SetLinkTimeStamp(SystemFolder() / "drivers" / "vlxflt.sys", 0x495C0780);  // 2009-01-01
       }},
      {"VL-3206", "files.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         CopyFileTo(undo, Bin("sx_shellguard_fixture.dll"), SystemFolder() / "ShellGuard.dll");
       }},
      {"VL-6005", "installation.db", Nothing,
       [](CUndoList&, const Installed& i) {
         // An engine of another build, without the function the service calls.
         const std::filesystem::path engine = i.folder / "Engine" / "VlxEng.dll";
         std::filesystem::remove(engine);
         ASSERT_TRUE(std::filesystem::copy_file(SystemFolder() / "version.dll", engine));
       }},
      {"VL-5001", "platform.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         const WString key = u"Software\\Wine\\AppDefaults\\solvix-cli.exe";
         MakeKey(undo, HKEY_CURRENT_USER, key, 0);
         SetText(undo, HKEY_CURRENT_USER, key, 0, u"Version", u"winxp64");
       }},
      {"VL-3303", "processes.db", Nothing,
       [](CUndoList& undo, const Installed&) {
         // The module host started from a copy in the temporary folder.
         const std::filesystem::path copy = Known(L"TEMP") / "SolvixTempHost.exe";
         CopyFileTo(undo, Bin("sx_module_host.exe"), copy);
         auto host = std::make_shared<testing::CModuleHost>(FromUtf8(copy.string()),
                                                             FromUtf8(Bin("sx_vlx_engine_fixture.dll").string()));
         ASSERT_TRUE(host->IsReady());
         undo.Add([host]() mutable { host.reset(); });
       }},
      {"VL-4001", "connectivity.db",
       [settings, server](CUndoList& undo, const Installed&) {
         // The update server answers through the proxy the system is set
         // to (the test talks to 127.0.0.1 only).
         *server = std::make_shared<testing::CTestHttpServer>();
         undo.Add([server] { server->reset(); });
         (*server)->SetAnswer(kUpdateList, {200, "VL 6.0.1.512\r\n", "", ""});
         SetText(undo, HKEY_CURRENT_USER, settings, 0, u"ProxyServer",
                 (*server)->Url("").substr(std::char_traits<char16_t>::length(u"http://")));
         SetValue(undo, HKEY_CURRENT_USER, settings, 0, u"ProxyEnable", REG_DWORD, std::string("\x01\0\0\0", 4));
       },
       // The proxy stops answering: nothing listens on its port any more.
       [server](CUndoList&, const Installed&) { server->reset(); }},
  };
}

// Every live row that names this test has its case here, and every case
// here has its row.
TEST(BundledTroublesWin, EachLiveTroubleIsListedInItsStateAndNotWhenHealthy) {
  std::set<std::string> rows;
  for (const auto& row : testing::LiveTroubleRows()) {
    if (row.wineCase && std::string(row.wineCase) == testing::kLiveTroublesCase) rows.insert(row.id);
  }
  std::set<std::string> cases;
  for (const LiveCase& c : LiveCases()) cases.insert(c.id);
  EXPECT_EQ(cases, rows);

  for (const LiveCase& c : LiveCases()) {
    SCOPED_TRACE(c.id);
    TempDir dir;
    const WString data = DataWith(dir, c.ruleFile);
    CUndoList undo;
    const Installed installed = InstallVaultline(undo);
    c.healthy(undo, installed);
    if (::testing::Test::HasFatalFailure()) return;
    const Listed healthy = ScanThisComputer(data);
    EXPECT_TRUE(healthy.productFound) << healthy.output;
    EXPECT_EQ(healthy.ids.count(c.id), 0u) << healthy.Reason(c.id);
    EXPECT_EQ(healthy.Reason(c.id).rfind("not found: ", 0), 0u) << healthy.Reason(c.id);
    c.change(undo, installed);
    if (::testing::Test::HasFatalFailure()) return;
    const Listed changed = ScanThisComputer(data);
    EXPECT_EQ(changed.ids.count(c.id), 1u) << changed.Reason(c.id) << "\n" << changed.output;
    if (c.afterwards) c.afterwards();
  }
}

// The date trouble on the machine's own clock, and on clocks of the scan's
// process alone before its years, in them and after them.
TEST(BundledTroublesWin, TheDateTroubleIsListedOnAClockOutsideItsYears) {
  ASSERT_TRUE(std::filesystem::exists(std::string("Z:") + kFakeClockLibrary)) << "faketime is not installed";
  TempDir dir;
  const WString data = DataWith(dir, "connectivity.db");
  CUndoList undo;
  InstallVaultline(undo);
  const Listed today = ScanThisComputer(data);
  EXPECT_TRUE(today.productFound) << today.output;
  EXPECT_EQ(today.ids.count("VL-4003"), 0u) << today.Reason("VL-4003");
  EXPECT_EQ(today.Reason("VL-4003").rfind("not found: ", 0), 0u) << today.Reason("VL-4003");

  const struct {
    const char* clock;
    bool listed;
  } kClocks[] = {
      {"@2019-06-01 12:00:00", true},
      {"@2025-06-01 12:00:00", false},
      {"@2038-06-01 12:00:00", true},
  };
  for (const auto& c : kClocks) {
    SCOPED_TRACE(c.clock);
    const Listed scan = ScanThisComputerAt(data, c.clock);
    EXPECT_TRUE(scan.productFound) << scan.output;
    EXPECT_EQ(scan.ids.count("VL-4003"), c.listed ? 1u : 0u) << scan.Reason("VL-4003") << "\n" << scan.output;
  }
}

}  // namespace
}  // namespace solvix
