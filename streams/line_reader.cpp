#include "streams/line_reader.h"

#include <bit>
#include <cstring>
#include <new>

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

// How many units at `units` come before the first line break or the first
// unit for which `special` holds. Four units at a time are checked as one
// 64-bit word first, for a unit equal to LF or CR or with a bit of
// `specialBits` set (every special unit has one); that is most of the reading
// time on long lines. The exact check follows unit by unit.
template <typename Special>
std::size_t RunLength(const char16_t* units, std::size_t n, std::uint64_t specialBits, Special special) {
  constexpr std::uint64_t kOnes = 0x0001000100010001;
  constexpr std::uint64_t kTops = 0x8000800080008000;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time where the compiler offers SSE2 (every x86-64 build).
  const __m128i lf = _mm_set1_epi16(kLf);
  const __m128i cr = _mm_set1_epi16(kCr);
  const __m128i bits = _mm_set1_epi16(static_cast<short>(specialBits & 0xFFFF));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr));
    const __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(v, bits), zero);
    if (_mm_movemask_epi8(breaks) != 0 || _mm_movemask_epi8(plain) != 0xFFFF) break;
  }
#endif
  for (; i + 4 <= n; i += 4) {
    std::uint64_t word;
    std::memcpy(&word, units + i, sizeof word);
    const std::uint64_t lf = word ^ (kOnes * kLf);
    const std::uint64_t cr = word ^ (kOnes * kCr);
    // A lane that is zero after the XOR held the break.
    if (((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kTops) || (word & specialBits)) break;
  }
  while (i < n && !IsBreak(units[i]) && !special(units[i])) ++i;
  return i;
}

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

// --- CLineAssembler ---------------------------------------------------------

std::int32_t CLineAssembler::Refill() {
  if (m_bEnded || !m_pStream) return -1;
  m_nNext = 0;
  m_nEnd = m_pStream->ReadUnits(m_units.data(), m_units.size());
  // A short batch means the data has ended: no need to ask again.
  if (m_nEnd < m_units.size()) m_bEnded = true;
  return m_nEnd ? m_units[0] : -1;
}

template <typename Special, typename AddRun, typename AddSpecial>
bool CLineAssembler::Assemble(std::uint64_t specialBits, Special special, AddRun addRun, AddSpecial addSpecial) {
  bool collected = false;  // any unit taken, break units included
  bool pending = false;    // a break unit has been taken
  for (;;) {
    const std::int32_t unit = Peek();
    if (unit < 0) return collected;
    if (IsBreak(unit)) {
      Take();
      collected = true;
      if (pending) return true;
      pending = true;
      continue;
    }
    if (pending) return true;  // the unit begins the next line
    collected = true;
    const char16_t* run = m_units.data() + m_nNext;
    const std::size_t n = RunLength(run, m_nEnd - m_nNext, specialBits, special);
    if (n > 0) {
      addRun(run, n);
      m_nNext += n;
      continue;
    }
    Take();
    addSpecial(unit);
  }
}

// --- CLineReaderA -----------------------------------------------------------

CLineReaderA::CLineReaderA(InputStream* stream, std::uint32_t leadByteCodePage) : CLineAssembler(stream) {
  // Asked once here rather than per byte: the answer depends only on the code
  // page, and the per-byte cost shows on large logs.
  for (int b = 0; b < 256; ++b) {
    m_leadBytes[b] = IsDbcsLeadByte(leadByteCodePage, static_cast<std::uint8_t>(b));
    // Lead bytes are 0x81 and above in every double-byte code page; should a
    // code page have lower ones, every unit gets the exact check.
    if (m_leadBytes[b]) m_nLeadByteBits |= b >= 0x80 ? 0xFF80FF80FF80FF80 : ~std::uint64_t{0};
  }
  m_bytes.reserve(1024);
}

bool CLineReaderA::ReadLine(WString& line, std::uint32_t codePage) {
  m_bytes.clear();
  const auto addRun = [this](const char16_t* units, std::size_t n) {
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + n);
    for (std::size_t i = 0; i < n; ++i) m_bytes[at + i] = static_cast<char>(units[i]);
  };
  const auto addLeadByte = [this](std::int32_t unit) {
    m_bytes.push_back(static_cast<char>(unit));
    // The trail byte belongs to the character whatever it is, a CR or LF included.
    const std::int32_t trail = Peek();
    if (trail >= 0) {
      Take();
      m_bytes.push_back(static_cast<char>(trail));
    }
  };
  const auto isLeadByte = [this](char16_t unit) { return m_leadBytes[unit & 0xFF]; };
  if (!Assemble(m_nLeadByteBits, isLeadByte, addRun, addLeadByte)) return false;
  // The text ends at its first zero character: converting first and cutting
  // after keeps a zero trail byte of a double-byte character in the character.
  line = MultiByteToWide(m_bytes, codePage);
  if (const auto zero = line.find(u'\0'); zero != WString::npos) line.resize(zero);
  TrimTrailingBreaks(line);
  DecodeEncodedLine(line);
  return true;
}

// --- CLineReaderW -----------------------------------------------------------

CLineReaderW::CLineReaderW(InputStream* stream) : CLineAssembler(stream) {}

bool CLineReaderW::ReadLine(WString& line, std::uint32_t) {
  line.clear();
  line.reserve(4096);
  const auto addRun = [&line](const char16_t* units, std::size_t n) { line.append(units, n); };
  // Every unit that is not a line break is text.
  if (!Assemble(0, [](char16_t) { return false; }, addRun, [](std::int32_t) {})) return false;
  if (!m_bFirstLine && !line.empty()) {
    if (line.front() == kByteOrderMark) line.erase(0, 1);
    m_bFirstLine = true;
  }
  // No break unit ever enters the line here, so there is nothing to trim.
  DecodeEncodedLine(line);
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
