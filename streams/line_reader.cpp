#include "streams/line_reader.h"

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

// --- CLineReaderW -----------------------------------------------------------

CLineReaderW::CLineReaderW(InputStream* stream)
    : m_pStream(stream), m_pUnits(new (std::nothrow) char16_t[kBatch + kChunk]()) {}

CLineReaderW::~CLineReaderW() = default;

bool CLineReaderW::Refill() {
  m_nNext = m_nEnd = 0;
  if (m_bEnded || !m_pStream || !m_pUnits) return false;
  m_nEnd = m_pStream->ReadUnits(m_pUnits.get(), kBatch);
  m_nChunk = m_nEnd;  // no chunk looked at yet
  m_nChunkBreaks = 0;
  // A short batch means the data has ended: no need to ask again.
  if (m_nEnd < kBatch) m_bEnded = true;
  return m_nEnd > 0;
}

std::size_t CLineReaderW::NextBreak(std::size_t i) {
  const char16_t* units = m_pUnits.get();
  // The break units among the chunk's kChunk units, as bits, those from
  // m_nEnd on left out.
  const auto breaks = [&](std::size_t at) {
    std::uint32_t mask = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(kLf);
    const __m128i cr = _mm_set1_epi16(kCr);
    const auto half = [&](std::size_t from) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from + 8));
      const __m128i hits = _mm_packs_epi16(_mm_or_si128(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(a, cr)),
                                           _mm_or_si128(_mm_cmpeq_epi16(b, lf), _mm_cmpeq_epi16(b, cr)));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    };
    mask = half(at) | (half(at + 16) << 16);
#else
    for (std::size_t k = 0; k < kChunk; ++k) mask |= static_cast<std::uint32_t>(IsBreak(units[at + k])) << k;
#endif
    if (m_nEnd - at < kChunk) mask &= (std::uint32_t{1} << (m_nEnd - at)) - 1;
    return mask;
  };
  std::uint32_t mask;
  if (i >= m_nChunk && i - m_nChunk < kChunk) {
    mask = m_nChunkBreaks & (~std::uint32_t{0} << (i - m_nChunk));
  } else {
    m_nChunk = i;
    mask = breaks(i);
  }
  while (mask == 0) {
    m_nChunk += kChunk;
    if (m_nChunk >= m_nEnd) {
      m_nChunkBreaks = 0;
      return m_nEnd;
    }
    mask = breaks(m_nChunk);
  }
  m_nChunkBreaks = mask;
  return m_nChunk + static_cast<std::size_t>(std::countr_zero(mask));
}

bool CLineReaderW::ReadLine(WString& line, std::uint32_t) {
  WStringView view;
  const bool read = ReadLineView(&view);
  line.assign(view);
  return read;
}

bool CLineReaderW::ReadLineView(WStringView* line) {
  *line = {};
  if (m_bBreakPending) {
    m_bBreakPending = false;
    if ((m_nNext < m_nEnd || Refill()) && IsBreak(m_pUnits[m_nNext])) ++m_nNext;
  }
  // The line is viewed in the batch unless it runs over the batch's end; then
  // its parts are gathered in m_line before the next batch replaces them.
  m_line.clear();
  bool gathered = false;
  bool collected = false;  // any unit taken, break units included
  for (;;) {
    if (m_nNext == m_nEnd && !Refill()) {
      if (!collected) return false;
      break;  // the data ends without a break after the line
    }
    collected = true;
    // Every unit that is not a line break is text.
    const char16_t* run = m_pUnits.get() + m_nNext;
    const std::size_t n = NextBreak(m_nNext) - m_nNext;
    m_nNext += n;
    if (m_nNext < m_nEnd) {
      if (gathered) {
        m_line.append(run, n);
      } else {
        *line = WStringView(run, n);
      }
      m_nNext = PastBreak(m_pUnits.get(), m_nNext, m_nEnd, &m_bBreakPending);
      break;
    }
    m_line.append(run, n);
    gathered = true;
  }
  if (gathered) *line = m_line;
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
  return true;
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

}  // namespace solvix
