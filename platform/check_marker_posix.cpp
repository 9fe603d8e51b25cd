// No check marker outside Windows.
#include "platform/check_marker.h"
#include "platform/system_helpers.h"

namespace solvix {

namespace {

class CNullCheckMarker final : public ICheckMarker {
 public:
  // kErrorNotFound is 1168, the same answer as for a missing marker file; the path is ignored and
  // nothing is copied or started.
  ErrorCode Run(WStringView) override { return kErrorNotFound; }
};

}  // namespace

Sha256Digest BuiltInCheckMarkerDigest() { return {}; }

std::unique_ptr<ICheckMarker> CreateSystemCheckMarker(WStringView, const Sha256Digest&) {
  return std::make_unique<CNullCheckMarker>();
}

ErrorCode RunCheckMarker(WStringView path) {
  return CreateSystemCheckMarker(GetModuleFolder(), BuiltInCheckMarkerDigest())->Run(path);
}

}  // namespace solvix
