// The one text type of the program: UTF-16 code units on every platform.
//
// Case folding follows the C locale: only A-Z and a-z change case. Windows
// paths, registry names and report labels are compared that way throughout,
// so a Turkish dotted I or a German sharp s never folds. Conversions to other
// encodings happen only at the edges (file names handed to the OS, console
// output, ANSI code pages in codepage.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace solvix {

using WString = std::u16string;
using WStringView = std::u16string_view;
using WStringArray = std::vector<WString>;

// --- case (C locale) --------------------------------------------------------

constexpr char16_t ToLowerC(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
constexpr char16_t ToUpperC(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

WString ToLower(WStringView s);
WString ToUpper(WStringView s);
void MakeLower(WString& s);

// <0, 0, >0 like wcsicmp in the C locale (compares folded code units).
int CompareNoCase(WStringView a, WStringView b);
bool EqualsNoCase(WStringView a, WStringView b);
bool StartsWith(WStringView s, WStringView prefix);
bool StartsWithNoCase(WStringView s, WStringView prefix);
bool EndsWith(WStringView s, WStringView suffix);
bool EndsWithNoCase(WStringView s, WStringView suffix);
// Position of needle in haystack at or after `from`, or npos.
std::size_t FindNoCase(WStringView haystack, WStringView needle, std::size_t from = 0);

// --- white space ------------------------------------------------------------

// What iswspace() accepts in the C locale: blank, \t, \n, \v, \f, \r.
constexpr bool IsCSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}
// Blanks as the trace and the settings readers use them: space, \n, \r, \t.
constexpr bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

WString Trim(WStringView s);       // C white space at both ends
WString TrimLeft(WStringView s);
WString TrimRight(WStringView s);
// Removes every character of `chars` at both ends.
WString TrimChars(WStringView s, WStringView chars);
WString TrimRightChars(WStringView s, WStringView chars);
bool IsAllBlank(WStringView s);    // empty or only IsBlank characters

// --- splitting and joining --------------------------------------------------

// Every piece between separators, empty ones included, and always the last one.
WStringArray Split(WStringView s, char16_t sep);
WString Join(const WStringArray& parts, WStringView sep);
// Replaces every occurrence of `from` (not empty) by `to`.
WString ReplaceAll(WStringView s, WStringView from, WStringView to);
// Line breaks as the program's rule files have them: every bare LF and every
// bare CR becomes CR LF; a CR LF stays as it is. The rule-file line reader
// takes two break units in a row as one break, so only CR LF text numbers
// its lines as an editor does.
WString WithCrLfLineBreaks(WStringView s);
// The offset of the first line break that is not CR LF (a bare LF or a
// bare CR), or npos.
std::size_t FindBareLineBreak(WStringView s);
// The part of a Windows path after its last backslash; the whole text when
// it has none.
WStringView PathFileName(WStringView path);

// --- conversions at the edges -----------------------------------------------

// UTF-8 <-> UTF-16. Malformed input becomes U+FFFD; unpaired surrogates are
// written to UTF-8 as U+FFFD as well.
WString FromUtf8(std::string_view s);
std::string ToUtf8(WStringView s);
// Appends FromUtf8(s) to `out`.
void AppendFromUtf8(WString& out, std::string_view s);
// ASCII literal or machine text known to be 7-bit (numbers, names).
WString FromAscii(std::string_view s);

// For converters of 8-bit text: the number of leading bytes of `bytes` below
// 0x80, and every byte appended to `out` as the unit of the same number.
// Both take sixteen bytes at a time where the processor allows.
std::size_t AsciiPrefixLength(std::string_view bytes);
void AppendBytesAsUnits(WString& out, std::string_view bytes);

// Decimal parsing as wcstol/wcstoul would do it: leading C white space, an
// optional sign, digits; stops at the first other character. `ok` tells
// whether any digit was read.
std::int64_t ParseInt(WStringView s, bool* ok = nullptr, int base = 10);
std::uint64_t ParseUInt(WStringView s, bool* ok = nullptr, int base = 10);

// The readers of rule values, as the C functions the rules were written for
// read them:
// swscanf "%d": leading white space, an optional sign, decimal digits; the
// value wraps to 32 bits. False when no digit is read. *end (optional) is
// where reading stopped.
bool ScanDecimal(WStringView text, std::int32_t* value, std::size_t* end = nullptr);
// swscanf "%x": leading white space, an optional sign, an optional "0x",
// hexadecimal digits; the value wraps to 32 bits.
bool ScanHex(WStringView text, std::uint32_t* value);
// _wtol: as ParseInt, but held at the nearest 32-bit limit.
std::int32_t ToLong(WStringView text);

// --- printf-style formatting ------------------------------------------------

// One argument of Format(). Holds a view or a number; it borrows what it
// points at, so it lives only for the call.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kDouble, kWide, kNarrow };

  FormatArg(int v) : kind_(Kind::kSigned), i_(v) {}
  FormatArg(long v) : kind_(Kind::kSigned), i_(v) {}
  FormatArg(long long v) : kind_(Kind::kSigned), i_(v) {}
  FormatArg(unsigned v) : kind_(Kind::kUnsigned), u_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::kUnsigned), u_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::kUnsigned), u_(v) {}
  FormatArg(char16_t v) : kind_(Kind::kUnsigned), u_(v) {}
  FormatArg(double v) : kind_(Kind::kDouble), d_(v) {}
  FormatArg(const WString& s) : kind_(Kind::kWide), w_(s) {}
  FormatArg(WStringView s) : kind_(Kind::kWide), w_(s) {}
  FormatArg(const char16_t* s) : kind_(Kind::kWide), w_(s ? WStringView(s) : WStringView(u"(null)")) {}
  // Narrow text is taken as UTF-8.
  FormatArg(std::string_view s) : kind_(Kind::kNarrow), n_(s) {}
  FormatArg(const std::string& s) : kind_(Kind::kNarrow), n_(s) {}
  FormatArg(const char* s) : kind_(Kind::kNarrow), n_(s ? std::string_view(s) : std::string_view("(null)")) {}

  Kind kind() const { return kind_; }
  long long AsSigned() const;
  unsigned long long AsUnsigned() const;
  double AsDouble() const;
  WString AsText() const;

 private:
  Kind kind_;
  long long i_ = 0;
  unsigned long long u_ = 0;
  double d_ = 0;
  WStringView w_;
  std::string_view n_;
};

// printf-compatible subset: %[-+ 0#][width|*][.prec][hh|h|l|ll|I64|I32|z]conv
// with conv one of d i u x X o c s S f e g %. Length modifiers are accepted
// and ignored (arguments carry their own type). A conversion without an
// argument prints nothing; extra arguments are ignored.
WString FormatList(WStringView fmt, std::initializer_list<FormatArg> args);

template <typename... Args>
WString Format(WStringView fmt, const Args&... args) {
  return FormatList(fmt, {FormatArg(args)...});
}

}  // namespace solvix
