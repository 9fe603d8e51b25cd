// Outside Windows the check's raw socket is never granted.
#include "platform/name_lookup.h"

namespace solvix {

namespace {

class CNoNameLookup final : public INameLookup {
 public:
  ErrorCode ResolveBehindRawSocket(WStringView, bool* resolved) override {
    *resolved = false;
    return kErrorNotSupported;
  }
};

}  // namespace

std::unique_ptr<INameLookup> CreateSystemNameLookup() { return std::make_unique<CNoNameLookup>(); }

}  // namespace solvix
