// Whether a DLL exports a function, learned by loading it into this process
// (its initialisation code runs) and asking for the function's address. The
// DLL is freed again before the answer returns. Outside Windows nothing
// loads.
#pragma once

#include <memory>

#include "text/text.h"

namespace solvix {

enum class ExportLookup { kNotLoaded, kFound, kMissing };

class IModuleExports {
 public:
  virtual ~IModuleExports() = default;
  // LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH, then GetProcAddress
  // with the function name in the ANSI code page (a name that does not fit
  // in 4096 bytes there is not found).
  virtual ExportLookup FindExport(WStringView dllPath, WStringView function) = 0;
};

std::unique_ptr<IModuleExports> CreateSystemModuleExports();

}  // namespace solvix
