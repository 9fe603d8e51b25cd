// SHA-256 and ECDSA P-256 through OpenSSL 3's EVP interface.
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>

#include "platform/signature.h"

namespace solvix {

namespace {

struct FreeKey {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct FreeKeyContext {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct FreeSig {
  void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
struct FreeBio {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct FreeBn {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, FreeKeyContext>;
using SigPtr = std::unique_ptr<ECDSA_SIG, FreeSig>;
using BioPtr = std::unique_ptr<BIO, FreeBio>;
using BnPtr = std::unique_ptr<BIGNUM, FreeBn>;

constexpr char kCurveName[] = "prime256v1";

KeyPtr PublicKeyFromPoint(const P256PublicKey& key) {
  KeyContextPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kCurveName), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(key.point.data()),
                                        key.point.size()),
      OSSL_PARAM_construct_end()};
  EVP_PKEY* made = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &made, EVP_PKEY_PUBLIC_KEY, params) != 1) return nullptr;
  return KeyPtr(made);
}

bool IsP256(EVP_PKEY* key) {
  char group[64] = {};
  std::size_t length = 0;
  return EVP_PKEY_is_a(key, "EC") &&
         EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) == 1 &&
         std::string_view(group, length) == kCurveName;
}

// d and the uncompressed public point of a P-256 key pair.
bool RawKeyOf(EVP_PKEY* pkey, P256PrivateKey* key) {
  BIGNUM* d = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1) return false;
  BnPtr owned(d);
  if (BN_bn2binpad(d, key->d.data(), static_cast<int>(key->d.size())) != static_cast<int>(key->d.size())) return false;
  // Uncompressed, however the key was written.
  if (EVP_PKEY_set_utf8_string_param(pkey, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "uncompressed") != 1)
    return false;
  std::size_t length = 0;
  auto& point = key->publicKey.point;
  return EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &length) == 1 &&
         length == point.size() && point[0] == 0x04;
}

KeyPtr KeyPairFromRaw(const P256PrivateKey& key) {
  BnPtr d(BN_bin2bn(key.d.data(), static_cast<int>(key.d.size()), nullptr));
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  if (!d || !build) {
    OSSL_PARAM_BLD_free(build);
    return nullptr;
  }
  OSSL_PARAM* params = nullptr;
  if (OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) == 1 &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PRIV_KEY, d.get()) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, key.publicKey.point.data(),
                                       key.publicKey.point.size()) == 1)
    params = OSSL_PARAM_BLD_to_param(build);
  OSSL_PARAM_BLD_free(build);
  if (!params) return nullptr;
  KeyContextPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* made = nullptr;
  const bool ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                  EVP_PKEY_fromdata(ctx.get(), &made, EVP_PKEY_KEYPAIR, params) == 1;
  OSSL_PARAM_free(params);
  KeyPtr pkey(ok ? made : nullptr);
  if (!pkey) return nullptr;
  // The public key must be the private one's: a mismatched pair would sign
  // what its own public key cannot verify.
  KeyContextPtr check(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) return nullptr;
  return pkey;
}

}  // namespace

ErrorCode ComputeSha256(std::string_view bytes, Sha256Digest* digest) {
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest->data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest->size())
    return kErrorInternalError;
  return kErrorSuccess;
}

ErrorCode VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature) {
  KeyPtr pkey = PublicKeyFromPoint(key);
  if (!pkey) return kErrorInvalidData;
  SigPtr sig(ECDSA_SIG_new());
  BnPtr r(BN_bin2bn(signature.data(), 32, nullptr));
  BnPtr s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return kErrorInternalError;
  r.release();  // the signature owns them now
  s.release();
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLength <= 0) return kErrorInternalError;
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwner(der, [](unsigned char* p) { OPENSSL_free(p); });
  KeyContextPtr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return kErrorInternalError;
  const int verdict = EVP_PKEY_verify(ctx.get(), der, static_cast<std::size_t>(derLength), digest.data(), digest.size());
  if (verdict == 1) return kErrorSuccess;
  // 0 is a signature that does not verify, a negative answer one that
  // cannot even be read as one; both mean the same to the caller.
  return kErrorInvalidData;
}

ErrorCode P256PrivateKeyFromPem(std::string_view pem, P256PrivateKey* key) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return kErrorNotEnoughMemory;
  KeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!pkey || !IsP256(pkey.get())) return kErrorBadFormat;
  return RawKeyOf(pkey.get(), key) ? kErrorSuccess : kErrorBadFormat;
}

ErrorCode GenerateP256Key(P256PrivateKey* key) {
  KeyPtr pkey(EVP_EC_gen(kCurveName));
  if (!pkey) return kErrorInternalError;
  return RawKeyOf(pkey.get(), key) ? kErrorSuccess : kErrorInternalError;
}

ErrorCode SignP256(const P256PrivateKey& key, const Sha256Digest& digest, P256Signature* signature) {
  KeyPtr pkey = KeyPairFromRaw(key);
  if (!pkey) return kErrorInvalidData;
  KeyContextPtr ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1) return kErrorInternalError;
  std::size_t derLength = 0;
  if (EVP_PKEY_sign(ctx.get(), nullptr, &derLength, digest.data(), digest.size()) != 1) return kErrorInternalError;
  std::string der(derLength, '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (EVP_PKEY_sign(ctx.get(), out, &derLength, digest.data(), digest.size()) != 1) return kErrorInternalError;
  const unsigned char* in = out;
  SigPtr sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(derLength)));
  if (!sig) return kErrorInternalError;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(sig.get(), &r, &s);
  if (BN_bn2binpad(r, signature->data(), 32) != 32 || BN_bn2binpad(s, signature->data() + 32, 32) != 32)
    return kErrorInternalError;
  return kErrorSuccess;
}

}  // namespace solvix
