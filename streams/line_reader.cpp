#include "streams/line_reader.h"

#include <new>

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

// --- CLineAssembler ---------------------------------------------------------

std::int32_t CLineAssembler::Peek() {
  if (!m_bPeeked) {
    m_nPeekUnit = m_pStream ? m_pStream->Read() : -1;
    m_bPeeked = true;
  }
  return m_nPeekUnit;
}

template <typename AddUnit>
bool CLineAssembler::Assemble(AddUnit add) {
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
    Take();
    collected = true;
    add(unit);
  }
}

// --- CLineReaderA -----------------------------------------------------------

CLineReaderA::CLineReaderA(InputStream* stream, std::uint32_t leadByteCodePage) : CLineAssembler(stream) {
  // Asked once here rather than per byte: the answer depends only on the code
  // page, and the per-byte cost shows on large logs.
  for (int b = 0; b < 256; ++b) m_leadBytes[b] = IsDbcsLeadByte(leadByteCodePage, static_cast<std::uint8_t>(b));
  m_bytes.reserve(1024);
}

bool CLineReaderA::ReadLine(WString& line, std::uint32_t codePage) {
  m_bytes.clear();
  const bool any = Assemble([this](std::int32_t unit) {
    m_bytes.push_back(static_cast<char>(unit));
    if (!m_leadBytes[unit]) return;
    // The trail byte belongs to the character whatever it is, a CR or LF included.
    const std::int32_t trail = Peek();
    if (trail >= 0) {
      Take();
      m_bytes.push_back(static_cast<char>(trail));
    }
  });
  if (!any) return false;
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
  if (!Assemble([&line](std::int32_t unit) { line.push_back(static_cast<char16_t>(unit)); })) return false;
  if (!m_bFirstLine && !line.empty()) {
    if (line.front() == kByteOrderMark) line.erase(0, 1);
    m_bFirstLine = true;
  }
  TrimTrailingBreaks(line);
  DecodeEncodedLine(line);
  return true;
}

// --- CLineReaderAuto --------------------------------------------------------

CLineReaderAuto::~CLineReaderAuto() {
  // The reader goes before the stream it reads from.
  m_pReader = nullptr;
  m_pReaderA.reset();
  m_pReaderW.reset();
  m_pStream.reset();
}

ErrorCode CLineReaderAuto::Open(WStringView path) {
  if (m_pStream) return kErrorAlreadyInitialized;

  std::uint8_t head[2] = {};
  std::uint32_t got = 0;
  {
    CFile probe;
    const ErrorCode err = probe.Open(path, FileAccess::kRead);
    if (err == kErrorFileNotFound || err == kErrorPathNotFound || err == kErrorInvalidName) return kErrorFileNotFound;
    if (err != kErrorSuccess) return err;
    if (probe.Read(head, 2, &got) != kErrorSuccess) got = 0;
  }

  Kind kind = Kind::kBytes;
  if (got == 2 && head[0] == 0xFF && head[1] == 0xFE) {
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
