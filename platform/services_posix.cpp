// No service control manager outside Windows.
#include "platform/services.h"

namespace solvix {

namespace {

// The lookups return false and leave their output parameters untouched, so callers must not read
// them after a false.
class CNoServiceControl final : public IServiceControl {
 public:
  bool QueryKeyName(WStringView, WString*) override { return false; }
  bool QueryStartType(WStringView, std::uint32_t*) override { return false; }
  bool QueryRunning(WStringView) override { return false; }
  ErrorCode EnumDisplayNames(WStringArray* names) override {
    // Success with an emptied list: having no services is an answer here, not an error.
    names->clear();
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<IServiceControl> CreateSystemServiceControl() { return std::make_unique<CNoServiceControl>(); }

}  // namespace solvix
