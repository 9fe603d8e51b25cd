// No registry outside Windows: every key is missing.
#include "platform/registry.h"

#include <memory>

namespace solvix {

// Closes first, as a real open would, so the object is closed after the failure.
ErrorCode CRegKey::OpenForRead(RegistryRoot, WStringView, std::uint32_t) {
  Close();
  return kErrorFileNotFound;
}

// A key never opens here, so there is none to close.
void RegistryKeyHandleTraits::Close(Handle) {}

ErrorCode CRegKey::Open(RegistryRoot, WStringView, std::uint32_t) {
  Close();
  return kErrorFileNotFound;
}

ErrorCode CRegKey::Create(RegistryRoot, WStringView, std::uint32_t, bool* created) {
  Close();
  // The flag is optional, so null is accepted; otherwise it is cleared even though the call fails.
  if (created) *created = false;
  return kErrorFileNotFound;
}

// A CRegKey never opens here, so every operation meets a closed key.
ErrorCode CRegKey::QueryValue(WStringView, std::uint32_t, RegistryValue* value) const {
  *value = RegistryValue();
  return kErrorInvalidHandle;
}
ErrorCode CRegKey::SetValue(WStringView, std::uint32_t, std::string_view) { return kErrorInvalidHandle; }
ErrorCode CRegKey::DeleteValue(WStringView) { return kErrorInvalidHandle; }
// The counts are zeroed before the failure is returned, so a loop bounded by them does nothing.
ErrorCode CRegKey::QueryInfo(RegistryKeyInfo* info) const {
  *info = RegistryKeyInfo();
  return kErrorInvalidHandle;
}
ErrorCode CRegKey::EnumSubKey(std::uint32_t, WString* name) const {
  name->clear();
  return kErrorInvalidHandle;
}
ErrorCode CRegKey::EnumValue(std::uint32_t, WString* name) const {
  name->clear();
  return kErrorInvalidHandle;
}

namespace {

// Lets code written against IRegistry run unchanged: it takes the same path as for a missing key
// on Windows.
class CNullRegistry final : public IRegistry {
 public:
  ErrorCode OpenKey(RegistryRoot, WStringView, std::uint32_t, std::unique_ptr<IRegistryKey>* key) override {
    // Releases whatever key the caller's pointer held, so a failed open cannot leave an earlier
    // key in use.
    key->reset();
    return kErrorFileNotFound;
  }
  ErrorCode CreateKey(RegistryRoot, WStringView, std::uint32_t, std::unique_ptr<IRegistryKey>* key,
                      bool* created) override {
    key->reset();
    if (created) *created = false;
    return kErrorFileNotFound;
  }
  ErrorCode DeleteKeyTree(RegistryRoot, WStringView, std::uint32_t) override { return kErrorFileNotFound; }
};

}  // namespace

// Each call makes a separate object owned by the caller; it has no state, so the instances are
// interchangeable.
std::unique_ptr<IRegistry> CreateSystemRegistry() { return std::make_unique<CNullRegistry>(); }

}  // namespace solvix
