/*
 * Makes, detects and removes folder links, with one implementation for Windows builds and another
 * for the rest. On Windows both paths are first turned into Unix names, then ln or rm runs through
 * start.exe, and polling the reparse-point attribute tells whether the link came or went. Outside
 * Wine the Unix names are empty, so MakeFolderLink returns false and RemoveFolderLink does
 * nothing. Other systems use std::filesystem directly, after turning backslashes into slashes.
 */
#include "tests/support/links.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "platform/win_handle.h"
#endif

namespace solvix::testing {

#ifdef _WIN32

namespace {

// Wine's Unix name of a Windows path (wine_get_unix_file_name); empty outside
// Wine.
std::string UnixName(const WString& path) {
  using UnixFileName = char*(CDECL*)(LPCWSTR);
  // Looked up at run time because only Wine's kernel32 exports it; an import would keep the
  // program from starting on Windows.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto unixName = kernel ? reinterpret_cast<UnixFileName>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                         : nullptr;
  if (!unixName) return {};
  char* name = unixName(win::W(path));
  if (!name) return {};
  std::string result(name);
  // Wine allocates the name on the process heap, so it goes back there once copied.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

}  // namespace

bool SystemRemovesLinks() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return !ntdll || !GetProcAddress(ntdll, "wine_get_version");
}

// Runs a Unix program with arguments through Wine's start.
bool RunUnix(const WString& arguments) {
  const WString command = u"start.exe /wait /unix " + arguments;
  // CreateProcessW may write into the command line, so it gets a mutable copy.
  std::wstring line(command.begin(), command.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  const win::CScopedHandle process(info.hProcess);
  const win::CScopedHandle thread(info.hThread);
  // True means that start.exe was launched, not that the Unix program succeeded; callers look at
  // the link itself.
  WaitForSingleObject(info.hProcess, 60000);
  return true;
}

bool IsLinkNow(const WString& path) {
  const DWORD attributes = GetFileAttributesW(win::W(path));
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// start may end before the Unix program it started has.
bool WaitUntilLink(const WString& path, bool wanted) {
  for (int waited = 0; waited < 20000; waited += 20) {
    if (IsLinkNow(path) == wanted) return true;
    Sleep(20);
  }
  return false;
}

bool MakeFolderLink(const WString& link, const WString& target) {
  const std::string unixTarget = UnixName(target);
  const std::string unixLink = UnixName(link);
  if (unixTarget.empty() || unixLink.empty()) return false;
  return RunUnix(u"/bin/ln -s \"" + FromUtf8(unixTarget) + u"\" \"" + FromUtf8(unixLink) + u"\"") &&
         WaitUntilLink(link, true);
}

void RemoveFolderLink(const WString& link) {
  const std::string unixLink = UnixName(link);
  // rm runs only on what is a link at this moment, never on a real folder.
  if (!unixLink.empty() && IsLinkNow(link) && RunUnix(u"/bin/rm \"" + FromUtf8(unixLink) + u"\"")) {
    WaitUntilLink(link, false);
  }
}

#else

bool SystemRemovesLinks() { return true; }

void RemoveFolderLink(const WString& link) {
  std::error_code error;
  std::filesystem::remove(ToUtf8(ReplaceAll(link, u"\\", u"/")), error);
}

bool MakeFolderLink(const WString& link, const WString& target) {
  std::error_code error;
  // The target comes first here, the reverse of this function's own parameters.
  std::filesystem::create_directory_symlink(ToUtf8(ReplaceAll(target, u"\\", u"/")),
                                            ToUtf8(ReplaceAll(link, u"\\", u"/")), error);
  return !error;
}

#endif

}  // namespace solvix::testing
