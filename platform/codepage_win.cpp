// Code-page conversion on Windows: the system does it.
#include <windows.h>

#include "platform/codepage.h"

namespace solvix {

std::uint32_t AnsiCodePage() { return GetACP(); }

bool IsDbcsLeadByte(std::uint32_t codePage, std::uint8_t byte) {
  return IsDBCSLeadByteEx(codePage == kCpAcp ? CP_ACP : codePage, byte) != FALSE;
}

bool SetAnsiCodePage(std::uint32_t) { return false; }

bool IsCodePageSupported(std::uint32_t codePage) {
  return codePage == kCpAcp || IsValidCodePage(codePage) != FALSE;
}

namespace {

// Appends what the system makes of `bytes`; nothing when it refuses.
void AppendConverted(std::uint32_t codePage, std::string_view bytes, WString& out) {
  if (bytes.empty()) return;
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(out.data() + at), n);
}

// The code pages whose bytes below 0x80 are ASCII wherever they do not end a
// character: the ones the other builds convert.
bool IsAsciiCodePage(std::uint32_t codePage) {
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1252:
    case 20127:
    case kCpUtf8: return IsValidCodePage(codePage) != FALSE;
    default: return false;
  }
}

}  // namespace

WString MultiByteToWide(std::string_view bytes, std::uint32_t codePage) {
  WString out;
  AppendConverted(codePage, bytes, out);
  return out;
}

struct CMultiByteConverter::State {};

CMultiByteConverter::CMultiByteConverter(std::uint32_t codePage)
    : m_nCodePage(codePage == kCpAcp ? GetACP() : codePage), m_bAsciiCompatible(IsAsciiCodePage(m_nCodePage)) {}

CMultiByteConverter::~CMultiByteConverter() = default;

void CMultiByteConverter::Append(std::string_view bytes, WString& out) {
  if (!m_bAsciiCompatible) {
    AppendConverted(m_nCodePage, bytes, out);
    return;
  }
  // Only the part from the first byte above 0x7F on needs the system.
  const std::size_t ascii = AsciiPrefixLength(bytes);
  AppendBytesAsUnits(out, bytes.substr(0, ascii));
  AppendConverted(m_nCodePage, bytes.substr(ascii), out);
}

std::string WideToMultiByte(WStringView text, std::uint32_t codePage) {
  if (text.empty()) return {};
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace solvix
