/*
 * Answers path questions with stat and std::filesystem, in the terms the Windows adapter uses.
 * Paths go through ToNativePath before a system call, and failures come back as Win32 codes.
 * Functions with an output parameter reset it first, so it holds no old value after an error.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/path_info.h"
#include "platform/posix_error.h"

namespace solvix {

WString DisplayPath(WStringView path) {
  WString shown(path);
  for (char16_t& c : shown) {
    if (c == u'\\') c = u'/';
  }
  return shown;
}

ErrorCode GetFullPath(WStringView path, WString* fullPath) {
  fullPath->clear();
  if (path.empty()) return kErrorInvalidName;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(ToNativePath(path), ec);
  if (ec) return ErrnoToWin32(ec.value());
  // The normal form is worked out from the text alone: "/a/link/../b" becomes "/a/b" even if link
  // is a symbolic link to another folder.
  std::string text = absolute.lexically_normal().string();
  // "dir/" and "dir/." both name the folder; keep the form without the slash, as Windows does for ".".
  if (text.size() > 1 && text.back() == '/' && path.back() != u'/' && path.back() != u'\\') text.pop_back();
  *fullPath = FromUtf8(text);
  return kErrorSuccess;
}

ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) {
  *flags = 0;
  struct stat st {};
  // stat only shows that the root exists; the flags are fixed, not read from the volume. Any stat
  // failure is reported as path not found.
  if (rootPath.empty() || ::stat(ToNativePath(rootPath).c_str(), &st) != 0) return kErrorPathNotFound;
  *flags = kFsCaseSensitiveSearch | kFsCasePreservedNames | kFsUnicodeOnDisk;
  return kErrorSuccess;
}

ErrorCode GetStoredFileName(WStringView path, WString* name) {
  name->clear();
  const std::string native = ToNativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return ErrnoToWin32(errno);
  *name = FromUtf8(std::filesystem::path(native).filename().string());
  return kErrorSuccess;
}

ErrorCode GetFileLastWriteTime(WStringView path, std::uint64_t* fileTime) {
  *fileTime = 0;
  struct stat st {};
  if (::stat(ToNativePath(path).c_str(), &st) != 0) return ErrnoToWin32(errno);
  // The distance is 134774 days of 86400 seconds. A file time of 1970 plus 250 ns gives
  // 116444736000000002, since the division by 100 drops the remainder.
  constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
  *fileTime = (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10000000ull +
              static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
  return kErrorSuccess;
}

}  // namespace solvix
