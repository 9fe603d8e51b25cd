/*
 * Drives the cipher module's streaming calls: CipherInitialise makes a context from a key blob,
 * CipherUpdate takes data in pieces of any size, and one CipherFinal ends the stream. Enciphering
 * adds padding in the final step; deciphering checks it there and removes it, so the last bytes
 * must be held back until then. Module wraps one context for a single run, and RawEncipher goes
 * around the module to build last blocks with chosen padding. The tests cover arguments,
 * buffering, output room, round trips, bad padding and calls out of order.
 */
#include "streams/cipher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "streams/secure_stream.h"
#include "tests/streams/stream_test_util.h"

namespace solvix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ECB does not chain blocks, so this vector matters only to the argument checks of
// CipherInitialise.
const std::uint8_t kVector[16] = {};

// One key and one context for one stream; a finished context takes no more data, so the tests make
// a new Module for each run. The context is declared after the key and is therefore destroyed
// before it.
struct Module {
  CipherBlobPtr key;
  CipherContextPtr context;

  explicit Module(std::uint32_t direction) {
    const RuleFileKey k = testing::ShippedRuleFileKey();
    key = CipherMakeBlob(k.bytes.data(), 32);
    EXPECT_EQ(CipherInitialise(kCipherAlgorithmAes256, key.get(), kVector, 16, direction, kCipherModeEcb, 0, &context),
              kCipherOk);
  }

  // Feeds `input` in pieces of `chunk` bytes, the last piece to the final step.
  CipherStatus Run(const Bytes& input, std::size_t chunk, Bytes* all) {
    all->clear();
    Bytes out;
    std::size_t at = 0;
    // The strict comparison leaves 1 to `chunk` bytes for the final step unless the input is
    // empty: 48 bytes in pieces of 16 make two updates and a final step of 16. `chunk` must not be
    // 0, or a non-empty input would loop forever. A chunk larger than the input sends everything
    // to the final step.
    while (input.size() - at > chunk) {
      const CipherStatus s = CipherUpdate(context.get(), input.data() + at, static_cast<std::uint32_t>(chunk), &out);
      if (s != kCipherOk) return s;
      // Each call replaces the contents of `out`, so the pieces have to be collected here.
      all->insert(all->end(), out.begin(), out.end());
      at += chunk;
    }
    const CipherStatus s =
        CipherFinal(context.get(), input.data() + at, static_cast<std::uint32_t>(input.size() - at), &out);
    all->insert(all->end(), out.begin(), out.end());
    return s;
  }
};

// Raw AES-256-ECB with the shipped key: for ciphertexts the module would not make.
Bytes RawEncipher(Bytes plain) {
  // No padding is added, so the length of `plain` must be a multiple of 16. It is passed by value
  // and enciphered in place, which leaves the caller's bytes alone.
  CAes256Ecb aes;
  EXPECT_EQ(aes.Init(testing::ShippedRuleFileKey().bytes.data(), CAes256Ecb::Direction::kEncipher), kErrorSuccess);
  EXPECT_EQ(aes.Process(plain.data(), plain.data(), plain.size()), kErrorSuccess);
  return plain;
}

TEST(CipherModule, InitialiseChecksItsArguments) {
  const RuleFileKey k = testing::ShippedRuleFileKey();
  CipherBlobPtr key = CipherMakeBlob(k.bytes.data(), 32);
  CipherBlobPtr shortKey = CipherMakeBlob(k.bytes.data(), 16);
  CipherContextPtr context;
  struct Case {
    const char* what;
    std::uint32_t algorithm;
    const CipherBlob* key;
    const std::uint8_t* vector;
    std::uint32_t vectorLength;
    std::uint32_t mode;
    CipherContextPtr* out;
    CipherStatus expected;
  };
  // Each refused row differs from the last, accepted row in a single argument, so its status can
  // be put down to that argument. A vector may be left out, but only together with its length.
  const Case cases[] = {
      {"no out", 12, key.get(), kVector, 16, 2, nullptr, kCipherBadInitArguments},
      {"no key", 12, nullptr, kVector, 16, 2, &context, kCipherBadInitArguments},
      {"vector length without vector", 12, key.get(), nullptr, 16, 2, &context, kCipherBadInitArguments},
      {"mode 0", 12, key.get(), kVector, 16, 0, &context, kCipherBadInitArguments},
      {"mode 5", 12, key.get(), kVector, 16, 5, &context, kCipherBadInitArguments},
      {"AES-128", 10, key.get(), kVector, 16, 2, &context, kCipherUnknownAlgorithm},
      {"DES", 1, key.get(), kVector, 16, 2, &context, kCipherUnknownAlgorithm},
      {"CBC is not built", 12, key.get(), kVector, 16, 1, &context, kCipherBadInitArguments},
      {"short key blob", 12, shortKey.get(), kVector, 16, 2, &context, kCipherBadInitArguments},
      {"no vector at all", 12, key.get(), nullptr, 0, 2, &context, kCipherOk},
      {"unused vector", 12, key.get(), kVector, 16, 2, &context, kCipherOk},
  };
  for (const Case& c : cases) {
    // Without the reset, a context made by an earlier row could pass for the result of this one.
    context.reset();
    EXPECT_EQ(CipherInitialise(c.algorithm, c.key, c.vector, c.vectorLength, kCipherDecipher, c.mode, 0, c.out),
              c.expected)
        << c.what;
    EXPECT_EQ(context != nullptr, c.expected == kCipherOk) << c.what;  // handed out on success only
  }
}

TEST(CipherModule, BlobIsACopy) {
  std::uint8_t bytes[3] = {1, 2, 3};
  CipherStatus status = 0;
  CipherBlobPtr blob = CipherMakeBlob(bytes, 3, &status);
  ASSERT_TRUE(blob);
  EXPECT_EQ(status, kCipherOk);
  bytes[0] = 9;
  EXPECT_EQ(blob->bytes, (Bytes{1, 2, 3}));
  // A failed call gives an empty pointer and reports the reason through the status.
  EXPECT_FALSE(CipherMakeBlob(nullptr, 4, &status));
  EXPECT_EQ(status, kCipherNoBlob);
  // Freeing also clears the caller's pointer.
  CipherFreeBlob(blob);
  EXPECT_FALSE(blob);
}

TEST(CipherModule, DecipherHoldsBackOneToTwoUnits) {
  Module m(kCipherDecipher);
  const Bytes input(2048, 0x5A);
  struct Step {
    std::uint32_t feed;
    std::size_t out;
    std::uint32_t held;
  };
  // U = 32: nothing comes out until 64 bytes are there; then all but the last
  // 32 to 63 bytes, in whole units.
  const Step steps[] = {{10, 0, 10}, {40, 0, 50}, {13, 0, 63}, {1, 32, 32}, {256, 256, 32}, {255, 224, 63},
                        {1, 32, 32}, {31, 0, 63},   {0, 0, 63},  {97, 128, 32}};
  std::size_t at = 0;
  Bytes out;
  for (const Step& s : steps) {
    ASSERT_EQ(CipherUpdate(m.context.get(), input.data() + at, s.feed, &out), kCipherOk);
    at += s.feed;
    EXPECT_EQ(out.size(), s.out) << "after " << at << " bytes";
    EXPECT_EQ(m.context->heldBack(), s.held) << "after " << at << " bytes";
  }
}

TEST(CipherModule, UpdateToWritesWhereItIsTold) {
  Bytes plain(700);
  std::iota(plain.begin(), plain.end(), std::uint8_t{3});
  Bytes cipher;
  ASSERT_EQ(Module(kCipherEncipher).Run(plain, plain.size() + 1, &cipher), kCipherOk);
  // Pieces that leave held-back bytes in the middle of a block.
  Module m(kCipherDecipher);
  Bytes back;
  std::size_t at = 0;
  // The needs are 0, 0, 32, 288 and 32 bytes. The third piece, for example, brings 57 held bytes
  // to 66, so 32 come out and 34 stay.
  for (std::uint32_t piece : {7u, 50u, 9u, 300u, 33u}) {
    const std::size_t need = CipherUpdateOutputSize(m.context.get(), piece);
    Bytes out(need + 5, 0xEE);
    // A value no piece can produce, so a call without output must still set the count to 0.
    std::size_t written = 99;
    if (need > 0) {
      // One byte short of the room it needs: refused, and nothing changes.
      const std::uint32_t held = m.context->heldBack();
      EXPECT_EQ(CipherUpdateTo(m.context.get(), cipher.data() + at, piece, out.data(), need - 1, &written),
                kCipherNoBuffer);
      EXPECT_EQ(m.context->heldBack(), held);
    }
    // The same piece is given again after the refusal; it succeeds only because the refused call
    // consumed nothing.
    ASSERT_EQ(CipherUpdateTo(m.context.get(), cipher.data() + at, piece, out.data(), out.size(), &written), kCipherOk);
    EXPECT_EQ(written, need);
    EXPECT_EQ(out[need], 0xEE);  // nothing past the output
    back.insert(back.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written));
    at += piece;
  }
  // After 399 bytes fed, 352 are out and 47 held. The remaining 305 make 352 again, of which 4 are
  // padding, so 348 come back and the total is 700.
  Bytes last;
  ASSERT_EQ(CipherFinal(m.context.get(), cipher.data() + at, static_cast<std::uint32_t>(cipher.size() - at), &last),
            kCipherOk);
  back.insert(back.end(), last.begin(), last.end());
  EXPECT_EQ(back, plain);
  std::size_t written = 0;
  EXPECT_EQ(CipherUpdateTo(m.context.get(), cipher.data(), 16, back.data(), back.size(), &written),
            kCipherUpdateFailed);  // after the final step
  EXPECT_EQ(CipherUpdateOutputSize(m.context.get(), 16), 0u);
}

TEST(CipherModule, RoundTripsAnyLengthInAnyPieces) {
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 63u, 64u, 255u, 256u, 257u, 1000u}) {
    Bytes plain(length);
    std::iota(plain.begin(), plain.end(), static_cast<std::uint8_t>(length));
    Bytes whole;
    ASSERT_EQ(Module(kCipherEncipher).Run(plain, plain.size() + 1, &whole), kCipherOk);
    // A length of 15 gives 16 bytes, but 16 gives 32, because a full block still gets a whole
    // block of padding. Empty input gives 16.
    EXPECT_EQ(whole.size(), (length / 16 + 1) * 16) << length;  // padding always adds 1 to 16 bytes
    for (std::size_t chunk : {1u, 7u, 16u, 256u}) {
      Bytes cipher;
      ASSERT_EQ(Module(kCipherEncipher).Run(plain, chunk, &cipher), kCipherOk);
      EXPECT_EQ(cipher, whole) << length << " in pieces of " << chunk;
      Bytes back;
      ASSERT_EQ(Module(kCipherDecipher).Run(cipher, chunk, &back), kCipherOk) << length << "/" << chunk;
      EXPECT_EQ(back, plain) << length << " in pieces of " << chunk;
    }
  }
}

TEST(CipherModule, FinalChecksThePadding) {
  // The last byte of the plain text is the padding count: it must be 1 to 16, and that many bytes
  // at the end must all equal it. For 48 bytes, a count of 1 keeps 47 and a count of 16 keeps 32.
  struct Case {
    const char* what;
    Bytes lastBlockTail;  // the last bytes of the last plain block
    CipherStatus expected;
    std::size_t kept;     // plain bytes returned on success
  };
  const Case cases[] = {
      {"one byte of 1", {7, 1}, kCipherOk, 47},
      {"full block of 16", Bytes(16, 16), kCipherOk, 32},
      {"zero count", {3, 0}, kCipherDecipherFailed, 0},
      {"count above the block", Bytes(16, 17), kCipherDecipherFailed, 0},
      {"bytes not all equal", {3, 2}, kCipherDecipherFailed, 0},
      {"one of sixteen differs", {15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}, kCipherDecipherFailed,
       0},
  };
  for (const Case& c : cases) {
    Bytes plain(48, 'x');
    std::copy(c.lastBlockTail.begin(), c.lastBlockTail.end(), plain.end() - static_cast<long>(c.lastBlockTail.size()));
    Module m(kCipherDecipher);
    Bytes out;
    // The chunk of 1000 exceeds the 48 bytes, so the final step sees all of them and a failure
    // returns no plain bytes at all, not even the good first blocks.
    EXPECT_EQ(m.Run(RawEncipher(plain), 1000, &out), c.expected) << c.what;
    EXPECT_EQ(out.size(), c.kept) << c.what;
    if (c.expected == kCipherOk) {
      EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << c.what;
    }
  }
}

TEST(CipherModule, FinalRefusesPartialBlocksAndNothing) {
  // Every block is valid padding once deciphered, so only the length can cause the refusals below.
  const Bytes cipher = RawEncipher(Bytes(32, 16));
  for (std::size_t length : {0u, 1u, 15u, 20u, 31u}) {
    Module m(kCipherDecipher);
    // Filled beforehand to show that a failed final step empties the output.
    Bytes out{1, 2, 3};
    EXPECT_EQ(CipherFinal(m.context.get(), cipher.data(), static_cast<std::uint32_t>(length), &out),
              kCipherDecipherFailed)
        << length;
    EXPECT_TRUE(out.empty()) << length;
  }
}

TEST(CipherModule, NoStepAfterTheFinalOne) {
  Module m(kCipherEncipher);
  Bytes out;
  const std::uint8_t b[16] = {};
  ASSERT_EQ(CipherFinal(m.context.get(), b, 16, &out), kCipherOk);
  // A finished context and a null one get the same answers, and the status tells which step was
  // refused.
  EXPECT_EQ(CipherUpdate(m.context.get(), b, 16, &out), kCipherUpdateFailed);
  EXPECT_EQ(CipherFinal(m.context.get(), b, 16, &out), kCipherFinalFailed);
  EXPECT_EQ(CipherUpdate(nullptr, b, 16, &out), kCipherUpdateFailed);
  EXPECT_EQ(CipherFinal(nullptr, b, 16, &out), kCipherFinalFailed);
}

}  // namespace
}  // namespace solvix
