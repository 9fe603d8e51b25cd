#include <windows.h>

#include "platform/os_version.h"

namespace solvix {

namespace {

class CWinOsInformation final : public IOsInformation {
 public:
  bool GetOsVersion(OsVersion* version) override;
  std::uint16_t GetNativeProcessorArchitecture() override;
};

bool CWinOsInformation::GetOsVersion(OsVersion* version) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  const BOOL ok = GetVersionExW(&info);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  if (!ok) return false;
  version->m_dwMajor = info.dwMajorVersion;
  version->m_dwMinor = info.dwMinorVersion;
  version->m_dwBuild = info.dwBuildNumber;
  return true;
}

// GetNativeSystemInfo is looked up at run time: systems before XP lack it,
// and there the process's own view is the system's.
std::uint16_t CWinOsInformation::GetNativeProcessorArchitecture() {
  using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
  SYSTEM_INFO info{};
  const HMODULE kernel = GetModuleHandleW(L"Kernel32.dll");
  const auto native = kernel ? reinterpret_cast<GetNativeSystemInfoFn>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")))
                             : nullptr;
  if (native) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

}  // namespace

std::unique_ptr<IOsInformation> CreateSystemOsInformation() { return std::make_unique<CWinOsInformation>(); }

}  // namespace solvix
