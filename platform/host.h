// Facts about the running process and its machine: ids, clock, last error,
// the system drive, the debugger output.
//
// On Windows these are the Win32 calls. Elsewhere the last error is a
// thread-local value kept here (so code that saves and restores it behaves
// the same), the system drive root is "/", and debugger output goes to stderr.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

struct LocalTime {
  int nYear = 0;
  int nMonth = 0;  // 1-12
  int nDay = 0;    // 1-31
  int nHour = 0;
  int nMinute = 0;
  int nSecond = 0;
  int nMilliseconds = 0;
};

LocalTime LocalTimeNow();
std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();

// GetLastError / SetLastError.
ErrorCode LastError();
void SetLastErrorCode(ErrorCode code);

// The root folder of the drive that holds the system, with its separator
// ("C:\\"); "/" outside Windows.
ErrorCode GetSystemDriveRoot(WString* root);

// The system folder as GetSystemDirectoryW gives it, without a trailing
// separator: where the system's own tools are started from. Not found
// outside Windows.
ErrorCode GetSystemFolder(WString* folder);

// The name of this computer (GetComputerNameW; the host name elsewhere).
ErrorCode GetComputerNameText(WString* name);

// OutputDebugStringA.
void DebugOutput(std::string_view text);

}  // namespace solvix
