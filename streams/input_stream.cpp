#include "streams/input_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace solvix {

std::size_t InputStream::ReadUnits(char16_t* units, std::size_t max) {
  std::size_t n = 0;
  for (; n < max; ++n) {
    const std::int32_t unit = Read();
    if (unit < 0) break;
    units[n] = static_cast<char16_t>(unit);
  }
  return n;
}

// --- CBlockInputStream ------------------------------------------------------

bool CBlockInputStream::NextBlock() {
  if (m_nCount < 0) return false;
  const std::uint8_t* data = nullptr;
  const std::int32_t bytes = FillBlock(&data);
  // Whole units only: 5 bytes of UTF-16 make 2 units, and a single byte makes none and so ends the
  // data.
  const std::int32_t units = bytes > 0 ? bytes / static_cast<std::int32_t>(m_nUnitSize) : 0;
  if (units < 1) {
    // The negative count makes the end permanent: later calls return at the top without asking
    // FillBlock again.
    EndUnits();
    return false;
  }
  m_pData = data;
  m_nCount = units;
  m_nPosition = 0;
  return true;
}

std::int32_t CBlockInputStream::Read() {
  if (m_nPosition >= m_nCount && !NextBlock()) return -1;
  return UnitAt(m_nPosition++);
}

std::size_t CBlockInputStream::ReadUnits(char16_t* units, std::size_t max) {
  std::size_t n = 0;
  while (n < max) {
    if (m_nPosition >= m_nCount) {
      // After the end, position 0 still passes the test above against -1, so this check keeps
      // FillUnits from being asked.
      if (m_nCount < 0) break;
      if (const std::size_t direct = FillUnits(units + n, max - n); direct > 0) {
        n += direct;
        continue;
      }
      if (!NextBlock()) break;
    }
    // With room for 100 units and 30 left in the block, this takes 30 and the next round refills
    // for the other 70.
    const auto take = static_cast<std::int32_t>(std::min<std::size_t>(max - n, m_nCount - m_nPosition));
    const std::uint8_t* p = m_pData + std::size_t{m_nUnitSize} * m_nPosition;
    if (m_nUnitSize == 1) {
      std::copy(p, p + take, units + n);
    } else if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(units + n, p, 2 * static_cast<std::size_t>(take));
    } else {
      for (std::int32_t i = 0; i < take; ++i) units[n + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    }
    n += static_cast<std::size_t>(take);
    m_nPosition += take;
  }
  return n;
}

std::size_t CBlockInputStream::ReadBytes(const std::uint8_t** bytes) {
  if (m_nUnitSize != 1) return kNoBytes;
  if (m_nPosition >= m_nCount && !NextBlock()) return 0;
  *bytes = m_pData + m_nPosition;
  const auto n = static_cast<std::size_t>(m_nCount - m_nPosition);
  // The whole rest counts as handed out, so the next call refills, which may overwrite the bytes
  // just returned.
  m_nPosition = m_nCount;
  return n;
}

// --- CFileBlock -------------------------------------------------------------

bool CFileBlock::Allocate() {
  if (!m_pBytes) m_pBytes.reset(new (std::nothrow) std::uint8_t[kBlockSize]);
  return m_pBytes != nullptr;
}

// A read error ends the data as the end of the file does, and is kept.
std::int32_t CFileBlock::Fill(CFile& file, const std::uint8_t** data) {
  std::uint32_t got = 0;
  if (!m_pBytes) {
    m_nReadError = kErrorNotEnoughMemory;
    return -1;
  }
  if (const ErrorCode err = file.Read(m_pBytes.get(), kBlockSize, &got); err != kErrorSuccess) {
    m_nReadError = err;
    return -1;
  }
  *data = m_pBytes.get();
  return static_cast<std::int32_t>(got);
}

// --- CFileInputStream -------------------------------------------------------

CFileInputStream::~CFileInputStream() { Close(); }

bool CFileInputStream::Open(WStringView path) {
  if (path.empty() || !m_block.Allocate()) return false;
  if (m_file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  StartUnits();
  return true;
}

std::int32_t CFileInputStream::FillBlock(const std::uint8_t** data) {
  return m_block.Fill(m_file, data);
}

bool CFileInputStream::Close() {
  EndUnits();
  return m_file.Close();
}

// --- CUnicodeFileInputStream ------------------------------------------------

CUnicodeFileInputStream::~CUnicodeFileInputStream() { Close(); }

bool CUnicodeFileInputStream::Open(WStringView path) {
  if (path.empty() || !m_block.Allocate()) return false;
  if (m_file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  std::uint8_t mark[2] = {};
  std::uint32_t got = 0;
  // Reading the mark moves the file past it, so the first block starts at the first unit; a file
  // holding only the mark opens and yields nothing.
  if (m_file.Read(mark, 2, &got) != kErrorSuccess || got != 2 || mark[0] != 0xFF || mark[1] != 0xFE) {
    m_file.Close();
    return false;
  }
  StartUnits();
  return true;
}

std::int32_t CUnicodeFileInputStream::FillBlock(const std::uint8_t** data) {
  return m_block.Fill(m_file, data);
}

bool CUnicodeFileInputStream::Close() {
  EndUnits();
  return m_file.Close();
}

}  // namespace solvix
