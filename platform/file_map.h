// Read-only views of whole files, and large blocks of memory for arenas.
//
// CFileView maps a file into memory read-only instead of reading it into
// buffers: its bytes are the system's cached pages themselves, nothing is
// copied, and views into them stay valid as long as the object. On Windows a
// file mapping (CreateFileMapping, MapViewOfFile), elsewhere mmap. The file
// is opened with reading and writing shared, as CFile opens it; a file cut
// shorter by another program while it is mapped is not supported (reading
// the lost pages faults, on Windows and on Linux alike).
//
// CLargeBlock is memory for an arena or a table that may grow to megabytes:
// from 2 MB on, on Linux, pages of its own that the kernel is asked to back
// with huge pages where it offers them (one page fault per 2 MB rather than
// per 4 KB); smaller blocks, and every block on Windows, come from the
// ordinary allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

class CFileView {
 public:
  CFileView() = default;
  ~CFileView();
  CFileView(const CFileView&) = delete;
  CFileView& operator=(const CFileView&) = delete;
  CFileView(CFileView&& other) noexcept;
  CFileView& operator=(CFileView&& other) noexcept;

  // Maps the whole file. 2 when it does not exist, the system's error when it
  // cannot be opened or mapped (a file that is not a regular file cannot);
  // an empty file maps as an empty view.
  ErrorCode Map(WStringView path);
  // The bytes of the file; nullptr when nothing is mapped or the file is empty.
  const std::uint8_t* Data() const { return m_pData; }
  std::uint64_t Size() const { return m_nSize; }
  bool IsMapped() const { return m_bMapped; }
  void Unmap();

 private:
  // Gives the pages of a view back (the system's part of Unmap).
  static void Release(const std::uint8_t* data, std::uint64_t size);

  const std::uint8_t* m_pData = nullptr;
  std::uint64_t m_nSize = 0;
  bool m_bMapped = false;
};

class CLargeBlock {
 public:
  CLargeBlock() = default;
  ~CLargeBlock();
  CLargeBlock(const CLargeBlock&) = delete;
  CLargeBlock& operator=(const CLargeBlock&) = delete;
  CLargeBlock(CLargeBlock&& other) noexcept;
  CLargeBlock& operator=(CLargeBlock&& other) noexcept;

  // Room for at least `bytes` (zero-filled; Size() tells how much), aligned
  // for any type; false when the memory cannot be had. A block held before
  // is released first.
  bool Allocate(std::size_t bytes);
  void* Data() const { return m_pData; }
  std::size_t Size() const { return m_nSize; }
  void Release();

 private:
  void* m_pData = nullptr;
  std::size_t m_nSize = 0;
  bool m_bPages = false;  // pages of its own rather than heap memory
};

}  // namespace solvix
