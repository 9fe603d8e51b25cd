// SHA-256 digests and ECDSA signatures over the NIST P-256 curve, from the
// operating system's crypto library: OpenSSL's libcrypto on Linux, CNG
// (bcrypt) on Windows. What decides the elevated program's work is signed by
// the maker and checked with a public key built into the program.
//
// A signature is r and s as two 32-byte big-endian numbers, r first: the
// form CNG signs and verifies. OpenSSL's own form (DER) is converted with
// its ECDSA_SIG functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace solvix {

using Sha256Digest = std::array<std::uint8_t, 32>;
using P256Signature = std::array<std::uint8_t, 64>;

// A public key: the curve point uncompressed, 0x04 then X and Y (32 bytes each).
struct P256PublicKey {
  std::array<std::uint8_t, 65> point{};
};

// kErrorInternalError when the library fails.
ErrorCode ComputeSha256(std::string_view bytes, Sha256Digest* digest);

// kErrorSuccess when `signature` signs `digest` under `key`; kErrorInvalidData
// when it does not, or when `key` is not a point of the curve;
// kErrorInternalError when the library fails.
ErrorCode VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature);

// A private key: the secret number d (32 bytes, big-endian) and its public key.
struct P256PrivateKey {
  std::array<std::uint8_t, 32> d{};
  P256PublicKey publicKey;
};

// Signs `digest`. kErrorInvalidData when `key` is no P-256 key pair.
ErrorCode SignP256(const P256PrivateKey& key, const Sha256Digest& digest, P256Signature* signature);
// A new key pair, for tools and tests that need a key of their own.
ErrorCode GenerateP256Key(P256PrivateKey* key);
// The key of a P-256 private key in PEM (PKCS#8 or SEC 1), as rule authors
// keep it: kErrorBadFormat when the text holds none. The rule authors' tool
// reads PEM on Linux only: on Windows this answers kErrorNotSupported.
ErrorCode P256PrivateKeyFromPem(std::string_view pem, P256PrivateKey* key);

}  // namespace solvix
