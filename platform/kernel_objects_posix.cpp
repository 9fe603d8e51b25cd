// No Windows kernel objects outside Windows.
#include "platform/kernel_objects.h"

namespace solvix {

namespace {

class CNoKernelObjects final : public IKernelObjects {
 public:
  bool OpenWithFullAccess(KernelObjectKind, WStringView) override { return false; }
};

}  // namespace

std::unique_ptr<IKernelObjects> CreateSystemKernelObjects() { return std::make_unique<CNoKernelObjects>(); }

}  // namespace solvix
