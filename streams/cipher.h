// The block-cipher module behind the rule-file stream.
//
// A small streaming interface over a block cipher: initialise a context,
// feed it input in pieces of any size (update), and finish (final). The AES
// itself comes from the platform's crypto library (platform/aes.h); this
// module adds the piecewise feeding, the hold-back of the last blocks and the
// PKCS#7 padding. Every operation answers one of the status codes below
// (never a Win32 error code).
//
// Built: AES-256 (algorithm 12) in ECB mode (2), both directions. Other
// algorithm ids answer kCipherUnknownAlgorithm; the other modes, which take an
// initialisation vector, are refused as bad arguments.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/aes.h"

namespace solvix {

using CipherStatus = std::uint32_t;

inline constexpr CipherStatus kCipherOk = 0x220A1001;
inline constexpr CipherStatus kCipherNoBuffer = 0x220A1101;        // a buffer could not be allocated
inline constexpr CipherStatus kCipherNoCopy = 0x220A1102;          // a copy of given bytes could not be allocated
inline constexpr CipherStatus kCipherNoBlob = 0x220A1105;          // a blob could not be made
inline constexpr CipherStatus kCipherUnknownAlgorithm = 0x220A1301;
inline constexpr CipherStatus kCipherEncipherFailed = 0x220A1302;
inline constexpr CipherStatus kCipherDecipherFailed = 0x220A1303;  // bad padding included
inline constexpr CipherStatus kCipherBadInitArguments = 0x220A1304;
inline constexpr CipherStatus kCipherUpdateFailed = 0x220A1305;
inline constexpr CipherStatus kCipherFinalFailed = 0x220A1306;

inline constexpr std::uint32_t kCipherAlgorithmAes256 = 12;
inline constexpr std::uint32_t kCipherEncipher = 0;
inline constexpr std::uint32_t kCipherDecipher = 1;
inline constexpr std::uint32_t kCipherModeCbc = 1;
inline constexpr std::uint32_t kCipherModeEcb = 2;
inline constexpr std::uint32_t kCipherModeCfb = 3;
inline constexpr std::uint32_t kCipherModeOfb = 4;

// Heap bytes with their length; made by copying, freed with the object.
struct CipherBlob {
  std::vector<std::uint8_t> bytes;
};
using CipherBlobPtr = std::unique_ptr<CipherBlob>;

// A copy of `length` bytes, or none (with kCipherNoBlob in *status) when the
// bytes are missing or cannot be copied.
CipherBlobPtr CipherMakeBlob(const std::uint8_t* bytes, std::uint32_t length, CipherStatus* status = nullptr);

class CipherContext;
using CipherContextPtr = std::unique_ptr<CipherContext>;

// Checks that `out` and `key` are given, that a vector is given when
// vectorLength is not 0, and that mode is 1 to 4 (else kCipherBadInitArguments);
// then builds the context. The key blob is borrowed and must outlive the
// context. *out is set only on success.
CipherStatus CipherInitialise(std::uint32_t algorithm, const CipherBlob* key, const std::uint8_t* vector,
                              std::uint32_t vectorLength, std::uint32_t direction, std::uint32_t mode,
                              std::uint32_t modeParameter, CipherContextPtr* out);

// Feeds `length` bytes. Output goes to *out (resized to the output length,
// its capacity kept, so a caller that reuses the vector allocates once).
// Deciphering holds back between U and 2U - 1 bytes (U = kHoldBackUnit) so
// that the block with the padding is always deciphered by the final step;
// enciphering holds back the bytes of an incomplete block.
CipherStatus CipherUpdate(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                          std::vector<std::uint8_t>* out);

// The number of bytes an update of `length` bytes would hand out now.
std::size_t CipherUpdateOutputSize(const CipherContext* context, std::uint32_t length);

// The same update with its output written to `out`, which has room for
// `capacity` bytes (CipherUpdateOutputSize tells how many are needed); the
// number written goes to *written. Deciphering reads the input where it lies
// and writes the output once: no copy in between. kCipherNoBuffer, with
// nothing changed, when the output would not fit.
CipherStatus CipherUpdateTo(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                            std::uint8_t* out, std::size_t capacity, std::size_t* written);

// Feeds the last bytes and finishes. Deciphering: the held-back bytes and the
// input must form whole blocks ending in valid PKCS#7 padding, which is
// removed; otherwise kCipherDecipherFailed and no output. Enciphering: pads and
// enciphers what is left. A context that has run its final step refuses
// further steps.
CipherStatus CipherFinal(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                         std::vector<std::uint8_t>* out);

// Releasing is the smart pointers' job; these exist for callers that want to
// say it.
inline void CipherFreeContext(CipherContextPtr& context) { context.reset(); }
inline void CipherFreeBlob(CipherBlobPtr& blob) { blob.reset(); }

class CipherContext {
 public:
  static constexpr std::uint32_t kBlockSize = CAes256Ecb::kBlockSize;
  static constexpr std::uint32_t kHoldBackUnit = 2 * kBlockSize;  // U, in bytes
  static constexpr std::uint32_t kHoldBackCapacity = 256;

  std::uint32_t algorithm() const { return m_nAlgorithm; }
  std::uint32_t direction() const { return m_nDirection; }
  std::uint32_t mode() const { return m_nMode; }
  std::uint32_t heldBack() const { return m_nHeld; }

 private:
  friend CipherStatus CipherInitialise(std::uint32_t, const CipherBlob*, const std::uint8_t*, std::uint32_t,
                                       std::uint32_t, std::uint32_t, std::uint32_t, CipherContextPtr*);
  friend CipherStatus CipherUpdate(CipherContext*, const std::uint8_t*, std::uint32_t, std::vector<std::uint8_t>*);
  friend std::size_t CipherUpdateOutputSize(const CipherContext*, std::uint32_t);
  friend CipherStatus CipherUpdateTo(CipherContext*, const std::uint8_t*, std::uint32_t, std::uint8_t*, std::size_t,
                                     std::size_t*);
  friend CipherStatus CipherFinal(CipherContext*, const std::uint8_t*, std::uint32_t, std::vector<std::uint8_t>*);

  CipherContext() = default;

  std::uint32_t m_nAlgorithm = 0;
  const CipherBlob* m_pKey = nullptr;  // borrowed
  std::vector<std::uint8_t> m_vector;  // copy of the initialisation vector
  std::uint32_t m_nDirection = kCipherDecipher;
  std::uint32_t m_nMode = kCipherModeEcb;
  std::uint32_t m_nModeParameter = 0;
  bool m_bFinished = false;
  // The key schedule lives in the platform cipher object, built once from the
  // key when the context is made and used for every step; the library keeps
  // its own copy of the key.
  CAes256Ecb m_aes;
  std::array<std::uint8_t, kHoldBackCapacity> m_held{};
  std::uint32_t m_nHeld = 0;
};

}  // namespace solvix
