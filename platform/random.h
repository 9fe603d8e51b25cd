// Random bytes from the operating system's source (getrandom on Linux,
// RtlGenRandom on Windows): what an outsider must not guess, such as the key
// of the hash tables that report data fills or the name of a private folder.
#pragma once

#include <cstddef>

#include "platform/errors.h"

namespace solvix {

// Fills `size` bytes at `data`; an error code when the source refuses.
ErrorCode FillRandom(void* data, std::size_t size);

}  // namespace solvix
