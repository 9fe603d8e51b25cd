// errno -> Win32 error code, for the POSIX adapters.
#pragma once

#include "platform/errors.h"

namespace solvix {

ErrorCode ErrnoToWin32(int err);

}  // namespace solvix
