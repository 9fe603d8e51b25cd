/*
 * Joins paths and asks the file system about them; a path whose status cannot be read is neither a
 * folder nor a file here.
 */
#include "cli/lint_paths.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/folder.h"

namespace solvix::cli {

WString JoinLintPath(const WString& folder, WStringView name) { return folder + u"\\" + WString(name); }

bool IsLintFolder(const WString& path) {
  FileStatus status;
  return GetFileStatus(path, &status) == kErrorSuccess && status.IsDirectory();
}

bool IsLintFile(const WString& path) {
  FileStatus status;
  return GetFileStatus(path, &status) == kErrorSuccess && !status.IsDirectory();
}

std::vector<WString> ListLintNames(const WString& folder, WStringView pattern, bool folders) {
  std::vector<WString> names;
  CFindFile finder;
  FindData entry;
  if (finder.First(JoinLintPath(folder, pattern), &entry) != kErrorSuccess) return names;
  do {
    // The test keeps entries of the kind asked for and drops the dot entries, which would
    // otherwise be listed as folders. Sorting afterwards makes the order independent of the file
    // system.
    if (entry.IsDotEntry() || entry.IsDirectory() != folders) continue;
    names.push_back(entry.m_strName);
  } while (finder.Next(&entry));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace solvix::cli
