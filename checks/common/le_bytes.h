// Little-endian numbers and UTF-16LE text inside the binary data the checks
// read from the registry (catalog items, certificate blobs, load-order
// lists). Callers keep every read inside the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace solvix {

inline std::uint32_t ReadLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void AppendLe32(std::string* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The text of a UTF-16LE field: up to its first zero character, or the
// whole field (an odd last byte is no character).
inline WString WideTextOfField(std::string_view field) {
  WString text;
  for (std::size_t at = 0; at + 1 < field.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(field[at]) |
                                             (static_cast<unsigned char>(field[at + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace solvix
