// The user-interface language: the table of languages the product ships, and
// the component that chooses one (from the command line, else the product's
// setting, else the user's language) and answers its code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "text/text.h"

namespace solvix {

class IUserLanguageProbe;

struct LanguageInfo {
  std::uint16_t m_nLangId;
  WStringView m_strCode;
  std::uint32_t m_nCodePage;
  WStringView m_strCharset;
};

inline constexpr std::size_t kLanguageCount = 35;
const std::array<LanguageInfo, kLanguageCount>& LanguageTable();
// English with the code "en_US": what every lookup that finds nothing gives.
const LanguageInfo& DefaultLanguage();
// The first record with the LANGID; null when there is none.
const LanguageInfo* FindLanguageById(std::uint16_t langId);
// The record whose code equals `code` without regard to case; null when none.
const LanguageInfo* FindLanguageByCode(WStringView code);

// Naming flags of the resource modules.
inline constexpr std::uint32_t kLangNoSubfolder = 0x1;
inline constexpr std::uint32_t kLangSubfolderByCode = 0x2;
inline constexpr std::uint32_t kLangSubfolderNls = 0x4;
inline constexpr std::uint32_t kLangSuffixLangId = 0x8;
inline constexpr std::uint32_t kLangSuffixCode = 0x10;
inline constexpr std::uint32_t kLangSuffixCodePage = 0x20;
inline constexpr std::uint32_t kLangExtensionNls = 0x80;
inline constexpr std::uint32_t kLangExtensionDll = 0x100;
// What start-up passes: no subfolder, LANGID suffix, ".nls".
inline constexpr std::uint32_t kLangStartupFlags = 0x89;

class CLanguage {
 public:
  // `probe` is asked when no code is given; it must outlive InitLanguage.
  explicit CLanguage(IUserLanguageProbe* probe) : m_pProbe(probe) {}

  // Chooses the language once: by `code` when given (unknown codes give the
  // default), else by the LANGID the system names. Stores the naming flags and
  // the resource folder (the program folder when none is given). Returns 1;
  // later calls change nothing and return 1 as well.
  int InitLanguage(std::optional<WStringView> code, std::optional<WStringView> folder, std::uint32_t flags);

  bool IsInitialised() const { return m_bInitialised; }
  // The chosen record (the default before InitLanguage).
  const LanguageInfo& GetLanguage() const { return *m_pLanguage; }
  // For example "ko_kr", or "en_US" for the default.
  WString GetLanguageCode() const { return WString(m_pLanguage->m_strCode); }
  std::uint32_t GetNamingFlags() const { return m_nFlags; }
  const WString& GetModuleFolder() const { return m_strFolder; }

 private:
  std::uint16_t DetectLangId() const;

  IUserLanguageProbe* m_pProbe;
  bool m_bInitialised = false;
  const LanguageInfo* m_pLanguage = &DefaultLanguage();
  std::uint32_t m_nFlags = 0;
  WString m_strFolder;
};

}  // namespace solvix
