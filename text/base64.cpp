/*
 * Packs each three bytes into a 24-bit number and emits it as four 6-bit indexes into the caller's
 * alphabet, padding a shorter last group; empty input gives an empty string.
 */
#include "text/base64.h"

#include <cstdint>

namespace solvix {

std::string EncodeBase64(std::string_view bytes, std::string_view alphabet, char pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest) {
    // Missing bytes count as zero bits. With the standard alphabet, the single byte 0x4D gives
    // 0x4D0000, indexes 19 and 16, hence "TQ==".
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? alphabet[(v >> 6) & 63] : pad);
    out.push_back(pad);
  }
  return out;
}

}  // namespace solvix
