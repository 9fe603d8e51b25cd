// AES-256-ECB through CNG (bcrypt), without padding.
#include <windows.h>
#include <bcrypt.h>

#include "platform/aes.h"

namespace solvix {

namespace {

// NTSTATUS is signed: success and informational codes are zero or above, warnings and errors are
// negative.
bool Ok(NTSTATUS status) { return status >= 0; }

}  // namespace

struct CAes256Ecb::Impl {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
  // CNG has a separate call for each direction and the key handle does not record one, so
  // ProcessSlice chooses by this flag.
  bool encipher = false;
  ~Impl() {
    // The key goes before the provider it was generated from.
    if (key) BCryptDestroyKey(key);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  }
};

CAes256Ecb::CAes256Ecb() = default;
CAes256Ecb::~CAes256Ecb() = default;
CAes256Ecb::CAes256Ecb(CAes256Ecb&&) noexcept = default;
CAes256Ecb& CAes256Ecb::operator=(CAes256Ecb&&) noexcept = default;

ErrorCode CAes256Ecb::Init(const std::uint8_t* key, Direction direction) {
  m_pImpl.reset();
  if (!key) return kErrorInvalidParameter;
  auto impl = std::make_unique<Impl>();
  impl->encipher = direction == Direction::kEncipher;
  if (!Ok(BCryptOpenAlgorithmProvider(&impl->alg, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
    // Nulled so that ~Impl does not close a provider that was never opened.
    impl->alg = nullptr;
    return kErrorInternalError;
  }
  // The mode must be set before the key is generated, because the key takes it from the provider,
  // whose default for AES is CBC.
  if (!Ok(BCryptSetProperty(impl->alg, BCRYPT_CHAINING_MODE,
                            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                            sizeof(BCRYPT_CHAIN_MODE_ECB), 0)))
    return kErrorInternalError;
  // With no object buffer given, CNG allocates and frees the key object itself.
  if (!Ok(BCryptGenerateSymmetricKey(impl->alg, &impl->key, nullptr, 0, const_cast<PUCHAR>(key), kKeySize, 0))) {
    impl->key = nullptr;
    return kErrorInternalError;
  }
  m_pImpl = std::move(impl);
  return kErrorSuccess;
}

bool CAes256Ecb::IsReady() const { return m_pImpl != nullptr; }

ErrorCode CAes256Ecb::ProcessSlice(const std::uint8_t* input, std::uint8_t* output, std::uint32_t length) {
  ULONG done = 0;
  auto* in = const_cast<PUCHAR>(input);
  // No IV and no padding flag: output is as long as input, and the length must be whole blocks,
  // which Process has checked.
  const NTSTATUS status = m_pImpl->encipher
                              ? BCryptEncrypt(m_pImpl->key, in, length, nullptr, nullptr, 0, output, length, &done, 0)
                              : BCryptDecrypt(m_pImpl->key, in, length, nullptr, nullptr, 0, output, length, &done, 0);
  return Ok(status) && done == length ? kErrorSuccess : kErrorInternalError;
}

}  // namespace solvix
