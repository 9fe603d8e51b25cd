#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "lang/language.h"
#include "platform/registry.h"
#include "platform/system_helpers.h"
#include "platform/user_language.h"

namespace solvix {
namespace {

// Answers each question from a fixed value; an empty one means "no answer".
class CFixedProbe : public IUserLanguageProbe {
 public:
  // Public so that a case sets just the sources it needs; a source left alone stays empty and its
  // question answers false.
  std::optional<std::uint16_t> configured, uiLanguage, defaultLangId, locale;

  bool ReadConfiguredLangId(std::uint16_t* id) override { return Answer(configured, id); }
  bool GetUserUiLanguage(std::uint16_t* id) override { return Answer(uiLanguage, id); }
  bool GetUserDefaultLangId(std::uint16_t* id) override { return Answer(defaultLangId, id); }
  bool ReadDefaultLocale(std::uint16_t* id) override { return Answer(locale, id); }

 private:
  static bool Answer(const std::optional<std::uint16_t>& value, std::uint16_t* id) {
    if (!value) return false;
    *id = *value;
    return true;
  }
};

TEST(LanguageTable, LookupsByCodeAndById) {
  EXPECT_EQ(LanguageTable().size(), 35u);
  std::set<std::u16string_view> codes;
  for (const LanguageInfo& info : LanguageTable()) codes.insert(info.m_strCode);
  // As many distinct codes as records, so no code occurs twice. The comparison is of exact text,
  // though the lookup below ignores case.
  EXPECT_EQ(codes.size(), 35u);

  // Checked before the next lines go through the pointer. The upper-case spelling has to find the
  // lower-case record.
  ASSERT_NE(FindLanguageByCode(u"KO_KR"), nullptr);
  EXPECT_EQ(FindLanguageByCode(u"KO_KR")->m_nLangId, 0x0412);
  EXPECT_EQ(FindLanguageByCode(u"ko_kr")->m_nCodePage, 949u);
  EXPECT_EQ(FindLanguageByCode(u"ko_kr")->m_strCharset, u"euc-kr");
  EXPECT_EQ(FindLanguageByCode(u"ja_jp")->m_nLangId, 0x0411);
  EXPECT_EQ(FindLanguageByCode(u"es_es_t")->m_nLangId, 0x040A);
  EXPECT_EQ(FindLanguageByCode(u"xx_yy"), nullptr);
  // The first record of a LANGID wins.
  EXPECT_EQ(FindLanguageById(0x0411)->m_strCode, u"jp_jp");
  EXPECT_EQ(FindLanguageById(0x0C04)->m_strCode, u"zh_hk");
  // The lookup compares the whole LANGID: 0x0809 shares its primary language, 0x09, with the
  // 0x0409 of en_us and is still not found.
  EXPECT_EQ(FindLanguageById(0x0809), nullptr);
  // The default is spelled en_US and the table's own record en_us, which lets the tests below tell
  // a fallback from a match.
  EXPECT_EQ(DefaultLanguage().m_strCode, u"en_US");
  EXPECT_EQ(DefaultLanguage().m_nLangId, 0x0409);
}

TEST(Language, ChoosesByCodeWhenGiven) {
  const struct {
    const char16_t* code;
    const char16_t* expected;
    std::uint16_t langId;
  } cases[] = {
      {u"KO_KR", u"ko_kr", 0x0412}, {u"ja_jp", u"ja_jp", 0x0411}, {u"jp_jp", u"jp_jp", 0x0411},
      {u"en_us", u"en_us", 0x0409}, {u"xx_yy", u"en_US", 0x0409}, {u"", u"en_US", 0x0409},
  };
  for (const auto& c : cases) {
    CFixedProbe probe;
    // Were the probe asked, the unknown and the empty code would end as ko_kr instead of en_US.
    probe.configured = 0x0412;  // not asked when a code is given
    CLanguage language(&probe);
    // The result is 1 for the unknown code as well, so it does not tell a match from the fallback.
    EXPECT_EQ(language.InitLanguage(WStringView(c.code), std::nullopt, kLangStartupFlags), 1);
    EXPECT_EQ(language.GetLanguageCode(), c.expected);
    EXPECT_EQ(language.GetLanguage().m_nLangId, c.langId);
  }
}

// Detection goes by LANGID, so 0x0411 gives its first record, jp_jp, while the code ja_jp in the
// test above kept a record of its own.
TEST(Language, DetectsTheLanguageOfTheSystem) {
  using Id = std::optional<std::uint16_t>;
  const struct {
    Id configured, ui, defaultId, locale;
    const char16_t* expected;
  } cases[] = {
      // The product's own setting comes first, even on an English system.
      {0x0412, 0x0409, 0x0409, std::nullopt, u"ko_kr"},
      {std::nullopt, 0x0411, 0x0409, std::nullopt, u"jp_jp"},
      // English (United Kingdom) has no record: the default.
      {std::nullopt, 0x0809, std::nullopt, std::nullopt, u"en_US"},
      // Without a UI language, the system locale overrides the default language.
      {std::nullopt, std::nullopt, 0x0409, 0x0412, u"ko_kr"},
      {std::nullopt, std::nullopt, 0x0419, std::nullopt, u"ru_ru"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, u"en_US"},
  };
  for (const auto& c : cases) {
    CFixedProbe probe;
    probe.configured = c.configured;
    probe.uiLanguage = c.ui;
    probe.defaultLangId = c.defaultId;
    probe.locale = c.locale;
    CLanguage language(&probe);
    // Having no code is what sends InitLanguage to the probe; an empty string counts as a given
    // code and leads to the default.
    EXPECT_EQ(language.InitLanguage(std::nullopt, std::nullopt, kLangStartupFlags), 1);
    EXPECT_EQ(language.GetLanguageCode(), c.expected);
  }
}

TEST(Language, FirstInitialisationStays) {
  CFixedProbe probe;
  CLanguage language(&probe);
  EXPECT_FALSE(language.IsInitialised());
  EXPECT_EQ(language.GetLanguageCode(), u"en_US");
  EXPECT_EQ(language.InitLanguage(WStringView(u"ko_kr"), WStringView(u".\\nls"), kLangStartupFlags), 1);
  // The second call changes nothing, yet it returns 1 like the first.
  EXPECT_EQ(language.InitLanguage(WStringView(u"de_de"), WStringView(u"elsewhere"), 0x100), 1);
  EXPECT_TRUE(language.IsInitialised());
  EXPECT_EQ(language.GetLanguageCode(), u"ko_kr");
  EXPECT_EQ(language.GetModuleFolder(), u".\\nls");
  // Had the 0x100 of the second call been merged in, this would be 0x189.
  EXPECT_EQ(language.GetNamingFlags(), 0x89u);
}

TEST(Language, FolderDefaultsToTheProgramFolder) {
  // A null probe is allowed: with nobody to ask and no code given, the default stays.
  CLanguage language(nullptr);
  language.InitLanguage(std::nullopt, std::nullopt, 0);
  EXPECT_EQ(language.GetModuleFolder(), GetModuleFolder());
  EXPECT_FALSE(language.GetModuleFolder().empty());
  EXPECT_EQ(language.GetLanguageCode(), u"en_US");

  CLanguage longFolder(nullptr);
  const WString folder(300, u'x');
  longFolder.InitLanguage(WStringView(u"ko_kr"), WStringView(folder), 0);
  // A long folder is cut, not refused: of 300 characters 259 are kept, one less than the MAX_PATH
  // of Windows.
  EXPECT_EQ(longFolder.GetModuleFolder().size(), 259u);
}

TEST(Language, SystemProbeAnswersWithoutFailing) {
  // On Linux nothing answers and the default stays; on Windows the system's
  // choice must be a record of the table or the default.
  auto registry = CreateSystemRegistry();
  auto probe = CreateSystemLanguageProbe(*registry);
  CLanguage language(probe.get());
  language.InitLanguage(std::nullopt, std::nullopt, kLangStartupFlags);
  const WString code = language.GetLanguageCode();
  EXPECT_TRUE(code == u"en_US" || FindLanguageByCode(code) != nullptr);
#ifndef _WIN32
  EXPECT_EQ(code, u"en_US");
#endif
}

#ifdef _WIN32
// The product's installer, a 32-bit program, writes the setting, so it lies
// in the redirected 32-bit view whichever build reads it.
TEST(Language, TheConfiguredLanguageIsReadFromTheThirtyTwoBitView) {
  const WString subKey = u"Software\\Quorin\\I18N";
  auto registry = CreateSystemRegistry();
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(registry->CreateKey(RegistryRoot::kLocalMachine, subKey, kKeyWrite | kRegistryView32, &key), kErrorSuccess);
  const std::uint32_t korean = 0x0412;
  ASSERT_EQ(key->SetValue(u"LangID", kRegDword, std::string(reinterpret_cast<const char*>(&korean), 4)), kErrorSuccess);
  key.reset();
  // Nothing in the 64-bit view to find by accident.
  EXPECT_NE(registry->OpenKey(RegistryRoot::kLocalMachine, subKey, kKeyRead | kRegistryView64, &key), kErrorSuccess);

  auto probe = CreateSystemLanguageProbe(*registry);
  std::uint16_t langId = 0;
  EXPECT_TRUE(probe->ReadConfiguredLangId(&langId));
  EXPECT_EQ(langId, 0x0412);
  CLanguage language(probe.get());
  language.InitLanguage(std::nullopt, std::nullopt, kLangStartupFlags);
  EXPECT_EQ(language.GetLanguageCode(), u"ko_kr");
  EXPECT_EQ(registry->DeleteKeyTree(RegistryRoot::kLocalMachine, subKey, kRegistryView32), kErrorSuccess);
}
#endif

}  // namespace
}  // namespace solvix
