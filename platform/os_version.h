// The version of the running Windows as GetVersionExW reports it. Outside
// Windows there is none.
#pragma once

#include <cstdint>
#include <memory>

namespace solvix {

struct OsVersion {
  std::uint32_t m_dwMajor = 0;
  std::uint32_t m_dwMinor = 0;
  std::uint32_t m_dwBuild = 0;
};

// What the checks ask about the running system.
class IOsInformation {
 public:
  virtual ~IOsInformation() = default;
  // False when the system does not say.
  virtual bool GetOsVersion(OsVersion* version) = 0;
};

std::unique_ptr<IOsInformation> CreateSystemOsInformation();

}  // namespace solvix
