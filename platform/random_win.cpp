#include <windows.h>
#include <bcrypt.h>

#include <climits>

#include "platform/random.h"

namespace solvix {

ErrorCode FillRandom(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ULONG part = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, out, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return kErrorInternalError;
    out += part;
    size -= part;
  }
  return kErrorSuccess;
}

}  // namespace solvix
