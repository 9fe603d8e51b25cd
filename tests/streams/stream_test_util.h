// Small helpers shared by the stream tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "streams/encoded_line.h"
#include "streams/input_stream.h"
#include "streams/line_reader.h"
#include "streams/secure_stream.h"

namespace solvix::testing {

// Every unit up to the first -1.
inline std::vector<std::int32_t> ReadAllUnits(InputStream& stream) {
  std::vector<std::int32_t> units;
  for (std::int32_t u = stream.Read(); u >= 0; u = stream.Read()) units.push_back(u);
  return units;
}

// Every line up to the end of the data.
inline WStringArray ReadAllLines(ILineReader& reader, std::uint32_t codePage = kCpAcp) {
  WStringArray lines;
  WString line;
  while (reader.ReadLine(line, codePage)) lines.push_back(line);
  return lines;
}

// The key text shipped in Data\Solvara.ini.
inline RuleFileKey ShippedRuleFileKey() {
  RuleFileKey key;
  ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", &key);
  return key;
}

// A stream over units given in memory, for feeding the line readers exactly
// what a case needs (code units a file stream would never produce included).
class CUnitStream : public InputStream {
 public:
  explicit CUnitStream(std::vector<std::int32_t> units) : m_units(std::move(units)) {}
  bool Open(WStringView) override { return true; }
  std::int32_t Read() override {
    ++m_nReads;
    return m_nNext < m_units.size() ? m_units[m_nNext++] : -1;
  }
  bool Close() override { return true; }
  std::size_t reads() const { return m_nReads; }

 private:
  std::vector<std::int32_t> m_units;
  std::size_t m_nNext = 0;
  std::size_t m_nReads = 0;
};

inline std::vector<std::int32_t> UnitsOf(std::string_view bytes) {
  std::vector<std::int32_t> units;
  for (char c : bytes) units.push_back(static_cast<std::uint8_t>(c));
  return units;
}

inline std::vector<std::int32_t> UnitsOf(WStringView text) {
  return std::vector<std::int32_t>(text.begin(), text.end());
}

// A byte stream over bytes in memory that hands them out in blocks of a
// given size, so that a reader meets block ends wherever a case needs them.
class CByteBlockStream : public InputStream {
 public:
  CByteBlockStream(std::string bytes, std::size_t blockSize)
      : m_bytes(std::move(bytes)), m_nBlock(std::max<std::size_t>(blockSize, 1)) {}
  bool Open(WStringView) override { return true; }
  std::int32_t Read() override {
    return m_nNext < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[m_nNext++]) : -1;
  }
  bool Close() override { return true; }
  std::size_t ReadBytes(const std::uint8_t** bytes) override {
    const std::size_t n = std::min(m_nBlock, m_bytes.size() - m_nNext);
    // Each block in a buffer of its own, so that reading past it is caught.
    m_block.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext + n));
    *bytes = m_block.data();
    m_nNext += n;
    return n;
  }

 private:
  std::string m_bytes;
  std::size_t m_nBlock;
  std::size_t m_nNext = 0;
  std::vector<std::uint8_t> m_block;
};

// The lines CLineReaderA gives for `bytes`, by the rules in line_reader.h
// applied a byte at a time: text up to a break unit (a lead byte of
// `leadByteCodePage` takes the byte after it), a break of one unit or two,
// then conversion with `codePage`, the cut at the first zero character, the
// trailing breaks trimmed and an encoded line decoded.
inline WStringArray ReferenceLinesA(std::string_view bytes, std::uint32_t leadByteCodePage, std::uint32_t codePage) {
  const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  WStringArray lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string raw;
    while (i < bytes.size() && !isBreak(bytes[i])) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      raw.push_back(bytes[i++]);
      if (IsDbcsLeadByte(leadByteCodePage, b) && i < bytes.size()) raw.push_back(bytes[i++]);
    }
    if (i < bytes.size()) {
      ++i;
      if (i < bytes.size() && isBreak(bytes[i])) ++i;
    }
    WString line = MultiByteToWide(raw, codePage);
    if (const auto zero = line.find(u'\0'); zero != WString::npos) line.resize(zero);
    while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) line.pop_back();
    DecodeEncodedLine(line);
    lines.push_back(line);
  }
  return lines;
}

// The same for CLineReaderW over UTF-16 units: no conversion, no cut, and the
// first non-empty line loses a leading byte order mark.
inline WStringArray ReferenceLinesW(WStringView units) {
  const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
  WStringArray lines;
  bool markTested = false;
  std::size_t i = 0;
  while (i < units.size()) {
    WString line;
    while (i < units.size() && !isBreak(units[i])) line.push_back(units[i++]);
    if (i < units.size()) {
      ++i;
      if (i < units.size() && isBreak(units[i])) ++i;
    }
    if (!markTested && !line.empty()) {
      if (line.front() == 0xFEFF) line.erase(0, 1);
      markTested = true;
    }
    DecodeEncodedLine(line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace solvix::testing
