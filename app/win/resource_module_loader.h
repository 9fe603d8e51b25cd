// Loads language resource modules for their resources only: the file is
// mapped as an image of resources, nothing in it runs. That is all a module
// of dialogs and strings needs, and it keeps a module planted in the current
// folder of this elevated program from running code.
#pragma once

#include <windows.h>

#include "app/win/dialog.h"
#include "lang/resource_module.h"

namespace solvix::win {

class CResourceModuleLoader : public IModuleLoader {
 public:
  void* Load(WStringView path) override {
    const WString copy(path);
    return LoadLibraryExW(W(copy), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  void Free(void* module) override { FreeLibrary(static_cast<HMODULE>(module)); }
};

}  // namespace solvix::win
