/*
 * Walks the format and the text side by side, each conversion or literal moving the text position
 * on, and returns the count so far at the first mismatch.
 */
#include "checks/common/scan_format.h"

namespace solvix {

namespace {

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (ToLowerC(c) >= u'a' && ToLowerC(c) <= u'f'); }

// "%x" of swscanf: white space, a sign, an optional "0x", hexadecimal
// digits; the value wraps to 32 bits.
bool ScanHexAt(WStringView text, std::size_t* pos) {
  std::size_t i = *pos;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  // The "0x" is skipped only when a hexadecimal digit follows. "0xg" therefore reads as the number
  // 0 and leaves "xg" to the rest of the format.
  if (i + 2 < text.size() && text[i] == u'0' && ToLowerC(text[i + 1]) == u'x' && IsHexDigit(text[i + 2])) i += 2;
  const std::size_t digits = i;
  while (i < text.size() && IsHexDigit(text[i])) ++i;
  if (i == digits) return false;
  *pos = i;
  return true;
}

}  // namespace

std::size_t ScanFormat(WStringView text, WStringView format, std::int32_t* values, std::size_t maxValues) {
  std::size_t pos = 0;
  std::size_t count = 0;
  std::size_t kept = 0;
  for (std::size_t f = 0; f < format.size(); ++f) {
    const char16_t c = format[f];
    if (c == u'%' && f + 1 < format.size()) {
      const char16_t conversion = format[++f];
      if (conversion == u'x') {
        if (!ScanHexAt(text, &pos)) return count;
      } else {
        std::size_t end = 0;
        std::int32_t value = 0;
        // A full array ends the scan before the number is counted: "%d.%d" over "6.1" with room
        // for one value returns 1.
        if (!ScanDecimal(text.substr(pos), &value, &end) || kept == maxValues) return count;
        values[kept++] = value;
        pos += end;
      }
      // "%x" counts without storing, so the result can exceed the values kept: "%x %d" over "1f 7"
      // returns 2 with 7 in values[0].
      ++count;
    } else if (IsCSpace(c)) {
      while (pos < text.size() && IsCSpace(text[pos])) ++pos;
    } else {
      if (pos >= text.size() || text[pos] != c) return count;
      ++pos;
    }
  }
  return count;
}

}  // namespace solvix
