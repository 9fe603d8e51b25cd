// The version of the running Windows as GetVersionExW reports it, and the
// processor architecture of the system. Outside Windows there is none.
#pragma once

#include <cstdint>
#include <memory>

namespace solvix {

struct OsVersion {
  std::uint32_t m_dwMajor = 0;
  std::uint32_t m_dwMinor = 0;
  std::uint32_t m_dwBuild = 0;
};

// wProcessorArchitecture values.
inline constexpr std::uint16_t kProcessorArchitectureIntel = 0;
inline constexpr std::uint16_t kProcessorArchitectureIa64 = 6;
inline constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;

// What the checks ask about the running system.
class IOsInformation {
 public:
  virtual ~IOsInformation() = default;
  // False when the system does not say.
  virtual bool GetOsVersion(OsVersion* version) = 0;
  // The architecture of the system's processor, whatever this program is
  // built for (a 32-bit program on 64-bit Windows learns 9, AMD64). False
  // when the system does not say.
  virtual bool GetNativeArchitecture(std::uint16_t* architecture) = 0;
};

std::unique_ptr<IOsInformation> CreateSystemOsInformation();

}  // namespace solvix
