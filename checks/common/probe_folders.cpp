#include "checks/common/probe_folders.h"

#include "checks/common/check_base.h"
#include "platform/file_system.h"

namespace solvix {

namespace {

bool IsBareDrive(WStringView folder) { return folder.size() == 2 && folder[1] == u':'; }

}  // namespace

CProbeFolders::~CProbeFolders() {
  for (auto it = m_arrMade.rbegin(); it != m_arrMade.rend(); ++it) m_pFiles->RemoveFolder(*it);
}

ErrorCode CProbeFolders::Make(const CTroubleContext* context, WStringView expandedPath, WString* path,
                              bool* folderMade) {
  *path = WString(expandedPath);
  const std::size_t cut = path->rfind(u'\\');
  if (cut == WString::npos || cut == 0) return kErrorBadFormat;
  const WString folder = path->substr(0, cut);
  m_pFiles = Platform(context).m_pFiles;
  *folderMade = IsBareDrive(folder) || m_pFiles->CreateFolderTree(folder, &m_arrMade);
  return kErrorSuccess;
}

}  // namespace solvix
