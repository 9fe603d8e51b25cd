#include "streams/encoded_line.h"

#include <array>

#include "text/codepage.h"

namespace solvix {

namespace {

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < kEncodedLineAlphabet.size(); ++i)
    table[static_cast<std::uint8_t>(kEncodedLineAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

// The longest line the readers decode: the ANSI form must fit 8192 bytes with its zero.
constexpr std::size_t kMaxEncodedChars = 8191;

}  // namespace

std::string EncodeBase64Variant(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kEncodedLineAlphabet[(v >> 18) & 63]);
    out.push_back(kEncodedLineAlphabet[(v >> 12) & 63]);
    out.push_back(kEncodedLineAlphabet[(v >> 6) & 63]);
    out.push_back(kEncodedLineAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kEncodedLineAlphabet[(v >> 18) & 63]);
    out.push_back(kEncodedLineAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kEncodedLineAlphabet[(v >> 6) & 63] : kEncodedLinePad);
    out.push_back(kEncodedLinePad);
  }
  return out;
}

bool DecodeBase64Variant(std::string_view chars, std::string* bytes) {
  bytes->clear();
  if (chars.size() % 4 != 0) return false;
  bytes->reserve(chars.size() / 4 * 3);
  for (std::size_t i = 0; i < chars.size(); i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 6) | kDecodeTable[static_cast<std::uint8_t>(chars[i + k])];
    bytes->push_back(static_cast<char>(v >> 16));
    bytes->push_back(static_cast<char>(v >> 8));
    bytes->push_back(static_cast<char>(v));
  }
  if (!chars.empty() && chars.back() == kEncodedLinePad) {
    bytes->pop_back();
    if (chars[chars.size() - 2] == kEncodedLinePad) bytes->pop_back();
  }
  return true;
}

std::string EncodeTraceLine(std::string_view ansiText) {
  std::string raw(kEncodedLineMarker);
  raw += ansiText;
  return EncodeBase64Variant(raw);
}

WStringView EncodedLinePrefix() {
  static const WString prefix = FromAscii(EncodeBase64Variant(kEncodedLineMarker.substr(0, 3)));
  return prefix;
}

bool DecodeEncodedLine(WString& line) {
  if (line.size() > kMaxEncodedChars || line.size() % 4 != 0 || !StartsWith(line, EncodedLinePrefix())) return false;
  // The readers work on the ANSI form of the line; the alphabet is ASCII, so
  // any other character decodes as 0 just as it would after conversion.
  std::string ansi = WideToMultiByte(line, kCpAcp);
  if (const auto zero = ansi.find('\0'); zero != std::string::npos) ansi.resize(zero);
  std::string bytes;
  if (!DecodeBase64Variant(ansi, &bytes) || bytes.empty()) return false;
  if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  line = bytes.size() > kEncodedLineMarker.size() ? MultiByteToWide(bytes.substr(kEncodedLineMarker.size()), kCpAcp)
                                                  : WString();
  return true;
}

}  // namespace solvix
