// No registry outside Windows: every key is missing.
#include "platform/registry.h"

namespace solvix {

ErrorCode CRegKey::OpenForRead(RegistryRoot, WStringView, std::uint32_t) {
  Close();
  return kErrorFileNotFound;
}

void CRegKey::Close() { m_hKey = nullptr; }

ErrorCode CRegKey::QueryDword(WStringView, std::uint32_t* value) const {
  *value = 0;
  return m_hKey ? kErrorFileNotFound : kErrorInvalidHandle;
}

ErrorCode CRegKey::QueryString(WStringView, WString* value, std::size_t) const {
  value->clear();
  return m_hKey ? kErrorFileNotFound : kErrorInvalidHandle;
}

}  // namespace solvix
