/*
 * Turns the registry's Winsock catalogs into one list of names and DLL paths, which exist_lsp
 * searches by name. ReadWinsockProviders opens the parameters key and walks it twice through
 * ForEachCatalogEntry, once per catalog. The walk hands each opened entry to a lambda, which
 * decodes it and appends a provider to the caller's vector.
 */
#include "checks/winsock/winsock_catalog.h"

#include <functional>
#include <memory>

#include "checks/common/le_bytes.h"
#include "platform/codepage.h"

namespace solvix {

namespace {

constexpr std::uint32_t kRead = kKeyRead | kRegistryView32;
constexpr std::size_t kTextChars = 4096;
constexpr WStringView kEntryFolders[] = {u"Catalog_Entries", u"Catalog_Entries64"};

// Text up to the first zero byte of a field.
std::string_view UpToZero(std::string_view field) { return field.substr(0, field.find('\0')); }

// Calls `visit` with every entry key of the catalog named by `catalogValue`.
void ForEachCatalogEntry(IRegistry& registry, const IRegistryKey& parameters, WStringView catalogValue,
                         const std::function<void(const IRegistryKey&)>& visit) {
  WString catalog;
  // The value's text is itself the name of a subkey: with "Protocol_Catalog9" the loop below opens
  // Parameters\Protocol_Catalog9\Catalog_Entries, then Catalog_Entries64.
  if (ReadRegistryText(parameters, catalogValue, kTextChars, &catalog) != kErrorSuccess || catalog.empty()) return;
  for (const WStringView folder : kEntryFolders) {
    const WString folderPath = Format(u"%s\\%s\\%s", kWinsockParametersKey, catalog, folder);
    std::unique_ptr<IRegistryKey> entries;
    if (registry.OpenKey(RegistryRoot::kLocalMachine, folderPath, kRead, &entries) != kErrorSuccess) continue;
    WString name;
    for (std::uint32_t index = 0;; ++index) {
      const ErrorCode err = entries->EnumSubKey(index, &name);
      // A name that does not fit skips only its own index; any other error, the normal end of the
      // list included, ends this folder.
      if (err == kErrorMoreData) continue;
      if (err != kErrorSuccess) break;
      std::unique_ptr<IRegistryKey> entry;
      if (registry.OpenKey(RegistryRoot::kLocalMachine, folderPath + u"\\" + name, kRead, &entry) == kErrorSuccess) {
        visit(*entry);
      }
    }
  }
}

}  // namespace

bool ParsePackedCatalogItem(std::string_view item, WinsockProvider* provider) {
  // The exact size keeps both substr calls in range: the name starts at 260 + 116 = 376 and its
  // 512 bytes end at 888.
  if (item.size() != kPackedCatalogItemBytes) return false;
  provider->m_strPath = MultiByteToWide(UpToZero(item.substr(0, kPackedCatalogPathBytes)), kCpAcp);
  provider->m_strName = WideTextOfField(item.substr(kProtocolNameOffset, 2 * kProtocolNameChars));
  return true;
}

// Providers are appended, so whatever the vector already holds stays in front.
ErrorCode ReadWinsockProviders(IRegistry& registry, std::vector<WinsockProvider>* providers) {
  std::unique_ptr<IRegistryKey> parameters;
  const ErrorCode err = registry.OpenKey(RegistryRoot::kLocalMachine, kWinsockParametersKey, kRead, &parameters);
  if (err != kErrorSuccess) return err;
  ForEachCatalogEntry(registry, *parameters, u"Current_NameSpace_Catalog", [&](const IRegistryKey& entry) {
    WinsockProvider provider;
    if (ReadRegistryText(entry, u"DisplayString", kTextChars, &provider.m_strName) != kErrorSuccess) return;
    // The result is not checked: an entry with a name but no readable path is still listed.
    ReadRegistryText(entry, u"LibraryPath", kTextChars, &provider.m_strPath);
    providers->push_back(std::move(provider));
  });
  ForEachCatalogEntry(registry, *parameters, u"Current_Protocol_Catalog", [&](const IRegistryKey& entry) {
    RegistryValue value;
    WinsockProvider provider;
    if (entry.QueryValue(u"PackedCatalogItem", kPackedCatalogItemBytes, &value) == kErrorSuccess &&
        ParsePackedCatalogItem(value.m_data, &provider)) {
      providers->push_back(std::move(provider));
    }
  });
  // Success may come with an empty list, which exist_lsp answers with false, not an error.
  return kErrorSuccess;
}

}  // namespace solvix
