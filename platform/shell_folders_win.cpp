/*
 * Asks Windows for shell folders, the temporary folder and long path forms, each through a local
 * buffer that is copied to the caller's string only on success.
 */
#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/shell_folders.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::FromW;

class CWinShellFolders : public IShellFolders {
 public:
  ErrorCode GetShellFolder(ShellFolder folder, WString* path) override {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, static_cast<int>(folder), FALSE)) return ERROR_NOT_FOUND;
    *path = FromW(buffer);
    return ERROR_SUCCESS;
  }

  ErrorCode GetTempFolder(WString* path) override {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, buffer);
    // Zero means the call failed; a number above MAX_PATH is the size it would have needed, and
    // the buffer then holds no path.
    if (n == 0 || n > MAX_PATH) return n == 0 ? GetLastError() : static_cast<ErrorCode>(ERROR_INSUFFICIENT_BUFFER);
    *path = FromW(buffer);
    return ERROR_SUCCESS;
  }

  ErrorCode ToLongPath(WStringView path, WString* longPath) override {
    const WString z(path);
    std::vector<wchar_t> buffer(8192, L'\0');
    const DWORD n = GetLongPathNameW(win::W(z), buffer.data(),
                                     static_cast<DWORD>(buffer.size()));
    if (n == 0) return GetLastError();
    // On success n excludes the terminator, otherwise it is the required size including it, so
    // equality already means the path did not fit.
    if (n >= buffer.size()) return ERROR_INSUFFICIENT_BUFFER;
    *longPath = FromW(buffer.data());
    return ERROR_SUCCESS;
  }
};

}  // namespace

std::unique_ptr<IShellFolders> CreateSystemShellFolders() { return std::make_unique<CWinShellFolders>(); }

}  // namespace solvix
