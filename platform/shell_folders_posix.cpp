/*
 * Stands in for the Windows shell: shell folders are not found, the temporary folder comes from
 * the environment, and long paths are only checked for existence.
 */
#include <cstdlib>

#include "platform/folder.h"
#include "platform/shell_folders.h"

namespace solvix {

namespace {

class CPosixShellFolders : public IShellFolders {
 public:
  ErrorCode GetShellFolder(ShellFolder, WString*) override { return kErrorNotFound; }

  ErrorCode GetTempFolder(WString* path) override {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, since back() below needs a character. "/var/tmp" becomes
    // "/var/tmp/".
    WString folder = FromUtf8(dir && *dir ? dir : "/tmp");
    if (folder.back() != u'/') folder += u'/';
    *path = folder;
    return kErrorSuccess;
  }

  // Linux paths have no short form; an existing path is its own long form.
  ErrorCode ToLongPath(WStringView path, WString* longPath) override {
    FileStatus status;
    const ErrorCode err = GetFileStatus(path, &status);
    if (err != kErrorSuccess) return err;
    *longPath = WString(path);
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<IShellFolders> CreateSystemShellFolders() { return std::make_unique<CPosixShellFolders>(); }

}  // namespace solvix
