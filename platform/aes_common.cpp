#include "platform/aes.h"

namespace solvix {

ErrorCode CAes256Ecb::Process(const std::uint8_t* input, std::uint8_t* output, std::size_t length) {
  if (!m_pImpl || length % kBlockSize != 0 || (length && (!input || !output))) return kErrorInvalidParameter;
  // Both libraries take 32-bit lengths; large inputs go in slices of whole blocks.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  while (length) {
    const std::size_t n = length < kSlice ? length : kSlice;
    if (const ErrorCode err = ProcessSlice(input, output, static_cast<std::uint32_t>(n)); err != kErrorSuccess)
      return err;
    input += n;
    output += n;
    length -= n;
  }
  return kErrorSuccess;
}

}  // namespace solvix
