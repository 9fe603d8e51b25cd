#include "streams/cipher.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace solvix {

namespace {

constexpr std::uint32_t kBlock = CipherContext::kBlockSize;

// Resizes without letting an allocation failure escape.
bool Resize(std::vector<std::uint8_t>* out, std::size_t size) {
  try {
    out->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

CipherBlobPtr CipherMakeBlob(const std::uint8_t* bytes, std::uint32_t length, CipherStatus* status) {
  if (status) *status = kCipherNoBlob;
  if (!bytes && length != 0) return nullptr;
  CipherBlobPtr blob(new (std::nothrow) CipherBlob);
  if (!blob) return nullptr;
  try {
    blob->bytes.assign(bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    if (status) *status = kCipherNoCopy;
    return nullptr;
  }
  if (status) *status = kCipherOk;
  return blob;
}

CipherStatus CipherInitialise(std::uint32_t algorithm, const CipherBlob* key, const std::uint8_t* vector,
                              std::uint32_t vectorLength, std::uint32_t direction, std::uint32_t mode,
                              std::uint32_t modeParameter, CipherContextPtr* out) {
  if (!out || !key || (vectorLength != 0 && !vector) || mode < kCipherModeCbc || mode > kCipherModeOfb)
    return kCipherBadInitArguments;
  if (algorithm != kCipherAlgorithmAes256) return kCipherUnknownAlgorithm;
  // Only ECB is built; the chaining modes would need their vector handling.
  if (mode != kCipherModeEcb || (direction != kCipherEncipher && direction != kCipherDecipher) ||
      key->bytes.size() != CAes256Ecb::kKeySize)
    return kCipherBadInitArguments;

  CipherContextPtr context(new (std::nothrow) CipherContext);
  if (!context) return kCipherNoBuffer;
  context->m_nAlgorithm = algorithm;
  context->m_pKey = key;
  try {
    if (vectorLength) context->m_vector.assign(vector, vector + vectorLength);
  } catch (const std::bad_alloc&) {
    return kCipherNoCopy;
  }
  context->m_nDirection = direction;
  context->m_nMode = mode;
  context->m_nModeParameter = modeParameter;
  const auto dir = direction == kCipherDecipher ? CAes256Ecb::Direction::kDecipher : CAes256Ecb::Direction::kEncipher;
  if (context->m_aes.Init(key->bytes.data(), dir) != kErrorSuccess) return kCipherBadInitArguments;
  *out = std::move(context);
  return kCipherOk;
}

std::size_t CipherUpdateOutputSize(const CipherContext* context, std::uint32_t length) {
  if (!context || context->m_bFinished) return 0;
  const std::size_t total = std::size_t{context->m_nHeld} + length;
  // Deciphering keeps the last one to two hold-back units back, so the block
  // with the padding is left for the final step; enciphering only an
  // incomplete block.
  if (context->m_nDirection == kCipherDecipher) {
    const std::size_t unit = CipherContext::kHoldBackUnit;
    return total >= 2 * unit ? (total / unit - 1) * unit : 0;
  }
  return total / kBlock * kBlock;
}

CipherStatus CipherUpdateTo(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                            std::uint8_t* out, std::size_t capacity, std::size_t* written) {
  if (!context || !written || (!input && length) || context->m_bFinished) return kCipherUpdateFailed;
  *written = 0;
  const std::size_t total = std::size_t{context->m_nHeld} + length;
  const std::size_t process = CipherUpdateOutputSize(context, length);
  if (process > capacity || (process && !out)) return kCipherNoBuffer;
  if (process == 0) {
    if (length) std::memcpy(context->m_held.data() + context->m_nHeld, input, length);
    context->m_nHeld = static_cast<std::uint32_t>(total);
    return kCipherOk;
  }
  // The output is the head of held bytes + input. The blocks that hold any
  // held byte are put together in `out` and processed there; the rest goes
  // from the input straight to `out`. What is left of the two becomes the
  // new held-back part.
  const std::size_t fromHeld = std::min<std::size_t>(context->m_nHeld, process);
  const std::size_t head = std::min(process, (fromHeld + kBlock - 1) / kBlock * kBlock);
  if (fromHeld) std::memcpy(out, context->m_held.data(), fromHeld);
  if (head > fromHeld) std::memcpy(out + fromHeld, input, head - fromHeld);
  const std::size_t fromInput = process - fromHeld;
  const std::size_t restHeld = context->m_nHeld - fromHeld;
  std::memmove(context->m_held.data(), context->m_held.data() + fromHeld, restHeld);
  if (length > fromInput) std::memcpy(context->m_held.data() + restHeld, input + fromInput, length - fromInput);
  context->m_nHeld = static_cast<std::uint32_t>(total - process);
  if (context->m_aes.Process(out, out, head) != kErrorSuccess ||
      context->m_aes.Process(input + (head - fromHeld), out + head, process - head) != kErrorSuccess)
    return kCipherUpdateFailed;
  *written = process;
  return kCipherOk;
}

CipherStatus CipherUpdate(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                          std::vector<std::uint8_t>* out) {
  if (!context || !out || (!input && length) || context->m_bFinished) return kCipherUpdateFailed;
  // Every output byte is written by the update, so a reused buffer is not cleared first.
  if (!Resize(out, CipherUpdateOutputSize(context, length))) {
    out->clear();
    return kCipherNoBuffer;
  }
  std::size_t written = 0;
  const CipherStatus status = CipherUpdateTo(context, input, length, out->data(), out->size(), &written);
  out->resize(written);
  return status;
}

CipherStatus CipherFinal(CipherContext* context, const std::uint8_t* input, std::uint32_t length,
                         std::vector<std::uint8_t>* out) {
  if (!context || !out || (!input && length) || context->m_bFinished) return kCipherFinalFailed;
  out->clear();
  context->m_bFinished = true;
  const std::size_t total = std::size_t{context->m_nHeld} + length;
  const bool decipher = context->m_nDirection == kCipherDecipher;
  // Enciphering adds 1 to 16 bytes of padding, each equal to its count.
  const std::size_t pad = decipher ? 0 : kBlock - total % kBlock;
  if (!Resize(out, total + pad)) return kCipherNoBuffer;
  if (context->m_nHeld) std::memcpy(out->data(), context->m_held.data(), context->m_nHeld);
  if (length) std::memcpy(out->data() + context->m_nHeld, input, length);
  context->m_nHeld = 0;
  std::fill(out->begin() + static_cast<std::ptrdiff_t>(total), out->end(), static_cast<std::uint8_t>(pad));

  if (!decipher) {
    if (context->m_aes.Process(out->data(), out->data(), out->size()) != kErrorSuccess) {
      out->clear();
      return kCipherEncipherFailed;
    }
    return kCipherOk;
  }
  // Whole blocks with valid padding only: anything else was not written by an
  // encipherer and deciphers to nothing.
  if (total == 0 || total % kBlock != 0 || context->m_aes.Process(out->data(), out->data(), total) != kErrorSuccess) {
    out->clear();
    return kCipherDecipherFailed;
  }
  const std::uint8_t n = out->back();
  bool valid = n >= 1 && n <= kBlock;
  for (std::size_t i = 0; valid && i < n; ++i) valid = (*out)[total - 1 - i] == n;
  if (!valid) {
    out->clear();
    return kCipherDecipherFailed;
  }
  out->resize(total - n);
  return kCipherOk;
}

}  // namespace solvix
