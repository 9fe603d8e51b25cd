// No check marker outside Windows.
#include "platform/check_marker.h"

namespace solvix {

namespace {

class CNullCheckMarker final : public ICheckMarker {
 public:
  ErrorCode Run(WStringView) override { return kErrorNotFound; }
};

}  // namespace

std::unique_ptr<ICheckMarker> CreateSystemCheckMarker(WStringView) { return std::make_unique<CNullCheckMarker>(); }

}  // namespace solvix
