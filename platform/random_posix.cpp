#include <sys/random.h>

#include <cerrno>

#include "platform/posix_error.h"
#include "platform/random.h"

namespace solvix {

ErrorCode FillRandom(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrnoToWin32(errno);
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return kErrorSuccess;
}

}  // namespace solvix
