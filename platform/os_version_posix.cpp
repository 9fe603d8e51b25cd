// No Windows version outside Windows.
#include "platform/os_version.h"

namespace solvix {

namespace {

class CNoOsInformation final : public IOsInformation {
 public:
  bool GetOsVersion(OsVersion* version) override {
    *version = OsVersion();
    return false;
  }
  bool GetNativeArchitecture(std::uint16_t*) override { return false; }
};

}  // namespace

std::unique_ptr<IOsInformation> CreateSystemOsInformation() { return std::make_unique<CNoOsInformation>(); }

}  // namespace solvix
