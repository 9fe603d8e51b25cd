/*
 * Works on one file through a Win32 handle kept in m_file. Open checks a new handle before storing
 * it there, and the reading, writing, seeking and length methods answer ERROR_INVALID_HANDLE while
 * none is stored. Read and Write go on from the handle's current position, which Seek moves and
 * SetLength puts back after using it. Failed system calls are reported by their Windows error
 * code, read before another call can change it.
 */
#include <windows.h>

#include "platform/file.h"

namespace solvix {

namespace {

HANDLE H(void* p) { return p ? static_cast<HANDLE>(p) : INVALID_HANDLE_VALUE; }

}  // namespace

void FileHandleTraits::Close(Handle h) { CloseHandle(h); }

ErrorCode CFile::Open(WStringView path, FileAccess access, FileDisposition disposition, std::uint32_t share) {
  // The old file is closed first, so a failed Open leaves the object closed, not on its previous
  // file.
  Close();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  DWORD desired = 0;
  switch (access) {
    case FileAccess::kRead: desired = GENERIC_READ; break;
    case FileAccess::kWrite: desired = GENERIC_WRITE; break;
    case FileAccess::kReadWrite: desired = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD create = OPEN_EXISTING;
  switch (disposition) {
    case FileDisposition::kOpenExisting: create = OPEN_EXISTING; break;
    case FileDisposition::kCreateAlways: create = CREATE_ALWAYS; break;
    case FileDisposition::kOpenAlways: create = OPEN_ALWAYS; break;
    case FileDisposition::kCreateNew: create = CREATE_NEW; break;
  }
  // With no share bit set, other opens of the file fail while this handle is open.
  DWORD shareMode = 0;
  if (share & kShareRead) shareMode |= FILE_SHARE_READ;
  if (share & kShareWrite) shareMode |= FILE_SHARE_WRITE;
  if (share & kShareDelete) shareMode |= FILE_SHARE_DELETE;
  // CreateFileW needs a terminating zero, which a view does not promise, hence the copy.
  const WString z(path);
  HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(z.c_str()), desired, shareMode, nullptr, create,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  // A name may lead to a pipe, a console or another device (NUL, CON,
  // \\.\pipe\...), whose reads wait or never end: only a file on a disk is
  // kept, as the handle itself says. A handle that may read may also read
  // the attributes, which tell a disk's or a volume's device from a file (a
  // handle opened for writing only may not).
  bool regular = GetFileType(h) == FILE_TYPE_DISK;
  if (regular && (desired & GENERIC_READ) != 0) {
    BY_HANDLE_FILE_INFORMATION info{};
    regular = GetFileInformationByHandle(h, &info) &&
              (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  }
  if (!regular) {
    CloseHandle(h);
    return ERROR_BAD_FILE_TYPE;
  }
  m_file.Reset(h);
  return ERROR_SUCCESS;
}

bool CFile::IsOpen() const { return m_file.IsValid(); }

namespace {

// The byte the writers' lock covers: past any log, so that the lock keeps
// no reader or writer out of the data.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
// The two halves make offset 0x7FFFFFFFFFFFFFFE, one below the largest signed 64-bit value.
// Windows lets a range past the end of the file be locked.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

}  // namespace

ErrorCode CFile::TryLockForWriting() {
  if (!m_file) return ERROR_INVALID_HANDLE;
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(H(m_file.Get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return ERROR_SUCCESS;
  }
  const DWORD err = GetLastError();
  // Both codes mean that the byte is held elsewhere, so callers need to test for one only.
  return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? static_cast<ErrorCode>(ERROR_LOCK_VIOLATION) : err;
}

void CFile::Unlock() {
  if (!m_file) return;
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  // The range must be exactly the one locked, one byte at the same offset, or Windows does not
  // release it.
  UnlockFileEx(H(m_file.Get()), 0, 1, 0, &at);
}

bool CFile::Close() {
  if (!m_file) return false;
  m_file.Reset();
  return true;
}

ErrorCode CFile::Read(void* buffer, std::uint32_t size, std::uint32_t* read) {
  *read = 0;
  if (!m_file) return ERROR_INVALID_HANDLE;
  DWORD got = 0;
  // At the end of the file this succeeds with fewer bytes than asked, or with 0, so callers must
  // look at *read.
  if (!ReadFile(H(m_file.Get()), buffer, size, &got, nullptr)) return GetLastError();
  *read = got;
  return ERROR_SUCCESS;
}

ErrorCode CFile::Write(const void* buffer, std::uint32_t size) {
  if (!m_file) return ERROR_INVALID_HANDLE;
  DWORD done = 0;
  if (!WriteFile(H(m_file.Get()), buffer, size, &done, nullptr)) return GetLastError();
  // A write that succeeds but stores fewer bytes than asked counts as a failure; the bytes already
  // written stay.
  return done == size ? ERROR_SUCCESS : static_cast<ErrorCode>(ERROR_WRITE_FAULT);
}

ErrorCode CFile::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
  if (!m_file) return ERROR_INVALID_HANDLE;
  LARGE_INTEGER dist;
  dist.QuadPart = offset;
  LARGE_INTEGER pos;
  const DWORD method = origin == SeekOrigin::kBegin ? FILE_BEGIN : origin == SeekOrigin::kCurrent ? FILE_CURRENT : FILE_END;
  if (!SetFilePointerEx(H(m_file.Get()), dist, &pos, method)) return GetLastError();
  if (newPosition) *newPosition = static_cast<std::uint64_t>(pos.QuadPart);
  return ERROR_SUCCESS;
}

ErrorCode CFile::GetLength(std::uint64_t* length) const {
  if (!m_file) return ERROR_INVALID_HANDLE;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(m_file.Get()), &size)) return GetLastError();
  *length = static_cast<std::uint64_t>(size.QuadPart);
  return ERROR_SUCCESS;
}

ErrorCode CFile::SetLength(std::uint64_t length) {
  if (!m_file) return ERROR_INVALID_HANDLE;
  std::uint64_t keep = 0;
  ErrorCode err = Seek(0, SeekOrigin::kCurrent, &keep);
  if (err != ERROR_SUCCESS) return err;
  err = Seek(static_cast<std::int64_t>(length), SeekOrigin::kBegin);
  if (err != ERROR_SUCCESS) return err;
  // SetEndOfFile cuts or extends at the current position, which is why the position was moved to
  // the new length first.
  if (!SetEndOfFile(H(m_file.Get()))) return GetLastError();
  // With length 200, a position of 100 is restored, while one of 500 becomes 200 so that it does
  // not lie past the new end.
  return Seek(static_cast<std::int64_t>(keep < length ? keep : length), SeekOrigin::kBegin);
}

}  // namespace solvix
