/*
 * Runs the AES-256 block cipher against one published key, plain block and cipher block, in both
 * directions. An object first gets a key and a direction from Init; Process then transforms whole
 * 16-byte blocks, each independent of its neighbours. The tests share the constants below, so one
 * known block is enough to judge longer buffers, split calls, refused arguments and a moved
 * object.
 */
#include "platform/aes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace solvix {
namespace {

using Block = std::array<std::uint8_t, 16>;

// The AES-256 example vector of FIPS-197, appendix C.3.
constexpr std::array<std::uint8_t, 32> kFipsKey = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
constexpr Block kFipsPlain = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr Block kFipsCipher = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                               0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};

TEST(Aes256Ecb, FipsKnownAnswerBothDirections) {
  CAes256Ecb enc;
  CAes256Ecb dec;
  // The direction is given to Init and not to Process, so each way has its own object here.
  ASSERT_EQ(enc.Init(kFipsKey.data(), CAes256Ecb::Direction::kEncipher), kErrorSuccess);
  ASSERT_EQ(dec.Init(kFipsKey.data(), CAes256Ecb::Direction::kDecipher), kErrorSuccess);
  Block out{};
  ASSERT_EQ(enc.Process(kFipsPlain.data(), out.data(), out.size()), kErrorSuccess);
  EXPECT_EQ(out, kFipsCipher);
  // Deciphering starts from the published cipher block and not from the result above, so two
  // matching errors cannot cancel out.
  ASSERT_EQ(dec.Process(kFipsCipher.data(), out.data(), out.size()), kErrorSuccess);
  EXPECT_EQ(out, kFipsPlain);
}

TEST(Aes256Ecb, EveryBlockOnItsOwnAndInPlace) {
  // ECB: the vector block repeated gives the vector's cipher block repeated,
  // also when the buffer is processed in place and across several calls.
  std::vector<std::uint8_t> buf;
  for (int i = 0; i < 5; ++i) buf.insert(buf.end(), kFipsPlain.begin(), kFipsPlain.end());
  CAes256Ecb enc;
  ASSERT_EQ(enc.Init(kFipsKey.data(), CAes256Ecb::Direction::kEncipher), kErrorSuccess);
  // The 80 bytes go in as 48 and 32, three blocks and then two: a call must cover whole blocks,
  // and ECB carries nothing over to the next call.
  ASSERT_EQ(enc.Process(buf.data(), buf.data(), 48), kErrorSuccess);
  ASSERT_EQ(enc.Process(buf.data() + 48, buf.data() + 48, 32), kErrorSuccess);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::equal(kFipsCipher.begin(), kFipsCipher.end(), buf.begin() + 16 * i));

  CAes256Ecb dec;
  ASSERT_EQ(dec.Init(kFipsKey.data(), CAes256Ecb::Direction::kDecipher), kErrorSuccess);
  ASSERT_EQ(dec.Process(buf.data(), buf.data(), buf.size()), kErrorSuccess);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::equal(kFipsPlain.begin(), kFipsPlain.end(), buf.begin() + 16 * i));
}

TEST(Aes256Ecb, RefusesPartialBlocksMissingKeyAndUseBeforeInit) {
  CAes256Ecb aes;
  Block out{};
  EXPECT_FALSE(aes.IsReady());
  EXPECT_EQ(aes.Process(kFipsPlain.data(), out.data(), 16), kErrorInvalidParameter);
  // A null key leaves the object unready, but a later Init with a key still succeeds on it.
  EXPECT_EQ(aes.Init(nullptr, CAes256Ecb::Direction::kEncipher), kErrorInvalidParameter);
  EXPECT_FALSE(aes.IsReady());
  ASSERT_EQ(aes.Init(kFipsKey.data(), CAes256Ecb::Direction::kEncipher), kErrorSuccess);
  EXPECT_TRUE(aes.IsReady());
  for (std::size_t length : {1u, 15u, 17u}) {
    std::vector<std::uint8_t> in(length), o(length);
    EXPECT_EQ(aes.Process(in.data(), o.data(), length), kErrorInvalidParameter) << length;
  }
  // Zero is a multiple of 16, so an empty call succeeds even with null pointers.
  EXPECT_EQ(aes.Process(nullptr, nullptr, 0), kErrorSuccess);

  // A moved-from object is empty; the target carries on with the key.
  CAes256Ecb moved(std::move(aes));
  EXPECT_TRUE(moved.IsReady());
  ASSERT_EQ(moved.Process(kFipsPlain.data(), out.data(), 16), kErrorSuccess);
  EXPECT_EQ(out, kFipsCipher);
}

}  // namespace
}  // namespace solvix
