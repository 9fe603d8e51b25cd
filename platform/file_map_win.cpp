#include <windows.h>

#include <cstdlib>

#include "platform/file.h"
#include "platform/file_map.h"
#include "platform/win_handle.h"

namespace solvix {

ErrorCode CFileView::Map(WStringView path) {
  Unmap();
  // Opened as every file is (a file on a disk only) and mapped through that
  // same handle.
  CFile file;
  if (const ErrorCode error = file.Open(path, FileAccess::kRead); error != ERROR_SUCCESS) return error;
  const HANDLE handle = static_cast<HANDLE>(file.NativeHandle());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return GetLastError();
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) return ERROR_NOT_ENOUGH_MEMORY;
  if (size.QuadPart > 0) {
    // The view keeps the mapping alive; neither handle is needed after it.
    const win::CScopedHandle mapping(CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return GetLastError();
    const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    if (!view) return GetLastError();
    m_pData = static_cast<const std::uint8_t*>(view);
    m_nSize = static_cast<std::uint64_t>(size.QuadPart);
  }
  m_bMapped = true;
  return ERROR_SUCCESS;
}

void CFileView::Release(const std::uint8_t* data, std::uint64_t) { UnmapViewOfFile(data); }

// Windows maps a view's pages as they are read and trims the working set
// itself: there is nothing to ask for (m_nNextStep stays past every offset).
void CFileView::Step(std::uint64_t) { m_nNextStep = UINT64_MAX; }

// The ordinary allocator: Windows gives large pages only to accounts that
// hold the right to lock memory.
bool CLargeBlock::Allocate(std::size_t bytes) {
  Release();
  if (bytes == 0) bytes = 1;
  m_pData = std::calloc(bytes, 1);
  if (!m_pData) return false;
  m_nSize = bytes;
  return true;
}

void CLargeBlock::Release() {
  std::free(m_pData);
  m_pData = nullptr;
  m_nSize = 0;
}

}  // namespace solvix
