/*
 * Turns a ProgramLaunch into one CreateProcessW call, refusing a launch without a program before
 * any process is created.
 */
#include "platform/launch_win.h"

#include <vector>

#include "platform/win_handle.h"

namespace solvix::win {

BOOL StartLaunch(const ProgramLaunch& launch, BOOL inheritHandles, DWORD creationFlags, STARTUPINFOW* startup,
                 PROCESS_INFORMATION* info) {
  if (launch.Program().empty()) {
    SetLastError(ERROR_BAD_PATHNAME);
    return FALSE;
  }
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> line(launch.CommandLine().begin(), launch.CommandLine().end());
  // The copied text carries no terminator of its own, and CreateProcessW reads up to the first
  // null.
  line.push_back(L'\0');
  return CreateProcessW(W(launch.Program()), line.data(), nullptr, nullptr, inheritHandles, creationFlags, nullptr,
                        launch.Folder().empty() ? nullptr : W(launch.Folder()), startup, info);
}

}  // namespace solvix::win
