// A file handle of our own: open, read, write, seek, size, close.
//
// Paths are UTF-16 with Windows separators. On Windows the handle is a Win32
// file handle; elsewhere the path is converted to UTF-8 with every backslash
// turned into a slash (the rule files and the engine always write backslashes).
// The object owns the handle and closes it in its destructor.
#pragma once

#include <cstdint>

#include "platform/errors.h"
#include "platform/unique_handle.h"
#include "text/text.h"

namespace solvix {

enum class FileAccess { kRead, kWrite, kReadWrite };
enum class FileDisposition {
  kOpenExisting,   // fail with 2 when missing
  kCreateAlways,   // create or truncate
  kOpenAlways,     // open, or create when missing
  kCreateNew,      // fail with 80 when it exists
};
enum FileShare : std::uint32_t {
  kShareNone = 0,
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,
};
enum class SeekOrigin { kBegin, kCurrent, kEnd };

// An open file as CFile holds it: a Win32 file handle (INVALID_HANDLE_VALUE
// kept as null) or a descriptor.
#ifdef _WIN32
struct FileHandleTraits : OpaquePointerTraits {
  static void Close(Handle h);
};
#else
struct FileHandleTraits {
  using Handle = int;
  static Handle None() { return -1; }
  static bool IsValid(Handle h) { return h >= 0; }
  static void Close(Handle h);
};
#endif

class CFile {
 public:

  // Only a regular file opens: a folder gives 5 (as CreateFileW answers),
  // a pipe, a device or a socket 222 (kErrorBadFileType), told by the handle
  // opened (never by a look at the name before), and a pipe is never waited
  // on. A loop of symbolic links gives 1921.
  ErrorCode Open(WStringView path, FileAccess access, FileDisposition disposition = FileDisposition::kOpenExisting,
                 std::uint32_t share = kShareRead | kShareWrite);
  bool IsOpen() const;
  // Closes an open file; false when nothing was open.
  bool Close();

  // Reads up to `size` bytes; *read is 0 at the end of the file.
  ErrorCode Read(void* buffer, std::uint32_t size, std::uint32_t* read);
  ErrorCode Write(const void* buffer, std::uint32_t size);
  ErrorCode Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr);
  ErrorCode GetLength(std::uint64_t* length) const;
  ErrorCode SetLength(std::uint64_t length);

  // The file's writers' lock: held on this open file, so only those who can
  // open the file can take it. It keeps out only others who take it the same
  // way (on Windows an exclusive lock of one byte far past any data, with
  // LockFileEx; elsewhere flock), never a plain reader or writer. Waits up
  // to `timeoutMs` (0: only tries); kErrorTimeout when someone else held it
  // all that time. Unlock gives it back; closing the file does too.
  ErrorCode LockForWriting(std::uint32_t timeoutMs);
  void Unlock();
#ifdef _WIN32
  // The Win32 handle, still owned by this object (null when closed): for a
  // system call that reads the same open file, such as a signature check.
  void* NativeHandle() const { return m_file.Get(); }
#else
  // The descriptor, still owned by this object (-1 when closed): for a
  // mapping of the same open file.
  int NativeHandle() const { return m_file.Get(); }
#endif

 private:
  // One attempt at the lock: kErrorSuccess, kErrorLockViolation while
  // another holds it, or the system's error.
  ErrorCode TryLockForWriting();
  CUniqueHandle<FileHandleTraits> m_file;
};

// The most a file read whole may hold: settings, rule files, guide pages and
// the check marker are kilobytes, and whoever can write one of them must not
// make the program take memory without end.
inline constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

// Reads a whole file into memory (for small files: settings, rules, fixtures).
// kErrorFileTooLarge, and nothing read, for a file of more than `maxBytes`.
ErrorCode ReadWholeFile(WStringView path, std::string* bytes, std::uint64_t maxBytes = kMaxWholeFileBytes);
// Creates or replaces a file with the given bytes.
ErrorCode WriteWholeFile(WStringView path, std::string_view bytes);

#ifndef _WIN32
// The POSIX path for a Windows-style path: UTF-8, backslashes as slashes.
std::string ToNativePath(WStringView path);
#endif

}  // namespace solvix
