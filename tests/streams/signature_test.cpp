#include "platform/signature.h"

#include <gtest/gtest.h>

#include <string>

namespace solvix {
namespace {

Sha256Digest DigestOf(std::string_view text) {
  Sha256Digest digest{};
  EXPECT_EQ(ComputeSha256(text, &digest), kErrorSuccess);
  return digest;
}

template <std::size_t N>
std::array<std::uint8_t, N> FromHex(std::string_view hex) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  return out;
}

TEST(Sha256, KnownAnswers) {
  // FIPS 180-2 examples, and the empty message.
  EXPECT_EQ(DigestOf("abc"),
            (FromHex<32>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")));
  EXPECT_EQ(DigestOf(""), (FromHex<32>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")));
  EXPECT_EQ(DigestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            (FromHex<32>("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1")));
}

// A signature made once with OpenSSL (`openssl dgst -sha256 -sign`) of the
// text below; only its public key is kept here.
constexpr std::string_view kVectorText = "solvix signature test vector\n";
constexpr std::string_view kVectorKey =
    "049d57313df3dadfc574bc18052062953624e585c502b7d88cdc2086349aab2798"
    "8b75fba36fa05f0b603783d95bc0a47d5540a3110a6ccd3fd8dc49655edd3701";
constexpr std::string_view kVectorSignature =
    "2f653fe9db6571a5b1ff2787e3f2165203bb4a143631f68d9907cc60b2a2d858"
    "5a52bf5347b348e62ae2d4a95104a2145277c61077f58ec8682416fa4b57e66a";

TEST(EcdsaP256, VerifiesTheLibrarysSignatureAndNothingElse) {
  P256PublicKey key{FromHex<65>(kVectorKey)};
  const P256Signature signature = FromHex<64>(kVectorSignature);
  const Sha256Digest digest = DigestOf(kVectorText);
  EXPECT_EQ(VerifyP256(key, digest, signature), kErrorSuccess);

  struct Case {
    const char* what;
    int keyByte, digestByte, signatureByte;  // the byte flipped, or -1
  };
  const Case cases[] = {
      {"a byte of r", -1, -1, 5},        {"a byte of s", -1, -1, 40},  {"the last byte of s", -1, -1, 63},
      {"a byte of the digest", -1, 0, -1}, {"X of the key", 3, -1, -1},  {"Y of the key", 64, -1, -1},
      {"the point's form byte", 0, -1, -1},
  };
  for (const Case& c : cases) {
    P256PublicKey k = key;
    Sha256Digest d = digest;
    P256Signature s = signature;
    if (c.keyByte >= 0) k.point[c.keyByte] ^= 0x01;
    if (c.digestByte >= 0) d[c.digestByte] ^= 0x80;
    if (c.signatureByte >= 0) s[c.signatureByte] ^= 0x10;
    EXPECT_EQ(VerifyP256(k, d, s), kErrorInvalidData) << c.what;
  }
  // r = s = 0 is no signature at all.
  EXPECT_EQ(VerifyP256(key, digest, P256Signature{}), kErrorInvalidData);
}

TEST(EcdsaP256, SignedDigestsVerifyWithTheirOwnKeyOnly) {
  P256PrivateKey key;
  P256PrivateKey other;
  ASSERT_EQ(GenerateP256Key(&key), kErrorSuccess);
  ASSERT_EQ(GenerateP256Key(&other), kErrorSuccess);
  EXPECT_EQ(key.publicKey.point[0], 0x04);
  EXPECT_NE(key.publicKey.point, other.publicKey.point);
  // Enough signatures that some r or s has leading zero bytes, which DER
  // drops and the raw form keeps.
  for (int i = 0; i < 64; ++i) {
    const Sha256Digest digest = DigestOf("message " + std::to_string(i));
    P256Signature signature;
    ASSERT_EQ(SignP256(key, digest, &signature), kErrorSuccess);
    EXPECT_EQ(VerifyP256(key.publicKey, digest, signature), kErrorSuccess) << i;
    EXPECT_EQ(VerifyP256(other.publicKey, digest, signature), kErrorInvalidData) << i;
  }
}

#ifndef _WIN32
TEST(EcdsaP256, ReadsPrivateKeysFromPemOnly) {
  // (A PEM key that is one: the rules tool's tests sign with the build's.)
  P256PrivateKey key;
  EXPECT_EQ(P256PrivateKeyFromPem("not a key", &key), kErrorBadFormat);
  // A public key in PEM is no private key.
  constexpr std::string_view kPublicPem =
      "-----BEGIN PUBLIC KEY-----\n"
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEnVcxPfPa38V0vBgFIGKVNiTlhcUC\n"
      "t9iM3CCGNJqrJ5iLdfujb6BfC2A3g9lbwKR9VUCjEQpszT/Y3EllXt03AQ==\n"
      "-----END PUBLIC KEY-----\n";
  EXPECT_EQ(P256PrivateKeyFromPem(kPublicPem, &key), kErrorBadFormat);
  // A pair whose public half is another key's signs nothing.
  P256PrivateKey mixed;
  P256PrivateKey other;
  ASSERT_EQ(GenerateP256Key(&mixed), kErrorSuccess);
  ASSERT_EQ(GenerateP256Key(&other), kErrorSuccess);
  mixed.publicKey = other.publicKey;
  P256Signature signature;
  EXPECT_EQ(SignP256(mixed, Sha256Digest{}, &signature), kErrorInvalidData);
}
#endif

}  // namespace
}  // namespace solvix
