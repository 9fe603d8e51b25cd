// Registry keys, opened for reading.
//
// A key is named by a root text ("HKLM", "HKCU", "HKCR", or the long forms
// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", any case),
// a subkey path with backslashes, and a view: the default view of the process
// (a 32-bit program sees the redirected 32-bit view), or one of the views
// forced. Outside Windows there is no registry: every key is missing (2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "text/text.h"

namespace solvix {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot };

// The KEY_WOW64_* values, so callers can pass rule values through unchanged.
enum RegistryView : std::uint32_t {
  kRegistryViewDefault = 0,
  kRegistryView64 = 0x0100,  // KEY_WOW64_64KEY
  kRegistryView32 = 0x0200,  // KEY_WOW64_32KEY
};

// False for a text that names no root.
bool ParseRegistryRoot(WStringView text, RegistryRoot* root);

class CRegKey {
 public:
  CRegKey() = default;
  ~CRegKey();
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  CRegKey(CRegKey&& other) noexcept;
  CRegKey& operator=(CRegKey&& other) noexcept;

  // Opens the key with read access. 87 for an unknown root; 2 when missing.
  ErrorCode OpenForRead(WStringView root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  ErrorCode OpenForRead(RegistryRoot root, WStringView subKey, std::uint32_t view = kRegistryViewDefault);
  bool IsOpen() const;
  void Close();

  // A REG_DWORD value; 13 for a value of another type.
  ErrorCode QueryDword(WStringView name, std::uint32_t* value) const;
  // A REG_SZ or REG_EXPAND_SZ value (not expanded), without its terminating
  // zero. With maxChars > 0, a longer value is refused with 234 and *value is
  // left empty. 13 for a value of another type.
  ErrorCode QueryString(WStringView name, WString* value, std::size_t maxChars = 0) const;

 private:
  void* m_hKey = nullptr;
};

}  // namespace solvix
