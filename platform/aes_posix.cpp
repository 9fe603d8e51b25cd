// AES-256-ECB through OpenSSL's EVP interface, padding off.
#include <openssl/evp.h>

#include "platform/aes.h"

namespace solvix {

struct CAes256Ecb::Impl {
  EVP_CIPHER_CTX* ctx = nullptr;
  // EVP_CIPHER_CTX_free accepts null, so an Impl whose context was never created can be destroyed
  // too.
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }
};

CAes256Ecb::CAes256Ecb() = default;
CAes256Ecb::~CAes256Ecb() = default;
CAes256Ecb::CAes256Ecb(CAes256Ecb&&) noexcept = default;
CAes256Ecb& CAes256Ecb::operator=(CAes256Ecb&&) noexcept = default;

ErrorCode CAes256Ecb::Init(const std::uint8_t* key, Direction direction) {
  // The old state goes first, so a failed Init leaves the object not ready instead of still
  // holding an earlier key.
  m_pImpl.reset();
  if (!key) return kErrorInvalidParameter;
  auto impl = std::make_unique<Impl>();
  impl->ctx = EVP_CIPHER_CTX_new();
  if (!impl->ctx) return kErrorNotEnoughMemory;
  const int enc = direction == Direction::kEncipher ? 1 : 0;
  if (EVP_CipherInit_ex(impl->ctx, EVP_aes_256_ecb(), nullptr, key, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_set_padding(impl->ctx, 0) != 1)
    return kErrorInternalError;
  m_pImpl = std::move(impl);
  return kErrorSuccess;
}

bool CAes256Ecb::IsReady() const { return m_pImpl != nullptr; }

ErrorCode CAes256Ecb::ProcessSlice(const std::uint8_t* input, std::uint8_t* output, std::uint32_t length) {
  int done = 0;
  // ECB with padding off holds nothing back from whole blocks, so one update yields the full
  // length and no final call is needed. Process caps a slice at 2^30 bytes, which fits the int.
  if (EVP_CipherUpdate(m_pImpl->ctx, output, &done, input, static_cast<int>(length)) != 1 ||
      static_cast<std::uint32_t>(done) != length)
    return kErrorInternalError;
  return kErrorSuccess;
}

}  // namespace solvix
