/*
 * Answers path questions through the Win32 file calls. Views are copied into a WString before a
 * call, because the API needs terminated text. Functions with an output parameter reset it first
 * and return the last error when the call fails.
 */
#include <windows.h>

#include <vector>

#include "platform/path_info.h"
#include "platform/win_handle.h"

namespace solvix {

WString DisplayPath(WStringView path) {
  WString shown(path);
  for (char16_t& c : shown) {
    if (c == u'/') c = u'\\';
  }
  return shown;
}

using win::W;

ErrorCode GetFullPath(WStringView path, WString* fullPath) {
  fullPath->clear();
  if (path.empty()) return ERROR_INVALID_NAME;
  const WString z(path);
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetFullPathNameW(W(z), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return ::GetLastError();
    // On success n leaves out the terminator; when the buffer is too small, n is the needed size
    // including it. A path of 300 characters first returns 301 against 261, the buffer grows to
    // 302, and the second call returns 300.
    if (n < buffer.size()) {
      *fullPath = win::FromW(buffer.data(), n);
      return ERROR_SUCCESS;
    }
    buffer.resize(n + 1);
  }
}

ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) {
  *flags = 0;
  if (rootPath.empty()) return ERROR_PATH_NOT_FOUND;
  const WString z(rootPath);
  DWORD fsFlags = 0;
  if (!::GetVolumeInformationW(W(z), nullptr, 0, nullptr, nullptr, &fsFlags, nullptr, 0))
    return ::GetLastError();
  *flags = fsFlags;
  return ERROR_SUCCESS;
}

ErrorCode GetStoredFileName(WStringView path, WString* name) {
  name->clear();
  // A pattern would match some other file.
  if (path.find_first_of(u"*?") != WStringView::npos) return ERROR_INVALID_NAME;
  const WString z(path);
  WIN32_FIND_DATAW data{};
  // The search reads the folder's own entry, which is where the stored case and the long name come
  // from, even if the path used a short name.
  const win::CScopedFind find(::FindFirstFileW(W(z), &data));
  if (!find) return ::GetLastError();
  *name = win::FromW(data.cFileName);
  return ERROR_SUCCESS;
}

ErrorCode GetFileLastWriteTime(WStringView path, std::uint64_t* fileTime) {
  *fileTime = 0;
  const WString z(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(W(z), GetFileExInfoStandard, &data)) return ::GetLastError();
  *fileTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime;
  return ERROR_SUCCESS;
}

}  // namespace solvix
