#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/posix_error.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

// Only the owner's write bit decides read-only: mode 0444 gives the read-only bit, 0644 on a plain
// file gives no bit and so becomes kFileAttributeNormal.
std::uint32_t AttributesOf(const struct stat& st) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
  if (S_ISLNK(st.st_mode)) attributes |= kFileAttributeReparsePoint;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kFileAttributeReadOnly;
  return attributes == 0 ? kFileAttributeNormal : attributes;
}

// A listing whose entries are links is described by the link itself, so that
// a tree walk never follows a link out of the tree it was asked about.
bool StatEntry(const std::string& path, FindData* out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  out->m_dwAttributes = AttributesOf(st);
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    // A link to a folder carries both the directory and the reparse bit, and DeleteFolderTree
    // needs the pair to remove it without descending. A dangling link fails here and keeps the
    // reparse bit alone.
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      out->m_dwAttributes |= kFileAttributeDirectory;
    }
  }
  out->m_nSize = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

}  // namespace

// Names come out in the order NTFS lists them (by their upper-cased UTF-16
// units), not in the file system's own order, so that a walk over rule files
// visits them in the same order on every system.
struct CFindFile::State {
  std::string folder;
  // The native name is kept for the lstat in Read, so the lookup does not depend on converting the
  // name back.
  std::vector<std::pair<WString, std::string>> names;  // (name, native name), sorted
  std::size_t next = 0;

  // Folds ASCII letters only. Folding up rather than down matters for characters between the two
  // cases: "ab" sorts before "a_" because B (0x42) is below the underscore (0x5F).
  static char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
  static bool Before(const WString& a, const WString& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Upper(x) < Upper(y); });
  }

  // Lists the folder's entries that match the pattern; false when the
  // folder cannot be read (errno tells why).
  bool List(const WString& pattern) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    for (const dirent* entry = ::readdir(dir); entry; entry = ::readdir(dir)) {
      // The dot entries that readdir returns are matched like other names, so "*" lists them and
      // callers have to skip them.
      WString name = FromUtf8(entry->d_name);
      if (MatchWildcard(pattern, name)) names.emplace_back(std::move(name), entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return Before(a.first, b.first); });
    return true;
  }

  bool Read(FindData* out) {
    while (next < names.size()) {
      const auto& [name, native] = names[next++];
      FindData data;
      data.m_strName = name;
      // An entry that vanished after the listing is skipped, not reported as the end. The output
      // is written only on success.
      if (!StatEntry(folder + "/" + native, &data)) continue;
      *out = std::move(data);
      return true;
    }
    return false;
  }
};

CFindFile::CFindFile() = default;
CFindFile::~CFindFile() = default;

void CFindFile::Close() { m_pState.reset(); }

ErrorCode CFindFile::First(WStringView pattern, FindData* out) {
  Close();
  std::size_t cut = pattern.find_last_of(u"\\/");
  auto state = std::make_unique<State>();
  WString namePattern;
  if (cut == WStringView::npos) {
    state->folder = ".";
    namePattern = WString(pattern);
  } else {
    state->folder = ToNativePath(pattern.substr(0, cut));
    if (state->folder.empty()) state->folder = "/";
    namePattern = WString(pattern.substr(cut + 1));
  }
  // A missing folder gives kErrorPathNotFound, while a readable folder without a match gives
  // kErrorFileNotFound below.
  if (!state->List(namePattern)) return errno == ENOENT ? kErrorPathNotFound : ErrnoToWin32(errno);
  if (!state->Read(out)) return kErrorFileNotFound;
  m_pState = std::move(state);
  return kErrorSuccess;
}

bool CFindFile::Next(FindData* out) { return m_pState && m_pState->Read(out); }

ErrorCode GetFileStatus(WStringView path, FileStatus* out) {
  if (path.empty()) return kErrorPathNotFound;
  struct stat st {};
  // Follows links, unlike the listing: the reparse bit is never set here, and a dangling link
  // counts as missing for PathExists.
  if (::stat(ToNativePath(path).c_str(), &st) != 0) return ErrnoToWin32(errno);
  out->m_dwAttributes = AttributesOf(st);
  out->m_nSize = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return kErrorSuccess;
}

ErrorCode CreateNewPrivateFolder(WStringView path) {
  // mkdir makes nothing where any entry is, a dangling link included.
  const std::string native = ToNativePath(path);
  if (::mkdir(native.c_str(), 0700) != 0) return errno == EEXIST ? kErrorAlreadyExists : ErrnoToWin32(errno);
  // A umask may have taken the owner's own bits; the mode is set on the
  // folder just made, never through a link put in its place since.
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrnoToWin32(errno);
  const int changed = ::fchmod(fd, 0700);
  const int error = errno;
  ::close(fd);
  return changed == 0 ? kErrorSuccess : ErrnoToWin32(error);
}

ErrorCode PrivateFolderSecurityOfThisProcess(WString*) { return kErrorNotSupported; }

bool IsRealFolderAt(WStringView path) {
  struct stat st {};
  return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// CreateFolderTreeBelow calls this for each component from the top down, so a link or file in the
// way is replaced by a folder before the next component is resolved through it.
ErrorCode MakeRealFolder(WStringView path) {
  const std::string native = ToNativePath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kErrorSuccess;  // lstat: a link is no folder
    if (::unlink(native.c_str()) != 0) return ErrnoToWin32(errno);
  }
  return ::mkdir(native.c_str(), 0755) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

bool IsLocalRegularFile(WStringView path) {
  if (path.empty() || path[0] != u'/') return false;
  struct stat st {};
  return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ErrorCode CreateFolder(WStringView path) {
  if (::mkdir(ToNativePath(path).c_str(), 0755) == 0) return kErrorSuccess;
  return errno == EEXIST ? kErrorAlreadyExists : ErrnoToWin32(errno);
}

ErrorCode RemoveFolder(WStringView path) {
  const std::string native = ToNativePath(path);
  struct stat st {};
  // rmdir refuses a link, so the link itself is unlinked. A folder with contents fails below,
  // which sends DeleteFolderTree on to its listing.
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return ::unlink(native.c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
  }
  return ::rmdir(native.c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

ErrorCode RemoveFile(WStringView path) {
  return ::unlink(ToNativePath(path).c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

ErrorCode ReplaceFileByRename(WStringView from, WStringView to) {
  return ::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes) {
  const std::string native = ToNativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return ErrnoToWin32(errno);
  mode_t mode = st.st_mode & 07777;
  // Only the read-only bit has an effect. Setting it turns 0664 into 0444; clearing it gives the
  // owner alone write access again, 0644.
  mode = (attributes & kFileAttributeReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  return ::chmod(native.c_str(), mode) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

}  // namespace solvix
