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

// Processor architectures as wProcessorArchitecture gives them.
inline constexpr std::uint16_t kProcessorX86 = 0;
inline constexpr std::uint16_t kProcessorIa64 = 6;
inline constexpr std::uint16_t kProcessorX64 = 9;
inline constexpr std::uint16_t kProcessorUnknown = 0xFFFF;

// What the checks ask about the running system.
class IOsInformation {
 public:
  virtual ~IOsInformation() = default;
  // False when the system does not say.
  virtual bool GetOsVersion(OsVersion* version) = 0;
  // The machine's architecture even for a 32-bit program on a 64-bit system
  // (GetNativeSystemInfo, or GetSystemInfo where that is missing).
  virtual std::uint16_t GetNativeProcessorArchitecture() = 0;
};

std::unique_ptr<IOsInformation> CreateSystemOsInformation();

}  // namespace solvix
