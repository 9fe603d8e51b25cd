#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace solvix {
namespace {

struct Sample {
  std::uint32_t codePage;
  const char* bytes;
  WStringView text;
};

// Each sample holds characters from both halves of the code page.
const Sample kSamples[] = {
    {1252, "caf\xE9 \x80 \x93q\x94", u"caf\u00E9 \u20AC \u201Cq\u201D"},
    {949, "\xC7\xD1\xB1\xB9\xBE\xEE a", u"\uD55C\uAD6D\uC5B4 a"},
    {932, "\x93\xFA\x96\x7B\x8C\xEA", u"\u65E5\u672C\u8A9E"},
    {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
    {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
    {kCpUtf8, "\xEC\x95\x88", u"\uC548"},
};

TEST(CodePage, ConvertsBothWays) {
  for (const auto& s : kSamples) {
    SCOPED_TRACE(s.codePage);
    ASSERT_TRUE(IsCodePageSupported(s.codePage));
    EXPECT_EQ(MultiByteToWide(s.bytes, s.codePage), s.text);
    EXPECT_EQ(WideToMultiByte(s.text, s.codePage), s.bytes);
  }
}

TEST(CodePage, KeepsZeroBytesAndMarksUnknownCharacters) {
  EXPECT_EQ(MultiByteToWide(std::string("a\0b", 3), 1252), WString(u"a\0b", 3));
  EXPECT_EQ(WideToMultiByte(u"\uC548", 1252), "?");
}

TEST(CodePage, LeadBytesOfDoubleByteCodePages) {
  struct Case {
    std::uint32_t cp;
    std::uint8_t byte;
    bool lead;
  } cases[] = {
      {949, 0x81, true}, {949, 0xFE, true}, {949, 0x80, false}, {949, 0x41, false},
      {932, 0x81, true}, {932, 0x9F, true}, {932, 0xA0, false}, {932, 0xE0, true}, {932, 0xFD, false},
      {936, 0xB0, true}, {950, 0xA4, true}, {1252, 0xC7, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDbcsLeadByte(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);
}

// The characters of `bytes` one by one (a lead byte with the byte after it),
// each converted on its own.
WString CharacterByCharacter(std::string_view bytes, std::uint32_t codePage) {
  WString out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = IsDbcsLeadByte(codePage, static_cast<std::uint8_t>(bytes[i])) ? 2 : 1;
    if (i + len > bytes.size()) break;  // a lead byte at the end is dropped
    out += MultiByteToWide(bytes.substr(i, len), codePage);
    i += len;
  }
  return out;
}

TEST(CodePage, ConverterGivesWhatMultiByteToWideGives) {
  // Pieces with ASCII runs longer and shorter than sixteen bytes, characters
  // seen before and new ones, bytes that form no character, a zero byte.
  const std::string pieces[] = {
      "plain ASCII text, more than sixteen bytes of it",
      "caf\xE9 \x80\x81\x93 \xC7\xD1\xB1\xB9\xBE\xEE a\xB0\xA1\xB0\xA1 0123456789abcdefgh \xC7\xD1",
      "\x83\x5C\x95\x5C\\ \x93\xFA\x96\x7B\x8C\xEA\xA4\xA4\xA4\xE5\xD6\xD0",
      std::string("zero\0byte", 9),
      "\xFF\x80\xA0 lone lead at the end \xB0",
      "",
  };
  for (std::uint32_t cp : {1252u, 949u, 932u, 936u, 950u, 20127u}) {
    SCOPED_TRACE(cp);
    CMultiByteConverter converter(cp);
    EXPECT_EQ(converter.codePage(), cp);
    EXPECT_TRUE(converter.IsAsciiCompatible());
    WString all;
    for (int round = 0; round < 2; ++round) {
      for (const std::string& piece : pieces) {
        WString out = u"kept";
        converter.Append(piece, out);
        EXPECT_EQ(out, u"kept" + MultiByteToWide(piece, cp));
#ifndef _WIN32
        // How the system treats bytes that form no character is its own business.
        EXPECT_EQ(MultiByteToWide(piece, cp), CharacterByCharacter(piece, cp));
#endif
      }
    }
  }
  CMultiByteConverter utf8(kCpUtf8);
  WString out;
  utf8.Append("ASCII first, then \xC3\xA9t\xC3\xA9 and a bad \xC3", out);
  EXPECT_EQ(out, MultiByteToWide("ASCII first, then \xC3\xA9t\xC3\xA9 and a bad \xC3", kCpUtf8));
  EXPECT_EQ(CMultiByteConverter(kCpAcp).codePage(), AnsiCodePage());
}

TEST(CodePage, AnsiCodePageStandsForCodePageZero) {
  const std::uint32_t acp = AnsiCodePage();
  EXPECT_EQ(MultiByteToWide("\xE9", kCpAcp), MultiByteToWide("\xE9", acp));
#ifndef _WIN32
  EXPECT_EQ(acp, 1252u);
  ASSERT_TRUE(SetAnsiCodePage(949));
  EXPECT_TRUE(IsDbcsLeadByte(kCpAcp, 0xC7));
  EXPECT_EQ(MultiByteToWide("\xC7\xD1", kCpAcp), u"\uD55C");
  EXPECT_FALSE(SetAnsiCodePage(12345));
  ASSERT_TRUE(SetAnsiCodePage(1252));
#endif
}

}  // namespace
}  // namespace solvix
