#include "app/solvix_app.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <winsock2.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app_context.h"
#include "app/core/command_line.h"
#include "app/core/window_texts.h"
#include "app/res/resource.h"
#include "app/solvix_dlg.h"
#include "app/wmi_mgr.h"
#include "app/win/dialog.h"
#include "app/win/resource_module_loader.h"
#include "checks/scan_services.h"
#include "lang/language.h"
#include "lang/resource_module.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/system_helpers.h"
#include "platform/user_language.h"
#include "streams/built_in_rules_key.h"
#include "streams/rule_bundle.h"
#include "streams/rule_key_setting.h"
#include "trace/trace.h"

namespace solvix {

namespace {

constexpr UINT kMessageCopyGlobalData = 0x49;
constexpr DWORD kWindowsFolderChars = 4096;
constexpr DWORD kEnvironmentChars = 4096;
constexpr DWORD kTempFolderChars = 260;

WString WindowsFolder() {
  std::vector<wchar_t> buffer(kWindowsFolderChars, L'\0');
  const UINT length = GetWindowsDirectoryW(buffer.data(), kWindowsFolderChars);
  if (length == 0 || length >= kWindowsFolderChars) return {};
  return win::FromW(buffer.data());
}

WString TempFolder() {
  std::vector<wchar_t> buffer(kTempFolderChars, L'\0');
  const DWORD length = GetTempPathW(kTempFolderChars, buffer.data());
  if (length == 0 || length >= kTempFolderChars) return {};
  return win::FromW(buffer.data());
}

constexpr WStringView kNoRuleKeyText =
    u"The settings file %s has no valid FileKey in section [Rules]. Without it the rule files cannot be read, so "
    u"nothing can be scanned.";

constexpr WStringView kNoWorkFolderText =
    u"Solvix cannot start: it could not make a work folder of its own in %s (error %d).";
constexpr WStringView kRulesRefusedText = u"The rules are refused, nothing is scanned: %s.";

WString OpenReportFromEnvironment() {
  std::vector<wchar_t> buffer(kEnvironmentChars, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"SOLVARA_OPEN_QRP", buffer.data(), kEnvironmentChars);
  // Longer values do not fit and count as not set.
  if (length == 0 || length >= kEnvironmentChars) return {};
  return win::FromW(buffer.data());
}

bool ReadArguments(WStringArray* args) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return false;
  for (int i = 1; i < count; ++i) args->push_back(win::FromW(argv[i]));
  LocalFree(argv);
  return true;
}

// Sockets for the checks that talk to the network; started for the whole run.
class CSocketsStartup {
 public:
  CSocketsStartup() { m_bStarted = WSAStartup(MAKEWORD(2, 2), &m_data) == 0; }
  ~CSocketsStartup() {
    if (m_bStarted) WSACleanup();
  }

 private:
  WSADATA m_data{};
  bool m_bStarted = false;
};

class COleStartup {
 public:
  COleStartup() { m_bStarted = SUCCEEDED(OleInitialize(nullptr)); }
  ~COleStartup() {
    if (m_bStarted) OleUninitialize();
  }

 private:
  bool m_bStarted = false;
};

}  // namespace

void ShowUsage() {
  const WString text(kUsageText);
  const WString caption(kUsageCaption);
  MessageBoxW(nullptr, win::W(text), win::W(caption), MB_OK);
}

int CSolvixApp::Run() {
  // Files dropped from a program that runs without elevation reach the window.
  AllowWindowMessage(kMessageCopyGlobalData, 1);
  AllowWindowMessage(WM_DROPFILES, 1);

  TraceHelper::CTraceLog trace;
  trace.InitTrace(u"Solvix", TraceHelper::kTraceRegistryRoot, TraceHelper::kTraceRegistryKey,
                  FormatDefaultLogPath(WindowsFolder()), TraceHelper::kTraceDeviceFile, TraceHelper::kTraceLevelTrouble,
                  true, false, false, false, true, 10);

  COleStartup ole;
  CSocketsStartup sockets;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // The privilege call answers the privilege's previous state, not an error;
  // the line is written only when the system reported one.
  SetLastErrorCode(kErrorSuccess);
  if (EnablePrivilege(u"SeDebugPrivilege", 2) == 0 && LastError() != kErrorSuccess) {
    TraceHelper::TraceError(&trace, u"Failed to Privilege. Error code = %d", LastError());
  }

  const WString openReport = OpenReportFromEnvironment();

  WStringArray args;
  CommandLineOptions options;
  if (!ReadArguments(&args) || !ParseCommandLine(args, &options)) {
    ShowUsage();
    return 0;
  }
  m_strLang = options.m_strLang;
  m_strExeFolder = options.m_strExeFolder;

  const std::unique_ptr<IRegistry> registry = CreateSystemRegistry();
  std::unique_ptr<IUserLanguageProbe> probe = CreateSystemLanguageProbe(*registry);
  CLanguage language(probe.get());
  win::CResourceModuleLoader loader;
  CLanguageModules modules(&loader);
  HINSTANCE resources = m_hInstance;
  const std::optional<WStringView> code =
      m_strLang.empty() ? std::nullopt : std::optional<WStringView>(m_strLang);
  if (language.InitLanguage(code, WStringView(u".\\nls"), kLangStartupFlags) == 1) {
    if (void* module = modules.LoadLanguageModule(language, u"Sx")) resources = static_cast<HINSTANCE>(module);
  }

  // WMI is asked once on a thread of its own; the window does not wait.
  CWMIMgr wmi(&trace);
  wmi.Start();

  CAppContext context;
  context.m_hExe = m_hInstance;
  context.m_hResources = resources;
  context.m_strModuleFolder = GetModuleFolder();
  context.m_strExeFolder = m_strExeFolder;
  context.m_strLanguageCode = language.GetLanguageCode();
  context.m_pTrace = &trace;

  // The program runs elevated, often from a folder its user may write: the
  // rules run only when the data folder matches the manifest signed with the
  // maker's key. Otherwise the window says why and scans nothing (the bundle
  // left as made reads no file).
  const WString dataFolder = DefaultDataFolder();
  context.m_strDataFolder = dataFolder;
  const WString settingsFile = SettingsFilePath(dataFolder);
  CRuleBundle bundle;
  context.m_pRuleBundle = &bundle;
  if (const BundleCheck check = CRuleBundle::OpenSigned(dataFolder, BuiltInRulesKey(), &bundle); !check.Ok()) {
    TraceHelper::TraceError(&trace, u"The rules of %s are refused: %s", dataFolder, FromUtf8(check.Message()));
    context.m_strRulesProblem =
        Format(win::LoadResourceString(resources, IDS_RULES_REFUSED, kRulesRefusedText), FromUtf8(check.Message()));
  }

  // Without the key every rule file deciphers to noise and a scan would list
  // nothing: an all-clear nobody could trust. The program stops instead,
  // before it has made anything.
  RuleFileKey key{};
  if (const ErrorCode error = context.m_strRulesProblem.empty() ? LoadRuleFileKey(bundle, &key) : kErrorSuccess;
      error != kErrorSuccess) {
    TraceHelper::TraceError(&trace, u"Failed to read the rule-file key of %s. Error code = %d", settingsFile, error);
    // A settings file that is there but cannot be read says why.
    const TextLoader loadText = [resources](std::uint32_t id, WStringView english) {
      return win::LoadResourceString(resources, id, english);
    };
    WString text = DescribeReadFailure(settingsFile, error, loadText);
    if (text.empty()) text = Format(loadText(IDS_NO_RULE_KEY, kNoRuleKeyText), settingsFile);
    const WString caption = win::LoadResourceString(resources, IDS_CAPTION_ERROR, u"Error");
    MessageBoxW(nullptr, win::W(text), win::W(caption), MB_OK | MB_ICONERROR);
    if (resources != m_hInstance) modules.FreeLanguageModule(resources);
    return static_cast<int>(error);
  }

  // The work folder's name is easy to guess, and the user's temporary folder
  // is open to programs without this one's rights: it is a new folder of the
  // program's own (administrators and system only), under another name when
  // something is at the usual one, which is left alone. Without it a
  // dropped archive or a report's documents would have nowhere safe to go,
  // so the program stops.
  const WString usualWorkFolder = FormatWorkFolder(TempFolder(), CurrentProcessId());
  const std::size_t cut = usualWorkFolder.rfind(u'\\');
  const WString tempFolder = usualWorkFolder.substr(0, cut);
  if (const ErrorCode error =
          CreateOwnPrivateFolder(tempFolder, WStringView(usualWorkFolder).substr(cut + 1), &context.m_strWorkFolder);
      error != kErrorSuccess) {
    TraceHelper::TraceError(&trace, u"Failed to create the work folder(%s). Error code = %d", usualWorkFolder, error);
    const WString text = Format(kNoWorkFolderText, tempFolder, error);
    const WString caption = win::LoadResourceString(resources, IDS_CAPTION_ERROR, u"Error");
    MessageBoxW(nullptr, win::W(text), win::W(caption), MB_OK | MB_ICONERROR);
    if (resources != m_hInstance) modules.FreeLanguageModule(resources);
    return static_cast<int>(error);
  }

  CScanServices services(bundle, key, &trace);
  WString refusedKeyword;
  if (const ErrorCode error = services.RegisterChecks(&refusedKeyword); error != kErrorSuccess) {
    // A build whose checks cannot all be registered would list wrong results.
    TraceHelper::TraceError(&trace, u"Failed to register the check handlers. Error code = %d", error);
    const WString text = DescribeRegistrationFailure(error, refusedKeyword);
    const WString caption = win::LoadResourceString(resources, IDS_CAPTION_ERROR, u"Error");
    MessageBoxW(nullptr, win::W(text), win::W(caption), MB_OK | MB_ICONERROR);
    DeleteFolderTree(context.m_strWorkFolder);
    if (resources != m_hInstance) modules.FreeLanguageModule(resources);
    return static_cast<int>(error);
  }
  // Report scans read through the program's one report reader, which keeps
  // what it extracts below the work folder.
  services.EnableReports(QrnReportSetup{settingsFile, context.m_strWorkFolder});
  context.m_pEngine = &services.Engine();

  {
    CSolvixDlg dialog(context, openReport, nullptr);
    dialog.DoModal();
  }

  DeleteFolderTree(context.m_strWorkFolder);
  if (resources != m_hInstance) modules.FreeLanguageModule(resources);
  return 0;
}

}  // namespace solvix
