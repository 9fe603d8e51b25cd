// Windows only: starting a ProgramLaunch, the one place the adapters call
// CreateProcessW.
#pragma once

#include <windows.h>

#include "platform/launch.h"

namespace solvix::win {

// CreateProcessW with the launch's full path as the application name, a
// writable copy of its command line and its folder as the current folder;
// the other arguments as CreateProcessW takes them. A launch without a
// program is refused (ERROR_BAD_PATHNAME) before anything starts. FALSE with
// the last error set on failure.
BOOL StartLaunch(const ProgramLaunch& launch, BOOL inheritHandles, DWORD creationFlags, STARTUPINFOW* startup,
                 PROCESS_INFORMATION* info);

}  // namespace solvix::win
