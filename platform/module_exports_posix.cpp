// No Windows DLLs load outside Windows.
#include "platform/module_exports.h"

namespace solvix {

namespace {

class CNoModuleExports final : public IModuleExports {
 public:
  ExportLookup FindExport(WStringView, WStringView) override { return ExportLookup::kNotLoaded; }
};

}  // namespace

std::unique_ptr<IModuleExports> CreateSystemModuleExports() { return std::make_unique<CNoModuleExports>(); }

}  // namespace solvix
