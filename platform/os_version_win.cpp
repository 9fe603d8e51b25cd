#include <windows.h>

#include "platform/os_version.h"

namespace solvix {

namespace {

class CWinOsInformation final : public IOsInformation {
 public:
  bool GetOsVersion(OsVersion* version) override;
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

}  // namespace

std::unique_ptr<IOsInformation> CreateSystemOsInformation() { return std::make_unique<CWinOsInformation>(); }

}  // namespace solvix
