// A registry kept in memory, for tests of the code that reads and changes the
// registry. It behaves as RegOpenKeyExW and its siblings do where the checks
// look: names compared without regard to case, the two views kept apart, 2
// for a missing key or value, 5 for an access the key denies, 234 for data
// larger than the buffer, subkeys enumerated in name order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace solvix {

class CMemoryRegistry final : public IRegistry {
 public:
  // `defaultView` is the view that an open without view bits sees; by default
  // the redirected one, as for a 32-bit program on 64-bit Windows.
  explicit CMemoryRegistry(std::uint32_t defaultView = kRegistryView32);
  ~CMemoryRegistry() override;
  CMemoryRegistry(const CMemoryRegistry&) = delete;
  CMemoryRegistry& operator=(const CMemoryRegistry&) = delete;

  // Set-up and inspection, past every access rule. `view` as in an access mask.
  void AddKey(RegistryRoot root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  void PutValue(RegistryRoot root, WStringView subKey, WStringView name, std::uint32_t type, std::string_view data,
                std::uint32_t view = kRegistryViewDefault);
  void PutString(RegistryRoot root, WStringView subKey, WStringView name, WStringView text,
                 std::uint32_t type = kRegSz, std::uint32_t view = kRegistryViewDefault);
  void PutDword(RegistryRoot root, WStringView subKey, WStringView name, std::uint32_t value,
                std::uint32_t view = kRegistryViewDefault);
  bool HasKey(RegistryRoot root, WStringView subKey, std::uint32_t view = kRegistryViewDefault) const;
  bool GetValue(RegistryRoot root, WStringView subKey, WStringView name, RegistryValue* value,
                std::uint32_t view = kRegistryViewDefault) const;
  // Every open of the key answers `code` (5: access denied).
  void FailOpen(RegistryRoot root, WStringView subKey, ErrorCode code, std::uint32_t view = kRegistryViewDefault);
  // Opens that ask for write access, creating subkeys, writing and deleting
  // answer 5; reading still works.
  void DenyWrite(RegistryRoot root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  // One line per key and value of every hive, in a fixed order: two dumps are
  // equal exactly when the registries hold the same keys and data.
  std::string Dump() const;

  ErrorCode OpenKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                    std::unique_ptr<IRegistryKey>* key) override;
  ErrorCode CreateKey(RegistryRoot root, WStringView subKey, std::uint32_t access, std::unique_ptr<IRegistryKey>* key,
                      bool* created = nullptr) override;
  ErrorCode DeleteKeyTree(RegistryRoot root, WStringView subKey, std::uint32_t view) override;

  struct Node;

 private:
  std::shared_ptr<Node> Hive(RegistryRoot root, std::uint32_t view) const;
  std::shared_ptr<Node> Find(RegistryRoot root, WStringView subKey, std::uint32_t view) const;
  std::shared_ptr<Node> Make(RegistryRoot root, WStringView subKey, std::uint32_t view);

  std::uint32_t m_dwDefaultView;
  std::map<std::pair<int, std::uint32_t>, std::shared_ptr<Node>> m_mapHives;
};

}  // namespace solvix
