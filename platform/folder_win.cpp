#include <windows.h>

#include "platform/folder.h"

namespace solvix {

namespace {

const wchar_t* W(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

void Fill(const WIN32_FIND_DATAW& data, FindData* out) {
  out->m_strName = WString(reinterpret_cast<const char16_t*>(data.cFileName));
  out->m_dwAttributes = data.dwFileAttributes;
  out->m_nSize = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

struct CFindFile::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~State() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

CFindFile::CFindFile() = default;
CFindFile::~CFindFile() = default;

void CFindFile::Close() { m_pState.reset(); }

ErrorCode CFindFile::First(WStringView pattern, FindData* out) {
  Close();
  const WString z(pattern);
  WIN32_FIND_DATAW data{};
  auto state = std::make_unique<State>();
  state->handle = FindFirstFileW(W(z), &data);
  if (state->handle == INVALID_HANDLE_VALUE) return GetLastError();
  Fill(data, out);
  m_pState = std::move(state);
  return ERROR_SUCCESS;
}

bool CFindFile::Next(FindData* out) {
  if (!m_pState) return false;
  WIN32_FIND_DATAW data{};
  if (!FindNextFileW(m_pState->handle, &data)) return false;
  Fill(data, out);
  return true;
}

ErrorCode GetFileStatus(WStringView path, FileStatus* out) {
  const WString z(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(z), GetFileExInfoStandard, &data)) return GetLastError();
  out->m_dwAttributes = data.dwFileAttributes;
  out->m_nSize = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return ERROR_SUCCESS;
}

ErrorCode CreateFolder(WStringView path) {
  const WString z(path);
  return CreateDirectoryW(W(z), nullptr) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode RemoveFolder(WStringView path) {
  const WString z(path);
  return RemoveDirectoryW(W(z)) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode RemoveFile(WStringView path) {
  const WString z(path);
  return DeleteFileW(W(z)) ? ERROR_SUCCESS : GetLastError();
}

ErrorCode SetFileAttributeBits(WStringView path, std::uint32_t attributes) {
  const WString z(path);
  return SetFileAttributesW(W(z), attributes) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace solvix
