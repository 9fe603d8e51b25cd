// The report's line source: the same lines as the line reader over every
// break layout, at every block size, and kept text that outlives the reading.
#include "report/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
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

using Reading = CReportText::Reading;

std::vector<WString> LinesOfReportText(WStringView path, std::size_t blockUnits, std::uint32_t codePage = 0,
                                       Reading reading = Reading::kBlocks) {
  CTextArena kept;
  CReportText text(&kept, blockUnits, reading);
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
    EXPECT_EQ(LinesOfReportText(path, 4, 0, Reading::kMapped), expected) << c.name << ", mapped";
  }
}

// 8-bit text is converted a line at a time into blocks where its code page
// converts byte by byte (1252, US-ASCII) and line by line otherwise (UTF-8,
// 949); the lines are the line reader's either way.
TEST(ReportText, GivesTheLinesOfTheLineReaderForEightBitText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"crlf", "one\r\ntwo\r\n"},
      {"lf pairs and cr pairs", "a\n\nb\r\rc\n\r"},
      {"no break at the end", "x\r\nlast"},
      {"nothing", ""},
      {"zero byte cuts the line", std::string("ab\0cd\r\nef", 10)},
      {"high bytes", "caf\xE9\t\x80\x81\xFF\r\n\xC3\xA9t\xE9\r\n\xB0\xA1\xB0\xA2"},
      {"long line", "s\r\n" + std::string(300, 'y') + "\r\n" + std::string(130, 'z')},
      {"encoded line", "plain\r\n" + EncodeTraceLine("[INFO Solvix] decoded") + "\r\nafter"},
      {"code page line", "^:cp:949\r\nrow\xB0\xA1\r\n"},
      {"high bytes around runs of sixteen", [] {
         // ASCII is widened sixteen bytes at a time: a high byte at every
         // place around the ends of such runs, and lines of high bytes only.
         std::string text;
         for (const std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
           std::string line(48, 'a');
           line[at] = '\xE9';
           text += line + "\r\n";
         }
         return text + std::string(40, '\xFF') + "\r\n" + std::string(17, '\x80');
       }()},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const WString path = dir.Write("ansi.txt", c.bytes);
    for (const std::uint32_t codePage : {0u, 1252u, 20127u, 65001u, 949u}) {
      const std::vector<WString> expected = LinesOfLineReader(path, codePage);
      for (const std::size_t block : {2u, 3u, 5u, 64u, 1u << 20}) {
        EXPECT_EQ(LinesOfReportText(path, block, codePage, Reading::kMapped), expected)
            << c.name << ", code page " << codePage << ", block of " << block;
      }
    }
  }
}

TEST(ReportText, EightBitTextFollowsTheLeadBytesOfTheAnsiCodePage) {
  // A lead byte of the ANSI code page takes the break byte after it, so
  // lines are not runs of bytes between breaks: the line reader reads them.
  // (Windows keeps the system's ANSI code page; the lines are the line
  // reader's under it all the same.)
  const std::uint32_t saved = AnsiCodePage();
  const bool leadBytes = SetAnsiCodePage(949);
  TempDir dir;
  const WString path = dir.Write("ansi.txt", "a\xB0\nb\r\nc\xB0\xA1\r\n");
  const std::vector<WString> expected = LinesOfLineReader(path, 949);
  if (leadBytes) {
    EXPECT_EQ(expected.size(), 2u);
  }
  EXPECT_EQ(LinesOfReportText(path, 3, 949, Reading::kMapped), expected);
  if (leadBytes) SetAnsiCodePage(saved);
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
  const WString unicode = dir.Write("kept.txt", Utf16LeBytes(text));
  const WString ansi = dir.Write("kept-ansi.txt", ToUtf8(text));
  struct Way {
    WString path;
    std::size_t block;
    Reading reading;
  };
  const Way ways[] = {{unicode, 4, Reading::kBlocks}, {unicode, 16, Reading::kBlocks}, {unicode, 100, Reading::kBlocks},
                      {unicode, 16, Reading::kMapped}, {ansi, 4, Reading::kBlocks},   {ansi, 100, Reading::kBlocks},
                      {ansi, 4, Reading::kMapped},    {ansi, 100, Reading::kMapped}};
  for (const auto& [path, block, reading] : ways) {
    CTextArena arena;
    std::vector<WStringView> kept;
    {
      CReportText lines(&arena, block, reading);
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
    }  // the reader is gone; its kept blocks and its mapping live in the arena
    std::vector<WString> want;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i % 2 == 0 || i == expected.size() - 1) want.push_back(expected[i]);
      if (i == 1) want.push_back(expected[i].substr(2));
    }
    ASSERT_EQ(kept.size(), want.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(WString(kept[i]), want[i]) << "block of " << block;
  }
}

TEST(ReportText, EightBitLinesAreKeptAsTheirBytesAndConvertedWhenRead) {
  // Lines of code page 1252, then of 1251 (another table): the first are
  // kept as bytes and convert by the table of the first kept line; after the
  // change of code page, and for a decoded line, the text is kept converted.
  std::string bytes;
  std::vector<std::string> rows;
  for (int i = 0; i < 120; ++i) {
    rows.push_back("caf\xE9 " + std::to_string(i) + (i % 5 == 0 ? "\t\xC0 longer text of the row" : ""));
    if (i == 30) rows.back() = EncodeTraceLine("decoded \xE9 row");
    bytes += rows.back() + "\r\n";
  }
  const auto codePageOf = [](std::size_t i) { return i < 60 ? 1252u : 1251u; };
  std::vector<WString> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    WString line = i == 30 ? FromAscii(rows[i]) : MultiByteToWide(rows[i], codePageOf(i));
    if (i == 30) DecodeEncodedLine(line);
    expected.push_back(line);
  }
  TempDir dir;
  const WString path = dir.Write("kept-bytes.txt", bytes);
  const std::pair<std::size_t, Reading> ways[] = {{7, Reading::kBlocks}, {4096, Reading::kBlocks}, {7, Reading::kMapped}};
  for (const auto& [block, reading] : ways) {
    CTextArena arena;
    KeptByteTable table;
    std::vector<CKeptText> kept;
    {
      CReportText lines(&arena, block, reading, &table);
      ASSERT_EQ(lines.Open(path), kErrorSuccess);
      WStringView line;
      for (std::size_t i = 0; lines.Next(&line, codePageOf(i)); ++i) {
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(line, expected[i]) << i;
        kept.push_back(i % 2 == 0 ? lines.KeepText(line) : lines.KeepText(line.substr(3)));
      }
    }  // the reader is gone; its kept blocks and its mapping live in the arena
    ASSERT_EQ(kept.size(), expected.size());
    ASSERT_TRUE(table.set);
    EXPECT_EQ(table.units[0xE9], u'\u00E9');  // 1252, not 1251's letter
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].IsBytes(), i < 60 && i != 30) << i << ", block of " << block;
      WString scratch;
      EXPECT_EQ(WString(kept[i].Text(&table, &scratch)), i % 2 == 0 ? expected[i] : expected[i].substr(3))
          << i << ", block of " << block;
    }
  }
  // Without a table given, and for UTF-16 text, lines are kept as units.
  CTextArena arena;
  CReportText lines(&arena, 4096, Reading::kBlocks);
  ASSERT_EQ(lines.Open(path), kErrorSuccess);
  WStringView line;
  ASSERT_TRUE(lines.Next(&line, 1252));
  EXPECT_FALSE(lines.KeepText(line).IsBytes());
  KeptByteTable table;
  const WString unicode = dir.Write("kept-units.txt", Utf16LeBytes(u"one\r\ntwo"));
  CReportText units(&arena, 4096, Reading::kBlocks, &table);
  ASSERT_EQ(units.Open(unicode), kErrorSuccess);
  ASSERT_TRUE(units.Next(&line, 1252));
  EXPECT_FALSE(units.KeepText(line).IsBytes());
  EXPECT_FALSE(table.set);
}

// A line longer than kMaxLineBytes ends the data as an error, however the
// file is read; a line of exactly that length is still a line.
TEST(ReportText, ALineLongerThanTheBoundEndsTheDataAsAnError) {
  TempDir dir;
  const auto eightBit = [&dir](const char* name, std::size_t length) {
    return dir.Write(name, "ab\r\n" + std::string(length, 'x') + "\r\nafter\r\n");
  };
  const auto utf16 = [&dir](const char* name, std::size_t units) {
    return dir.Write(name, Utf16LeBytes(u"ab\r\n" + WString(units, u'x') + u"\r\nafter\r\n"));
  };
  const struct {
    const char* what;
    WString path;
    std::size_t longLine;  // units of the long line when it is read; 0 when refused
    bool last = false;     // the long line ends the file, without a break
  } cases[] = {
      {"8-bit at the bound", eightBit("at.qrp", kMaxLineBytes), kMaxLineBytes},
      {"8-bit at the bound, last", dir.Write("last.qrp", "ab\r\n" + std::string(kMaxLineBytes, 'x')), kMaxLineBytes,
       true},
      {"8-bit over the bound", eightBit("over.qrp", kMaxLineBytes + 1), 0},
      {"UTF-16 over the bound", utf16("over16.qrp", kMaxLineBytes / 2 + 1), 0},
  };
  for (const auto& c : cases) {
    for (const Reading reading : {Reading::kBlocks, Reading::kMapped, Reading::kLineReader}) {
      CTextArena kept;
      CReportText text(&kept, CReportText::kBlockUnits, reading);
      ASSERT_EQ(text.Open(c.path), kErrorSuccess) << c.what;
      std::vector<std::size_t> sizes;
      WStringView line;
      while (text.Next(&line, 1252)) sizes.push_back(line.size());
      const int mode = static_cast<int>(reading);
      if (c.longLine > 0) {
        const std::vector<std::size_t> expected =
            c.last ? std::vector<std::size_t>{2, c.longLine} : std::vector<std::size_t>{2, c.longLine, 5};
        EXPECT_EQ(sizes, expected) << c.what << ", reading " << mode;
        EXPECT_EQ(text.Status(), kErrorSuccess) << c.what << ", reading " << mode;
      } else {
        EXPECT_EQ(sizes, std::vector<std::size_t>{2}) << c.what << ", reading " << mode;
        EXPECT_EQ(text.Status(), kErrorInvalidData) << c.what << ", reading " << mode;
        EXPECT_FALSE(text.Next(&line, 1252)) << c.what << ", reading " << mode;
      }
    }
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
