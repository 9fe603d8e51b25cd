#include <windows.h>

#include <vector>

#include "platform/profile.h"

namespace solvix {

namespace {

std::wstring Z(WStringView s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size()); }

}  // namespace

WString ReadProfileString(WStringView path, WStringView section, WStringView key, WStringView defaultValue,
                          std::size_t bufferChars) {
  if (bufferChars == 0) return {};
  std::vector<wchar_t> buffer(bufferChars, L'\0');
  const DWORD n = ::GetPrivateProfileStringW(Z(section).c_str(), Z(key).c_str(), Z(defaultValue).c_str(),
                                             buffer.data(), static_cast<DWORD>(bufferChars), Z(path).c_str());
  return WString(reinterpret_cast<const char16_t*>(buffer.data()), n);
}

std::uint32_t ReadProfileInt(WStringView path, WStringView section, WStringView key, std::int32_t defaultValue) {
  return ::GetPrivateProfileIntW(Z(section).c_str(), Z(key).c_str(), defaultValue, Z(path).c_str());
}

}  // namespace solvix
