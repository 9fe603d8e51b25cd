// Code-page conversion on Windows: the system does it.
#include <windows.h>

#include "text/codepage.h"

namespace solvix {

std::uint32_t AnsiCodePage() { return GetACP(); }

bool IsDbcsLeadByte(std::uint32_t codePage, std::uint8_t byte) {
  return IsDBCSLeadByteEx(codePage == kCpAcp ? CP_ACP : codePage, byte) != FALSE;
}

// Refuses every page, since AnsiCodePage reports the system's own setting.
bool SetAnsiCodePage(std::uint32_t) { return false; }

bool IsCodePageSupported(std::uint32_t codePage) {
  return codePage == kCpAcp || IsValidCodePage(codePage) != FALSE;
}

// Converts in two calls: the first has no buffer and returns the length needed, the second fills a
// string of that length. Sizes are passed explicitly, so no terminator is counted. Empty input
// returns early because the system call treats a length of zero as an error.
WString MultiByteToWide(std::string_view bytes, std::uint32_t codePage) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  WString out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string WideToMultiByte(WStringView text, std::uint32_t codePage) {
  if (text.empty()) return {};
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  // Measures first, like MultiByteToWide. The last two arguments must stay null: the call rejects
  // a replacement character or a used-default flag for UTF-8.
  const int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace solvix
