// Folder listing, file status and the small file-system operations that the
// folder-tree helpers and the rule walks are built on.
//
// Paths are Windows-style UTF-16 text. On Linux a backslash is read as a
// slash (as CFile does), listing patterns match without regard to case the way
// FindFirstFileW does, and attributes are reduced to the three bits below.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;

struct FindData {
  WString m_strName;  // the entry's name, without its folder
  std::uint32_t m_dwAttributes = 0;
  std::uint64_t m_nSize = 0;

  bool IsDirectory() const { return (m_dwAttributes & kFileAttributeDirectory) != 0; }
  bool IsDotEntry() const { return m_strName == u"." || m_strName == u".."; }
};

// One listing in the order the file system gives it; the entries "." and ".."
// come back as they do on Windows and are left to the caller to skip.
class CFindFile {
 public:
  CFindFile();
  ~CFindFile();
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  // `pattern` is a folder, a backslash and a wildcard name ("*", "*.db").
  // Fails with 2 when nothing matches and 3 when the folder is missing.
  ErrorCode First(WStringView pattern, FindData* out);
  // False at the end of the listing.
  bool Next(FindData* out);
  void Close();

 private:
  struct State;
  std::unique_ptr<State> m_pState;
};

struct FileStatus {
  std::uint32_t m_dwAttributes = 0;
  std::uint64_t m_nSize = 0;

  bool IsDirectory() const { return (m_dwAttributes & kFileAttributeDirectory) != 0; }
};

// The status of a file or folder; 2 or 3 when it does not exist.
ErrorCode GetFileStatus(WStringView path, FileStatus* out);
bool PathExists(WStringView path);

// Makes one folder with the default security of its parent; 183 when it exists.
ErrorCode CreateFolder(WStringView path);
// Removes an empty folder (or a link to one, leaving its target alone).
ErrorCode RemoveFolder(WStringView path);
ErrorCode RemoveFile(WStringView path);
// Sets the attribute bits; on Linux only the read-only bit has an effect.
ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes);

// Case-insensitive wildcard match of a name against "*" and "?" patterns.
bool MatchWildcard(WStringView pattern, WStringView name);

}  // namespace solvix
