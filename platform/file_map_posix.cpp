#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Maps the file's pages in [data, data + size) now; where the kernel cannot
// (before Linux 5.14), they fault in as they are read.
void Populate(void* data, std::size_t size) {
#ifdef MADV_POPULATE_READ
  ::madvise(data, size, MADV_POPULATE_READ);
#else
  (void)data;
  (void)size;
#endif
}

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
    // The pages are mapped a window at a time as the file is read (Step),
    // the first window at once: one call costs far less than a fault every
    // few pages.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(size, 2 * kWindowStep));
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return ErrnoToWin32(errno);
    m_pData = static_cast<const std::uint8_t*>(data);
    m_nSize = size;
    Populate(data, first);
    m_nMappedTo = first;
    m_nNextStep = kWindowStep;
  }
  m_bMapped = true;
  return kErrorSuccess;
}

void CFileView::Step(std::uint64_t offset) {
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // Pages wholly behind the reading go (their text is in the file cache
  // still, and a kept row that is read later finds it there).
  const std::uint64_t behind = std::min(offset, m_nSize) / page * page;
  if (behind > m_nGivenBackTo) {
    ::madvise(const_cast<std::uint8_t*>(m_pData) + m_nGivenBackTo, static_cast<std::size_t>(behind - m_nGivenBackTo),
              MADV_DONTNEED);
    m_nGivenBackTo = behind;
  }
  // The next window is mapped before the reading reaches it.
  const std::uint64_t ahead = std::min(m_nSize, (offset + 2 * kWindowStep + page - 1) / page * page);
  if (ahead > m_nMappedTo) {
    Populate(const_cast<std::uint8_t*>(m_pData) + m_nMappedTo, static_cast<std::size_t>(ahead - m_nMappedTo));
    m_nMappedTo = ahead;
  }
  m_nNextStep = offset + kWindowStep;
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
