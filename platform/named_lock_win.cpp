#include <windows.h>
#include <sddl.h>

#include "platform/named_lock.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

// Everyone may wait on and signal the event (SYNCHRONIZE | EVENT_MODIFY_STATE);
// its owner (OWNER RIGHTS), the administrators and the system have full
// control. The SACL part gives it the low integrity label, so low-integrity
// processes can use it as well. The SDDL functions are linked from advapi32.
constexpr wchar_t kLockSddl[] =
    L"D:P(A;;GA;;;OW)(A;;GA;;;BA)(A;;GA;;;SY)(A;;0x00100002;;;WD)S:(ML;;NW;;;LW)";

}  // namespace

CNamedLock::~CNamedLock() { Close(); }

ErrorCode CNamedLock::Create(WStringView name) {
  Close();
  if (name.empty()) return ERROR_INVALID_NAME;
  const WString z(name);
  win::CScopedLocal sd;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockSddl, SDDL_REVISION_1,
                                                              reinterpret_cast<PSECURITY_DESCRIPTOR*>(sd.Receive()),
                                                              nullptr))
    return ::GetLastError();
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd.Get(), TRUE};
  HANDLE h = ::CreateEventW(&sa, FALSE, TRUE, win::W(z));
  if (!h && ::GetLastError() == ERROR_ACCESS_DENIED) {
    // Made by another user: our descriptor grants exactly what the lock needs.
    h = ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, TRUE, win::W(z));
  }
  if (!h) return ::GetLastError();
  m_hEvent = h;
  return ERROR_SUCCESS;
}

bool CNamedLock::IsValid() const { return m_hEvent != nullptr; }

void CNamedLock::Close() {
  if (m_hEvent) ::CloseHandle(static_cast<HANDLE>(m_hEvent));
  m_hEvent = nullptr;
}

ErrorCode CNamedLock::Acquire(std::uint32_t timeoutMs) {
  if (!m_hEvent) return ERROR_INVALID_HANDLE;
  const DWORD rc = ::WaitForSingleObject(static_cast<HANDLE>(m_hEvent), timeoutMs);
  if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) return ERROR_SUCCESS;
  return rc == WAIT_FAILED ? ::GetLastError() : static_cast<ErrorCode>(ERROR_TIMEOUT);
}

void CNamedLock::Release() {
  if (m_hEvent) ::SetEvent(static_cast<HANDLE>(m_hEvent));
}

}  // namespace solvix
