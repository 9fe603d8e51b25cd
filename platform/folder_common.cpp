#include "platform/folder.h"
#include "platform/random.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

// Windows paths separate with backslashes only; on Linux the slash of the
// native paths counts too.
constexpr bool IsSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\';
#else
  return c == u'\\' || c == u'/';
#endif
}

std::size_t FindSeparator(WStringView s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (IsSeparator(s[i])) return i;
  }
  return WStringView::npos;
}

// Where the search for the first component's end starts, or npos for a path
// that is neither a drive path nor a network path.
std::size_t ComponentSearchStart(WStringView p) {
  if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') return 2;
  if (p.size() >= 4 && p[1] == u':' && p[2] == u'\\') return 0;
#ifndef _WIN32
  if (!p.empty() && p[0] == u'/') return 0;
#endif
  return WStringView::npos;
}

}  // namespace

bool PathExists(WStringView path) {
  FileStatus status;
  return GetFileStatus(path, &status) == kErrorSuccess;
}

bool MatchWildcard(WStringView pattern, WStringView name) {
  // Iterative match with one back-tracking point for the last "*".
  std::size_t p = 0, n = 0, star = WStringView::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || ToLowerC(pattern[p]) == ToLowerC(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != WStringView::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool CreateFolderTree(WStringView path, WStringArray* made) {
  made->clear();
  std::size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  WString full(path.substr(0, end));
  full += u'\\';

  const std::size_t start = ComponentSearchStart(full);
  if (start == WStringView::npos) return false;
  std::size_t sep = FindSeparator(full, start);
  if (sep == WStringView::npos) return false;

  for (sep = FindSeparator(full, sep + 1); sep != WStringView::npos; sep = FindSeparator(full, sep + 1)) {
    const WString prefix = full.substr(0, sep);
    if (PathExists(prefix)) continue;
    if (CreateFolder(prefix) != kErrorSuccess) return false;
    made->push_back(prefix);
  }
  return true;
}

ErrorCode CreateOwnPrivateFolder(WStringView parent, WStringView name, WString* made) {
  made->clear();
  const WString first = WString(parent) + u"\\" + WString(name);
  ErrorCode error = CreateNewPrivateFolder(first);
  if (error == kErrorSuccess) *made = first;
  // Each taken name costs a guess that someone already made: a few tries
  // outlast any such guessing, and a folder that still cannot be made is
  // some other trouble (no rights, a full disk).
  constexpr int kRandomNames = 16;
  for (int tries = 0; error == kErrorAlreadyExists && tries < kRandomNames; ++tries) {
    std::uint32_t suffix = 0;
    if (const ErrorCode random = FillRandom(&suffix, sizeof suffix); random != kErrorSuccess) return random;
    const WString path = first + Format(u"-%08X", suffix);
    error = CreateNewPrivateFolder(path);
    if (error == kErrorSuccess) *made = path;
  }
  return error;
}

WString PrivateFolderSecurity(bool holdsAdministrators, WStringView userSid) {
  if (holdsAdministrators) return u"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
  return u"D:P(A;OICI;FA;;;" + WString(userSid) + u")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
}

ErrorCode CreateFolderTreeBelow(WStringView base, WStringView relative) {
  WString path(base);
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find(u'\\', start);
    if (end == WStringView::npos) end = relative.size();
    if (end > start) {
      path += u'\\';
      path.append(relative.substr(start, end - start));
      if (const ErrorCode err = MakeRealFolder(path); err != kErrorSuccess) return err;
    }
    start = end + 1;
  }
  return kErrorSuccess;
}

#ifndef _WIN32
bool DeleteFolderTree(WStringView folder) {
  const WString base(folder);
  // A link in the folder's place (or an empty folder) goes at once; a
  // listing through the link would empty what it points at.
  if (RemoveFolder(base) == kErrorSuccess) return true;
  CFindFile finder;
  FindData entry;
  if (finder.First(base + u"\\*", &entry) != kErrorSuccess) return false;

  bool allDeleted = true;
  WStringArray subfolders;
  do {
    if (entry.IsDotEntry()) continue;
    const WString child = base + u"\\" + entry.m_strName;
    if (entry.IsDirectory() && (entry.m_dwAttributes & kFileAttributeReparsePoint) == 0) {
      subfolders.push_back(child);
      continue;
    }
    if (entry.m_dwAttributes & kFileAttributeReadOnly) SetFileAttributeBits(child, kFileAttributeNormal);
    const ErrorCode err = entry.IsDirectory() ? RemoveFolder(child) : RemoveFile(child);
    if (err != kErrorSuccess) allDeleted = false;
  } while (finder.Next(&entry));
  finder.Close();

  for (const WString& sub : subfolders) {
    if (!DeleteFolderTree(sub)) allDeleted = false;
  }
  return allDeleted && RemoveFolder(base) == kErrorSuccess;
}
#endif

}  // namespace solvix
