#include "checks/wmi/wmi_check.h"

#include "checks/common/check_base.h"
#include "checks/common/find_line.h"
#include "checks/common/scan_format.h"
#include "checks/os/os_code.h"
#include "engine/param_mgr.h"
#include "engine/variable_mgr.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "platform/redirector.h"
#include "platform/registry.h"
#include "platform/system_helpers.h"
#include "streams/rule_key_setting.h"

namespace solvix {

namespace {

constexpr std::size_t kMessageChars = 8192;
constexpr WStringView kCimomKey = u"SOFTWARE\\Microsoft\\WBEM\\CIMOM";
constexpr std::uint32_t kLogFileMaxSize = 65536;
constexpr std::uint32_t kLoggingOn = 1;
constexpr WStringView kRundllName = u"rundll32.exe";
constexpr WStringView kWinmgmtName = u"winmgmt.exe";

// A log path of the system's own, expanded without a product.
WString ExpandSystemPath(const CTroubleContext* context, WStringView text) {
  WString result(text);
  if (context->m_pEnv && context->m_pEnv->m_pVariableMgr) context->m_pEnv->m_pVariableMgr->Expand(text, &result);
  return result;
}

// Every failure of the live check leaves the repository taken as consistent
// (check_wmi answers 0 whatever its tool did), so a log that could not be
// read whole counts as one without the messages.
bool LogHoldsMessage(IFileSystem& files, WStringView logPath, WStringView settings, WStringView key) {
  const WStringArray messages = ReadWmiMessages(settings, key);
  std::int32_t index = -1;
  return files.Exists(logPath) && FindLineWithKeywords(logPath, messages, 0, 0, 0, &index) == kErrorSuccess &&
         index >= 0;
}

std::string Dword(std::uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

// Windows XP: WMI's set-up tool rebuilds or checks the repository and writes
// its findings to the WBEM set-up log, once WMI logging is on.
ErrorCode VerifyOnXp(const CTroubleContext* context, bool* consistent, std::uint32_t waitSeconds,
                     WStringView settings, std::int32_t servicePack) {
  const bool early = servicePack <= 1;
  const WString log = ExpandSystemPath(
      context, early ? u"%windir%\\system32\\wbem\\logs\\replog.log" : u"%windir%\\system32\\wbem\\logs\\setup.log");
  if (!MayChangeSystem(context)) return kErrorSuccess;

  const CCheckPlatform& platform = Platform(context);
  // Rundll32 and the set-up DLL both from the system folder: a DLL named
  // without its folder would also be looked for in the current one.
  const WString& system = platform.m_strSystemFolder;
  ProgramLaunch launch;
  const ErrorCode made = MakeSystemToolLaunch(
      system, kRundllName,
      Format(u"%s\\wbem\\WBemupgd.dll,%s", system, early ? u"CheckWMISetup" : u"UpgradeRepository"), &launch);
  std::unique_ptr<IRegistryKey> cimom;
  if (platform.m_pRegistry->OpenKey(RegistryRoot::kLocalMachine, kCimomKey, kKeyRead | kKeyWrite, &cimom) ==
      kErrorSuccess) {
    // Failures to switch logging on leave the log as it was; the search
    // still runs.
    (void)cimom->SetValue(u"Log File Max Size", kRegDword, Dword(kLogFileMaxSize));
    (void)cimom->SetValue(u"Logging", kRegDword, Dword(kLoggingOn));
  }
  (void)platform.m_pFiles->RemoveFile(log);
  ICommandRunner* runner = platform.m_pCommandRunner;
  if (runner && made == kErrorSuccess) runner->Run(launch, true);
  if (platform.m_pTools) platform.m_pTools->Pause(waitSeconds);
  if (LogHoldsMessage(*platform.m_pFiles, log, settings, kWmiMessagesXp)) *consistent = false;
  return kErrorSuccess;
}

// Vista and later: the service's own verification, its output captured in
// the scan's private work folder, where no process without the program's
// rights can write the verdict.
ErrorCode VerifyOnVista(const CTroubleContext* context, bool* consistent, std::uint32_t waitSeconds,
                        WStringView settings) {
  const CCheckPlatform& platform = Platform(context);
  const WString work = context->m_pEnv ? context->m_pEnv->m_strScanTempFolder : WString();
  ProgramLaunch launch;
  if (!platform.m_pTools || work.empty() ||
      MakeSystemToolLaunch(platform.m_strSystemFolder, kWinmgmtName, u"/verifyrepository", &launch) != kErrorSuccess) {
    return kErrorFunctionNotCalled;
  }
  const WString log = work + u"\\" + WString(kWinmgmtLogName);
  (void)platform.m_pFiles->RemoveFile(log);
  IToolRunner* tools = platform.m_pTools;
  if (const ErrorCode err = tools->RunToFile(launch, log); err != kErrorSuccess) return err;
  tools->Pause(waitSeconds);
  if (LogHoldsMessage(*platform.m_pFiles, log, settings, kWmiMessagesVista)) *consistent = false;
  return kErrorSuccess;
}

// check_wmi: seconds to wait after the tool has ended (a decimal number, read
// as "%d"); true when the repository is inconsistent. The live form decides
// even when the tool could not run (then the repository counts as
// consistent); the report form compares the report's WMI status with the
// Vista messages and does not read the number. The messages come from the
// run's settings, read once through its bundle: what it vouches for, not the
// file as it stands (none when the bundle refused it).
class CKeyword_check_wmi final : public CKeyword_Base {
 public:
  using CKeyword_Base::CKeyword_Base;

 protected:
  static const WString& Settings(const CTroubleContext* context) {
    static const WString kNone;
    return context->m_pEnv ? context->m_pEnv->m_settings.Text() : kNone;
  }

  ErrorCode DoCheckSystem(CTroubleContext* context, const WStringArray& strings, CheckOutcome* outcome) override {
    std::int32_t seconds = 0;
    if (ScanFormat(strings[0], u"%d", &seconds, 1) != 1) return kErrorBadFormat;
    // A negative wait would be read as some 49 days: it waits for nothing.
    if (seconds < 0) seconds = 0;
    bool consistent = true;
    const WString& settings = Settings(context);
    const ErrorCode err = VerifyWmiRepository(context, &consistent, static_cast<std::uint32_t>(seconds), settings);
    *outcome = err == kErrorSuccess && !consistent;
    return kErrorSuccess;
  }

  // A status that starts with one of the fragments (ignoring case, both
  // trimmed) is inconsistent.
  ErrorCode DoCheckReport(CTroubleContext* context, const WStringArray&, CheckOutcome* outcome) override {
    const IReportViews* report = Report(context);
    if (!report) return kErrorNotSupported;
    const WString& settings = Settings(context);
    const WString status = Trim(report->GetWmiStatus());
    bool matched = false;
    for (const WString& piece : ReadWmiMessages(settings, kWmiMessagesVista)) {
      if (StartsWithNoCase(status, Trim(piece))) matched = true;
    }
    *outcome = matched;
    return kErrorSuccess;
  }
};

constexpr KeywordDecl kWmiKeywords[] = {
    {u"check_wmi", true, CheckForms::kBoth, true, "NORMAL: seconds to wait", &Make<CKeyword_check_wmi>},
};

}  // namespace

WStringArray ReadWmiMessages(WStringView settings, WStringView key) {
  const WString value = ProfileStringFromText(settings, kWmiSection, key, u"", kMessageChars);
  WStringArray pieces;
  if (!value.empty()) SplitText(value, u';', &pieces);
  return pieces;
}

ErrorCode VerifyWmiRepository(const CTroubleContext* context, bool* consistent, std::uint32_t waitSeconds,
                              WStringView settings) {
  *consistent = true;
  std::int32_t code = 0;
  std::int32_t servicePack = 0;
  GetOsCode(*Platform(context).m_pOs, &code, &servicePack);
  if (code == kOsWinXp) return VerifyOnXp(context, consistent, waitSeconds, settings, servicePack);
  if (code >= kOsVista) return VerifyOnVista(context, consistent, waitSeconds, settings);
  return kErrorSuccess;
}

std::span<const KeywordDecl> WmiKeywords() { return kWmiKeywords; }

}  // namespace solvix
