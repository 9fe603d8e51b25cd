/*
 * Builds the file name of a language's resource module and keeps track of the handles loaded from
 * such names. Each listed handle stands for at most one outstanding load, which either
 * FreeLanguageModule or the destructor gives back.
 */
#include "lang/resource_module.h"

namespace solvix {

WString LanguageModuleFileName(const LanguageInfo& language, WStringView folder, std::uint32_t flags,
                               WStringView baseName) {
  WString name(folder);
  if (!(flags & kLangNoSubfolder)) {
    if (flags & kLangSubfolderByCode) {
      name += u"\\" + WString(language.m_strCode);
    } else if (flags & kLangSubfolderNls) {
      name += u"\\Nls";
    }
  }
  name += u"\\" + WString(baseName);
  if (flags & kLangSuffixLangId) {
    name += Format(u"%04x", language.m_nLangId);
  } else if (flags & kLangSuffixCode) {
    name += language.m_strCode;
  } else if (flags & kLangSuffixCodePage) {
    name += Format(u"%d", language.m_nCodePage);
  }
  if (flags & kLangExtensionNls) {
    name += u".nls";
  } else if (flags & kLangExtensionDll) {
    name += u".dll";
  }
  return name;
}

CLanguageModules::~CLanguageModules() {
  for (Entry& entry : m_arrModules) {
    if (!entry.m_bReleased) m_pLoader->Free(entry.m_hModule);
  }
}

// Call InitLanguage first: before it the folder is empty and the flags are 0, so "Sx" would give
// the path "\Sx".
void* CLanguageModules::LoadLanguageModule(const CLanguage& language, WStringView baseName) {
  const WString path =
      LanguageModuleFileName(language.GetLanguage(), language.GetModuleFolder(), language.GetNamingFlags(), baseName);
  void* module = m_pLoader->Load(path);
  if (!module) return nullptr;
  for (Entry& entry : m_arrModules) {
    if (entry.m_hModule == module) {
      // The loader counts every load; the list holds one of them.
      if (!entry.m_bReleased) m_pLoader->Free(module);
      // After a release the new load is the only one outstanding, so it is kept and the entry
      // revived.
      entry.m_bReleased = false;
      return module;
    }
  }
  m_arrModules.push_back({module, false});
  return module;
}

// The entry stays listed with its mark, so a second call with the same handle frees nothing.
void CLanguageModules::FreeLanguageModule(void* module) {
  for (Entry& entry : m_arrModules) {
    if (entry.m_hModule == module && !entry.m_bReleased) {
      entry.m_bReleased = true;
      m_pLoader->Free(module);
      return;
    }
  }
}

std::size_t CLanguageModules::HeldCount() const {
  std::size_t held = 0;
  for (const Entry& entry : m_arrModules) held += entry.m_bReleased ? 0 : 1;
  return held;
}

}  // namespace solvix
