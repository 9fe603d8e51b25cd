/*
 * Answers the four language questions from the registry and from Win32 calls. Each method stands
 * alone, returns false when its source gives nothing, and writes *langId only on success, so a
 * caller can ask the next source with its value untouched. CreateSystemLanguageProbe hands out the
 * probe.
 */
#include <windows.h>

#include <cwchar>

#include "platform/registry.h"
#include "platform/user_language.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

using win::CScopedKey;

bool ReadHexString(HKEY root, const wchar_t* subKey, const wchar_t* name, std::uint16_t* langId) {
  CScopedKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
  wchar_t buffer[64] = {};
  DWORD type = 0;
  // One unit is held back, so the zeroed buffer stays terminated even if the stored string has no
  // terminator. Text that does not fit makes the query fail.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  unsigned value = 0;
  // "00000409" reads as 0x409, that is 1033. Text with no hexadecimal digits at its start gives
  // false, and the cast below keeps the low 16 bits.
  if (swscanf(buffer, L"%x", &value) != 1) return false;
  *langId = static_cast<std::uint16_t>(value);
  return true;
}

class CWinLanguageProbe : public IUserLanguageProbe {
 public:
  bool ReadConfiguredLangId(std::uint16_t* langId) override {
    // The product's 32-bit installer writes the setting into the redirected
    // view; a 64-bit build must ask for that view, or it never sees it.
    CRegKey key;
    std::uint32_t value = 0;
    if (key.OpenForRead(RegistryRoot::kLocalMachine, u"Software\\Quorin\\I18N", kRegistryView32) != kErrorSuccess ||
        key.QueryDword(u"LangID", &value) != kErrorSuccess) {
      return false;
    }
    *langId = LOWORD(value);
    return true;
  }

  bool GetUserUiLanguage(std::uint16_t* langId) override {
    // GetModuleHandleW adds no reference, so this handle must not be put in a CScopedModule, which
    // would free it.
    HMODULE kernel = GetModuleHandleW(L"Kernel32.dll");
    if (!kernel) return false;
    using Query = LANGID(WINAPI*)();
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetUserDefaultUILanguage")));
    // The function is looked up at run time, so a system without it gives false here instead of
    // failing to load the program.
    if (!query) return false;
    *langId = query();
    return true;
  }

  bool GetUserDefaultLangId(std::uint16_t* langId) override {
    *langId = GetUserDefaultLangID();
    return true;
  }

  bool ReadDefaultLocale(std::uint16_t* langId) override {
    return ReadHexString(HKEY_USERS, L".DEFAULT\\Control Panel\\International", L"Locale", langId);
  }
};

}  // namespace

std::unique_ptr<IUserLanguageProbe> CreateSystemLanguageProbe() { return std::make_unique<CWinLanguageProbe>(); }

}  // namespace solvix
