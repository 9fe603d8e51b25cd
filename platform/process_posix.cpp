// No process walk outside Windows: the list is empty.
#include "platform/process.h"

namespace solvix {

namespace {

class CNullProcessEnumerator final : public IProcessEnumerator {
 public:
  ErrorCode EnumerateProcesses(const std::function<bool(const ProcessEntry&)>&) override { return kErrorSuccess; }
  ErrorCode EnumerateModules(std::uint32_t, const std::function<bool(const ModuleEntry&)>&) override {
    return kErrorSuccess;
  }
};

}  // namespace

std::unique_ptr<IProcessEnumerator> CreateSystemProcessEnumerator(bool) {
  return std::make_unique<CNullProcessEnumerator>();
}

}  // namespace solvix
