// No Windows version outside Windows.
#include "platform/os_version.h"

namespace solvix {

namespace {

// The queries with an output reset it before they fail, so a reused structure does not keep values
// from an earlier answer.
class CNoOsInformation final : public IOsInformation {
 public:
  bool GetOsVersion(OsVersion* version) override {
    *version = OsVersion();
    return false;
  }
  bool GetTrueVersion(OsVersion* version) override {
    *version = OsVersion();
    return false;
  }
  // Zero would not do for "none" here, because 0 is the value of kProcessorX86.
  std::uint16_t GetNativeProcessorArchitecture() override { return kProcessorUnknown; }
  ErrorCode QueryKernelMemoryCounts(KernelMemoryCounts* counts) override {
    *counts = KernelMemoryCounts();
    return kErrorNotSupported;
  }
};

}  // namespace

std::unique_ptr<IOsInformation> CreateSystemOsInformation() { return std::make_unique<CNoOsInformation>(); }

}  // namespace solvix
