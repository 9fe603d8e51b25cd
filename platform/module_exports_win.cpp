#include "platform/module_exports.h"

#include <string>

#include "platform/win_handle.h"

namespace solvix {

namespace {

constexpr int kNameBytes = 4096;

class CWinModuleExports final : public IModuleExports {
 public:
  ExportLookup FindExport(WStringView dllPath, WStringView function) override {
    const win::CScopedModule module(::LoadLibraryExW(win::W(WString(dllPath)), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) return ExportLookup::kNotLoaded;
    // GetProcAddress takes 8-bit names; what the code page cannot hold, or
    // a name longer than the buffer, names no export.
    std::string name(kNameBytes, '\0');
    const WString wide(function);
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, win::W(wide), static_cast<int>(wide.size()), name.data(),
                                            kNameBytes - 1, nullptr, nullptr);
    if (bytes <= 0 && !wide.empty()) return ExportLookup::kMissing;
    name.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
    return ::GetProcAddress(module.Get(), name.c_str()) ? ExportLookup::kFound : ExportLookup::kMissing;
  }
};

}  // namespace

std::unique_ptr<IModuleExports> CreateSystemModuleExports() { return std::make_unique<CWinModuleExports>(); }

}  // namespace solvix
