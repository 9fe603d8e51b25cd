#include "checks/common/probe_folders.h"

#include "platform/folder.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

bool IsBareDrive(WStringView folder) { return folder.size() == 2 && folder[1] == u':'; }

}  // namespace

ErrorCode ProbeFolder(WStringView path, WString* folder) {
  const std::size_t cut = path.rfind(u'\\');
  if (cut == WStringView::npos || cut == 0) return kErrorBadFormat;
  *folder = WString(path.substr(0, cut));
  return kErrorSuccess;
}

bool MakeProbeFolder(const WString& folder, WStringArray* made) {
  made->clear();
  return IsBareDrive(folder) || CreateFolderTree(folder, made);
}

void RemoveMadeFolders(const WStringArray& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveFolder(*it);
}

}  // namespace solvix
