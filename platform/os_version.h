// The running Windows as the checks ask about it: its version as
// GetVersionExW reports it (and as RtlGetVersion reports it to programs the
// compatibility layer lies to), the processor architecture of the machine,
// and the kernel's count of free system page-table entries. Outside Windows
// there is none of these.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

// Platform ids of the version structure.
inline constexpr std::uint32_t kPlatformWin9x = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr std::uint32_t kPlatformNt = 2;     // VER_PLATFORM_WIN32_NT
// Product types of the extended structure.
inline constexpr std::uint8_t kProductWorkstation = 1;  // VER_NT_WORKSTATION

struct OsVersion {
  std::uint32_t m_dwMajor = 0;
  std::uint32_t m_dwMinor = 0;
  std::uint32_t m_dwBuild = 0;
  std::uint32_t m_dwPlatformId = 0;
  WString m_strServicePack{};  // the service-pack text ("Service Pack 1"), or empty
  // Only the extended structure carries the fields below; a system that
  // answered the plain one leaves m_bExtended false and them at 0.
  bool m_bExtended = false;
  std::uint16_t m_wServicePackMajor = 0;
  std::uint8_t m_byProductType = 0;
};

// The kernel's memory counts of the system performance information
// (ZwQuerySystemInformation class 2), in pages or entries as it keeps them.
struct KernelMemoryCounts {
  std::uint32_t m_dwFreeSystemPtes = 0;
  std::uint32_t m_dwPagedPoolPages = 0;
  std::uint32_t m_dwNonPagedPoolPages = 0;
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
  // The version GetVersionExW reports: the extended structure, or the plain
  // one where that is refused. False when the system does not say.
  virtual bool GetOsVersion(OsVersion* version) = 0;
  // The true version, from RtlGetVersion (looked up in ntdll.dll): major,
  // minor and build only. False where it is missing.
  virtual bool GetTrueVersion(OsVersion* version) = 0;
  // The machine's architecture even for a 32-bit program on a 64-bit system
  // (GetNativeSystemInfo, or GetSystemInfo where that is missing).
  virtual std::uint16_t GetNativeProcessorArchitecture() = 0;
  // The counts as the system answers them; the code of the failure when it
  // cannot be asked (the counts are then 0). What the counts are worth is
  // the caller's to judge: a system may answer the class and keep none.
  [[nodiscard]] virtual ErrorCode QueryKernelMemoryCounts(KernelMemoryCounts* counts) = 0;
};

std::unique_ptr<IOsInformation> CreateSystemOsInformation();

}  // namespace solvix
