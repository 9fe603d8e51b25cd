#include <windows.h>

#include <memory>
#include <vector>

#include "platform/services.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

struct ServiceHandleTraits {
  using Handle = SC_HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { CloseServiceHandle(h); }
};
using CServiceHandle = CUniqueHandle<ServiceHandleTraits>;

using win::FromW;
using win::W;

// A service's key name has at most 256 characters, so this holds one with its terminator.
constexpr DWORD kKeyNameChars = 260;
// Kernel and file-system drivers and both kinds of Win32 service (0x3B).
constexpr DWORD kEveryServiceType = SERVICE_DRIVER | SERVICE_WIN32;

// The manager's answers, one call each; the checks decide what they mean.
class CQrnControlService final : public IServiceControl {
 public:
  bool QueryKeyName(WStringView displayName, WString* keyName) override {
    CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    wchar_t buffer[kKeyNameChars] = {};
    DWORD chars = kKeyNameChars;
    // The temporary WString lives until the call has returned, which is as long as the pointer
    // from W is needed.
    if (!GetServiceKeyNameW(manager.Get(), W(WString(displayName)), buffer, &chars)) return false;
    *keyName = FromW(buffer);
    return true;
  }

  bool QueryStartType(WStringView keyName, std::uint32_t* startType) override {
    CServiceHandle manager;
    CServiceHandle service;
    if (!OpenForQuery(keyName, &manager, &service)) return false;
    DWORD needed = 0;
    // Called without a buffer just to learn the size, so the expected outcome is failure with
    // ERROR_INSUFFICIENT_BUFFER; anything else ends the query.
    if (QueryServiceConfigW(service.Get(), nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return false;
    }
    // Sized by `needed` rather than by the structure, because the strings it points to are stored
    // behind it in the same buffer.
    std::vector<std::uint8_t> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.Get(), config, needed, &needed)) return false;
    *startType = config->dwStartType;
    return true;
  }

  bool QueryRunning(WStringView keyName) override {
    CServiceHandle manager;
    CServiceHandle service;
    if (!OpenForQuery(keyName, &manager, &service)) return false;
    SERVICE_STATUS status{};
    // Paused, starting and stopping services count as not running, and so does one whose status
    // cannot be read.
    return QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
  }

  // Enumerating needs no more than the right to enumerate: a run without
  // administrator rights still sees every service.
  ErrorCode EnumDisplayNames(WStringArray* names) override {
    names->clear();
    CServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager) return GetLastError();
    std::vector<std::uint8_t> buffer(sizeof(ENUM_SERVICE_STATUSW));
    // Carries the position from one call to the next; resetting it inside the loop would list the
    // first services again.
    DWORD resume = 0;
    for (;;) {
      DWORD needed = 0;
      DWORD count = 0;
      auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer.data());
      const BOOL done = EnumServicesStatusW(manager.Get(), kEveryServiceType, SERVICE_STATE_ALL, entries,
                                            static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
      const DWORD err = done ? ERROR_SUCCESS : GetLastError();
      // Names gathered by earlier rounds stay in the list when a later call fails.
      if (!done && err != ERROR_MORE_DATA) return err;
      // The name pointers lead into `buffer`, which the next round overwrites or reallocates, so
      // the text is copied now.
      for (DWORD i = 0; i < count; ++i) names->push_back(FromW(entries[i].lpDisplayName));
      if (done) return kErrorSuccess;
      // The manager goes on after the last entry it handed out; a call that
      // handed out none wants a larger buffer.
      if (count == 0) {
        // A buffer that was already large enough would not help by growing, so this returns
        // instead of looping forever.
        if (needed <= buffer.size()) return err;
        buffer.resize(needed + sizeof(ENUM_SERVICE_STATUSW));
      }
    }
  }

 private:
  // Asks for both query rights at once, so a service that denies either one fails both questions.
  // The handles belong to the caller's objects, also when only the manager opened.
  static bool OpenForQuery(WStringView keyName, CServiceHandle* manager, CServiceHandle* service) {
    manager->Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!*manager) return false;
    service->Reset(OpenServiceW(manager->Get(), W(WString(keyName)), SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
    return static_cast<bool>(*service);
  }
};

}  // namespace

std::unique_ptr<IServiceControl> CreateSystemServiceControl() { return std::make_unique<CQrnControlService>(); }

}  // namespace solvix
