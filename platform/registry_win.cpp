#include <windows.h>

#include <memory>
#include <vector>

#include "platform/registry.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::kUsers: return HKEY_USERS;
  }
  return HKEY_LOCAL_MACHINE;
}

using win::W;

HKEY H(const CUniqueHandle<RegistryKeyHandleTraits>& key) { return static_cast<HKEY>(key.Get()); }

}  // namespace

ErrorCode CRegKey::OpenForRead(RegistryRoot root, WStringView subKey, std::uint32_t view) {
  Close();
  const WString z(subKey);
  const REGSAM sam = KEY_READ | (view & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
  HKEY key = nullptr;
  const LONG rc = ::RegOpenKeyExW(RootKey(root), W(z), 0, sam, &key);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  m_hKey.Reset(key);
  return ERROR_SUCCESS;
}

void RegistryKeyHandleTraits::Close(Handle h) { ::RegCloseKey(static_cast<HKEY>(h)); }

ErrorCode CRegKey::Open(RegistryRoot root, WStringView subKey, std::uint32_t access) {
  Close();
  const WString z(subKey);
  HKEY key = nullptr;
  const LONG rc = ::RegOpenKeyExW(RootKey(root), W(z), 0, static_cast<REGSAM>(access), &key);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  m_hKey.Reset(key);
  return ERROR_SUCCESS;
}

ErrorCode CRegKey::Create(RegistryRoot root, WStringView subKey, std::uint32_t access, bool* created) {
  Close();
  const WString z(subKey);
  HKEY key = nullptr;
  DWORD disposition = 0;
  const LONG rc = ::RegCreateKeyExW(RootKey(root), W(z), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    static_cast<REGSAM>(access), nullptr, &key, &disposition);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  m_hKey.Reset(key);
  if (created) *created = disposition == REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

ErrorCode CRegKey::QueryValue(WStringView name, std::uint32_t bufferSize, RegistryValue* value) const {
  *value = RegistryValue();
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  const WString z(name);
  std::vector<BYTE> buffer(bufferSize);
  DWORD type = REG_NONE;
  DWORD size = bufferSize;
  const LONG rc = ::RegQueryValueExW(H(m_hKey), W(z), nullptr, &type,
                                     bufferSize ? buffer.data() : nullptr, &size);
  value->m_dwType = type;
  value->m_dwSize = size;
  if (rc == ERROR_SUCCESS && bufferSize) value->m_data.assign(reinterpret_cast<const char*>(buffer.data()), size);
  return static_cast<ErrorCode>(rc);
}

ErrorCode CRegKey::SetValue(WStringView name, std::uint32_t type, std::string_view data) {
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  const WString z(name);
  return static_cast<ErrorCode>(::RegSetValueExW(H(m_hKey), W(z), 0, type,
                                                 reinterpret_cast<const BYTE*>(data.data()),
                                                 static_cast<DWORD>(data.size())));
}

ErrorCode CRegKey::DeleteValue(WStringView name) {
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  const WString z(name);
  return static_cast<ErrorCode>(::RegDeleteValueW(H(m_hKey), W(z)));
}

ErrorCode CRegKey::QueryInfo(RegistryKeyInfo* info) const {
  *info = RegistryKeyInfo();
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  DWORD subKeys = 0;
  DWORD maxSubKeyLen = 0;
  DWORD values = 0;
  const LONG rc = ::RegQueryInfoKeyW(H(m_hKey), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen,
                                     nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  info->m_dwSubKeys = subKeys;
  info->m_dwMaxSubKeyLen = maxSubKeyLen;
  info->m_dwValues = values;
  return ERROR_SUCCESS;
}

namespace {

// Registry names are at most 255 characters for keys and 16383 for values.
constexpr DWORD kMaxNameChars = 16384;

}  // namespace

ErrorCode CRegKey::EnumSubKey(std::uint32_t index, WString* name) const {
  name->clear();
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  std::vector<wchar_t> buffer(kMaxNameChars, L'\0');
  DWORD chars = kMaxNameChars;
  const LONG rc = ::RegEnumKeyExW(H(m_hKey), index, buffer.data(), &chars, nullptr, nullptr, nullptr,
                                  nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  name->assign(reinterpret_cast<const char16_t*>(buffer.data()), chars);
  return ERROR_SUCCESS;
}

ErrorCode CRegKey::EnumValue(std::uint32_t index, WString* name) const {
  name->clear();
  if (!m_hKey) return ERROR_INVALID_HANDLE;
  std::vector<wchar_t> buffer(kMaxNameChars, L'\0');
  DWORD chars = kMaxNameChars;
  const LONG rc = ::RegEnumValueW(H(m_hKey), index, buffer.data(), &chars, nullptr, nullptr, nullptr,
                                  nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
  name->assign(reinterpret_cast<const char16_t*>(buffer.data()), chars);
  return ERROR_SUCCESS;
}

namespace {

class CWinRegistry final : public IRegistry {
 public:
  ErrorCode OpenKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                    std::unique_ptr<IRegistryKey>* key) override {
    // Reset first, so the caller holds null after a failure and owns the new key after a success.
    key->reset();
    auto opened = std::make_unique<CRegKey>();
    const ErrorCode err = opened->Open(root, subKey, access);
    if (err == ERROR_SUCCESS) *key = std::move(opened);
    return err;
  }

  ErrorCode CreateKey(RegistryRoot root, WStringView subKey, std::uint32_t access, std::unique_ptr<IRegistryKey>* key,
                      bool* created) override {
    key->reset();
    auto made = std::make_unique<CRegKey>();
    const ErrorCode err = made->Create(root, subKey, access, created);
    if (err == ERROR_SUCCESS) *key = std::move(made);
    return err;
  }

  // RegDeleteTreeW empties the key in the view it was opened in; the key
  // itself then goes with RegDeleteKeyExW, which takes the view too.
  ErrorCode DeleteKeyTree(RegistryRoot root, WStringView subKey, std::uint32_t view) override {
    const WString z(subKey);
    // The same view must serve both the open and the final delete, or the key emptied and the key
    // removed could be different ones.
    const REGSAM sam = static_cast<REGSAM>(view & kKeyViewMask);
    win::CScopedKey key;
    LONG rc = ::RegOpenKeyExW(RootKey(root), W(z), 0, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE |
                                                          KEY_SET_VALUE | sam, key.Receive());
    if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
    rc = ::RegDeleteTreeW(key.Get(), nullptr);
    // A deleted key lingers until its last handle is closed, so this one is given up before the
    // delete.
    key.Reset();
    // The key itself stays when its contents could not all be removed, though some of them may be
    // gone by then.
    if (rc != ERROR_SUCCESS) return static_cast<ErrorCode>(rc);
    return static_cast<ErrorCode>(::RegDeleteKeyExW(RootKey(root), W(z), sam, 0));
  }
};

}  // namespace

std::unique_ptr<IRegistry> CreateSystemRegistry() { return std::make_unique<CWinRegistry>(); }

}  // namespace solvix
