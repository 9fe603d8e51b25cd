#include <windows.h>

#include <vector>

#include "platform/launch_win.h"
#include "platform/system_helpers.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::CScopedHandle;

constexpr std::size_t kCommandBufferChars = 4096;

}  // namespace

bool RunCommand(const ProgramLaunch& launch, bool wait) {
  // A line that does not fit the buffer is refused rather than cut: a cut
  // line would start something the caller never asked for.
  if (launch.CommandLine().size() >= kCommandBufferChars) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!win::StartLaunch(launch, FALSE, 0, &startup, &info)) return false;
  CScopedHandle process(info.hProcess);
  CScopedHandle thread(info.hThread);
  if (wait) WaitForSingleObject(info.hProcess, INFINITE);
  return true;
}

std::uint32_t EnablePrivilege(WStringView privilegeName, std::uint32_t attributes) {
  CScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) return 0;
  const WString name(privilegeName);
  LUID luid{};
  if (!LookupPrivilegeValueW(nullptr, win::W(name), &luid)) return 0;
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Luid = luid;
  wanted.Privileges[0].Attributes = attributes;
  TOKEN_PRIVILEGES previous{};
  DWORD previousSize = sizeof previous;
  if (!AdjustTokenPrivileges(token.Get(), FALSE, &wanted, sizeof previous, &previous, &previousSize)) return 0;
  // The previous state lists only privileges that changed; for one that
  // already had the asked attributes it is empty and the answer is 0.
  return previous.PrivilegeCount == 0 ? 0 : previous.Privileges[0].Attributes;
}

int AllowWindowMessage(std::uint32_t message, std::uint32_t action) {
  HMODULE user32 = GetModuleHandleW(L"User32.DLL");
  if (!user32) return 0;
  using Filter = BOOL(WINAPI*)(UINT, DWORD);
  auto filter = reinterpret_cast<Filter>(reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
  if (!filter) return 0;
  return filter(message, action);
}

bool RestrictDllSearchToSystem32() {
  // Looked up: older systems do not have it, and a program that imported it
  // would not start there.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  auto setDirectories = kernel ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                                     GetProcAddress(kernel, "SetDefaultDllDirectories")))
                               : nullptr;
  if (setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
  SetDllDirectoryW(L"");
  return false;
}

WString GetModuleFolder() {
  std::vector<wchar_t> buffer(8192, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  WString path = win::FromW(buffer.data(), n);
  const std::size_t cut = path.rfind(u'\\');
  return cut == WString::npos ? WString() : path.substr(0, cut);
}

std::uint32_t TickCount() { return GetTickCount(); }

}  // namespace solvix
