#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/file.h"
#include "platform/file_map.h"
#include "platform/posix_error.h"

namespace solvix {

namespace {

// Blocks from this size on are mapped on their own and offered huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

ErrorCode CFileView::Map(WStringView path) {
  Unmap();
  // Opened as every file is (a regular file only, never waiting on a pipe)
  // and mapped through that same descriptor.
  CFile file;
  if (const ErrorCode error = file.Open(path, FileAccess::kRead); error != kErrorSuccess) return error;
  const int fd = file.NativeHandle();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrnoToWin32(errno);
  if (st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    // The pages are mapped at once: a report is read whole, and one call
    // costs far less than a fault every few pages.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) return ErrnoToWin32(errno);
    m_pData = static_cast<const std::uint8_t*>(data);
    m_nSize = size;
  }
  m_bMapped = true;
  return kErrorSuccess;
}

void CFileView::Release(const std::uint8_t* data, std::uint64_t size) {
  ::munmap(const_cast<std::uint8_t*>(data), static_cast<std::size_t>(size));
}

bool CLargeBlock::Allocate(std::size_t bytes) {
  Release();
  if (bytes == 0) bytes = 1;
  if (bytes < kHugePage) {
    // Small blocks come from the heap.
    m_pData = std::calloc(bytes, 1);
    if (!m_pData) return false;
    m_nSize = bytes;
    return true;
  }
  // Whole huge pages on a huge page's boundary (only those can be huge): a
  // larger range is mapped and the ends beyond the boundaries given back.
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* range = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (range == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(range);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(range, aligned - start);
  if (const std::size_t tail = start + size + kHugePage - (aligned + size); tail > 0) {
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  void* data = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // A hint: a kernel without transparent huge pages keeps small ones.
  ::madvise(data, size, MADV_HUGEPAGE);
#endif
  m_pData = data;
  m_nSize = size;
  m_bPages = true;
  return true;
}

void CLargeBlock::Release() {
  if (m_bPages) {
    ::munmap(m_pData, m_nSize);
  } else {
    std::free(m_pData);
  }
  m_bPages = false;
  m_pData = nullptr;
  m_nSize = 0;
}

}  // namespace solvix
