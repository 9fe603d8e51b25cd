/*
 * Puts the platform layer's free functions behind the one interface that callers hold. The object
 * keeps no state, so no call depends on an earlier one, and results and error codes pass through
 * unchanged.
 */
#include "platform/file_system.h"

#include "platform/system_helpers.h"

namespace solvix {

namespace {

class CSystemFileSystem final : public IFileSystem {
 public:
  ErrorCode FindFirst(WStringView pattern, FindData* out) override {
    // The finder is local, so the listing ends with this call and only the first match can be had.
    CFindFile find;
    return find.First(pattern, out);
  }
  ErrorCode GetStatus(WStringView path, FileStatus* out) override { return GetFileStatus(path, out); }
  bool Exists(WStringView path) override { return PathExists(path); }
  // Without solvix:: the name would find this method itself and recurse.
  ErrorCode RemoveFile(WStringView path) override { return solvix::RemoveFile(path); }
  ErrorCode RemoveFolder(WStringView path) override { return solvix::RemoveFolder(path); }
  bool CreateFolderTree(WStringView path, WStringArray* made) override { return solvix::CreateFolderTree(path, made); }
  bool DeleteFolderTree(WStringView folder) override { return solvix::DeleteFolderTree(folder); }
  ErrorCode CreateOwnPrivateFolder(WStringView parent, WStringView name, WString* made) override {
    return solvix::CreateOwnPrivateFolder(parent, name, made);
  }
};

}  // namespace

std::unique_ptr<IFileSystem> CreateSystemFileSystem() { return std::make_unique<CSystemFileSystem>(); }

}  // namespace solvix
