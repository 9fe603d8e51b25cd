/*
 * Compares, trims, splits and rewrites UTF-16 strings, converts them to and from UTF-8, and reads
 * and prints numbers. The case-blind searches all come down to CompareNoCase, and the number
 * readers share ParseMagnitude but differ in what they do with values out of range. FormatList is
 * a printf whose arguments carry their own type, so a conversion that does not match its argument
 * converts the value instead of misreading it. Malformed UTF-8 and stray surrogates become U+FFFD.
 * Nothing here keeps state between calls.
 */
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solvix {

WString ToLower(WStringView s) {
  WString out(s);
  MakeLower(out);
  return out;
}

WString ToUpper(WStringView s) {
  WString out(s);
  for (auto& c : out) c = ToUpperC(c);
  return out;
}

void MakeLower(WString& s) {
  for (auto& c : s) c = ToLowerC(c);
}

// Orders by the value of the lower-cased units, not by any language's rules. When one text begins
// with the other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareNoCase(WStringView a, WStringView b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = ToLowerC(a[i]);
    const char16_t y = ToLowerC(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(WStringView a, WStringView b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWith(WStringView s, WStringView prefix) {
  // substr stops at the end of s, so a prefix longer than s compares unequal without a size check.
  return s.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(WStringView s, WStringView prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool EndsWith(WStringView s, WStringView suffix) {
  // The size check has to come first: with a longer suffix the subtraction would wrap and substr
  // would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool EndsWithNoCase(WStringView s, WStringView suffix) {
  return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::size_t FindNoCase(WStringView haystack, WStringView needle, std::size_t from) {
  if (needle.size() > haystack.size()) return WStringView::npos;
  // Adds on the left instead of subtracting on the right, which could wrap. An empty needle is
  // found at from itself unless that lies past the end.
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (EqualsNoCase(haystack.substr(i, needle.size()), needle)) return i;
  }
  return WStringView::npos;
}

WString TrimLeft(WStringView s) {
  std::size_t b = 0;
  while (b < s.size() && IsCSpace(s[b])) ++b;
  return WString(s.substr(b));
}

WString TrimRight(WStringView s) {
  std::size_t e = s.size();
  while (e > 0 && IsCSpace(s[e - 1])) --e;
  return WString(s.substr(0, e));
}

WString Trim(WStringView s) {
  // Both loops stop where b and e meet, so text of nothing but spaces gives an empty string and e
  // never passes b.
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsCSpace(s[b])) ++b;
  while (e > b && IsCSpace(s[e - 1])) --e;
  return WString(s.substr(b, e - b));
}

// Here chars is a set, not a sequence: any of its characters is removed from either end, in any
// order.
WString TrimChars(WStringView s, WStringView chars) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && chars.find(s[b]) != WStringView::npos) ++b;
  while (e > b && chars.find(s[e - 1]) != WStringView::npos) --e;
  return WString(s.substr(b, e - b));
}

WString TrimRightChars(WStringView s, WStringView chars) {
  std::size_t e = s.size();
  while (e > 0 && chars.find(s[e - 1]) != WStringView::npos) --e;
  return WString(s.substr(0, e));
}

bool IsAllBlank(WStringView s) {
  // Empty text counts as blank, since all_of holds for an empty range.
  return std::all_of(s.begin(), s.end(), IsBlank);
}

// Gives one part more than there are separators, and keeps empty ones: "a,,b" has three parts.
// Empty text gives a single empty part, so the result is never an empty array.
WStringArray Split(WStringView s, char16_t sep) {
  WStringArray out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = s.find(sep, start);
    if (pos == WStringView::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

WString Join(const WStringArray& parts, WStringView sep) {
  WString out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before every part but the first, so Join with the same separator undoes
    // Split.
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// The result is a view into path and is valid only as long as that text. Only the backslash
// separates; a path that ends in one gives an empty name.
WStringView PathFileName(WStringView path) {
  const std::size_t pos = path.rfind(u'\\');
  return pos == WStringView::npos ? path : path.substr(pos + 1);
}

WString WithCrLfLineBreaks(WStringView s) {
  WString out;
  out.reserve(s.size() + s.size() / 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // The pair has to be tested before the single characters, or "\r\n" would come out as two line
    // breaks. Text that already has proper breaks therefore passes through unchanged.
    if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
      out += u"\r\n";
      ++i;
    } else if (c == u'\r' || c == u'\n') {
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Finds the first '\r' or '\n' that is not part of a pair. The result is npos exactly when
// WithCrLfLineBreaks would change nothing, so the pair test in both must stay the same.
std::size_t FindBareLineBreak(WStringView s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
      ++i;
    } else if (s[i] == u'\r' || s[i] == u'\n') {
      return i;
    }
  }
  return WStringView::npos;
}

WString ReplaceAll(WStringView s, WStringView from, WStringView to) {
  // An empty pattern matches everywhere without moving start on, so the loop below would never
  // end.
  if (from.empty()) return WString(s);
  WString out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = s.find(from, start);
    if (pos == WStringView::npos) break;
    out += s.substr(start, pos - start);
    out += to;
    // Searching goes on after the match in the source, so inserted text is not searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    start = pos + from.size();
  }
  out += s.substr(start);
  return out;
}

// --- UTF-8 ------------------------------------------------------------------

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(WString& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Above U+FFFF the value is split into two surrogates of ten bits each. U+1F600 leaves 0xF600,
    // whose halves 0x3D and 0x200 give D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The first byte tells the length and every later one carries six bits: U+20AC becomes E2 82 AC.
// The caller must have replaced surrogates already, as they are not checked here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

WString FromUtf8(std::string_view s) {
  WString out;
  out.reserve(s.size());
  AppendFromUtf8(out, s);
  return out;
}

void AppendFromUtf8(WString& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // min is the smallest value that needs this many bytes. It serves below to refuse overlong
    // forms: C0 80 decodes to 0, which is less than 0x80.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    // len is still 0 for a stray continuation byte or a first byte of F8 and up. A sequence cut
    // off by the end of the text fails here as well, before its bytes are read.
    bool good = len > 0 && i + len <= s.size();
    for (int k = 1; good && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) good = false;
      else cp = (cp << 6) | (b & 0x3F);
    }
    // Encoded surrogates are refused too, or they could form pairs in the UTF-16 output that the
    // input never held.
    if (good && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) good = false;
    if (!good) {
      // Only one byte is given up, so a truncated E2 82 yields two replacements, and a valid
      // character right after a bad byte is still read.
      out.push_back(kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    AppendCodePoint(out, cp);
    i += len;
  }
}

std::string ToUtf8(WStringView s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so U+FFFD takes its place.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Does not decode: a byte of 0x80 or more becomes the unit of the same value, U+0080 to U+00FF.
// Use FromUtf8 for text that may hold more than ASCII.
WString FromAscii(std::string_view s) {
  WString out;
  AppendBytesAsUnits(out, s);
  return out;
}

std::size_t AsciiPrefixLength(std::string_view bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // The mask holds the top bit of each of the 16 bytes, byte 0 lowest, so its trailing zeros
    // count the ASCII bytes before the first other one. If only byte 5 is high the mask is 0x20
    // and the result i + 5.
    if (const int high = _mm_movemask_epi8(v); high != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
  }
#endif
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  // The index of the first byte of 0x80 or more, or the full size when there is none.
  return i;
}

void AppendBytesAsUnits(WString& out, std::string_view bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  // Taken only after the resize, which may move the buffer.
  char16_t* units = out.data() + at;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // Interleaving with zeros puts a zero byte after each input byte, which on this little-endian
    // target is a 16-bit unit. The low eight bytes fill the first eight units and the high eight
    // the next.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(v, zero));
  }
#endif
  // Handles the last bytes that do not fill a block of 16, or all of them without SSE2.
  for (; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
}

// --- numbers ----------------------------------------------------------------

namespace {

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // Larger than any base in use, so the caller's test against the base also stops at characters
  // that are no digits.
  return 99;
}

// Parses the magnitude; returns the index after the digits.
std::uint64_t ParseMagnitude(WStringView s, std::size_t& i, int base, bool& any, bool& overflow) {
  std::uint64_t v = 0;
  any = false;
  overflow = false;
  // The prefix counts only when a hex digit follows it. In "0xg" just the 0 is read, and i stops
  // at the x.
  if ((base == 16 || base == 0) && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
      i + 2 < s.size() && DigitValue(s[i + 2]) < 16) {
    i += 2;
    base = 16;
  } else if (base == 0) {
    // Base 0 picks the base as C does: "010" is octal and gives 8, "10" gives 10.
    base = (i < s.size() && s[i] == u'0') ? 8 : 10;
  }
  while (i < s.size()) {
    const int d = DigitValue(s[i]);
    if (d >= base) break;
    any = true;
    // Checked without a division per digit: numbers are read for every
    // registry row of a report.
    std::uint64_t next = 0;
    if (__builtin_mul_overflow(v, static_cast<unsigned>(base), &next) ||
        __builtin_add_overflow(next, static_cast<unsigned>(d), &next)) {
      // The digits are still consumed after an overflow, so that i ends behind the whole number. v
      // is then meaningless, and callers must look at overflow first.
      overflow = true;
    } else {
      v = next;
    }
    ++i;
  }
  return v;
}

}  // namespace

std::int64_t ParseInt(WStringView s, bool* ok, int base) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  bool any = false;
  bool overflow = false;
  const std::uint64_t mag = ParseMagnitude(s, i, base, any, overflow);
  // ok tells only that there was at least one digit. Text after the number is ignored, so "12abc"
  // in base 10 gives 12 and true.
  if (ok) *ok = any;
  if (!any) return 0;
  // Values out of range clamp to the nearer limit. A magnitude of exactly 2^63 with a minus also
  // ends here and gives INT64_MIN, its true value, so the negation below cannot overflow.
  if (overflow || mag > static_cast<std::uint64_t>(INT64_MAX)) return neg ? INT64_MIN : INT64_MAX;
  return neg ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
}

std::uint64_t ParseUInt(WStringView s, bool* ok, int base) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  bool any = false;
  bool overflow = false;
  const std::uint64_t mag = ParseMagnitude(s, i, base, any, overflow);
  if (ok) *ok = any;
  if (!any) return 0;
  if (overflow) return UINT64_MAX;
  // A minus wraps around as in strtoull: "-1" gives UINT64_MAX.
  return neg ? static_cast<std::uint64_t>(0) - mag : mag;
}

namespace {

// Sign and magnitude for the scanf-style readers. A magnitude past 64 bits
// reads as 2^63, whose low 32 bits are zero.
bool ScanSigned(WStringView s, int base, bool* negative, std::uint64_t* magnitude, std::size_t* end) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  *negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) *negative = s[i++] == u'-';
  // Unlike ParseMagnitude, this skips the prefix whether or not a digit follows, so a bare "0x"
  // has no digits left and the scan fails.
  if (base == 16 && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) i += 2;
  bool any = false;
  bool overflow = false;
  const std::uint64_t mag = ParseMagnitude(s, i, base, any, overflow);
  *magnitude = overflow ? std::uint64_t{1} << 63 : mag;
  // Set on failure too; it then points to where the first digit was expected.
  if (end) *end = i;
  return any;
}

}  // namespace

// Keeps the low 32 bits instead of clamping: "4294967295" gives -1 and "4294967297" gives 1.
// Without digits the result is false and *value stays as it was.
bool ScanDecimal(WStringView text, std::int32_t* value, std::size_t* end) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanSigned(text, 10, &negative, &magnitude, end)) return false;
  const auto low = static_cast<std::uint32_t>(magnitude);
  *value = static_cast<std::int32_t>(negative ? 0u - low : low);
  return true;
}

// Accepts a sign as well, and wraps in 32 bits: "-1" gives 0xFFFFFFFF.
bool ScanHex(WStringView text, std::uint32_t* value) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ScanSigned(text, 16, &negative, &magnitude, nullptr)) return false;
  const auto low = static_cast<std::uint32_t>(magnitude);
  *value = negative ? 0u - low : low;
  return true;
}

// Clamps where ScanDecimal wraps: "3000000000" gives 2147483647 here and -1294967296 there. Text
// without a number gives 0.
std::int32_t ToLong(WStringView text) {
  const std::int64_t value = ParseInt(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// --- formatting -------------------------------------------------------------

long long FormatArg::AsSigned() const {
  // An unsigned value above the signed range turns negative, a double loses its fraction, and text
  // counts as 0.
  switch (kind_) {
    case Kind::kSigned: return i_;
    case Kind::kUnsigned: return static_cast<long long>(u_);
    case Kind::kDouble: return static_cast<long long>(d_);
    default: return 0;
  }
}

unsigned long long FormatArg::AsUnsigned() const {
  switch (kind_) {
    // A negative value extends to 64 bits, so -1 held as signed prints with %x as sixteen f's.
    case Kind::kSigned: return static_cast<unsigned long long>(i_);
    case Kind::kUnsigned: return u_;
    case Kind::kDouble: return static_cast<unsigned long long>(d_);
    default: return 0;
  }
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::kSigned: return static_cast<double>(i_);
    case Kind::kUnsigned: return static_cast<double>(u_);
    case Kind::kDouble: return d_;
    default: return 0;
  }
}

WString FormatArg::AsText() const {
  switch (kind_) {
    case Kind::kWide: return WString(w_);
    case Kind::kNarrow: return FromUtf8(n_);
    case Kind::kSigned: return FromAscii(std::to_string(i_));
    case Kind::kUnsigned: return FromAscii(std::to_string(u_));
    case Kind::kDouble: return FromAscii(std::to_string(d_));
  }
  return {};
}

namespace {

// What stands between '%' and the conversion letter. -1 means that width or precision was not
// given, which differs from 0: a precision of 0 empties a %s.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  int width = -1;
  int precision = -1;
};

void Pad(WString& out, WString body, const Spec& spec, bool numeric) {
  const int w = spec.width;
  // The width is only a minimum, so longer text is never cut.
  if (w < 0 || static_cast<int>(body.size()) >= w) {
    out += body;
    return;
  }
  const std::size_t fill = static_cast<std::size_t>(w) - body.size();
  // Left alignment is tested first and so overrides the zero flag, as in C.
  if (spec.left) {
    out += body;
    out.append(fill, u' ');
  } else if (spec.zero && numeric) {
    // Zeros go after any sign or 0x prefix.
    std::size_t prefix = 0;
    if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) prefix = 1;
    if (body.size() >= prefix + 2 && body[prefix] == u'0' && (body[prefix + 1] == u'x' || body[prefix + 1] == u'X'))
      prefix += 2;
    // For example, -42 in width 5 splits into "-" and "42" and becomes "-0042"; 0x1f in width 8
    // becomes "0x00001f".
    out += body.substr(0, prefix);
    out.append(fill, u'0');
    out += body.substr(prefix);
  } else {
    out.append(fill, u' ');
    out += body;
  }
}

WString Digits(unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string tmp;
  // The body runs at least once so that 0 gives "0". Digits come out lowest first, hence the
  // reversal.
  do {
    tmp.push_back(set[v % base]);
    v /= base;
  } while (v);
  std::reverse(tmp.begin(), tmp.end());
  return FromAscii(tmp);
}

}  // namespace

// Copies plain text and handles each '%' in a fixed order: flags, width, precision, length
// modifiers, conversion. Arguments are taken from left to right, and a '*' uses up one before the
// value it applies to.
WString FormatList(WStringView fmt, std::initializer_list<FormatArg> args) {
  WString out;
  out.reserve(fmt.size() + 16 * args.size());
  auto next = args.begin();
  // Gives null once the arguments are used up, so a format with too many conversions never reads
  // past the list.
  auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };

  std::size_t i = 0;
  while (i < fmt.size()) {
    const char16_t c = fmt[i++];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // A lone '%' at the end of the format is dropped.
    if (i >= fmt.size()) break;
    if (fmt[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    Spec spec;
    // Runs before the width is read, so in "%08d" the 0 is a flag and the 8 the width.
    for (; i < fmt.size(); ++i) {
      const char16_t f = fmt[i];
      if (f == u'-') spec.left = true;
      else if (f == u'+') spec.plus = true;
      else if (f == u' ') spec.space = true;
      else if (f == u'0') spec.zero = true;
      else if (f == u'#') spec.alt = true;
      else break;
    }
    if (i < fmt.size() && fmt[i] == u'*') {
      const FormatArg* a = take();
      spec.width = a ? static_cast<int>(a->AsSigned()) : 0;
      // A negative width from an argument means left alignment, as in printf.
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++i;
    } else {
      while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
        // The first digit replaces the -1 that marks a missing width. Capping after each digit
        // keeps the multiplication from overflowing: "%99999d" ends at 4096.
        spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (fmt[i++] - u'0');
        if (spec.width > 4096) spec.width = 4096;
      }
    }
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      // A point without digits means a precision of 0, not a missing one.
      spec.precision = 0;
      if (i < fmt.size() && fmt[i] == u'*') {
        const FormatArg* a = take();
        // A negative value here has the same effect as no precision, since the code below only
        // tests the sign.
        spec.precision = a ? static_cast<int>(a->AsSigned()) : 0;
        ++i;
      } else {
        while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
          spec.precision = spec.precision * 10 + (fmt[i++] - u'0');
          if (spec.precision > 4096) spec.precision = 4096;
        }
      }
    }
    // Length modifiers: the argument knows its own type.
    while (i < fmt.size()) {
      // Skipped without effect: %d, %ld and %I64d print the same.
      if (fmt[i] == u'h' || fmt[i] == u'l' || fmt[i] == u'z' || fmt[i] == u'j' || fmt[i] == u't' ||
          fmt[i] == u'L' || fmt[i] == u'w') {
        ++i;
      } else if (fmt[i] == u'I' && i + 2 < fmt.size() &&
                 ((fmt[i + 1] == u'6' && fmt[i + 2] == u'4') || (fmt[i + 1] == u'3' && fmt[i + 2] == u'2'))) {
        i += 3;
      } else {
        break;
      }
    }
    if (i >= fmt.size()) break;
    const char16_t conv = fmt[i++];
    const FormatArg* arg = take();
    // A known conversion without an argument prints nothing.
    if (!arg && WStringView(u"diuxXocCsSfFeEgG").find(conv) != WStringView::npos) continue;
    switch (conv) {
      case u'd':
      case u'i': {
        const long long v = arg ? arg->AsSigned() : 0;
        // Negated as unsigned because the smallest value has no positive counterpart in long long.
        const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        WString body = Digits(mag, 10, false);
        if (spec.precision >= 0 && static_cast<int>(body.size()) < spec.precision)
          body.insert(0, static_cast<std::size_t>(spec.precision) - body.size(), u'0');
        if (v < 0) body.insert(0, 1, u'-');
        else if (spec.plus) body.insert(0, 1, u'+');
        else if (spec.space) body.insert(0, 1, u' ');
        // A given precision turns the zero flag off, as in C. The precision's own zeros went in
        // before the sign, so %.3d of -5 gives "-005".
        Pad(out, body, spec, spec.precision < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const unsigned long long v = arg ? arg->AsUnsigned() : 0;
        const unsigned base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
        WString body = Digits(v, base, conv == u'X');
        if (spec.precision >= 0 && static_cast<int>(body.size()) < spec.precision)
          body.insert(0, static_cast<std::size_t>(spec.precision) - body.size(), u'0');
        // Added after the precision's zeros so that it stands in front of them: %#.4x of 31 gives
        // "0x001f". Zero gets no prefix.
        if (spec.alt && v != 0 && base == 16) body.insert(0, conv == u'X' ? u"0X" : u"0x");
        if (spec.alt && base == 8 && (body.empty() || body[0] != u'0')) body.insert(0, 1, u'0');
        Pad(out, body, spec, spec.precision < 0);
        break;
      }
      case u'c':
      case u'C': {
        WString body;
        if (arg) {
          // Text gives its first unit, and a number is taken as the unit's value.
          if (arg->kind() == FormatArg::Kind::kWide || arg->kind() == FormatArg::Kind::kNarrow) {
            const WString t = arg->AsText();
            if (!t.empty()) body.push_back(t[0]);
          } else {
            body.push_back(static_cast<char16_t>(arg->AsUnsigned()));
          }
        }
        Pad(out, body, spec, false);
        break;
      }
      case u's':
      case u'S': {
        WString body = arg ? arg->AsText() : WString();
        // Here the precision is a maximum, counted in UTF-16 units: %.3s of "abcdef" gives "abc".
        if (spec.precision >= 0 && static_cast<int>(body.size()) > spec.precision)
          body.resize(static_cast<std::size_t>(spec.precision));
        Pad(out, body, spec, false);
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G': {
        char cfmt[32];  // room for every flag and a precision of ten digits
        // Builds a C format without the width, the '-' and the '0', because Pad applies those
        // afterwards. 6 is C's own default precision.
        std::snprintf(cfmt, sizeof cfmt, "%%%s%s%s.%d%c", spec.plus ? "+" : "", spec.space ? " " : "",
                      spec.alt ? "#" : "", spec.precision < 0 ? 6 : spec.precision, static_cast<char>(conv));
        char buf[512];
        const double d = arg ? arg->AsDouble() : 0.0;
        std::snprintf(buf, sizeof buf, cfmt, d);
        // Infinity and NaN are padded with spaces even under the zero flag.
        Pad(out, FromAscii(buf), spec, std::isfinite(d));
        break;
      }
      default:
        // Unknown conversion: keep it as text so that the mistake shows.
        out.push_back(u'%');
        out.push_back(conv);
        // Gives the argument back for the next conversion: "%y %d" with 5 prints "%y 5".
        if (arg) --next;
        break;
    }
  }
  return out;
}

}  // namespace solvix
