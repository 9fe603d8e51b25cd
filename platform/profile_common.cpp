#include "platform/codepage.h"
#include "platform/profile.h"

namespace solvix {

namespace {

constexpr WStringView kBlanks = u" \t";

WStringView TrimBlanks(WStringView s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == WStringView::npos) return {};
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

WString Truncate(WStringView s, std::size_t bufferChars) {
  // Without this check bufferChars - 1 would wrap to the largest size and return the whole string.
  if (bufferChars == 0) return {};
  return WString(s.substr(0, bufferChars - 1));
}

}  // namespace

WString DecodeProfileBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    WString text;
    text.reserve(bytes.size() / 2);
    // Low byte first: 41 00 becomes U+0041. An odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3));
  return MultiByteToWide(bytes, kCpAcp);
}

CProfileText::CProfileText(WStringView text, WStringView section) {
  bool inSection = false;
  bool sectionSeen = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == WStringView::npos) end = text.size();
    const WStringView line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      // Only the first section of a name counts.
      if (inSection) return;
      const std::size_t close = line.find(u']');
      const WStringView name = TrimBlanks(line.substr(1, close == WStringView::npos ? WStringView::npos : close - 1));
      inSection = !sectionSeen && EqualsNoCase(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    const std::size_t eq = line.find(u'=');
    if (eq == WStringView::npos) continue;
    m_values.emplace_back(TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)));
  }
}

WString CProfileText::String(WStringView key, WStringView defaultValue, std::size_t bufferChars) const {
  // The first line of the key counts.
  for (const auto& [name, raw] : m_values) {
    if (!EqualsNoCase(name, key)) continue;
    WStringView value = raw;
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    return Truncate(value, bufferChars);
  }
  const std::size_t last = defaultValue.find_last_not_of(u' ');
  return Truncate(last == WStringView::npos ? WStringView() : defaultValue.substr(0, last + 1), bufferChars);
}

WString ProfileStringFromText(WStringView text, WStringView section, WStringView key, WStringView defaultValue,
                              std::size_t bufferChars) {
  return CProfileText(text, section).String(key, defaultValue, bufferChars);
}

std::uint32_t ProfileIntFromString(WStringView value, std::int32_t defaultValue) {
  // The system reads the value into 30 characters before converting it.
  value = value.substr(0, 29);
  if (value.empty()) return static_cast<std::uint32_t>(defaultValue);
  std::size_t i = 0;
  while (i < value.size() && value[i] <= u' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
    negative = value[i] == u'-';
    ++i;
  }
  std::uint32_t base = 10;
  // "0x1F" skips two characters and gives 1 * 16 + 15 = 31; "0x" alone gives 0. The prefix letter
  // must be lower case.
  if (i + 1 < value.size() && value[i] == u'0') {
    switch (value[i + 1]) {
      case u'x': base = 16; break;
      case u'o': base = 8; break;
      case u'b': base = 2; break;
      default: break;
    }
    if (base != 10) i += 2;
  }
  std::uint32_t result = 0;
  for (; i < value.size(); ++i) {
    const char16_t c = value[i];
    std::uint32_t digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    // Letters count as digits only if the base has them: "12ab" stops at "a" in base 10 and gives
    // 12.
    if (digit >= base) break;
    result = result * base + digit;
  }
  // Unsigned negation wraps, so "-1" gives 0xFFFFFFFF.
  return negative ? 0u - result : result;
}

}  // namespace solvix
