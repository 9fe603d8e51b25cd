// Registry keys: opened for reading (CRegKey), and the whole seam the checks
// use (IRegistry: open with any access, create, enumerate, write, delete).
//
// A key is named by a root text ("HKLM", "HKCU", "HKCR", or the long forms
// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", any case),
// a subkey path with backslashes, and a view: the default view of the process
// (a 32-bit program sees the redirected 32-bit view), or one of the views
// forced. Outside Windows there is no registry: every key is missing (2).
// CMemoryRegistry (tests/support/registry_memory.h) stands in for the real one in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/unique_handle.h"
#include "text/text.h"

namespace solvix {

// kUsers (HKEY_USERS) has no text: no rule or setting names it; only the
// language choice reads the default user's locale there.
enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot, kUsers };

// The KEY_WOW64_* values, so callers can pass rule values through unchanged.
enum RegistryView : std::uint32_t {
  kRegistryViewDefault = 0,
  kRegistryView64 = 0x0100,  // KEY_WOW64_64KEY
  kRegistryView32 = 0x0200,  // KEY_WOW64_32KEY
};

// Which spellings of a root a caller takes: rule files know only the short
// ones; the program's own settings may use either.
enum class RootNames { kShortOnly, kShortOrLong };
// "HKLM", "HKCU", "HKCR" (and "HKEY_LOCAL_MACHINE", ... with kShortOrLong),
// any case. False for a text that names no root.
bool ParseRegistryRoot(WStringView text, RegistryRoot* root, RootNames names = RootNames::kShortOrLong);

// Access rights as RegOpenKeyExW takes them; the view bits above may be added.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;       // KEY_QUERY_VALUE
inline constexpr std::uint32_t kKeySetValue = 0x0002;         // KEY_SET_VALUE
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;     // KEY_CREATE_SUB_KEY
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008; // KEY_ENUMERATE_SUB_KEYS
inline constexpr std::uint32_t kKeyRead = 0x20019;            // KEY_READ
inline constexpr std::uint32_t kKeyWrite = 0x20006;           // KEY_WRITE
inline constexpr std::uint32_t kKeyViewMask = kRegistryView64 | kRegistryView32;

// Value types.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// What a value query answers. When the data did not fit the buffer (234),
// m_dwType and m_dwSize still say what is stored and m_data is empty.
struct RegistryValue {
  std::uint32_t m_dwType = kRegNone;
  std::uint32_t m_dwSize = 0;
  std::string m_data;
};

struct RegistryKeyInfo {
  std::uint32_t m_dwSubKeys = 0;
  std::uint32_t m_dwMaxSubKeyLen = 0;  // characters, without the terminating zero
  std::uint32_t m_dwValues = 0;
};

// An open key. Every operation returns the Win32 code of the call it makes.
class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // RegQueryValueExW with a buffer of `bufferSize` bytes (0 asks for the type
  // and size only). 234 when the data is larger than the buffer.
  virtual ErrorCode QueryValue(WStringView name, std::uint32_t bufferSize, RegistryValue* value) const = 0;
  virtual ErrorCode SetValue(WStringView name, std::uint32_t type, std::string_view data) = 0;
  virtual ErrorCode DeleteValue(WStringView name) = 0;
  virtual ErrorCode QueryInfo(RegistryKeyInfo* info) const = 0;
  // The name of the subkey or value at `index`; 259 past the last one.
  virtual ErrorCode EnumSubKey(std::uint32_t index, WString* name) const = 0;
  virtual ErrorCode EnumValue(std::uint32_t index, WString* name) const = 0;
};

// The registry of the computer, or a stand-in.
class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // RegOpenKeyExW; `access` carries the view bits. 2 when the key is missing,
  // 5 when the access is denied.
  virtual ErrorCode OpenKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                            std::unique_ptr<IRegistryKey>* key) = 0;
  // RegCreateKeyExW, non-volatile: opens the key, making it and every
  // missing parent. *created tells whether the key itself was new.
  virtual ErrorCode CreateKey(RegistryRoot root, WStringView subKey, std::uint32_t access,
                              std::unique_ptr<IRegistryKey>* key, bool* created = nullptr) = 0;
  // Removes a key with its whole subtree, in the view given. 2 when missing.
  virtual ErrorCode DeleteKeyTree(RegistryRoot root, WStringView subKey, std::uint32_t view) = 0;
};

// The computer's registry (Win32), or on Linux one where every key is missing.
std::unique_ptr<IRegistry> CreateSystemRegistry();

// A value read as text: REG_SZ or REG_EXPAND_SZ, taken as stored (references
// are not expanded), with a buffer of `maxChars` characters. A longer value
// gives 234; another type, an odd byte count or data that does not end in a
// zero character gives 13. An empty value reads as the empty string.
ErrorCode ReadRegistryText(const IRegistryKey& key, WStringView name, std::size_t maxChars, WString* text);
// A REG_DWORD value read with a 4-byte buffer; 13 for another type.
ErrorCode ReadRegistryDword(const IRegistryKey& key, WStringView name, std::uint32_t* value);

// An open key as CRegKey holds it (an HKEY on Windows).
struct RegistryKeyHandleTraits : OpaquePointerTraits {
  static void Close(Handle h);
};

class CRegKey : public IRegistryKey {
 public:

  // Opens the key with read access. 87 for an unknown root; 2 when missing.
  ErrorCode OpenForRead(WStringView root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  ErrorCode OpenForRead(RegistryRoot root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  bool IsOpen() const;
  void Close();

  // Opens or creates the key with any access (view bits included).
  ErrorCode Open(RegistryRoot root, WStringView subKey, std::uint32_t access);
  ErrorCode Create(RegistryRoot root, WStringView subKey, std::uint32_t access, bool* created = nullptr);

  ErrorCode QueryValue(WStringView name, std::uint32_t bufferSize, RegistryValue* value) const override;
  ErrorCode SetValue(WStringView name, std::uint32_t type, std::string_view data) override;
  ErrorCode DeleteValue(WStringView name) override;
  ErrorCode QueryInfo(RegistryKeyInfo* info) const override;
  ErrorCode EnumSubKey(std::uint32_t index, WString* name) const override;
  ErrorCode EnumValue(std::uint32_t index, WString* name) const override;

 private:
  CUniqueHandle<RegistryKeyHandleTraits> m_hKey;
};

}  // namespace solvix
