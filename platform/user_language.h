// Where the system says which user-interface language to use: the product's
// own setting, the user's UI language, the default language and the locale.
// The language component asks them in its own order; on Linux none answers.
#pragma once

#include <cstdint>
#include <memory>

namespace solvix {

class IUserLanguageProbe {
 public:
  virtual ~IUserLanguageProbe() = default;
  // HKLM "Software\Quorin\I18N" value "LangID" (REG_DWORD, the 32-bit view):
  // its low 16 bits.
  virtual bool ReadConfiguredLangId(std::uint16_t* langId) = 0;
  // GetUserDefaultUILanguage, where the system offers it.
  virtual bool GetUserUiLanguage(std::uint16_t* langId) = 0;
  // GetUserDefaultLangID.
  virtual bool GetUserDefaultLangId(std::uint16_t* langId) = 0;
  // The system's default locale from the registry (HKU ".DEFAULT\Control
  // Panel\International" value "Locale"), read as hexadecimal.
  virtual bool ReadDefaultLocale(std::uint16_t* langId) = 0;
};

class IRegistry;

// The system's answers; the registry's settings read from `registry`, which
// must outlive the probe.
std::unique_ptr<IUserLanguageProbe> CreateSystemLanguageProbe(IRegistry& registry);

}  // namespace solvix
