// The parts of code page conversion that are the same on every system.
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/codepage.h"

namespace solvix {

std::size_t WidenAsciiRun(const char* bytes, std::size_t n, char16_t* units) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i zero = _mm_setzero_si128();
    // All sixteen units are stored before the bytes are checked, so those past the returned count
    // are meaningless.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(v, zero));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    // The mask has one bit per byte, set for 0x80 and up, so the lowest set bit is the run's
    // length: a first high byte at index 2 gives 2.
    return high ? static_cast<std::size_t>(std::countr_zero(high)) : 16;
  }
#endif
  std::size_t i = 0;
  for (; i < n && i < 16 && static_cast<std::uint8_t>(bytes[i]) < 0x80; ++i) units[i] = static_cast<std::uint8_t>(bytes[i]);
  return i;
}

}  // namespace solvix
