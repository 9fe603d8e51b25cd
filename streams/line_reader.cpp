#include "streams/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "streams/encoded_line.h"
#include "streams/fl_log_stream.h"

namespace solvix {

namespace {

constexpr std::int32_t kLf = 10;
constexpr std::int32_t kCr = 13;
constexpr char16_t kByteOrderMark = 0xFEFF;

constexpr bool IsBreak(std::int32_t unit) { return unit == kLf || unit == kCr; }

void TrimTrailingBreaks(WString& line) {
  std::size_t n = line.size();
  while (n > 0 && IsBreak(line[n - 1])) --n;
  line.resize(n);
}

}  // namespace

std::size_t LineBreakOffset(const char16_t* units, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen units a round, the break's position from the compare mask (two
  // mask bits per unit): lines of reports and logs are long.
  const __m128i lf = _mm_set1_epi16(kLf);
  const __m128i cr = _mm_set1_epi16(kCr);
  const auto breaks = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr))));
  };
  for (; i + 16 <= n; i += 16) {
    const std::uint32_t mask = breaks(i) | (breaks(i + 8) << 16);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
  }
  if (i + 8 <= n) {
    if (const std::uint32_t mask = breaks(i); mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    i += 8;
  }
#endif
  while (i < n && !IsBreak(units[i])) ++i;
  return i;
}

std::size_t LineBreakOffset(const char* bytes, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Thirty-two bytes a round, the break's position from the compare masks.
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const auto breaks = [&](std::size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
  };
  for (; i + 32 <= n; i += 32) {
    const std::uint32_t mask = breaks(i) | (breaks(i + 16) << 16);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  if (i + 16 <= n) {
    if (const std::uint32_t mask = breaks(i); mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    i += 16;
  }
#endif
  while (i < n && !IsBreak(static_cast<unsigned char>(bytes[i]))) ++i;
  return i;
}

// --- CLineReaderA -----------------------------------------------------------

namespace {

// What a line's bytes hold besides plain ASCII text (Scan's kinds).
constexpr unsigned kNeedsConversion = 1;  // a byte above 0x7F, or a trail byte
constexpr unsigned kZeroByte = 2;

// The index after the break unit at `at`, and after a second break unit right
// behind it (the two form one break). *pending when the batch ends right
// after the first: the next batch's first unit may still pair with it.
template <typename Unit>
std::size_t PastBreak(const Unit* units, std::size_t at, std::size_t end, bool* pending) {
  ++at;
  if (at == end) {
    *pending = true;
  } else if (IsBreak(units[at])) {
    ++at;
  }
  return at;
}

}  // namespace

CLineReaderA::CLineReaderA(InputStream* stream, std::uint32_t leadByteCodePage) : m_pStream(stream) {
  // Asked once here rather than per byte: the answer depends only on the code
  // page, and the per-byte cost shows on large logs.
  for (int b = 0; b < 256; ++b) {
    m_leadBytes[b] = IsDbcsLeadByte(leadByteCodePage, static_cast<std::uint8_t>(b));
    // Lead bytes are 0x81 and above in every double-byte code page; should a
    // code page have lower ones, every byte gets the exact check.
    if (m_leadBytes[b] && b < 0x80) m_bLowLeadBytes = true;
    if (m_leadBytes[b]) m_bLeadBytes = true;
  }
}

CLineReaderA::~CLineReaderA() = default;

bool CLineReaderA::Refill() {
  m_nNext = m_nEnd = 0;
  if (m_bEnded || !m_pStream) return false;
  const std::uint8_t* bytes = nullptr;
  std::size_t n = m_pStream->ReadBytes(&bytes);
  if (n == InputStream::kNoBytes) {
    if (!m_pUnits) {
      m_pUnits.reset(new (std::nothrow) char16_t[kUnitBatch]);
      m_pOwn.reset(new (std::nothrow) std::uint8_t[kUnitBatch]);
    }
    if (!m_pUnits || !m_pOwn) {
      m_bNoMemory = true;
      m_bEnded = true;
      return false;
    }
    n = m_pStream->ReadUnits(m_pUnits.get(), kUnitBatch);
    for (std::size_t i = 0; i < n; ++i) m_pOwn[i] = static_cast<std::uint8_t>(m_pUnits[i]);
    // A short batch means the data has ended: no need to ask again.
    if (n < kUnitBatch) m_bEnded = true;
    bytes = m_pOwn.get();
  }
  if (n == 0) m_bEnded = true;
  m_pBytes = bytes;
  m_nEnd = n;
  return n > 0;
}

std::size_t CLineReaderA::NextBreak(std::size_t i, unsigned* kinds) const {
  const std::uint8_t* bytes = m_pBytes;
  unsigned high = 0;  // bytes above 0x7F seen, as bits
  unsigned zero = 0;  // zero bytes seen, as bits
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i nul = _mm_setzero_si128();
  for (; i + 16 <= m_nEnd; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    unsigned before = 0xFFFF;  // the bytes of the line in this round
    if (breaks != 0) before = (breaks & (0u - breaks)) - 1;
    high |= static_cast<unsigned>(_mm_movemask_epi8(v)) & before;
    zero |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nul))) & before;
    if (breaks != 0) {
      i += static_cast<std::size_t>(std::countr_zero(breaks));
      break;
    }
  }
#endif
  for (; i < m_nEnd && !IsBreak(bytes[i]); ++i) {
    high |= bytes[i] & 0x80;
    zero |= bytes[i] == 0;
  }
  if (high) *kinds |= kNeedsConversion;
  if (zero) *kinds |= kZeroByte;
  return i;
}

bool CLineReaderA::IsTrailByte(std::size_t from, std::size_t at) const {
  // A byte below 0x80 is never a lead byte, so a character starts after
  // it: only the run of bytes above 0x7F right before `at` is to be parsed.
  std::size_t i = at;
  while (i > from && m_pBytes[i - 1] >= 0x80) --i;
  while (i < at) i += m_leadBytes[m_pBytes[i]] ? 2 : 1;
  return i > at;
}

std::size_t CLineReaderA::Scan(std::size_t i, unsigned* kinds, bool* trailOwed) const {
  const std::uint8_t* bytes = m_pBytes;
  if (m_bLowLeadBytes) {
    // Every byte looked up.
    for (; i < m_nEnd && !IsBreak(bytes[i]); ++i) {
      if (bytes[i] == 0) *kinds |= kZeroByte;
      if (bytes[i] >= 0x80) *kinds |= kNeedsConversion;
      if (!m_leadBytes[bytes[i]]) continue;
      *kinds |= kNeedsConversion;  // the trail byte may be anything
      if (i + 1 == m_nEnd) {
        *trailOwed = true;
        return m_nEnd;
      }
      ++i;  // the trail byte, passed by the loop
    }
    return i;
  }
  // The line's first byte starts a character; so does every byte after a
  // break that is no trail byte.
  const std::size_t from = i;
  for (;;) {
    i = NextBreak(i, kinds);
    if (!m_bLeadBytes) return i;
    if (i == m_nEnd) {
      // The block may end between a lead byte and its trail byte.
      *trailOwed = IsTrailByte(from, m_nEnd);
      return m_nEnd;
    }
    // The trail byte belongs to the character whatever it is, a CR or LF included.
    if (!IsTrailByte(from, i)) return i;
    ++i;
  }
}

void CLineReaderA::Convert(std::string_view bytes, unsigned kinds, WString& line, std::uint32_t codePage) {
  const std::uint32_t cp = codePage == kCpAcp ? AnsiCodePage() : codePage;
  if (!m_pConverter || m_pConverter->codePage() != cp) m_pConverter.reset(new (std::nothrow) CMultiByteConverter(cp));
  line.clear();
  const bool ascii = m_pConverter && m_pConverter->IsAsciiCompatible();
  if (ascii && kinds == 0) {
    // Text as it stands: no conversion, no zero, no break.
    AppendBytesAsUnits(line, bytes);
  } else {
    if (m_pConverter) {
      m_pConverter->Append(bytes, line);
    } else {
      line = MultiByteToWide(bytes, cp);
    }
    // The text ends at its first zero character: converting first and cutting
    // after keeps a zero trail byte of a double-byte character in the
    // character, and catches a byte that converts to zero (US-ASCII drops
    // the high bit, so 0x80 becomes zero).
    if (const auto zero = line.find(u'\0'); zero != WString::npos) line.resize(zero);
    TrimTrailingBreaks(line);
  }
  if (MayBeEncodedLine(line)) DecodeEncodedLine(line);
}

bool CLineReaderA::ReadLine(WString& line, std::uint32_t codePage) {
  if (m_bTooLong) return false;
  if (m_bBreakPending) {
    m_bBreakPending = false;
    if ((m_nNext < m_nEnd || Refill()) && IsBreak(m_pBytes[m_nNext])) ++m_nNext;
  }
  m_line.clear();
  bool collected = false;  // any byte taken, break bytes included
  bool trailOwed = false;  // the last block ended with a lead byte
  unsigned kinds = 0;
  for (;;) {
    if (m_nNext == m_nEnd && !Refill()) {
      // The data ends without a break after the line.
      if (!collected) return false;
      Convert(m_line, kinds, line, codePage);
      return true;
    }
    collected = true;
    const std::size_t start = m_nNext;
    const std::size_t from = trailOwed ? start + 1 : start;
    trailOwed = false;
    const std::size_t at = Scan(from, &kinds, &trailOwed);
    const std::string_view part(reinterpret_cast<const char*>(m_pBytes) + start, at - start);
    if (m_line.size() + part.size() > kMaxLineBytes) {
      // No line of a real file comes near this: the data ends here, as an
      // error, rather than growing the line without bound.
      m_bTooLong = true;
      m_bEnded = true;
      m_nNext = m_nEnd = 0;
      std::string().swap(m_line);
      return false;
    }
    if (at == m_nEnd) {
      // The line goes on in the next block.
      m_line.append(part);
      m_nNext = m_nEnd;
      continue;
    }
    m_nNext = PastBreak(m_pBytes, at, m_nEnd, &m_bBreakPending);
    if (m_line.empty()) {
      Convert(part, kinds, line, codePage);
    } else {
      m_line.append(part);
      Convert(m_line, kinds, line, codePage);
    }
    return true;
  }
}

ErrorCode CLineReaderA::Status() const {
  if (m_bTooLong) return kErrorInvalidData;
  if (m_bNoMemory) return kErrorNotEnoughMemory;
  return m_pStream ? m_pStream->ReadError() : kErrorSuccess;
}

// --- CLineReaderW -----------------------------------------------------------

CLineReaderW::CLineReaderW(InputStream* stream)
    : m_pStream(stream),
      // Neither is cleared: only units read (and the zeros after them) and
      // places listed are ever looked at.
      m_pUnits(new (std::nothrow) char16_t[kBatch + 1]),
      m_pEnds(new (std::nothrow) std::uint16_t[kBatch + 4]) {}

CLineReaderW::~CLineReaderW() = default;

bool CLineReaderW::Refill() {
  m_nNext = m_nEnd = m_nLine = m_nLines = 0;
  if (m_bEnded || !m_pStream || !m_pUnits || !m_pEnds) return false;
  m_nEnd = m_pStream->ReadUnits(m_pUnits.get(), kBatch);
  // Zero after the units up to the end of their last word (a full batch:
  // the one unit after it), so that no break is found there.
  std::fill(m_pUnits.get() + m_nEnd, m_pUnits.get() + std::max(m_nEnd + 1, (m_nEnd + kChunk - 1) / kChunk * kChunk),
            char16_t{0});
  // A short batch means the data has ended: no need to ask again.
  if (m_nEnd < kBatch) m_bEnded = true;
  FindLineEnds();
  return m_nEnd > 0;
}

namespace {

// The break units among the 64 at `units`, one bit each.
std::uint64_t BreakBits(const char16_t* units) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  // Sixteen units narrowed to sixteen bytes with unsigned saturation (a unit
  // above 0xFF becomes 0xFF or 0, never CR or LF), then compared.
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  for (std::size_t k = 0; k < 64; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k + 8));
    const __m128i narrow = _mm_packus_epi16(a, b);
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(narrow, lf), _mm_cmpeq_epi8(narrow, cr));
    bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << k;
  }
#else
  for (std::size_t k = 0; k < 64; ++k) bits |= static_cast<std::uint64_t>(IsBreak(units[k])) << k;
#endif
  return bits;
}

// Of the break units `breaks` (bit k for unit k), those that end a line: a
// break unit right after one that ends a line is the second of its pair, any
// other ends a line. So in a run of break units the first, third, fifth...
// end lines, unless `endsBefore` (1 when the unit before bit 0 ended a line)
// makes bit 0 a second: runs that start on an even bit end lines on even
// bits, the others on odd bits. Adding the runs' first bits on even bits
// clears those runs (the carry ripples through them), which tells the two
// kinds of run apart.
std::uint64_t LineEndBits(std::uint64_t breaks, std::uint64_t endsBefore) {
  constexpr std::uint64_t kEven = 0x5555555555555555;
  const std::uint64_t starts = breaks & ~(breaks << 1);
  const std::uint64_t cleared = breaks + (starts & (kEven ^ endsBefore));
  // A break bit that the carry cleared lies in a run begun on an even bit.
  return breaks & (cleared ^ kEven);
}

}  // namespace

void CLineReaderW::FindLineEnds() {
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  const char16_t* units = m_pUnits.get();
  std::uint16_t* ends = m_pEnds.get();
  std::size_t n = 0;
  std::uint64_t endsBefore = m_nEndsLine;
  for (std::size_t w = 0; w * kChunk < m_nEnd; ++w) {
    std::uint64_t left = LineEndBits(BreakBits(units + w * kChunk), endsBefore);
    endsBefore = left >> 63;
    // A word holds one or two line ends as a rule: two places are written
    // whatever the count (a spare one is overwritten later), without a
    // branch on it, and a loop takes any more. (The top bit added keeps the
    // count of zeros defined without a test.)
    const auto base = static_cast<std::uint16_t>(w * kChunk);
    for (int k = 0; k < 2; ++k) {
      ends[n] = static_cast<std::uint16_t>(base + std::countr_zero(left | kTopBit));
      n += static_cast<std::size_t>(left != 0);
      left &= left - 1;
    }
    for (; left != 0; left &= left - 1) ends[n++] = static_cast<std::uint16_t>(base + std::countr_zero(left));
  }
  m_nLines = n;
  m_nEndsLine = endsBefore;
}

ErrorCode CLineReaderW::Status() const {
  if (m_bTooLong) return kErrorInvalidData;
  if (!m_pUnits || !m_pEnds) return kErrorNotEnoughMemory;
  return m_pStream ? m_pStream->ReadError() : kErrorSuccess;
}

bool CLineReaderW::ReadLine(WString& line, std::uint32_t) {
  WStringView view;
  const bool read = ReadLineView(&view);
  line.assign(view);
  return read;
}

bool CLineReaderW::ReadLineViewSlow(WStringView* line) {
  *line = {};
  if (m_bTooLong) return false;
  if (m_bBreakPending) {
    // The last line ended at the batch's last unit: a break unit first in the
    // next batch is the second of its pair (and ends no line there).
    m_bBreakPending = false;
    if ((m_nNext < m_nEnd || Refill()) && IsBreak(m_pUnits[m_nNext])) ++m_nNext;
  }
  if (m_nNext == m_nEnd && !Refill()) return false;
  const char16_t* units = m_pUnits.get();
  if (m_nLine < m_nLines) {
    // The line ends within the batch and is viewed there.
    TakeListedLine(line);
  } else {
    // The line runs over the end of the batch: its parts are gathered in
    // m_line before the next batch replaces them. Every unit that is not a
    // line break is text.
    constexpr std::size_t kMaxUnits = kMaxLineBytes / sizeof(char16_t);
    m_line.assign(units + m_nNext, m_nEnd - m_nNext);
    bool tooLong = false;
    while (Refill()) {
      if (m_nLines > 0) {
        WStringView rest;
        TakeListedLine(&rest);
        tooLong = m_line.size() + rest.size() > kMaxUnits;
        if (!tooLong) m_line.append(rest);
        break;
      }
      tooLong = m_line.size() + m_nEnd > kMaxUnits;
      if (tooLong) break;
      m_line.append(units, m_nEnd);
      m_nNext = m_nEnd;
    }
    if (tooLong) {
      // The data ends here, as an error (see CLineReaderA::ReadLine).
      m_bTooLong = true;
      m_bEnded = true;
      m_nNext = m_nEnd = m_nLine = m_nLines = 0;
      WString().swap(m_line);
      return false;
    }
    // Else the data ends without a break after the line.
    *line = m_line;
  }
  FinishLine(line);
  return true;
}

void CLineReaderW::FinishLine(WStringView* line) {
  if (!m_bFirstLine && !line->empty()) {
    if (line->front() == kByteOrderMark) line->remove_prefix(1);
    m_bFirstLine = true;
  }
  // No break unit ever enters the line here, so there is nothing to trim.
  if (MayBeEncodedLine(*line)) {
    // Rare: the decoded text replaces the line in the reader.
    WString decoded(*line);
    if (DecodeEncodedLine(decoded)) {
      m_line = std::move(decoded);
      *line = m_line;
    }
  }
}

// --- CLineReaderAuto --------------------------------------------------------

ErrorCode OpenTextFile(WStringView path, CFile* file, bool* unicode) {
  *unicode = false;
  const ErrorCode err = file->Open(path, FileAccess::kRead);
  if (err == kErrorFileNotFound || err == kErrorPathNotFound || err == kErrorInvalidName) return kErrorFileNotFound;
  if (err != kErrorSuccess) return err;
  std::uint8_t head[2] = {};
  std::uint32_t got = 0;
  if (file->Read(head, 2, &got) != kErrorSuccess) got = 0;
  *unicode = got == 2 && head[0] == 0xFF && head[1] == 0xFE;
  return kErrorSuccess;
}

CLineReaderAuto::~CLineReaderAuto() {
  // The reader goes before the stream it reads from.
  m_pReader = nullptr;
  m_pReaderA.reset();
  m_pReaderW.reset();
  m_pStream.reset();
}

ErrorCode CLineReaderAuto::Open(WStringView path) {
  if (m_pStream) return kErrorAlreadyInitialized;

  bool unicode = false;
  {
    CFile probe;
    const ErrorCode err = OpenTextFile(path, &probe, &unicode);
    if (err != kErrorSuccess) return err;
  }

  Kind kind = Kind::kBytes;
  if (unicode) {
    kind = Kind::kUnicode;
  } else if (IsUpdateAgentLog(path)) {
    kind = Kind::kUpdateAgentLog;
  }

  switch (kind) {
    case Kind::kUnicode: m_pStream.reset(new (std::nothrow) CUnicodeFileInputStream); break;
    case Kind::kUpdateAgentLog: m_pStream.reset(new (std::nothrow) CFlLogFileInputStream); break;
    default: m_pStream.reset(new (std::nothrow) CFileInputStream); break;
  }
  if (!m_pStream) return kErrorNotEnoughMemory;
  if (kind == Kind::kUnicode) {
    m_pReaderW.reset(new (std::nothrow) CLineReaderW(m_pStream.get()));
    m_pReader = m_pReaderW.get();
  } else {
    m_pReaderA.reset(new (std::nothrow) CLineReaderA(m_pStream.get()));
    m_pReader = m_pReaderA.get();
  }
  if (!m_pReader) return kErrorNotEnoughMemory;
  m_kind = kind;
  if (!m_pStream->Open(path)) return kErrorFileNotFound;
  return kErrorSuccess;
}

bool CLineReaderAuto::ReadLine(WString& line, std::uint32_t codePage) {
  return m_pReader ? m_pReader->ReadLine(line, codePage) : false;
}

bool CLineReaderAuto::LineTooLong() const {
  return (m_pReaderA && m_pReaderA->LineTooLong()) || (m_pReaderW && m_pReaderW->LineTooLong());
}

ErrorCode CLineReaderAuto::Status() const {
  if (m_pReaderA) return m_pReaderA->Status();
  return m_pReaderW ? m_pReaderW->Status() : kErrorSuccess;
}

}  // namespace solvix
