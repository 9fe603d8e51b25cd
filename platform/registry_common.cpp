#include "platform/registry.h"

namespace solvix {

bool ParseRegistryRoot(WStringView text, RegistryRoot* root) {
  struct Name {
    WStringView strShort;
    WStringView strLong;
    RegistryRoot root;
  };
  static constexpr Name kNames[] = {
      {u"HKLM", u"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
      {u"HKCU", u"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
      {u"HKCR", u"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
  };
  for (const auto& name : kNames) {
    if (EqualsNoCase(text, name.strShort) || EqualsNoCase(text, name.strLong)) {
      *root = name.root;
      return true;
    }
  }
  return false;
}

ErrorCode CRegKey::OpenForRead(WStringView root, WStringView subKey, std::uint32_t view) {
  Close();
  RegistryRoot parsed;
  if (!ParseRegistryRoot(root, &parsed)) return kErrorInvalidParameter;
  return OpenForRead(parsed, subKey, view);
}

CRegKey::~CRegKey() { Close(); }

CRegKey::CRegKey(CRegKey&& other) noexcept : m_hKey(other.m_hKey) { other.m_hKey = nullptr; }

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
  if (this != &other) {
    Close();
    m_hKey = other.m_hKey;
    other.m_hKey = nullptr;
  }
  return *this;
}

bool CRegKey::IsOpen() const { return m_hKey != nullptr; }

}  // namespace solvix
