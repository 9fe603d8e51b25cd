#include <windows.h>
#include <sddl.h>

#include "platform/named_lock.h"

namespace solvix {

namespace {

// Everyone may wait on and signal the event (SYNCHRONIZE | EVENT_MODIFY_STATE);
// its owner, the administrators and the system have full control. The SACL
// part gives it the low integrity label, so low-integrity processes can use
// it as well.
constexpr wchar_t kSddlWithLabel[] =
    L"D:P(A;;GA;;;OW)(A;;GA;;;BA)(A;;GA;;;SY)(A;;0x00100002;;;WD)S:(ML;;NW;;;LW)";
// Systems that know no integrity labels (or no OWNER RIGHTS) get the DACL with
// the creator's own SID in place of OWNER RIGHTS.
constexpr wchar_t kSddlPlainFormat[] = L"D:P(A;;GA;;;%s)(A;;GA;;;BA)(A;;GA;;;SY)(A;;0x00100002;;;WD)";

class CLocalMemory {
 public:
  ~CLocalMemory() {
    if (m_p) ::LocalFree(m_p);
  }
  void** Out() { return &m_p; }
  void* Get() const { return m_p; }

 private:
  void* m_p = nullptr;
};

bool CurrentUserSid(std::wstring* sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  DWORD size = 0;
  const BOOL ok = ::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size);
  ::CloseHandle(token);
  if (!ok) return false;
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return false;
  sid->assign(text);
  ::LocalFree(text);
  return true;
}

bool MakeSecurityDescriptor(CLocalMemory* sd) {
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kSddlWithLabel, SDDL_REVISION_1,
                                                             reinterpret_cast<PSECURITY_DESCRIPTOR*>(sd->Out()),
                                                             nullptr))
    return true;
  std::wstring sid;
  if (!CurrentUserSid(&sid)) return false;
  wchar_t sddl[512];
  if (_snwprintf(sddl, 512, kSddlPlainFormat, sid.c_str()) < 0) return false;
  sddl[511] = L'\0';
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
             sddl, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(sd->Out()), nullptr) != FALSE;
}

}  // namespace

CNamedLock::~CNamedLock() { Close(); }

ErrorCode CNamedLock::Create(WStringView name) {
  Close();
  if (name.empty()) return ERROR_INVALID_NAME;
  const std::wstring z(reinterpret_cast<const wchar_t*>(name.data()), name.size());
  CLocalMemory sd;
  if (!MakeSecurityDescriptor(&sd)) return ::GetLastError() ? ::GetLastError() : ERROR_INVALID_SECURITY_DESCR;
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd.Get(), TRUE};
  HANDLE h = ::CreateEventW(&sa, FALSE, TRUE, z.c_str());
  if (!h && ::GetLastError() == ERROR_ACCESS_DENIED) {
    // Made by another user: our descriptor grants exactly what the lock needs.
    h = ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, TRUE, z.c_str());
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

ErrorCode CNamedLock::Acquire() {
  if (!m_hEvent) return ERROR_INVALID_HANDLE;
  const DWORD rc = ::WaitForSingleObject(static_cast<HANDLE>(m_hEvent), INFINITE);
  if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) return ERROR_SUCCESS;
  return rc == WAIT_FAILED ? ::GetLastError() : static_cast<ErrorCode>(ERROR_TIMEOUT);
}

void CNamedLock::Release() {
  if (m_hEvent) ::SetEvent(static_cast<HANDLE>(m_hEvent));
}

}  // namespace solvix
