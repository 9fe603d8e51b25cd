/*
 * Hands both lookups to the Win32 profile calls, which do the searching, trimming and conversion
 * themselves.
 */
#include <windows.h>

#include <vector>

#include "platform/profile.h"
#include "platform/win_handle.h"

namespace solvix {

using win::W;

WString ReadProfileString(WStringView path, WStringView section, WStringView key, WStringView defaultValue,
                          std::size_t bufferChars) {
  if (bufferChars == 0) return {};
  std::vector<wchar_t> buffer(bufferChars, L'\0');
  // The temporary strings live until the end of the whole call, so the pointers into them stay
  // valid. The returned count leaves out the terminator.
  const DWORD n = ::GetPrivateProfileStringW(W(WString(section)), W(WString(key)), W(WString(defaultValue)),
                                             buffer.data(), static_cast<DWORD>(bufferChars), W(WString(path)));
  return win::FromW(buffer.data(), n);
}

std::uint32_t ReadProfileInt(WStringView path, WStringView section, WStringView key, std::int32_t defaultValue) {
  // The result is unsigned, so a negative value or default arrives wrapped: -1 as 0xFFFFFFFF.
  return ::GetPrivateProfileIntW(W(WString(section)), W(WString(key)), defaultValue, W(WString(path)));
}

}  // namespace solvix
