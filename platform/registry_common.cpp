#include "platform/registry.h"

namespace solvix {

bool ParseRegistryRoot(WStringView text, RegistryRoot* root, RootNames names) {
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
  // *root is written only on a match; after false it still holds what the caller put there.
  for (const auto& name : kNames) {
    if (EqualsNoCase(text, name.strShort) || (names == RootNames::kShortOrLong && EqualsNoCase(text, name.strLong))) {
      *root = name.root;
      return true;
    }
  }
  return false;
}

ErrorCode CRegKey::OpenForRead(WStringView root, WStringView subKey, std::uint32_t view) {
  // Closing before the name is parsed means that an unknown root also leaves the object closed,
  // not on its former key.
  Close();
  RegistryRoot parsed;
  if (!ParseRegistryRoot(root, &parsed)) return kErrorInvalidParameter;
  return OpenForRead(parsed, subKey, view);
}

bool CRegKey::IsOpen() const { return m_hKey.IsValid(); }

void CRegKey::Close() { m_hKey.Reset(); }

}  // namespace solvix

namespace solvix {

ErrorCode ReadRegistryText(const IRegistryKey& key, WStringView name, std::size_t maxChars, WString* text) {
  text->clear();
  RegistryValue value;
  const ErrorCode err = key.QueryValue(name, static_cast<std::uint32_t>(maxChars * sizeof(char16_t)), &value);
  if (err != kErrorSuccess) return err;
  if (value.m_dwType != kRegSz && value.m_dwType != kRegExpandSz) return kErrorInvalidData;
  const std::string& data = value.m_data;
  if (data.empty()) return kErrorSuccess;
  if (data.size() % 2 != 0) return kErrorInvalidData;
  const std::size_t chars = data.size() / 2;
  WString stored(chars, u'\0');
  for (std::size_t i = 0; i < chars; ++i) {
    // Without the unsigned casts a byte such as E9 could sign-extend and turn 0x00E9 into 0xFFE9.
    stored[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                      (static_cast<unsigned char>(data[2 * i + 1]) << 8));
  }
  // This also guarantees that the search below finds a zero: 41 00 00 00 42 00 00 00 passes and
  // reads as "A".
  if (stored.back() != u'\0') return kErrorInvalidData;
  // The text ends at its first zero, as a C string read from the buffer would.
  stored.resize(stored.find(u'\0'));
  *text = std::move(stored);
  return kErrorSuccess;
}

ErrorCode ReadRegistryDword(const IRegistryKey& key, WStringView name, std::uint32_t* value) {
  *value = 0;
  RegistryValue data;
  const ErrorCode err = key.QueryValue(name, 4, &data);
  if (err != kErrorSuccess) return err;
  if (data.m_dwType != kRegDword || data.m_data.size() != 4) return kErrorInvalidData;
  // Runs from the highest byte down: 01 02 00 00 becomes 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) *value = (*value << 8) | static_cast<unsigned char>(data.m_data[i]);
  return kErrorSuccess;
}

}  // namespace solvix
