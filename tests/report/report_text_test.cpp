// The report's line source: the same lines as the line reader over every
// break layout, at every block size, and kept text that outlives the reading.
#include "report/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/encoded_line.h"
#include "streams/line_reader.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::TempDir;
using testing::Utf16LeBytes;

std::vector<WString> LinesOfLineReader(WStringView path, std::uint32_t codePage = 0) {
  CLineReaderAuto reader;
  EXPECT_EQ(reader.Open(path), kErrorSuccess);
  std::vector<WString> lines;
  WString line;
  while (reader.ReadLine(line, codePage)) lines.push_back(line);
  return lines;
}

std::vector<WString> LinesOfReportText(WStringView path, std::size_t blockUnits, std::uint32_t codePage = 0) {
  CTextArena kept;
  CReportText text(&kept, blockUnits);
  EXPECT_EQ(text.Open(path), kErrorSuccess);
  std::vector<WString> lines;
  WStringView line;
  while (text.Next(&line, codePage)) lines.emplace_back(line);
  return lines;
}

WString Encoded(std::string_view text) { return FromAscii(EncodeTraceLine(text)); }

TEST(ReportText, GivesTheLinesOfTheLineReaderAtEveryBlockSize) {
  const WString longLine(300, u'x');
  struct Case {
    const char* name;
    WString text;
    bool oddByte;
  };
  const Case cases[] = {
      {"crlf", u"one\r\ntwo\r\n", false},
      {"empty lines between crlf", u"a\r\n\r\n\r\nb", false},
      {"lf pairs swallow an empty line", u"a\n\nb\n", false},
      {"lf cr and cr cr pair", u"a\n\rb\r\rc", false},
      {"three breaks", u"a\r\r\r", false},
      {"break only", u"\r\n", false},
      {"nothing", u"", false},
      {"no break at the end", u"last", false},
      {"mark on the first non-empty line", u"\r\n\xFEFFmarked\r\n\xFEFFkept", false},
      {"long line", u"s\r\n" + longLine + u"\r\n" + longLine, false},
      {"odd byte at the end", u"a\r\nb", true},
      {"encoded line", u"plain\r\n" + Encoded("[INFO Solvix] decoded") + u"\r\nafter", false},
      {"tabs and wide units", u"x\t\x4E2D\t\xD83D\xDE00\r\ny", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const WString path =
        dir.Write("lines.txt", Utf16LeBytes(c.text) + (c.oddByte ? std::string("z") : std::string()));
    const std::vector<WString> expected = LinesOfLineReader(path);
    for (const std::size_t block : {2u, 3u, 5u, 8u, 64u, 1u << 20}) {
      EXPECT_EQ(LinesOfReportText(path, block), expected) << c.name << ", block of " << block;
    }
  }
}

TEST(ReportText, ReadsEightBitFilesThroughTheLineReader) {
  TempDir dir;
  const WString path = dir.Write("ansi.txt", "first\r\nsecond\xE9\nthird");
  EXPECT_EQ(LinesOfReportText(path, 4, 1252), LinesOfLineReader(path, 1252));
  EXPECT_EQ(LinesOfReportText(path, 4, 1252).at(1), u"second\xE9");
}

TEST(ReportText, KeptLinesOutliveTheBlocksTheyWereReadIn) {
  // Small blocks: the reading moves to new blocks many times while kept
  // lines stay where they were read (the sanitizer build sees any use of a
  // block given back).
  WString text;
  std::vector<WString> expected;
  for (int i = 0; i < 200; ++i) {
    expected.push_back(u"row " + FromAscii(std::to_string(i)) + (i % 7 == 0 ? u"\tlonger text of the row" : u""));
    text += expected.back() + u"\r\n";
  }
  text += Encoded("decoded row") + u"\r\n";
  expected.push_back(u"decoded row");

  TempDir dir;
  const WString path = dir.Write("kept.txt", Utf16LeBytes(text));
  for (const std::size_t block : {4u, 16u, 100u}) {
    CTextArena arena;
    std::vector<WStringView> kept;
    {
      CReportText lines(&arena, block);
      ASSERT_EQ(lines.Open(path), kErrorSuccess);
      WStringView line;
      std::size_t index = 0;
      while (lines.Next(&line, 0)) {
        // Every other line is kept; a part of a line can be kept too.
        if (index % 2 == 0 || index == expected.size() - 1) kept.push_back(lines.Keep(line));
        if (index == 1) kept.push_back(lines.Keep(line.substr(2)));
        ++index;
      }
      ASSERT_EQ(index, expected.size());
    }  // the reader is gone; its kept blocks live in the arena
    std::vector<WString> want;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i % 2 == 0 || i == expected.size() - 1) want.push_back(expected[i]);
      if (i == 1) want.push_back(expected[i].substr(2));
    }
    ASSERT_EQ(kept.size(), want.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(WString(kept[i]), want[i]) << "block of " << block;
  }
}

TEST(ReportText, OpenErrors) {
  TempDir dir;
  CTextArena arena;
  {
    CReportText text(&arena);
    EXPECT_EQ(text.Open(dir.W("missing.qrp")), kErrorFileNotFound);
    WStringView line;
    EXPECT_FALSE(text.Next(&line, 0));
  }
  {
    const WString path = dir.Write("r.qrp", Utf16LeBytes(u"a"));
    CReportText text(&arena);
    EXPECT_EQ(text.Open(path), kErrorSuccess);
    EXPECT_EQ(text.Open(path), kErrorAlreadyInitialized);
  }
}

}  // namespace
}  // namespace solvix
