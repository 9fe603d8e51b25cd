#include <windows.h>

#include <string>

#include "platform/host.h"
#include "platform/win_handle.h"

namespace solvix {

LocalTime LocalTimeNow() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }
std::uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

ErrorCode LastError() { return ::GetLastError(); }
void SetLastErrorCode(ErrorCode code) { ::SetLastError(code); }

ErrorCode GetSystemFolder(WString* folder) {
  folder->clear();
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (n == 0) return ::GetLastError();
  if (n < 3 || n > MAX_PATH) return ERROR_PATH_NOT_FOUND;
  *folder = win::FromW(buffer, n);
  return ERROR_SUCCESS;
}

ErrorCode GetSystemDriveRoot(WString* root) {
  root->clear();
  WString folder;
  if (const ErrorCode err = GetSystemFolder(&folder); err != ERROR_SUCCESS) return err;
  *root = folder.substr(0, 3);
  return ERROR_SUCCESS;
}

ErrorCode GetComputerNameText(WString* name) {
  name->clear();
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the capacity with the final zero and comes back as the length without it.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(buffer, &size)) return ::GetLastError();
  *name = win::FromW(buffer, size);
  return ERROR_SUCCESS;
}

void DebugOutput(std::string_view text) {
  // The view need not end in zero, which OutputDebugStringA requires, hence the copy.
  const std::string z(text);
  ::OutputDebugStringA(z.c_str());
}

}  // namespace solvix
