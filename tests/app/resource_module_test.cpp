#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lang/resource_module.h"
#include "platform/user_language.h"

namespace solvix {
namespace {

TEST(LanguageModuleFileName, FollowsTheNamingFlags) {
  const LanguageInfo& korean = *FindLanguageByCode(u"ko_kr");
  const LanguageInfo& hongKong = *FindLanguageByCode(u"zh_hk");
  const struct {
    const LanguageInfo* language;
    WString folder;
    std::uint32_t flags;
    WString name;
  } cases[] = {
      // What start-up asks for.
      {&korean, u".\\nls", kLangStartupFlags, u".\\nls\\Sx0412.nls"},
      {&hongKong, u".\\nls", kLangStartupFlags, u".\\nls\\Sx0c04.nls"},
      {&DefaultLanguage(), u".\\nls", kLangStartupFlags, u".\\nls\\Sx0409.nls"},
      // Subfolders, when the no-subfolder flag is clear.
      {&korean, u"C:\\P", kLangSubfolderByCode | kLangSuffixLangId | kLangExtensionDll, u"C:\\P\\ko_kr\\Sx0412.dll"},
      {&korean, u"C:\\P", kLangSubfolderNls | kLangExtensionNls, u"C:\\P\\Nls\\Sx.nls"},
      {&korean, u"C:\\P", kLangSubfolderByCode | kLangSubfolderNls, u"C:\\P\\ko_kr\\Sx"},
      {&korean, u"C:\\P", kLangNoSubfolder | kLangSubfolderByCode | kLangSuffixCode, u"C:\\P\\Sxko_kr"},
      // The first suffix flag wins, and ".nls" over ".dll".
      {&korean, u"C:\\P", kLangNoSubfolder | kLangSuffixCode | kLangSuffixCodePage, u"C:\\P\\Sxko_kr"},
      {&korean, u"C:\\P", kLangNoSubfolder | kLangSuffixCodePage | kLangExtensionDll, u"C:\\P\\Sx949.dll"},
      {&korean, u"C:\\P", kLangNoSubfolder | kLangExtensionNls | kLangExtensionDll, u"C:\\P\\Sx.nls"},
      {&korean, u"", 0, u"\\Sx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageModuleFileName(*c.language, c.folder, c.flags, u"Sx"), c.name) << ToUtf8(c.name);
  }
}

// Loads whatever file names it knows, counting loads and frees per handle.
class CFakeLoader : public IModuleLoader {
 public:
  void* Load(WStringView path) override {
    m_arrPaths.emplace_back(path);
    auto it = m_mapFiles.find(WString(path));
    if (it == m_mapFiles.end()) return nullptr;
    ++m_mapRefs[it->second];
    return it->second;
  }
  void Free(void* module) override { --m_mapRefs[module]; }

  std::map<WString, void*> m_mapFiles;
  std::map<void*, int> m_mapRefs;
  WStringArray m_arrPaths;
};

class CNoLanguageProbe : public IUserLanguageProbe {
 public:
  bool ReadConfiguredLangId(std::uint16_t*) override { return false; }
  bool GetUserUiLanguage(std::uint16_t*) override { return false; }
  bool GetUserDefaultLangId(std::uint16_t*) override { return false; }
  bool ReadDefaultLocale(std::uint16_t*) override { return false; }
};

TEST(LanguageModules, LoadTheChosenLanguagesModuleAndFreeItOnce) {
  int koreanModule = 0;
  CFakeLoader loader;
  loader.m_mapFiles[u".\\nls\\Sx0412.nls"] = &koreanModule;
  CNoLanguageProbe probe;
  CLanguage language(&probe);
  ASSERT_EQ(language.InitLanguage(WStringView(u"KO_KR"), WStringView(u".\\nls"), kLangStartupFlags), 1);
  {
    CLanguageModules modules(&loader);
    EXPECT_EQ(modules.LoadLanguageModule(language, u"Sx"), &koreanModule);
    EXPECT_EQ(loader.m_arrPaths.back(), u".\\nls\\Sx0412.nls");
    // Loading it again lists it once and holds one reference.
    EXPECT_EQ(modules.LoadLanguageModule(language, u"Sx"), &koreanModule);
    EXPECT_EQ(modules.HeldCount(), 1u);
    EXPECT_EQ(loader.m_mapRefs[&koreanModule], 1);

    modules.FreeLanguageModule(&koreanModule);
    EXPECT_EQ(modules.HeldCount(), 0u);
    EXPECT_EQ(loader.m_mapRefs[&koreanModule], 0);
    // A second release, or a handle never loaded, frees nothing.
    modules.FreeLanguageModule(&koreanModule);
    modules.FreeLanguageModule(nullptr);
    EXPECT_EQ(loader.m_mapRefs[&koreanModule], 0);

    // A released module that loads again is held again.
    EXPECT_EQ(modules.LoadLanguageModule(language, u"Sx"), &koreanModule);
    EXPECT_EQ(modules.HeldCount(), 1u);
    EXPECT_EQ(loader.m_mapRefs[&koreanModule], 1);
  }
  // The list frees what it still holds when it goes.
  EXPECT_EQ(loader.m_mapRefs[&koreanModule], 0);
}

TEST(LanguageModules, AMissingModuleGivesNoHandle) {
  CFakeLoader loader;
  CNoLanguageProbe probe;
  CLanguage language(&probe);
  // An unknown code falls back to English, whose module is looked for.
  ASSERT_EQ(language.InitLanguage(WStringView(u"xx_yy"), WStringView(u".\\nls"), kLangStartupFlags), 1);
  CLanguageModules modules(&loader);
  EXPECT_EQ(modules.LoadLanguageModule(language, u"Sx"), nullptr);
  EXPECT_EQ(loader.m_arrPaths.back(), u".\\nls\\Sx0409.nls");
  EXPECT_EQ(modules.HeldCount(), 0u);
}

}  // namespace
}  // namespace solvix
