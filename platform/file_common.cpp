#include "platform/file.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace solvix {

ErrorCode CFile::LockForWriting(std::uint32_t timeoutMs) {
  // Neither system waits for such a lock with a time limit of its own: try,
  // and look again a little later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const ErrorCode err = TryLockForWriting();
    if (err != kErrorLockViolation) return err;
    if (std::chrono::steady_clock::now() >= deadline) return kErrorTimeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ErrorCode ReadWholeFile(WStringView path, std::string* bytes, std::uint64_t maxBytes) {
  bytes->clear();
  CFile file;
  ErrorCode err = file.Open(path, FileAccess::kRead);
  if (err != kErrorSuccess) return err;
  char buffer[65536];
  for (;;) {
    std::uint32_t got = 0;
    err = file.Read(buffer, sizeof buffer, &got);
    if (err != kErrorSuccess) return err;
    if (got == 0) return kErrorSuccess;
    // Counted as it is read: a file may grow while it is read.
    if (bytes->size() + got > maxBytes) {
      bytes->clear();
      bytes->shrink_to_fit();
      return kErrorFileTooLarge;
    }
    bytes->append(buffer, got);
  }
}

ErrorCode WriteWholeFile(WStringView path, std::string_view bytes) {
  CFile file;
  ErrorCode err = file.Open(path, FileAccess::kWrite, FileDisposition::kCreateAlways);
  if (err != kErrorSuccess) return err;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Write takes a 32-bit size, so 2.5 GB goes out as 1, 1 and 0.5 GB.
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    err = file.Write(bytes.data() + done, chunk);
    if (err != kErrorSuccess) return err;
    done += chunk;
  }
  return kErrorSuccess;
}

}  // namespace solvix
