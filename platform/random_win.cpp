#include <windows.h>
#include <ntsecapi.h>

#include "platform/random.h"

namespace solvix {

ErrorCode FillRandom(void* data, std::size_t size) {
  // RtlGenRandom is there from Windows XP on; CNG's generator is not (and
  // its system-preferred form only from Windows 7).
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ULONG part = static_cast<ULONG>(size > 0x10000 ? 0x10000 : size);
    if (!RtlGenRandom(out, part)) return kErrorInternalError;
    out += part;
    size -= part;
  }
  return kErrorSuccess;
}

}  // namespace solvix
