#include "streams/fl_log_stream.h"

#include <algorithm>
#include <cstring>

namespace solvix {

namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
// The probe looks at this many deciphered bytes of the first record.
constexpr std::size_t kProbeBytes = 32;

std::uint16_t NextKey(std::uint8_t cipherByte, std::uint16_t r) {
  return static_cast<std::uint16_t>((cipherByte + r) * 52845u + 22719u);
}

// Positions `file` on the first record: after the header line when the file
// begins with the header text (up to and including the first LF, or at the end
// of a file without one), else at the start. False when the file cannot be
// read or positioned.
bool SkipHeaderLine(CFile& file) {
  char head[kUpdateAgentLogHeader.size()];
  std::uint32_t got = 0;
  if (file.Read(head, sizeof head, &got) != kErrorSuccess) return false;
  if (got != sizeof head || std::string_view(head, got) != kUpdateAgentLogHeader)
    return file.Seek(0, SeekOrigin::kBegin) == kErrorSuccess;
  std::uint64_t offset = got;
  char chunk[512];
  for (;;) {
    if (file.Read(chunk, sizeof chunk, &got) != kErrorSuccess) return false;
    if (got == 0) return true;  // no line feed: the file holds the header only
    if (const void* lf = std::memchr(chunk, kLf, got)) {
      offset += static_cast<std::uint64_t>(static_cast<const char*>(lf) - chunk) + 1;
      return file.Seek(static_cast<std::int64_t>(offset), SeekOrigin::kBegin) == kErrorSuccess;
    }
    offset += got;
  }
}

// The next record's length: false when the file ends before four bytes, or
// the read fails (its error into *readError when given).
bool ReadRecordLength(CFile& file, std::uint32_t* length, ErrorCode* readError = nullptr) {
  std::uint8_t raw[4] = {};
  std::uint32_t got = 0;
  const ErrorCode err = file.Read(raw, sizeof raw, &got);
  if (err != kErrorSuccess && readError) *readError = err;
  if (err != kErrorSuccess || got != sizeof raw) return false;
  *length = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (std::uint32_t{raw[3]} << 24);
  return true;
}

bool IsValidRecordLength(std::uint32_t length) { return length >= 1 && length <= kMaxUpdateAgentRecord; }

}  // namespace

std::int32_t Decipher(std::uint8_t* output, std::int32_t outputSize, const std::uint8_t* input,
                      std::int32_t inputLength, std::uint16_t initialKey) {
  if (!output || outputSize < 1) return -1;
  std::memset(output, 0, static_cast<std::size_t>(outputSize));
  if (!input || inputLength < 1) return -1;
  const std::int32_t n = std::min(inputLength, outputSize);
  std::uint16_t r = initialKey;
  for (std::int32_t i = 0; i < n; ++i) {
    output[i] = static_cast<std::uint8_t>(input[i] ^ (r >> 8));
    r = NextKey(input[i], r);
  }
  return 0;
}

std::string Encipher(std::string_view plain, std::uint16_t initialKey) {
  std::string out(plain.size(), '\0');
  std::uint16_t r = initialKey;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ (r >> 8));
    out[i] = static_cast<char>(c);
    r = NextKey(c, r);
  }
  return out;
}

std::string BuildUpdateAgentLog(std::span<const std::string> lines, bool withHeader, std::uint16_t initialKey) {
  std::string out;
  if (withHeader) {
    out += kUpdateAgentLogHeader;
    out += "\r\n";
  }
  for (const std::string& line : lines) {
    const std::string_view text = std::string_view(line).substr(0, kMaxUpdateAgentRecord);
    const auto n = static_cast<std::uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
    out += Encipher(text, initialKey);
  }
  return out;
}

bool IsUpdateAgentLog(WStringView path) {
  CFile file;
  if (path.empty() || file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  std::uint32_t length = 0;
  if (!SkipHeaderLine(file) || !ReadRecordLength(file, &length) || !IsValidRecordLength(length)) return false;
  std::uint8_t record[kMaxUpdateAgentRecord];
  std::uint32_t got = 0;
  if (file.Read(record, length, &got) != kErrorSuccess) got = 0;
  std::uint8_t plain[kProbeBytes];
  const std::int32_t probed = static_cast<std::int32_t>(std::min<std::size_t>(got, kProbeBytes));
  Decipher(plain, sizeof plain, record, probed, kUpdateAgentLogKey);
  return std::all_of(plain, plain + probed, [](std::uint8_t b) { return b < 128; });
}

CFlLogFileInputStream::~CFlLogFileInputStream() { Close(); }

bool CFlLogFileInputStream::Open(WStringView path) {
  if (path.empty() || !IsUpdateAgentLog(path)) return false;
  if (m_file.Open(path, FileAccess::kRead) != kErrorSuccess) return false;
  if (!SkipHeaderLine(m_file)) {
    m_file.Close();
    return false;
  }
  m_bEnd = false;
  StartUnits();
  return true;
}

std::int32_t CFlLogFileInputStream::FillBlock(const std::uint8_t** data) {
  if (m_bEnd || !m_file.IsOpen()) return -1;
  std::uint32_t length = 0;
  // A length cut short by the end of the file ends the data like a bad one.
  if (!ReadRecordLength(m_file, &length, &m_nReadError) || !IsValidRecordLength(length)) {
    m_bEnd = true;
    return 0;
  }
  std::uint32_t got = 0;
  if (const ErrorCode err = m_file.Read(m_record.data(), length, &got); err != kErrorSuccess) {
    // What is lost is not the agent's cut: the data ends here as an error.
    m_nReadError = err;
    m_bEnd = true;
    return 0;
  }
  // The block is zero-filled first, so the text of a record cut short by the
  // end of the file stops where its bytes stop.
  Decipher(m_block.data(), static_cast<std::int32_t>(m_block.size()), m_record.data(), static_cast<std::int32_t>(got),
           kUpdateAgentLogKey);
  // Line breaks inside the record go; the text ends at its first zero byte.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < got && m_block[i] != 0; ++i) {
    if (m_block[i] != kCr && m_block[i] != kLf) m_block[kept++] = m_block[i];
  }
  // LF then CR: one line break for the line readers, so one line per record.
  m_block[kept] = kLf;
  m_block[kept + 1] = kCr;
  *data = m_block.data();
  return static_cast<std::int32_t>(kept + 2);
}

bool CFlLogFileInputStream::Close() {
  EndUnits();
  return m_file.Close();
}

}  // namespace solvix
