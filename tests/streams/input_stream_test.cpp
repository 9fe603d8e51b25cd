#include "streams/input_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/streams/stream_test_util.h"
#include "tests/support/temp_dir.h"

namespace solvix {
namespace {

using testing::ReadAllUnits;
using testing::TempDir;
using testing::UnitsOf;
using namespace std::string_literals;

std::string AllByteValues(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

TEST(FileInputStream, HandsOutEveryByteAcrossBlocks) {
  TempDir dir;
  // 0xFF and zero bytes are data, never the end; lengths around the block size.
  constexpr std::size_t kBlock = CFileBlock::kBlockSize;
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                             3 * std::size_t{4096} + 5, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 5}) {
    const std::string bytes = AllByteValues(length) + "\xFF\x00\xFF\x00"s;
    const WString path = dir.Write("bytes.bin", bytes);
    CFileInputStream stream;
    ASSERT_TRUE(stream.Open(path));
    EXPECT_EQ(ReadAllUnits(stream), UnitsOf(bytes)) << length;
    EXPECT_EQ(stream.Read(), -1);  // and stays at the end
    EXPECT_EQ(stream.Read(), -1);
    EXPECT_TRUE(stream.Close());
  }
}

TEST(FileInputStream, ReadAndReadUnitsTakeTurns) {
  // Units in batches are the same units, in the same order, as one by one;
  // the two ways share one position. Batches cross the blocks.
  TempDir dir;
  const std::string bytes = AllByteValues(2 * CFileBlock::kBlockSize + 10000);
  CFileInputStream stream;
  ASSERT_TRUE(stream.Open(dir.Write("bytes.bin", bytes)));
  std::vector<std::int32_t> got;
  std::vector<char16_t> batch(5000);
  for (std::size_t round = 0; got.size() < bytes.size(); ++round) {
    got.push_back(stream.Read());
    const std::size_t n = stream.ReadUnits(batch.data(), round % 2 ? 4999 : 7);
    got.insert(got.end(), batch.begin(), batch.begin() + static_cast<long>(n));
  }
  EXPECT_EQ(got, UnitsOf(bytes));
  EXPECT_EQ(stream.ReadUnits(batch.data(), batch.size()), 0u);
  EXPECT_EQ(stream.Read(), -1);
}

TEST(FileInputStream, OpenAndCloseFailures) {
  TempDir dir;
  CFileInputStream stream;
  EXPECT_FALSE(stream.Open(u""));
  EXPECT_FALSE(stream.Open(dir.W("missing.txt")));
  EXPECT_EQ(stream.Read(), -1);
  EXPECT_FALSE(stream.Close());  // nothing was open

  ASSERT_TRUE(stream.Open(dir.Write("a.txt", "abc")));
  EXPECT_EQ(stream.Read(), 'a');
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(stream.Read(), -1);  // buffered bytes are not handed out after Close
}

TEST(UnicodeFileInputStream, NeedsTheMarkAndDropsIt) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
    std::vector<std::int32_t> units;
  };
  const Case cases[] = {
      {"mark only", "\xFF\xFE", true, {}},
      {"text", "\xFF\xFE" "a\0\xFF\xFF\0\xD8"s, true, {'a', 0xFFFF, 0xD800}},
      {"odd last byte dropped", "\xFF\xFE" "a\0b"s, true, {'a'}},
      {"second mark is text", "\xFF\xFE\xFF\xFE", true, {0xFEFF}},
      {"big-endian mark", "\xFE\xFF\0a"s, false, {}},
      {"no mark", "a\0b\0"s, false, {}},
      {"one byte", "\xFF", false, {}},
      {"empty", "", false, {}},
  };
  for (const Case& c : cases) {
    const WString path = dir.Write("u.txt", c.bytes);
    CUnicodeFileInputStream stream;
    ASSERT_EQ(stream.Open(path), c.opens) << c.what;
    EXPECT_EQ(ReadAllUnits(stream), c.units) << c.what;
    EXPECT_EQ(stream.Read(), -1) << c.what;
    EXPECT_EQ(stream.Close(), c.opens) << c.what;  // a refused file was left closed
  }
}

TEST(UnicodeFileInputStream, ReadsAcrossBlocks) {
  TempDir dir;
  // Code unit counts around the block (half as many units as bytes), with and
  // without an odd last byte, which is dropped however long the file.
  constexpr std::size_t kBlockUnits = CFileBlock::kBlockSize / 2;
  for (std::size_t length : {3 * std::size_t{4096} + 17, kBlockUnits - 2, kBlockUnits - 1, kBlockUnits,
                             kBlockUnits + 1, 3 * kBlockUnits + 17}) {
    WString text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(0x20 + (i * 31) % 0xFFD0));
    for (const bool oddByte : {false, true}) {
      const std::string bytes = testing::Utf16LeBytes(text) + (oddByte ? "z" : "");
      CUnicodeFileInputStream stream;
      ASSERT_TRUE(stream.Open(dir.Write("u.txt", bytes)));
      EXPECT_EQ(ReadAllUnits(stream), UnitsOf(text)) << length << (oddByte ? " with an odd byte" : "");
      EXPECT_EQ(stream.Read(), -1);
    }
  }
}

}  // namespace
}  // namespace solvix
