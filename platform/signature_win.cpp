// SHA-256 and ECDSA P-256 through CNG (bcrypt). The program only verifies;
// signing serves the tests (the rule authors sign on Linux, from PEM).
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/signature.h"

namespace solvix {

namespace {

bool Ok(NTSTATUS status) { return status >= 0; }

class CAlgorithm {
 public:
  explicit CAlgorithm(LPCWSTR name) {
    if (!Ok(BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, 0))) m_handle = nullptr;
  }
  ~CAlgorithm() {
    if (m_handle) BCryptCloseAlgorithmProvider(m_handle, 0);
  }
  CAlgorithm(const CAlgorithm&) = delete;
  CAlgorithm& operator=(const CAlgorithm&) = delete;
  BCRYPT_ALG_HANDLE Get() const { return m_handle; }

 private:
  BCRYPT_ALG_HANDLE m_handle = nullptr;
};

template <typename Handle, NTSTATUS(WINAPI* Destroy)(Handle)>
class CScopedBcrypt {
 public:
  CScopedBcrypt() = default;
  ~CScopedBcrypt() {
    if (m_handle) Destroy(m_handle);
  }
  CScopedBcrypt(const CScopedBcrypt&) = delete;
  CScopedBcrypt& operator=(const CScopedBcrypt&) = delete;
  Handle* Out() { return &m_handle; }
  Handle Get() const { return m_handle; }

 private:
  Handle m_handle = nullptr;
};

using CScopedHash = CScopedBcrypt<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;
using CScopedKey = CScopedBcrypt<BCRYPT_KEY_HANDLE, BCryptDestroyKey>;

}  // namespace

ErrorCode ComputeSha256(std::string_view bytes, Sha256Digest* digest) {
  CAlgorithm alg(BCRYPT_SHA256_ALGORITHM);
  if (!alg.Get()) return kErrorInternalError;
  // With no object buffer given, CNG allocates and frees the hash object itself.
  CScopedHash hash;
  if (!Ok(BCryptCreateHash(alg.Get(), hash.Out(), nullptr, 0, nullptr, 0, 0))) return kErrorInternalError;
  // CNG takes 32-bit lengths.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const std::size_t n = bytes.size() - at < kSlice ? bytes.size() - at : kSlice;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at));
    if (!Ok(BCryptHashData(hash.Get(), data, static_cast<ULONG>(n), 0))) return kErrorInternalError;
  }
  if (!Ok(BCryptFinishHash(hash.Get(), digest->data(), static_cast<ULONG>(digest->size()), 0)))
    return kErrorInternalError;
  return kErrorSuccess;
}

ErrorCode VerifyP256(const P256PublicKey& key, const Sha256Digest& digest, const P256Signature& signature) {
  if (key.point[0] != 0x04) return kErrorInvalidData;
  CAlgorithm alg(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!alg.Get()) return kErrorInternalError;
  // The public blob is its header, then X and Y as they stand in the point.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, key.point.data() + 1, 64);
  CScopedKey handle;
  if (!Ok(BCryptImportKeyPair(alg.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, handle.Out(), blob.data(),
                              static_cast<ULONG>(blob.size()), 0)))
    return kErrorInvalidData;
  const NTSTATUS status =
      BCryptVerifySignature(handle.Get(), nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
                            const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0);
  return Ok(status) ? kErrorSuccess : kErrorInvalidData;
}

ErrorCode SignP256(const P256PrivateKey& key, const Sha256Digest& digest, P256Signature* signature) {
  if (key.publicKey.point[0] != 0x04) return kErrorInvalidData;
  CAlgorithm alg(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!alg.Get()) return kErrorInternalError;
  // The private blob is its header, X, Y, then d.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 96);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, key.publicKey.point.data() + 1, 64);
  std::memcpy(blob.data() + sizeof header + 64, key.d.data(), 32);
  CScopedKey handle;
  if (!Ok(BCryptImportKeyPair(alg.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, handle.Out(), blob.data(),
                              static_cast<ULONG>(blob.size()), 0)))
    return kErrorInvalidData;
  ULONG length = 0;
  if (!Ok(BCryptSignHash(handle.Get(), nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
                         signature->data(), static_cast<ULONG>(signature->size()), &length, 0)) ||
      length != signature->size())
    return kErrorInternalError;
  return kErrorSuccess;
}

ErrorCode GenerateP256Key(P256PrivateKey* key) {
  CAlgorithm alg(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!alg.Get()) return kErrorInternalError;
  CScopedKey handle;
  if (!Ok(BCryptGenerateKeyPair(alg.Get(), handle.Out(), 256, 0)) || !Ok(BCryptFinalizeKeyPair(handle.Get(), 0)))
    return kErrorInternalError;
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 96);
  ULONG length = 0;
  if (!Ok(BCryptExportKey(handle.Get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(), static_cast<ULONG>(blob.size()),
                          &length, 0)) ||
      length != blob.size())
    return kErrorInternalError;
  key->publicKey.point[0] = 0x04;
  std::memcpy(key->publicKey.point.data() + 1, blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), 64);
  std::memcpy(key->d.data(), blob.data() + sizeof(BCRYPT_ECCKEY_BLOB) + 64, 32);
  return kErrorSuccess;
}

ErrorCode P256PrivateKeyFromPem(std::string_view, P256PrivateKey*) { return kErrorNotSupported; }

}  // namespace solvix
