#include <windows.h>

#include <vector>

#include "platform/path_info.h"

namespace solvix {

namespace {

std::wstring Z(WStringView s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size()); }

}  // namespace

ErrorCode GetFullPath(WStringView path, WString* fullPath) {
  fullPath->clear();
  if (path.empty()) return ERROR_INVALID_NAME;
  const std::wstring z = Z(path);
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetFullPathNameW(z.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return ::GetLastError();
    if (n < buffer.size()) {
      fullPath->assign(reinterpret_cast<const char16_t*>(buffer.data()), n);
      return ERROR_SUCCESS;
    }
    buffer.resize(n + 1);
  }
}

ErrorCode GetVolumeFlags(WStringView rootPath, std::uint32_t* flags) {
  *flags = 0;
  if (rootPath.empty()) return ERROR_PATH_NOT_FOUND;
  const std::wstring z = Z(rootPath);
  DWORD fsFlags = 0;
  if (!::GetVolumeInformationW(z.c_str(), nullptr, 0, nullptr, nullptr, &fsFlags, nullptr, 0))
    return ::GetLastError();
  *flags = fsFlags;
  return ERROR_SUCCESS;
}

ErrorCode GetStoredFileName(WStringView path, WString* name) {
  name->clear();
  // A pattern would match some other file.
  if (path.find_first_of(u"*?") != WStringView::npos) return ERROR_INVALID_NAME;
  const std::wstring z = Z(path);
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(z.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::FindClose(find);
  name->assign(reinterpret_cast<const char16_t*>(data.cFileName));
  return ERROR_SUCCESS;
}

ErrorCode GetFileLastWriteTime(WStringView path, std::uint64_t* fileTime) {
  *fileTime = 0;
  const std::wstring z = Z(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(z.c_str(), GetFileExInfoStandard, &data)) return ::GetLastError();
  *fileTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime;
  return ERROR_SUCCESS;
}

}  // namespace solvix
