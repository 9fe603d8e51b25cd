#include "text/text.h"

#include <gtest/gtest.h>

namespace solvix {
namespace {

// The signs in the first text are those between 'Z' and 'a' (0x5B to 0x60). A fold that set bit
// 0x20 without checking the range would turn '[' into '{'.
TEST(TextCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ToLower(u"ABC xyz [\\]^_`"), u"abc xyz [\\]^_`");
  // Letters outside A-Z keep their case: the C locale does not fold them.
  EXPECT_EQ(ToLower(u"\u00C4\u0130\u0414"), u"\u00C4\u0130\u0414");
  // U+00E4 has a capital, U+00C4, but it stays as it is.
  EXPECT_EQ(ToUpper(u"abc\u00E4"), u"ABC\u00E4");
}

// A text that is the beginning of another sorts first. U+00C4 and U+00E4 differ because neither is
// folded, so their code values decide.
TEST(TextCase, ComparesWithoutCase) {
  struct Case {
    WStringView a, b;
    int sign;
  } cases[] = {
      {u"HKLM\\Software", u"hklm\\SOFTWARE", 0},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},
      {u"b", u"A", 1},
      // '_' (0x5F) sorts after 'Z' but before 'a': folding to lower case puts it before letters.
      {u"_", u"a", -1},
      {u"\u00C4", u"\u00E4", -1},
  };
  for (const auto& c : cases) {
    const int r = CompareNoCase(c.a, c.b);
    // Only the sign is compared, so the helper may return any size of number: 5 becomes 1 and -32
    // becomes -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << ToUtf8(c.a) << " vs " << ToUtf8(c.b);
  }
  EXPECT_TRUE(EqualsNoCase(u"Common.DB", u"common.db"));
  EXPECT_FALSE(EqualsNoCase(u"common.db", u"common.db "));
}

TEST(TextSearch, PrefixSuffixAndFind) {
  EXPECT_TRUE(StartsWith(u"description_en_us", u"description"));
  EXPECT_FALSE(StartsWith(u"Description_en_us", u"description"));
  EXPECT_TRUE(StartsWithNoCase(u"DESCRIPTION.KO_KR", u"description"));
  EXPECT_TRUE(EndsWith(u"exist_file_and", u"_and"));
  EXPECT_TRUE(EndsWithNoCase(u"x.QRP", u".qrp"));
  // The suffix is longer than the text, which must give false rather than look before its start.
  EXPECT_FALSE(EndsWith(u"nd", u"_and"));
  // "C:\" takes 3 characters, "Program " 8, "Files" 5 and the backslash 1, so the match starts at
  // 17.
  EXPECT_EQ(FindNoCase(u"C:\\Program Files\\Vaultline", u"VAULT"), 17u);
  EXPECT_EQ(FindNoCase(u"abc", u"abcd"), WStringView::npos);
  // The search starts at 2, so the X at 1 is passed over.
  EXPECT_EQ(FindNoCase(u"aXaX", u"x", 2), 3u);
}

TEST(TextTrim, RemovesCWhiteSpace) {
  EXPECT_EQ(Trim(u" \t\r\n\v\fx y\t "), u"x y");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x \r\n"), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
  // Only the ends are trimmed; the quote in the middle stays.
  EXPECT_EQ(TrimChars(u"\"\"a\"b\"\"", u"\""), u"a\"b");
  EXPECT_EQ(TrimRightChars(u"C:\\dir\\\\", u"\\"), u"C:\\dir");
  EXPECT_TRUE(IsAllBlank(u" \t\r\n"));
  EXPECT_TRUE(IsAllBlank(u""));
  EXPECT_FALSE(IsAllBlank(u" \v"));  // vertical tab is C white space but not a blank
}

TEST(TextSplit, KeepsEmptyPiecesAndTheLastOne) {
  EXPECT_EQ(Split(u"a,b,,c", u','), (WStringArray{u"a", u"b", u"", u"c"}));
  // There is one piece more than there are separators, so empty text gives one empty piece, not
  // none.
  EXPECT_EQ(Split(u"", u','), (WStringArray{u""}));
  EXPECT_EQ(Split(u"a,", u','), (WStringArray{u"a", u""}));
  EXPECT_EQ(Split(u"a\tb", u'\t'), (WStringArray{u"a", u"b"}));
  // The empty element keeps both of its separators, hence two backslashes in a row.
  EXPECT_EQ(Join({u"a", u"", u"c"}, u"\\"), u"a\\\\c");
  EXPECT_EQ(ReplaceAll(u"c:\\windows\\x.log", u"\\", u"_"), u"c:_windows_x.log");
  // Matches are taken from the left and do not overlap: the first two letters become "b" and the
  // third is left.
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
}

TEST(TextLineBreaks, BareBreaksBecomeCrLfAndAreFound) {
  const struct {
    WStringView text;
    WStringView crlf;
    std::size_t bare;
  } cases[] = {
      {u"", u"", WStringView::npos},
      {u"a\r\nb\r\n", u"a\r\nb\r\n", WStringView::npos},
      {u"a\nb", u"a\r\nb", 1},
      {u"a\r\n\nb\n", u"a\r\n\r\nb\r\n", 3},
      {u"a\rb", u"a\r\nb", 1},
      {u"a\n\r", u"a\r\n\r\n", 1},
      {u"a\r\n\r\r\n", u"a\r\n\r\n\r\n", 3},
      {u"\r", u"\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(WithCrLfLineBreaks(c.text), c.crlf);
    EXPECT_EQ(FindBareLineBreak(c.text), c.bare);
    EXPECT_EQ(FindBareLineBreak(WithCrLfLineBreaks(c.text)), WStringView::npos);
  }
}

// A slash does not separate folders here, and a path that ends in a backslash has an empty name.
TEST(TextPath, FileNameIsThePartAfterTheLastBackslash) {
  const struct {
    WStringView path;
    WStringView name;
  } cases[] = {
      {u"C:\\Data\\Troubles\\a.db", u"a.db"}, {u"a.db", u"a.db"}, {u"C:\\Data\\", u""}, {u"", u""},
      {u"dir/x.qrp", u"dir/x.qrp"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathFileName(c.path), c.name) << ToUtf8(c.path);
}

TEST(TextUtf8, RoundTripsAndReplacesMalformedInput) {
  // The last character needs a surrogate pair in UTF-16 and four bytes in UTF-8, so the trip
  // covers splitting and joining pairs.
  const WString korean = u"\uC548\uB155\uD558\uC138\uC694 \U0001F600";
  EXPECT_EQ(FromUtf8(ToUtf8(korean)), korean);
  EXPECT_EQ(ToUtf8(u"\uC548"), "\xEC\x95\x88");
  // A stray continuation byte, an overlong form and a cut sequence.
  EXPECT_EQ(FromUtf8("a\x80" "b"), u"a\uFFFDb");
  // One replacement for each byte: C0 can begin no valid sequence, and AF is then a stray
  // continuation byte.
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
  // The third byte is missing, and both bytes present are replaced one by one.
  EXPECT_EQ(FromUtf8("x\xE2\x82"), u"x\uFFFD\uFFFD");
  // An unpaired surrogate cannot be written as UTF-8.
  EXPECT_EQ(ToUtf8(WString(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextNumbers, ParseLikeTheCLibrary) {
  bool ok = false;
  EXPECT_EQ(ParseInt(u"  -42xyz", &ok), -42);
  EXPECT_TRUE(ok);
  // Zero is also a valid result, so only `ok` tells that no digit was read.
  EXPECT_EQ(ParseInt(u"abc", &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ParseUInt(u"0x1F", &ok, 16), 0x1Fu);
  EXPECT_EQ(ParseUInt(u"ff", &ok, 16), 0xFFu);
  EXPECT_EQ(ParseInt(u"99999999999999999999", &ok), INT64_MAX);
  EXPECT_EQ(ParseUInt(u"+7", &ok), 7u);
  // The edge of 64 bits: the largest number reads exactly, one more is held
  // at the largest, in every base.
  EXPECT_EQ(ParseUInt(u"18446744073709551615", &ok), UINT64_MAX);
  EXPECT_EQ(ParseUInt(u"18446744073709551616", &ok), UINT64_MAX);
  // This is the largest value divided by ten, rounded down: it comes close to the limit but must
  // not be taken for an overflow.
  EXPECT_EQ(ParseUInt(u"1844674407370955161", &ok), 1844674407370955161u);
  EXPECT_EQ(ParseUInt(u"fffffffffffffffff", &ok, 16), UINT64_MAX);
  EXPECT_EQ(ParseInt(u"9223372036854775807", &ok), INT64_MAX);
  EXPECT_EQ(ParseInt(u"-9223372036854775807", &ok), -INT64_MAX);
  EXPECT_EQ(ParseInt(u"-99999999999999999999", &ok), INT64_MIN);
  // A number held at the limit still counts as read.
  EXPECT_TRUE(ok);
}

// %s takes UTF-16 text, a WString and UTF-8 bytes alike. A width pads on the left, or on the right
// with a minus sign, and a precision cuts: %.3s of "abcdef" gives "abc".
TEST(TextFormat, FollowsPrintf) {
  struct Case {
    WString got;
    WStringView want;
  } cases[] = {
      {Format(u"bad format(%s)(%d)", u"a.db", 12), u"bad format(a.db)(12)"},
      {Format(u"[%04d:%02d:%02d]", 2024, 5, 1), u"[2024:05:01]"},
      {Format(u"[e0x%x]", 0x220A1303u), u"[e0x220a1303]"},
      {Format(u"%08X", 0xBEEFu), u"0000BEEF"},
      {Format(u"%-5s|%5s", u"ab", u"cd"), u"ab   |   cd"},
      {Format(u"%.3s", u"abcdef"), u"abc"},
      {Format(u"%s\\Solvix%d", WString(u"C:\\Temp\\"), 1234), u"C:\\Temp\\\\Solvix1234"},
      {Format(u"%ld %I64d %lu %llu", 1L, -2LL, 3UL, 4ULL), u"1 -2 3 4"},
      {Format(u"100%% %c", u'x'), u"100% x"},
      {Format(u"%s", "utf8 \xEC\x95\x88"), u"utf8 \uC548"},
      {Format(u"%d %s"), u" "},  // missing arguments print nothing
      {Format(u"%5d|%-5d|%+d", -12, 3, 4), u"  -12|3    |+4"},
      {Format(u"%.2f", 3.14159), u"3.14"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << ToUtf8(c.want);
}

}  // namespace
}  // namespace solvix
