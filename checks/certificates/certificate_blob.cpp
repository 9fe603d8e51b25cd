/*
 * Searches the names of the machine's disallowed certificates for a text. The search opens the
 * store, reads the blob of one subkey after another and passes it to the record walk, whose
 * visitor checks the two name properties. The first match ends both walk and search, and a failed
 * open or read counts as no match.
 */
#include "checks/certificates/certificate_blob.h"

#include <memory>

#include "checks/common/le_bytes.h"

namespace solvix {

namespace {

// Store and subkeys share one registry view, so an enumerated name is opened where it was found.
constexpr std::uint32_t kRead = kKeyRead | kRegistryView32;
constexpr std::size_t kRecordHeaderBytes = 12;

// The blob value's whole data: its size first, then the data.
bool ReadBlob(const IRegistryKey& key, std::string* blob) {
  RegistryValue value;
  if (key.QueryValue(u"Blob", 0, &value) != kErrorSuccess) return false;
  if (value.m_dwSize != 0 && key.QueryValue(u"Blob", value.m_dwSize, &value) != kErrorSuccess) return false;
  *blob = std::move(value.m_data);
  return true;
}

}  // namespace

bool WalkCertificateProperties(std::string_view blob,
                               const std::function<bool(std::uint32_t id, std::string_view data)>& visit) {
  std::size_t at = 0;
  // `at` never passes the blob's end, so this unsigned subtraction cannot wrap.
  while (blob.size() - at >= kRecordHeaderBytes) {
    const std::uint32_t id = ReadLe32(blob, at);
    const std::uint32_t length = ReadLe32(blob, at + 8);
    at += kRecordHeaderBytes;
    // Comparing with the bytes left avoids a sum that could overflow. In a 20-byte blob with
    // length 4, the data is bytes 12 to 15; the last 4 cannot hold a header.
    if (length > blob.size() - at) return false;
    if (visit(id, blob.substr(at, length))) return true;
    at += length;
  }
  return false;
}

bool CertificateNamesContain(std::string_view blob, WStringView lowerText) {
  return WalkCertificateProperties(blob, [lowerText](std::uint32_t id, std::string_view data) {
    if (id != kCertFriendlyNameProperty && id != kCertDescriptionProperty) return false;
    // An empty text matches the first name record.
    return ToLower(WideTextOfField(data)).find(lowerText) != WString::npos;
  });
}

bool FindUntrustedCertificate(IRegistry& registry, WStringView text) {
  const WString lowerText = ToLower(text);
  std::unique_ptr<IRegistryKey> store;
  if (registry.OpenKey(RegistryRoot::kLocalMachine, kDisallowedCertificatesKey, kRead, &store) != kErrorSuccess) {
    return false;
  }
  RegistryKeyInfo info;
  if (store->QueryInfo(&info) != kErrorSuccess) return false;
  WString name;
  std::string blob;
  for (std::uint32_t index = 0; index < info.m_dwSubKeys; ++index) {
    if (store->EnumSubKey(index, &name) != kErrorSuccess) continue;
    std::unique_ptr<IRegistryKey> certificate;
    if (registry.OpenKey(RegistryRoot::kLocalMachine, Format(u"%s\\%s", kDisallowedCertificatesKey, name), kRead,
                         &certificate) != kErrorSuccess) {
      continue;
    }
    // `blob` is reused between certificates, so a failed read must skip the search of the old
    // bytes.
    if (ReadBlob(*certificate, &blob) && CertificateNamesContain(blob, lowerText)) return true;
  }
  return false;
}

}  // namespace solvix
