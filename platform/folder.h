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
// True when `path` names an existing regular file (not a folder, link or
// device) on a local drive: on Windows a full drive path ("C:\...") whose
// drive is not a network drive, so that looking at it never reaches another
// computer; on Linux a path from "/".
bool IsLocalRegularFile(WStringView path);

// Makes `path` a folder that only its owner, the administrators and the
// system may use: a protected DACL that takes nothing from the parent (on
// Linux mode 0700). A folder of that name that is already there is kept when
// it is a real folder owned by the administrators or the system (on Linux by
// this user); anything else there (a link, a file, a folder of another owner)
// is removed first (a link as a link, never what it points at) and the folder
// made afresh.
ErrorCode CreatePrivateFolder(WStringView path);

// Removes whatever is at `path` (a link as a link, a folder with everything
// in it) and makes a private folder there (CreatePrivateFolder): a work
// folder that starts empty and is the program's own.
ErrorCode RecreatePrivateFolder(WStringView path);

// Makes `path` a real folder: kept when it is one; anything else there (a
// link, removed as a link, or a file) is removed first.
ErrorCode MakeRealFolder(WStringView path);
// Makes the folders of `relative` (separated by backslashes) below `base`,
// which must exist, never through a link: MakeRealFolder for each in turn.
ErrorCode CreateFolderTreeBelow(WStringView base, WStringView relative);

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
