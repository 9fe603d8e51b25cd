#include <windows.h>

#include <vector>

#include "platform/registry.h"

namespace solvix {

namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
  }
  return HKEY_LOCAL_MACHINE;
}

LPCWSTR W(const WString& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

}  // namespace

ErrorCode CRegKey::OpenForRead(RegistryRoot root, WStringView subKey, std::uint32_t view) {
  Close();
  const WString z(subKey);
  const REGSAM sam = KEY_READ | (view & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  HKEY key = nullptr;
  const LONG rc = ::RegOpenKeyExW(RootKey(root), W(z), 0, sam, &key);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  m_hKey = key;
  return ERROR_SUCCESS;
}

void CRegKey::Close() {
  if (m_hKey) ::RegCloseKey(static_cast<HKEY>(m_hKey));
  m_hKey = nullptr;
}

ErrorCode CRegKey::QueryDword(WStringView name, std::uint32_t* value) const {
  *value = 0;
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  const WString z(name);
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  const LONG rc = ::RegQueryValueExW(static_cast<HKEY>(m_hKey), W(z), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&data), &size);
  if (rc == ERROR_MORE_DATA) return ERROR_INVALID_DATA;  // a longer value of another type
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  if (type != REG_DWORD || size != sizeof(data)) return ERROR_INVALID_DATA;
  *value = data;
  return ERROR_SUCCESS;
}

ErrorCode CRegKey::QueryString(WStringView name, WString* value, std::size_t maxChars) const {
  value->clear();
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  const WString z(name);
  const HKEY key = static_cast<HKEY>(m_hKey);
  for (;;) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = ::RegQueryValueExW(key, W(z), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // Room for a terminating zero the stored value may lack.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    rc = ::RegQueryValueExW(key, W(z), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;  // grew between the two calls
    if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    std::size_t n = got / sizeof(wchar_t);
    while (n > 0 && buffer[n - 1] == L'\0') --n;
    WString text(reinterpret_cast<const char16_t*>(buffer.data()), n);
    const std::size_t zero = text.find(u'\0');
    if (zero != WString::npos) text.resize(zero);
    if (maxChars > 0 && text.size() > maxChars) return ERROR_MORE_DATA;
    *value = std::move(text);
    return ERROR_SUCCESS;
  }
}

}  // namespace solvix
