#include "streams/secure_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/streams/stream_test_util.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using namespace std::string_literals;
using testing::ReadAllLines;
using testing::ReadAllUnits;
using testing::ShippedRuleFileKey;
using testing::TempDir;
using testing::UnitsOf;

std::vector<std::int32_t> LittleEndianUnits(std::string_view bytes) {
  std::vector<std::int32_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  return units;
}

WString SampleText(std::size_t units) {
  WString text;
  for (std::size_t i = 0; i < units; ++i)
    text.push_back(i % 40 == 39 ? u'\n' : static_cast<char16_t>(u'A' + (i * 13) % 26 + (i % 7 == 0 ? 0x3000 : 0)));
  return text;
}

// The units of a rule file read to its end; *failed tells whether a step
// failed to decipher. The file is read both from its path and from its bytes
// in memory (as a signed bundle hands them out), which must give the same.
std::vector<std::int32_t> ReadFile(const WString& path, bool* failed, const RuleFileKey& key = ShippedRuleFileKey()) {
  CSecureUnicodeFileInputStream stream(key);
  EXPECT_TRUE(stream.Open(path));
  EXPECT_FALSE(stream.HasFailed());
  std::vector<std::int32_t> units = ReadAllUnits(stream);
  EXPECT_EQ(stream.Read(), -1);  // an ended stream stays ended
  *failed = stream.HasFailed();

  std::string bytes;
  EXPECT_EQ(ReadWholeFile(path, &bytes), kErrorSuccess);
  CSecureUnicodeFileInputStream fromBytes(key);
  EXPECT_TRUE(fromBytes.OpenBytes(bytes));
  EXPECT_EQ(ReadAllUnits(fromBytes), units);
  EXPECT_EQ(fromBytes.Read(), -1);
  EXPECT_EQ(fromBytes.HasFailed(), *failed);
  return units;
}

// Plain bytes enciphered block by block with no padding added.
std::string RawEncipher(std::string plain) {
  CAes256Ecb aes;
  EXPECT_EQ(aes.Init(ShippedRuleFileKey().bytes.data(), CAes256Ecb::Direction::kEncipher), kErrorSuccess);
  auto* p = reinterpret_cast<std::uint8_t*>(plain.data());
  EXPECT_EQ(aes.Process(p, p, plain.size()), kErrorSuccess);
  return plain;
}

TEST(RuleFileKey, ParsesExactlyThirtyTwoHexDigits) {
  RuleFileKey key;
  ASSERT_TRUE(ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", &key));
  // The characters' codes are the key as they stand: no hex decoding.
  EXPECT_EQ(key.bytes[0], '7');
  EXPECT_EQ(key.bytes[1], 'f');
  EXPECT_EQ(key.bytes[2], 'A');
  EXPECT_EQ(key.bytes[31], 'E');

  const RuleFileKey before = key;
  for (const char16_t* bad : {u"", u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0", u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E0",
                              u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0G", u" fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E",
                              u"\uFF17fA3c9E1b5D04a8F6e2C9b1D3f5A7c0"}) {
    EXPECT_FALSE(ParseRuleFileKey(bad, &key)) << ToUtf8(bad);
    EXPECT_EQ(key.bytes, before.bytes);
  }
  EXPECT_FALSE(ParseRuleFileKey(u"7fA3c9E1b5D04a8F6e2C9b1D3f5A7c0E", nullptr));
}

TEST(SecureStream, RoundTripsTextOfEveryShape) {
  TempDir dir;
  struct Case {
    const char* what;
    std::size_t units;
    std::size_t fileLength;
  };
  const Case cases[] = {
      {"no text: the mark and a padding block", 0, 16},
      {"one step short of 256", 118, 240},
      {"exactly 256 bytes", 126, 256},
      {"one block over 256", 127, 272},
      {"text ending in a whole block gets a full padding block", 127 + 8, 288},
      {"exactly 512 bytes", 254, 512},
      {"many steps", 5000, 10016},
      {"more than one read from the file", 140000, 280016},
  };
  for (const Case& c : cases) {
    const WString text = SampleText(c.units);
    const std::string cipher = EncipherRuleText(ShippedRuleFileKey(), text);
    EXPECT_EQ(cipher.size(), c.fileLength) << c.what;
    const WString path = dir.Write("rules.db", cipher);
    bool failed = true;
    EXPECT_EQ(ReadFile(path, &failed), UnitsOf(u"\uFEFF" + text)) << c.what;
    EXPECT_FALSE(failed) << c.what;
  }
}

TEST(SecureStream, FilesThatAreNotWholeBlocks) {
  TempDir dir;
  constexpr std::size_t kRead = CSecureUnicodeFileInputStream::kReadSize;
  // Longer than the first read from the file.
  const std::string plain = testing::Utf16LeBytes(SampleText(CSecureUnicodeFileInputStream::kReadSize / 2 + 8000));
  const std::string cipher = EncipherRuleBytes(ShippedRuleFileKey(), plain);
  struct Case {
    const char* what;
    std::size_t length;    // of the file: the head of a good ciphertext
    std::size_t unitsOut;  // units handed out before the stream ends
  };
  const Case cases[] = {
      {"empty", 0, 0},
      {"one byte", 1, 0},
      {"a block less one byte", 15, 0},
      {"255 bytes: one failing final step", 255, 0},
      // The first step deciphers all but the last 32 bytes; the final step
      // over 32 + 1 bytes fails.
      {"257 bytes", 257, 112},
      {"511 bytes: the second read is short, so final", 511, 112},
      {"513 bytes", 513, 240},
      // The same past the first read from the file.
      {"a read and one byte", kRead + 1, (kRead - 32) / 2},
      {"a read and 300 bytes", kRead + 300, (kRead + 256 - 32) / 2},
  };
  for (const Case& c : cases) {
    const WString path = dir.Write("rules.db", cipher.substr(0, c.length));
    bool failed = false;
    EXPECT_EQ(ReadFile(path, &failed), LittleEndianUnits(plain.substr(0, 2 * c.unitsOut))) << c.what;
    EXPECT_TRUE(failed) << c.what;
  }
}

TEST(SecureStream, OddPlainLengthDropsTheLastByte) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string plain;
  };
  const Case cases[] = {
      {"one byte", "\xFF"},
      {"three bytes", "\xFF\xFE" "a"},
      {"five bytes", "\xFF\xFE" "a\0b"s},
      {"odd, over several steps", testing::Utf16LeBytes(SampleText(300)) + "z"},
      {"odd, two steps", testing::Utf16LeBytes(SampleText(143)) + "z"},
  };
  for (const Case& c : cases) {
    const WString path = dir.Write("rules.db", EncipherRuleBytes(ShippedRuleFileKey(), c.plain));
    bool failed = true;
    EXPECT_EQ(ReadFile(path, &failed), LittleEndianUnits(c.plain)) << c.what;
    EXPECT_FALSE(failed) << c.what;
  }
}

TEST(SecureStream, BadPaddingEndsTheStreamAfterTheTextBeforeIt) {
  TempDir dir;
  const std::string good = testing::Utf16LeBytes(SampleText(300));  // 602 bytes
  struct Case {
    const char* what;
    std::size_t plainLength;  // a whole number of blocks, enciphered without padding
    char lastByte;
    std::size_t unitsOut;
  };
  const Case cases[] = {
      // 512 bytes: two updates hand out 224 + 256 bytes, the final step over
      // the held 32 finds the padding wrong.
      {"512 bytes, last byte 0", 512, '\0', 240},
      {"512 bytes, last byte 17", 512, '\x11', 240},
      {"544 bytes, last byte 0", 544, '\0', 240},
      {"under one step: nothing", 240, '\0', 0},
  };
  for (const Case& c : cases) {
    std::string plain = good.substr(0, c.plainLength);
    plain.back() = c.lastByte;
    const WString path = dir.Write("rules.db", RawEncipher(plain));
    bool failed = false;
    EXPECT_EQ(ReadFile(path, &failed), LittleEndianUnits(plain.substr(0, 2 * c.unitsOut))) << c.what;
    EXPECT_TRUE(failed) << c.what;
  }
}

TEST(SecureStream, WrongKeyGivesNoText) {
  TempDir dir;
  RuleFileKey other;
  ASSERT_TRUE(ParseRuleFileKey(u"0123456789abcdef0123456789ABCDEF", &other));
  for (std::size_t units : {10u, 2000u}) {
    const WString text = SampleText(units);
    const WString path = dir.Write("rules.db", EncipherRuleText(ShippedRuleFileKey(), text));
    const std::vector<std::int32_t> expected = UnitsOf(u"\uFEFF" + text);
    bool failed = false;
    const std::vector<std::int32_t> got = ReadFile(path, &failed, other);
    EXPECT_TRUE(failed) << units;
    // Whole steps come out as noise; the final step's padding check fails.
    ASSERT_LT(got.size(), expected.size()) << units;
    EXPECT_FALSE(!got.empty() && std::equal(got.begin(), got.end(), expected.begin())) << units;
    EXPECT_EQ(got.empty(), units == 10u) << units;
  }
}

TEST(SecureStream, BytesInBatchesGiveWhatTheFileGives) {
  // Batches of every size over a text longer than one read from the file.
  const WString text = SampleText(CSecureUnicodeFileInputStream::kReadSize / 2 + 3000);
  const std::string cipher = EncipherRuleText(ShippedRuleFileKey(), text);
  for (std::size_t batch : {1u, 7u, 128u, 4096u, 200000u}) {
    CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
    ASSERT_TRUE(stream.OpenBytes(cipher));
    std::vector<char16_t> units(batch);
    WString got;
    for (std::size_t n; (n = stream.ReadUnits(units.data(), batch)) > 0;) got.append(units.data(), n);
    EXPECT_EQ(got, u"\uFEFF" + text) << batch;
    EXPECT_FALSE(stream.HasFailed()) << batch;
  }
  // One stream serves one file: after Close, bytes are refused too.
  CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
  stream.Close();
  EXPECT_FALSE(stream.OpenBytes(cipher));
}

TEST(SecureStream, OneFilePerStream) {
  TempDir dir;
  const WString path = dir.Write("rules.db", EncipherRuleText(ShippedRuleFileKey(), u"ab"));
  CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
  EXPECT_EQ(stream.Read(), -1);  // not open yet
  EXPECT_FALSE(stream.Open(u""));
  EXPECT_FALSE(stream.Open(dir.W("missing.db")));
  ASSERT_TRUE(stream.Open(path));
  EXPECT_EQ(stream.Read(), 0xFEFF);
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(stream.Read(), -1);
  EXPECT_FALSE(stream.Open(path));  // the key went with Close
  EXPECT_TRUE(stream.Close());      // always true
}

TEST(SecureStream, ReadUnitsInAnyBatchGivesWhatReadGives) {
  // Batches large enough are deciphered straight into the caller's units,
  // the rest of a batch a step at a time; good files and files whose final
  // step fails alike, past the end of the first read from the file too.
  TempDir dir;
  const std::string good =
      EncipherRuleText(ShippedRuleFileKey(), SampleText(CSecureUnicodeFileInputStream::kReadSize / 2 + 20000));
  struct File {
    const char* what;
    std::string bytes;
  };
  const File files[] = {
      {"short", EncipherRuleText(ShippedRuleFileKey(), SampleText(100))},
      {"one step and a block", EncipherRuleText(ShippedRuleFileKey(), SampleText(127))},
      {"several reads", good},
      {"cut short past the first read", good.substr(0, CSecureUnicodeFileInputStream::kReadSize + 300)},
  };
  for (const File& f : files) {
    const WString path = dir.Write("rules.db", f.bytes);
    bool failedBefore = false;
    const std::vector<std::int32_t> expected = ReadFile(path, &failedBefore);
    for (std::size_t batch : {1u, 7u, 127u, 128u, 129u, 300u, 4096u, 32768u, 100000u}) {
      CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
      ASSERT_TRUE(stream.Open(path));
      std::vector<char16_t> units(batch);
      std::vector<std::int32_t> got;
      for (std::size_t n; (n = stream.ReadUnits(units.data(), batch)) > 0;) {
        got.insert(got.end(), units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < batch) break;  // a short batch is the end
      }
      EXPECT_EQ(stream.ReadUnits(units.data(), batch), 0u);
      EXPECT_EQ(got, expected) << f.what << " in batches of " << batch;
      EXPECT_EQ(stream.HasFailed(), failedBefore) << f.what << " in batches of " << batch;
    }
  }
}

TEST(SecureStream, UnderALineReader) {
  TempDir dir;
  WString text = u"id=TRB-001\r\nexist_file_and=%windir%\\notepad.exe\r\n\r\n";
  for (int i = 0; i < 60; ++i) text += u"compare_regvalue_sz_or=HKLM\\Software\\Vaultline,Version,==,1." + FromAscii(std::to_string(i)) + u"\r\n";
  const WString path = dir.Write("rules.db", EncipherRuleText(ShippedRuleFileKey(), text));
  CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
  ASSERT_TRUE(stream.Open(path));
  CLineReaderW reader(&stream);
  const WStringArray lines = ReadAllLines(reader);
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_EQ(lines[0], u"id=TRB-001");  // the mark is gone
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines[62], u"compare_regvalue_sz_or=HKLM\\Software\\Vaultline,Version,==,1.59");
}

#ifdef _WIN32
TEST(SecureStream, FileIsSharedWithReadersOnlyWhileOpen) {
  TempDir dir;
  const WString path = dir.Write("rules.db", EncipherRuleText(ShippedRuleFileKey(), u"ab"));
  CSecureUnicodeFileInputStream stream(ShippedRuleFileKey());
  ASSERT_TRUE(stream.Open(path));
  // Another stream of the same file (another engine set) reads it too.
  CSecureUnicodeFileInputStream second(ShippedRuleFileKey());
  ASSERT_TRUE(second.Open(path));
  CLineReaderW reader(&second);
  EXPECT_EQ(ReadAllLines(reader), WStringArray{u"ab"});
  // Nobody writes it meanwhile.
  CFile other;
  EXPECT_EQ(other.Open(path, FileAccess::kReadWrite), kErrorSharingViolation);
  EXPECT_EQ(other.Open(path, FileAccess::kWrite), kErrorSharingViolation);
  stream.Close();
  second.Close();
  EXPECT_EQ(other.Open(path, FileAccess::kReadWrite), kErrorSuccess);
}
#endif

}  // namespace
}  // namespace solvix
