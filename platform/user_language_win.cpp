#include <windows.h>

#include <cwchar>

#include "platform/registry.h"
#include "platform/user_language.h"
#include "platform/win_handle.h"

namespace solvix {

namespace {

// The locale is a short hexadecimal text ("00000412").
constexpr std::size_t kLocaleChars = 63;

class CWinLanguageProbe : public IUserLanguageProbe {
 public:
  explicit CWinLanguageProbe(IRegistry& registry) : m_registry(registry) {}

  bool ReadConfiguredLangId(std::uint16_t* langId) override {
    // The product's 32-bit installer writes the setting into the redirected
    // view; a 64-bit build must ask for that view, or it never sees it.
    std::unique_ptr<IRegistryKey> key;
    std::uint32_t value = 0;
    if (m_registry.OpenKey(RegistryRoot::kLocalMachine, u"Software\\Quorin\\I18N", kKeyRead | kRegistryView32,
                           &key) != kErrorSuccess ||
        ReadRegistryDword(*key, u"LangID", &value) != kErrorSuccess) {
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
    std::unique_ptr<IRegistryKey> key;
    WString text;
    if (m_registry.OpenKey(RegistryRoot::kUsers, u".DEFAULT\\Control Panel\\International", kKeyRead, &key) !=
            kErrorSuccess ||
        ReadRegistryText(*key, u"Locale", kLocaleChars, &text) != kErrorSuccess) {
      return false;
    }
    unsigned value = 0;
    if (swscanf(win::W(text), L"%x", &value) != 1) return false;
    *langId = static_cast<std::uint16_t>(value);
    return true;
  }

 private:
  IRegistry& m_registry;
};

}  // namespace

std::unique_ptr<IUserLanguageProbe> CreateSystemLanguageProbe(IRegistry& registry) {
  return std::make_unique<CWinLanguageProbe>(registry);
}

}  // namespace solvix
