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

// Makes `path` a new folder that only the program may use: a protected DACL
// that takes nothing from the parent (PrivateFolderSecurity; on Linux mode
// 0700). Fails with 183 when anything is at `path` already (a folder, a file,
// a link, one that leads nowhere included): what is there is never removed,
// changed or gone through, since someone else may have made it.
ErrorCode CreateNewPrivateFolder(WStringView path);

// Makes a new private folder below `parent` (CreateNewPrivateFolder) and
// names it in *made: "<parent>\<name>" when that name is free, else the name
// with a random suffix ("-" and eight hex digits), a new one for each name
// found taken. A name in the user's temporary folder can be guessed and taken
// first; whatever took it is left alone.
ErrorCode CreateOwnPrivateFolder(WStringView parent, WStringView name, WString* made);

// The security descriptor of a private folder, in SDDL. A process that holds
// the administrators' group (an elevated one, or the system) grants access to
// the administrators and the system only and makes the administrators the
// owner: the user's own programs without elevation run as the same user, so
// the user's SID must get no access, and as owner it could rewrite the DACL.
// A process without that group runs with the user's rights alone and grants
// the user (`userSid`) full control beside them.
WString PrivateFolderSecurity(bool holdsAdministrators, WStringView userSid);
// PrivateFolderSecurity for this process's token; 50 on Linux, where
// private folders are made with mode 0700.
ErrorCode PrivateFolderSecurityOfThisProcess(WString* sddl);

// True when `path` is a folder itself: not a link (or junction) to one, not
// a file. The user's programs may rename a folder of the program's own in
// their temporary folder away and put a link in its place.
bool IsRealFolderAt(WStringView path);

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
// Gives the file at `from` the name `to` in one step, replacing a file of
// that name: a reader of `to` sees the old file or the new one, never a part.
// Both on one volume (a file beside `to`).
ErrorCode ReplaceFileByRename(WStringView from, WStringView to);
// Sets the attribute bits; on Linux only the read-only bit has an effect.
ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes);

// Case-insensitive wildcard match of a name against "*" and "?" patterns.
bool MatchWildcard(WStringView pattern, WStringView name);

}  // namespace solvix
