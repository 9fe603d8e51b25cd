#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/posix_error.h"

namespace solvix {

// Replacing after the conversion is sound: in UTF-8 the backslash byte never occurs inside a
// longer character. "logs\a.txt" becomes "logs/a.txt".
std::string ToNativePath(WStringView path) {
  std::string out = ToUtf8(path);
  for (auto& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

void FileHandleTraits::Close(Handle h) { ::close(h); }

ErrorCode CFile::Open(WStringView path, FileAccess access, FileDisposition disposition, std::uint32_t) {
  Close();
  if (path.empty()) return kErrorPathNotFound;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY; break;
    case FileAccess::kReadWrite: flags |= O_RDWR; break;
  }
  switch (disposition) {
    case FileDisposition::kOpenExisting: break;
    case FileDisposition::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileDisposition::kOpenAlways: flags |= O_CREAT; break;
    case FileDisposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  const std::string native = ToNativePath(path);
  // Without blocking: opening a FIFO would otherwise wait for a writer, and
  // nothing could stop it. What was opened is then looked at on its own
  // handle, so a name swapped in between cannot pass a check of another.
  const int fd = ::open(native.c_str(), flags | O_NONBLOCK, 0644);
  if (fd < 0) return ErrnoToWin32(errno);
  struct stat st {};
  ErrorCode refused = kErrorSuccess;
  if (::fstat(fd, &st) != 0) {
    refused = ErrnoToWin32(errno);
  } else if (S_ISDIR(st.st_mode)) {
    refused = kErrorAccessDenied;  // as CreateFileW answers for a folder
  } else if (!S_ISREG(st.st_mode)) {
    refused = kErrorBadFileType;  // a FIFO, a device or a socket: endless or blocking data, no file
  } else {
    // Reads of a regular file never block; the flag only goes for the
    // file's later users (a descriptor may be handed to a mapping).
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  if (refused != kErrorSuccess) {
    ::close(fd);
    return refused;
  }
  m_file.Reset(fd);
  return kErrorSuccess;
}

bool CFile::IsOpen() const { return m_file.IsValid(); }

ErrorCode CFile::TryLockForWriting() {
  if (!m_file) return kErrorInvalidHandle;
  // flock belongs to this open file: another open of the same file, in this
  // process or another, is kept out like any other holder.
  for (;;) {
    if (::flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0) return kErrorSuccess;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? kErrorLockViolation : ErrnoToWin32(errno);
  }
}

void CFile::Unlock() {
  if (m_file) ::flock(m_file.Get(), LOCK_UN);
}

bool CFile::Close() {
  if (!m_file) return false;
  m_file.Reset();
  return true;
}

ErrorCode CFile::Read(void* buffer, std::uint32_t size, std::uint32_t* read) {
  *read = 0;
  if (!m_file) return kErrorInvalidHandle;
  auto* p = static_cast<char*>(buffer);
  std::uint32_t total = 0;
  while (total < size) {
    const ssize_t n = ::read(m_file.Get(), p + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      *read = total;
      return ErrnoToWin32(errno);
    }
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  *read = total;
  return kErrorSuccess;
}

ErrorCode CFile::Write(const void* buffer, std::uint32_t size) {
  if (!m_file) return kErrorInvalidHandle;
  const auto* p = static_cast<const char*>(buffer);
  std::uint32_t total = 0;
  while (total < size) {
    const ssize_t n = ::write(m_file.Get(), p + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoToWin32(errno);
    }
    total += static_cast<std::uint32_t>(n);
  }
  return kErrorSuccess;
}

ErrorCode CFile::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
  if (!m_file) return kErrorInvalidHandle;
  const int whence = origin == SeekOrigin::kBegin ? SEEK_SET : origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(m_file.Get(), static_cast<off_t>(offset), whence);
  if (pos < 0) return ErrnoToWin32(errno);
  if (newPosition) *newPosition = static_cast<std::uint64_t>(pos);
  return kErrorSuccess;
}

ErrorCode CFile::GetLength(std::uint64_t* length) const {
  if (!m_file) return kErrorInvalidHandle;
  struct stat st {};
  if (::fstat(m_file.Get(), &st) != 0) return ErrnoToWin32(errno);
  *length = static_cast<std::uint64_t>(st.st_size);
  return kErrorSuccess;
}

ErrorCode CFile::SetLength(std::uint64_t length) {
  if (!m_file) return kErrorInvalidHandle;
  if (::ftruncate(m_file.Get(), static_cast<off_t>(length)) != 0) return ErrnoToWin32(errno);
  return kErrorSuccess;
}

}  // namespace solvix
