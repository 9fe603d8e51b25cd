// Small helpers shared by the stream tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace solvix::testing
