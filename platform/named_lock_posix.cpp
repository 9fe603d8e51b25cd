#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/named_lock.h"
#include "platform/posix_error.h"

namespace solvix {

std::string NamedLockFilePath(WStringView name) {
  std::string safe;
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the UTF-16 units
  for (const char16_t c : name) {
    hash = (hash ^ c) * 1099511628211ull;
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'.' || c == u'-';
    safe.push_back(plain ? static_cast<char>(c) : '_');
  }
  // File names stop at 255 bytes; long lock names keep their head and a hash.
  constexpr std::size_t kKeep = 180;
  if (safe.size() > kKeep) {
    char tail[24];
    std::snprintf(tail, sizeof(tail), "-%016llx", static_cast<unsigned long long>(hash));
    safe.resize(kKeep);
    safe += tail;
  }
  return "/tmp/solvix-lock-" + safe;
}

CNamedLock::~CNamedLock() { Close(); }

ErrorCode CNamedLock::Create(WStringView name) {
  Close();
  if (name.empty()) return kErrorInvalidName;
  const std::string path = NamedLockFilePath(name);
  // /tmp is shared: never follow a link someone else put in the lock's place.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToWin32(errno);
  m_nFd = fd;
  return kErrorSuccess;
}

bool CNamedLock::IsValid() const { return m_nFd >= 0; }

void CNamedLock::Close() {
  if (m_nFd >= 0) ::close(m_nFd);
  m_nFd = -1;
}

ErrorCode CNamedLock::Acquire(std::uint32_t timeoutMs) {
  if (m_nFd < 0) return kErrorInvalidHandle;
  // flock has no time limit of its own: try, and look again a little later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (::flock(m_nFd, LOCK_EX | LOCK_NB) == 0) return kErrorSuccess;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return ErrnoToWin32(errno);
    if (std::chrono::steady_clock::now() >= deadline) return kErrorTimeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void CNamedLock::Release() {
  if (m_nFd >= 0) ::flock(m_nFd, LOCK_UN);
}

}  // namespace solvix
