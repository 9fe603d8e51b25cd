// Random bytes from the operating system's source for keys (getrandom on
// Linux, CNG's system generator on Windows): what an outsider must not guess,
// such as the key of the hash tables that report data fills.
#pragma once

#include <cstddef>

#include "platform/errors.h"

namespace solvix {

// Fills `size` bytes at `data`; kErrorInternalError when the source refuses.
ErrorCode FillRandom(void* data, std::size_t size);

}  // namespace solvix
