#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>

#include "platform/host.h"
#include "platform/posix_error.h"

namespace solvix {

namespace {

thread_local ErrorCode t_nLastError = kErrorSuccess;

}  // namespace

LocalTime LocalTimeNow() {
  // Seconds and milliseconds come from one clock reading, so they cannot straddle a second's
  // change.
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                   static_cast<int>(ms)};
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }
std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

ErrorCode LastError() { return t_nLastError; }
void SetLastErrorCode(ErrorCode code) { t_nLastError = code; }

ErrorCode GetSystemDriveRoot(WString* root) {
  *root = u"/";
  return kErrorSuccess;
}

ErrorCode GetSystemFolder(WString* folder) {
  folder->clear();
  return kErrorPathNotFound;
}

ErrorCode GetComputerNameText(WString* name) {
  name->clear();
  char buffer[256] = {};
  // The last byte is held back, so a cut-off name still ends in zero.
  if (::gethostname(buffer, sizeof(buffer) - 1) != 0) return ErrnoToWin32(errno);
  *name = FromUtf8(buffer);
  return kErrorSuccess;
}

void DebugOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace solvix
