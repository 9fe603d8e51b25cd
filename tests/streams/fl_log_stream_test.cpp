/*
 * Checks the update agent's log cipher first on byte arrays, then through files written to a
 * temporary folder and read back as lines. Log bytes come from BuildUpdateAgentLog, or from a
 * hand-made length field followed by Encipher when a test needs a broken record.
 * CFlLogFileInputStream deciphers the file and CLineReaderA cuts its output into lines, while
 * IsUpdateAgentLog is asked separately whether a file counts as such a log. The cipher starts
 * afresh with each record, so a piece enciphered on its own can be appended to a finished log.
 */
#include "streams/fl_log_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streams/line_reader.h"
#include "tests/streams/stream_test_util.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using namespace std::string_literals;
using testing::ReadAllLines;
using testing::TempDir;

using Records = std::vector<std::string>;

// Gives the four length bytes that stand before a record, lowest byte first: 8192 is 0x2000 and
// becomes 00 20 00 00.
std::string LengthField(std::uint32_t n) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  return out;
}

// Uses EXPECT rather than ASSERT because ASSERT can't be used in a function that returns a value.
// The reader works on a pointer to the stream, so the stream is declared first and outlives it.
WStringArray ReadLog(const WString& path) {
  CFlLogFileInputStream stream;
  EXPECT_TRUE(stream.Open(path));
  CLineReaderA reader(&stream, 1252);
  WStringArray lines = ReadAllLines(reader, 1252);
  // Once the reader has run dry, the stream itself must report the end too.
  EXPECT_EQ(stream.Read(), -1);
  return lines;
}

TEST(UpdateAgentCipher, DeciphersTheType1Way) {
  // Worked out by hand from the definition: the first plain byte is the cipher
  // byte XOR the key's high byte, and the state moves on with each cipher byte.
  const std::uint8_t cipher[5] = {0x00, 0x10, 0x20, 0xFF, 0x80};
  std::uint8_t plain[5];
  ASSERT_EQ(Decipher(plain, 5, cipher, 5, 55665), 0);  // the eexec key
  EXPECT_EQ(std::vector<std::uint8_t>(plain, plain + 5), (std::vector<std::uint8_t>{0xD9, 0xCB, 0xC4, 0x32, 0x59}));
  // The first cipher byte is 0x00, so the first plain byte is the key's high byte itself: 0xD9 for
  // 55665 (0xD971), 0x3A here.
  ASSERT_EQ(Decipher(plain, 5, cipher, 5, kUpdateAgentLogKey), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(plain, plain + 5), (std::vector<std::uint8_t>{0x3A, 0xFF, 0x63, 0x90, 0xCE}));

  // The s suffix keeps the zero byte and the 0xFF after it in the text, so the round trip covers
  // both ends of the byte range.
  const std::string text = "2024-05-01 12:00:00 update started\r\n\0\xFF"s;
  const std::string sealed = Encipher(text);
  EXPECT_NE(sealed, text);
  std::vector<std::uint8_t> back(text.size());
  ASSERT_EQ(Decipher(back.data(), static_cast<std::int32_t>(back.size()),
                     reinterpret_cast<const std::uint8_t*>(sealed.data()), static_cast<std::int32_t>(sealed.size()),
                     kUpdateAgentLogKey),
            0);
  EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

TEST(UpdateAgentCipher, DecipherArguments) {
  const std::uint8_t in[4] = {1, 2, 3, 4};
  std::uint8_t out[8];
  struct Case {
    const char* what;
    std::uint8_t* output;
    std::int32_t outputSize;
    const std::uint8_t* input;
    std::int32_t inputLength;
    std::int32_t result;
    std::size_t zeroed;  // bytes of `out` that must be zero afterwards
  };
  // A failed call still clears the output if there is one with a size above 0. A short output is
  // no failure: with size 2 and four input bytes, two are deciphered and the result is 0.
  const Case cases[] = {
      {"no output", nullptr, 8, in, 4, -1, 0},
      {"output size 0", out, 0, in, 4, -1, 0},
      {"no input: output still cleared", out, 8, nullptr, 4, -1, 8},
      {"input length 0", out, 8, in, 0, -1, 8},
      {"input length negative", out, 8, in, -3, -1, 8},
      {"output smaller than input", out, 2, in, 4, 0, 0},
      {"whole output cleared past the input", out, 8, in, 4, 0, 4},
  };
  for (const Case& c : cases) {
    // Refilled for each case with a value that is neither zero nor left over, so cleared and
    // untouched bytes can be told apart.
    std::fill(std::begin(out), std::end(out), 0xEE);
    EXPECT_EQ(Decipher(c.output, c.outputSize, c.input, c.inputLength, kUpdateAgentLogKey), c.result) << c.what;
    // Where the zeros must begin: after the deciphered bytes on success, at the start on failure.
    // Size 8 with four input bytes gives 4, so out[4] to out[7] must be zero.
    const std::size_t written = c.result == 0 ? static_cast<std::size_t>(std::min(c.outputSize, c.inputLength)) : 0;
    for (std::size_t i = written; i < written + c.zeroed; ++i) {
      EXPECT_EQ(out[i], 0) << c.what << " at " << i;
    }
    // Nothing is written past the output size.
    if (c.output && c.outputSize < 8) {
      for (std::size_t i = static_cast<std::size_t>(std::max(c.outputSize, 0)); i < 8; ++i) {
        EXPECT_EQ(out[i], 0xEE) << c.what << " at " << i;
      }
    }
  }
}

TEST(UpdateAgentLog, ReadsOneLinePerRecord) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    WStringArray lines;
  };
  const Records alphaBeta = {"alpha", "beta"};
  // Each record gives one line, even when dropping CR and LF leaves it empty. Data that ends early
  // doesn't lose what was read: a length of 100 followed by three bytes still gives "bet", whereas
  // a length outside the range, or one cut short, adds no line.
  const Case cases[] = {
      {"header and two records", BuildUpdateAgentLog(alphaBeta, true), {u"alpha", u"beta"}},
      {"the same without the header", BuildUpdateAgentLog(alphaBeta, false), {u"alpha", u"beta"}},
      {"header line with more text", "Freshlane Log v2.1 (x64)\n" + BuildUpdateAgentLog(alphaBeta, false),
       {u"alpha", u"beta"}},
      {"CR LF inside records are dropped", BuildUpdateAgentLog(Records{"alpha\r\n", "be\rta", "\r\n"}, true),
       {u"alpha", u"beta", u""}},
      {"a zero byte ends the record's text", BuildUpdateAgentLog(Records{"al\0pha"s, "beta"}, true),
       {u"al", u"beta"}},
      {"ANSI text after an ASCII first record", BuildUpdateAgentLog(Records{"alpha", "caf\xE9"}, false),
       {u"alpha", u"caf\u00E9"}},
      {"length 0 ends the data", BuildUpdateAgentLog(Records{"alpha"}, true) + LengthField(0) + Encipher("beta"),
       {u"alpha"}},
      {"length 8192 ends the data",
       BuildUpdateAgentLog(Records{"alpha"}, true) + LengthField(8192) + Encipher(std::string(8192, 'x')), {u"alpha"}},
      {"length cut short ends the data", BuildUpdateAgentLog(Records{"alpha"}, true) + "\x05\x00"s, {u"alpha"}},
      {"record cut short", BuildUpdateAgentLog(Records{"alpha"}, true) + LengthField(100) + Encipher("bet"),
       {u"alpha", u"bet"}},
  };
  for (const Case& c : cases) {
    const WString path = dir.Write("fl.log", c.bytes);
    // The probe must accept even the logs with damaged tails, since their first record is whole.
    ASSERT_TRUE(IsUpdateAgentLog(path)) << c.what;
    EXPECT_EQ(ReadLog(path), c.lines) << c.what;
  }
}

TEST(UpdateAgentLog, LongestRecord) {
  TempDir dir;
  // The differing last character shows that the record's final byte arrives intact, and "next"
  // that reading resumes exactly at the following length field.
  std::string longest(kMaxUpdateAgentRecord, 'l');
  longest.back() = 'L';
  const WString path = dir.Write("fl.log", BuildUpdateAgentLog(Records{longest, "next"}, true));
  const WStringArray lines = ReadLog(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], FromAscii(longest));
  EXPECT_EQ(lines[1], u"next");
}

TEST(UpdateAgentLog, Probe) {
  TempDir dir;
  // A first record whose plain text has a byte of 128 or more within its first
  // 32 bytes is not the agent's; beyond them it does not matter.
  const std::string high5 = "abcd\x80" + std::string(40, 'e');
  // The high byte is at index 32, the first position past the checked range; in high5 it is at
  // index 4, well inside.
  const std::string high32 = std::string(32, 'a') + "\x80";
  struct Case {
    const char* what;
    std::string bytes;
    bool probe;
  };
  // The probe judges by the first record's length and opening bytes, and doesn't need the whole
  // record: a length of 8191 with three bytes behind it passes. Plain text fails on its length, as
  // "2024" read lowest byte first is 0x34323032, far above 8191. A header is skipped only if a
  // line feed ends it.
  const Case cases[] = {
      {"log", BuildUpdateAgentLog(Records{"alpha"}, false), true},
      {"log with header", BuildUpdateAgentLog(Records{"alpha"}, true), true},
      {"high byte at 5", BuildUpdateAgentLog(Records{high5}, false), false},
      {"high byte at 33", BuildUpdateAgentLog(Records{high32}, false), true},
      {"high byte in the second record", BuildUpdateAgentLog(Records{"a", high5}, false), true},
      {"plain text", "2024-05-01 update started\r\n", false},
      {"length 0", LengthField(0) + "abc", false},
      {"length 8192", LengthField(8192) + Encipher("abc"), false},
      {"length 8191", LengthField(8191) + Encipher("abc"), true},
      {"three bytes", "\x01\x00\x00"s, false},
      {"header only", "Freshlane Log\r\n", false},
      {"header without a line feed", "Freshlane Log" + BuildUpdateAgentLog(Records{"alpha"}, false), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUpdateAgentLog(dir.Write("fl.log", c.bytes)), c.probe) << c.what;
  // A file that can't be opened gives a plain false, just like one with the wrong content.
  EXPECT_FALSE(IsUpdateAgentLog(dir.W("missing.log")));
  EXPECT_FALSE(IsUpdateAgentLog(u""));

  // What the probe turns down is read as plain bytes.
  CLineReaderAuto reader;
  ASSERT_EQ(reader.Open(dir.Write("fl.log", BuildUpdateAgentLog(Records{high5}, false))), kErrorSuccess);
  EXPECT_EQ(reader.kind(), CLineReaderAuto::Kind::kBytes);
}

// One stream object goes through all the steps: after three refused opens it must act as closed,
// with Read giving -1 and Close false, and still be able to open a proper log.
TEST(UpdateAgentLog, StreamLifecycle) {
  TempDir dir;
  CFlLogFileInputStream stream;
  EXPECT_FALSE(stream.Open(u""));
  EXPECT_FALSE(stream.Open(dir.W("missing.log")));
  EXPECT_FALSE(stream.Open(dir.Write("plain.txt", "plain text\r\n")));
  EXPECT_EQ(stream.Read(), -1);
  EXPECT_FALSE(stream.Close());

  ASSERT_TRUE(stream.Open(dir.Write("fl.log", BuildUpdateAgentLog(Records{"ab"}, false))));
  const std::vector<std::int32_t> expected = {'a', 'b', '\n', '\r'};  // LF CR: one break to the readers
  // The stream adds the break after the record's text itself, so two bytes of text come out as
  // four units.
  EXPECT_EQ(testing::ReadAllUnits(stream), expected);
  EXPECT_EQ(stream.Read(), -1);
  EXPECT_TRUE(stream.Close());
}

}  // namespace
}  // namespace solvix
