/*
 * Picks one language record from a fixed table and remembers it with the naming flags and resource
 * folder. InitLanguage looks up a given code, or else the LANGID that DetectLangId gets from the
 * probe, and falls back to the default record when the lookup fails. Records live in static
 * storage, so pointers to them stay valid while the program runs.
 */
#include "lang/language.h"

#include "platform/system_helpers.h"
#include "platform/user_language.h"

namespace solvix {

namespace {

constexpr std::size_t kMaxFolderChars = 259;

}  // namespace

const std::array<LanguageInfo, kLanguageCount>& LanguageTable() {
  // Order matters for the repeated LANGID 0x0411: a search by id stops at "jp_jp", so "ja_jp" is
  // reached only by its code. Keep kLanguageCount equal to the rows, since spare elements would be
  // zeroed and match LANGID 0.
  static constexpr std::array<LanguageInfo, kLanguageCount> kTable{{
      {0x3801, u"ar_ae", 1256, u"windows-1256"}, {0x0402, u"bg_bg", 1251, u"windows-1251"},
      {0x0403, u"ca_es", 1252, u"windows-1252"}, {0x0405, u"cz_cz", 1250, u"windows-1250"},
      {0x0406, u"da_dk", 1252, u"windows-1252"}, {0x0407, u"de_de", 1252, u"windows-1252"},
      {0x0408, u"el_gr", 1253, u"windows-1253"}, {0x0409, u"en_us", 1252, u"windows-1252"},
      {0x040A, u"es_es_t", 1252, u"windows-1252"}, {0x0425, u"et_ee", 1257, u"windows-1257"},
      {0x040B, u"fi_fi", 1252, u"windows-1252"}, {0x040C, u"fr_fr", 1252, u"windows-1252"},
      {0x0456, u"gl_es", 1252, u"windows-1252"}, {0x040D, u"he_il", 1255, u"windows-1255"},
      {0x040E, u"hu_hu", 1250, u"windows-1250"}, {0x0410, u"it_it", 1252, u"windows-1252"},
      {0x0411, u"jp_jp", 932, u"shift_jis"},     {0x0411, u"ja_jp", 932, u"shift_jis"},
      {0x0412, u"ko_kr", 949, u"euc-kr"},        {0x0427, u"lt_lt", 1257, u"windows-1257"},
      {0x0426, u"lv_lv", 1257, u"windows-1257"}, {0x0414, u"nb_no", 1252, u"windows-1252"},
      {0x0413, u"nl_nl", 1252, u"windows-1252"}, {0x0415, u"pl_pl", 1250, u"windows-1250"},
      {0x0416, u"pt_br", 1252, u"windows-1252"}, {0x0816, u"pt_pt", 1252, u"windows-1252"},
      {0x0418, u"ro_ro", 1250, u"windows-1250"}, {0x0419, u"ru_ru", 1251, u"windows-1251"},
      {0x0424, u"sl_si", 1250, u"windows-1250"}, {0x041D, u"sv_se", 1252, u"windows-1252"},
      {0x041F, u"tr_tr", 1254, u"windows-1254"}, {0x0804, u"zh_cn", 936, u"gb2312"},
      {0x0404, u"zh_tw", 950, u"big5"},          {0x0C04, u"zh_hk", 950, u"big5"},
      {0x1404, u"zh_mo", 950, u"big5"},
  }};
  return kTable;
}

const LanguageInfo& DefaultLanguage() {
  static constexpr LanguageInfo kDefault{0x0409, u"en_US", 1252, u"windows-1252"};
  return kDefault;
}

// Compares the whole LANGID, sublanguage included: 0x0C07 does not match the 0x0407 row and gives
// null.
const LanguageInfo* FindLanguageById(std::uint16_t langId) {
  for (const LanguageInfo& info : LanguageTable()) {
    if (info.m_nLangId == langId) return &info;
  }
  return nullptr;
}

const LanguageInfo* FindLanguageByCode(WStringView code) {
  for (const LanguageInfo& info : LanguageTable()) {
    if (EqualsNoCase(info.m_strCode, code)) return &info;
  }
  return nullptr;
}

std::uint16_t CLanguage::DetectLangId() const {
  std::uint16_t langId = 0;
  if (!m_pProbe) return 0;
  if (m_pProbe->ReadConfiguredLangId(&langId)) return langId;
  if (m_pProbe->GetUserUiLanguage(&langId)) return langId;
  // Clears whatever the failed calls may have stored, so 0 remains if the next ones store nothing.
  langId = 0;
  m_pProbe->GetUserDefaultLangId(&langId);
  std::uint16_t locale = 0;
  // A default locale that can be read overrides the user's default LANGID.
  if (m_pProbe->ReadDefaultLocale(&locale)) langId = locale;
  return langId;
}

int CLanguage::InitLanguage(std::optional<WStringView> code, std::optional<WStringView> folder,
                            std::uint32_t flags) {
  if (m_bInitialised) return 1;
  // An unknown code does not fall back to detection; the probe is asked only when no code was
  // passed.
  const LanguageInfo* found = code ? FindLanguageByCode(*code) : FindLanguageById(DetectLangId());
  m_pLanguage = found ? found : &DefaultLanguage();
  m_nFlags = flags;
  m_strFolder = folder ? WString(folder->substr(0, kMaxFolderChars)) : solvix::GetModuleFolder();
  m_bInitialised = true;
  return 1;
}

}  // namespace solvix
