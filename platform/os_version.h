// The version of the running Windows as GetVersionExW reports it. Outside
// Windows there is none.
#pragma once

#include <cstdint>

namespace solvix {

struct OsVersion {
  std::uint32_t m_dwMajor = 0;
  std::uint32_t m_dwMinor = 0;
  std::uint32_t m_dwBuild = 0;
};

// False when the system does not say.
bool GetOsVersion(OsVersion* version);

}  // namespace solvix
