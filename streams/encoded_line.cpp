#include "streams/encoded_line.h"

#include <array>

#include "platform/codepage.h"
#include "text/base64.h"

namespace solvix {

namespace {

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  // Characters outside the alphabet, the padding one included, keep the initial 0, so decoding
  // needs no test for them.
  for (std::size_t i = 0; i < kEncodedLineAlphabet.size(); ++i)
    table[static_cast<std::uint8_t>(kEncodedLineAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

// The longest line the readers decode: the ANSI form must fit 8192 bytes with its zero.
constexpr std::size_t kMaxEncodedChars = 8191;

}  // namespace

std::string EncodeBase64Variant(std::string_view bytes) {
  return EncodeBase64(bytes, kEncodedLineAlphabet, kEncodedLinePad);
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
  // Three bytes fill one four-character group exactly; the fourth marker byte shares its group
  // with text, so later characters vary.
  static const WString prefix = FromAscii(EncodeBase64Variant(kEncodedLineMarker.substr(0, 3)));
  return prefix;
}

bool DecodeEncodedLine(WString& line) {
  if (line.size() > kMaxEncodedChars || line.size() % 4 != 0 || !StartsWith(line, EncodedLinePrefix())) return false;
  // The readers work on the ANSI form of the line; the alphabet is ASCII, so
  // any other character decodes as 0 just as it would after conversion.
  std::string ansi = WideToMultiByte(line, kCpAcp);
  // The cut can leave a length that is no multiple of four, which DecodeBase64Variant then
  // refuses.
  if (const auto zero = ansi.find('\0'); zero != std::string::npos) ansi.resize(zero);
  std::string bytes;
  if (!DecodeBase64Variant(ansi, &bytes) || bytes.empty()) return false;
  if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  line = bytes.size() > kEncodedLineMarker.size() ? MultiByteToWide(bytes.substr(kEncodedLineMarker.size()), kCpAcp)
                                                  : WString();
  return true;
}

}  // namespace solvix
