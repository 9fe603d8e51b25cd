#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/folder.h"
#include "platform/posix_error.h"

namespace solvix {

namespace {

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
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      out->m_dwAttributes |= kFileAttributeDirectory;
    }
  }
  out->m_nSize = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

}  // namespace

struct CFindFile::State {
  DIR* dir = nullptr;
  std::string folder;
  WString pattern;

  ~State() {
    if (dir) ::closedir(dir);
  }

  bool Read(FindData* out) {
    while (dir) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) return false;
      const WString name = FromUtf8(entry->d_name);
      if (!MatchWildcard(pattern, name)) continue;
      FindData data;
      data.m_strName = name;
      if (!StatEntry(folder + "/" + entry->d_name, &data)) continue;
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
  if (cut == WStringView::npos) {
    state->folder = ".";
    state->pattern = WString(pattern);
  } else {
    state->folder = ToNativePath(pattern.substr(0, cut));
    if (state->folder.empty()) state->folder = "/";
    state->pattern = WString(pattern.substr(cut + 1));
  }
  state->dir = ::opendir(state->folder.c_str());
  if (!state->dir) return errno == ENOENT ? kErrorPathNotFound : ErrnoToWin32(errno);
  if (!state->Read(out)) return kErrorFileNotFound;
  m_pState = std::move(state);
  return kErrorSuccess;
}

bool CFindFile::Next(FindData* out) { return m_pState && m_pState->Read(out); }

ErrorCode GetFileStatus(WStringView path, FileStatus* out) {
  if (path.empty()) return kErrorPathNotFound;
  struct stat st {};
  if (::stat(ToNativePath(path).c_str(), &st) != 0) return ErrnoToWin32(errno);
  out->m_dwAttributes = AttributesOf(st);
  out->m_nSize = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return kErrorSuccess;
}

ErrorCode CreateFolder(WStringView path) {
  if (::mkdir(ToNativePath(path).c_str(), 0755) == 0) return kErrorSuccess;
  return errno == EEXIST ? kErrorAlreadyExists : ErrnoToWin32(errno);
}

ErrorCode RemoveFolder(WStringView path) {
  const std::string native = ToNativePath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return ::unlink(native.c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
  }
  return ::rmdir(native.c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

ErrorCode RemoveFile(WStringView path) {
  return ::unlink(ToNativePath(path).c_str()) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes) {
  const std::string native = ToNativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) return ErrnoToWin32(errno);
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & kFileAttributeReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  return ::chmod(native.c_str(), mode) == 0 ? kErrorSuccess : ErrnoToWin32(errno);
}

}  // namespace solvix
