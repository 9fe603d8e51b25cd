// Fuzzes the platform and WMI keywords as rule lines: GetOsCode over any
// version structure, and check_os, check_processor_arch, ie, check_memory and
// check_wmi lines with any parameter text, against a stand-in system whose
// browser version text comes from the input too.
//
// Input: 16 bytes of version numbers (major, minor, build, platform, service
// pack, product type and the true version), then UTF-8 lines: the browser's
// version text, then parameter texts, each run with every keyword.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/check_platform.h"
#include "checks/os/os_checks.h"
#include "checks/os/os_code.h"
#include "checks/wmi/wmi_check.h"
#include "engine/check_env.h"
#include "engine/keyword_registry.h"
#include "engine/param_mgr.h"
#include "engine/trouble_context.h"
#include "engine/variable_mgr.h"
#include "tests/support/registry_memory.h"

namespace {

using namespace solvix;

void Check(bool ok) {
  if (!ok) std::abort();
}

class CInputOs final : public IOsInformation {
 public:
  OsVersion version;
  OsVersion trueVersion;
  std::uint16_t architecture = 0;
  std::uint32_t freePtes = 0;
  bool GetOsVersion(OsVersion* out) override {
    *out = version;
    return version.m_dwMajor != 0;
  }
  bool GetTrueVersion(OsVersion* out) override {
    *out = trueVersion;
    return trueVersion.m_dwMajor != 0;
  }
  std::uint16_t GetNativeProcessorArchitecture() override { return architecture; }
  ErrorCode QueryKernelMemoryCounts(KernelMemoryCounts* out) override {
    // An odd count stands for a probe that failed, one of 2 mod 4 for an
    // answer without pool pages.
    *out = KernelMemoryCounts{freePtes, (freePtes & 2) ? 0u : 1u, 0};
    return (freePtes & 1) == 0 ? kErrorSuccess : kErrorProcNotFound;
  }
};

// No tool can be started; nothing waits.
class CNoTools final : public IToolRunner {
 public:
  ErrorCode RunToFile(const ProgramLaunch&, WStringView) override { return kErrorFunctionNotCalled; }
  void Pause(std::uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  CInputOs os;
  os.version.m_dwMajor = data[0] % 12;
  os.version.m_dwMinor = data[1];
  os.version.m_dwBuild = static_cast<std::uint32_t>(data[2]) << 8 | data[3];
  os.version.m_dwPlatformId = data[4] % 4;
  os.version.m_bExtended = (data[5] & 1) != 0;
  os.version.m_wServicePackMajor = data[6];
  os.version.m_byProductType = data[7];
  os.trueVersion.m_dwMajor = data[8] % 12;
  os.trueVersion.m_dwMinor = data[9];
  os.trueVersion.m_dwBuild = static_cast<std::uint32_t>(data[10]) << 8 | data[11];
  os.architecture = data[12];
  os.freePtes = static_cast<std::uint32_t>(data[13]) << 8 | data[14];
  os.version.m_strServicePack = data[15] & 1 ? u" B" : u"Service Pack 1";

  std::int32_t code = -1;
  std::int32_t servicePack = -1;
  if (GetOsCode(os, &code, &servicePack)) {
    Check(code >= kOsUnknown && code <= kOsWin10Rs2);
  } else {
    Check(code == 0 && servicePack == 0);
  }

  const WString text = FromUtf8(std::string(reinterpret_cast<const char*>(data + 16), size - 16));
  WStringArray lines;
  SplitText(text, u'\n', &lines);

  CMemoryRegistry registry;
  registry.PutString(RegistryRoot::kLocalMachine, u"Software\\Microsoft\\Internet Explorer", u"Version", lines[0]);
  CNoTools tools;
  const std::unique_ptr<IFileSystem> files = CreateSystemFileSystem();
  CCheckPlatform platform;
  platform.m_pFiles = files.get();
  platform.m_pOs = &os;
  platform.m_pRegistry = &registry;
  platform.m_pTools = &tools;
  CParamMgr params;
  CVariableMgr variables;
  // Folders that do not exist: the logs the WMI check would read or remove.
  variables.SetVariable(u"windir", u"/nonexistent-sx-fuzz/windows");
  variables.SetVariable(u"temp", u"/nonexistent-sx-fuzz/temp");
  CCheckEnv env;
  env.m_ruleBundle = CRuleBundle::Unsigned(u"/nonexistent-sx-fuzz/data");
  env.m_pParamMgr = &params;
  env.m_pVariableMgr = &variables;
  env.m_pPlatform = &platform;
  CKeywordHandlerMgr keywords;
  Check(keywords.RegisterAll(OsKeywords()) == kErrorSuccess);
  Check(keywords.RegisterAll(WmiKeywords()) == kErrorSuccess);
  for (std::size_t i = 1; i < lines.size() && i < 8; ++i) {
    for (const char16_t* keyword :
         {u"check_os_and", u"check_processor_arch_and", u"ie_and", u"check_memory_and", u"check_wmi_and"}) {
      CTroubleContext context(&env);
      const ErrorCode err = keywords.RunKeyword(RunKind::kLive, &context, keyword, lines[i]);
      Check(err == kErrorSuccess || err == kErrorBadFormat || err == kErrorProcNotFound ||
            err == kErrorInvalidData || err == kErrorMoreData || err == kErrorFileNotFound);
      Check(err == kErrorSuccess || context.m_nAnd == -1);
    }
  }
  return 0;
}
