// Read-only views of whole files, and large blocks of memory for arenas.
//
// CFileView maps a file into memory read-only instead of reading it into
// buffers: its bytes are the system's cached pages themselves, nothing is
// copied, and views into them stay valid as long as the object. On Windows a
// file mapping (CreateFileMapping, MapViewOfFile), elsewhere mmap. The file
// is opened with reading and writing shared, as CFile opens it; a file cut
// shorter by another program while it is mapped is not supported (reading
// the lost pages faults, on Windows and on Linux alike). A view read from
// start to end says how far it got (ReadTo): on Linux the pages ahead are
// then mapped some megabytes at a time and those behind given back, so that
// the process holds a window of the file rather than all of it; a page given
// back stays readable (touched again, it comes back from the system's file
// cache, as the file's pages are never written).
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

  // The bytes before `offset` have been read through: the next ones are
  // wanted soon, those before may leave the process's memory. Cheap when
  // called for every line.
  void ReadTo(std::uint64_t offset) {
    if (offset >= m_nNextStep) Step(offset);
  }

  // Bytes mapped ahead of the reading, and given back behind it, at a time.
  static constexpr std::uint64_t kWindowStep = std::uint64_t{2} << 20;

 private:
  // Gives the pages of a view back (the system's part of Unmap).
  static void Release(const std::uint8_t* data, std::uint64_t size);
  // The system's part of ReadTo: sets m_nNextStep to where it is next called.
  void Step(std::uint64_t offset);

  const std::uint8_t* m_pData = nullptr;
  std::uint64_t m_nSize = 0;
  bool m_bMapped = false;
  std::uint64_t m_nNextStep = UINT64_MAX;  // ReadTo calls Step from this offset on
  std::uint64_t m_nMappedTo = 0;           // pages up to here are mapped
  std::uint64_t m_nGivenBackTo = 0;        // and those before here given back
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
