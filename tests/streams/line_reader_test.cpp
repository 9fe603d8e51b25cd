#include "streams/line_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "streams/encoded_line.h"
#include "streams/fl_log_stream.h"
#include "tests/streams/stream_test_util.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using namespace std::string_literals;
using testing::CUnitStream;
using testing::ReferenceLinesA;
using testing::ReferenceLinesW;
using testing::ReadAllLines;
using testing::TempDir;
using testing::UnitsOf;

struct AssemblyCase {
  const char* what;
  std::string bytes;
  WStringArray lines;
};

// Line assembly is the same over bytes and over code units.
const AssemblyCase kAssemblyCases[] = {
    {"CR LF breaks keep empty lines", "ab\r\n\r\ncd\r\n", {u"ab", u"", u"cd"}},
    {"LF LF is one break", "ab\n\ncd", {u"ab", u"cd"}},
    {"CR CR is one break", "ab\r\rcd", {u"ab", u"cd"}},
    {"LF CR is one break", "ab\n\rcd\r\n", {u"ab", u"cd"}},
    {"three LF leave one empty line", "a\n\n\nb", {u"a", u"", u"b"}},
    {"last line without a break", "ab\r\ncd", {u"ab", u"cd"}},
    {"nothing", "", {}},
    {"a lone break is an empty line", "\n", {u""}},
    {"two CR LF are two empty lines", "\r\n\r\n", {u"", u""}},
    {"blanks are text", " \t \r\n", {u" \t "}},
};

TEST(LineReaderA, AssemblesLines) {
  for (const AssemblyCase& c : kAssemblyCases) {
    CUnitStream stream(UnitsOf(c.bytes));
    CLineReaderA reader(&stream, 1252);
    EXPECT_EQ(ReadAllLines(reader, 1252), c.lines) << c.what;
    WString line = u"left alone?";
    EXPECT_FALSE(reader.ReadLine(line, 1252)) << c.what;  // the end stays the end
  }
}

TEST(LineReaderW, AssemblesLines) {
  for (const AssemblyCase& c : kAssemblyCases) {
    CUnitStream stream(UnitsOf(c.bytes));
    CLineReaderW reader(&stream);
    EXPECT_EQ(ReadAllLines(reader), c.lines) << c.what;
  }
}

TEST(LineReaderA, PeeksWithoutReadingTwice) {
  // Each unit is read from the stream once; the end, once seen, stays peeked.
  CUnitStream stream(UnitsOf("ab\r\ncd\n\nef"s));
  CLineReaderA reader(&stream, 1252);
  EXPECT_EQ(ReadAllLines(reader, 1252), (WStringArray{u"ab", u"cd", u"ef"}));
  EXPECT_EQ(stream.reads(), 10u + 1u);
}

TEST(LineReaderA, BytesAndCodePages) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t codePage;
    WStringArray lines;
  };
  const Case cases[] = {
      {"0xFF is text", "a\xFF" "b\r\nc", 1252, {u"a\u00FFb", u"c"}},
      {"a zero byte cuts the rest of its line", "ab\0cd\r\nef"s, 1252, {u"ab", u"ef"}},
      {"a zero byte first gives an empty line", "\0x\r\ny"s, 1252, {u"", u"y"}},
      {"code page 1252", "\x80\r\n", 1252, {u"\u20AC"}},
      {"UTF-8", "\xC3\xA9t\xC3\xA9\r\n", kCpUtf8, {u"\u00E9t\u00E9"}},
  };
  for (const Case& c : cases) {
    CUnitStream stream(UnitsOf(c.bytes));
    CLineReaderA reader(&stream, 1252);
    EXPECT_EQ(ReadAllLines(reader, c.codePage), c.lines) << c.what;
  }
}

TEST(LineReaderA, LeadBytesTakeTheirTrailByte) {
  // 0x81 is a lead byte in 949; CR and LF are no valid trail bytes, but the
  // lead byte takes the next byte whatever it is, so the break is swallowed.
  for (const char* trail : {"\n", "\r"}) {
    const std::string bytes = "a\x81"s + trail + "b\r\nc";
    CUnitStream dbcs(UnitsOf(bytes));
    CLineReaderA reader(&dbcs, 949);
    const WStringArray lines = ReadAllLines(reader, 949);
    ASSERT_EQ(lines.size(), 2u) << int(trail[0]);
    EXPECT_EQ(lines[0].front(), u'a');
    EXPECT_EQ(lines[0].back(), u'b');
    EXPECT_EQ(lines[1], u"c");

    // Without lead bytes the same bytes break where the CR or LF stands.
    CUnitStream single(UnitsOf(bytes));
    CLineReaderA plain(&single, 1252);
    EXPECT_EQ(ReadAllLines(plain, 1252).size(), 3u) << int(trail[0]);
  }
}

TEST(LineReaderA, DoubleByteText) {
  struct Case {
    const char* what;
    std::uint32_t codePage;
    std::string bytes;
    WStringArray lines;
  };
  const Case cases[] = {
      {"Korean", 949, "\xB0\xA1\xB3\xAA\r\n\xB4\xD9", {u"\uAC00\uB098", u"\uB2E4"}},
      // 0x5C after a lead byte is a trail byte, not a backslash.
      {"Japanese with trail byte 0x5C", 932, "\x83\x5C\x95\x5C\\\r\n", {u"\u30BD\u8868\\"}},
      {"lead byte at the end of the data", 949, "x\xB0\xA1\xB0", {}},
  };
  for (const Case& c : cases) {
    CUnitStream stream(UnitsOf(c.bytes));
    CLineReaderA reader(&stream, c.codePage);
    const WStringArray lines = ReadAllLines(reader, c.codePage);
    if (c.lines.empty()) {
      // How a lone lead byte converts is the code page's business; the line is there.
      ASSERT_EQ(lines.size(), 1u) << c.what;
      EXPECT_EQ(lines[0].substr(0, 2), u"x\uAC00") << c.what;
    } else {
      EXPECT_EQ(lines, c.lines) << c.what;
    }
  }
}

TEST(LineReaders, BreaksAtEveryOffsetAndAcrossBatches) {
  // Lines of every length up to a few words of units, and lines longer than
  // the readers take from a stream at once, with every kind of break.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {4095u, 4096u, 4097u, 9000u}) lengths.push_back(n);
  const char* breaks[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string bytes;
  WStringArray expected;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::string line(lengths[i], 'a');
    for (std::size_t k = 0; k < line.size(); ++k) line[k] = static_cast<char>('a' + (k + i) % 26);
    // A bare break after an empty line would join the two.
    bytes += line + (line.empty() ? "\r\n" : breaks[i % 4]);
    expected.push_back(FromAscii(line));
  }
  CUnitStream byteUnits(UnitsOf(bytes));
  CLineReaderA a(&byteUnits, 1252);
  EXPECT_EQ(ReadAllLines(a, 1252), expected);
  CUnitStream wideUnits(UnitsOf(bytes));
  CLineReaderW w(&wideUnits);
  EXPECT_EQ(ReadAllLines(w), expected);

  // The same over the file streams, whose blocks end at other places.
  TempDir dir;
  CFileInputStream file;
  ASSERT_TRUE(file.Open(dir.Write("a.txt", bytes)));
  CLineReaderA fromFile(&file, 1252);
  EXPECT_EQ(ReadAllLines(fromFile, 1252), expected);
  CUnicodeFileInputStream unicode;
  ASSERT_TRUE(unicode.Open(dir.Write("w.txt", testing::Utf16LeBytes(FromAscii(bytes)))));
  CLineReaderW fromUnicode(&unicode);
  EXPECT_EQ(ReadAllLines(fromUnicode), expected);
}

TEST(LineReaderA, LeadBytesAtEveryOffset) {
  for (std::size_t before = 0; before <= 20; ++before) {
    for (const char* trail : {"\xA1", "\n", "\r"}) {
      const std::string head(before, 'x');
      const std::string bytes = head + "\xB0" + trail + "yy\r\nz";
      CUnitStream stream(UnitsOf(bytes));
      CLineReaderA reader(&stream, 949);
      const WStringArray lines = ReadAllLines(reader, 949);
      ASSERT_EQ(lines.size(), 2u) << before << " " << int(trail[0]);
      EXPECT_EQ(lines[0].substr(0, before), FromAscii(head));
      if (trail[0] == '\xA1') {
        EXPECT_EQ(lines[0], FromAscii(head) + u"\uAC00yy");
      }
      EXPECT_EQ(lines[0].substr(lines[0].size() - 2), u"yy");
      EXPECT_EQ(lines[1], u"z");
    }
  }
}

// Every line up to the end of the data, taken as views (each copied before
// the next is asked for: a view lasts until then). The view after the last
// line is empty.
WStringArray ReadAllLineViews(CLineReaderW& reader) {
  WStringArray lines;
  WStringView line = u"not read";
  while (reader.ReadLineView(&line)) lines.emplace_back(line);
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(LineReaderW, RemovesTheMarkFromTheFirstNonEmptyLineOnly) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> units;
    WStringArray lines;
  };
  const Case cases[] = {
      {"mark first", {0xFEFF, 'a', '\r', '\n', 'b'}, {u"a", u"b"}},
      {"empty lines before it", {'\r', '\n', 0xFEFF, 'a'}, {u"", u"a"}},
      {"only the first", {0xFEFF, 'a', '\n', 0xFEFF, 'b'}, {u"a", u"\uFEFFb"}},
      {"not at the start of the first line", {'a', 0xFEFF, '\n', 0xFEFF, 'b'}, {u"a\uFEFF", u"\uFEFFb"}},
      {"a line of just the mark", {0xFEFF, '\r', '\n', 'b'}, {u"", u"b"}},
      {"zero units stay", {'a', 0, 'b'}, {WString(u"a\0b", 3)}},
  };
  for (const Case& c : cases) {
    CUnitStream stream(c.units);
    CLineReaderW reader(&stream);
    EXPECT_EQ(ReadAllLines(reader), c.lines) << c.what;
    CUnitStream again(c.units);
    CLineReaderW views(&again);
    EXPECT_EQ(ReadAllLineViews(views), c.lines) << c.what << " (views)";
  }
}

TEST(LineReaders, DecodeEncodedLines) {
  const std::string encoded = EncodeTraceLine("trace text \xE9");  // ANSI (1252 here)
  const std::string prefix = encoded.substr(0, 4);
  struct Case {
    const char* what;
    std::string line;
    WString expected;
  };
  const Case cases[] = {
      {"encoded", encoded, u"trace text \u00E9"},
      {"prefix, length not a multiple of four", prefix + "abc", FromAscii(prefix + "abc")},
      {"prefix in other case", ToUtf8(ToLower(FromAscii(encoded))), ToLower(FromAscii(encoded))},
      {"plain", "plain text", u"plain text"},
  };
  for (const Case& c : cases) {
    CUnitStream bytes(UnitsOf(c.line + "\r\nnext"));
    CLineReaderA a(&bytes, 1252);
    EXPECT_EQ(ReadAllLines(a, 1252), (WStringArray{c.expected, u"next"})) << c.what;
    CUnitStream units(UnitsOf(c.line + "\r\nnext"));
    CLineReaderW w(&units);
    EXPECT_EQ(ReadAllLines(w), (WStringArray{c.expected, u"next"})) << c.what;
    // Marked first: the mark goes before the line is decoded.
    std::vector<std::int32_t> marked = UnitsOf(c.line + "\r\nnext");
    marked.insert(marked.begin(), 0xFEFF);
    CUnitStream markedUnits(marked);
    CLineReaderW markedViews(&markedUnits);
    EXPECT_EQ(ReadAllLineViews(markedViews), (WStringArray{c.expected, u"next"})) << c.what << " (views)";
  }
}

struct ByteLinesCase {
  const char* what;
  std::string bytes;
  std::uint32_t leadByteCodePage;
  std::uint32_t codePage;
};

// Repeats `piece` until the text is at least `size` bytes long.
std::string Repeated(std::string_view piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

std::vector<ByteLinesCase> ByteLinesCases() {
  std::string lengths;  // ASCII lines of every length up to 40
  for (std::size_t n = 0; n <= 40; ++n) lengths += std::string(n, static_cast<char>('a' + n % 26)) + "\r\n";
  return {
      {"ASCII lines of every length", lengths, 1252, 1252},
      {"every kind of break", "a\r\nb\n\nc\r\rd\n\re\r\n\r\nf\n\n\ng\r", 1252, 1252},
      {"breaks only", "\r\n\r\n\n\r\r\n\n", 1252, 1252},
      {"code page 1252 text", Repeated("caf\xE9 \x80\x93q\x94 plain ASCII text here\r\n", 300), 1252, 1252},
      {"zero bytes", "ab\0cd\r\n\0\r\nef\0"s + Repeated("x", 40) + "\0\r\nlast\0"s, 1252, 1252},
      {"Korean among ASCII", Repeated("2024-05-01 [Svc] \xBD\xC7\xBD\xC3\xB0\xA3 \xB0\xCB\xBB\xE7: C:\\file\r\n", 400),
       949, 949},
      {"lead bytes before CR, LF and zero", "a\xB0\nb\r\nc\xB0\r\nd\xB0\0e\r\nf\xB0\r\r\ng", 949, 949},
      {"lead byte at the very end", "ab\r\ncd\xB0\xA1\xB0", 949, 949},
      {"lead byte alone", "\xB0", 949, 949},
      {"Japanese trail bytes below 0x80", Repeated("\x83\x5C\x95\x5C\\ \x93\xFA\x96\x7B\r\n", 200), 932, 932},
      {"lead bytes of one code page, text of another", "a\x81\nb\r\n\xB0\xA1\xB0\n", 949, 1252},
      {"text of a double-byte code page without its lead bytes", "a\xB0\nb\xB0\xA1\r\nc\xB0", 1252, 949},
      {"UTF-8", "\xC3\xA9t\xC3\xA9\r\n\xC3\r\nx\xE2\x82\r\n\xEC\x95\x88", kCpUtf8, kCpUtf8},
      {"US-ASCII: a high byte may become a break", "ab\x8A\r\ncd\x8A\x8D\r\nef", 1252, 20127},
      {"US-ASCII: a high byte may become the zero that ends the text", "ab\x80" "cd\r\n\xC1\x80\r\nef", 1252, 20127},
      {"encoded lines", EncodeTraceLine("trace text \xE9") + "\r\nplain\r\n" + EncodeTraceLine("second") + "\n",
       1252, 1252},
  };
}

TEST(LineReaderA, SameLinesWhereverBlocksEnd) {
  // Blocks of every small size put block ends at every place of every case:
  // a CR at a block's end before the LF in the next, a lead byte at a block's
  // end before its trail byte, ASCII runs cut short of sixteen bytes.
  std::vector<std::size_t> blockSizes;
  for (std::size_t n = 1; n <= 33; ++n) blockSizes.push_back(n);
  for (std::size_t n : {64u, 4096u, 1u << 20}) blockSizes.push_back(n);
  for (const ByteLinesCase& c : ByteLinesCases()) {
    const WStringArray expected = ReferenceLinesA(c.bytes, c.leadByteCodePage, c.codePage);
    for (std::size_t blockSize : blockSizes) {
      testing::CByteBlockStream stream(c.bytes, blockSize);
      CLineReaderA reader(&stream, c.leadByteCodePage);
      ASSERT_EQ(ReadAllLines(reader, c.codePage), expected) << c.what << ", blocks of " << blockSize;
    }
    // Streams that hand out units rather than bytes.
    CUnitStream units(UnitsOf(c.bytes));
    CLineReaderA reader(&units, c.leadByteCodePage);
    EXPECT_EQ(ReadAllLines(reader, c.codePage), expected) << c.what << ", units";
  }
}

TEST(LineReaderA, CodePageMayChangeFromLineToLine) {
  testing::CByteBlockStream stream("\xB0\xA1\r\n\xB0\xA1\r\n\xE9", 5);
  CLineReaderA reader(&stream, 1252);
  WString line;
  ASSERT_TRUE(reader.ReadLine(line, 949));
  EXPECT_EQ(line, u"\uAC00");
  ASSERT_TRUE(reader.ReadLine(line, 1252));
  EXPECT_EQ(line, u"\u00B0\u00A1");
  ASSERT_TRUE(reader.ReadLine(line, kCpAcp));
  EXPECT_EQ(line, MultiByteToWide("\xE9", kCpAcp));
  EXPECT_FALSE(reader.ReadLine(line, 1252));
}

TEST(LineReaderW, SameLinesWhereverBatchesEnd) {
  // The reader takes kBatch units at a time: breaks and marks on both sides
  // of the batch ends.
  const std::size_t batch = CLineReaderW::kBatch;
  struct Case {
    const char* what;
    WString tail;  // after a line that fills the batch up to its last unit
  };
  const Case cases[] = {
      {"CR LF across the batch end", u"\r\nnext"},
      {"LF LF across the batch end", u"\n\nnext"},
      {"LF then text", u"\nnext"},
      {"CR LF CR LF", u"\r\n\r\nnext\r\n"},
      {"break at the very end", u"\r"},
  };
  for (const Case& c : cases) {
    for (std::size_t before : {batch - 3, batch - 2, batch - 1, batch, 2 * batch - 1}) {
      WString text = u"\uFEFF";
      text.append(before - 1, u'a');
      text += c.tail;
      CUnitStream stream(UnitsOf(text));
      CLineReaderW reader(&stream);
      ASSERT_EQ(ReadAllLines(reader), ReferenceLinesW(text)) << c.what << " after " << before;
      // Lines that run over a batch end are gathered by the reader.
      CUnitStream again(UnitsOf(text));
      CLineReaderW views(&again);
      ASSERT_EQ(ReadAllLineViews(views), ReferenceLinesW(text)) << c.what << " after " << before << " (views)";
    }
  }
}

TEST(LineReaderW, BreaksNearChunkEndsAndStaleUnitsAfterAShortBatch) {
  // Breaks are found kChunk units at a time: lines of every length
  // around a chunk, then a last batch shorter than the one before it, whose
  // units beyond the data (the previous batch's, breaks among them) must
  // not count.
  const std::size_t batch = CLineReaderW::kBatch;
  const std::size_t chunk = CLineReaderW::kChunk;
  WString lines;
  for (std::size_t i = 0; lines.size() < batch; ++i) {
    lines.append(i % (2 * chunk + 3), u'a' + static_cast<char16_t>(i % 26));
    lines += i % 3 == 0 ? u"\r\n" : u"\n";
  }
  for (std::size_t tail : {std::size_t{1}, std::size_t{5}, chunk - 1, chunk, chunk + 1, 3 * chunk}) {
    WString text = lines.substr(0, batch);
    text.append(tail, u'z');
    CUnitStream stream(UnitsOf(text));
    CLineReaderW reader(&stream);
    ASSERT_EQ(ReadAllLines(reader), ReferenceLinesW(text)) << "tail " << tail;
    CUnitStream again(UnitsOf(text));
    CLineReaderW views(&again);
    ASSERT_EQ(ReadAllLineViews(views), ReferenceLinesW(text)) << "tail " << tail << " (views)";
  }
}

TEST(LineReaderW, RunsOfBreakUnitsAcrossWordAndBatchEnds) {
  // Break units pair up two by two along a run of them, also where the run
  // crosses the end of a word of kChunk units or of a batch; units with CR
  // or LF in one of their bytes are text.
  const std::size_t batch = CLineReaderW::kBatch;
  const std::size_t chunk = CLineReaderW::kChunk;
  const WString runs[] = {u"\n", u"\r\n", u"\n\n\n", u"\r\n\r\n", u"\r\r\r\r\r", u"\n\r\n\r\n\r\n", u"\r\n\r\n\r"};
  const WString text = u"ab\u010A\u0D00\uFF0D\u0A0Dc";
  for (const WString& run : runs) {
    for (std::size_t at : {chunk - 3, chunk - 2, chunk - 1, chunk, chunk + 1, 3 * chunk - 2, batch - 4, batch - 3,
                           batch - 2, batch - 1, batch}) {
      // The run at `at`, then lines of 0 to 6 units each followed by the
      // run, so that runs start at every offset of the later words.
      WString units(at, u'a');
      units += run;
      for (std::size_t k = 0; units.size() < batch + 3 * chunk; ++k) {
        units += text.substr(0, k % 7);
        units += run;
      }
      CUnitStream stream(UnitsOf(units));
      CLineReaderW reader(&stream);
      ASSERT_EQ(ReadAllLines(reader), ReferenceLinesW(units)) << "run " << run.size() << " at " << at;
      CUnitStream again(UnitsOf(units));
      CLineReaderW views(&again);
      ASSERT_EQ(ReadAllLineViews(views), ReferenceLinesW(units)) << "run " << run.size() << " at " << at << " (views)";
    }
  }
}

TEST(LineReaderAuto, PicksStreamAndReaderFromTheFile) {
  TempDir dir;
  const std::vector<std::string> records = {"alpha", "beta"};
  struct Case {
    const char* what;
    std::string bytes;
    CLineReaderAuto::Kind kind;
    WStringArray lines;
  };
  const Case cases[] = {
      {"UTF-16 with mark", testing::Utf16LeBytes(u"\uAC00 one\r\ntwo"), CLineReaderAuto::Kind::kUnicode,
       {u"\uAC00 one", u"two"}},
      {"UTF-16 mark only", "\xFF\xFE", CLineReaderAuto::Kind::kUnicode, {}},
      {"update-agent log", BuildUpdateAgentLog(records, true), CLineReaderAuto::Kind::kUpdateAgentLog,
       {u"alpha", u"beta"}},
      {"plain text", "one\r\ntwo\r\n", CLineReaderAuto::Kind::kBytes, {u"one", u"two"}},
      {"UTF-16 without mark is bytes", "a\0b\0"s, CLineReaderAuto::Kind::kBytes, {u"a"}},
      {"one byte 0xFF", "\xFF", CLineReaderAuto::Kind::kBytes, {u"\u00FF"}},
      {"empty", "", CLineReaderAuto::Kind::kBytes, {}},
  };
  for (const Case& c : cases) {
    CLineReaderAuto reader;
    ASSERT_EQ(reader.Open(dir.Write("file.txt", c.bytes)), kErrorSuccess) << c.what;
    EXPECT_EQ(reader.kind(), c.kind) << c.what;
    EXPECT_EQ(ReadAllLines(reader, 1252), c.lines) << c.what;
  }
}

TEST(LineReaderAuto, OpenErrors) {
  TempDir dir;
  WString line;
  CLineReaderAuto unopened;
  EXPECT_FALSE(unopened.ReadLine(line, 0));
  EXPECT_EQ(unopened.Open(dir.W("missing.txt")), kErrorFileNotFound);
  EXPECT_EQ(unopened.Open(dir.W("no-folder/missing.txt")), kErrorFileNotFound);
  EXPECT_EQ(unopened.Open(u""), kErrorFileNotFound);
  EXPECT_EQ(unopened.Open(dir.W()), kErrorAccessDenied);  // a folder is no file
  EXPECT_EQ(unopened.kind(), CLineReaderAuto::Kind::kNone);

  const WString path = dir.Write("a.txt", "x\r\n");
  EXPECT_EQ(unopened.Open(path), kErrorSuccess);  // failed attempts leave it free
  EXPECT_EQ(unopened.Open(path), kErrorAlreadyInitialized);
  EXPECT_EQ(ReadAllLines(unopened), (WStringArray{u"x"}));
}

}  // namespace
}  // namespace solvix
