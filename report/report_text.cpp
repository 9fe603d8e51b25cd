#include "report/report_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "streams/encoded_line.h"
#include "streams/fl_log_stream.h"

namespace solvix {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr std::size_t kPrefetchAhead = 2048;  // bytes

bool IsBreak(char16_t unit) { return unit == u'\n' || unit == u'\r'; }
bool IsBreak(char byte) { return byte == '\n' || byte == '\r'; }

// Whether the lines of 8-bit text are the runs of bytes between breaks: the
// line reader lets a lead byte of a double-byte character take a break byte
// after it, with the lead bytes of the ANSI code page.
bool BreaksAreBytes() {
  for (int b = 0; b < 256; ++b) {
    if (IsDbcsLeadByte(kCpAcp, static_cast<std::uint8_t>(b))) return false;
  }
  return true;
}

// Code pages of one byte per character that convert without state, so that
// a line converts byte by byte. The table is still checked against the
// conversion of a whole run (CReportText::ByteTable).
bool IsSingleByteCodePage(std::uint32_t codePage) {
  if (codePage == kCpAcp) codePage = AnsiCodePage();
  switch (codePage) {
    case 437: case 850: case 866: case 874:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1257:
    case 20127:
    case 28591: case 28592: case 28593: case 28594: case 28595: case 28596: case 28597: case 28598: case 28599:
    case 28603: case 28605:
      return true;
    default:
      return false;
  }
}

// Past the last break units, which the line reader trims from converted text.
std::size_t WithoutTrailingBreaks(const char16_t* units, std::size_t n) {
  while (n > 0 && IsBreak(units[n - 1])) --n;
  return n;
}

}  // namespace

template <typename Unit>
template <typename Refill>
bool ReportLineWindow<Unit>::Next(Refill&& refill, const Unit** line, std::size_t* size) {
  const auto tooLongLine = [this] {
    tooLong = true;
    begin = end;
    scanned = 0;
    return false;
  };
  if (tooLong) return false;
  if (breakPending) {
    // The last line ended at the buffer's last unit: a break unit that
    // begins the next data belongs to it.
    while (begin == end) {
      if (!refill()) return false;
    }
    breakPending = false;
    if (IsBreak(units[begin])) ++begin;
  }
  for (;;) {
    const std::size_t from = begin + scanned;
#if defined(__GNUC__)
    // The text is read once, page after page of the file: asking for it a
    // little ahead hides the wait for memory that the processor's own
    // prefetching, which stops at page ends, leaves.
    for (std::size_t ahead = kPrefetchAhead; ahead < kPrefetchAhead + 256; ahead += 64) {
      __builtin_prefetch(units + std::min(from + ahead / sizeof(Unit), end));
    }
#endif
    const std::size_t at = from + LineBreakOffset(units + from, end - from);
    if (at < end) {
      if (at - begin > kMaxUnits) return tooLongLine();
      *line = units + begin;
      *size = at - begin;
      begin = at + 1;
      scanned = 0;
      // Any two consecutive break units form one break.
      if (begin < end) {
        if (IsBreak(units[begin])) ++begin;
      } else {
        breakPending = true;
      }
      return true;
    }
    scanned = end - begin;
    if (scanned > kMaxUnits) return tooLongLine();
    if (!refill()) {
      // The data ends without a break after the last line.
      if (begin == end) return false;
      lastLineOpen = true;
      *line = units + begin;
      *size = end - begin;
      begin = end;
      scanned = 0;
      return true;
    }
  }
}

CReportText::CReportText(CTextArena* keep, std::size_t blockUnits, Reading reading, KeptByteTable* keptBytes)
    : m_pKeep(keep), m_nBlockUnits(std::max<std::size_t>(blockUnits, 2)), m_reading(reading), m_pKeptBytes(keptBytes) {}

CReportText::~CReportText() {
  if (m_pView && m_bKept) m_pKeep->Adopt(std::move(m_pView));
  ReleaseBlock();
  if (m_pText && m_nTextUsed > 0) m_pKeep->Adopt(std::move(m_text));
  if (m_pByteBlock && m_bBytesKept) m_pKeep->Adopt(std::move(m_pByteBlock));
}

ErrorCode CReportText::Open(WStringView path) {
  if (m_bOpened) return kErrorAlreadyInitialized;
  bool unicode = false;
  const ErrorCode error = OpenTextFile(path, &m_file, &unicode);
  if (error != kErrorSuccess) return error;
  m_bOpened = true;
  m_bUnicode = unicode;
  if (m_file.GetLength(&m_nFileSize) != kErrorSuccess) m_nFileSize = 0;
  if (unicode && m_reading != Reading::kLineReader) {
    const bool map = m_reading == Reading::kMapped || (m_reading == Reading::kAuto && m_nFileSize >= kMapFromBytes);
    if (map && MapUnits(path)) {
      m_file.Close();
      return kErrorSuccess;
    }
    m_nBlockUnits = BlockUnitsFor(m_nFileSize / sizeof(char16_t));
    m_pBlock.reset(new (std::nothrow) char16_t[m_nBlockUnits]);
    if (!m_pBlock) return kErrorNotEnoughMemory;
    m_nCapacity = m_nBlockUnits;
    m_units.units = m_pBlock.get();
    return kErrorSuccess;
  }
  if (!unicode && m_reading != Reading::kLineReader && !IsUpdateAgentLog(path) && BreaksAreBytes() &&
      m_file.Seek(0, SeekOrigin::kBegin) == kErrorSuccess) {
    m_bEightBit = true;
    const bool map = m_reading == Reading::kMapped || (m_reading == Reading::kAuto && m_nFileSize >= kMapFromBytes);
    if (map && MapBytes(path)) {
      m_file.Close();
      return kErrorSuccess;
    }
    m_nBlockUnits = BlockUnitsFor(m_nFileSize);
    m_pByteBlock.reset(new (std::nothrow) char[m_nBlockUnits]);
    if (!m_pByteBlock) return kErrorNotEnoughMemory;
    m_nByteCapacity = m_nBlockUnits;
    m_bytes.units = m_pByteBlock.get();
    return kErrorSuccess;
  }
  // Anything else is read line by line, by the reader that knows the kinds;
  // whether its last line has a break is seen here, in the file's last unit.
  const std::uint32_t unit = unicode ? 2 : 1;
  char tail[2] = {};
  std::uint32_t got = 0;
  if (m_nFileSize >= unit && m_file.Seek(static_cast<std::int64_t>(m_nFileSize - unit), SeekOrigin::kBegin) ==
                                 kErrorSuccess &&
      m_file.Read(tail, unit, &got) == kErrorSuccess && got == unit) {
    m_bTailOpen = (tail[0] != '\r' && tail[0] != '\n') || (unicode && tail[1] != 0);
  }
  m_file.Close();
  m_pLines.reset(new (std::nothrow) CLineReaderAuto);
  if (!m_pLines) return kErrorNotEnoughMemory;
  return m_pLines->Open(path);
}

ErrorCode CReportText::Status() const {
  const bool tooLong = m_pLines ? m_pLines->LineTooLong() : m_units.tooLong || m_bytes.tooLong;
  return tooLong ? kErrorInvalidData : kErrorSuccess;
}

ErrorCode CReportText::OpenBytes(std::string_view bytes) {
  if (m_bOpened) return kErrorAlreadyInitialized;
  static constexpr char kNoBytes[1] = {};
  const char* data = bytes.empty() ? kNoBytes : bytes.data();
  const auto* raw = reinterpret_cast<const std::uint8_t*>(data);
  const bool unicode = bytes.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE;
  if (!unicode && !BreaksAreBytes()) return kErrorNotSupported;
  m_bOpened = true;
  m_bUnicode = unicode;
  m_nFileSize = bytes.size();
  m_bEnded = true;
  if (!unicode) {
    m_bEightBit = true;
    m_bytes.units = data;
    m_bytes.end = bytes.size();
    m_nBytesRead = bytes.size();
    m_nBlockUnits = BlockUnitsFor(m_nFileSize);
    m_bMapped = true;
    return kErrorSuccess;
  }
  const std::size_t units = (bytes.size() - 2) / 2;  // a last odd byte is no unit
  if (std::endian::native == std::endian::little && reinterpret_cast<std::uintptr_t>(raw + 2) % alignof(char16_t) == 0) {
    m_units.units = reinterpret_cast<const char16_t*>(raw + 2);
    m_units.end = units;
    m_bMapped = true;
    return kErrorSuccess;
  }
  // Bytes that are not units where they lie are copied into a block, as
  // a file read into one.
  m_pBlock.reset(new (std::nothrow) char16_t[std::max<std::size_t>(units, 1)]);
  if (!m_pBlock) return kErrorNotEnoughMemory;
  for (std::size_t i = 0; i < units; ++i) {
    m_pBlock[i] = static_cast<char16_t>(raw[2 + 2 * i] | (raw[3 + 2 * i] << 8));
  }
  m_nCapacity = std::max<std::size_t>(units, 1);
  m_units.units = m_pBlock.get();
  m_units.end = units;
  return kErrorSuccess;
}

bool CReportText::MapUnits(WStringView path) {
  // The file's bytes are its units only where the processor's order is the
  // file's (little-endian).
  if constexpr (std::endian::native != std::endian::little) return false;
  std::unique_ptr<CFileView> view(new (std::nothrow) CFileView);
  if (!view || view->Map(path) != kErrorSuccess || view->Size() < 2 || view->Data()[0] != 0xFF ||
      view->Data()[1] != 0xFE) {
    return false;
  }
  m_units.units = reinterpret_cast<const char16_t*>(view->Data() + 2);
  m_units.end = static_cast<std::size_t>((view->Size() - 2) / 2);  // a last odd byte is no unit
  m_nFileSize = view->Size();
  m_pView = std::move(view);
  m_bMapped = true;
  m_bEnded = true;
  return true;
}

bool CReportText::MapBytes(WStringView path) {
  std::unique_ptr<CFileView> view(new (std::nothrow) CFileView);
  if (!view || view->Map(path) != kErrorSuccess) return false;
  m_bytes.units = reinterpret_cast<const char*>(view->Data());
  m_bytes.end = static_cast<std::size_t>(view->Size());
  m_nFileSize = view->Size();
  m_nBytesRead = view->Size();
  // Text blocks as large as the blocks of bytes would be.
  m_nBlockUnits = BlockUnitsFor(m_nFileSize);
  m_pView = std::move(view);
  m_bMapped = true;
  m_bEnded = true;
  return true;
}

bool CReportText::Next(WStringView* line, std::uint32_t codePage) {
  if (m_pLines) {
    if (!m_pLines->ReadLine(m_strLine, codePage)) return false;
    *line = m_strLine;
    return true;
  }
  if (m_bEightBit) return NextEightBit(line, codePage);
  if (!m_units.units) return false;
  const char16_t* units = nullptr;
  std::size_t size = 0;
  if (!m_units.Next([this] { return RefillUnits(); }, &units, &size)) return false;
  if (m_pView) m_pView->ReadTo(static_cast<std::uint64_t>(reinterpret_cast<const std::uint8_t*>(units) - m_pView->Data()));
  *line = Finish(WStringView(units, size));
  return true;
}

bool CReportText::RefillUnits() {
  if (m_bEnded) return false;
  const std::size_t partial = m_units.end - m_units.begin;
  const std::size_t odd = m_bOddByte ? 1 : 0;
  const auto* source = reinterpret_cast<const std::uint8_t*>(m_pBlock.get() + m_units.begin);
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
  } else if (m_units.begin > 0) {
    std::memmove(m_pBlock.get(), source, partial * 2 + odd);
  }
  m_units.units = m_pBlock.get();
  m_units.begin = 0;
  m_units.end = partial;

  auto* bytes = reinterpret_cast<std::uint8_t*>(m_pBlock.get());
  const std::size_t room = std::min<std::size_t>((m_nCapacity - partial) * 2 - odd, std::size_t{1} << 30);
  std::uint32_t got = 0;
  // A read error ends the data just as the end of the file does.
  if (m_file.Read(bytes + partial * 2 + odd, static_cast<std::uint32_t>(room), &got) != kErrorSuccess || got == 0) {
    m_bEnded = true;
    m_file.Close();
    return false;
  }
  const std::size_t total = odd + got;
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = partial; i < partial + total / 2; ++i) {
      m_pBlock[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
  }
  m_units.end += total / 2;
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

// --- 8-bit text ----------------------------------------------------------------

bool CReportText::RefillBytes() {
  if (m_bEnded) return false;
  const std::size_t partial = m_bytes.end - m_bytes.begin;
  const char* source = m_pByteBlock.get() + m_bytes.begin;
  if (m_bBytesKept || partial * 2 > m_nByteCapacity) {
    // A block with kept bytes stays as it is; a long line gets a block
    // twice its size (see RefillUnits).
    const std::size_t capacity = std::max(m_nBlockUnits, partial * 2);
    std::unique_ptr<char[]> block(new (std::nothrow) char[capacity]);
    if (!block) {
      m_bEnded = true;
      return false;
    }
    std::memcpy(block.get(), source, partial);
    if (m_bBytesKept) m_pKeep->Adopt(std::move(m_pByteBlock));
    m_bBytesKept = false;
    m_pByteBlock = std::move(block);
    m_nByteCapacity = capacity;
  } else if (m_bytes.begin > 0) {
    std::memmove(m_pByteBlock.get(), source, partial);
  }
  m_bytes.units = m_pByteBlock.get();
  m_bytes.begin = 0;
  m_bytes.end = partial;
  const std::size_t room = std::min<std::size_t>(m_nByteCapacity - partial, std::size_t{1} << 30);
  std::uint32_t got = 0;
  if (m_file.Read(m_pByteBlock.get() + partial, static_cast<std::uint32_t>(room), &got) != kErrorSuccess ||
      got == 0) {
    m_bEnded = true;
    m_file.Close();
    return false;
  }
  m_bytes.end += got;
  m_nBytesRead += got;
  return true;
}

const std::array<char16_t, 256>* CReportText::ByteTable(std::uint32_t codePage) {
  if (m_bTableValid && m_nTableCodePage == codePage) return m_bTableUsable ? &m_table : nullptr;
  m_bTableValid = true;
  m_nTableCodePage = codePage;
  m_bTableUsable = false;
  m_bTableAscii = false;
  m_bTableKeepable = false;
  if (!IsSingleByteCodePage(codePage)) return nullptr;
  // Every byte but zero gives one character, not zero, and the same alone
  // as in a run of all of them.
  std::string run;
  for (int b = 1; b < 256; ++b) run.push_back(static_cast<char>(b));
  const WString whole = MultiByteToWide(run, codePage);
  if (whole.size() != run.size()) return nullptr;
  m_table[0] = 0;
  // One converter for the bytes alone: the code page's tables are made once
  // for them all, not once a byte (every file the reader opens makes this
  // table again).
  CMultiByteConverter converter(codePage);
  WString alone;
  for (std::size_t b = 1; b < 256; ++b) {
    alone.clear();
    converter.Append(std::string_view(run).substr(b - 1, 1), alone);
    if (whole[b - 1] == 0 || alone.size() != 1 || alone[0] != whole[b - 1]) return nullptr;
    m_table[b] = whole[b - 1];
  }
  m_bTableUsable = true;
  m_bTableAscii = true;
  for (std::size_t b = 1; b < 0x80; ++b) m_bTableAscii = m_bTableAscii && m_table[b] == b;
  m_bTableKeepable = m_pKeptBytes && (!m_pKeptBytes->set || m_pKeptBytes->units == m_table);
  return &m_table;
}

char16_t* CReportText::TextRoom(std::size_t units) {
  // A line goes after the kept text; a line that is not kept is written
  // over by the next one.
  if (m_pText && m_nTextCapacity - m_nTextUsed >= units) return m_pText + m_nTextUsed;
  // Blocks of text are large blocks (huge pages where the system has them):
  // a report of 8-bit text fills dozens of them. The last is no larger than
  // the rest of the file's text needs (a byte gives at most one unit), so
  // that no huge page at its end is left unused.
  std::size_t size = std::max(m_nBlockUnits, units);
  if (m_nFileSize > 0) {
    const std::uint64_t unread = m_nFileSize > m_nBytesRead ? m_nFileSize - m_nBytesRead : 0;
    const std::uint64_t rest = unread + (m_bytes.end - m_bytes.begin) + units;
    if (rest < size) size = static_cast<std::size_t>(rest);
  }
  CLargeBlock block;
  if (!block.Allocate(size * sizeof(char16_t))) return nullptr;
  if (m_pText && m_nTextUsed > 0) m_pKeep->Adopt(std::move(m_text));
  m_text = std::move(block);
  m_pText = static_cast<char16_t*>(m_text.Data());
  m_nTextCapacity = m_text.Size() / sizeof(char16_t);
  m_nTextUsed = 0;
  return m_pText;
}

bool CReportText::NextEightBit(WStringView* line, std::uint32_t codePage) {
  const char* bytes = nullptr;
  std::size_t size = 0;
  if (!m_bytes.Next([this] { return RefillBytes(); }, &bytes, &size)) return false;
  if (m_pView) m_pView->ReadTo(static_cast<std::uint64_t>(reinterpret_cast<const std::uint8_t*>(bytes) - m_pView->Data()));
  const std::array<char16_t, 256>* table = ByteTable(codePage);
  m_pLineText = nullptr;
  // Room for sixteen units more: runs of ASCII are widened sixteen at a time.
  char16_t* text = table ? TextRoom(size + 16) : nullptr;
  if (text) {
    // The text ends at its first zero character.
    if (const void* zero = std::memchr(bytes, 0, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    }
    if (m_bTableAscii) {
      // The bytes after the line up to the window's end can be read too, so
      // the line's last bytes are widened sixteen at a time like the rest
      // (what lies past the line goes into the room and ends the loop).
      const std::size_t readable = static_cast<std::size_t>(m_bytes.units + m_bytes.end - bytes);
      for (std::size_t i = 0; i < size;) {
        const std::size_t ascii = WidenAsciiRun(bytes + i, readable - i, text + i);
        i += ascii;
        if (ascii < 16 && i < size) {
          text[i] = (*table)[static_cast<std::uint8_t>(bytes[i])];
          ++i;
        }
      }
    } else {
      for (std::size_t i = 0; i < size; ++i) text[i] = (*table)[static_cast<std::uint8_t>(bytes[i])];
    }
    size = WithoutTrailingBreaks(text, size);
    *line = WStringView(text, size);
    if (!StartsWith(*line, EncodedLinePrefix())) {
      // Unit i of the line is byte i.
      m_pLineText = text;
      m_nLineUnits = size;
      m_pLineBytes = bytes;
      return true;
    }
    m_strLine.assign(*line);
  } else {
    // As the line reader converts: the whole line, then the cut at its first
    // zero character.
    m_strLine = MultiByteToWide(std::string_view(bytes, size), codePage);
    if (const auto zero = m_strLine.find(u'\0'); zero != WString::npos) m_strLine.resize(zero);
    m_strLine.resize(WithoutTrailingBreaks(m_strLine.data(), m_strLine.size()));
  }
  DecodeEncodedLine(m_strLine);
  *line = m_strLine;
  return true;
}

CKeptText CReportText::KeepText(WStringView line) {
  const std::less<const char16_t*> before;
  if (!line.empty() && m_bTableKeepable && m_pLineText && !before(line.data(), m_pLineText) &&
      !before(m_pLineText + m_nLineUnits, line.data() + line.size())) {
    if (!m_pKeptBytes->set) {
      m_pKeptBytes->units = m_table;
      m_pKeptBytes->set = true;
    }
    (m_bMapped ? m_bKept : m_bBytesKept) = true;
    return CKeptText::Bytes(m_pLineBytes + (line.data() - m_pLineText), line.size());
  }
  return CKeptText::Units(Keep(line));
}

WStringView CReportText::Keep(WStringView line) {
  if (line.empty()) return {};
  const std::less<const char16_t*> before;
  const auto within = [&](const char16_t* block, std::size_t units) {
    return block && !before(line.data(), block) && !before(block + units, line.data() + line.size());
  };
  if (m_bMapped ? within(m_units.units, m_units.end) : within(m_pBlock.get(), m_nCapacity)) {
    m_bKept = true;
    return line;
  }
  if (within(m_pText, m_nTextCapacity)) {
    // The kept text stays; the next line goes after it.
    m_nTextUsed = std::max(m_nTextUsed, static_cast<std::size_t>(line.data() + line.size() - m_pText));
    return line;
  }
  return m_pKeep->Store(line);
}

}  // namespace solvix
