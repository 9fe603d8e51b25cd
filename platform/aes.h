// AES-256 in ECB mode from the operating system's crypto library: OpenSSL's
// libcrypto on Linux, CNG (bcrypt) on Windows. Whole 16-byte blocks only, no
// padding: the callers add and check their own.
//
// The object owns the library's key schedule (built once by Init) and releases
// it in its destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/errors.h"

namespace solvix {

class CAes256Ecb {
 public:
  static constexpr std::uint32_t kBlockSize = 16;
  static constexpr std::uint32_t kKeySize = 32;
  enum class Direction { kEncipher, kDecipher };

  CAes256Ecb();
  ~CAes256Ecb();
  CAes256Ecb(CAes256Ecb&&) noexcept;
  CAes256Ecb& operator=(CAes256Ecb&&) noexcept;
  CAes256Ecb(const CAes256Ecb&) = delete;
  CAes256Ecb& operator=(const CAes256Ecb&) = delete;

  // Builds the key schedule for one direction from 32 key bytes. Fails with
  // kErrorInvalidParameter for a missing key, kErrorInternalError when the
  // library refuses.
  ErrorCode Init(const std::uint8_t* key, Direction direction);
  bool IsReady() const;

  // Enciphers or deciphers `length` bytes (a multiple of 16) from `input` to
  // `output`; the two may be the same buffer, but must not otherwise overlap.
  // kErrorInvalidParameter for a length that is not whole blocks or when Init
  // has not succeeded.
  ErrorCode Process(const std::uint8_t* input, std::uint8_t* output, std::size_t length);

 private:
  // One call into the library; `length` is whole blocks and fits its types.
  ErrorCode ProcessSlice(const std::uint8_t* input, std::uint8_t* output, std::uint32_t length);

  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace solvix
