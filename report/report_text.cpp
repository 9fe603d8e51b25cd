#include "report/report_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>

#include "streams/encoded_line.h"

namespace solvix {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsBreak(char16_t unit) { return unit == u'\n' || unit == u'\r'; }

}  // namespace

CReportText::CReportText(CTextArena* keep, std::size_t blockUnits)
    : m_pKeep(keep), m_nBlockUnits(std::max<std::size_t>(blockUnits, 2)) {}

CReportText::~CReportText() { ReleaseBlock(); }

ErrorCode CReportText::Open(WStringView path) {
  if (m_pBlock || m_pLines) return kErrorAlreadyInitialized;
  bool unicode = false;
  const ErrorCode error = OpenTextFile(path, &m_file, &unicode);
  if (error != kErrorSuccess) return error;
  if (unicode) {
    m_pBlock.reset(new (std::nothrow) char16_t[m_nBlockUnits]);
    if (!m_pBlock) return kErrorNotEnoughMemory;
    m_nCapacity = m_nBlockUnits;
    return kErrorSuccess;
  }
  // Anything else is read line by line, by the reader that knows the kinds.
  m_file.Close();
  m_pLines.reset(new (std::nothrow) CLineReaderAuto);
  if (!m_pLines) return kErrorNotEnoughMemory;
  return m_pLines->Open(path);
}

bool CReportText::Next(WStringView* line, std::uint32_t codePage) {
  if (m_pLines) {
    if (!m_pLines->ReadLine(m_strLine, codePage)) return false;
    *line = m_strLine;
    return true;
  }
  if (!m_pBlock || !NextInBlock(line)) return false;
  *line = Finish(*line);
  return true;
}

bool CReportText::NextInBlock(WStringView* line) {
  const char16_t* units = m_pBlock.get();
  if (m_bBreakPending) {
    // The last line ended at the block's last unit: a break unit that
    // begins this block belongs to it.
    while (m_nBegin == m_nEnd) {
      if (!Refill()) return false;
    }
    units = m_pBlock.get();
    m_bBreakPending = false;
    if (IsBreak(units[m_nBegin])) ++m_nBegin;
  }
  for (;;) {
    const std::size_t from = m_nBegin + m_nScanned;
    const std::size_t at = from + LineBreakOffset(units + from, m_nEnd - from);
    if (at < m_nEnd) {
      *line = WStringView(units + m_nBegin, at - m_nBegin);
      m_nBegin = at + 1;
      m_nScanned = 0;
      // Any two consecutive break units form one break.
      if (m_nBegin < m_nEnd) {
        if (IsBreak(units[m_nBegin])) ++m_nBegin;
      } else {
        m_bBreakPending = true;
      }
      return true;
    }
    m_nScanned = m_nEnd - m_nBegin;
    if (!Refill()) {
      // The data ends without a break after the last line.
      if (m_nBegin == m_nEnd) return false;
      *line = WStringView(m_pBlock.get() + m_nBegin, m_nEnd - m_nBegin);
      m_nBegin = m_nEnd;
      m_nScanned = 0;
      return true;
    }
    units = m_pBlock.get();
  }
}

bool CReportText::Refill() {
  if (m_bEnded) return false;
  const std::size_t partial = m_nEnd - m_nBegin;
  const std::size_t odd = m_bOddByte ? 1 : 0;
  const auto* source = reinterpret_cast<const std::uint8_t*>(m_pBlock.get() + m_nBegin);
  if (m_bKept || partial * 2 > m_nCapacity) {
    // A kept block stays as it is; a line longer than half a block gets a
    // block twice its size, so that reading it costs time in proportion to
    // its length.
    const std::size_t capacity = std::max(m_nBlockUnits, partial * 2);
    std::unique_ptr<char16_t[]> block(new (std::nothrow) char16_t[capacity]);
    if (!block) {
      m_bEnded = true;
      return false;
    }
    std::memcpy(block.get(), source, partial * 2 + odd);
    ReleaseBlock();
    m_pBlock = std::move(block);
    m_nCapacity = capacity;
  } else if (m_nBegin > 0) {
    std::memmove(m_pBlock.get(), source, partial * 2 + odd);
  }
  m_nBegin = 0;
  m_nEnd = partial;

  auto* bytes = reinterpret_cast<std::uint8_t*>(m_pBlock.get());
  const std::size_t room = std::min<std::size_t>((m_nCapacity - m_nEnd) * 2 - odd, std::size_t{1} << 30);
  std::uint32_t got = 0;
  // A read error ends the data just as the end of the file does.
  if (m_file.Read(bytes + m_nEnd * 2 + odd, static_cast<std::uint32_t>(room), &got) != kErrorSuccess || got == 0) {
    m_bEnded = true;
    m_file.Close();
    return false;
  }
  const std::size_t total = odd + got;
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = m_nEnd; i < m_nEnd + total / 2; ++i) {
      m_pBlock[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
  }
  m_nEnd += total / 2;
  m_bOddByte = total % 2 != 0;
  return true;
}

void CReportText::ReleaseBlock() {
  if (m_pBlock && m_bKept) m_pKeep->Adopt(std::move(m_pBlock));
  m_pBlock.reset();
  m_bKept = false;
}

WStringView CReportText::Finish(WStringView line) {
  if (!m_bFirstLine && !line.empty()) {
    if (line.front() == kByteOrderMark) line.remove_prefix(1);
    m_bFirstLine = true;
  }
  if (!StartsWith(line, EncodedLinePrefix())) return line;
  m_strLine.assign(line);
  DecodeEncodedLine(m_strLine);
  return m_strLine;
}

WStringView CReportText::Keep(WStringView line) {
  if (line.empty()) return {};
  const std::less<const char16_t*> before;
  const char16_t* block = m_pBlock.get();
  if (block && !before(line.data(), block) && !before(block + m_nCapacity, line.data() + line.size())) {
    m_bKept = true;
    return line;
  }
  return m_pKeep->Store(line);
}

}  // namespace solvix
