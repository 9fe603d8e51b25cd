#include "platform/user_language.h"

namespace solvix {

namespace {

// Linux has none of the Windows language settings.
class CNullLanguageProbe : public IUserLanguageProbe {
 public:
  bool ReadConfiguredLangId(std::uint16_t*) override { return false; }
  bool GetUserUiLanguage(std::uint16_t*) override { return false; }
  bool GetUserDefaultLangId(std::uint16_t*) override { return false; }
  bool ReadDefaultLocale(std::uint16_t*) override { return false; }
};

}  // namespace

std::unique_ptr<IUserLanguageProbe> CreateSystemLanguageProbe(IRegistry&) {
  return std::make_unique<CNullLanguageProbe>();
}

}  // namespace solvix
