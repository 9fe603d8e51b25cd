// ANSI and other code-page conversions, the way MultiByteToWideChar and
// WideCharToMultiByte do them: on Windows the system converts
// (codepage_win.cpp), elsewhere our own tables and iconv (codepage_posix.cpp).
//
// Code page 0 (kCpAcp) means the ANSI code page of the process: on Windows the
// system's (GetACP); elsewhere 1252 unless the program set another with
// SetAnsiCodePage (the command line takes it from its options). Supported:
// 1252 (exact table), 65001 (UTF-8), 20127 (US-ASCII), and the double-byte
// code pages 932, 936, 949, 950.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solvix {

inline constexpr std::uint32_t kCpAcp = 0;
inline constexpr std::uint32_t kCpUtf8 = 65001;

// The code page that kCpAcp stands for.
std::uint32_t AnsiCodePage();
// Non-Windows only: chooses what kCpAcp stands for. Ignored on Windows, where
// the system decides. Returns false for a code page this build cannot convert.
bool SetAnsiCodePage(std::uint32_t codePage);
// True when text in this code page can be converted here.
bool IsCodePageSupported(std::uint32_t codePage);

// Bytes -> UTF-16. Bytes that do not form a character become U+FFFD (or the
// code page's own best-fit mapping on Windows); nothing is dropped silently
// apart from a lone lead byte at the very end. Zero bytes are kept.
WString MultiByteToWide(std::string_view bytes, std::uint32_t codePage);
// UTF-16 -> bytes. Characters the code page lacks become '?'.
std::string WideToMultiByte(WStringView text, std::uint32_t codePage);

// Widens the bytes below 0x80 at the start of `bytes` (n of them) into
// `units`, sixteen at most, and returns how many there were. Up to sixteen
// units may be written whatever it returns: `units` needs room for
// min(n, 16) of them. Inline: readers call it for every sixteen bytes.
inline std::size_t WidenAsciiRun(const char* bytes, std::size_t n, char16_t* units) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8), _mm_unpackhi_epi8(v, zero));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    return high ? static_cast<std::size_t>(std::countr_zero(high)) : 16;
  }
#endif
  std::size_t i = 0;
  for (; i < n && i < 16 && static_cast<std::uint8_t>(bytes[i]) < 0x80; ++i) units[i] = static_cast<std::uint8_t>(bytes[i]);
  return i;
}

// Whether `byte` begins a two-byte character in `codePage` (IsDBCSLeadByteEx).
bool IsDbcsLeadByte(std::uint32_t codePage, std::uint8_t byte);

// Converts piece after piece of text in one code page, each piece exactly as
// MultiByteToWide converts it, for readers that convert line after line: what
// a conversion needs (tables, the system's converter) is set up once, and runs
// of ASCII are widened without a lookup.
class CMultiByteConverter {
 public:
  // kCpAcp is taken as the code page it stands for now.
  explicit CMultiByteConverter(std::uint32_t codePage);
  ~CMultiByteConverter();
  CMultiByteConverter(const CMultiByteConverter&) = delete;
  CMultiByteConverter& operator=(const CMultiByteConverter&) = delete;

  // The code page converted (never kCpAcp).
  std::uint32_t codePage() const { return m_nCodePage; }
  // True when every byte from 0x01 to 0x7F that does not end a character
  // begun before it converts to the unit of the same number, and no other byte
  // gives U+0000: text of such bytes needs no conversion at all.
  bool IsAsciiCompatible() const { return m_bAsciiCompatible; }

  // Appends MultiByteToWide(bytes, codePage()) to `out`.
  void Append(std::string_view bytes, WString& out);

  struct State;  // the platform's part, opaque

 private:
  std::uint32_t m_nCodePage;
  bool m_bAsciiCompatible = false;
  std::unique_ptr<State> m_pState;
};

}  // namespace solvix
