// The language resource modules: resource-only libraries with the translated
// dialogs and strings of one language, named after the chosen language.
//
// With the start-up folder ".\nls", the naming flags 0x89 and the base name
// "Sx", Korean gives ".\nls\Sx0412.nls". A relative folder is resolved against
// the current folder when the module is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "lang/language.h"
#include "text/text.h"

namespace solvix {

// The file name of a module: the folder; unless kLangNoSubfolder a subfolder
// (the language code for kLangSubfolderByCode, else "Nls" for
// kLangSubfolderNls); the base name; the first suffix flag that is set (LANGID
// as four lower-case hex digits, the code, or the code page); and ".nls" or
// ".dll".
WString LanguageModuleFileName(const LanguageInfo& language, WStringView folder, std::uint32_t flags,
                               WStringView baseName);

// What loads and frees a module (the system's loader in the program; tests
// give their own). Handles are opaque.
class IModuleLoader {
 public:
  virtual ~IModuleLoader() = default;
  // Null when the file cannot be loaded.
  virtual void* Load(WStringView path) = 0;
  virtual void Free(void* module) = 0;
};

// The modules that the program loaded, each with a released mark. Modules
// still held when the list goes are freed then.
class CLanguageModules {
 public:
  // `loader` must outlive the list.
  explicit CLanguageModules(IModuleLoader* loader) : m_pLoader(loader) {}
  ~CLanguageModules();
  CLanguageModules(const CLanguageModules&) = delete;
  CLanguageModules& operator=(const CLanguageModules&) = delete;

  // Loads the module of the chosen language, with the component's folder and
  // naming flags; null when there is none. A handle already listed is marked
  // held again instead of being listed twice.
  void* LoadLanguageModule(const CLanguage& language, WStringView baseName);
  // Marks the module released and frees it. Unknown or null handles are left alone.
  void FreeLanguageModule(void* module);

  // Modules listed and not released.
  std::size_t HeldCount() const;

 private:
  struct Entry {
    void* m_hModule;
    bool m_bReleased;
  };
  IModuleLoader* m_pLoader;
  std::vector<Entry> m_arrModules;
};

}  // namespace solvix
