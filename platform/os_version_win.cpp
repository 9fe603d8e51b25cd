/*
 * Answers questions about the running Windows from system calls, keeping no state between them, so
 * the queries may run in any order. Entry points that may be absent are looked up by name at run
 * time; a missing one leads to a fallback or an error code instead of stopping the program from
 * loading. Queries that fill a structure clear it first, so a failure leaves the defaults.
 */
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/os_version.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

// Finds a function in a module that is already loaded; GetModuleHandleW neither loads it nor adds
// a reference. Null when the module or the name is missing, so callers test the result. Nothing
// checks T against the real function: signature and calling convention must match.
template <typename T>
T Lookup(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) return nullptr;
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// The leading fields of the system performance information; every one is a
// 32-bit count after the four 64-bit ones, on 32- and 64-bit systems alike.
struct PerformanceInformationHead {
  LARGE_INTEGER liIdleProcessTime;
  LARGE_INTEGER liIoTransferCounts[3];
  ULONG ulCounts[20];  // I/O operations, pages, faults, cache and paging I/O
  ULONG ulPagedPoolPages;
  ULONG ulNonPagedPoolPages;
  ULONG ulPoolAllocsAndFrees[4];
  ULONG ulFreeSystemPtes;
};
// The offsets follow from the sizes: four 8-byte values make 32, twenty 4-byte counts bring it to
// 112. The two pool counts and four more end at 136.
static_assert(offsetof(PerformanceInformationHead, ulPagedPoolPages) == 112);
static_assert(offsetof(PerformanceInformationHead, ulNonPagedPoolPages) == 116);
static_assert(offsetof(PerformanceInformationHead, ulFreeSystemPtes) == 136);

constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG kSystemPerformanceInformation = 2;

class CWinOsInformation final : public IOsInformation {
 public:
  bool GetOsVersion(OsVersion* version) override;
  bool GetTrueVersion(OsVersion* version) override;
  std::uint16_t GetNativeProcessorArchitecture() override;
  ErrorCode QueryKernelMemoryCounts(KernelMemoryCounts* counts) override;
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
bool CWinOsInformation::GetOsVersion(OsVersion* version) {
  *version = OsVersion();
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    version->m_bExtended = true;
    version->m_wServicePackMajor = info.wServicePackMajor;
    version->m_byProductType = info.wProductType;
  } else {
    // The failed call may have left data behind, so start clean. The smaller size asks for the
    // plain structure, whose fields are the leading ones of the extended structure, so the reads
    // below serve both cases.
    info = OSVERSIONINFOEXW{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
  }
  version->m_dwMajor = info.dwMajorVersion;
  version->m_dwMinor = info.dwMinorVersion;
  version->m_dwBuild = info.dwBuildNumber;
  version->m_dwPlatformId = info.dwPlatformId;
  version->m_strServicePack = win::FromW(info.szCSDVersion);
  return true;
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

bool CWinOsInformation::GetTrueVersion(OsVersion* version) {
  *version = OsVersion();
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto rtlGetVersion = Lookup<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  if (!rtlGetVersion) return false;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // RtlGetVersion returns an NTSTATUS, where 0 is success, unlike the BOOL of GetVersionExW.
  if (rtlGetVersion(&info) != 0) return false;
  version->m_dwMajor = info.dwMajorVersion;
  version->m_dwMinor = info.dwMinorVersion;
  version->m_dwBuild = info.dwBuildNumber;
  version->m_dwPlatformId = info.dwPlatformId;
  return true;
}

std::uint16_t CWinOsInformation::GetNativeProcessorArchitecture() {
  using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
  SYSTEM_INFO info{};
  if (const auto native = Lookup<GetNativeSystemInfoFn>(L"Kernel32.dll", "GetNativeSystemInfo")) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

ErrorCode CWinOsInformation::QueryKernelMemoryCounts(KernelMemoryCounts* counts) {
  *counts = KernelMemoryCounts();
  using QueryFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  const auto query = Lookup<QueryFn>(L"ntdll.dll", "ZwQuerySystemInformation");
  if (!query) return ERROR_PROC_NOT_FOUND;
  // The size of the information differs between versions: start with 1 KB
  // and double while the system says that is too small.
  for (ULONG size = 1024; size != 0 && size <= (1u << 24); size *= 2) {
    std::vector<unsigned char> buffer(size);
    const LONG status = query(kSystemPerformanceInformation, buffer.data(), size, nullptr);
    // This test must come before the one for negative values: the mismatch status is negative too,
    // and would end the loop instead of trying 2048, 4096 and so on up to 16 MB.
    if (status == kStatusInfoLengthMismatch) continue;
    if (status < 0) {
      using ToDosFn = ULONG(WINAPI*)(LONG);
      const auto toDos = Lookup<ToDosFn>(L"ntdll.dll", "RtlNtStatusToDosError");
      const ULONG code = toDos ? toDos(status) : ERROR_GEN_FAILURE;
      // A status that translates to 0 would look like success with all counts 0, so it becomes a
      // general failure.
      return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
    }
    PerformanceInformationHead head{};
    // The smallest buffer is 1024 bytes, so the copy of the head stays inside it.
    std::memcpy(&head, buffer.data(), sizeof head);
    counts->m_dwFreeSystemPtes = head.ulFreeSystemPtes;
    counts->m_dwPagedPoolPages = head.ulPagedPoolPages;
    counts->m_dwNonPagedPoolPages = head.ulNonPagedPoolPages;
    return ERROR_SUCCESS;
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

std::unique_ptr<IOsInformation> CreateSystemOsInformation() { return std::make_unique<CWinOsInformation>(); }

}  // namespace solvix
