#include <utility>

#include "platform/file_map.h"

namespace solvix {

CFileView::~CFileView() { Unmap(); }

void CFileView::Unmap() {
  if (m_pData) Release(m_pData, m_nSize);
  m_pData = nullptr;
  m_nSize = 0;
  m_bMapped = false;
  m_nNextStep = UINT64_MAX;
  m_nMappedTo = 0;
  m_nGivenBackTo = 0;
}

CFileView::CFileView(CFileView&& other) noexcept { *this = std::move(other); }

CFileView& CFileView::operator=(CFileView&& other) noexcept {
  if (this != &other) {
    Unmap();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_bMapped = std::exchange(other.m_bMapped, false);
    m_nNextStep = std::exchange(other.m_nNextStep, UINT64_MAX);
    m_nMappedTo = std::exchange(other.m_nMappedTo, 0);
    m_nGivenBackTo = std::exchange(other.m_nGivenBackTo, 0);
  }
  return *this;
}

CLargeBlock::~CLargeBlock() { Release(); }

CLargeBlock::CLargeBlock(CLargeBlock&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_bPages(std::exchange(other.m_bPages, false)) {}

CLargeBlock& CLargeBlock::operator=(CLargeBlock&& other) noexcept {
  if (this != &other) {
    Release();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    // This flag moves with the pointer, as it tells how the memory must be released.
    m_bPages = std::exchange(other.m_bPages, false);
  }
  return *this;
}

}  // namespace solvix
