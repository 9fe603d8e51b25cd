#include "streams/input_stream.h"

namespace solvix {

// --- CFileInputStream -------------------------------------------------------

CFileInputStream::~CFileInputStream() { Close(); }

bool CFileInputStream::Open(WStringView path) {
  if (path.empty()) return false;
  if (m_file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  m_nCount = 0;
  m_nPosition = 0;
  return true;
}

std::int32_t CFileInputStream::Read() {
  if (m_nPosition < m_nCount) return m_buffer[m_nPosition++];
  if (!m_file.IsOpen() || m_nCount < 0) return -1;
  std::uint32_t got = 0;
  // A read error ends the data just as the end of the file does.
  if (m_file.Read(m_buffer.data(), kBlockSize, &got) != kErrorSuccess || got == 0) {
    m_nCount = -1;
    m_nPosition = 0;
    return -1;
  }
  m_nCount = static_cast<std::int32_t>(got);
  m_nPosition = 1;
  return m_buffer[0];
}

bool CFileInputStream::Close() {
  // Whatever is still buffered is not handed out after Close.
  m_nCount = -1;
  m_nPosition = 0;
  return m_file.Close();
}

// --- CUnicodeFileInputStream ------------------------------------------------

CUnicodeFileInputStream::~CUnicodeFileInputStream() { Close(); }

bool CUnicodeFileInputStream::Open(WStringView path) {
  if (path.empty()) return false;
  if (m_file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  std::uint8_t mark[2] = {};
  std::uint32_t got = 0;
  if (m_file.Read(mark, 2, &got) != kErrorSuccess || got != 2 || mark[0] != 0xFF || mark[1] != 0xFE) {
    m_file.Close();
    return false;
  }
  m_nCount = 0;
  m_nPosition = 0;
  return true;
}

std::int32_t CUnicodeFileInputStream::Read() {
  if (m_nPosition < m_nCount) {
    const std::size_t at = 2 * static_cast<std::size_t>(m_nPosition++);
    return m_buffer[at] | (m_buffer[at + 1] << 8);
  }
  if (!m_file.IsOpen() || m_nCount < 0) return -1;
  std::uint32_t got = 0;
  // A trailing odd byte is dropped; a block of one byte ends the data.
  if (m_file.Read(m_buffer.data(), kBlockSize, &got) != kErrorSuccess || got / 2 == 0) {
    m_nCount = -1;
    m_nPosition = 0;
    return -1;
  }
  m_nCount = static_cast<std::int32_t>(got / 2);
  m_nPosition = 1;
  return m_buffer[0] | (m_buffer[1] << 8);
}

bool CUnicodeFileInputStream::Close() {
  // Whatever is still buffered is not handed out after Close.
  m_nCount = -1;
  m_nPosition = 0;
  return m_file.Close();
}

}  // namespace solvix
