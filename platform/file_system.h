// The file system's names as the checks reach it: what is at a path, listing,
// removing, and the folders a probe or a download makes for itself. What is
// in a file is read through CFile and the streams, as everywhere else.
//
// The checks take it from the computer (CCheckPlatform::m_pFiles), so a run's
// environment names every OS area its checks use. The system's one forwards
// to platform/folder.h and platform/system_helpers.h, which work on both
// systems.
#pragma once

#include <memory>

#include "platform/errors.h"
#include "platform/folder.h"
#include "text/text.h"

namespace solvix {

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // The first entry `pattern` matches, as CFindFile::First answers.
  virtual ErrorCode FindFirst(WStringView pattern, FindData* out) = 0;
  // GetFileStatus: 2 or 3 when nothing is at the path.
  virtual ErrorCode GetStatus(WStringView path, FileStatus* out) = 0;
  virtual bool Exists(WStringView path) = 0;
  virtual ErrorCode RemoveFile(WStringView path) = 0;
  virtual ErrorCode RemoveFolder(WStringView path) = 0;
  // CreateFolderTree, DeleteFolderTree and CreateOwnPrivateFolder.
  virtual bool CreateFolderTree(WStringView path, WStringArray* made) = 0;
  virtual bool DeleteFolderTree(WStringView folder) = 0;
  virtual ErrorCode CreateOwnPrivateFolder(WStringView parent, WStringView name, WString* made) = 0;
};

// The computer's own file system.
std::unique_ptr<IFileSystem> CreateSystemFileSystem();

}  // namespace solvix
