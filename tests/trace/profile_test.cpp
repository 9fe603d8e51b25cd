// The same expectations run natively against the portable reader and under
// Wine against GetPrivateProfileStringW / GetPrivateProfileIntW.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/temp_dir.h"

namespace solvix::testing {
namespace {

// Line ends mix CRLF and bare LF, and blanks surround keys, values and one section name, so the
// reader has to cope with each. DEBUG stands in both sections with different values, 7 and 1,
// which shows that a lookup stays inside its section.
constexpr std::string_view kSettings =
    "; trace settings\r\n"
    "[QRNTRACER]\r\n"
    "DEBUG = 7\r\n"
    "  FileName =  \"C:\\Logs\\x.log\"  \r\n"
    "Quoted='single'\r\n"
    "Half=\"open\r\n"
    "Inline=abc ; not a comment\r\n"
    ";DEVICE=1\r\n"
    "Empty=\r\n"
    "Equals=a=b\n"
    "[ Other ]\n"
    "DEBUG=1\n";

TEST(ProfileTest, ReadsStringsTheWayTheSystemDoes) {
  TempDir dir;
  const WString path = dir.Write("settings.ini", kSettings);
  struct Case {
    WStringView section;
    WStringView key;
    WStringView defaultValue;
    std::size_t nBuffer;
    WStringView expected;
  };
  // nBuffer counts the closing zero: 5 leaves four characters, "C:\L", and 1 leaves none. A key
  // that is present but empty gives an empty string, not the default. A default that is used loses
  // its trailing blanks, so "def  " comes back as "def".
  const Case cases[] = {
      {u"QRNTRACER", u"DEBUG", u"x", 260, u"7"},
      {u"qrntracer", u"debug", u"x", 260, u"7"},
      {u"QRNTRACER", u"FILENAME", u"", 260, u"C:\\Logs\\x.log"},
      {u"QRNTRACER", u"Quoted", u"", 260, u"single"},
      {u"QRNTRACER", u"Half", u"", 260, u"\"open"},
      {u"QRNTRACER", u"Inline", u"", 260, u"abc ; not a comment"},
      {u"QRNTRACER", u"DEVICE", u"none", 260, u"none"},
      {u"QRNTRACER", u"Empty", u"default", 260, u""},
      {u"QRNTRACER", u"Equals", u"", 260, u"a=b"},
      {u"Other", u"DEBUG", u"", 260, u"1"},
      {u"QRNTRACER", u"Missing", u"def  ", 260, u"def"},
      {u"Nowhere", u"DEBUG", u"d", 260, u"d"},
      {u"QRNTRACER", u"FILENAME", u"", 5, u"C:\\L"},
      {u"QRNTRACER", u"FILENAME", u"", 1, u""},
      {u"QRNTRACER", u"Missing", u"long default", 5, u"long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.section) + "/" + ToUtf8(c.key) + "/" + std::to_string(c.nBuffer));
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, c.defaultValue, c.nBuffer), c.expected);
  }
  // A file that does not exist counts as a missing key, so the caller gets the default and no
  // error.
  EXPECT_EQ(ReadProfileString(dir.W("missing.ini"), u"QRNTRACER", u"DEBUG", u"fallback", 260), u"fallback");
}

TEST(ProfileTest, ReadsUtf16Files) {
  TempDir dir;
  const WString path = dir.Write("wide.ini", Utf16LeBytes(u"[Sect]\r\nName = Zo\u00eb \u4e2d\r\nNumber=12\r\n"));
  // Section and key are asked for in another case than the file has, and the characters outside
  // ASCII must come through unchanged.
  EXPECT_EQ(ReadProfileString(path, u"SECT", u"name", u"", 260), u"Zo\u00eb \u4e2d");
  EXPECT_EQ(ReadProfileInt(path, u"Sect", u"Number", 0), 12u);
}

TEST(ProfileTest, ReadsNumbersTheWayTheSystemDoes) {
  TempDir dir;
  const WString path = dir.Write("numbers.ini",
                                 "[S]\r\n"
                                 "A=42\r\n"
                                 "B=   17\r\n"
                                 "C=12abc\r\n"
                                 "D=abc\r\n"
                                 "E=\r\n"
                                 "G=+8\r\n"
                                 "H=4294967297\r\n"
                                 "I=65536\r\n");
  struct Case {
    WStringView key;
    std::int32_t nDefault;
    std::uint32_t nExpected;
  };
  // Digits are read up to the first other character, so "12abc" gives 12 and "abc" gives 0. An
  // empty value gives the default, unlike in the string reader. Values wrap at 32 bits: 4294967297
  // is 2^32 + 1 and gives 1. A default of -1 comes back as its unsigned pattern.
  const Case cases[] = {
      {u"A", 9, 42}, {u"B", 9, 17},    {u"C", 9, 12}, {u"D", 9, 0},         {u"E", 9, 9},
      {u"G", 9, 8},  {u"H", 9, 1},     {u"I", 9, 65536}, {u"Missing", 9, 9}, {u"Missing", -1, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.key));
    EXPECT_EQ(ReadProfileInt(path, u"s", c.key, c.nDefault), c.nExpected);
  }
  EXPECT_EQ(ReadProfileInt(dir.W("missing.ini"), u"S", u"A", 3), 3u);
}

}  // namespace
}  // namespace solvix::testing
